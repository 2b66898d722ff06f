/*
 * Hides a page part behind a blur and a cover until master credentials are given, and holds the
 * permission checks used before changes. Each Protected enters itself in a shared list; unlock
 * asks through reveal_protected, and set_all then runs apply on every live entry, so they open or
 * close together. apply derives the whole look from revealed_ and the user's level, and can be
 * called again at any time. The checks at the end report a refusal in the host window, or in a
 * message box if that fails.
 */
#include "gui/chrome/protected.hpp"

#include <QGraphicsBlurEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "accounts/password_vault.hpp"
#include "base/log.hpp"
#include "base/values.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/kit/widgets.hpp"
#include "text/strings.hpp"

namespace qv {

// Null for a null widget and for a top-level window that is no WindowHost, so callers must test
// the result.
WindowHost* host_of(QWidget* w) { return w ? dynamic_cast<WindowHost*>(w->window()) : nullptr; }

// The list is never deleted, so it stays valid while the program shuts down. Its QPointers turn
// null when a widget dies; set_all drops those entries.
std::vector<QPointer<Protected>>& Protected::all() {
  static auto* v = new std::vector<QPointer<Protected>>();
  return *v;
}

Protected::Protected(QWidget* c, const char* hint_key) : QWidget(nullptr), content(c) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(content);
  // A child but not in the layout, so it lies over the content instead of below it; resizeEvent
  // gives it its size.
  cover = new QFrame(this);
  cover->setObjectName("ProtectCover");
  cover->setStyleSheet("QFrame#ProtectCover { background: rgba(0,0,0,0.25); border-radius: 8px; }");
  auto* cl = new QVBoxLayout(cover);
  cl->addStretch(1);
  auto* lock = bold(QString::fromUtf8("🔒  ") + qtr("lbl_protected"), 2);
  lock->setAlignment(Qt::AlignCenter);
  lock->setWordWrap(true);  // the cover is as narrow as what it covers
  cl->addWidget(lock);
  auto* h = hint(qtr(hint_key));
  h->setAlignment(Qt::AlignCenter);
  cl->addWidget(h);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(
      button(qtr("btn_show_protected"),
             {.slot = [this] { unlock(); }, .icon = "SP_DialogApplyButton", .is_default = true}));
  row->addStretch(1);
  cl->addLayout(row);
  cl->addStretch(1);
  all().emplace_back(this);
  apply();
}

// The layout does not know the cover, so its width is added here: content that needs 80 px under a
// cover that needs 200 gives 200.
QSize Protected::minimumSizeHint() const {
  QSize s = QWidget::minimumSizeHint();
  if (cover && cover->layout())
    s.setWidth(std::max(s.width(), cover->layout()->minimumSize().width()));
  return s;
}

void Protected::apply() {
  const bool on = revealed_;
  content->setEnabled(on);
  const bool view_only = on && gui_level("protected") < 2;
  // Buttons held by the last call are released first. Otherwise the search below would skip them
  // as already disabled, held_ would forget them, and they would stay disabled for good.
  for (auto& b : held_)
    if (b) b->setEnabled(true);
  held_.clear();
  if (view_only)
    for (auto* b : content->findChildren<QAbstractButton*>())
      if (b->isEnabled()) {
        b->setEnabled(false);
        held_.emplace_back(b);
      }
  if (!note_) {
    note_ = hint(qtr("hint_view_only_prot"));
    layout()->addWidget(note_);
  }
  note_->setVisible(view_only);
  if (on) {
    content->setGraphicsEffect(nullptr);
  } else {
    // The widget owns its effect and deletes the old one when another or nullptr is set, so
    // repeated calls do not pile up blurs.
    auto* blur = new QGraphicsBlurEffect(content);
    blur->setBlurRadius(22);
    content->setGraphicsEffect(blur);
  }
  cover->setVisible(!on);
  // Widgets added after the cover, such as note_, would otherwise be stacked above it.
  cover->raise();
}

void Protected::unlock() {
  if (reveal_protected(window())) set_all(true);
}

void Protected::set_all(bool on) {
  revealed_ = on;
  std::vector<QPointer<Protected>> alive;
  for (auto& p : all())
    if (p) {
      p->apply();
      alive.push_back(p);
    }
  all() = std::move(alive);
}

void Protected::resizeEvent(QResizeEvent* e) {
  cover->setGeometry(0, 0, width(), height());
  QWidget::resizeEvent(e);
}

// Only asks, checks and logs; opening the parts is left to the caller, as unlock does with
// set_all.
bool reveal_protected(QWidget* parent) {
  InputDialog dlg(parent, qtr("btn_show_protected"),
                  {{"u", qtr("ph_username"), "", ""}, {"p", qtr("ph_password"), "", ""}},
                  qtr("btn_ok"));
  dlg.edits[1].second->setEchoMode(QLineEdit::Password);
  dlg.body->insertWidget(0, hint(qtr("m_master_creds")));
  if (dlg.exec() != QDialog::Accepted) return false;
  std::string user = dlg.value("u").toStdString();
  // Passwords are stored as typed: outer blanks are part of them.
  std::string password = dlg.edits[1].second->text().toStdString();
  dlg.edits[1].second->clear();
  // A wrong guess counts against the one signed in at this window, not the Master Admin.
  const Json me = CURRENT_USER().user();
  const std::string typist = me.is_object() ? text_of(me.value("username", Json(""))) : "";
  LoginResult r = typist.empty()
                      ? VAULT().check_master(user, password, "software (hidden parts)")
                      : VAULT().check_master_for(typist, user, password, "software (hidden parts)");
  std::fill(password.begin(), password.end(), '\0');
  if (!r.ok) {
    inform(parent, QString::fromStdString(r.message), true);
    return false;
  }
  std::string name = r.user.is_object() ? text_of(r.user.value("username", Json(user))) : user;
  log_activity("Hidden parts opened by Master Admin " + name);
  return true;
}

// True without any message when the level suffices. Otherwise the refusal is shown once: by the
// host window, or in a box when there is no host or its notify throws.
bool level_or_refuse(QWidget* win, std::string_view area, int need, const QString& refusal) {
  if (gui_level(area) >= need) return true;
  bool shown = false;
  if (WindowHost* h = host_of(win)) {
    try {
      h->notify(refusal, true);
      shown = true;
    } catch (...) {
      shown = false;
    }
  }
  if (!shown) inform(win, refusal, true);
  return false;
}

// Needs level 2 in "protected", the same limit below which apply makes revealed parts view-only.
bool master_only(QWidget* win) {
  return level_or_refuse(win, "protected", 2, qtr("m_master_only"));
}

bool may_change(QWidget* win, std::string_view area) {
  return level_or_refuse(win, area, 2, qtr("m_no_permission"));
}

}  // namespace qv
