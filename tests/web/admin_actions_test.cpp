// The admin panel's action route: the permission table, the hidden parts and the
// first half of the dispatcher against the real services.
// clang-format off
// First: asio's awaitable header uses std::exchange without including
// <utility>, which only the precompiled header hid.
#include <utility>
// clang-format on
#include <boost/asio.hpp>
#include <ctime>
#include <system_error>

#include "base/clock.hpp"
#include "base/paths.hpp"
#include "store/database.hpp"
#include "support/admin_permission_table.hpp"
#include "web/admin_fixture.hpp"

namespace {

using qv::Json;
using qvtest::AdminFixture;
using qvtest::AdminLogin;
using qvtest::RawReply;

class AdminActions : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    acc->db().tx([](Json& d) {
      d["faqs"] = Json::array({Json{{"question", "Prices"}, {"answer", "cheap"}},
                               Json{{"question", "Hours"}, {"answer", "9-5"}},
                               Json{{"question", "Where"}, {"answer", "here"}},
                               Json{{"question", "Who"}, {"answer", "us"}}});
      d["spam_logs"] = Json::array(
          {Json{{"jid", "1@s.whatsapp.net"}, {"text", "x"}, {"timestamp", qv::now_ms()}}});
      d["campaigns"] = Json::array(
          {Json{{"id", "c1"}, {"name", "x"}, {"state", "running"}, {"recipients", Json::array()}}});
    });
  }
  Json doc() { return acc->db().snapshot(); }
};

// Every route and action refuses a request without a session, with a wrong CSRF
// token, and a signed-in user without the level, role or reveal it needs, and
// changes nothing on disk.
TEST_F(AdminActions, TheSecurityTableRefusesEveryRowAndChangesNothing) {
  employee("clerk", Json::object());  // level 0 everywhere but overview
  employee("viewer", Json{{"connection", 2}, {"logs", 1}, {"backup", 1}});
  auto clerk = login_as("clerk");
  auto viewer = login_as("viewer");
  auto boss = master();
  const auto before = files();
  const auto lines_before = activity().size();

  std::vector<std::string> names;
  for (const auto& row : qv::ADMIN_ACTION_AREAS) names.emplace_back(row.action);
  for (std::string extra : {"reveal", "hide", "no_such_action"}) names.push_back(extra);
  const AdminLogin nobody{"not-a-token", "x"};
  int row = 0;
  for (const auto& name : names) {
    ip_ = "198.18.0." + std::to_string(++row);  // the POST rate counts per address
    Json body{{"action", name}, {"kind", "error"}, {"password", qvtest::STAFF_PW}};
    EXPECT_EQ(act(nobody, body).status, 401) << name;
    auto wrong = post("/admin/api/action", body.dump(),
                      from("Cookie: qel_admin=" + boss.token + "\r\nX-CSRF-Token: nope\r\n"));
    EXPECT_EQ(wrong->status, 403) << name;
    std::string area;
    for (const auto& row : qv::ADMIN_ACTION_AREAS)
      if (row.action == name) area = row.area;
    if (name == "reveal" || name == "hide" || area == "self") continue;
    auto r = act(clerk, body);
    EXPECT_EQ(r.status, 200);
    EXPECT_FALSE(r.json()["ok"].get<bool>()) << name;
    const std::string want = area == "protected" || (area == "logs") ? qv::tr("m_protected_need")
                                                                     : qv::tr("m_no_permission");
    EXPECT_EQ(msg(r), want) << name;
  }
  ip_ = "198.18.1.1";
  // The master-only rows from an employee who holds the level.
  for (auto name : qv::MASTER_ONLY_ACTIONS) {
    if (name == "plugin_install") continue;
    EXPECT_EQ(msg(act(viewer, Json{{"action", name}})), qv::tr("m_master_only")) << name;
  }
  for (const std::string path : {"/admin/api/upload", "/admin/api/restore"}) {
    EXPECT_EQ(post(path, "x", from())->status, 401);
    EXPECT_EQ(post(path, "x", from("Cookie: qel_admin=" + boss.token + "\r\n"))->status, 403);
  }
  // Media files: no session 401; a user without the level of their area 403.
  for (const auto& row : qv::ADMIN_MEDIA_AREAS) {
    const std::string path =
        row.action == "rules" ? "/admin/media/rule_x.png" : "/admin/media/voice_web_x.ogg";
    EXPECT_EQ(get(path, from())->status, 401) << row.area;
    EXPECT_EQ(get(path, session_headers(clerk, false))->status, 403) << row.area;
  }
  EXPECT_EQ(get("/admin/api/state", from())->status, 401);
  EXPECT_EQ(msg(raw_post(viewer, "/admin/api/restore", "{}", "")), qv::tr("m_no_permission"));
  EXPECT_EQ(files(), before);
  for (std::size_t i = lines_before; i < activity().size(); ++i)
    EXPECT_FALSE(activity()[i].starts_with("Admin panel action by")) << activity()[i];
  EXPECT_EQ(qv::remote_ui_take(), (Json{{"lock", false}, {"rebuild", false}}));
}

// Each row of the permission rules, tried by a user who holds one level less than
// the row asks in its area and every other level in full: refused for that level,
// and nothing on disk changes. The levels come from the rules' own table, so a row
// lowered in the product fails here.
TEST_F(AdminActions, EveryActionIsRefusedOneLevelShort) {
  std::map<std::string, AdminLogin> short_of;  // "area/level" -> a signed-in employee
  int n = 0;
  auto employee_short = [&](std::string_view area, int level) {
    const std::string key = std::string(area) + "/" + std::to_string(level);
    if (auto it = short_of.find(key); it != short_of.end()) return it->second;
    Json perms = Json::object();
    for (auto a : qv::PERM_AREAS) perms[std::string(a)] = 2;
    if (area != "admin") perms[std::string(area)] = level;
    const std::string name = "short" + std::to_string(++n);
    employee(name, perms);
    ip_ = "198.18.2." + std::to_string(n);  // the sign-in limit counts per address
    return short_of[key] = login_as(name);
  };
  auto boss = master();
  auto full = employee_short("admin", 2);
  // Every sign-in before the snapshot: a sign-in writes the user store.
  for (const auto& p : qvtest::EXPECTED_PERMISSIONS)
    if (p.area != "self" && p.area != "protected" && p.area != "admin")
      employee_short(p.area, p.level - 1);
  ip_ = "198.18.3.1";
  ASSERT_EQ(act(full, {{"action", "reveal"}, {"username", "boss"}, {"password", qvtest::MASTER_PW}})
                .json()["ok"],
            true);
  const auto before = files();
  const auto lines_before = activity().size();
  int row = 0;
  for (const auto& p : qvtest::EXPECTED_PERMISSIONS) {
    const std::string name(p.action);
    ip_ = "198.18.4." + std::to_string(++row);  // the POST rate counts per address
    const Json body{{"action", name}, {"kind", "activity"}, {"password", qvtest::STAFF_PW}};
    if (p.area == "self") continue;  // level 0: nobody is short of it
    if (p.area == "protected") {
      EXPECT_EQ(msg(act(boss, body)), qv::tr("m_protected_need")) << name;
      EXPECT_EQ(msg(act(full, body)), qv::tr("m_master_only")) << name;
      continue;
    }
    const auto& who = p.area == "admin" ? full : employee_short(p.area, p.level - 1);
    auto r = act(who, body);
    EXPECT_EQ(r.json().value("ok", true), false) << name;
    EXPECT_EQ(msg(r), qv::tr("m_no_permission"))
        << name << " at level " << p.level - 1 << " in " << p.area;
  }
  // The master-only rows from an employee who holds every level.
  ip_ = "198.18.5.1";
  for (auto name : qvtest::EXPECTED_MASTER_ONLY) {
    if (qvtest::expected_permission(name).area != "protected") {
      EXPECT_EQ(msg(act(full, {{"action", name}})), qv::tr("m_master_only")) << name;
    }
  }
  EXPECT_EQ(files(), before);
  for (std::size_t i = lines_before; i < activity().size(); ++i)
    EXPECT_FALSE(activity()[i].starts_with("Admin panel action by")) << activity()[i];
}

TEST_F(AdminActions, PermissionCasesOfTheRequestLayer) {
  employee("clerk", Json::object());
  employee("logger", Json{{"logs", 1}});
  auto clerk = login_as("clerk");
  auto boss = master();
  struct Case {
    std::string who;
    Json body;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"clerk", {{"action", "log_file"}, {"kind", "activity"}}, qv::tr("m_no_permission")},
      {"clerk", {{"action", "log_file"}, {"kind", "error"}}, qv::tr("m_protected_need")},
      {"boss", {{"action", "plugin_install"}}, qv::tr("m_protected_need")},
      {"clerk", {{"action", "user_save"}}, qv::tr("m_no_permission")},
      {"clerk", {{"action", "Start"}}, qv::tr("m_no_permission")},
      {"clerk", {}, qv::tr("m_no_permission")},
      {"boss", {{"action", "Start"}}, "unknown action"},
      {"boss", {{"action", ""}}, "unknown action"},
      {"clerk",
       {{"action", "reveal"}, {"username", "clerk"}, {"password", qvtest::STAFF_PW}},
       qv::tr("m_need_master")},
  };
  for (const auto& c : cases) {
    auto r = act(c.who == "boss" ? boss : clerk, c.body);
    EXPECT_EQ(msg(r), c.want) << c.body.dump();
  }
  // The employee opens the hidden parts with the Master Admin's credentials.
  auto lines = activity().size();
  auto r =
      act(clerk, {{"action", "reveal"}, {"username", "boss"}, {"password", qvtest::MASTER_PW}});
  EXPECT_EQ(r.json(), (Json{{"ok", true}, {"message", ""}}));
  EXPECT_EQ(activity().back(), "Admin panel: hidden parts opened by Master Admin boss");
  EXPECT_EQ(state(clerk).json()["revealed"], true);
  EXPECT_EQ(msg(act(clerk, {{"action", "clear_log"}, {"kind", "system"}})),
            qv::tr("m_master_only"));
  EXPECT_EQ(act(clerk, {{"action", "log_file"}, {"kind", "error"}}).json()["file"], "errors.log");
  EXPECT_EQ(act(clerk, {{"action", "hide"}}).json()["ok"], true);
  EXPECT_EQ(state(clerk).json()["revealed"], false);
  EXPECT_GT(activity().size(), lines);
  EXPECT_EQ(activity().back(), "Admin panel action by clerk: log_file");
}

TEST_F(AdminActions, SettingsSavesDropLockedKeysAndKeepOrClearSecrets) {
  auto boss = master();
  set({{"web_sub_token", "tok"}, {"ui_language", "en"}});
  auto r = act(boss, {{"action", "save_settings"},
                      {"settings",
                       {{"web_enabled", false},
                        {"web_sub_token", "evil"},
                        {"no_such_key", 1},
                        {"gemini_key", "AIza-secret"},
                        {"bot_name", "Shop"}}}});
  EXPECT_EQ(r.json(), (Json{{"ok", true}, {"message", qv::tr("m_settings_saved")}})) << r.body;
  auto d = doc();
  EXPECT_EQ(d["settings"]["web_enabled"], true);
  EXPECT_EQ(d["settings"]["web_sub_token"], "tok");
  EXPECT_FALSE(d["settings"].contains("no_such_key"));
  const Json stored_key = d["settings"]["gemini_key"];
  EXPECT_NE(stored_key, "");
  act(boss, {{"action", "save_settings"}, {"settings", {{"gemini_key", ""}}}});
  EXPECT_EQ(doc()["settings"]["gemini_key"], stored_key);
  act(boss, {{"action", "save_settings"}, {"settings", {{"gemini_key_clear", true}}}});
  EXPECT_EQ(doc()["settings"]["gemini_key"], "");
}

TEST_F(AdminActions, APortChangeRestartsTheWebsiteOnTheNewPortAfterTheAnswer) {
  auto boss = master();
  // A free port: bind one and let it go.
  int fresh = 0;
  {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    fresh = probe.local_endpoint().port();
  }
  auto r = act(boss, {{"action", "save_settings"}, {"settings", {{"web_port", fresh}}}});
  EXPECT_EQ(msg(r), qv::tr("m_settings_saved") + " " + qv::tr("m_admin_restart_soon"));
  ASSERT_TRUE(qvtest::wait_for([&] { return site().running() && site().port() == fresh; },
                               std::chrono::seconds(10)));
  // The same port again restarts nothing.
  EXPECT_EQ(msg(act(boss, {{"action", "save_settings"}, {"settings", {{"web_port", fresh}}}})),
            qv::tr("m_settings_saved"));
}

// A change the store could not save is refused with the answer's usual shape
// and status, saying the data could not be saved.
TEST_F(AdminActions, AChangeWhoseSaveFailsSaysTheDataCouldNotBeSaved) {
  auto boss = master();
  auto before = doc()["faqs"];
  qv::Database::set_save_step_hook([](std::string_view s) {
    if (s == "appended" || s == "written")
      throw std::system_error(ENOSPC, std::generic_category(), "cannot write");
  });
  auto r = act(boss, {{"action", "delete_faq"}, {"index", 0}});
  qv::Database::set_save_step_hook({});
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(msg(r), qv::tr("m_save_failed"));
  EXPECT_EQ(r.json().value("ok", true), false);
  EXPECT_EQ(doc()["faqs"], before);
}

TEST_F(AdminActions, WholeNumberFieldsAreReadLenientlyAndUnreadableOnesEndIn500) {
  auto boss = master();
  auto before = doc()["faqs"];
  for (Json bad : {Json("x"), Json(nullptr), Json::array()}) {
    auto r = act(boss, {{"action", "delete_faq"}, {"index", bad}});
    EXPECT_EQ(r.status, 500) << bad.dump();
    EXPECT_EQ(msg(r), qv::tr("m_web_error"));
  }
  EXPECT_EQ(doc()["faqs"], before);
  EXPECT_EQ(act(boss, {{"action", "delete_faq"}}).json(), (Json{{"ok", false}, {"message", "?"}}));
  EXPECT_TRUE(act(boss, {{"action", "delete_faq"}, {"index", " 3 "}}).json()["ok"].get<bool>());
  EXPECT_EQ(doc()["faqs"].size(), 3u);
  EXPECT_TRUE(act(boss, {{"action", "move_faq"}, {"index", 2.7}, {"direction", -5}})
                  .json()["ok"]
                  .get<bool>());
  EXPECT_EQ(doc()["faqs"][1]["question"], "Where");
}

TEST_F(AdminActions, WrongPasswordsForClearingSpamCapTheUserButKeepTheSession) {
  employee("clerk", Json{{"spam", 2}});
  auto clerk = login_as("clerk");
  for (int i = 0; i < 2; ++i) {
    auto r = act(clerk, {{"action", "clear_spam"}, {"password", "nope"}});
    EXPECT_EQ(r.json(), (Json{{"ok", false}, {"message", qv::tr("m_pw_wrong")}}));
  }
  EXPECT_EQ(doc()["spam_logs"].size(), 1u);
  act(clerk, {{"action", "clear_spam"}, {"password", "nope"}});
  // The third shut this door for the user: the right password is refused too, but
  // a count in memory never ends the session nor touches the stored record.
  EXPECT_EQ(act(clerk, {{"action", "clear_spam"}, {"password", qvtest::STAFF_PW}}).json(),
            (Json{{"ok", false}, {"message", qv::tr("m_pw_wrong")}}));
  EXPECT_EQ(doc()["spam_logs"].size(), 1u);
  EXPECT_EQ(state(clerk).status, 200);
  EXPECT_EQ(vault->get("clerk")->at("banned_until"), 0);
  EXPECT_EQ(msg(login_reply("clerk", qvtest::STAFF_PW)),
            qv::tr("m_user_banned_remote", {{"m", 60}}));
}

TEST_F(AdminActions, AnswersOfTheDispatchersOwnRows) {
  auto boss = master();
  EXPECT_EQ(act(boss, {{"action", "campaign"}, {"id", "c1"}, {"do", "restart"}}).json(),
            (Json{{"ok", false}, {"message", ""}}));
  auto r = act(boss, {{"action", "ai_test"}, {"text", "what are your prices"}});
  EXPECT_TRUE(r.json()["ok"].get<bool>());
  EXPECT_FALSE(msg(r).empty());
  // A client's own _user never reaches the dispatcher: the password is checked
  // against the signed-in user.
  auto cl = act(boss, {{"action", "clear_log"},
                       {"kind", "activity"},
                       {"password", qvtest::MASTER_PW},
                       {"_user", {{"username", "ghost"}}}});
  EXPECT_EQ(cl.json(), (Json{{"ok", true}, {"message", qv::tr("m_log_cleared")}}));
  EXPECT_EQ(
      act(boss, {{"action", "clear_log"}, {"kind", "x"}, {"password", qvtest::MASTER_PW}}).json(),
      (Json{{"ok", false}, {"message", "?"}}));
  auto m = act(boss, {{"action", "mysql_test"}});
  EXPECT_FALSE(m.json()["ok"].get<bool>());
  EXPECT_EQ(m.json()["databases"], Json::array());
}

}  // namespace
