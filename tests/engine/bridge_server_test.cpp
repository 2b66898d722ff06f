// The bridge's request frame against a real bridge on a loopback port: tokens,
// routes, bodies, replies, parallel accounts, failures and the server's sockets.
#include <mutex>
#include <set>
#include <thread>

#include "base/process.hpp"
#include "bridge_fixture.hpp"
#include "shop/outgoing.hpp"

namespace {

using qv::Json;
using qvtest::BridgeClient;
using qvtest::BridgeReply;
using qvtest::raw_get;
using qvtest::raw_post;

class BridgeServerTest : public qvtest::BridgeFixture {
 protected:
  // A bot that answers with what it was given, so a reply shows what the route saw.
  void echo_bot() {
    qv::BridgeBot bot;
    bot.handle_incoming = [](const std::string& jid, const std::string& text,
                             const std::string& name, const std::string&, double) {
      Json a = {{"type", "send"}, {"jid", jid}, {"text", text}, {"name", name}};
      return Json{{"mark_read", false}, {"actions", Json::array({a})}};
    };
    qv::set_bridge_bot(bot);
  }
  // The text the echo bot saw in one answer.
  static std::string seen_text(const std::optional<BridgeReply>& r) {
    if (!r || r->status != 200) return "<no 200 answer>";
    return r->json()["actions"][0]["text"].get<std::string>();
  }
};

TEST_F(BridgeServerTest, TokensPathsAndMethods) {
  const std::string good = a1->token();
  struct Case {
    std::string method, path, header;
    int status;
    Json body;  // null: not checked
  } cases[] = {
      {"GET", "/internal/outgoing", "", 403, {{"detail", "forbidden"}}},
      {"POST", "/internal/status", "X-Engine-Token: \r\n", 403, {{"detail", "forbidden"}}},
      {"POST",
       "/internal/status",
       "X-Engine-Token: " + good + "x\r\n",
       403,
       {{"detail", "forbidden"}}},
      {"GET", "/no/such/path", "X-Engine-Token: nope\r\n", 403, {{"detail", "forbidden"}}},
      {"GET", "/no/such/path", "X-Engine-Token: " + good + "\r\n", 404, {{"detail", "not found"}}},
      {"GET", "/", "X-Engine-Token: " + good + "\r\n", 404, {{"detail", "not found"}}},
      {"POST",
       "/internal/status/",
       "X-Engine-Token: " + good + "\r\n",
       404,
       {{"detail", "not found"}}},
      {"POST",
       "/internal/outgoing",
       "X-Engine-Token: " + good + "\r\n",
       404,
       {{"detail", "not found"}}},
      {"GET",
       "/internal/incoming",
       "X-Engine-Token: " + good + "\r\n",
       404,
       {{"detail", "not found"}}},
      {"GET",
       "/internal/status",
       "X-Engine-Token: " + good + "\r\n",
       404,
       {{"detail", "not found"}}},
      // The header name in any case; a query after a POST route is ignored.
      {"POST", "/internal/status?x=1&y", "x-engine-token: " + good + "\r\n", 200, {{"ok", true}}},
      {"GET", "/internal/outgoing", "X-ENGINE-TOKEN: " + good + "\r\n", 200, nullptr},
      {"PUT", "/internal/status", "X-Engine-Token: " + good + "\r\n", 501, nullptr},
      {"HEAD", "/internal/outgoing", "X-Engine-Token: " + good + "\r\n", 501, nullptr},
      {"DELETE", "/internal/status", "X-Engine-Token: " + good + "\r\n", 501, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + " / " + c.header);
    BridgeClient client(bridge->port());
    std::string raw = c.method == "POST" ? raw_post(c.path, "{}", c.header)
                                         : c.method + " " + c.path + " HTTP/1.1\r\nHost: h\r\n" +
                                               c.header + "\r\n";
    auto r = client.request(raw, c.method == "HEAD");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->header("Server"), "EngineBridge");
    if (c.status == 501) continue;
    EXPECT_EQ(r->header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(r->header("Content-Length"), std::to_string(r->body.size()));
    if (!c.body.is_null()) {
      EXPECT_EQ(r->json(), c.body);
    }
  }
}

TEST_F(BridgeServerTest, BodyLengthsAndFramings) {
  echo_bot();
  const std::string head = token_header(*a1);
  // A body of exactly `n` bytes whose text the bot echoes.
  const std::string prefix = R"({"jid":"1@s.whatsapp.net","text":")", suffix = R"("})";
  auto body_of = [&](std::size_t n) {
    return prefix + std::string(n - prefix.size() - suffix.size(), 'a') + suffix;
  };
  struct Case {
    std::string name, raw;
    bool seen;        // the route saw the text
    bool keeps_open;  // the connection serves the next request
  } cases[] = {
      {"exactly the limit", raw_post("/internal/incoming", body_of(5'000'000), head), true, true},
      {"one byte over", raw_post("/internal/incoming", body_of(5'000'001), head), false, false},
      {"no length", "POST /internal/incoming HTTP/1.1\r\nHost: h\r\n" + head + "\r\n", false, true},
      {"zero length",
       "POST /internal/incoming HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n" + head + "\r\n",
       false, true},
      {"negative length",
       "POST /internal/incoming HTTP/1.1\r\nHost: h\r\nContent-Length: -5\r\n" + head +
           "\r\n{\"a\":1}",
       false, false},
      {"length not a number",
       "POST /internal/incoming HTTP/1.1\r\nHost: h\r\nContent-Length: 12x\r\n" + head +
           "\r\n{\"a\":1}",
       false, false},
      {"chunked",
       "POST /internal/incoming HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n" + head +
           "\r\n7\r\n{\"a\":1}\r\n0\r\n\r\n",
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BridgeClient client(bridge->port());
    auto r = client.request(c.raw);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(seen_text(r).size(), c.seen ? 5'000'000 - prefix.size() - suffix.size() : 0u);
    if (c.keeps_open) {
      EXPECT_FALSE(r->header("Connection"));
      auto next = client.request(raw_get("/internal/outgoing", head));
      ASSERT_TRUE(next);
      EXPECT_EQ(next->status, 200);
    } else {
      // Unread bytes are never taken for a new request.
      EXPECT_EQ(r->header("Connection"), "close");
      EXPECT_TRUE(client.closed());
    }
  }
}

TEST_F(BridgeServerTest, BodiesThatAreNoObjectAreEmptyMaps) {
  echo_bot();
  BridgeClient client(bridge->port());  // all on one connection: each body was read
  for (std::string body :
       {"[\"text\",1]", "42", "\"just text\"",
        "{\"jid\":\"1@s.whatsapp.net\",\"text\":\"\xff\xfe\"}", "{\"text\": broken"}) {
    SCOPED_TRACE(body);
    auto r = client.request(raw_post("/internal/incoming", body, token_header(*a1)));
    EXPECT_EQ(seen_text(r), "");
  }
  auto r = client.request(raw_post("/internal/incoming",
                                   R"({"jid":"1@s.whatsapp.net","text":"still here"})",
                                   token_header(*a1)));
  EXPECT_EQ(seen_text(r), "still here");
}

TEST_F(BridgeServerTest, RefusedTokenStillReadsTheBody) {
  BridgeClient client(bridge->port());
  std::string big = "{\"text\":\"" + std::string(1'000'000, 'b') + "\"}";
  auto r = client.request(raw_post("/internal/incoming", big, "X-Engine-Token: wrong\r\n"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  EXPECT_FALSE(r->header("Connection"));
  auto next = client.request(raw_get("/internal/outgoing", token_header(*a1)));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
}

TEST_F(BridgeServerTest, UrduAndEmojiGoOutAsUtf8WithTheirByteLength) {
  echo_bot();
  const std::string text = "آپ کا آرڈر تیار ہے 🎉";
  auto r = post("/internal/incoming", Json{{"jid", "92300@s.whatsapp.net"}, {"text", text}});
  ASSERT_TRUE(r);
  EXPECT_NE(r->body.find(text), std::string::npos) << r->body;
  EXPECT_EQ(r->body.find("\\u"), std::string::npos);
  EXPECT_EQ(r->header("Content-Length"), std::to_string(r->body.size()));
  EXPECT_EQ(seen_text(r), text);
}

TEST_F(BridgeServerTest, OnlyConnectedOneCountsAsConnected) {
  struct Case {
    std::string query;
    bool connected;
  } cases[] = {{"", false},
               {"?connected=0", false},
               {"?connected=true", false},
               {"?connected=", false},
               {"?connected=1", true},
               {"?connected=1&connected=0", true},
               {"?connected=&connected=1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    change(*a1, [](Json& d) {
      d["pending_outgoing_messages"] = Json::array();
      qv::queue_message(d, "923001234567@s.whatsapp.net", "hello");
    });
    auto r = get("/internal/outgoing" + c.query);
    ASSERT_TRUE(r);
    Json batch = r->json();
    EXPECT_EQ(batch["messages"].size(), c.connected ? 1u : 0u);
    EXPECT_EQ(doc()["pending_outgoing_messages"].size(), c.connected ? 0u : 1u);
  }
}

TEST_F(BridgeServerTest, TwoEnginesWorkOnlyOnTheirOwnAccounts) {
  std::mutex mu;
  std::set<std::pair<std::string, std::string>> seen;  // (account, jid)
  qv::BridgeBot bot;
  bot.handle_incoming = [&](const std::string& jid, const std::string&, const std::string&,
                            const std::string&, double) {
    std::lock_guard lock(mu);
    seen.emplace(qv::current_account().id(), jid);
    return Json{{"mark_read", false}, {"actions", Json::array()}};
  };
  qv::set_bridge_bot(bot);

  auto engine = [&](qv::Account* acc, const std::string& prefix) {
    BridgeClient client(bridge->port());
    for (int i = 0; i < 40; ++i) {
      Json msg = {{"jid", prefix + std::to_string(i) + "@lid"},
                  {"alt", {prefix + std::to_string(i) + "@s.whatsapp.net"}}};
      auto r = client.request(raw_post("/internal/incoming", msg.dump(), token_header(*acc)));
      ASSERT_TRUE(r && r->status == 200);
      Json lists = {
          {"lists", {{{"jid", prefix + std::to_string(i) + "@broadcast"}, {"ok", true}}}}};
      r = client.request(raw_post("/internal/broadcast-lists", lists.dump(), token_header(*acc)));
      ASSERT_TRUE(r && r->status == 200);
    }
  };
  std::thread t1(engine, a1.get(), "1000");
  std::thread t2(engine, a2.get(), "2000");
  t1.join();
  t2.join();

  ASSERT_EQ(seen.size(), 80u);
  for (const auto& [acc, jid] : seen) EXPECT_EQ(jid.substr(0, 4), acc == "a1" ? "1000" : "2000");
  for (auto [acc, prefix] : {std::pair{a1.get(), "1000"}, std::pair{a2.get(), "2000"}}) {
    Json d = doc(*acc);
    EXPECT_EQ(d["wa_broadcast_lists"].size(), 40u);
    for (const Json& l : d["wa_broadcast_lists"])
      EXPECT_EQ(l["jid"].get<std::string>().substr(0, 4), prefix);
    EXPECT_EQ(d["jid_alias"].size(), 40u);
    for (const auto& [k, v] : d["jid_alias"].items()) EXPECT_EQ(k.substr(0, 4), prefix);
  }
}

TEST_F(BridgeServerTest, FailingRoutesAnswer500AndLogAnEngineError) {
  BridgeClient client(bridge->port());
  auto r = client.request(
      raw_post("/internal/receipt", R"({"wa_id":"W1","status":"abc"})", token_header(*a1)));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  r = client.request(raw_post("/internal/broadcast-lists",
                              R"({"lists":[{"jid":"1@broadcast","ok":true},"x"]})",
                              token_header(*a1)));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_TRUE(doc()["wa_broadcast_lists"].empty());  // nothing of the failed merge was stored
  auto errors = lines("engine", "error");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("/internal/receipt"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("/internal/broadcast-lists"), std::string::npos) << errors[1];
  // The connection goes on serving.
  r = client.request(raw_get("/internal/outgoing", token_header(*a1)));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

TEST_F(BridgeServerTest, ChildProcessesInheritNoSockets) {
  BridgeClient client(bridge->port());  // a live connection besides the listener
  ASSERT_EQ(client.request(raw_get("/internal/outgoing", token_header(*a1)))->status, 200);
  qv::SpawnOptions opt;
  opt.capture_output = true;
  std::string err;
  auto child = qv::spawn_process({"/bin/sh", "-c", "ls -l /proc/$$/fd"}, opt, &err);
  ASSERT_TRUE(child) << err;
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(child->out_fd, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  ::close(child->out_fd);
  EXPECT_EQ(qv::wait_child(child->pid), 0);
  EXPECT_NE(out.find("0 ->"), std::string::npos) << out;
  EXPECT_EQ(out.find("socket:"), std::string::npos) << out;
}

TEST_F(BridgeServerTest, ProcessBridgeListensOnceAndPublishesItsPort) {
  EXPECT_FALSE(qv::engine_bridge_started());
  qv::start_engine_bridge();
  ASSERT_TRUE(qv::engine_bridge_started());
  const int port = qv::INTERNAL_PORT();
  EXPECT_GT(port, 0);
  EXPECT_EQ(port, qv::internal_port());
  qv::start_engine_bridge();  // once per process: a second call changes nothing
  EXPECT_EQ(qv::INTERNAL_PORT(), port);
  std::vector<std::string> starts;
  for (const auto& e : qv::log_book().entries_after("system", mark))
    if (e.source == "app") starts.push_back(e.message);
  EXPECT_EQ(starts, std::vector<std::string>{"Engine bridge listening on 127.0.0.1:" +
                                             std::to_string(port)});
  {
    BridgeClient c(static_cast<std::uint16_t>(port));
    auto r = c.request(raw_get("/internal/outgoing", token_header(*a2)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
  }
  qv::stop_engine_bridge();
  BridgeClient after(static_cast<std::uint16_t>(port));
  EXPECT_FALSE(after.connected());
}

// Short read timeouts, so slow clients are cut off quickly.
class BridgeSlowClientTest : public qvtest::BridgeFixture {
 protected:
  qv::HttpServerOptions options() override {
    auto o = qv::bridge_server_options();
    o.header_timeout = std::chrono::milliseconds(300);
    o.body_timeout = std::chrono::milliseconds(300);
    o.idle_timeout = std::chrono::milliseconds(300);
    return o;
  }
};

TEST_F(BridgeSlowClientTest, UnfinishedRequestsAreRefusedAndWriteNothing) {
  const std::string before = (qvtest::read_file(a1->dir / "bot_data.json") +
                              qvtest::read_file(a1->dir / "bot_data.json.journal"));
  {
    // A body that stops half way: 408, no route runs.
    BridgeClient c(bridge->port());
    std::string full =
        raw_post("/internal/broadcast-lists", R"({"lists":[{"jid":"1@broadcast","ok":true}]})",
                 token_header(*a1));
    ASSERT_TRUE(c.send(full.substr(0, full.size() - 10)));
    auto r = c.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 408);
    EXPECT_EQ(r->header("Connection"), "close");
    EXPECT_TRUE(c.closed());
  }
  {
    // Headers that never end.
    BridgeClient c(bridge->port());
    ASSERT_TRUE(c.send("POST /internal/incoming HTTP/1.1\r\nX-Engine-Token: " + a1->token()));
    auto r = c.read();
    if (r) {
      EXPECT_EQ(r->status, 408);
    }
    EXPECT_TRUE(c.closed());
  }
  {
    // A connection that never sends anything.
    BridgeClient c(bridge->port());
    EXPECT_TRUE(c.closed());
  }
  EXPECT_TRUE(bridge->server().wait_idle(std::chrono::seconds(5)));
  EXPECT_EQ((qvtest::read_file(a1->dir / "bot_data.json") +
             qvtest::read_file(a1->dir / "bot_data.json.journal")),
            before);
  EXPECT_TRUE(lines("activity", "info").empty());
}

}  // namespace

namespace {

// Any local user could open sockets that never send a request and so keep the
// engine out; near the cap such sockets make room after a short deadline.
TEST_F(BridgeServerTest, EngineGetsThroughWhileThreeHundredIdleSocketsAreOpen) {
  std::vector<std::unique_ptr<BridgeClient>> idle;
  for (int i = 0; i < 300; ++i) idle.push_back(std::make_unique<BridgeClient>(bridge->port()));
  // The engine retries a refused poll, as the 503's Retry-After asks.
  std::optional<BridgeReply> r;
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(qvtest::wait_for(
      [&] {
        r = get("/internal/outgoing");
        if (r && r->status == 503) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return r && r->status == 200;
      },
      std::chrono::seconds(15)));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(6));
  EXPECT_TRUE(r->json().is_object());
}

}  // namespace
