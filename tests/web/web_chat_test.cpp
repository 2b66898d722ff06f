// The customer chat after login: history, sending, clearing, the long poll, the
// chat store, the hub and the reply worker, over the website server and the real bot.
#include <filesystem>
#include <thread>

#include "base/log.hpp"
#include "engine/bridge.hpp"
#include "records/media.hpp"
#include "web/chat_fixture.hpp"

namespace {

using qv::Json;
using qvtest::RawReply;

// Logs a customer in over a small menu: r1 is a plain answer, and r2 has r3 below it, which makes
// r2 a sub-level. Tests use the session token for requests and the jid to look into the stored
// chat.
class WebChat : public qvtest::ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    acc->db().tx([](Json& d) {
      d["faqs"] = Json::array({Json{{"id", "r1"},
                                    {"parent", ""},
                                    {"question", "Prices"},
                                    {"answer", "Our prices"},
                                    {"emoji", "💰"}},
                               Json{{"id", "r2"},
                                    {"parent", ""},
                                    {"question", "Hours"},
                                    {"answer", "{result}"},
                                    {"emoji", "🕘"}},
                               Json{{"id", "r3"},
                                    {"parent", "r2"},
                                    {"question", "Weekdays"},
                                    {"answer", "9 to 5"},
                                    {"emoji", ""}}});
      d["settings"]["welcome_msg"] = "Welcome";
    });
    token = login(num(1));
    jid = jid_of(token);
  }
  // Puts n user messages with rising ts straight into the chat.
  void fill_chat(int n) {
    // The list replaces the whole chat and is written straight to the database, past
    // web_store_message. The ts values run from 1001 to 1000 + n, which the paging and polling
    // tests count on.
    acc->db().tx([&](Json& d) {
      Json list = Json::array();
      for (int i = 1; i <= n; ++i)
        list.push_back(Json{{"id", std::to_string(i)},
                            {"from", "user"},
                            {"text", "m"},
                            {"time", ""},
                            {"ts", 1000 + i}});
      d["web_chats"][jid] = list;
    });
  }
  Json history(std::string_view query = "") {
    auto r = get_as(token, "/api/history" + std::string(query));
    // EXPECT is used because ASSERT works only in functions returning void; a failed request
    // therefore yields an empty value.
    EXPECT_TRUE(r && r->status == 200);
    return r ? r->json() : Json();
  }
  RawReply send(const Json& body) {
    auto r = post("/api/send", body.dump(), as(token));
    EXPECT_TRUE(r);
    return r ? *r : RawReply{};
  }
  std::string token, jid;
};

TEST_F(WebChat, AnEmptyChatOpensWithTheMainMenuOnce) {
  // Two first loads at the same moment both find the chat empty, yet only one opening message may
  // be stored. The third load, after the joins, shows the result.
  std::vector<std::thread> loads;
  for (int i = 0; i < 2; ++i) loads.emplace_back([&] { history(); });
  for (auto& t : loads) t.join();
  auto h = history();
  ASSERT_EQ(h["messages"].size(), 1u);
  const auto& m = h["messages"][0];
  EXPECT_EQ(m["from"], "bot");
  EXPECT_EQ(m["text"], "");
  EXPECT_EQ(m["menu"]["header"], "Welcome");
  ASSERT_GE(m["menu"]["items"].size(), 2u);
  // An item's token is "#r:" followed by the rule's id. Its "sub" is false because no rule names
  // r1 as parent, while r3 makes it true for r2.
  EXPECT_EQ(m["menu"]["items"][0], (Json{{"n", 1},
                                         {"emoji", "💰"},
                                         {"question", "Prices"},
                                         {"token", "#r:r1"},
                                         {"sub", false},
                                         {"image", ""}}));
  EXPECT_EQ(m["menu"]["items"][1]["sub"], true);
  EXPECT_EQ(h["more"], false);
}

TEST_F(WebChat, TheClosedNoticeIsAddedAgainAfterTheCustomerWrites) {
  set({{"closure_on", true}, {"closure_web", true}, {"closure_msg", "We are closed"}});
  // The first load stores the notice and the next two find it already last. Once the customer has
  // written, it is no longer last, so the next load adds it again: notice, "hello", notice.
  EXPECT_EQ(history()["messages"].size(), 1u);
  EXPECT_EQ(history()["messages"].back()["text"], "We are closed");
  EXPECT_EQ(history()["messages"].size(), 1u);
  // web_store_message takes no account argument; the account bound here is the one it works on for
  // the rest of the scope.
  qv::using_account bind(acc.get());
  qv::web_store_message(jid, "user", "hello");
  auto h = history();
  ASSERT_EQ(h["messages"].size(), 3u);
  EXPECT_EQ(h["messages"][2]["text"], "We are closed");
}

// With ts 1001 to 1120 the first page is 1071 to 1120, the second 1021 to 1070 and the last 1001
// to 1020. The "before" bound is exclusive, so the oldest ts of one page asks for the next.
TEST_F(WebChat, HistoryPagesBackFiftyAtATime) {
  fill_chat(120);
  auto p1 = history();
  EXPECT_EQ(p1["messages"].size(), 50u);
  EXPECT_EQ(p1["more"], true);
  auto p2 = history("?before=" + std::to_string(p1["messages"][0]["ts"].get<long long>()));
  EXPECT_EQ(p2["messages"].size(), 50u);
  EXPECT_EQ(p2["more"], true);
  auto p3 = history("?before=" + std::to_string(p2["messages"][0]["ts"].get<long long>()));
  EXPECT_EQ(p3["messages"].size(), 20u);
  EXPECT_EQ(p3["more"], false);
  EXPECT_EQ(p3["messages"][0]["ts"], 1001);

  // A full page alone does not mean there is more: 50 messages leave nothing behind the page, 51
  // leave one.
  for (auto [n, more] : {std::pair{50, false}, std::pair{51, true}}) {
    fill_chat(n);
    EXPECT_EQ(history()["more"], more) << n;
  }
  struct Case {
    const char* before;
    std::size_t count;
  };
  // The chat now holds ts 1001 to 1051. Text that is not a whole number falls back to the newest
  // 50; reading "1e3" as 1000 or 1 would give none. Nothing is older than -5, and 1003 leaves 1001
  // and 1002.
  for (auto c : {Case{"abc", 50}, Case{"1e3", 50}, Case{"-5", 0},
                 Case{"999999999999999999999999999999", 50}, Case{"1003", 2}})
    EXPECT_EQ(history(std::string("?before=") + c.before)["messages"].size(), c.count) << c.before;
  EXPECT_EQ(chat(jid).size(), 51u);  // no path above stored an opening message
}

TEST_F(WebChat, SendStoresTheCutTextAndTheBotAnswers) {
  // The chat shows the display text, cut to 300 characters, in place of the text itself.
  auto r = send(Json{{"text", std::string(1500, 'a')}, {"display", std::string(400, 'b')}});
  EXPECT_EQ(r.json(), (Json{{"ok", true}}));
  // The bot answers on a worker after the request has returned, so the second message has to be
  // waited for.
  ASSERT_TRUE(qvtest::wait_for([&] { return chat(jid).size() >= 2; }));
  EXPECT_EQ(chat(jid)[0]["text"], std::string(300, 'b'));
  EXPECT_EQ(chat(jid)[0]["from"], "user");

  // Blank, null and false texts are answered with ok false, yet they still use up the sending
  // allowance.
  for (const Json& blank : {Json("   "), Json(nullptr), Json(false)})
    EXPECT_EQ(send(Json{{"text", blank}}).json(), (Json{{"ok", false}}));
  // 1 + 3 sends so far; the 21st within a minute is refused and stores nothing.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(send(Json{{"text", ""}}).status, 200);
  const auto before = chat(jid).size();
  auto refused = send(Json{{"text", "hi"}});
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.json()["message"], qv::tr("m_web_slow_down"));
  EXPECT_EQ(chat(jid).size(), before);
}

// A customer's text reaches the activity feed; its line breaks stay escaped there.
TEST_F(WebChat, ACustomerMessageWithALineBreakCannotForgeALogEntry) {
  // Entries are compared from this id on, so those of the login in SetUp stay out of the search.
  const auto mark = qv::log_book().last_id();
  send(Json{{"text", "hi\n1999-01-01 00:00:00 [INFO] [activity] Admin panel login: boss"}});
  // The needle holds a backslash followed by the letter n, the escaped form of the line break that
  // was sent.
  auto replied = [&] {
    for (const auto& e : qv::log_book().entries_after("activity", mark))
      if (e.message.find("hi\\n1999-01-01 00:00:00 [INFO]") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(qvtest::wait_for(replied));
  // The message may be logged under more than one kind, so raw line breaks are looked for in each
  // kind of log.
  for (auto kind : qv::LOG_KINDS)
    for (const auto& e : qv::log_book().entries_after(kind, mark))
      EXPECT_EQ(e.message.find_first_of("\r\n"), std::string::npos) << e.message;
}

// The first call empties the chat and the next nine find nothing to clear, yet they answer ok and
// count toward the limit of ten.
TEST_F(WebChat, ClearAnswersOkUntilItsLimit) {
  fill_chat(3);
  for (int i = 0; i < 10; ++i) {
    auto r = post("/api/chat/clear", "{}", as(token));
    EXPECT_EQ(r->json(), (Json{{"ok", true}})) << i;
  }
  EXPECT_TRUE(chat(jid).empty());
  EXPECT_EQ(post("/api/chat/clear", "{}", as(token))->status, 429);
}

TEST_F(WebChat, EveryRouteWantsASession) {
  for (auto path : {"/api/history", "/api/poll"}) {
    auto r = get(path, from());
    EXPECT_EQ(r->status, 401) << path;
    EXPECT_EQ(r->json(), (Json{{"ok", false}}));
  }
  // These two carry a session cookie with an unknown value, while the requests above carry none;
  // both must get 401.
  for (auto path : {"/api/send", "/api/chat/clear"})
    EXPECT_EQ(post(path, R"({"text":"x"})", from("Cookie: qel_web=nope\r\n"))->status, 401);
}

// Of ts 1001 to 1200 a poll returns at most the newest 150, so the first is 1051. With nothing new
// to send, it still answers at once if the browser's typing flag differs from the hub's, in either
// direction.
TEST_F(WebChat, APollAnswersAtOnceWhenTheBrowserIsBehindOrShowsOtherTyping) {
  fill_chat(200);
  auto r = get_as(token, "/api/poll?after=0");
  auto msgs = r->json()["messages"];
  EXPECT_EQ(msgs.size(), 150u);
  EXPECT_EQ(msgs[0]["ts"], 1051);
  EXPECT_EQ(r->json()["typing"], false);

  const std::string newest = "/api/poll?after=1200";
  EXPECT_EQ(get_as(token, newest + "&typing=1")->json(),
            (Json{{"ok", true}, {"messages", Json::array()}, {"typing", false}}));
  {
    qv::using_account bind(acc.get());
    qv::HUB().push(jid, Json{{"type", "typing"}});
  }
  EXPECT_EQ(get_as(token, newest + "&typing=0")->json()["typing"], true);
}

TEST_F(WebChat, AWaitingPollWakesForItsCustomerOnlyAndEndsOnLogout) {
  // The current timings are copied first, so only the two poll values change.
  qv::WebChatTimings t = qv::web_chat_timings();
  t.poll_hold = 3;
  t.poll_step = 0.3;
  qv::set_web_chat_timings(t);
  fill_chat(1);
  auto* server = site().server();

  // Another customer's message wakes nothing for this one: the poll runs to its deadline.
  std::string other = login(num(2));
  std::optional<RawReply> waited;
  std::thread poll([&] { waited = get_as(token, "/api/poll?after=1001"); });
  // The count of parked requests shows that the poll is truly waiting. Without this, a message
  // stored too early would be found on arrival and no wake-up would be tested.
  ASSERT_TRUE(qvtest::wait_for([&] { return server->parked_requests() == 1; }));
  {
    qv::using_account bind(acc.get());
    qv::web_store_message(jid_of(other), "bot", "for the other one");
  }
  // Then this customer's own message answers it at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(waited);
  {
    qv::using_account bind(acc.get());
    qv::web_store_message(jid, "bot", "for you");
  }
  // The result belongs to the poll thread until it has been joined; its content is checked only
  // after that.
  poll.join();
  ASSERT_TRUE(waited);
  EXPECT_EQ(waited->json()["messages"].size(), 1u);
  EXPECT_EQ(waited->json()["messages"][0]["text"], "for you");

  // A logout in another tab ends the waiting poll with 401 at its next look.
  const auto newest = std::to_string(chat(jid).back()["ts"].get<long long>());
  std::thread poll2([&] { waited = get_as(token, "/api/poll?after=" + newest); });
  ASSERT_TRUE(qvtest::wait_for([&] { return server->parked_requests() == 1; }));
  post("/api/auth/logout", "{}", as(token));
  poll2.join();
  EXPECT_EQ(waited->status, 401);
}

// Blocking must act on what is already open: the sessions go and the parked poll ends with 401. A
// new login is then denied for as long as the block lasts.
TEST_F(WebChat, BlockingEndsTheSessionsAndAWaitingPoll) {
  std::optional<RawReply> waited;
  fill_chat(1);
  std::thread poll([&] { waited = get_as(token, "/api/poll?after=1001"); });
  ASSERT_TRUE(qvtest::wait_for([&] { return site().server()->parked_requests() == 1; }));
  {
    qv::using_account bind(acc.get());
    auto res = qv::svc_web_block(jid, true);
    EXPECT_EQ(res.message, qv::tr("m_web_blocked"));
  }
  poll.join();
  EXPECT_EQ(waited->status, 401);
  EXPECT_TRUE(acc->db().read([](const Json& d) { return d["web_sessions"].empty(); }));
  EXPECT_EQ(ask(num(1)).json()["message"], qv::tr("m_web_denied"));
  {
    qv::using_account bind(acc.get());
    qv::svc_web_block(jid, false);
  }
  // Lifting the block does not bring the deleted session back; the customer has to log in again.
  EXPECT_EQ(get_as(token, "/api/history")->status, 401);
}

TEST_F(WebChat, ABotReplyOfTextAndMenuStoresBothAndCountsThem) {
  qv::using_account bind(acc.get());
  // The counter is kept per day, so the test looks at its growth and not at its absolute value.
  auto count = [&] {
    return acc->db().read(
        [](const Json& d) { return qv::day_stat(d, qv::stats_day(), "web_replies"); });
  };
  const auto before = count();
  qv::web_handle_text(jid, "r2");  // a rule with a sub-level: its answer, then its menu
  // The reply is made on a worker; its counter going up shows that the answer is in the chat.
  ASSERT_TRUE(qvtest::wait_for([&] { return count() > before; }));
  auto c = chat(jid);
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[0]["from"], "user");
  EXPECT_EQ(c.back()["from"], "bot");
  std::int64_t bots = 0;
  for (const auto& m : c) bots += m["from"] == "bot";
  // The growth must equal the number of bot messages, so an answer followed by a menu counts as
  // two.
  EXPECT_EQ(count() - before, bots);
  for (std::size_t i = 1; i < c.size(); ++i) EXPECT_GT(c[i]["ts"], c[i - 1]["ts"]);
}

// A voice message without text goes to a transcriber that throws. The customer still gets the
// configured "not found" text, and the exception ends up as one line in the error log.
TEST_F(WebChat, AFailingReplyStoresTheNotUnderstoodText) {
  qv::using_account bind(acc.get());
  qv::set_voice_transcriber(
      [](const std::string&) -> qv::VoiceTranscript { throw std::runtime_error("speech broke"); });
  qvtest::write_file(qv::media_dir() / "v1.ogg", "ogg");
  qv::web_handle_text(jid, "", "", "v1.ogg");
  // Exactly two messages are expected, the voice message and the fallback text.
  ASSERT_TRUE(qvtest::wait_for([&] { return chat(jid).size() == 2; }));
  qv::set_voice_transcriber({});
  EXPECT_EQ(chat(jid)[0]["audio"], "/api/media/v1.ogg");
  EXPECT_EQ(chat(jid)[1]["text"],
            acc->db().read([](const Json& d) { return qv::setting(d, "not_found_msg"); }));
  EXPECT_EQ(lines("web", "error"), (std::vector<std::string>{"Website reply error: speech broke"}));
}

// ---- the store and the hub on their own

TEST_F(WebChat, ConcurrentStoresGetStrictlyRisingTsAndTheChatKeepsThreeHundred) {
  // Eight threads store 100 messages each, 800 in all, of which 300 stay. Messages stored within
  // the same millisecond must still get different, rising ts values.
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&] {
      // Each thread binds the account for itself before it stores anything.
      qv::using_account bind(acc.get());
      for (int i = 0; i < 100; ++i) qv::web_store_message(jid, "user", "x");
    });
  for (auto& t : ts) t.join();
  auto c = chat(jid);
  ASSERT_EQ(c.size(), 300u);
  // ASSERT ends the test at the first pair out of order instead of reporting up to 299 of them.
  for (std::size_t i = 1; i < c.size(); ++i) ASSERT_GT(c[i]["ts"], c[i - 1]["ts"]);
}

TEST_F(WebChat, AStoredMessageKeepsOnlyWhatWasGivenWithinItsLimits) {
  qv::using_account bind(acc.get());
  Json buttons = Json::array();
  // Six buttons exceed the limit of four, the labels of 50 exceed 40, and "send" is a number that
  // must be stored as text. The second button then loses its label and must come out with an empty
  // one.
  for (int i = 0; i < 6; ++i) buttons.push_back(Json{{"label", std::string(50, 'l')}, {"send", i}});
  buttons[1].erase("label");
  auto m = qv::web_store_message(jid, "bot", std::string(5000, 'x'), Json::object(), "p.png",
                                 "v.ogg", buttons);
  std::vector<std::string> keys;
  for (const auto& [k, v] : m.items()) keys.push_back(k);
  // The empty menu object passed in leaves no "menu" key. The list is compared in order, so "ts"
  // has to come last.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "from", "text", "time", "buttons", "image",
                                            "audio", "ts"}));
  EXPECT_EQ(m["text"].get<std::string>().size(), 4000u);
  EXPECT_EQ(m["buttons"].size(), 4u);
  EXPECT_EQ(m["buttons"][0], (Json{{"label", std::string(40, 'l')}, {"send", "0"}}));
  EXPECT_EQ(m["buttons"][1]["label"], "");
  // Images and audio get different path prefixes because separate routes serve them, and the audio
  // route asks for a session.
  EXPECT_EQ(m["image"], "/media/p.png");
  EXPECT_EQ(m["audio"], "/api/media/v.ogg");
  auto plain = qv::web_store_message(jid, "user", "hi", Json(), "", "", Json::array());
  EXPECT_FALSE(plain.contains("buttons") || plain.contains("menu") || plain.contains("image"));
  // The returned message is the stored one, ts included, so a caller can use it without reading
  // the chat again.
  EXPECT_EQ(chat(jid).back(), plain);
}

TEST_F(WebChat, ThePurgeKeepsTheConfiguredDays) {
  // The clock stands still, so an age of exactly 30 days does not slip past the limit while the
  // cases run.
  qv::PinnedClock clock(qv::make_utc(2026, 6, 1));
  const std::int64_t now = qv::now_ms(), day = 86400000;
  struct Case {
    Json keep;
    std::int64_t age_days;
    bool kept;
  };
  // Zero and negative settings keep chats for good. A chat exactly as old as the limit stays and
  // one a day older goes. A value that is not a number behaves as 30 would in both cases, and 5000
  // is held to 3650.
  for (auto c : {Case{0, 100000, true}, Case{30, 30, true}, Case{30, 31, false},
                 Case{"abc", 31, false}, Case{"abc", 29, true}, Case{5000, 3650, true},
                 Case{5000, 3651, false}, Case{-4, 100000, true}}) {
    Json d{{"settings", {{"web_chat_keep_days", c.keep}}},
           {"web_chats",
            {{"a", Json::array({Json{{"ts", now - c.age_days * day}}})},
             {"b", Json::array({Json{{"ts", now}}})}}}};
    const bool changed = qv::web_chats_purge(d);
    // The return value tells whether anything was removed. A chat left without messages loses its
    // key as well, while the recent chat beside it is untouched.
    EXPECT_EQ(changed, !c.kept) << c.keep.dump() << " " << c.age_days;
    EXPECT_EQ(d["web_chats"].contains("a"), c.kept);
    EXPECT_EQ(d["web_chats"]["b"].size(), 1u);
  }
}

TEST_F(WebChat, TypingMarksEndOnABotMessageOrAfterEightSeconds) {
  qv::PinnedClock clock(qv::make_utc(2026, 6, 1));
  // A hub of its own keeps the marks apart from those of the shared HUB().
  qv::ChatHub hub;
  EXPECT_FALSE(hub.is_typing("a"));
  hub.push("a", Json{{"type", "typing"}});
  EXPECT_TRUE(hub.is_typing("a"));
  EXPECT_FALSE(hub.is_typing("b"));
  // Only the bot's message ends the mark; the customer writing on leaves it in place.
  hub.push("a", Json{{"type", "message"}, {"message", {{"from", "user"}}}});
  EXPECT_TRUE(hub.is_typing("a"));
  hub.push("a", Json{{"type", "message"}, {"message", {{"from", "bot"}}}});
  EXPECT_FALSE(hub.is_typing("a"));

  hub.push("a", Json{{"type", "typing"}});
  clock.advance(std::chrono::seconds(5));
  // A repeated mark starts the eight seconds again: at 7999 ms after it, 12999 ms after the first,
  // typing still shows. One millisecond later, at exactly 8000, it does not.
  hub.push("a", Json{{"type", "typing"}});
  clock.advance(std::chrono::milliseconds(7999));
  EXPECT_TRUE(hub.is_typing("a"));
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(hub.is_typing("a"));
  // A run-out mark goes with the next push of anyone.
  hub.push("b", Json{{"type", "blocked"}});
  EXPECT_EQ(hub.marks(), 0u);
}

}  // namespace

namespace {

TEST_F(WebChat, MediaFilesAreServedOnlyToWhoMayHaveThem) {
  namespace fs = std::filesystem;
  // The lambda limits the account binding to this one call.
  const fs::path dir = [&] {
    qv::using_account bind(acc.get());
    return qv::media_dir();
  }();
  for (auto name : {"logo.png", "rule.JPG", "other.png", "mine.ogg", "theirs.ogg", "x.bin"})
    qvtest::write_file(dir / name, std::string("data-") + name);
  set({{"bot_logo", "logo.png"}});
  // The logo and the images used by rules are what /media/ serves without a session; other.png is
  // used by neither and stays hidden.
  acc->db().tx([](Json& d) { d["faqs"][0]["image"] = "rule.JPG"; });
  std::string other = login(num(2));
  {
    qv::using_account bind(acc.get());
    // A voice file is tied to a customer by a message in that customer's chat, so the two files
    // have different owners.
    qv::web_store_message(jid, "user", "", Json(), "", "mine.ogg");
    qv::web_store_message(jid_of(other), "user", "", Json(), "", "theirs.ogg");
  }
  struct Case {
    std::string path;
    bool with_session;
    int status;
    const char* type;
  };
  const std::string long_name(121, 'a');
  // The refused paths cover a different letter case, an encoded "../", a leading dot, a name of
  // 121 characters before any ending, and an encoded zero byte. A query string does not take part
  // in the lookup.
  for (const auto& c : std::vector<Case>{
           {"/media/logo.png", false, 200, "image/png"},
           {"/media/logo.png?v=2", false, 200, "image/png"},
           {"/media/Logo.png", false, 404, nullptr},
           {"/media/rule.JPG", false, 200, "image/jpeg"},
           {"/media/other.png", false, 404, nullptr},
           {"/media/%2e%2e%2fbot_data.json", false, 404, nullptr},
           {"/media/.logo.png", false, 404, nullptr},
           {"/media/" + long_name, false, 404, nullptr},
           {"/media/logo.png%00", false, 404, nullptr},
           {"/api/media/mine.ogg", true, 200, "audio/ogg"},
           {"/api/media/mine.ogg", false, 404, nullptr},
           {"/api/media/theirs.ogg", true, 404, nullptr},
           {"/api/media/logo.png", true, 404, nullptr},
       }) {
    auto r = c.with_session ? get_as(token, c.path) : get(c.path, from());
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    // Another customer's file gets the same 404 and body as a missing one, so the answer does not
    // reveal that it exists.
    if (c.status == 404) {
      EXPECT_EQ(r->body, "Not found") << c.path;
      continue;
    }
    EXPECT_EQ(r->header("Content-Type"), c.type) << c.path;
    // Public images may stay in the browser's cache for an hour; voice files depend on the session
    // and must not be stored.
    EXPECT_EQ(r->header("Cache-Control"),
              c.path.starts_with("/media/") ? "private, max-age=3600" : "no-store")
        << c.path;
    EXPECT_TRUE(r->body.starts_with("data-")) << c.path;
  }
}

}  // namespace
