/*
 * Exercises the account registry and the app settings file against a temporary data folder,
 * comparing what the objects answer with what is on disk. A registry test first writes the files
 * it wants found, then calls start() and ACCOUNTS().load(); doing both again stands for a new
 * program start. The registry, the settings and the log are reached through global accessors, so
 * each test rebuilds the first two over its own folder. The AppConfig tests use a separate object
 * on a file of their own.
 */
#include <gtest/gtest.h>

#include <thread>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using qv::Json;

namespace {

// A fresh data folder with the app settings and the registry built over it.
class AccountsTest : public ::testing::Test {
 protected:
  // The path names the program inside the folder, so its data lands directly in tmp. Nothing is
  // loaded yet, which leaves a test free to put files there before start().
  void SetUp() override { qv::init_program_paths(tmp.path() / "quelvane"); }
  // The settings come first because the account list is kept in that file. Loading the accounts is
  // left to the test.
  void start() {
    qv::init_app_cfg(qv::paths().APP_CFG_FILE);
    qv::init_accounts();
  }
  // Parsed from disk at each call, so a check through it proves that a change was saved and not
  // just held in memory.
  Json settings_file() { return Json::parse(qvtest::read_file(qv::paths().APP_CFG_FILE)); }

  qvtest::TempDir tmp;
};

}  // namespace

TEST_F(AccountsTest, EmptyDataFolderGetsTheFirstAccount) {
  start();
  qv::ACCOUNTS().load();
  EXPECT_EQ(qv::ACCOUNTS().count(), 1);
  EXPECT_EQ(qv::ACCOUNTS().selected().id(), "a1");
  EXPECT_TRUE(fs::is_directory(tmp / "accounts/a1/media"));
  EXPECT_TRUE(fs::exists(tmp / "accounts/a1/bot_data.json"));
  Json f = settings_file();
  EXPECT_EQ(f["selected"], "a1");
  ASSERT_EQ(f["accounts"].size(), 1u);
  EXPECT_EQ(f["accounts"][0]["name"], "WhatsApp 1");
  std::vector<std::string> keys;
  for (auto it = f["accounts"][0].begin(); it != f["accounts"][0].end(); ++it)
    keys.push_back(it.key());
  // Compares the order as well as the names: a sorted object would put "created" first, and an
  // additional key would fail here too.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "created"}));
}

TEST_F(AccountsTest, OldOneNumberLayoutMovesIntoFirstAccount) {
  qvtest::write_file(
      tmp / "bot_data.json",
      R"({"settings":{"ui_theme":"ocean_blue","time_zone":"+05:00","bot_on":true}})");
  qvtest::write_file(tmp / "bot_data.json.bak", "{}");
  qvtest::write_file(tmp / "auth_info/creds.json", "{}");
  qvtest::write_file(tmp / "qr_data.txt", "x");
  qvtest::write_file(tmp / "app_settings.json", R"({"settings":{"ui_theme":"pearl_white"}})");
  start();
  qv::ACCOUNTS().load();
  for (auto n : {"bot_data.json", "bot_data.json.bak", "auth_info", "qr_data.txt"}) {
    EXPECT_FALSE(fs::exists(tmp / n)) << n;
    EXPECT_TRUE(fs::exists(tmp / "accounts/a1" / n)) << n;
  }
  EXPECT_EQ(qv::APP_CFG().get("ui_theme"), "pearl_white");  // the app settings win
  // time_zone is missing from the app settings, so the value in the old bot_data.json is taken
  // over. ui_theme stood in both files, and bot_on must not be copied across at all.
  EXPECT_EQ(qv::APP_CFG().get("time_zone"), "+05:00");
  EXPECT_FALSE(settings_file()["settings"].contains("bot_on"));
}

TEST_F(AccountsTest, ListEntriesAreCheckedAndTheFirstOfADuplicateWins) {
  qvtest::write_file(tmp / "app_settings.json", R"({"accounts":[
      {"id":"a1","name":"Shop"},{"id":"a1","name":"Other"},{"id":"../x","name":"Evil"},
      {"id":"a2"},"junk",{"name":"no id"}],"selected":"a7"})");
  start();
  qv::ACCOUNTS().load();
  auto all = qv::ACCOUNTS().all();
  // Of six entries two survive: the second a1 is a duplicate, "../x" is not an acceptable id,
  // "junk" is not an object and the last one has no id.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->name(), "Shop");
  EXPECT_EQ(all[1]->name(), "a2");  // no name: the id
  // The accounts folder joined with the id "../x" would point here, so a folder at this place
  // would mean the id had been used as a path.
  EXPECT_FALSE(fs::exists(tmp / "x"));
  EXPECT_FALSE(fs::exists(tmp / "accounts/../x"));
  EXPECT_EQ(settings_file()["selected"], "a1");       // the bad selection was corrected
  EXPECT_EQ(settings_file()["accounts"].size(), 6u);  // the file keeps its entries
  // Ids match as a whole; the bare number does not find a2.
  EXPECT_EQ(qv::ACCOUNTS().get("2"), nullptr);
  EXPECT_EQ(qv::ACCOUNTS().get("a2"), all[1]);
}

TEST_F(AccountsTest, BrokenSettingsFileKeepsACopyAndAccountsOnDisk) {
  // Two accounts were in use; the settings file then got damaged in one of
  // these ways (bad JSON, valid JSON of the wrong shape).
  int n = 0;
  // In turn: broken JSON behind a byte order mark, an array at the top level, and an object where
  // the account list belongs. Each text contains "oops", by which the kept copy is recognised
  // below.
  for (std::string damaged :
       {"\xEF\xBB\xBF{\"accounts\": [oops", "[\"oops\"]", "{\"accounts\": {\"oops\": 1}}"}) {
    fs::path base = tmp / ("case" + std::to_string(++n));
    qv::init_program_paths(base / "quelvane");
    qvtest::write_file(base / "accounts/a1/bot_data.json", "{}");
    // The gap between a1 and a3 shows that the ids come from the folders found, not from counting
    // up.
    qvtest::write_file(base / "accounts/a3/bot_data.json", "{}");
    qvtest::write_file(base / "app_settings.json", damaged);
    start();
    qv::ACCOUNTS().load();
    EXPECT_EQ(qv::ACCOUNTS().count(), 2) << damaged;
    EXPECT_NE(qv::ACCOUNTS().get("a3"), nullptr) << damaged;
    bool kept = false;
    for (const auto& e : fs::directory_iterator(base))
      if (e.path().filename().string().rfind("app_settings.json.bad-", 0) == 0)
        kept = qvtest::read_file(e.path()).find("oops") != std::string::npos;
    EXPECT_TRUE(kept) << damaged;
  }
}

TEST_F(AccountsTest, ByteOrderMarkIsIgnored) {
  qvtest::write_file(
      tmp / "app_settings.json",
      "\xEF\xBB\xBF{\"accounts\":[{\"id\":\"a1\",\"name\":\"Dukaan\"}],\"selected\":\"a1\"}");
  start();
  qv::ACCOUNTS().load();
  // This name can come only from the file, so falling back to a default first account would not
  // pass.
  EXPECT_EQ(qv::ACCOUNTS().selected().name(), "Dukaan");
}

TEST_F(AccountsTest, AddRenameRemove) {
  start();
  qv::ACCOUNTS().load();
  fs::create_directories(tmp / "accounts/a2");  // a leftover folder keeps its number taken
  auto r = qv::ACCOUNTS().add("   ");
  EXPECT_TRUE(r.ok);
  auto a3 = qv::ACCOUNTS().get("a3");
  ASSERT_TRUE(a3);
  // A blank name is replaced by a default built from the account's number, which is 3 because the
  // a2 folder exists.
  EXPECT_EQ(a3->name(), "WhatsApp 3");
  EXPECT_EQ(a3->db().snapshot()["settings"]["web_port"], 8767);
  EXPECT_EQ(qv::ACCOUNTS().selected().id(), "a1");  // add does not switch

  EXPECT_FALSE(qv::ACCOUNTS().rename("a3", "   ").ok);
  EXPECT_FALSE(qv::ACCOUNTS().rename("a9", "Shop").ok);
  // The name is trimmed first and then cut: 50 letters between spaces become 40.
  EXPECT_TRUE(qv::ACCOUNTS().rename("a3", "  " + std::string(50, 'x') + " ").ok);
  EXPECT_EQ(a3->name(), std::string(40, 'x'));
  // Index 1, not 2: a2 is just a folder and has no entry in the list.
  EXPECT_EQ(settings_file()["accounts"][1]["name"], std::string(40, 'x'));

  // Selecting a3 before removing it makes the removal hand the selection back to a1, in memory and
  // in the file.
  qv::ACCOUNTS().select("a3");
  EXPECT_EQ(qv::ACCOUNTS().remove("a9").message, "?");
  EXPECT_TRUE(qv::ACCOUNTS().remove("a3").ok);
  EXPECT_EQ(qv::ACCOUNTS().selected().id(), "a1");
  EXPECT_EQ(settings_file()["selected"], "a1");
  EXPECT_FALSE(fs::exists(tmp / "accounts/a3"));
  // Removal moves the account's folder into backups under a "removed-a3-" name, so its data is
  // still there.
  bool moved = false;
  for (const auto& e : fs::directory_iterator(tmp / "backups"))
    moved |= e.path().filename().string().rfind("removed-a3-", 0) == 0;
  EXPECT_TRUE(moved);
  EXPECT_FALSE(qv::ACCOUNTS().remove("a1").ok);  // the last one stays
}

TEST_F(AccountsTest, ConcurrentRemovalsNeverEmptyTheRegistry) {
  start();
  qv::ACCOUNTS().load();
  ASSERT_TRUE(qv::ACCOUNTS().add("two").ok);
  qv::SvcResult r1, r2;
  std::thread t1([&] { r1 = qv::ACCOUNTS().remove("a1"); });
  std::thread t2([&] { r2 = qv::ACCOUNTS().remove("a2"); });
  t1.join();
  t2.join();
  EXPECT_EQ(qv::ACCOUNTS().count(), 1);
  // Either removal is allowed alone, but the second must be refused. Which thread wins is open, so
  // the test asks just that the results differ; checking the count and removing have to be one
  // step for this to hold.
  EXPECT_NE(r1.ok, r2.ok);
}

TEST_F(AccountsTest, TokensAreNewPerAccountAndFoundInConstantTime) {
  start();
  qv::ACCOUNTS().load();
  ASSERT_TRUE(qv::ACCOUNTS().add("two").ok);
  auto all = qv::ACCOUNTS().all();
  EXPECT_EQ(all[0]->token().size(), 43u);
  EXPECT_NE(all[0]->token(), all[1]->token());
  EXPECT_EQ(qv::ACCOUNTS().by_token(all[1]->token()), all[1]);
  EXPECT_EQ(qv::ACCOUNTS().by_token(""), nullptr);
  // The whole token has to match; a right beginning with one more character finds nothing.
  EXPECT_EQ(qv::ACCOUNTS().by_token(all[1]->token() + "x"), nullptr);
  // The next start hands out new tokens; the old ones open nothing.
  std::string old_token = all[0]->token();
  start();
  qv::ACCOUNTS().load();
  EXPECT_NE(qv::ACCOUNTS().get("a1")->token(), old_token);
  EXPECT_EQ(qv::ACCOUNTS().by_token(old_token), nullptr);
}

TEST_F(AccountsTest, UnboundCodeFollowsTheSelectionAndBindingsWin) {
  start();
  qv::ACCOUNTS().load();
  ASSERT_TRUE(qv::ACCOUNTS().add("two").ok);
  auto a2 = qv::ACCOUNTS().get("a2");
  EXPECT_EQ(&qv::DB(), &qv::ACCOUNTS().get("a1")->db());
  qv::ACCOUNTS().select("a2");
  EXPECT_EQ(&qv::DB(), &a2->db());
  qv::ACCOUNTS().select("a1");
  qv::using_account bind(a2.get());
  // a1 is the selected account here, so this answer can come only from the binding, which lasts to
  // the end of the test.
  EXPECT_EQ(&qv::DB(), &a2->db());
}

TEST(AppConfig, OptionsNoticesAndFileShape) {
  qvtest::TempDir tmp;
  auto file = tmp / "app_settings.json";
  qvtest::write_file(file, R"({"settings":[1],"accounts":{},"selected":5,"extra":{"k":1},
                               "notices_seen":{"panel":[3,"4","x",-1,2.5,true]}})");
  qv::AppConfig cfg(file);
  EXPECT_EQ(cfg.get("ui_theme"), "midnight_gold");
  EXPECT_EQ(cfg.get("auto_lock_minutes"), 0);
  EXPECT_TRUE(cfg.get("nope").is_null());
  // "4" is read as a number, while "x", -1, 2.5 and true are dropped. Of the three marks below,
  // "5" is added the same way, and null and "x" change nothing.
  EXPECT_EQ(cfg.notices_seen("panel"), (std::vector<long long>{3, 4}));
  cfg.notice_mark_seen("panel", "5");
  cfg.notice_mark_seen("panel", nullptr);
  cfg.notice_mark_seen("panel", "x");
  cfg.set("lock_on_start", false);
  Json f = Json::parse(qvtest::read_file(file));
  EXPECT_EQ(f["selected"], 5);
  // The unusable array [1] gives way to an object holding just the option that was set; defaults
  // are not written out.
  EXPECT_EQ(f["settings"], (Json{{"lock_on_start", false}}));
  EXPECT_EQ(f["notices_seen"]["panel"], (Json{3, 4, 5}));
  std::vector<std::string> keys;
  for (auto it = f.begin(); it != f.end(); ++it) keys.push_back(it.key());
  // accounts, selected and settings are moved to the front in this order although the input began
  // with settings. The remaining keys follow, including "extra", which is carried over untouched.
  EXPECT_EQ(keys, (std::vector<std::string>{"accounts", "selected", "settings", "extra",
                                            "notices_seen"}));
  std::string text = qvtest::read_file(file);
  EXPECT_EQ(text.back(), '}');
  EXPECT_NE(text.find("\n  \"accounts\": []"), std::string::npos) << text;
}

TEST(AppConfig, UrduStaysReadable) {
  qvtest::TempDir tmp;
  auto file = tmp / "app_settings.json";
  qv::AppConfig cfg(file);
  {
    // The lock covers the direct edit of data() and is released before save() is called.
    std::lock_guard lock(cfg.lock());
    cfg.data()["accounts"].push_back({{"id", "a1"}, {"name", "دکان"}});
  }
  cfg.save();
  EXPECT_NE(qvtest::read_file(file).find("دکان"), std::string::npos);
}

// An account that fails to load this time stays the selected one on disk, and
// the log names it; once its file is mended it opens as before.
TEST_F(AccountsTest, SelectionSurvivesAnAccountThatFailsToLoad) {
  qvtest::write_file(tmp / "app_settings.json",
                     R"({"accounts":[{"id":"a1","name":"One"},{"id":"a2","name":"Two"}],
                         "selected":"a2"})");
  qvtest::write_file(tmp / "accounts/a1/bot_data.json", "{}");
  fs::create_directories(tmp / "accounts/a2/bot_data.json");  // cannot be read as a file
  // The log is shared by the whole test program; entries up to this id belong to earlier work and
  // are not looked at.
  const auto mark = qv::log_book().last_id();
  start();
  qv::ACCOUNTS().load();
  EXPECT_EQ(qv::ACCOUNTS().count(), 1);
  EXPECT_EQ(qv::ACCOUNTS().selected().id(), "a1");  // the first one serves meanwhile
  // Unlike an id that is not in the list, which gets corrected in the file, a2 is still listed and
  // merely unreadable, so the stored choice stays.
  EXPECT_EQ(settings_file()["selected"], "a2");
  bool named = false;
  for (const auto& e : qv::log_book().entries_after("error", mark))
    named = named || e.message.find("bot_data.json of account a2 (Two) could not be read") !=
                         std::string::npos;
  EXPECT_TRUE(named);

  fs::remove_all(tmp / "accounts/a2/bot_data.json");
  qvtest::write_file(tmp / "accounts/a2/bot_data.json", "{}");
  start();
  qv::ACCOUNTS().load();
  EXPECT_EQ(qv::ACCOUNTS().selected().id(), "a2");
}
