// The website's switch services, the start at launch with its public link, and
// the tunnel services' flows, on the current account.
#include "web/sites/website_services.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "accounts/account_manager.hpp"
#include "base/clock.hpp"
#include "base/digest.hpp"
#include "services/server_mode.hpp"
#include "support/port_holder.hpp"
#include "web/stand_in_http.hpp"
#include "web/tunnel_fixture.hpp"

namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using qv::Json;

class Services : public qvtest::TunnelFixture {
 protected:
  void SetUp() override {
    TunnelFixture::SetUp();
    qv::SITE_NAMES().set_transport([this](const Json& req) -> std::optional<Json> {
      sent.push_back(req);
      return next(req);
    });
  }
  void TearDown() override {
    qv::SERVER().on = false;
    qv::SITE_NAMES().set_transport(nullptr);
    TunnelFixture::TearDown();
  }
  bool switch_on() { return acc->db().snapshot()["settings"]["web_enabled"] == true; }
  std::function<std::optional<Json>(const Json&)> next = [](const Json&) { return std::nullopt; };
  std::vector<Json> sent;
};

TEST_F(Services, StartStopAndRestartKeepSwitchAndServerInStep) {
  qv::using_account b(acc.get());
  auto r = qv::svc_website_start();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(activity("Website turned on"), 1u);

  creds("ready_after=50");
  ASSERT_TRUE(qv::TUNNEL().start(site().port()).ok);
  ASSERT_TRUE(state_is("running"));
  int old = site().port();
  set({{"web_port", 0}});
  EXPECT_TRUE(qv::svc_website_restart().ok);
  EXPECT_TRUE(site().running());
  EXPECT_NE(tunnel().pid(), -1);
  EXPECT_EQ(tunnel().port(), site().port());
  (void)old;

  r = qv::svc_website_stop();
  EXPECT_EQ(r.message, "Website turned off.");
  EXPECT_FALSE(switch_on());
  EXPECT_FALSE(site().running());
  EXPECT_EQ(tunnel().state(), "stopped");
  EXPECT_EQ(tunnel().pid(), -1);
  EXPECT_EQ(activity("Website turned off"), 1u);
  // Stopping a stopped website still switches off and writes the line.
  EXPECT_TRUE(qv::svc_website_stop().ok);
  EXPECT_EQ(activity("Website turned off"), 2u);

  // A stopped tunnel stays stopped through a restart.
  EXPECT_TRUE(qv::svc_website_restart().ok);
  EXPECT_TRUE(site().running());
  EXPECT_EQ(tunnel().state(), "stopped");
}

TEST_F(Services, ARestartSaysWhatDidNotComeBack) {
  qv::using_account b(acc.get());
  set({{"web_port", 0}});
  ASSERT_TRUE(qv::svc_website_start().ok);
  // The stored port is held by another program: the website runs elsewhere.
  auto holder = std::make_unique<qvtest::PortHolder>();
  const int taken = holder->port;
  ASSERT_NE(taken, 0);
  set({{"web_port", taken}});
  auto r = qv::svc_website_restart();
  holder.reset();
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(site().running());
  EXPECT_NE(site().port(), taken);
  EXPECT_EQ(r.message, qv::tr("m_web_port_busy", {{"p", taken}, {"n", site().port()}}));

  // The public link cannot come back without its client: the website still runs.
  set({{"web_port", 0}});
  creds("ready_after=50");
  ASSERT_TRUE(qv::TUNNEL().start(site().port()).ok);
  fs::remove(bin() / "cloudflared");
  r = qv::svc_website_restart();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, qv::tr("m_tunnel_missing"));
  EXPECT_TRUE(site().running());
  EXPECT_EQ(tunnel().state(), "stopped");
}

TEST_F(Services, ABadStoredPortReachesTheCallerAndLeavesTheSwitchOn) {
  qv::using_account b(acc.get());
  for (Json bad : {Json("abc"), Json(70000)}) {
    SCOPED_TRACE(bad.dump());
    qv::svc_website_stop();
    set({{"web_port", bad}});
    auto lines_before = activity("Website turned on");
    EXPECT_ANY_THROW(qv::svc_website_start());
    EXPECT_TRUE(switch_on());
    EXPECT_FALSE(site().running());
    EXPECT_EQ(activity("Website turned on"), lines_before);
  }
  // A restart then ends with the tunnel and the website stopped.
  set({{"web_port", 0}});
  site().start();
  creds("");
  ASSERT_TRUE(qv::TUNNEL().start(site().port()).ok);
  set({{"web_port", "abc"}});
  EXPECT_ANY_THROW(qv::svc_website_restart());
  EXPECT_FALSE(site().running());
  EXPECT_EQ(tunnel().state(), "stopped");
}

TEST_F(Services, GoingOnlineAsksForANameOnlyWhenNeeded) {
  qv::using_account b(acc.get());
  // (Without its client the start fetches it: see the tunnel client's install tests.)
  site().stop();
  // The service offers no names.
  auto r = qv::svc_tunnel_start();
  EXPECT_EQ(r.message, qv::tr("m_sub_off"));
  EXPECT_TRUE(site().running());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["action"], "sub_get");

  // Names offered, none given (or only spaces): the prompt with the base.
  next = [](const Json&) -> std::optional<Json> {
    return Json{{"sub", {{"enabled", true}, {"base", "names.test"}}}};
  };
  for (Json given : {Json(), Json("    ")}) {
    r = qv::svc_tunnel_start(given);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, qv::tr("m_sub_need_name"));
    EXPECT_EQ(r.prompt, (Json{{"need_name", true}, {"base", "names.test"}}));
  }
  // A refused claim echoes the cleaned name.
  next = [](const Json& req) -> std::optional<Json> {
    if (req["action"] == "sub_get")
      return Json{{"sub", {{"enabled", true}, {"base", "names.test"}}}};
    return Json{{"sub", {{"enabled", true}, {"base", "names.test"}}}, {"sub_error", "taken"}};
  };
  r = qv::svc_tunnel_start(Json("  My-Shop  "));
  EXPECT_EQ(r.message, qv::tr("m_sub_taken"));
  EXPECT_EQ(r.prompt, (Json{{"need_name", true}, {"base", "names.test"}, {"name", "my-shop"}}));
  EXPECT_EQ(sent.back()["name"], "my-shop");
  EXPECT_EQ(tunnel().state(), "stopped");

  // A successful claim stores the name and token, logs it and goes online.
  std::string token = std::string(MARKER) + "|ready_after=50";
  next = [token](const Json& req) -> std::optional<Json> {
    if (req["action"] == "sub_get") return Json{{"sub", {{"enabled", true}}}};
    return Json{{"sub_ok", true},
                {"subdomains",
                 {{{"acc_id", "a1"},
                   {"host", "my-shop.names.test"},
                   {"token", token},
                   {"status", "active"}}}}};
  };
  r = qv::svc_tunnel_start(Json("  My-Shop  "));
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_FALSE(r.prompt);
  EXPECT_EQ(activity("Website name made: my-shop.names.test"), 1u);
  EXPECT_TRUE(state_is("running"));
  EXPECT_EQ(tunnel().status()["url"], "https://my-shop.names.test");

  // With a name and token, no request is made and a given name is ignored.
  qv::svc_tunnel_stop();
  auto requests = sent.size();
  r = qv::svc_tunnel_start(Json("other"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(sent.size(), requests);
  EXPECT_EQ(qv::svc_tunnel_stop().message, qv::tr("m_tunnel_stopped"));
  EXPECT_EQ(qv::svc_tunnel_stop().message, qv::tr("m_tunnel_stopped"));
}

TEST_F(Services, AWebsiteThatCannotStartEndsGoingOnlineBeforeAnyRequest) {
  qv::using_account b(acc.get());
  site().stop();
  set({{"web_port", "abc"}});
  EXPECT_ANY_THROW(qv::svc_tunnel_start(Json("shop")));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(tunnel().pid(), -1);
  EXPECT_TRUE(switch_on());
}

TEST_F(Services, TheServiceAlreadyHoldingANameSkipsThePrompt) {
  qv::using_account b(acc.get());
  std::string token = std::string(MARKER) + "|";
  next = [token](const Json&) -> std::optional<Json> {
    return Json{
        {"subdomains", {{{"acc_id", "a1"}, {"host", "held.names.test"}, {"token", token}}}}};
  };
  auto r = qv::svc_tunnel_start();
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(tunnel().status()["host"], "held.names.test");
}

TEST_F(Services, GoingOnlineAsksAgainAboutAStoppedNameOnceItsAnswerIsAMinuteOld) {
  qv::using_account b(acc.get());
  qv::PinnedClock clock(qv::clock_now());
  std::string token = std::string(MARKER) + "|";
  std::string status = "disabled";
  next = [&](const Json&) -> std::optional<Json> {
    return Json{
        {"subdomains",
         {{{"acc_id", "a1"}, {"host", "shop.names.test"}, {"token", token}, {"status", status}}}}};
  };
  // The first answer says stopped: refused without starting the link.
  auto r = qv::svc_tunnel_start();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, qv::tr("m_sub_disabled"));
  ASSERT_EQ(sent.size(), 1u);
  // The seller enables the name again. Within the minute the stored answer stands
  // and no request goes out; at the minute's end it is asked again and goes online.
  status = "active";
  for (auto step : {30s, 30s}) {
    clock.advance(step);
    r = qv::svc_tunnel_start();
    EXPECT_EQ(r.message, qv::tr("m_sub_disabled"));
    EXPECT_EQ(sent.size(), 1u);
  }
  clock.advance(1s);
  r = qv::svc_tunnel_start();
  EXPECT_TRUE(r.ok) << r.message;
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1]["action"], "sub_get");
  EXPECT_NE(tunnel().state(), "stopped");
  qv::svc_tunnel_stop();
}

TEST_F(Services, TheLaunchStartsPublicLinksOnlyWhenAskedAndPossible) {
  site().stop();
  creds("ready_after=50");
  // Desktop, link not asked for: the website only.
  qv::web_start_on_launch();
  EXPECT_TRUE(site().running());
  EXPECT_EQ(tunnel().state(), "stopped");
  // Asked for, with a name and a token, but no client: the client is fetched
  // (from a stand-in release host) and then the link starts.
  site().stop();
  set({{"web_autostart_tunnel", true}});
  fs::remove(bin() / "cloudflared");
  const std::string exe = qvtest::read_file(QV_FAKE_CLOUDFLARED);
  qvtest::StandInHttp release(
      [&](const qvtest::StandInRequest&) { return qvtest::StandInHttp::answer(200, exe, "x"); });
  setenv("QV_CLOUDFLARED_BASE_URL", release.url("/").c_str(), 1);
  setenv("QV_CLOUDFLARED_SHA256", qv::sha256_hex(exe).c_str(), 1);
  auto errors = lines("web", "error").size();
  qv::web_start_on_launch();
  EXPECT_TRUE(site().running());
  EXPECT_TRUE(state_is("running"));
  EXPECT_EQ(release.requests().size(), 1u);
  EXPECT_EQ(lines("web", "error").size(), errors);
  unsetenv("QV_CLOUDFLARED_BASE_URL");
  unsetenv("QV_CLOUDFLARED_SHA256");
  tunnel().stop();

  // Server mode: both accounts with credentials go online.
  install_fake();
  site().stop();
  set({{"web_autostart_tunnel", false}});
  ASSERT_TRUE(qv::ACCOUNTS().add("Second").ok);
  auto b = qv::ACCOUNTS().get("a2");
  keep_alive().push_back(b);
  b->db().tx([&](Json& d) {
    d["settings"]["web_enabled"] = true;
    d["settings"]["web_port"] = 0;
    d["settings"]["web_sub_host"] = "second.names.test";
    d["settings"]["web_sub_token"] = qv::hide_secret(Json("t2|ready_after=50"));
  });
  qv::SERVER().on = true;
  qv::web_start_on_launch();
  EXPECT_TRUE(state_is("running"));
  auto* t2 = qv::tunnel_of(*b);
  EXPECT_TRUE(qvtest::wait_for([&] { return t2->state() == "running"; }));
  EXPECT_EQ(site().status()["public_url"], "https://shop.names.test");
  // The public address follows the tunnel alone, also with the website stopped.
  site().stop();
  EXPECT_EQ(site().status()["public_url"], "https://shop.names.test");
  EXPECT_EQ(site().status()["local_url"], "");
  t2->stop();
  static_cast<qv::WebsitePart&>(*b->part(qv::AccountPart::website)).site.stop();
}

}  // namespace
