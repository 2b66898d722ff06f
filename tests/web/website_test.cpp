// Each account's website server: start, stop, ports, and waiting chat pages.
#include <gtest/gtest.h>

#include "support/port_holder.hpp"
#include "web/web_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using qv::Json;
using qvtest::RawHttpClient;

using Website = qvtest::WebFixture;

using qvtest::PortHolder;

// A start that finds the website running changes nothing: it returns ok with an empty message and
// keeps the port. The "started" text comes only from a start that had a stopped website to bring
// up, as checked further down.
TEST_F(Website, StartsOnceAndStopThenStartBindsTheSamePortAgain) {
  EXPECT_TRUE(site().running());
  int first = site().port();
  EXPECT_EQ(site().local_url(), "http://127.0.0.1:" + std::to_string(first));
  auto again = site().start();
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(again.message, "");
  EXPECT_EQ(site().port(), first);
  EXPECT_EQ(acc->part(qv::AccountPart::website)->listening_port(), first);

  set({{"web_port", first}});
  // The port in use is now also the stored one, so the start below asks for exactly that number.
  // If the stop left the listener open, that start would find the port busy, move elsewhere and
  // log a warning.
  EXPECT_EQ(site().stop().message, qv::tr("m_web_stopped"));
  EXPECT_FALSE(site().running());
  EXPECT_EQ(site().local_url(), "");
  // After a stop, port() still gives the last number while listening_port() gives 0, so port()
  // alone does not tell whether the website is up.
  EXPECT_EQ(site().port(), first);
  EXPECT_EQ(acc->part(qv::AccountPart::website)->listening_port(), 0);
  EXPECT_FALSE(RawHttpClient(static_cast<std::uint16_t>(first)).connected());
  EXPECT_EQ(site().start().message, qv::tr("m_web_started"));
  EXPECT_EQ(site().port(), first);
  EXPECT_EQ(get("/")->status, 200);
  EXPECT_TRUE(lines("web", "warn").empty());
  auto info = lines("web", "info");
  EXPECT_NE(std::find(info.begin(), info.end(), "Website server stopped"), info.end());
  EXPECT_NE(std::find(info.begin(), info.end(),
                      "Website server running on http://127.0.0.1:" + std::to_string(first)),
            info.end());
  // A second stop says the same and logs nothing more.
  site().stop();
  // The stop just above ends a running website and may log its own line, so the count is taken
  // after it.
  auto before = lines("web", "info").size();
  EXPECT_TRUE(site().stop().ok);
  EXPECT_EQ(lines("web", "info").size(), before);
}

TEST_F(Website, ABusyPortFallsBackToAFreeOneWithOneWarning) {
  PortHolder held;
  site().stop();
  set({{"web_port", held.port}});
  start();
  EXPECT_NE(site().port(), held.port);
  EXPECT_GT(site().port(), 0);
  EXPECT_EQ(lines("web", "warn"), std::vector<std::string>{"Port " + std::to_string(held.port) +
                                                           " is busy, another free port is used"});
  // The fallback port is not written back: the setting keeps the number asked for.
  EXPECT_EQ(acc->db().snapshot()["settings"]["web_port"], held.port);
  EXPECT_EQ(get("/")->status, 200);

  // An empty port lets the system choose, without a warning; a port that is no
  // number is an error and the website stays stopped.
  site().stop();
  set({{"web_port", ""}});
  start();
  EXPECT_EQ(lines("web", "warn").size(), 1u);
  site().stop();
  set({{"web_port", "80x"}});
  // The whole text must be a number. Reading only the leading digits would turn "80x" into port
  // 80.
  EXPECT_THROW(site().start(), std::invalid_argument);
  EXPECT_FALSE(site().running());
}

TEST_F(Website, EveryRequestIsBoundToTheServingAccount) {
  qv::web_register_get("/api/me", [this](qv::WebHandler& h) {
    bool ok = qv::serving_account() == acc.get() && &qv::current_account() == acc.get();
    return h.send_json(Json{{"ok", ok}});
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(get("/api/me")->json()["ok"], true);
}

// A long poll as the chat does it: parked until a wake or its deadline.
struct Poll {
  // Guards wakes, which request handlers append to while the test body reads it.
  std::mutex mu;
  std::vector<qv::HttpWake> wakes;
  std::atomic<int> bound_ok{0};
};

TEST_F(Website, WaitingChatPagesHoldNoThreadAndStopEndsThemAtOnce) {
  // Shared ownership, because the registered handler and each parked callback hold the poll too
  // and may outlive this scope.
  auto poll = std::make_shared<Poll>();
  qv::web_register_get("/api/poll", [this, poll](qv::WebHandler& h) {
    auto wake = qv::HttpWake::make();
    {
      std::lock_guard lock(poll->mu);
      poll->wakes.push_back(wake);
    }
    auto* a = acc.get();
    // The resumed callback builds a new handler from the request it is given and the saved
    // account, since h is only a reference belonging to the first call. The account pointer a is
    // compared, never followed.
    return qv::HttpResponse::park(std::chrono::steady_clock::now() + 25s, wake,
                                  [poll, a, hh = h.account()](qv::HttpRequest& req) {
                                    if (qv::serving_account() == a) ++poll->bound_ok;
                                    qv::WebHandler w(req, hh);
                                    return w.send_json(Json{{"ok", true}, {"messages", 1}});
                                  });
  });
  qv::raise_open_file_limit();  // a descriptor each side for every page
  std::vector<std::unique_ptr<RawHttpClient>> pages;
  auto* server = site().server();
  for (std::size_t i = 0; i < 1000; ++i) {
    pages.push_back(std::make_unique<RawHttpClient>(port()));
    pages.back()->send(raw("GET", "/api/poll"));
    // The first ten one by one, so that wake i belongs to page i.
    if (i < 10) {
      ASSERT_TRUE(qvtest::wait_for([&] { return server->parked_requests() == i + 1; }));
    }
  }
  // Every page must be parked before any wake fires, otherwise the stop below could meet requests
  // still on their way in.
  ASSERT_TRUE(qvtest::wait_for([&] { return server->parked_requests() == 1000; }, 30s));
  {
    std::lock_guard lock(poll->mu);
    for (int i = 0; i < 10; ++i) poll->wakes[i].fire();
  }
  for (int i = 0; i < 10; ++i) {
    auto r = pages[i]->read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->json()["messages"], 1);
    EXPECT_EQ(r->names()[4], "X-Frame-Options");  // through the website's answer
  }
  EXPECT_EQ(poll->bound_ok.load(), 10);
  auto t0 = std::chrono::steady_clock::now();
  site().stop();
  // Three seconds is well under the 25-second poll deadline, so a stop that waited for the polls
  // to run out would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
  // The 990 pages never woken get no answer at all, not an empty message list.
  for (int i = 10; i < 1000; ++i) EXPECT_FALSE(pages[i]->read());
}

}  // namespace

namespace {

TEST_F(Website, StartAtLaunchFollowsEachAccountsSwitchAndGoesOnAfterAnError) {
  site().stop();
  ASSERT_TRUE(qv::ACCOUNTS().add("Two").ok);
  auto two = qv::ACCOUNTS().get("a2");
  // The fixture's list shares ownership, so the account does not depend on this local pointer
  // alone.
  keep_alive().push_back(two);
  auto& two_site = static_cast<qv::WebsitePart&>(*two->part(qv::AccountPart::website)).site;
  set({{"web_port", "not a port"}});
  two->db().tx([](Json& d) {
    d["settings"]["web_enabled"] = true;
    d["settings"]["web_port"] = 0;
  });
  // The first account's start throws on its port text. The launch turns that into one logged error
  // and still starts the second account.
  qv::web_start_on_launch();
  EXPECT_FALSE(site().running());
  EXPECT_TRUE(two_site.running());
  auto errors = lines("web", "error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Website auto-start error: web_port is not a port number"),
            std::string::npos)
      << errors[0];
  // A switch that is off leaves the website stopped.
  two_site.stop();
  // The roles now swap: the first account has a usable port and the second is switched off. Its
  // website was stopped by hand first, so the last check shows that the launch did not start it.
  two->db().tx([](Json& d) { d["settings"]["web_enabled"] = false; });
  set({{"web_port", 0}});
  qv::web_start_on_launch();
  EXPECT_TRUE(site().running());
  EXPECT_FALSE(two_site.running());
}

}  // namespace
