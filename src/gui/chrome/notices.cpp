/*
 * Turns notice records into cards and shows them singly in a pop-up or together in a scrolling
 * list. The list gets its records from a function that set_notices_source installs, kept behind a
 * mutex, and marks each notice that has an id as seen while it builds the cards. Records are read
 * leniently: a missing or null part becomes empty text instead of an error. The remaining
 * functions are helpers for pages: an example line, a scroll area and the password question.
 */
#include "gui/chrome/notices.hpp"

#include <QLineEdit>
#include <QVBoxLayout>
#include <mutex>

#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/values.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"

namespace qv {

namespace {

// Text of one part of a notice; empty when the notice is no object, or the key is missing or null.
// Numbers and other values go through text_of.
QString field(const Json& n, const char* key) {
  if (!n.is_object()) return {};
  auto it = n.find(key);
  return it == n.end() || it->is_null() ? QString() : QString::fromStdString(text_of(*it));
}

// The mutex and the function it guards are local statics, built on first use, so installing a
// source does not depend on the order in which files are initialised.
std::mutex& source_mu() {
  static std::mutex m;
  return m;
}
std::function<Json(const std::string&)>& source() {
  static std::function<Json(const std::string&)> f;
  return f;
}

}  // namespace

QString notice_tone(const std::string& level) {
  if (level == "warning") return "wait";
  if (level == "urgent") return "bad";
  return "info";
}

QFrame* notice_widget(const Json& n) {
  auto* f = new QFrame();
  f->setObjectName("NoticeBox");
  const std::string level = field(n, "level").toStdString();
  // An unknown level becomes "info", matching notice_tone: "critical" gives the heading key
  // "notice_info" and the info colour.
  const std::string lv = level == "warning" || level == "urgent" ? level : "info";
  const QString color = QString::fromStdString(tone_color(notice_tone(level).toStdString()));
  // The object name keeps the border on the card itself; QLabel is a QFrame too, so a plain QFrame
  // rule would also draw it around the texts inside.
  f->setStyleSheet("QFrame#NoticeBox { border-left: 4px solid " + color + "; padding-left: 8px; }");
  auto* l = new QVBoxLayout(f);
  l->setContentsMargins(10, 4, 4, 4);
  auto* head = new QLabel(QString::fromStdString(tr("notice_" + lv)) + QString::fromUtf8("  ·  ") +
                          field(n, "time"));
  head->setTextFormat(Qt::PlainText);
  head->setStyleSheet("color: " + color + "; font-weight: 600;");
  l->addWidget(head);
  if (QString title = field(n, "title"); !title.isEmpty()) l->addWidget(bold(title, 2));
  auto* body = new QLabel(field(n, "body"));
  body->setTextFormat(Qt::PlainText);  // notices come from outside: never markup
  body->setWordWrap(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->addWidget(body);
  return f;
}

NoticeDialog::NoticeDialog(QWidget* parent, const Json& n)
    : ThemedDialog(parent,
                   QString::fromStdString(qv::tr("ttl_notice", {TrArg("company", APP_COMPANY)})),
                   460) {
  // Shown with show(), the pop-up leaves the other windows usable.
  setModal(false);
  body->addWidget(notice_widget(n));
  button_row({button(qtr("btn_got_it"), {.slot = [this] { accept(); }, .is_default = true})});
  adjustSize();
}

void set_notices_source(std::function<Json(const std::string&)> s) {
  std::lock_guard g(source_mu());
  source() = std::move(s);
}

NoticesDialog::NoticesDialog(QWidget* parent)
    : ThemedDialog(parent,
                   QString::fromStdString(qv::tr("act_notices", {TrArg("company", APP_COMPANY)})),
                   520, 480) {
  body->addWidget(hint(qtr("hint_notices")));
  std::function<Json(const std::string&)> src;
  {
    // Only the copy is made under the lock. The source runs after it is released, so a slow one
    // does not hold up set_notices_source, and one that calls it does not deadlock.
    std::lock_guard g(source_mu());
    src = source();
  }
  Json notices = src ? src("software") : Json::array();
  auto* inner = new QWidget();
  auto* il = new QVBoxLayout(inner);
  bool any = false;
  if (notices.is_array())
    for (const auto& n : notices) {
      il->addWidget(notice_widget(n));
      // A notice without an id still gets its card, but nothing is recorded for it.
      if (n.is_object() && n.contains("id")) {
        try {
          APP_CFG().notice_mark_seen("software", n["id"]);
        } catch (const std::exception& e) {  // a full disk must not stop the list
          add_log("ui", std::string("Could not record a notice as seen: ") + e.what(), "warn");
        }
      }
      any = true;
    }
  // Also reached when no source is installed or its answer is not an array.
  if (!any) il->addWidget(hint(qtr("empty_notices")));
  il->addStretch(1);
  body->addWidget(page_scroll(inner), 1);
  button_row({button(qtr("btn_close"), {.slot = [this] { accept(); }})});
}

QLabel* example(std::string_view key, std::initializer_list<TrArg> values) {
  auto* l = hint(qtr("lbl_example") + ": " + QString::fromStdString(tr(key, values)));
  l->setObjectName("Example");
  return l;
}

// The scroll area takes ownership of the widget and keeps it as wide as the view, so wrapped texts
// follow the window. An object name set earlier on the widget is replaced.
QScrollArea* page_scroll(QWidget* widget) {
  widget->setObjectName("Transparent");
  auto* area = new QScrollArea();
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidget(widget);
  return area;
}

// True only after a correct password or, with no user name at hand, a confirmed question.
// Cancelling gives false silently, while a refused password first shows the reason from the login
// result.
bool ask_password(QWidget* parent, const QString& reason) {
  Json user = CURRENT_USER().user();
  std::string name = user.is_object() ? text_of(user.value("username", Json(""))) : "";
  if (name.empty()) return confirm(parent, reason, qtr("q_no_password_protect"), true);
  InputDialog dlg(parent, reason, {{"pw", qtr("ph_password"), "", ""}}, qtr("btn_ok"));
  QLineEdit* edit = dlg.edits[0].second;
  edit->setEchoMode(QLineEdit::Password);
  if (dlg.exec() != QDialog::Accepted) return false;
  // Checked exactly as typed: stored passwords may hold outer blanks.
  std::string password = edit->text().toStdString();
  edit->clear();
  LoginResult r = VAULT().authenticate(name, password, "software");
  std::fill(password.begin(), password.end(), '\0');
  if (r.ok) return true;
  inform(parent, QString::fromStdString(r.message), true);
  return false;
}

}  // namespace qv
