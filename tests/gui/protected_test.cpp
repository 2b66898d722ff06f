/*
 * Checks panels whose content stays blurred and disabled until a master admin's credentials are
 * given, and the check that limits an action to that role. The revealed state is shared by every
 * panel, so opening one opens all, and the fixture covers them again before and after each test.
 * Dialog answers are queued with ModalDriver before the call that opens the dialog.
 */
#include "gui/chrome/protected.hpp"

#include <gtest/gtest.h>

#include <QGraphicsBlurEffect>
#include <QLineEdit>
#include <QVBoxLayout>

#include "accounts/vault_fixture.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/gui_support.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"

namespace {

using qvtest::ModalDriver;

class Hidden : public qvtest::VaultFixture {
 protected:
  void SetUp() override {
    VaultFixture::SetUp();
    qv::set_current_lang("en");
    two_users();
    // The revealed flag is static and survives a test, so without this reset a panel could start
    // out open.
    qv::Protected::set_all(false);
  }
  void TearDown() override {
    qv::CURRENT_USER().clear();
    qv::Protected::set_all(false);
    VaultFixture::TearDown();
  }
  // A panel with two buttons, the second already disabled.
  std::unique_ptr<qv::Protected> panel() {
    auto* content = new QWidget();
    auto* l = new QVBoxLayout(content);
    l->addWidget(new QPushButton("Clear"));
    auto* off = new QPushButton("Off");
    off->setEnabled(false);
    l->addWidget(off);
    return std::make_unique<qv::Protected>(content);
  }
  // Covered means all of these at once: the cover is showing, the content takes no input, and a
  // blur of radius 22 lies over it. A false result therefore does not prove that a panel is fully
  // open, which is why the reveal test also checks the parts singly.
  static bool covered(qv::Protected& p) {
    auto* blur = dynamic_cast<QGraphicsBlurEffect*>(p.content->graphicsEffect());
    return !p.cover->isHidden() && !p.content->isEnabled() && blur && blur->blurRadius() == 22;
  }
  // Types the credentials into the next credential dialog; the message of a
  // refusal box that follows, if any, lands in *refusal.
  void type_credentials(const QString& user, const QString& password, QString* refusal = nullptr) {
    ModalDriver::arm([=](QWidget* w) {
      auto edits = w->findChildren<QLineEdit*>();
      edits[0]->setText(user);
      edits[1]->setText(password);
      EXPECT_EQ(edits[1]->echoMode(), QLineEdit::Password);
      // The refusal box appears during the OK click, so its handler is armed first. When no
      // refusal is expected, nothing is armed.
      if (refusal)
        ModalDriver::arm(
            [refusal](QWidget* box) {
              for (auto* l : box->findChildren<QLabel*>())
                if (l->wordWrap()) *refusal = l->text();
              for (auto* b : box->findChildren<QPushButton*>()) b->click();
            },
            w);
      for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == "OK") b->click();
    });
  }
  int activity_lines() {
    int n = 0;
    // Only entries after mark are looked at, and each comparison adds 1 or 0 to the count.
    for (const auto& e : qv::log_book().entries_after("activity", mark))
      n += e.message == "Hidden parts opened by Master Admin boss";
    return n;
  }
};

TEST_F(Hidden, CoveredUntilTheMasterAdminOpensEveryPanel) {
  auto a = panel(), b = panel();
  EXPECT_TRUE(covered(*a));
  EXPECT_TRUE(covered(*b));

  ModalDriver::press("Cancel");
  a->unlock();
  EXPECT_FALSE(qv::Protected::revealed());
  EXPECT_TRUE(covered(*a));

  QString refusal;
  // A user who is not a master admin is refused, and the other panel stays covered too.
  type_credentials("ann", "annpass", &refusal);
  a->unlock();
  EXPECT_EQ(refusal.toStdString(), qv::tr("m_need_master"));
  EXPECT_TRUE(covered(*b));

  qv::CURRENT_USER().set(*v().get("boss"));
  type_credentials("boss", "secret1");
  a->unlock();
  EXPECT_TRUE(qv::Protected::revealed());
  for (auto* p : {a.get(), b.get()}) {
    EXPECT_FALSE(covered(*p));
    EXPECT_TRUE(p->cover->isHidden());
    EXPECT_EQ(p->content->graphicsEffect(), nullptr);
  }
  // One line for two opened panels: the entry is written per reveal and not per panel, and neither
  // the cancelled nor the refused attempt added one.
  EXPECT_EQ(activity_lines(), 1);

  auto later = panel();  // built after the reveal: open at once
  EXPECT_FALSE(covered(*later));
  b.reset();  // a destroyed panel is dropped, never touched
  qv::Protected::set_all(false);
  // Three panels were built and b is gone, leaving a and later.
  EXPECT_EQ(qv::Protected::all().size(), 2u);
  EXPECT_TRUE(covered(*a));
  EXPECT_TRUE(covered(*later));
}

TEST_F(Hidden, ViewOnlyHoldsExactlyTheButtonsItDisabled) {
  qv::CURRENT_USER().set(*v().get("ann"));
  auto p = panel();
  auto buttons = p->content->findChildren<QPushButton*>();
  qv::Protected::set_all(true);
  // isEnabledTo() ignores the state of the content widget itself. After covering, the content is
  // disabled, so isEnabled() would be false for both buttons and could not show which one was
  // given back.
  EXPECT_FALSE(buttons[0]->isEnabledTo(p->content));
  EXPECT_FALSE(buttons[1]->isEnabledTo(p->content));
  bool note = false;
  for (auto* l : p->findChildren<QLabel*>())
    note |= l->text().toStdString() == qv::tr("hint_view_only_prot") && !l->isHidden();
  EXPECT_TRUE(note);
  qv::Protected::set_all(false);
  EXPECT_TRUE(buttons[0]->isEnabledTo(p->content));   // given back
  EXPECT_FALSE(buttons[1]->isEnabledTo(p->content));  // was off before: stays off
}

TEST_F(Hidden, MasterOnlyRefusesOthersThroughTheWindow) {
  // Stands in for the main window: it is both a widget and a host, and records each notice with
  // its error flag.
  struct Host : QWidget, qv::WindowHost {
    std::vector<std::pair<QString, bool>> notes;
    void notify(const QString& t, bool e) override { notes.emplace_back(t, e); }
    void rebuild_window(const QString&) override {}
  } host;
  EXPECT_FALSE(qv::master_only(&host));
  ASSERT_EQ(host.notes.size(), 1u);
  EXPECT_EQ(host.notes[0].first.toStdString(), qv::tr("m_master_only"));
  EXPECT_TRUE(host.notes[0].second);
  qv::CURRENT_USER().set(*v().get("boss"));
  EXPECT_TRUE(qv::master_only(&host));
  // Still one note, so the allowed call adds no message.
  EXPECT_EQ(host.notes.size(), 1u);
  // Without a host the refusal is an error box.
  qv::CURRENT_USER().clear();
  // The box waits for an answer, so OK is queued before the call.
  ModalDriver::press("OK");
  QWidget plain;
  EXPECT_FALSE(qv::master_only(&plain));
}

}  // namespace
