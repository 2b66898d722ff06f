// A user who may only look at a page cannot change data through it, even by
// calling its actions directly (a shortcut, a double click, a widget kind the
// view-only rule does not disable): each action refuses before any service runs.
#include <gtest/gtest.h>

#include <QPixmap>
#include <filesystem>
#include <functional>
#include <string>

#include "gui/chrome/topic_dialog.hpp"
#include "gui/kit/picture_picker.hpp"
#include "gui/tabs/accounts_group.hpp"
#include "gui/tabs/rules_tab.hpp"
#include "gui/tabs/settings_tab.hpp"
#include "gui/tabs_fixture.hpp"
#include "records/media.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;

class PageRights : public qvtest::TabsFixture {
 protected:
  qv::RulesTab* rules() { return dynamic_cast<qv::RulesTab*>(window_parts(win()).pages[4]); }
  qv::SettingsTab* settings() {
    return dynamic_cast<qv::SettingsTab*>(window_parts(win()).pages[5]);
  }
  // Everything these actions could change: the account's document, the account
  // names, the website and public link, and the media folder.
  std::string state() {
    std::string s = acc().db().snapshot().dump();
    for (const auto& a : qv::ACCOUNTS().all()) s += "|" + a->name();
    s += qv::WEBSITE().running() ? "|website on" : "|website off";
    s += "|" + qv::TUNNEL().state();
    if (fs::exists(qv::media_dir()))
      for (const auto& e : fs::directory_iterator(qv::media_dir()))
        s += "|" + e.path().filename().string();
    return s;
  }
};

TEST_F(PageRights, ViewOnlyUserCallingAChangeGetsTheRefusalAndNothingChanges) {
  acc().db().tx([](Json& d) {
    d["faqs"] = Json::array({Json{{"id", "a"}, {"question", "A"}, {"answer", "ans A"}},
                             Json{{"id", "b"}, {"question", "B"}, {"answer", "ans B"}}});
  });
  const fs::path rule_file = tmp.path() / "rules.json";
  qvtest::write_file(rule_file, R"([{"question": "Imported", "answer": "x"}])");
  const fs::path picture = tmp.path() / "photo.png";
  QPixmap pm(8, 8);
  pm.fill(Qt::blue);
  ASSERT_TRUE(pm.save(QString::fromStdString(picture.string()), "PNG"));

  ASSERT_TRUE(vault
                  ->create_user("val", "valpass", "employee",
                                Json{{"rules", 1}, {"connection", 1}, {"settings", 1}})
                  .ok);
  sign_in("val");
  rules()->refresh();
  rules()->select(0);
  ASSERT_EQ(rules()->edit_index, std::optional<int>(0));
  rules()->f_q->setText("Changed");
  auto* accounts = conn()->accounts;
  accounts->tick();
  accounts->table->setCurrentIndex(accounts->table->model()->index(0, 0));

  struct Case {
    const char* name;
    fs::path file;  // what the file dialog answers
    std::function<void()> action;
  };
  const Case cases[] = {
      {"rules: save", {}, [&] { rules()->save(); }},
      {"rules: delete", {}, [&] { rules()->delete_rule(); }},
      {"rules: move down", {}, [&] { rules()->move(1); }},
      {"rules: import", rule_file, [&] { rules()->import_json(); }},
      {"rules: picture", picture, [&] { rules()->f_pic->choose(); }},
      {"connection: website", {}, [&] { conn()->toggle_website(); }},
      {"connection: public link", {}, [&] { conn()->toggle_tunnel(); }},
      {"connection: rename number", {}, [&] { accounts->rename(); }},
      {"settings: topic", {}, [&] { EXPECT_FALSE(qv::choose_topic(win())); }},
      {"settings: logo", picture, [&] { settings()->i_logo->choose(); }},
  };
  for (const auto& c : cases) {
    const std::string before = state();
    file_answer = QString::fromStdString(c.file.string());
    EXPECT_EQ(error_of(c.action), "You do not have permission for this. Ask the Master Admin.")
        << c.name;
    QApplication::processEvents();
    EXPECT_TRUE(state() == before) << c.name << " changed data";
  }
}

}  // namespace
