// The website of the real program in server mode, seen with a raw HTTP client.
#include <gtest/gtest.h>

#include <memory>

#include "app/app_support.hpp"
#include "app/running_site.hpp"
#include "base/json.hpp"
#include "base/process.hpp"
#include "support/port_holder.hpp"
#include "support/raw_http.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;
using qvtest::RunningSite;

TEST(Website, AnswersInOneHeaderOrderAndStopsFromThisComputerOnly) {
  qvtest::TempDir tmp;
  // The interface in Urdu, so that a refusal's message is Urdu text.
  qvtest::write_file(tmp / "app" / "app_settings.json", R"({"settings": {"ui_language": "ur"}})");
  RunningSite site(tmp / "app");
  site.start();
  const std::vector<std::string> head = {"Server",
                                         "Date",
                                         "Content-Type",
                                         "Content-Length",
                                         "X-Frame-Options",
                                         "X-Content-Type-Options",
                                         "Referrer-Policy",
                                         "Content-Security-Policy",
                                         "Permissions-Policy",
                                         "Cache-Control"};
  // A visitor's address: on this computer "/" leads to the first setup.
  const std::string visitor_page = "GET / HTTP/1.1\r\nHost: shop.trycloudflare.com\r\n\r\n";
  auto page = site.send(visitor_page);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->names(), head);
  EXPECT_NE(page->body.find("<html lang=\"ur\" dir=\"rtl\">"), std::string::npos);
  auto missing = site.send(site.get_raw("GET", "/index.htm", "CF-Ray: 1\r\n"));
  auto with_hsts = head;
  with_hsts.push_back("Strict-Transport-Security");
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->names(), with_hsts);
  auto h = site.send("HEAD" + visitor_page.substr(3), /*head=*/true);
  EXPECT_EQ(h->status, 200);
  EXPECT_EQ(h->header("Content-Length"), std::to_string(page->body.size()));
  EXPECT_EQ(site.send(site.get_raw("PUT", "/"))->status, 501);
  EXPECT_EQ(site.send("GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n")->status, 421);
  EXPECT_EQ(site.post("/nothing", "{}", "Origin: null\r\n")->status, 403);

  // The stop command: refused for a wrong or empty token, or with the right one when
  // the tunnel carried it in.
  EXPECT_EQ(site.post("/setup/stop", R"({"token":"nope"})")->status, 404);
  EXPECT_EQ(site.post("/setup/stop", R"({"token":""})")->status, 404);
  EXPECT_EQ(
      site.post("/setup/stop", R"({"token":")" + site.token() + "\"}", "CF-Ray: 5\r\n")->status,
      404);

  // The 121st POST from one address in a minute, with Urdu text counted in bytes.
  const std::string visitor = "CF-Connecting-IP: 198.51.100.9\r\n";
  std::optional<qvtest::RawReply> r;
  for (int i = 0; i < 121; ++i) r = site.post("/nothing", "{}", visitor);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 429);
  EXPECT_EQ(r->header("Content-Length"), std::to_string(r->body.size()));
  std::string msg = r->json()["message"].get<std::string>();
  EXPECT_GT(msg.size(), 10u);
  EXPECT_NE(static_cast<unsigned char>(msg[0]) & 0x80, 0) << msg;  // not ASCII
  EXPECT_EQ(site.stop(), 0);
}

TEST(Website, StopCommandEndsTheProgramCleanlyAndABusyPortFallsBack) {
  qvtest::TempDir tmp;
  RunningSite site(tmp / "app");
  site.start();
  EXPECT_EQ(site.stop(), 0);
  std::string log = qvtest::read_file(tmp / "app" / "logs" / "system.log");
  EXPECT_NE(log.find("Stopped from this computer (Stop command)"), std::string::npos);
  EXPECT_NE(log.find("Website server stopped"), std::string::npos);

  // Another program holds the configured port: the website runs elsewhere, said once.
  auto holder = std::make_unique<qvtest::PortHolder>();
  const int held = holder->port;
  ASSERT_NE(held, 0);
  Json d = Json::parse(qvtest::read_file(site.doc()));
  d["settings"]["web_port"] = held;
  qvtest::write_file(site.doc(), d.dump());
  site.start();
  EXPECT_NE(site.port(), held);
  EXPECT_EQ(site.send(site.get_raw("GET", "/theme.css"))->status, 200);
  EXPECT_EQ(site.stop(), 0);
  holder.reset();
  log = qvtest::read_file(tmp / "app" / "logs" / "errors.log");
  std::string warn = "Port " + std::to_string(held) + " is busy, another free port is used";
  auto at = log.find(warn);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(warn, at + 1), std::string::npos);
}

}  // namespace
