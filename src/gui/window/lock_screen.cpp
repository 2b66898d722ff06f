#include "gui/window/lock_screen.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "accounts/password_vault.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/values.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/kit/widgets.hpp"
#include "text/strings.hpp"

namespace qv {

QVBoxLayout* start_card(QWidget* page, const StartCard& c) {
  page->setObjectName("Transparent");
  auto* outer = new QVBoxLayout(page);
  outer->addStretch(1);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  auto* card = new QFrame();
  card->setObjectName("StatusCard");
  card->setFixedWidth(c.width);
  auto* lay = new QVBoxLayout(card);
  lay->setContentsMargins(c.margins);
  lay->setSpacing(c.spacing);
  row->addWidget(card);
  row->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(2);
  auto* icon = new QLabel();
  icon->setPixmap(app_icon_pixmap(c.icon_size));
  icon->setAlignment(Qt::AlignCenter);
  lay->addWidget(icon);
  auto* title = bold(c.title, c.title_delta);
  title->setAlignment(Qt::AlignCenter);
  lay->addWidget(title);
  auto* sub = hint(c.sub);
  sub->setAlignment(Qt::AlignCenter);
  lay->addWidget(sub);
  return lay;
}

LockScreen::LockScreen(WindowHost* w, QWidget* parent) : QWidget(parent), win(w) {
  QVBoxLayout* lay =
      start_card(this, {340, 56, QMargins(26, 24, 26, 24), 10, APP_NAME, 4, qtr("login_sub")});
  user = new QLineEdit();
  user->setPlaceholderText(qtr("ph_username"));
  lay->addWidget(user);
  pw = new QLineEdit();
  pw->setEchoMode(QLineEdit::Password);
  pw->setPlaceholderText(qtr("ph_password"));
  lay->addWidget(pw);
  err = new QLabel();
  err->setTextFormat(Qt::PlainText);  // the vault's message, never markup
  err->setWordWrap(true);
  err->setAlignment(Qt::AlignCenter);
  lay->addWidget(err);
  btn = button(qtr("btn_login"),
               {.slot = [this] { unlock(); }, .icon = "SP_DialogYesButton", .is_default = true});
  lay->addWidget(btn);
  auto* running = hint(qtr("lock_bot_running"));
  running->setAlignment(Qt::AlignCenter);
  lay->addWidget(running);

  connect(user, &QLineEdit::returnPressed, this,
          guarded([this] { pw->setFocus(); }, "lock screen"));
  connect(pw, &QLineEdit::returnPressed, this, guarded([this] { unlock(); }, "lock screen"));
}

void LockScreen::prepare() {
  pw->clear();
  err->setText("");
  (user->text().isEmpty() ? user : pw)->setFocus();
}

void LockScreen::unlock() {
  const std::string name = user->text().trimmed().toStdString();
  std::string password = pw->text().toStdString();
  pw->clear();
  LoginResult r = VAULT().authenticate(name, password, "software");
  std::fill(password.begin(), password.end(), '\0');
  if (!r.ok) {
    tone_label(err, QString::fromStdString(r.message), "bad");
    return;
  }
  err->setText("");
  open_window_for(win, r.user);
}

void open_window_for(WindowHost* win, const Json& user) {
  CURRENT_USER().set(user);
  log_activity("Software login: " + text_of(user.value("username", Json())) + " (" +
               text_of(user.value("role", Json())) + ")");
  if (win) {
    win->set_locked(false);
    win->apply_access();
  }
}

}  // namespace qv
