#include "gui/window/setup_screen.hpp"

#include <QVBoxLayout>
#include <algorithm>

#include "accounts/password_vault.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/window/lock_screen.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

QLineEdit* field(QVBoxLayout* lay, const char* placeholder, bool secret) {
  auto* e = new QLineEdit();
  e->setPlaceholderText(qtr(placeholder));
  if (secret) e->setEchoMode(QLineEdit::Password);
  lay->addWidget(e);
  return e;
}
}  // namespace

SetupScreen::SetupScreen(WindowHost* w, QWidget* parent) : QWidget(parent), win(w) {
  QVBoxLayout* lay = start_card(
      this, {420, 48, QMargins(26, 22, 26, 22), 8, qtr("setup_title"), 3, qtr("setup_sub")});
  old = field(lay, "setup_old_pw", true);
  name = field(lay, "ph_username", false);
  pw = field(lay, "lbl_pw_new", true);
  pw2 = field(lay, "lbl_pw_repeat", true);
  err = new QLabel();
  err->setTextFormat(Qt::PlainText);
  err->setWordWrap(true);
  err->setAlignment(Qt::AlignCenter);
  lay->addWidget(err);
  btn = button(qtr("btn_create_master"),
               {.slot = [this] { create(); }, .icon = "SP_DialogApplyButton", .is_default = true});
  lay->addWidget(btn);
  connect(pw2, &QLineEdit::returnPressed, this, guarded([this] { create(); }, "setup screen"));
}

void SetupScreen::prepare() {
  const bool legacy = VAULT().has_legacy();
  old->setVisible(legacy);
  err->setText("");
  // A store that exists but cannot be opened on this machine: say so. Creating a
  // Master Admin keeps its copies aside in backups/ before replacing them.
  if (VAULT().state() == "unreadable") tone_label(err, qtr("m_vault_unreadable"), "bad");
  (legacy ? old : name)->setFocus();
}

void SetupScreen::create() {
  const QString user_name = name->text().trimmed();
  std::string password = pw->text().toStdString();
  SvcResult r = VAULT().setup_master(user_name.toStdString(), password, pw2->text().toStdString(),
                                     old->text().toStdString());
  tone_label(err, QString::fromStdString(r.message), r.ok ? "ok" : "bad");
  if (!r.ok) {
    std::fill(password.begin(), password.end(), '\0');
    return;
  }
  old->clear();
  pw->clear();
  pw2->clear();
  if (auto* lock = window()->findChild<LockScreen*>()) lock->user->setText(user_name);
  // The owner has just typed the password twice: asking it a third time on the
  // lock screen proves nothing more. The sign-in is the vault's own, so it is
  // logged and counted like any other.
  LoginResult in = VAULT().authenticate(user_name.toStdString(), password, "software");
  std::fill(password.begin(), password.end(), '\0');
  if (!in.ok) {
    if (win) win->set_locked(true);
    return;
  }
  open_window_for(win, in.user);
}

}  // namespace qv
