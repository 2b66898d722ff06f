// The admin panel's website, public-link and website-name actions through the real
// action route, with two accounts' websites, the tunnel client's stand-in and a
// website-name service answered in the test.
#include <gtest/gtest.h>

#include "accounts/account_manager.hpp"
#include "base/paths.hpp"
#include "records/secrets.hpp"
#include "web/admin_fixture.hpp"
#include "web/sites/site_names.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;
using qvtest::AdminFixture;
using qvtest::AdminLogin;

// The fixture's own account, acc, carries the panel, and a second one with the id a2 has a website
// of its own. Actions go through answer(); a test steers the name service by assigning next and
// reads what it was asked from sent.
class AdminWebsite : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    fs::create_directories(qv::paths().BIN_DIR);
    fs::copy_file(QV_FAKE_CLOUDFLARED, qv::paths().BIN_DIR / "cloudflared",
                  fs::copy_options::overwrite_existing);
    qv::SITE_NAMES().reset();
    // next is looked up at each call, so a test can change the answers midway. The lambda holds
    // this, so TearDown must remove the transport before the fixture goes.
    qv::SITE_NAMES().set_transport([this](const Json& req) -> std::optional<Json> {
      sent.push_back(req);
      return next(req);
    });
    ASSERT_TRUE(qv::ACCOUNTS().add("Two").ok);
    two = qv::ACCOUNTS().get("a2");
    keep_alive().push_back(two);
    two->db().tx([](Json& d) {
      d["settings"]["web_enabled"] = true;
      // Port 0 lets the system pick a free port, so the two websites cannot collide; port() tells
      // which one it was.
      d["settings"]["web_port"] = 0;
    });
    ASSERT_TRUE(site_two().start().ok);
    boss = master();
  }
  // The tunnel and the second website stop while their accounts still exist, and the base class is
  // torn down last. The name service is reset here as in SetUp, so that no answer carries over to
  // another test.
  void TearDown() override {
    qv::tunnel_of(*acc)->stop();
    site_two().stop();
    qv::SITE_NAMES().set_transport(nullptr);
    qv::SITE_NAMES().reset();
    AdminFixture::TearDown();
  }
  // The cast is unchecked and relies on the part stored under AccountPart::website being a
  // WebsitePart.
  qv::WebsiteManager& site_two() {
    return static_cast<qv::WebsitePart&>(*two->part(qv::AccountPart::website)).site;
  }
  Json answer(const AdminLogin& who, const Json& body) { return act(who, body).json(); }

  // Until a test assigns its own function, the service gives no answer.
  std::function<std::optional<Json>(const Json&)> next = [](const Json&) { return std::nullopt; };
  std::vector<Json> sent;
  std::shared_ptr<qv::Account> two;
  AdminLogin boss;
};

TEST_F(AdminWebsite, ThePanelCannotStopItsOwnWebsiteButRunsTheOthers) {
  // Addressed to the account whose website carries the panel: refused.
  auto r = answer(boss, {{"action", "website_stop"}});
  EXPECT_EQ(r, (Json{{"ok", false}, {"message", qv::tr("m_admin_self_site")}}));
  EXPECT_TRUE(site().running());

  // Another account through this website: stopped and started again.
  r = answer(boss, {{"action", "website_stop"}, {"acc", "a2"}});
  EXPECT_EQ(r["ok"], true) << r;
  EXPECT_FALSE(site_two().running());
  EXPECT_TRUE(site().running());
  r = answer(boss, {{"action", "website_start"}, {"acc", "a2"}});
  EXPECT_EQ(r["ok"], true) << r;
  EXPECT_TRUE(site_two().running());

  // A restart is answered first and carried out for the addressed account.
  const int old = site_two().port();
  r = answer(boss, {{"action", "website_restart"}, {"acc", "a2"}});
  EXPECT_EQ(r, (Json{{"ok", true}, {"message", qv::tr("m_admin_restart_soon")}}));
  // The answer comes before the restart, so running() could still be true for the old website. The
  // changed port shows that a new start has taken place.
  EXPECT_TRUE(qvtest::wait_for([&] { return site_two().running() && site_two().port() != old; },
                               std::chrono::seconds(10)));
  // The panel's own website may restart too.
  EXPECT_EQ(answer(boss, {{"action", "website_restart"}})["ok"], true);
}

TEST_F(AdminWebsite, OnlyTheMasterAdminChoosesANameWhenGoingOnline) {
  // Level 2 on connection is enough to start and stop the link, but not to choose its name.
  employee("clerk", {{"connection", 2}});
  const AdminLogin clerk = login_as("clerk");
  next = [](const Json&) -> std::optional<Json> {
    return Json{{"sub", {{"enabled", true}, {"base", "names.test"}}}};
  };
  // A missing name and a blank one must lead to this same prompt.
  const Json prompt{{"ok", false},
                    {"message", qv::tr("m_sub_need_name")},
                    {"need_name", true},
                    {"base", "names.test"}};
  // A null name means that the field is left out of the request. requests counts the calls to the
  // name service: the clerk's " shop " is refused before any call, while the prompt needs one to
  // learn the base.
  struct Case {
    const AdminLogin* who;
    Json name;
    Json want;
    std::size_t requests;
  };
  const Case cases[] = {
      {&clerk, " shop ", {{"ok", false}, {"message", qv::tr("m_master_only")}}, 0},
      {&clerk, nullptr, prompt, 1},
      {&clerk, "   ", prompt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.dump());
    // Cleared in each round, so the count below belongs to one case.
    sent.clear();
    Json body{{"action", "tunnel_start"}};
    if (!c.name.is_null()) body["name"] = c.name;
    EXPECT_EQ(answer(*c.who, body), c.want);
    EXPECT_EQ(sent.size(), c.requests);
  }

  // The Master Admin's name is claimed; a refused claim echoes it in the answer.
  next = [](const Json& req) -> std::optional<Json> {
    // Reading the settings succeeds, and every other action is answered as a claim on a name that
    // is already taken.
    if (req["action"] == "sub_get")
      return Json{{"sub", {{"enabled", true}, {"base", "names.test"}}}};
    return Json{{"sub", {{"enabled", true}, {"base", "names.test"}}}, {"sub_error", "taken"}};
  };
  auto r = answer(boss, {{"action", "tunnel_start"}, {"name", " Shop "}});
  EXPECT_EQ(r["message"], qv::tr("m_sub_taken"));
  // " Shop " is trimmed and put in lower case once, so the answer and the request sent to the
  // service both hold "shop".
  EXPECT_EQ(r["name"], "shop");
  EXPECT_EQ(sent.back()["name"], "shop");

  // With a name and token the link starts, and stops through the panel.
  set({{"web_sub_host", "shop.names.test"},
       {"web_sub_token", qv::hide_secret(Json("tok|ready_after=50"))}});
  // The clerk gives no name, yet gets no prompt this time, because a host and token are already
  // stored.
  r = answer(clerk, {{"action", "tunnel_start"}});
  EXPECT_EQ(r["ok"], true) << r;
  // A pid of -1 means that no client process is running. It is checked after the start and again
  // after the stop, so the answers alone do not decide.
  EXPECT_NE(qv::tunnel_of(*acc)->pid(), -1);
  EXPECT_EQ(answer(clerk, {{"action", "tunnel_stop"}}),
            (Json{{"ok", true}, {"message", qv::tr("m_tunnel_stopped")}}));
  EXPECT_EQ(qv::tunnel_of(*acc)->pid(), -1);
}

TEST_F(AdminWebsite, NameRequestsPassTheirFieldsAndTheStateShowsTheServicesAnswer) {
  set({{"web_sub_host", "one.names.test"}});
  next = [](const Json&) -> std::optional<Json> {
    // This one answer serves each request in the test, whatever its action. Of its two notices
    // only the one for the panel may reach the document.
    return Json{{"sub_ok", true},
                {"request_ok", true},
                {"domain", {{"domain", "shop.example"}, {"status", "pending"}}},
                {"notices",
                 {{{"id", 5}, {"title", "Hello"}, {"show_on", "panel"}},
                  {{"id", 6}, {"title", "Desk only"}, {"show_on", "software"}}}},
                {"subdomains", {{{"acc_id", "a1"}, {"host", "one.names.test"}}}}};
  };
  // No note: the empty text goes as the note.
  auto r = answer(boss, {{"action", "sub_request"}, {"name", " Lucky "}});
  EXPECT_EQ(r["ok"], true) << r;
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["action"], "sub_request");
  EXPECT_EQ(sent[0]["name"], "lucky");
  EXPECT_EQ(sent[0]["note"], "");
  // No name: refused by the service before anything is sent.
  r = answer(boss, {{"action", "sub_rename"}});
  EXPECT_EQ(r["ok"], false);
  // The count is still 1, which proves that the refusal came before any request.
  EXPECT_EQ(sent.size(), 1u);
  r = answer(boss, {{"action", "domain_request"}, {"domain", " shop.example "}});
  EXPECT_EQ(r["ok"], true) << r;
  EXPECT_EQ(sent.back()["action"], "domain_request");
  EXPECT_EQ(sent.back()["domain"], "shop.example");

  Json doc = state(boss).json();
  EXPECT_EQ(doc["domain"], (Json{{"domain", "shop.example"}, {"status", "pending"}}));
  ASSERT_EQ(doc["notices"].size(), 1u);
  EXPECT_EQ(doc["notices"][0]["title"], "Hello");
  EXPECT_EQ(doc["notices"][0]["seen"], false);
  answer(boss, {{"action", "notice_seen"}, {"id", 5}});
  // The service's answer never says that a notice was seen, so the mark has to be kept on this
  // side and added to the notice with id 5.
  EXPECT_EQ(state(boss).json()["notices"][0]["seen"], true);
}

}  // namespace
