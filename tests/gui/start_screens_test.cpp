// The lock screen, the first-run screen and the About box on a real vault.
#include <gtest/gtest.h>

#include <QFormLayout>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "accounts/vault_fixture.hpp"
#include "gui/gui_support.hpp"
#include "gui/kit/theme.hpp"
#include "gui/window/about_dialog.hpp"
#include "gui/window/lock_screen.hpp"
#include "gui/window/setup_screen.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;
using qvtest::read_file;
using qvtest::write_file;

// The window as the start screens see it: a body stack of the two screens and a
// record of what they asked of it.
struct Host : QWidget, qv::WindowHost {
  // The three pointers have no default, so all of them must be set here. The stack takes over both
  // screens when they are added and itself belongs to the host, so nothing is deleted by hand.
  Host() {
    auto* stack = new QStackedWidget(this);
    lock = new qv::LockScreen(this);
    setup = new qv::SetupScreen(this);
    stack->addWidget(lock);
    stack->addWidget(setup);
    body = stack;
    resize(800, 600);
  }
  // This call and the next leave no trace in calls, so the lists compared in the tests hold only
  // locking and access.
  void notify(const QString&, bool) override {}
  void rebuild_window(const QString&) override {}
  // On locking, prepare() comes last, when the lock screen is already the current page and can
  // take the focus. Unlocking turns to the setup screen, the only other page of this stack, and
  // leaves the signed-in user as it is.
  void set_locked(bool on) override {
    calls << (on ? "lock" : "unlock");
    locked = on;
    // The cast gives both branches one pointer type; the two screen classes are unrelated to the
    // conditional operator otherwise.
    body->setCurrentWidget(on ? static_cast<QWidget*>(lock) : setup);
    if (on) {
      qv::CURRENT_USER().clear();
      lock->prepare();
    }
  }
  void apply_access() override { calls << "access"; }

  QStackedWidget* body;
  qv::LockScreen* lock;
  qv::SetupScreen* setup;
  // Calls in the order they came. The tests compare the whole list, so a repeated, extra or
  // misplaced call fails them.
  QStringList calls;
  bool locked = false;
};

class StartScreens : public qvtest::VaultFixture {
 protected:
  // Language and theme hold for the whole program, so they are set for each test; some checks
  // compare plain English text.
  void SetUp() override {
    VaultFixture::SetUp();
    qv::set_current_lang("en");
    qv::set_theme("midnight_gold");
  }
  // The signed-in user outlives the test unless cleared, and the next test would start with
  // somebody signed in.
  void TearDown() override {
    qv::CURRENT_USER().clear();
    VaultFixture::TearDown();
  }
  // Messages logged after the entry numbered mark. A test that moves mark forward leaves out what
  // its own preparation logged.
  std::vector<std::string> activity() const {
    std::vector<std::string> out;
    for (const auto& e : qv::log_book().entries_after("activity", mark)) out.push_back(e.message);
    return out;
  }
  static QString bad() { return QString::fromStdString(qv::tone_color("bad")); }
  // Sends a real key press to the field, so the field's own handling of Return is tested too.
  static void enter(QLineEdit* e) { QTest::keyClick(e, Qt::Key_Return); }
};

TEST_F(StartScreens, SignInTrimsTheNameKeepsItAndUnlocks) {
  two_users();
  // Set after the users are created, so that the sign-in is the only line activity() returns
  // below.
  mark = qv::log_book().last_id();
  Host host;
  host.show();
  host.set_locked(true);
  auto* s = host.lock;
  EXPECT_EQ(host.focusWidget(), s->user);  // nothing kept yet
  EXPECT_EQ(s->pw->echoMode(), QLineEdit::Password);

  s->user->setText("  boss ");
  s->pw->setText("secret1");
  enter(s->user);  // only moves on
  EXPECT_EQ(host.focusWidget(), s->pw);
  // Return in the name field must not try to sign in: no call has been added since the locking.
  EXPECT_EQ(host.calls, QStringList{"lock"});
  enter(s->pw);
  EXPECT_EQ(host.calls, (QStringList{"lock", "unlock", "access"}));
  EXPECT_EQ(qv::CURRENT_USER().user().value("username", ""), "boss");
  EXPECT_TRUE(s->pw->text().isEmpty());
  EXPECT_TRUE(s->err->text().isEmpty());
  EXPECT_EQ(activity(), std::vector<std::string>{"Software login: boss (master)"});

  // The next locking keeps the name and asks for the password.
  s->err->setText("old");
  s->pw->setText("typed");
  host.set_locked(true);
  EXPECT_EQ(s->user->text(), "  boss ");
  EXPECT_TRUE(s->pw->text().isEmpty());
  EXPECT_TRUE(s->err->text().isEmpty());
  EXPECT_EQ(host.focusWidget(), s->pw);
}

TEST_F(StartScreens, RefusalsShowTheVaultsMessageAndStayLocked) {
  two_users();
  ASSERT_TRUE(v().create_user("cara", "carapass", "employee", Json::object()).ok);
  // Cara is blocked here, so her case below is refused although her password is right.
  ASSERT_TRUE(v().update_user("cara", std::nullopt, std::nullopt, std::nullopt, true).ok);
  ASSERT_TRUE(v().create_user("dan", " two blanks ", "employee", Json::object()).ok);
  Host host;
  host.set_locked(true);
  auto* s = host.lock;
  // The cases share one vault, so their order matters. Ann's first wrong try leaves 2, the one
  // with a blank leaves 1 and the third bans her, after which even the right password is refused.
  // Dan's tries are counted apart from hers and start with 2 left.
  struct Case {
    QString user, pw;
    std::string message;
  } cases[] = {
      {"", "", qv::tr("m_login_wrong")},
      {"nobody", "secret1", qv::tr("m_login_wrong")},
      {"cara", "carapass", qv::tr("m_user_blocked")},
      {"ann", "wrong", qv::tr("m_login_wrong_left_ban", {{"n", 2}, {"m", 60}})},
      {"ann", " annpass", qv::tr("m_login_wrong_left_ban", {{"n", 1}, {"m", 60}})},  // blanks count
      {"ann", "wrong", qv::tr("m_user_banned", {{"m", 60}})},
      {"ann", "annpass", qv::tr("m_user_banned", {{"m", 60}})},
      {"dan", "two blanks", qv::tr("m_login_wrong_left_ban", {{"n", 2}, {"m", 60}})},
  };
  for (const auto& c : cases) {
    s->user->setText(c.user);
    s->pw->setText(c.pw);
    s->btn->click();
    EXPECT_EQ(s->err->text().toStdString(), c.message) << c.user.toStdString();
    EXPECT_NE(s->err->styleSheet().indexOf(bad()), -1);
    EXPECT_TRUE(s->pw->text().isEmpty());
    // After a refusal the name stays for another try, while the password has to be typed again.
    EXPECT_EQ(s->user->text(), c.user);
  }
  EXPECT_EQ(host.calls, QStringList{"lock"});
  EXPECT_TRUE(qv::CURRENT_USER().user().is_null());

  // Blanks around a password are part of it.
  s->user->setText("dan");
  s->pw->setText(" two blanks ");
  enter(s->pw);
  EXPECT_EQ(host.calls, (QStringList{"lock", "unlock", "access"}));
  EXPECT_EQ(activity().back(), "Software login: dan (employee)");
}

TEST_F(StartScreens, FirstRunCreatesTheMasterAdminAndSignsHimIn) {
  Host host;
  host.show();
  auto* s = host.setup;
  host.body->setCurrentWidget(s);
  s->prepare();
  EXPECT_TRUE(s->old->isHidden());
  EXPECT_EQ(host.focusWidget(), s->name);
  EXPECT_TRUE(s->err->text().isEmpty());

  // One case for each rule: a name too short, a name with a blank, a password of five characters,
  // and two passwords that differ. Unlike the lock screen, this form keeps the passwords after a
  // refusal.
  struct Case {
    QString name, pw, pw2;
    std::string message;
  } refused[] = {
      {"ab", "secret1", "secret1", qv::tr("m_user_name_bad")},
      {"owner boss", "secret1", "secret1", qv::tr("m_user_name_bad")},
      {"owner", "short", "short", qv::tr("m_pw_short6")},
      {"owner", "secret1", "secret2", qv::tr("m_pw_mismatch")},
  };
  for (const auto& c : refused) {
    s->name->setText(c.name);
    s->pw->setText(c.pw);
    s->pw2->setText(c.pw2);
    s->btn->click();
    EXPECT_EQ(s->err->text().toStdString(), c.message);
    EXPECT_NE(s->err->styleSheet().indexOf(bad()), -1);
    EXPECT_EQ(s->name->text(), c.name);
    EXPECT_EQ(s->pw->text(), c.pw);
    EXPECT_EQ(s->pw2->text(), c.pw2);
  }
  EXPECT_FALSE(v().has_users());

  s->name->setText("  owner ");
  s->pw->setText(" secret1");
  s->pw2->setText(" secret1");
  enter(s->name);  // nothing of its own
  EXPECT_FALSE(v().has_users());
  // Return in the last field creates the user. The name is trimmed to "owner", while the password
  // keeps its leading blank.
  enter(s->pw2);
  EXPECT_EQ(v().master_name(), "owner");
  // No second password: the new Master Admin is in, and the sign-in is logged.
  EXPECT_EQ(host.calls, (QStringList{"unlock", "access"}));
  EXPECT_EQ(qv::CURRENT_USER().user().value("username", Json("")), "owner");
  EXPECT_EQ(activity().back(), "Software login: owner (master)");
  // A later lock offers the name.
  EXPECT_EQ(host.lock->user->text(), "owner");
  EXPECT_TRUE(host.lock->pw->text().isEmpty());
  EXPECT_EQ(s->name->text(), "  owner ");
  EXPECT_TRUE(s->pw->text().isEmpty() && s->pw2->text().isEmpty() && s->old->text().isEmpty());
  // The password was kept as typed.
  EXPECT_FALSE(v().authenticate("owner", "secret1").ok);
  EXPECT_TRUE(v().authenticate("owner", " secret1").ok);
}

TEST_F(StartScreens, TheOldPasswordIsAskedWhileTheOldStoreStands) {
  std::string salt = "00112233445566778899aabbccddeeff";
  // The old store is a sealed record of hash and salt. The salt beside the hash must be the one it
  // was made with, or "oldpw" could not be checked against it.
  seal_into(copy1(),
            Json{{"hash", qv::PasswordVault::hash_password("oldpw", salt, 300000)}, {"salt", salt}}
                .dump());
  ASSERT_TRUE(v().has_legacy());
  Host host;
  host.show();
  auto* s = host.setup;
  host.body->setCurrentWidget(s);
  s->prepare();
  EXPECT_FALSE(s->old->isHidden());
  EXPECT_EQ(host.focusWidget(), s->old);
  s->name->setText("owner");
  s->pw->setText("secret1");
  s->pw2->setText("secret1");
  s->old->setText("wrong");
  // A wrong old password is refused with the text left in the field. The second click changes
  // nothing but that field, and then the user is created and the old store is gone.
  s->btn->click();
  EXPECT_EQ(s->err->text().toStdString(), qv::tr("m_old_pw_wrong"));
  EXPECT_EQ(s->old->text(), "wrong");
  s->old->setText("oldpw");
  s->btn->click();
  EXPECT_TRUE(v().has_users());
  EXPECT_FALSE(v().has_legacy());
  EXPECT_TRUE(s->old->text().isEmpty());
}

TEST_F(StartScreens, AStoreThatCannotBeReadHereIsSaidAndKeptAside) {
  two_users();
  std::string bad1 = read_file(copy1()), bad2 = read_file(copy2());
  // The two copies are damaged in different ways: one has a single bit changed, the other loses
  // its last three bytes. Both contents are kept in memory to compare with the backups.
  bad1[10] = static_cast<char>(bad1[10] ^ 1);
  bad2.resize(bad2.size() - 3);
  write_file(copy1(), bad1);
  write_file(copy2(), bad2);
  // The vault is opened again so that it meets the damaged files.
  ASSERT_EQ(reopen().state(), "unreadable");
  Host host;
  auto* s = host.setup;
  s->prepare();
  EXPECT_EQ(s->err->text().toStdString(), qv::tr("m_vault_unreadable"));
  EXPECT_NE(s->err->styleSheet().indexOf(bad()), -1);

  s->name->setText("newboss");
  s->pw->setText("secret2");
  s->pw2->setText("secret2");
  s->create();
  EXPECT_EQ(v().master_name(), "newboss");
  std::vector<std::string> kept;
  for (auto& e : fs::directory_iterator(qv::paths().BACKUP_DIR))
    kept.push_back(read_file(e.path()));
  // Directory entries come in no fixed order, so both lists are sorted. Equal lists then mean
  // exactly two files were kept, byte for byte as they were.
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> want{bad1, bad2};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(kept, want);
}

QString link_html(QLabel* l) {
  // Takes over the label and deletes it on return; the text is handed back as a value and outlives
  // it.
  std::unique_ptr<QLabel> owned(l);
  EXPECT_TRUE(l->openExternalLinks());
  return l->text();
}

TEST_F(StartScreens, AboutShowsTheIdentityLinksAndTheYearOfTheClock) {
  const QString info = QString::fromStdString(qv::tone_color("info"));
  EXPECT_EQ(link_html(qv::about_link("mailto:")),
            "<a href='mailto:' style='color:" + info + "'>mailto:</a>");
  // Address and visible text are both escaped, "&" to "&amp;" and "<" to "&lt;", so neither can
  // break out of the link.
  EXPECT_EQ(link_html(qv::about_link("https://a.example/?x=1&y=<b>", "a&b <i>")),
            "<a href='https://a.example/?x=1&amp;y=&lt;b&gt;' style='color:" + info +
                "'>a&amp;b &lt;i&gt;</a>");

  auto texts = [](qv::AboutDialog& d) {
    QStringList out;
    for (auto* l : d.findChildren<QLabel*>()) out << l->text();
    return out.join("\n");
  };
  // The clock is set before each dialog is built. Noon UTC is the same date in zones less than
  // twelve hours away, so the year does not hang on the machine's zone.
  clock.set(qv::make_utc(2026, 12, 31, 12));
  qv::AboutDialog before(nullptr);
  EXPECT_EQ(before.titlebar->title->text(), "About");
  QString t = texts(before);
  for (const QString& want :
       {QString("Quelvane  2.0.0"), QString("Developer:"), QString("Facebook:"),
        QString("www.facebook.com/quelvane</a>"), QString("href='https://quelvane.site'"),
        QString("href='mailto:support@quelvane.site'"),
        QString::fromUtf8("\u00A9 2026 Quelvane Software. All rights reserved.")})
    EXPECT_TRUE(t.contains(want)) << want.toStdString();
  // A ">" right before the scheme would be the start of a link's visible text, so addresses must
  // be shown without it.
  EXPECT_FALSE(t.contains(">https://"));
  clock.set(qv::make_utc(2027, 1, 1, 12));
  qv::AboutDialog after(nullptr);
  EXPECT_TRUE(texts(after).contains(QString::fromUtf8("\u00A9 2027 ")));

  // exec() blocks until the dialog closes, so the key press has to be arranged before it.
  qvtest::ModalDriver::key(Qt::Key_Return);
  EXPECT_EQ(after.exec(), QDialog::Accepted);
}

}  // namespace
