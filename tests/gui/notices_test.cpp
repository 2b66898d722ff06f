/*
 * Checks notice cards, the notice dialogs, an example label, a scrolling page and the password
 * question on real widgets. Each test starts in English with a fixed theme and a prepared settings
 * file, from which the recorded notice ids are read back. A notice source must be installed before
 * the list dialog is built, because the dialog fills itself on construction. Likewise, ModalDriver
 * must get its answer before the call that opens the box.
 */
#include "gui/chrome/notices.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollArea>

#include "accounts/app_config.hpp"
#include "accounts/vault_fixture.hpp"
#include "gui/gui_support.hpp"
#include "gui/kit/theme.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"

namespace {

using qv::Json;
using qvtest::ModalDriver;

// Labels come out in child order, which the tests index into. Those named TitleText or holding a
// pixmap are skipped, so neither shifts the positions.
QStringList texts(QWidget* w) {
  QStringList out;
  for (auto* l : w->findChildren<QLabel*>())
    if (l->objectName() != "TitleText" && l->pixmap().isNull()) out << l->text();
  return out;
}

class Notices : public qvtest::VaultFixture {
 protected:
  void SetUp() override {
    VaultFixture::SetUp();
    qv::set_current_lang("en");
    qv::set_theme("midnight_gold");
    std::filesystem::create_directories(qv::paths().BASE_DIR);
    qv::init_app_cfg(qv::paths().APP_CFG_FILE);
  }
  void TearDown() override {
    // The source is set through a free function and would outlive the test, so it is removed
    // before the next one builds a dialog.
    qv::set_notices_source(nullptr);
    qv::CURRENT_USER().clear();
    VaultFixture::TearDown();
  }
  // Reads the file on disk, so a match proves the ids were saved and not only held in memory. A
  // missing key at either level gives an empty array, the same as nothing seen.
  Json seen() {
    std::string text = qvtest::read_file(qv::paths().APP_CFG_FILE);
    if (text.empty()) return Json::array();  // never written: nothing recorded
    Json j = Json::parse(text);
    return j.value("notices_seen", Json::object()).value("software", Json::array());
  }
};

TEST_F(Notices, CardsShowTextLiterallyInTheLevelColour) {
  // The last row uses a level outside the other three and expects the word and colour of info.
  struct Case {
    const char* level;
    const char* word;
    const char* colour;
  } cases[] = {{"info", "Information", "#6aa7f0"},
               {"warning", "Important", "#e3b341"},
               {"urgent", "Urgent", "#ef6b6b"},
               {"odd", "Information", "#6aa7f0"}};
  for (const auto& c : cases) {
    std::unique_ptr<QFrame> card(qv::notice_widget(Json{{"id", 1},
                                                        {"title", ""},
                                                        {"body", "<b>50%</b> off & more"},
                                                        {"level", c.level},
                                                        {"time", ""}}));
    // An empty title adds no label, so two texts remain: the level word, which keeps its separator
    // even without a time, and the body with its markup unparsed.
    EXPECT_EQ(texts(card.get()),
              (QStringList{QString(c.word) + QString::fromUtf8("  ·  "), "<b>50%</b> off & more"}))
        << c.level;
    EXPECT_NE(card->styleSheet().indexOf(QString("border-left: 4px solid ") + c.colour), -1);
    for (auto* l : card->findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText);
  }
  std::unique_ptr<QFrame> missing(qv::notice_widget(Json::object()));
  EXPECT_EQ(texts(missing.get()).size(), 2);
  std::unique_ptr<QFrame> titled(qv::notice_widget(Json{{"title", "New"}, {"time", "01/02/2026"}}));
  EXPECT_EQ(texts(titled.get())[1], "New");
}

TEST_F(Notices, TheListRecordsEveryListedNoticeAsSeen) {
  {
    qv::NoticesDialog empty(nullptr);
    EXPECT_TRUE(texts(&empty).contains(QString::fromStdString(qv::tr("empty_notices"))));
  }
  EXPECT_EQ(seen(), Json::array());
  qv::set_notices_source([](const std::string& side) {
    EXPECT_EQ(side, "software");
    return Json::array({Json{{"id", 7}, {"title", "A"}, {"body", "x"}, {"level", "info"}},
                        Json{{"id", 9}, {"title", "B"}, {"body", "y"}, {"level", "urgent"}}});
  });
  qv::NoticesDialog list(nullptr);
  EXPECT_EQ(list.findChildren<QFrame*>("NoticeBox").size(), 2);
  // Building the dialog is enough to record both ids, in list order; nothing is clicked.
  EXPECT_EQ(seen(), Json::array({7, 9}));
  EXPECT_EQ(list.size(), QSize(520, 480));

  qv::NoticeDialog one(nullptr, Json{{"id", 3}, {"body", "hi"}});
  EXPECT_FALSE(one.isModal());
  EXPECT_EQ(one.findChildren<QFrame*>("NoticeBox").size(), 1);
}

TEST_F(Notices, ExampleAndPageScroll) {
  std::unique_ptr<QLabel> ex(qv::example("ex_topic"));
  EXPECT_EQ(ex->objectName(), "Example");
  EXPECT_EQ(ex->text().toStdString(), "Example: " + qv::tr("ex_topic"));
  auto* page = new QWidget();
  page->setObjectName("Settings");
  std::unique_ptr<QScrollArea> area(qv::page_scroll(page));
  EXPECT_EQ(page->objectName(), "Transparent");
  EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
}

TEST_F(Notices, AskPasswordChecksTheSignedInUser) {
  // Nobody signed in: the danger question, answered No.
  ModalDriver::press("No");
  EXPECT_FALSE(qv::ask_password(nullptr, "Clear the log?"));
  ModalDriver::press("Yes");
  EXPECT_TRUE(qv::ask_password(nullptr, "Clear the log?"));

  // The password starts with a blank so that the wrong try below shows whether that blank counts.
  ASSERT_TRUE(v().setup_master("boss", " secret1", " secret1").ok);
  qv::CURRENT_USER().set(*v().get("boss"));
  auto type = [](const QString& pw, QString* box = nullptr) {
    ModalDriver::arm([=](QWidget* w) {
      auto* e = w->findChild<QLineEdit*>();
      EXPECT_EQ(e->echoMode(), QLineEdit::Password);
      e->setText(pw);
      // The refusal box opens while the OK click below is still running, so its handler has to be
      // armed before that click.
      if (box)
        ModalDriver::arm(
            [box](QWidget* b) {
              for (auto* l : b->findChildren<QLabel*>())
                if (l->wordWrap()) *box = l->text();
              for (auto* btn : b->findChildren<QPushButton*>()) btn->click();
            },
            w);
      for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == "OK") b->click();
    });
  };
  ModalDriver::press("Cancel");
  EXPECT_FALSE(qv::ask_password(nullptr, "Clear?"));
  // Cancelling is not a wrong try: no warning is logged.
  EXPECT_EQ(count_logs("warn", ""), 0);
  QString box;
  type("secret1", &box);  // without the leading blank it was set with
  EXPECT_FALSE(qv::ask_password(nullptr, "Clear?"));
  EXPECT_NE(box.indexOf("more wrong tries"), -1) << box.toStdString();
  type(" secret1");
  EXPECT_TRUE(qv::ask_password(nullptr, "Clear?"));
}

}  // namespace
