/*
 * Drives the topic dialog and choose_topic over the fixture's records with a Master Admin signed
 * in. The dialog is modal, so a test first arms ModalDriver with a handler that picks a row and
 * only then calls choose_topic. The outcome is read from the return value, the stored topic and a
 * host that records messages and rebuild requests. Rebuilds arrive later through the event loop,
 * so tests wait for them.
 */
#include <gtest/gtest.h>

#include <QListWidget>

#include "gui/chrome/protected.hpp"
#include "gui/chrome/topic_dialog.hpp"
#include "gui/gui_support.hpp"
#include "rules/topics.hpp"
#include "services/services_fixture.hpp"
#include "text/strings.hpp"

namespace {

using qvtest::ModalDriver;

// Being both a widget and a WindowHost, it can be passed as the dialog's parent and still receive
// the message and the rebuild request.
struct Host : QWidget, qv::WindowHost {
  std::vector<std::pair<QString, bool>> notes;
  std::vector<QString> rebuilds;
  void notify(const QString& t, bool e) override { notes.emplace_back(t, e); }
  void rebuild_window(const QString& note) override { rebuilds.push_back(note); }
};

class Topics : public qvtest::ServicesTest {
 protected:
  // The Master Admin is signed in: a choice needs the right to change settings.
  void SetUp() override {
    ServicesTest::SetUp();
    qv::init_topics();
    ASSERT_TRUE(vault->setup_master("boss", "secret1", "secret1").ok);
    qv::CURRENT_USER().set(*vault->get("boss"));
  }
  void TearDown() override {
    // The signed-in user is shared by the process, so it is cleared before the fixture goes.
    qv::CURRENT_USER().clear();
    ServicesTest::TearDown();
  }
  // Picks row `row` of the next topic dialog; `asked` records a question box.
  void pick_row(int row, bool* asked = nullptr) {
    // Captures by value because the handler runs after pick_row has returned. `asked` is copied as
    // a pointer, so the caller's flag must outlive the dialog.
    ModalDriver::arm([=](QWidget* w) {
      auto* d = dynamic_cast<qv::TopicDialog*>(w);
      ASSERT_NE(d, nullptr);
      // The answer to the question must be armed before `pick`, and `w` is passed so that the
      // handler skips the topic dialog itself.
      if (asked) {
        *asked = false;
        ModalDriver::arm(
            [asked](QWidget* box) {
              *asked = true;
              for (auto* b : box->findChildren<QPushButton*>())
                if (b->text() == "Yes") b->click();
            },
            w);
      }
      d->list->setCurrentRow(row);
      d->pick();
    });
  }
};

TEST_F(Topics, ListSearchAndCurrentTag) {
  qv::TopicDialog first(nullptr, true);
  EXPECT_EQ(first.cur, "");
  // The first row is preselected although no topic is current, which is why no row carries the
  // "current" tag.
  EXPECT_EQ(first.list->currentRow(), 0);
  EXPECT_EQ(first.list->findItems("current", Qt::MatchContains).size(), 0);
  first.search->setText("zzzz no such business");
  EXPECT_EQ(first.list->count(), 0);
  EXPECT_FALSE(first.empty->isHidden());
  first.pick();  // nothing to choose: stays open, nothing chosen
  EXPECT_FALSE(first.chosen);
  first.search->clear();
  EXPECT_GT(first.list->count(), 1);
  EXPECT_TRUE(first.empty->isHidden());
}

TEST_F(Topics, FirstChoiceAsksNothingLaterChangesAsk) {
  Host win;
  pick_row(0);
  EXPECT_TRUE(qv::choose_topic(&win, true));
  EXPECT_TRUE(win.rebuilds.empty());  // true comes back before the rebuild
  qvtest::spin_until([&] { return !win.rebuilds.empty(); });
  ASSERT_EQ(win.rebuilds.size(), 1u);
  EXPECT_FALSE(win.rebuilds[0].isEmpty());
  std::string first_key = qv::current_topic(doc());
  ASSERT_FALSE(first_key.empty());

  {
    qv::TopicDialog again(nullptr);
    EXPECT_EQ(again.cur, first_key);
    auto* item = again.list->currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->data(Qt::UserRole).toString().toStdString(), first_key);
    EXPECT_NE(item->text().indexOf("current"), -1);
  }

  // The same topic again: false, no question.
  pick_row(0);
  // No handler for a question was armed; the null check after this call confirms that no box is
  // left open.
  EXPECT_FALSE(qv::choose_topic(&win));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  bool asked = false;
  pick_row(1, &asked);
  EXPECT_TRUE(qv::choose_topic(&win));
  EXPECT_TRUE(asked);
  EXPECT_NE(qv::current_topic(doc()), first_key);
  // A total of two also shows that picking the same topic again asked for no rebuild.
  qvtest::spin_until([&] { return win.rebuilds.size() == 2; });
  EXPECT_TRUE(win.notes.empty());
}

TEST_F(Topics, ARefusedChoiceShowsTheServiceMessageAndReturnsFalse) {
  // The own rule set was saved when the dialog listed it and is gone by the
  // time it is picked: the service refuses the key.
  for (bool with_host : {true, false}) {
    SCOPED_TRACE(with_host ? "window" : "plain parent");
    // Saved anew in each pass, because the handler below erases the set.
    change([](qv::Json& d) {
      d["topic_rules"]["own"] = qv::Json::array({{{"question", "Q"}, {"answer", "A"}}});
    });
    const qv::Json faqs = doc()["faqs"];
    Host host;
    QWidget plain;
    QString box;
    ModalDriver::arm([&](QWidget* w) {
      auto* d = dynamic_cast<qv::TopicDialog*>(w);
      ASSERT_NE(d, nullptr);
      // Row 0 must be the own rule set, since that is the key erased next and then picked.
      ASSERT_EQ(d->list->item(0)->data(Qt::UserRole).toString(), "own");
      change([](qv::Json& d2) { d2["topic_rules"].erase("own"); });
      // Without a window the message comes in a box of its own.
      if (!with_host)
        ModalDriver::arm(
            [&](QWidget* b) {
              for (auto* l : b->findChildren<QLabel*>())
                if (l->wordWrap() && !l->text().isEmpty()) box = l->text();
              for (auto* btn : b->findChildren<QPushButton*>()) btn->click();
            },
            w);
      d->list->setCurrentRow(0);
      d->pick();
    });
    EXPECT_FALSE(qv::choose_topic(with_host ? static_cast<QWidget*>(&host) : &plain));
    const QString refused = QString::fromStdString(qv::tr("m_topic_bad"));
    if (with_host) {
      ASSERT_EQ(host.notes.size(), 1u);
      EXPECT_EQ(host.notes[0].first, refused);
      EXPECT_TRUE(host.notes[0].second);  // as an error
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    } else {
      EXPECT_EQ(box, refused);
    }
    // A rebuild would come through the event loop, so pending events run first; otherwise the
    // empty list would prove nothing.
    QApplication::processEvents();
    EXPECT_TRUE(host.rebuilds.empty());
    EXPECT_EQ(doc()["faqs"], faqs);
    EXPECT_EQ(qv::current_topic(doc()), "");
  }
}

}  // namespace
