#include "gui/chrome/dialogs.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "base/paths.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "text/strings.hpp"

namespace qv {

// ---- title bar ---------------------------------------------------------------------

QSize TitleMenuBar::sizeHint() const {
  QSize s = QMenuBar::sizeHint();
  const int spacing = style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this);
  int w = 2 * (style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, this) +
               style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this));
  for (QAction* a : actions())
    if (a->isVisible()) w += actionGeometry(a).width() + spacing;
  // Only the items' own widths: Qt's width of a right-to-left bar follows where
  // the items sit in the bar's current width, so it drifts with every resize.
  s.setWidth(w + spacing);
  return s;
}

TitleBar::TitleBar(QWidget* window, const QString& title_text, QMenuBar* menubar, QLabel* chip,
                   bool dialog_variant)
    : QFrame(nullptr), window_(window), dialog(dialog_variant) {
  setObjectName("TitleBar");
  setFixedHeight(dialog ? 32 : 34);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 0, 0);
  row->setSpacing(6);
  auto* icon = new QLabel();
  icon->setPixmap(
      app_icon_pixmap(36).scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  row->addWidget(icon);
  // At the smallest window the menus keep their room and the title is cut.
  title = new ElideLabel(title_text);
  title->setObjectName("TitleText");
  row->addWidget(title);
  if (menubar) {
    menubar->setSizePolicy(QSizePolicy::Minimum, menubar->sizePolicy().verticalPolicy());
    row->addWidget(menubar, 0, Qt::AlignVCenter);
  }
  row->addStretch(dialog ? 1 : 0);
  if (!dialog) {
    // The clock gives way first: at the first window's width the menus need the
    // room, and the time is cut with "…" (whole in its tooltip).
    auto* c = new ElideLabel("");
    c->setObjectName("TitleText");
    c->set_tip(qtr("lbl_time_zone"));
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    clock = c;
    row->addWidget(clock, 1, Qt::AlignVCenter);
    row->addSpacing(10);
  }
  if (chip) {
    row->addWidget(chip, 0, Qt::AlignVCenter);
    row->addSpacing(8);
  }
  QString color = QString::fromStdString(tone_color("header_text"));
  icon_color_ = color;
  if (!dialog) {
    btn_min = win_btn("WinBtn", win_button_icon("min", color), qtr("tip_min"),
                      [this] { window_->showMinimized(); });
    btn_max =
        win_btn("WinBtn", win_button_icon("max", color), qtr("tip_max"), [this] { toggle_max(); });
    row->addWidget(btn_min);
    row->addWidget(btn_max);
  }
  btn_close = win_btn("WinClose", win_button_icon("close", color), qtr("tip_close"),
                      [this] { window_->close(); });
  row->addWidget(btn_close);
}

QToolButton* TitleBar::win_btn(const QString& name, const QIcon& icon, const QString& tip,
                               std::function<void()> slot) {
  auto* b = new QToolButton();
  b->setObjectName(name);
  b->setIcon(icon);
  b->setIconSize(QSize(10, 10));
  b->setFixedSize(dialog ? 40 : 44, height());
  b->setToolTip(tip);
  b->setFocusPolicy(Qt::NoFocus);
  QObject::connect(b, &QToolButton::clicked, this,
                   guarded([slot = std::move(slot)](bool) { slot(); }, "title bar"));
  return b;
}

void TitleBar::toggle_max() {
  if (dialog) return;
  if (window_->isMaximized())
    window_->showNormal();
  else
    window_->showMaximized();
}

void TitleBar::update_max_icon() {
  if (!btn_max) return;
  if (window_->isMaximized()) {
    btn_max->setIcon(win_button_icon("restore", icon_color_));
    btn_max->setToolTip(qtr("tip_restore"));
  } else {
    btn_max->setIcon(win_button_icon("max", icon_color_));
    btn_max->setToolTip(qtr("tip_max"));
  }
}

void TitleBar::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  fit_clock();
}

void TitleBar::fit_clock() {
  if (!clock || !layout()) return;
  // A clock cut to a lone "…" shows nothing at all: it keeps a few characters of
  // the time, as far as the bar has room beside everything else at its least.
  constexpr int CLOCK_CHARS = 10;
  const int least = clock->minimumSizeHint().width();
  const int want = least + CLOCK_CHARS * clock->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  const int now = clock->minimumWidth() > 0 ? clock->minimumWidth() : least;
  const int others = layout()->minimumSize().width() - now;
  const int give = std::clamp(width() - others, least, want);
  if (give != clock->minimumWidth()) clock->setMinimumWidth(give);
}

void TitleBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    if (QWindow* h = window_->windowHandle()) {
      (void)h->startSystemMove();
      e->accept();
      return;
    }
  }
  QFrame::mousePressEvent(e);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    toggle_max();
    e->accept();
    return;
  }
  QFrame::mouseDoubleClickEvent(e);
}

// ---- themed dialog -------------------------------------------------------------------

ThemedDialog::ThemedDialog(QWidget* parent, const QString& title, int width, int height)
    : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle(title);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame();
  frame->setObjectName("DialogFrame");
  outer->addWidget(frame);
  auto* fl = new QVBoxLayout(frame);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(0);
  titlebar = new TitleBar(this, title, nullptr, nullptr, true);
  fl->addWidget(titlebar);
  auto* content = new QWidget();
  content->setObjectName("Transparent");
  fl->addWidget(content, 1);
  body = new QVBoxLayout(content);
  body->setContentsMargins(16, 14, 16, 14);
  body->setSpacing(10);
  resize(width, height > 0 ? height : 10);
}

void ThemedDialog::button_row(std::initializer_list<QPushButton*> buttons) {
  button_row(std::vector<QPushButton*>(buttons));
}

void ThemedDialog::button_row(const std::vector<QPushButton*>& buttons) {
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  for (auto* b : buttons) row->addWidget(b);
  body->addLayout(row);
}

void ThemedDialog::showEvent(QShowEvent* e) {
  tidy_layouts(this);
  QDialog::showEvent(e);
}

// ---- message boxes ---------------------------------------------------------------------

QVariant message_dialog(QWidget* parent, const QString& title, const QString& text,
                        const QString& icon_tone, const std::vector<MessageButton>& buttons) {
  ThemedDialog dlg(parent, QString::fromUtf8(APP_NAME), 430);
  auto* row = new QHBoxLayout();
  row->setSpacing(14);
  auto* dot = new QLabel();
  dot->setPixmap(dot_pixmap(QString::fromStdString(tone_color(icon_tone.toStdString())), 14));
  row->addWidget(dot, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout();
  if (!title.isEmpty()) col->addWidget(bold(title, 1));
  if (!text.isEmpty()) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);  // outside texts are never read as markup
    l->setWordWrap(true);
    l->setMinimumWidth(300);
    col->addWidget(l);
  }
  row->addLayout(col, 1);
  dlg.body->addLayout(row);
  auto result = std::make_shared<QVariant>();
  std::vector<QPushButton*> made;
  for (const auto& mb : buttons) {
    auto* b = button(mb.label_text, {.is_default = mb.is_default, .kind = mb.kind});
    QObject::connect(b, &QPushButton::clicked, &dlg,
                     guarded(
                         [result, v = mb.value, d = &dlg](bool) {
                           *result = v;
                           d->accept();
                         },
                         "message box"));
    made.push_back(b);
  }
  dlg.button_row(made);
  dlg.adjustSize();
  dlg.exec();
  return *result;
}

void inform(QWidget* parent, const QString& text, bool error) {
  (void)message_dialog(parent, "", text, error ? "bad" : "ok", {{qtr("btn_ok"), true, "", true}});
}

bool confirm(QWidget* parent, const QString& title, const QString& text, bool danger) {
  QVariant v = message_dialog(parent, title, text, danger ? "bad" : "info",
                              {{qtr("btn_yes"), true, danger ? "danger" : "", !danger},
                               {qtr("btn_no"), false, "ghost", danger}});
  return v.isValid() && v.toBool();
}

}  // namespace qv

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qv {

InputDialog::InputDialog(QWidget* parent, const QString& title,
                         const std::vector<InputField>& fields, const QString& ok_text)
    : ThemedDialog(parent, title, 400) {
  auto* form = new QFormLayout();
  for (const auto& f : fields) {
    auto* e = new QLineEdit(f.initial);
    e->setPlaceholderText(f.placeholder);
    form->addRow(f.label + ":", e);
    edits.emplace_back(f.key, e);
  }
  body->addLayout(form);
  button_row({button(ok_text, {.slot =
                                   [this] {
                                     if (!check || check()) accept();
                                   },
                               .is_default = true}),
              button(qtr("btn_cancel"), {.slot = [this] { reject(); }, .kind = "ghost"})});
  adjustSize();
  if (!edits.empty()) {
    edits.front().second->setFocus();
    edits.front().second->selectAll();
  }
}

std::vector<std::pair<QString, QString>> InputDialog::values() const {
  std::vector<std::pair<QString, QString>> out;
  for (const auto& [k, e] : edits) out.emplace_back(k, e->text().trimmed());
  return out;
}

QString InputDialog::value(const QString& key) const {
  for (const auto& [k, e] : edits)
    if (k == key) return e->text().trimmed();
  return {};
}

MessageDialog::MessageDialog(QWidget* parent, const QString& who)
    : ThemedDialog(parent, qtr("dlg_msg_title"), 440, 270) {
  auto* to =
      new QLabel(QString::fromStdString(qv::tr("dlg_msg_to", {TrArg("who", who.toStdString())})));
  to->setTextFormat(Qt::PlainText);  // a customer's name is never markup
  body->addWidget(to);
  text = new QPlainTextEdit();
  body->addWidget(text, 1);
  body->addWidget(hint(qtr("dlg_msg_hint")));
  button_row({button(qtr("btn_send"), {.slot = [this] { accept(); }, .is_default = true}),
              button(qtr("btn_cancel"), {.slot = [this] { reject(); }, .kind = "ghost"})});
  text->setFocus();
}

QString MessageDialog::message() const { return text->toPlainText().trimmed(); }

}  // namespace qv

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

namespace qv {

std::optional<Qt::Edges> EdgeResizer::edges_at(const QPoint& gpos) const {
  if (window_->isMaximized() || window_->isFullScreen()) return std::nullopt;
  const QRect g = window_->frameGeometry();
  const int left = g.left(), top = g.top(), right = g.right(), bottom = g.bottom();
  const int x = gpos.x(), y = gpos.y(), m = MARGIN;
  if (x < left - 1 || x > right + 1 || y < top - 1 || y > bottom + 1) return std::nullopt;
  Qt::Edges e;
  if (x <= left + m) e |= Qt::LeftEdge;
  if (x >= right - m) e |= Qt::RightEdge;
  if (y <= top + m) e |= Qt::TopEdge;
  if (y >= bottom - m) e |= Qt::BottomEdge;
  if (!e) return std::nullopt;
  return e;
}

Qt::CursorShape EdgeResizer::cursor_for(Qt::Edges e) {
  const bool l = e & Qt::LeftEdge, r = e & Qt::RightEdge, t = e & Qt::TopEdge,
             b = e & Qt::BottomEdge;
  if ((l && t) || (r && b)) return Qt::SizeFDiagCursor;
  if ((r && t) || (l && b)) return Qt::SizeBDiagCursor;
  if (l || r) return Qt::SizeHorCursor;
  return Qt::SizeVerCursor;
}

bool EdgeResizer::handle(QObject* obj, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return false;
  auto* w = qobject_cast<QWidget*>(obj);
  if (!w || w->window() != window_) return false;
  if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
  auto edges = edges_at(QCursor::pos());
  if (!edges) return false;
  QWindow* h = window_->windowHandle();
  if (!h) return false;
  return h->startSystemResize(*edges);
}

void EdgeResizer::poll_cursor() {
  const QPoint pos = QCursor::pos();
  std::optional<Qt::Edges> edges;
  if (window_->isVisible() && window_->isActiveWindow()) {
    QWidget* at = QApplication::widgetAt(pos);
    if (at && at->window() == window_) edges = edges_at(pos);
  }
  if (edges) {
    QCursor c(cursor_for(*edges));
    if (cursor_set_) {
      QApplication::changeOverrideCursor(c);
    } else {
      QApplication::setOverrideCursor(c);
      cursor_set_ = true;
    }
  } else if (cursor_set_) {
    QApplication::restoreOverrideCursor();
    cursor_set_ = false;
  }
}

void EdgeResizer::release() {
  if (!cursor_set_) return;
  QApplication::restoreOverrideCursor();
  cursor_set_ = false;
}

}  // namespace qv
