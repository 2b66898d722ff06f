// The admin panel's state document: its keys, its cuts, the cut per user, and that
// no stored secret ever reaches it.
#include "base/clock.hpp"
#include "records/media.hpp"
#include "store/database.hpp"
#include "text/emoji.hpp"
#include "web/admin_fixture.hpp"

namespace {

using qv::Json;
using qvtest::AdminFixture;

// Each planted secret contains this text, so one search of a serialized document finds a leak
// whichever field it came through. The suffixes keep the planted values apart.
constexpr const char* MARK = "MARKER-7f3a";

// Tests read the document with state(login).json(). They prepare the account with set() for plain
// settings and with db().tx() for everything else it stores.
class AdminState : public AdminFixture {
 protected:
  // A secret that holds the marker in every place the document must not show.
  void plant_secrets() {
    set({{"gemini_key", std::string(MARK) + "-ai"},
         {"mysql_password", std::string(MARK) + "-db"},
         {"web_sub_token", std::string(MARK) + "-tunnel"}});
    // These secrets lie outside the settings: a code inside a pending entry, and a salt and hash
    // inside an admin's row. The harmless fields beside them let the test check that the rows
    // still arrive with only the secret cut out.
    acc->db().tx([](Json& d) {
      d["pending_verifications"]["923001112233@s.whatsapp.net"] =
          Json{{"code", std::string(MARK) + "-code"}, {"step", "code"}, {"phone", "+923001112233"}};
      // One admin has a PIN object and the other an empty string, so that the document's pin flag
      // is checked both ways: true for the first, false for the second.
      d["wa_admins"] = Json::array(
          {Json{{"jid", "923009998877@s.whatsapp.net"},
                {"name", "Ali"},
                {"pin",
                 {{"salt", std::string(MARK) + "-salt"}, {"hash", std::string(MARK) + "-hash"}}}},
           Json{{"jid", "923009998866@s.whatsapp.net"}, {"pin", ""}}});
    });
  }
};

// The comparison is of ordered lists, so a key that moves fails the test just like one that is
// added or missing. The wanted order is not alphabetical, so it holds only while the Json type
// keeps the order of insertion.
TEST_F(AdminState, TheDocumentHasItsKeysInOrder) {
  auto j = state(master()).json();
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  const std::vector<std::string> want = {"app",
                                         "engine",
                                         "qr",
                                         "dashboard",
                                         "members",
                                         "pending",
                                         "blocked",
                                         "outbox",
                                         "faqs",
                                         "complaints",
                                         "complaints_on",
                                         "logo_url",
                                         "domain",
                                         "usage",
                                         "number",
                                         "credit_log",
                                         "notices",
                                         "credit_label",
                                         "plugins",
                                         "revealed",
                                         "about",
                                         "security",
                                         "me",
                                         "orders",
                                         "orders_on",
                                         "users",
                                         "login_cfg",
                                         "wa_admins",
                                         "perm_areas",
                                         "backups",
                                         "choices",
                                         "menu_preview",
                                         "time",
                                         "settings",
                                         "delay_seconds",
                                         "spam_delay",
                                         "closure_state",
                                         "hours_status",
                                         "closure_from_text",
                                         "defaults",
                                         "spam",
                                         "lists",
                                         "campaigns",
                                         "quota",
                                         "sendall",
                                         "logs",
                                         "log_counts",
                                         "website",
                                         "csrf"};
  EXPECT_EQ(keys, want);
  // The count is exact: a setting that is added to the document or dropped from it fails here
  // until the number is changed along with it.
  EXPECT_EQ(j["settings"].size(), 148u);
  for (auto k : {"web_sub_token", "ui_language", "ui_theme", "gemini_key", "mysql_password"})
    EXPECT_FALSE(j["settings"].contains(k)) << k;
  EXPECT_EQ(j["me"]["username"], "boss");
  EXPECT_EQ(j["me"]["levels"]["admin"], 2);
}

// Five documents are searched, and their places in docs matter further down: 0 is the master, 1
// the clerk, 2 the user without rights, 3 the master after a reveal, and 4 the result of a direct
// call.
TEST_F(AdminState, NoStoredSecretReachesAnyUser) {
  plant_secrets();
  employee("clerk", Json{{"members", 2}, {"settings", 2}, {"logs", 1}});
  employee("none", Json::object());
  auto boss = master();
  auto clerk = login_as("clerk");
  auto none = login_as("none");
  std::vector<Json> docs = {state(boss).json(), state(clerk).json(), state(none).json()};
  // The master's first document was fetched before this action, so the search covers the same
  // login both before and after the reveal.
  act(boss, {{"action", "reveal"}, {"username", "boss"}, {"password", qvtest::MASTER_PW}});
  docs.push_back(state(boss).json());
  {
    // admin_state is called directly here and not through a request, so the test has to bind the
    // account itself. The braces end the binding before the checks begin.
    qv::using_account bind(acc.get());
    docs.push_back(qv::admin_state(false, nullptr));
  }
  for (const auto& d : docs) {
    // dump() writes out nested values too, so a marker is found at whatever depth it sits. A
    // failure prints only the first 200 characters, as the document is long.
    EXPECT_EQ(d.dump().find(MARK), std::string::npos) << d.dump().substr(0, 200);
    // This looks for a key that carries no marker. The quotes belong to the search, so a longer
    // word such as "iteration" does not match.
    EXPECT_EQ(d.dump().find("\"iter\""), std::string::npos);
  }
  const Json& revealed = docs[3];
  // In place of a secret the document carries a flag that says whether one is stored:
  // gemini_key_saved for the key, and true or false for each PIN.
  EXPECT_EQ(revealed["settings"]["gemini_key_saved"], true);
  EXPECT_EQ(revealed["wa_admins"][0]["pin"], true);
  EXPECT_EQ(revealed["wa_admins"][1]["pin"], false);
  // The three are the master and the two employees created above.
  EXPECT_EQ(revealed["users"].size(), 3u);
  // The clerk's level 2 on settings does not open the lists of users and admins. The keys stay in
  // the clerk's document, with empty arrays.
  EXPECT_EQ(docs[1]["users"], Json::array());
  EXPECT_EQ(docs[1]["wa_admins"], Json::array());
  // The whole row is compared, so it must hold these three fields and nothing more. The jid is the
  // key of the stored entry and becomes a field here, while the code is gone.
  EXPECT_EQ(
      revealed["pending"][0],
      (Json{{"jid", "923001112233@s.whatsapp.net"}, {"step", "code"}, {"phone", "+923001112233"}}));
}

// A hidden area is cut in one of two ways: its key is left out, or the key stays and its content
// goes. The first loop checks the first way; logs and plugins show the second.
TEST_F(AdminState, TheCutPerUserRemovesHiddenAreasAndHiddenParts) {
  employee("orders_only", Json{{"orders", 1}});
  auto s = login_as("orders_only");
  // There must be an error to hide: the employee's error list has to be empty while log_counts
  // still reports at least one.
  qv::add_log("test", "an error", "error", "error");
  auto j = state(s).json();
  for (auto k : {"members", "pending", "blocked", "outbox", "credit_log", "lists", "campaigns",
                 "quota", "sendall", "faqs", "menu_preview", "settings", "defaults", "choices",
                 "spam", "complaints", "backups"})
    EXPECT_FALSE(j.contains(k)) << k;
  for (auto k : {"orders", "dashboard", "engine", "number", "plugins", "qr"})
    EXPECT_TRUE(j.contains(k)) << k;
  EXPECT_EQ(
      j["logs"],
      (Json{{"activity", Json::array()}, {"error", Json::array()}, {"system", Json::array()}}));
  EXPECT_GE(j["log_counts"]["error"].get<int>(), 1);
  EXPECT_EQ(j["plugins"]["locked"], true);
  auto b = state(master()).json();
  // Being the master does not by itself fill the error list: it is empty here too, although an
  // error was just logged, while the activity list has entries.
  EXPECT_TRUE(b["logs"]["error"].empty());
  EXPECT_FALSE(b["logs"]["activity"].empty());
}

TEST_F(AdminState, ListsAreCutToTheirNewestEntriesAndRowsFilledIn) {
  acc->db().tx([](Json& d) {
    d["complaints"] = Json::array();
    // One complaint more than the 300 that are kept, so the cut has to act. The audio path climbs
    // out of its folder, and audio_url must be empty for it.
    for (int i = 0; i < 301; ++i) d["complaints"].push_back(Json{{"id", i}, {"audio", "../x"}});
    d["campaigns"] = Json::array();
    for (int i = 0; i < 45; ++i) d["campaigns"].push_back(Json{{"id", "c" + std::to_string(i)}});
    d["outgoing_history"] = Json::array();
    for (int i = 0; i < 70; ++i) d["outgoing_history"].push_back(Json{{"n", i}});
    // The first member has its credits as the text "7", which must come out as the number 7. The
    // second has neither jid nor credits and must still become a full row, with "" and 0 filled
    // in.
    d["registered_users"] = Json::array(
        {Json{{"jid", "1@s.whatsapp.net"}, {"credits", "7"}}, Json{{"name", "no jid"}}});
    d["blocked_users"] = Json::array({"1@s.whatsapp.net"});
    d["faqs"] = Json::array({Json{{"question", "q"}, {"image", "rule_missing.png"}}});
  });
  auto j = state(master()).json();
  EXPECT_EQ(j["complaints"].size(), 300u);
  EXPECT_EQ(j["complaints"][0]["audio_url"], "");
  EXPECT_EQ(j["campaigns"].size(), 40u);
  // The stored campaigns have only an id, so the kind is a value the document fills in.
  EXPECT_EQ(j["campaigns"][0]["kind"], "send_all");
  EXPECT_EQ(j["outbox"].size(), 60u);
  // The numbers show which end survives: of the 70 stored entries 60 remain, and the first is
  // still n = 0. The front of the stored history is therefore taken as its newest part.
  EXPECT_EQ(j["outbox"][0]["n"], 0);
  EXPECT_EQ(j["faqs"][0]["image_url"], "");
  const Json& m = j["members"];
  EXPECT_EQ(m[0]["credits"], 7);
  // The stored member has no such field; it follows from the jid standing in blocked_users.
  EXPECT_EQ(m[0]["is_blocked"], true);
  EXPECT_EQ(m[1]["jid"], "");
  EXPECT_EQ(m[1]["credits"], 0);
  EXPECT_EQ(m[1]["sub_active"], false);
}

TEST_F(AdminState, APollThatChangesNothingWritesNothing) {
  auto s = master();
  // This first request comes before the snapshot, so anything that a first fetch stores is already
  // there and does not count as a change.
  state(s);
  const auto path = qv::paths().BASE_DIR;
  auto before = files();
  // The status is asserted because a refused request could also leave the files alone and let the
  // test pass without a real poll.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(state(s).status, 200);
  EXPECT_EQ(files(), before);
}

TEST_F(AdminState, ComponentRowsFollowTheMachine) {
  auto boss = master();
  act(boss, {{"action", "reveal"}, {"username", "boss"}, {"password", qvtest::MASTER_PW}});
  auto v = state(boss).json()["plugins"];
  ASSERT_EQ(v["rows"].size(), 6u);
  std::vector<std::string> keys;
  for (const auto& r : v["rows"]) keys.push_back(r["key"]);
  EXPECT_EQ(keys, (std::vector<std::string>{"node", "engine", "qrcode", "cloudflared", "voice",
                                            "mysql"}));
  // The name is compared through tr(), so the check does not depend on the wording of one
  // language.
  EXPECT_EQ(v["rows"][0]["name"], qv::tr("comp_node"));
  EXPECT_TRUE(v.contains("session"));
}

TEST_F(AdminState, AFailedInstallNeverShowsBesideASuccessTone) {
  auto boss = master();
  act(boss, {{"action", "reveal"}, {"username", "boss"}, {"password", qvtest::MASTER_PW}});
  // The hooks are set through a free function and outlast this test, so the saved set is put back
  // at the end. Each replacement also starts as a copy of it, which keeps the hooks that are not
  // overridden working.
  const auto saved = qv::admin_component_hooks();
  // job is what the install hook reports; tone and note are what the row must then show. The first
  // two cases differ only in present_at_end: with it the failure shows as "bad" with its text,
  // without it the row is "ok" with an empty note.
  struct Case {
    Json job;
    std::string tone, note;
  } cases[] = {
      // A failed reinstall of a component that works still shows.
      {{{"busy", false},
        {"progress", 0},
        {"text", "Installation failed"},
        {"ok", false},
        {"present_at_end", true}},
       "bad",
       "Installation failed"},
      // One that failed with the component missing is gone once the component works.
      {{{"busy", false}, {"progress", 0}, {"text", "Installation failed"}, {"ok", false}},
       "ok",
       ""},
      {{{"busy", false}, {"progress", 100}, {"text", "Installed"}, {"ok", true}},
       "ok",
       "Installed"},
      {{{"busy", false}, {"progress", 0}, {"text", ""}, {"ok", nullptr}}, "ok", ""},
  };
  for (const auto& c : cases) {
    qv::AdminComponentHooks h = saved;
    h.installed = [](const std::string&) { return true; };
    // c refers to an element of cases, which lives until the test ends, so the hook may stay set
    // after its round of the loop.
    h.job = [&c](const std::string&) { return c.job; };
    qv::set_admin_component_hooks(h);
    // auto makes a copy, so the rows outlive the temporary document they are read from.
    auto rows = state(boss).json()["plugins"]["rows"];
    for (const auto& r : rows) {
      // With these three skipped, the checks cover qrcode, cloudflared and voice. The later loop
      // covers engine as well.
      if (r["key"] == "node" || r["key"] == "engine" || r["key"] == "mysql") continue;
      EXPECT_EQ(r["tone"], c.tone) << r.dump();
      EXPECT_EQ(r["note"], c.note) << r.dump();
    }
  }
  // One that is still missing says why its install failed.
  qv::AdminComponentHooks h = saved;
  h.installed = [](const std::string&) { return false; };
  h.job = [](const std::string&) {
    return Json{{"busy", false},
                {"progress", 0},
                {"text", "Installation failed. See the Errors log."},
                {"ok", false},
                {"failure", "Could not reach https://x.test/: refused"}};
  };
  qv::set_admin_component_hooks(h);
  const Json missing = state(boss).json();  // the loop reads into it
  for (const auto& r : missing["plugins"]["rows"]) {
    // Node.js is looked up on this machine, not through the hooks.
    if (r["key"] == "mysql" || r["key"] == "node") continue;
    EXPECT_EQ(r["tone"], "bad") << r.dump();
    // The note joins two fields of the job: "Installation failed" from text and the reason from
    // failure. The hint to see the Errors log is dropped, as the reason itself is shown.
    EXPECT_EQ(r["note"], "Installation failed: Could not reach https://x.test/: refused")
        << r.dump();
  }
  qv::set_admin_component_hooks(saved);
}

// The Overview carries only the figures of areas the user may see.
TEST_F(AdminState, TheOverviewFollowsTheRights) {
  // The name and number are stored so that the replies can be searched for them as plain text.
  acc->db().tx([](Json& d) {
    d["registered_users"] = Json::array({Json{{"jid", "923001112233@s.whatsapp.net"},
                                              {"name", "Customer Name"},
                                              {"mobile_number", "+923001112233"},
                                              {"verified", true}}});
    d["faqs"] = Json::array({Json{{"question", "q"}}});
  });
  employee("viewer", Json{{"overview", 1}});
  employee("counter", Json{{"overview", 1}, {"members", 1}, {"rules", 1}});
  struct Case {
    std::string user;
    bool members, rules;
  } cases[] = {{"viewer", false, false}, {"counter", true, true}, {qvtest::MASTER, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    auto s = c.user == qvtest::MASTER ? master() : login_as(c.user);
    // The reply is kept whole because the name and number are searched for in its raw body. That
    // catches them in any part of the document, not just under dashboard.
    const auto reply = state(s);
    const Json d = reply.json()["dashboard"];
    // These four figures hang on the members right together, while rules has a right of its own.
    // today and week go to all three users.
    for (const char* k : {"members", "recent", "pending", "blocked"})
      EXPECT_EQ(d.contains(k), c.members) << k;
    EXPECT_EQ(d.contains("rules"), c.rules);
    EXPECT_TRUE(d.contains("today"));
    EXPECT_TRUE(d.contains("week"));
    // The check works both ways: the text must be missing for the viewer and present for the other
    // two, which proves that the search can find it.
    EXPECT_EQ(reply.body.find("Customer Name") != std::string::npos, c.members);
    EXPECT_EQ(reply.body.find("923001112233") != std::string::npos, c.members);
  }
}

// Why WhatsApp cannot start stands in the engine part, for every user.
TEST_F(AdminState, TheEngineSaysWhyItCannotStart) {
  // The value is copied into a string because setenv may invalidate the pointer that getenv
  // returns.
  const std::string path = std::getenv("PATH");
  setenv("PATH", "/nonexistent-folder", 1);  // no Node.js anywhere
  // A Node.js version found earlier would still be used after PATH changes. The reset is needed
  // again once PATH is restored, or later tests would inherit the result of the broken one.
  qv::tool_engine().reset_node_version();
  const auto s = master();
  const Json e = state(s).json()["engine"];
  setenv("PATH", path.c_str(), 1);
  qv::tool_engine().reset_node_version();
  EXPECT_EQ(e["blocked"], qv::tr("m_wa_node_missing"));
}

}  // namespace

namespace {

TEST_F(AdminState, TheEmojiTableIsServedByteForByteToASignedInUser) {
  auto none = get("/admin/api/emoji", from());
  // No reply at all gives an empty result, so this is asserted before the status is read through
  // it.
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 401);
  auto r = get("/admin/api/emoji", session_headers(master(), false));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->header("Content-Type").value_or(""), "application/json; charset=utf-8");
  // The body is compared as text and not parsed, so even a change in spacing or key order fails.
  EXPECT_EQ(r->body, qv::EMOJI_DATA_JSON);
}

}  // namespace
