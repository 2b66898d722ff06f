// The website-name client: what its answers do to the accounts, the tunnels and
// the stored answer, its notices, and its transport against a loopback stand-in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "accounts/account_manager.hpp"
#include "web/stand_in_http.hpp"
#include "web/tunnel_fixture.hpp"

namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using qv::Json;
using qvtest::StandInHttp;
using qvtest::StandInRequest;

class SiteNames : public qvtest::TunnelFixture {
 protected:
  void SetUp() override {
    TunnelFixture::SetUp();
    // The service answers whatever the test puts in `next`; every request is kept.
    qv::SITE_NAMES().set_transport([this](const Json& req) -> std::optional<Json> {
      sent.push_back(req);
      return next;
    });
  }
  void TearDown() override {
    qv::SITE_NAMES().set_transport(nullptr);
    TunnelFixture::TearDown();
  }
  std::string host_of(qv::Account& a) {
    return qv::text_of(a.db().snapshot()["settings"].value("web_sub_host", Json("")));
  }
  Json token_of(qv::Account& a) {
    return a.db().snapshot()["settings"].value("web_sub_token", Json(""));
  }
  qv::SvcResult call(const Json& answer, const std::string& action = "sub_get") {
    next = answer;
    return qv::SITE_NAMES().sub_call(action, *acc);
  }
  std::optional<Json> next;
  std::vector<Json> sent;
};

TEST_F(SiteNames, BeforeAnyAnswerEveryReadGivesItsDefault) {
  Json v = qv::sub_view(acc.get());
  EXPECT_EQ(
      v.dump(),
      R"({"enabled":false,"base":"","host":"","status":"","rename_allowed":false,"request":null})");
  EXPECT_EQ(qv::SITE_NAMES().notices("software"), Json::array());
  EXPECT_EQ(qv::SITE_NAMES().notices("panel"), Json::array());
  EXPECT_FALSE(qv::SITE_NAMES().sub_info("a1"));
  Json st = site().status();
  std::vector<std::string> keys;
  for (const auto& [k, val] : st.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"running", "local_url", "tunnel", "sub", "admin",
                                            "public_url"}));
  EXPECT_EQ(st["sub"], v);
  EXPECT_EQ(st["public_url"], "");
  // A host set with no entry shows; the setting wins over the entry.
  set({{"web_sub_host", "mine.names.test"}});
  EXPECT_EQ(qv::sub_view(acc.get())["host"], "mine.names.test");
  call(Json{{"subdomains", {{{"acc_id", "a1"}, {"host", "mine.names.test"}}}}});
  set({{"web_sub_host", "other.names.test"}});
  EXPECT_EQ(qv::sub_view(acc.get())["host"], "other.names.test");
}

TEST_F(SiteNames, AnswersSetClearAndHideTheAccountsNamesAndTokens) {
  auto second = qv::ACCOUNTS().add("Second");
  ASSERT_TRUE(second.ok);
  auto b = qv::ACCOUNTS().get("a2");
  ASSERT_TRUE(b);
  keep_alive().push_back(b);

  call(Json{{"sub", {{"enabled", true}, {"base", "names.test"}}},
            {"subdomains",
             {{{"acc_id", "a1"},
               {"host", "one.names.test"},
               {"token", "T1"},
               {"status", "active"},
               {"rename_allowed", 1},
               {"request", {{"name", "uno"}}}},
              "not a map",
              {{"acc_id", "a2"}, {"host", "two.names.test"}, {"token", "T2"}, {"status", "active"}},
              {{"acc_id", "a2"}, {"host", "two-later.names.test"}, {"token", "T2b"}},
              {{"acc_id", "a9"}, {"host", "ghost.names.test"}, {"token", "T9"}}}}});
  EXPECT_EQ(host_of(*acc), "one.names.test");
  EXPECT_TRUE(qv::text_of(token_of(*acc)).starts_with("enc:"));
  EXPECT_EQ(qv::reveal_secret(token_of(*acc)), "T1");
  EXPECT_TRUE(qv::sub_ready(acc.get()));
  // The later entry sets the settings; the first one is what sub_info shows.
  EXPECT_EQ(host_of(*b), "two-later.names.test");
  EXPECT_EQ((*qv::SITE_NAMES().sub_info("a2"))["host"], "two.names.test");
  Json payload = qv::SITE_NAMES().payload();
  EXPECT_EQ(payload["subdomains"].size(), 4u);  // the non-map item dropped, the ghost kept
  EXPECT_EQ(payload.dump().find("T1"), std::string::npos);
  EXPECT_EQ(payload.dump().find("T9"), std::string::npos);
  Json v = qv::sub_view(acc.get());
  EXPECT_EQ(v["enabled"], true);
  EXPECT_EQ(v["base"], "names.test");
  EXPECT_EQ(v["status"], "active");
  EXPECT_EQ(v["rename_allowed"], true);
  EXPECT_EQ(v["request"], (Json{{"name", "uno"}}));
  EXPECT_EQ(count("tunnel", "info", "Website name: - -> one.names.test"), 1u);

  // Same host, new token: only the token changes and nothing is logged.
  auto before = lines("tunnel", "info").size();
  call(Json{{"subdomains",
             {{{"acc_id", "a1"}, {"host", "one.names.test"}, {"token", "T1new"}},
              {{"acc_id", "a2"}, {"host", "two-later.names.test"}}}}});
  EXPECT_EQ(qv::reveal_secret(token_of(*acc)), "T1new");
  EXPECT_EQ(qv::reveal_secret(token_of(*b)), "T2b");  // no token: the stored one stays
  EXPECT_EQ(lines("tunnel", "info").size(), before);

  // No list: nothing changes, and the stored answer has an empty one.
  for (Json bad : {Json{{"sub_ok", true}}, Json{{"subdomains", "x"}}}) {
    call(bad);
    EXPECT_EQ(host_of(*acc), "one.names.test");
    EXPECT_EQ(qv::SITE_NAMES().payload()["subdomains"], Json::array());
  }
  // An empty list clears both accounts' names and tokens.
  call(Json{{"subdomains", Json::array()}});
  for (auto* a : {acc.get(), b.get()}) {
    EXPECT_EQ(host_of(*a), "");
    EXPECT_EQ(token_of(*a), "");
    EXPECT_FALSE(qv::sub_ready(a));
  }
  EXPECT_EQ(count("tunnel", "info", "Website name: one.names.test -> -"), 1u);
}

TEST_F(SiteNames, LiveTunnelsFollowTheirNamesOrGoOffline) {
  creds("ready_after=50");
  ASSERT_TRUE(tunnel().start(site().port()).ok);
  ASSERT_TRUE(state_is("running"));
  Json tok = token_of(*acc);
  call(Json{
      {"subdomains", {{{"acc_id", "a1"}, {"host", "moved.names.test"}, {"status", "active"}}}}});
  EXPECT_EQ(tunnel().status()["url"], "https://moved.names.test");
  EXPECT_EQ(tunnel().state(), "running");
  call(Json{
      {"subdomains", {{{"acc_id", "a1"}, {"host", "moved.names.test"}, {"status", "paused"}}}}});
  EXPECT_EQ(tunnel().state(), "stopped");
  EXPECT_EQ(count("tunnel", "warn", "moved.names.test is paused"), 1u);
  // A stopped tunnel is not stopped again; it only takes the new host.
  auto stops = count("tunnel", "info", "Cloudflare tunnel stopped");
  call(Json{
      {"subdomains", {{{"acc_id", "a1"}, {"host", "third.names.test"}, {"status", "disabled"}}}}});
  EXPECT_EQ(count("tunnel", "info", "Cloudflare tunnel stopped"), stops);
  EXPECT_EQ(tunnel().status()["host"], "third.names.test");
  // A disabled name does not start.
  EXPECT_EQ(tunnel().start(site().port()).message, qv::tr("m_sub_disabled"));
  // Removed from the list while live: "removed".
  call(Json{
      {"subdomains", {{{"acc_id", "a1"}, {"host", "third.names.test"}, {"status", "active"}}}}});
  set({{"web_sub_token", tok}});
  ASSERT_TRUE(tunnel().start(site().port()).ok);
  call(Json{{"subdomains", Json::array()}});
  EXPECT_EQ(tunnel().state(), "stopped");
  EXPECT_EQ(count("tunnel", "warn", "third.names.test is removed"), 1u);
}

TEST_F(SiteNames, RefusalCodesBecomeTheirTexts) {
  struct Case {
    Json answer;
    bool ok;
    std::string message;
  };
  for (const auto& c : std::vector<Case>{
           {Json{{"sub_ok", true}}, true, ""},
           {Json{{"sub_error", "taken"}, {"sub_message", "theirs"}}, false, qv::tr("m_sub_taken")},
           {Json{{"sub_error", "cf_error"}}, false, qv::tr("m_sub_cf_error")},
           {Json{{"sub_error", "odd"}, {"sub_message", "their words"}}, false, "their words"},
           {Json{{"sub_error", "odd"}}, false, "odd"},
           {Json::object(), false, ""},
       }) {
    auto r = call(c.answer, "sub_claim");
    EXPECT_EQ(r.ok, c.ok) << c.answer;
    EXPECT_EQ(r.message, c.message) << c.answer;
  }
  // No answer: refused, and the last answer stays.
  call(Json{{"sub", {{"enabled", true}}}});
  next.reset();
  auto r = qv::SITE_NAMES().sub_call("sub_get", *acc);
  EXPECT_EQ(r.message, qv::tr("m_sub_cf_error"));
  EXPECT_TRUE(qv::SITE_NAMES().sub_enabled());
}

TEST_F(SiteNames, NoticesAreFilteredAndCleanedForEachSide) {
  call(Json{
      {"notices",
       {{{"id", 1}, {"title", std::string(200, 'a')}, {"show_on", "panel"}, {"level", "urgent"}},
        {{"id", "7"}, {"title", "both"}, {"level", "Urgent"}},
        {{"id", 0}, {"title", "zero"}},
        {{"title", "no id"}},
        {{"id", 3}, {"show_on", "elsewhere"}},
        {{"id", 4},
         {"show_on", "software"},
         {"body", "b"},
         {"time", "today"},
         {"level", "warning"}},
        "not a map"}}});
  Json panel = qv::SITE_NAMES().notices("panel");
  ASSERT_EQ(panel.size(), 2u);
  EXPECT_EQ(panel[0].dump(), R"({"id":1,"title":")" + std::string(160, 'a') +
                                 R"(","body":"","level":"urgent","time":""})");
  EXPECT_EQ(panel[1]["id"], 7);
  EXPECT_EQ(panel[1]["level"], "info");
  Json soft = qv::SITE_NAMES().notices("software");
  ASSERT_EQ(soft.size(), 2u);
  EXPECT_EQ(soft[1].dump(), R"({"id":4,"title":"","body":"b","level":"warning","time":"today"})");
  EXPECT_EQ(qv::SITE_NAMES().notices("other").size(), 1u);
  // The app settings' feed reads the same list.
  qv::site_names_at_start();
  EXPECT_EQ(qv::APP_CFG().notices_unseen("panel").size(), 2u);
}

TEST_F(SiteNames, OwnerServicesCleanWhatTheySendAndCheckFirst) {
  // No name yet: the request is refused before anything is sent.
  EXPECT_EQ(qv::svc_sub_request(Json("x"), Json()).message, qv::tr("m_sub_missing"));
  set({{"web_sub_host", "one.names.test"}});
  EXPECT_EQ(qv::svc_sub_request(Json("   "), Json()).message, qv::tr("m_sub_bad_name"));
  EXPECT_TRUE(sent.empty());
  next = Json{{"sub_ok", true}, {"subdomains", {{{"acc_id", "a1"}, {"host", "one.names.test"}}}}};
  auto r = qv::svc_sub_request(Json("  Lucky-Store  "), Json("  Because We Moved  "));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, qv::tr("m_sub_requested", {{"n", "lucky-store"}}));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["action"], "sub_request");
  EXPECT_EQ(sent[0]["name"], "lucky-store");
  EXPECT_EQ(sent[0]["note"], "Because We Moved");
  EXPECT_EQ(sent[0]["acc_id"], "a1");
  EXPECT_EQ(sent[0]["port"], site().port());
  EXPECT_EQ(sent[0]["subs"][0],
            (Json{{"acc_id", "a1"}, {"acc_name", acc->name()}, {"port", site().port()}}));
  EXPECT_EQ(activity("Website name change requested: lucky-store"), 1u);

  // Rename: locked until the service allows it.
  EXPECT_EQ(qv::svc_sub_rename(Json("new")).message, qv::tr("m_sub_locked"));
  EXPECT_EQ(sent.size(), 1u);
  call(Json{
      {"subdomains", {{{"acc_id", "a1"}, {"host", "one.names.test"}, {"rename_allowed", true}}}}});
  next = Json{{"sub_ok", true},
              {"subdomains", {{{"acc_id", "a1"}, {"host", "brand-new.names.test"}}}}};
  r = qv::svc_sub_rename(Json(std::string("  ") + std::string(50, 'N')));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, qv::tr("m_sub_renamed", {{"h", "brand-new.names.test"}}));
  EXPECT_EQ(sent.back()["name"], std::string(40, 'n'));
  EXPECT_EQ(activity("Website name changed: brand-new.names.test"), 1u);
  // A refusal comes back as it is, with no activity line.
  call(Json{{"subdomains",
             {{{"acc_id", "a1"}, {"host", "brand-new.names.test"}, {"rename_allowed", true}}}}});
  next = Json{{"sub_error", "blocked"},
              {"subdomains",
               {{{"acc_id", "a1"}, {"host", "brand-new.names.test"}, {"rename_allowed", true}}}}};
  EXPECT_EQ(qv::svc_sub_rename(Json("bad")).message, qv::tr("m_sub_blocked"));
  EXPECT_EQ(activity("Website name changed"), 1u);

  // The custom domain: cut after stripping, stored as it came, no account change.
  next = Json{{"request_ok", true},
              {"message", "ok"},
              {"domain", {{"domain", "shop.example"}, {"status", "pending"}}},
              {"subdomains", Json::array()}};
  r = qv::SITE_NAMES().request_domain(Json("  " + std::string(200, 'd') + "  "));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(sent.back()["domain"], std::string(190, 'd'));
  EXPECT_EQ(host_of(*acc), "brand-new.names.test");
  EXPECT_EQ((*qv::SITE_NAMES().domain())["status"], "pending");
}

TEST_F(SiteNames, TheTransportTakesOnlyA2xxJsonObjectAndKeepsAnIdentity) {
  qv::SITE_NAMES().set_transport(nullptr);
  qv::set_site_name_limits(std::chrono::milliseconds(400), 4096);
  std::string raw;
  StandInHttp service([&](const StandInRequest&) { return raw; });
  ::setenv("QV_SITE_NAME_SERVICE", service.url("/api").c_str(), 1);
  raw = StandInHttp::answer(
      200, R"({"sub":{"enabled":true,"base":"names.test"},)"
           R"("subdomains":[{"acc_id":"a1","host":"h.names.test","token":"TT"}]})");
  auto r = qv::SITE_NAMES().sub_call("sub_get", *acc);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(host_of(*acc), "h.names.test");
  Json req = Json::parse(service.requests().at(0).body);
  EXPECT_EQ(req["action"], "sub_get");
  EXPECT_EQ(req["app"], qv::APP_NAME);
  EXPECT_EQ(req["version"], qv::APP_VERSION);
  std::string id = req["install_id"];
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(qv::installation_id(), id);
  struct stat st {};
  ASSERT_EQ(::stat((qv::paths().BASE_DIR / ".sys" / "install-id").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  struct Case {
    std::string name, raw;
    int delay = 0;
  };
  std::string huge = R"({"sub_ok":true,"x":")" + std::string(10000, 'x') + R"("})";
  for (const auto& c : std::vector<Case>{{"500", StandInHttp::answer(500, R"({"sub_ok":true})")},
                                         {"not JSON", StandInHttp::answer(200, "<html>")},
                                         {"a list", StandInHttp::answer(200, "[1,2]")},
                                         {"huge", StandInHttp::answer(200, huge)},
                                         {"too slow", StandInHttp::answer(200, "{}"), 1500}}) {
    SCOPED_TRACE(c.name);
    raw = c.raw;
    service.delay_ms = c.delay;
    r = qv::SITE_NAMES().sub_call("sub_get", *acc);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, qv::tr("m_sub_cf_error"));
    EXPECT_EQ(host_of(*acc), "h.names.test");
    EXPECT_EQ(qv::SITE_NAMES().sub_base(), "names.test");
  }
  service.delay_ms = 0;
  // At start, one sub_get in the background shows the names before any action.
  raw = StandInHttp::answer(200, R"({"sub":{"enabled":true,"base":"later.test"}})");
  auto asked = service.requests().size();
  qv::site_names_at_start();
  ASSERT_TRUE(qvtest::wait_for([&] { return qv::SITE_NAMES().sub_base() == "later.test"; }));
  EXPECT_EQ(service.requests().size(), asked + 1);
  EXPECT_EQ(Json::parse(service.requests().back().body)["action"], "sub_get");
  // Nobody listening.
  ::setenv("QV_SITE_NAME_SERVICE",
           ("http://127.0.0.1:" + std::to_string(qv::pick_free_local_port()) + "/x").c_str(), 1);
  EXPECT_EQ(qv::SITE_NAMES().sub_call("sub_get", *acc).message, qv::tr("m_sub_cf_error"));
  // A plain http address that is not loopback is never used.
  ::setenv("QV_SITE_NAME_SERVICE", "http://names.example.test/api", 1);
  EXPECT_EQ(qv::SITE_NAMES().sub_call("sub_get", *acc).message, qv::tr("m_sub_cf_error"));
  ::unsetenv("QV_SITE_NAME_SERVICE");
  qv::set_site_name_limits(std::chrono::milliseconds(15000), 1000000);
}

}  // namespace
