// The admin panel's remaining actions through the real action route: credits,
// rule tools, language and theme, staff users, accounts, components, backups and
// log files.
#include <filesystem>
#include <fstream>

#include "accounts/app_config.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/unicode.hpp"
#include "rules/support/test_http_server.hpp"
#include "store/database.hpp"
#include "text/languages.hpp"
#include "web/admin_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;
using qvtest::AdminFixture;
using qvtest::AdminLogin;
using qvtest::RawReply;

// The user seeded in SetUp carries this jid, and the credit actions send the same value, so both
// sides have to change together.
constexpr const char* JID = "923001234567@s.whatsapp.net";

// Starts each test with one registered user holding 20 credits and a signed-in master. run() posts
// an action with that session, answer() parses the reply body, and credits() reads the stored
// balance back from the database.
class AdminMore : public AdminFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because it creates the master user and registers the admin
    // routes that master() signs in through.
    AdminFixture::SetUp();
    // The whole array is replaced, so the seeded user sits at index 0, where credits() looks.
    acc->db().tx([](Json& d) {
      d["registered_users"] = Json::array({Json{
          {"jid", JID}, {"name", "Ali"}, {"mobile_number", "+923001234567"}, {"credits", 20}}});
    });
    boss = master();
  }
  void TearDown() override {
    // The language outlives a test, and one test switches it to Urdu. Resetting it here keeps the
    // later tests' texts in English even when that test stops early.
    qv::set_current_lang("en");
    AdminFixture::TearDown();
  }
  RawReply run(const Json& body) { return act(boss, body); }
  Json answer(const Json& body) { return run(body).json(); }
  std::int64_t credits() {
    return acc->db().read([](const Json& d) { return d["registered_users"][0]["credits"]; });
  }
  AdminLogin boss;
};

// Checks dispatch only: each name must give status 200, some message other than "unknown action"
// and exactly one activity line. An action may still refuse the sparse body it gets here.
TEST_F(AdminMore, EveryNameReachesItsActionAndOthersAreUnknown) {
  const std::vector<std::string> names = {
      "credit_add",      "credit_cut",    "sub_add",         "sub_set",        "sub_end",
      "credit_set",      "test_request",  "import_faqs",     "notice_seen",    "menu_preview",
      "mysql_detect",    "set_topic",     "set_language",    "set_theme",      "lock_software",
      "password_change", "user_save",     "user_delete",     "user_unban",     "user_block",
      "login_cfg",       "wa_admin_save", "wa_admin_remove", "order_update",   "order_delete",
      "acc_add",         "acc_rename",    "acc_remove",      "plugin_install", "backup",
      "backup_file",     "restore_saved", "log_file",        "website_start",  "website_stop",
      "tunnel_start",    "tunnel_stop",   "sub_request",     "sub_rename",     "domain_request"};
  act(boss, {{"action", "reveal"}, {"username", "boss"}, {"password", qvtest::MASTER_PW}});
  for (const auto& name : names) {
    // The line count is taken before each action, so only lines added by this one are searched.
    // With 7 lines already present, the search starts at index 7.
    const auto lines = activity().size();
    auto r = run({{"action", name}, {"password", qvtest::MASTER_PW}, {"name", "none.json"}});
    EXPECT_EQ(r.status, 200) << name << " " << r.body;
    EXPECT_NE(msg(r), "unknown action") << name;
    auto after = activity();
    // With two accounts the lines carry the account's name in front.
    EXPECT_EQ(std::count_if(after.begin() + static_cast<long>(lines), after.end(),
                            [&](const std::string& m) {
                              // Matching the end of the line also keeps names apart: a line for
                              // "backup_file" does not end with "by boss: backup".
                              return m.ends_with("Admin panel action by boss: " + name);
                            }),
              1)
        << name << " " << (after.empty() ? "" : after.back());
  }
  // Names match exactly: a capital letter, a trailing space or an empty name makes the action
  // unknown.
  for (std::string name : {"Credit_Add", "credit_add ", ""})
    EXPECT_EQ(answer({{"action", name}}), (Json{{"ok", false}, {"message", "unknown action"}}));
}

TEST_F(AdminMore, CreditCutAlwaysTakesAndRefusesWhatIsNoWholeNumber) {
  // The sign is ignored, and a string may have spaces around the number. The four cuts of 5 take
  // the balance from 20 to 15, 10, 5 and 0, which uses up the seeded credits exactly.
  for (Json amount : {Json(5), Json(-5), Json("5"), Json(" -5 ")}) {
    const auto before = credits();
    EXPECT_TRUE(
        answer({{"action", "credit_cut"}, {"jid", JID}, {"amount", amount}})["ok"].get<bool>());
    EXPECT_EQ(credits(), before - 5) << amount.dump();
  }
  const auto before = credits();
  // The last two strings test the range: the lowest 64-bit integer has no positive counterpart in
  // that type, and twenty nines do not fit in it at all. Both get the same refusal as plain text.
  for (Json amount : {Json("5.5"), Json("five"), Json(nullptr), Json("-9223372036854775808"),
                      Json("99999999999999999999")})
    EXPECT_EQ(answer({{"action", "credit_cut"}, {"jid", JID}, {"amount", amount}}),
              (Json{{"ok", false}, {"message", qv::tr("m_credit_number")}}))
        << amount.dump();
  EXPECT_EQ(msg(run({{"action", "credit_cut"}, {"jid", JID}})), qv::tr("m_credit_number"));
  // One check after all the refusals is enough, since any of them taking credits would have moved
  // the balance.
  EXPECT_EQ(credits(), before);
  // A fractional JSON number is accepted for adding and loses its fraction, so 5.5 adds 5, while
  // the string "5.5" was refused above for a cut.
  answer({{"action", "credit_add"}, {"jid", JID}, {"amount", 5.5}});
  EXPECT_EQ(credits(), before + 5);
}

TEST_F(AdminMore, NotesAreCutByCharacters) {
  std::string urdu;
  // The note is 250 characters but 500 bytes. The expected 200 characters take 400 bytes, so a
  // limit counted in bytes would keep only 100 characters and fail the test.
  for (int i = 0; i < 250; ++i) urdu += "\u0627";  // alef, two bytes each
  answer({{"action", "credit_add"}, {"jid", JID}, {"amount", 1}, {"note", urdu}});
  const std::string reason =
      acc->db().read([](const Json& d) { return d["credit_log"][0]["reason"]; });
  EXPECT_EQ(qv::cut_chars(reason, 1000), reason);
  EXPECT_EQ(reason, qv::cut_chars(urdu, 200));
}

TEST_F(AdminMore, TestRequestRunsTheRuleOnceWithItsLimits) {
  // The page is 30000 bytes, longer than the 20000 that the action hands back in "raw", so the cut
  // becomes visible.
  qvtest::TestHttpServer server([](const qvtest::SeenRequest&) -> qvtest::CannedReply {
    return {200, {{"Content-Type", "text/plain"}}, std::string(30000, 'a')};
  });
  auto big = answer(
      {{"action", "test_request"}, {"faq", {{"question", "q"}, {"target_url", server.url("/x")}}}});
  EXPECT_TRUE(big["ok"].get<bool>()) << big.dump().substr(0, 200);
  EXPECT_EQ(big["raw"].get<std::string>().size(), 20000u);
  std::string upper = server.url("/x");
  // Swaps the leading "http" for capitals to show that the scheme is accepted in either case.
  upper.replace(0, 4, "HTTP");
  EXPECT_TRUE(
      answer({{"action", "test_request"}, {"faq", {{"target_url", upper}}}})["ok"].get<bool>());
  for (std::string url : {"ftp://127.0.0.1/x", ""})
    EXPECT_EQ(answer({{"action", "test_request"}, {"faq", {{"target_url", url}}}}),
              (Json{{"ok", false}, {"message", qv::tr("m_bad_url")}}));
  // Nothing is expected to listen on port 1. An unreachable server still gives "ok" true, and the
  // failure shows as "found" false with an empty "raw".
  auto down =
      answer({{"action", "test_request"}, {"faq", {{"target_url", "http://127.0.0.1:1/"}}}});
  EXPECT_EQ(down["ok"], true);
  EXPECT_EQ(down["found"], false);
  EXPECT_EQ(down["raw"], "");
  auto menu = answer({{"action", "menu_preview"}});
  EXPECT_TRUE(menu["ok"].get<bool>());
  EXPECT_TRUE(menu["text"].is_string());
}

TEST_F(AdminMore, LanguageAndThemeTakeExactKeysAndAskForARebuild) {
  // Taking the pending requests also clears them, so this call drops leftovers that would spoil
  // the checks below.
  qv::remote_ui_take();
  for (std::string code : {"EN", "fr", ""})
    EXPECT_EQ(answer({{"action", "set_language"}, {"code", code}}),
              (Json{{"ok", false}, {"message", "?"}}));
  // The theme is chosen by its key, ocean_blue. The display name is refused as input, though it is
  // what a successful change returns as its message.
  EXPECT_EQ(answer({{"action", "set_theme"}, {"key", "Ocean Blue"}}),
            (Json{{"ok", false}, {"message", "?"}}));
  EXPECT_EQ(qv::remote_ui_take()["rebuild"], false);
  auto ur = answer({{"action", "set_language"}, {"code", "ur"}});
  // The expected text is looked up after the action, when the current language is already Urdu, so
  // the reply must be in the new language. The switch back to English below then proves that the
  // two texts differ.
  EXPECT_EQ(ur, (Json{{"ok", true}, {"message", qv::tr("m_web_other_ok")}}));
  EXPECT_EQ(qv::current_lang(), "ur");
  qv::set_current_lang("en");
  EXPECT_NE(ur["message"], qv::tr("m_web_other_ok"));
  EXPECT_EQ(answer({{"action", "set_theme"}, {"key", "ocean_blue"}}),
            (Json{{"ok", true}, {"message", "Ocean Blue"}}));
  // The language and theme changes share one rebuild flag, so a single take reports both and
  // leaves nothing pending.
  EXPECT_EQ(qv::remote_ui_take(), (Json{{"lock", false}, {"rebuild", true}}));
  EXPECT_EQ(msg(run({{"action", "lock_software"}})), qv::tr("m_lock_sent"));
  EXPECT_EQ(qv::remote_ui_take()["lock"], true);
}

TEST_F(AdminMore, StaffUserActionsKeepTheOwnAccountRules) {
  employee("clerk", Json::object());
  struct Case {
    Json body;
    std::string want;
  };
  // The message shows which rule refused. Saving " BOSS " counts as the own account despite spaces
  // and capitals, while deleting " boss" with a leading space is refused by the fixed-master rule
  // instead.
  const std::vector<Case> cases = {
      {{{"action", "user_save"},
        {"new_user", true},
        {"username", "other"},
        {"role", "master"},
        {"password", "secret99"}},
       qv::tr("m_one_master")},
      {{{"action", "user_save"}, {"username", " BOSS "}, {"role", "employee"}},
       qv::tr("m_not_self")},
      {{{"action", "user_save"}, {"username", "boss"}, {"role", "admin"}}, qv::tr("m_not_self")},
      {{{"action", "user_delete"}, {"username", "Boss"}}, qv::tr("m_not_self")},
      {{{"action", "user_block"}, {"username", "BOSS"}, {"blocked", true}}, qv::tr("m_not_self")},
      {{{"action", "user_delete"}, {"username", " boss"}}, qv::tr("m_master_fixed")},
  };
  for (const auto& c : cases) EXPECT_EQ(msg(run(c.body)), c.want) << c.body.dump();
  // An empty password keeps the stored one.
  EXPECT_TRUE(answer({{"action", "user_save"},
                      {"username", "clerk"},
                      {"role", "employee"},
                      {"perms", {{"members", 1}}}})["ok"]
                  .get<bool>());
  EXPECT_TRUE(vault->authenticate("clerk", qvtest::STAFF_PW).ok);
  EXPECT_EQ(vault->get("clerk").value()["perms"]["members"], 1);
  answer({{"action", "user_block"}, {"username", "clerk"}, {"blocked", true}});
  EXPECT_EQ(vault->get("clerk").value()["blocked"], true);
  // Leaving out "blocked" counts as false, so this call unblocks the user.
  answer({{"action", "user_block"}, {"username", "clerk"}});
  EXPECT_EQ(vault->get("clerk").value()["blocked"], false);
  // Too high a limit is lowered to 20, and text that is no number gives 3 instead of an error.
  answer({{"action", "login_cfg"}, {"max_fails", 50}, {"ban_minutes", 5}});
  EXPECT_EQ(vault->cfg()["max_fails"], 20);
  answer({{"action", "login_cfg"}, {"max_fails", "abc"}, {"ban_minutes", 5}});
  EXPECT_EQ(vault->cfg()["max_fails"], 3);
}

TEST_F(AdminMore, AccountActionsRebuildOnlyOnSuccessAndSpareTheServingAccount) {
  qv::remote_ui_take();
  // The id does not exist either, yet the answer is about the password, so the password is checked
  // first.
  EXPECT_EQ(msg(run({{"action", "acc_remove"}, {"id", "zz"}, {"password", "wrong"}})),
            qv::tr("m_pw_wrong"));
  // The website under test is served by a1, so its removal is refused even with the right
  // password.
  EXPECT_EQ(msg(run({{"action", "acc_remove"}, {"id", "a1"}, {"password", qvtest::MASTER_PW}})),
            qv::tr("m_admin_self_site"));
  EXPECT_FALSE(answer({{"action", "acc_rename"}, {"id", "zz"}, {"name", "X"}})["ok"].get<bool>());
  // One take covers the three refusals above: none of them may ask for a rebuild.
  EXPECT_EQ(qv::remote_ui_take()["rebuild"], false);
  EXPECT_TRUE(answer({{"action", "acc_add"}, {"name", "Second"}})["ok"].get<bool>());
  EXPECT_EQ(qv::remote_ui_take()["rebuild"], true);
  // The account added above received the id a2, which this removal relies on.
  EXPECT_TRUE(
      answer({{"action", "acc_remove"}, {"id", "a2"}, {"password", qvtest::MASTER_PW}})["ok"]
          .get<bool>());
  EXPECT_EQ(qv::remote_ui_take()["rebuild"], true);
  act(boss, {{"action", "reveal"}, {"username", "boss"}, {"password", qvtest::MASTER_PW}});
  for (std::string key : {"Node", "node ", ""})
    EXPECT_EQ(answer({{"action", "plugin_install"}, {"key", key}}),
              (Json{{"ok", false}, {"message", "?"}}));
}

TEST_F(AdminMore, BackupsCarryTheDocumentWithHiddenSecretsAndWriteNoFile) {
  act(boss, {{"action", "save_settings"}, {"settings", {{"gemini_key", "PLAIN-MARKER-KEY"}}}});
  // Renames a1 and then downloads a backup, because the account's name becomes part of the file
  // name.
  const auto name_for = [&](const std::string& acc_name) {
    acc->db().tx([](Json&) {});
    EXPECT_TRUE(qv::ACCOUNTS().rename("a1", acc_name).ok || acc_name.empty());
    return answer({{"action", "backup"}});
  };
  auto b = name_for("Café Lahore");
  // The two underscores stand for the é and the space, so a two-byte letter is replaced as one
  // character.
  EXPECT_TRUE(b["file"].get<std::string>().starts_with("backup-Caf__Lahore-")) << b["file"];
  // The time stamp changes with each run, so only the length of the name is compared.
  EXPECT_EQ(b["file"].get<std::string>().size(),
            std::string("backup-Caf__Lahore-20260301-0900.json").size());
  EXPECT_EQ(b["message"], qv::tr("m_backup_downloaded"));
  EXPECT_EQ(b["data"].dump().find("PLAIN-MARKER-KEY"), std::string::npos);
  EXPECT_TRUE(b["data"]["settings"]["gemini_key"].get<std::string>().starts_with("enc:"));
  auto long_name = name_for(std::string(40, 'x'));
  // Only the first 30 of the 40 characters reach the file name.
  EXPECT_TRUE(
      long_name["file"].get<std::string>().starts_with("backup-" + std::string(30, 'x') + "-"));
  std::error_code ec;
  EXPECT_TRUE(!fs::exists(qv::paths().BACKUP_DIR) || fs::is_empty(qv::paths().BACKUP_DIR, ec));
  int lines = 0;
  for (const auto& m : activity()) lines += m == "Backup downloaded from the admin panel";
  EXPECT_EQ(lines, 2);
}

TEST_F(AdminMore, SavedBackupsAreReachedOnlyByTheirName) {
  fs::create_directories(qv::paths().BACKUP_DIR);
  { std::ofstream(qv::paths().BACKUP_DIR / "notes.json") << R"([1, "two"])"; }
  auto r = answer({{"action", "backup_file"}, {"name", "notes.json"}});
  EXPECT_EQ(r, (Json{{"ok", true}, {"message", ""}, {"file", "notes.json"}, {"data", {1, "two"}}}));
  // All four failures give this same text: a path, a name without its extension, one of 126
  // characters and a missing file. The reply does not tell them apart.
  const std::string bad = qv::tr("m_restore_read", {{"e", "?"}});
  for (const std::string& name : std::vector<std::string>{
           "../notes.json", "notes", std::string(121, 'n') + ".json", "missing.json"})
    EXPECT_EQ(msg(run({{"action", "backup_file"}, {"name", name}})), bad) << name;
  // A name that is an array is answered with status 500 rather than a refusal message.
  EXPECT_EQ(run({{"action", "backup_file"}, {"name", {1}}}).status, 500);
  // The password is checked before the name, so a bad name with a wrong password reports the
  // password.
  EXPECT_EQ(msg(run({{"action", "restore_saved"}, {"name", "../x"}, {"password", "wrong"}})),
            qv::tr("m_pw_wrong"));
}

TEST_F(AdminMore, LogFilesHandOverTheirTail) {
  EXPECT_EQ(answer({{"action", "log_file"}, {"kind", "errors"}}),
            (Json{{"ok", false}, {"message", "?"}}));
  act(boss, {{"action", "reveal"}, {"username", "boss"}, {"password", qvtest::MASTER_PW}});
  fs::create_directories(tmp.path() / "logs");
  // The log book has to be pointed at the folder first, since file_path() is asked for the files'
  // places afterwards.
  qv::log_book().open_files(tmp.path() / "logs");
  const fs::path file = qv::log_book().file_path("activity");
  {
    // 10,000,000 bytes whose last 8,000,000 begin inside a two-byte character.
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << std::string(1999999, 'a') << "\xC3\xA9" << std::string(7999999, 'b');
  }
  auto r = answer({{"action", "log_file"}, {"kind", "activity"}});
  const std::string text = r["text"];
  EXPECT_EQ(r["file"], "activity.log");
  // The tail starts on the second byte of the é. That stray byte comes back as the three-byte
  // replacement character, so the text is 8,000,002 bytes long.
  EXPECT_EQ(text, "\xEF\xBF\xBD" + std::string(7999999, 'b'));
  // A missing log file is no error: the reply is still ok, with the file's name and an empty text.
  fs::remove(qv::log_book().file_path("system"));
  auto missing = answer({{"action", "log_file"}, {"kind", "system"}});
  EXPECT_EQ(missing, (Json{{"ok", true}, {"message", ""}, {"file", "system.log"}, {"text", ""}}));
}

}  // namespace
