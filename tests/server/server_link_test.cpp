// The command line's link to the server: server.json and one JSON request.
#include "server/server_link.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "base/paths.hpp"
#include "net/http_server.hpp"
#include "support/test_support.hpp"

namespace {

using qv::HttpRequest;
using qv::HttpResponse;
using qv::Json;

TEST(LocalInfo, ReadsTheFirstListedPortOrNothing) {
  qvtest::TempDir tmp;
  qv::init_program_paths(tmp / "quelvane");
  const auto file = qv::paths().SERVER_INFO_FILE;
  EXPECT_EQ(qv::local_info().base, "");  // no file
  struct Case {
    const char* text;
    const char* base;
  } cases[] = {
      {R"({"pid": 1, "ports": {"zz": 8766, "a1": 8765}, "stop": "t"})", "http://127.0.0.1:8766"},
      {R"({"ports": {}})", ""},
      {R"({"pid": 1})", ""},
      {R"({"ports": [8765]})", ""},
      {R"([1, 2])", ""},
      {R"({"ports": {"a1": "x"}})", ""},
      {"not json", ""},
      {"", ""},
  };
  // The first case lists zz before a1 and expects 8766, so the order in the file decides and not
  // the order of the names.
  for (const auto& c : cases) {
    qvtest::write_file(file, c.text);
    auto got = qv::local_info();
    EXPECT_EQ(got.base, c.base) << c.text;
    // An empty base means no usable port, so the stop value is looked at only where an address is
    // expected.
    if (*c.base) {
      EXPECT_EQ(got.info["stop"], "t");
    }
  }
}

// A small server that answers each path as the test says and records what came.
struct StandIn {
  // Guards seen, which the handler fills while the test may be reading it.
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> seen;  // method, Content-Type
  qv::HttpServer server{[this](HttpRequest& req) {
    {
      std::lock_guard lock(mu);
      seen.emplace_back(req.method(), req.header_or("Content-Type"));
    }
    std::string p(req.path());
    if (p == "/empty") return HttpResponse::json_text("", 200);
    if (p == "/forbidden") return HttpResponse::json(Json{{"ok", false}, {"message", "No"}}, 403);
    if (p == "/html500") return HttpResponse::text(500, "<html><body>oops</body></html>");
    if (p == "/empty404") return HttpResponse::json_text("", 404);
    if (p == "/notjson") return HttpResponse::text(200, "hello");
    if (p == "/echo") {
      req.read_body(10000);
      return HttpResponse::json_text(req.body(), 200);
    }
    return HttpResponse::json(Json{{"ok", true}});
  }};
  StandIn() { server.start(); }
  std::string url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(server.port()) + path;
  }
};

TEST(HttpJson, AnswersErrorsAndFailuresAsTheCommandLineReadsThem) {
  StandIn s;
  EXPECT_EQ(qv::http_json(s.url("/empty")), Json::object());
  EXPECT_EQ(qv::http_json(s.url("/forbidden")), (Json{{"ok", false}, {"message", "No"}}));
  EXPECT_EQ(qv::http_json(s.url("/html500")), (Json{{"ok", false}, {"message", "HTTP 500"}}));
  EXPECT_EQ(qv::http_json(s.url("/empty404")), Json::object());
  EXPECT_THROW(qv::http_json(s.url("/notjson")), std::exception);
  // A body goes as ASCII JSON by POST; without one a GET still says it is JSON.
  Json sent{{"name", "دکان"}};
  EXPECT_EQ(qv::http_json(s.url("/echo"), sent), sent);
  (void)qv::http_json(s.url("/plain"));
  {
    std::lock_guard lock(s.mu);
    ASSERT_GE(s.seen.size(), 2u);
    // The last two requests are /echo and then /plain, so the POST stands second from the end and
    // the GET last.
    EXPECT_EQ(s.seen[s.seen.size() - 2],
              (std::pair<std::string, std::string>{"POST", "application/json"}));
    EXPECT_EQ(s.seen.back(), (std::pair<std::string, std::string>{"GET", "application/json"}));
  }
  // Nothing listens: raised.
  std::string closed = s.url("/x");
  // The address is put together before the stop, while the server still has its port.
  s.server.stop();
  EXPECT_THROW(qv::http_json(closed), std::exception);
}

}  // namespace
