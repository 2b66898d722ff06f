// Message intake, the reply record, the entry gates and the repeat filter.
#include <algorithm>
#include <system_error>

#include "bot/bot_fixture.hpp"
#include "store/database.hpp"

using namespace qvtest;
using qv::Json;

namespace {

// Adds nothing to BotFixture. The name of its own keeps the tests that need a running bot and its
// document apart from the ReplyRecord tests, which call plain functions and need neither.
class Intake : public BotFixture {};

// Callers take `last_id()` before they act and pass it here, so lines that other steps wrote to
// the shared log book earlier are not counted.
std::vector<qv::LiveLogEntry> activity_since(std::int64_t id) {
  return qv::log_book().entries_after("activity", id);
}

}  // namespace

// Compares the dumped text, so the order of the fields matters as well as their names and values:
// a renamed, added or moved field fails here.
TEST(ReplyRecord, BuildersWriteExactlyTheirFields) {
  Json s = qv::send_action("j", "hi");
  EXPECT_EQ(s.dump(), R"({"type":"send","jid":"j","text":"hi","typing":0})");
  Json i = qv::image_action("j", "/m/a.png", "cap");
  EXPECT_EQ(
      i.dump(),
      R"({"type":"image","jid":"j","file":"/m/a.png","caption":"cap","typing":0,"menu":false})");
  // The note is written as `_note` and the follow-up task as the pair `_after`. An empty action
  // list still appears as `[]`.
  ReplyResult r;
  r.mark_read = true;
  r.note = "n";
  r.after = qv::AfterTask{"send_all", "x"};
  EXPECT_EQ(r.to_json().dump(),
            R"({"mark_read":true,"actions":[],"_note":"n","_after":["send_all","x"]})");
}

// Votes are trimmed and lowercased, and a token without its `#` gets one. The refusals mark the
// limits: `d:7` passes but `d:123` does not, an overlong `r:` id gives nothing, and neither does
// the unlisted letter `q`. A bare number such as `3` stays plain text, so it acts like a typed
// choice.
TEST(ReplyRecord, PollVotesBecomeTokens) {
  struct Case {
    const char* vote;
    std::optional<std::string> text;
  } cases[] = {{"menu", "menu"},
               {" MENU ", "menu"},
               {"r:abc123", "#r:abc123"},
               {"#r:abc123", "#r:abc123"},
               {"d:7", "#d:7"},
               {"d:123", std::nullopt},
               {"r:aaaaaaaaaaaaaaaaa", std::nullopt},
               {"q", std::nullopt},
               {"3", "3"},
               {"b", "#b"},
               {"#s", "#s"}};
  for (const auto& c : cases) EXPECT_EQ(qv::poll_vote_text(c.vote), c.text) << c.vote;
}

TEST_F(Intake, ChatsThatNeverReachTheChain) {
  std::int64_t log_id = qv::log_book().last_id();
  // An empty id, a group, the status feed and a newsletter are turned away before anything is
  // counted, which is why both the `incoming` counter and the activity log must stay untouched
  // below.
  for (std::string jid : {"", "1203@g.us", "status@broadcast", "1234@newsletter"}) {
    ReplyResult r = msg("hi", jid);
    EXPECT_FALSE(r.mark_read) << jid;
    EXPECT_TRUE(r.actions.empty()) << jid;
  }
  EXPECT_EQ(stat("incoming"), 0);
  EXPECT_TRUE(activity_since(log_id).empty());
}

// Runs the chain directly instead of going through `msg`, because the intake removes the note from
// the result and the note is part of what is checked. A blocked sender is not counted at all,
// while a message that arrives with the bot off still raises `incoming`, and `voice` too if it
// carries audio.
TEST_F(Intake, EntryGates) {
  edit([](Json& d) { d["blocked_users"] = Json::array({OTHER}); });
  struct Case {
    const char* name;
    std::string jid, text, audio;
    bool bot_on;
    bool mark_read;
    std::optional<std::string> note;
    int incoming, voice;
  } cases[] = {
      {"blocked", OTHER, "hello", "", true, false, "Ignored (blocked)", 0, 0},
      {"empty", CUST, "", "", true, false, std::nullopt, 0, 0},
      {"bot off", CUST, "hello", "", false, false, std::nullopt, 1, 0},
      {"bot off voice", CUST, "", "v1.ogg", false, false, std::nullopt, 1, 1},
  };
  for (const auto& c : cases) {
    set("bot_enabled", c.bot_on);
    set("mark_as_read", true);
    // The counters keep growing from case to case, so each case is judged by the difference and
    // not by the total.
    const std::int64_t in0 = stat("incoming"), v0 = stat("voice");
    ReplyResult r = brain->run_decision_chain(c.jid, c.text, "", "whatsapp", c.audio, 3.0);
    // `mark_as_read` was switched on just above, so a false value here comes from the gate and not
    // from the setting.
    EXPECT_EQ(r.mark_read, c.mark_read) << c.name;
    EXPECT_TRUE(r.actions.empty()) << c.name;
    EXPECT_EQ(r.note, c.note) << c.name;
    EXPECT_EQ(stat("incoming") - in0, c.incoming) << c.name;
    EXPECT_EQ(stat("voice") - v0, c.voice) << c.name;
  }
}

TEST_F(Intake, BlockedSenderIsLoggedWithItsNote) {
  edit([](Json& d) { d["blocked_users"] = Json::array({CUST}); });
  std::int64_t log_id = qv::log_book().last_id();
  ReplyResult r = msg("hello");
  // The note moves from the reply into the activity line: the log gets "Ignored (blocked)"
  // followed by the sender's name and the quoted text, and the caller sees no note.
  EXPECT_FALSE(r.note.has_value());  // taken out by the intake
  auto lines = activity_since(log_id);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "Ignored (blocked): Ali \"hello\"");
}

// The quoted text is cut after 60 characters: 60 are shown whole, 61 become 60 plus three dots. A
// voice message without text gets a fixed mark, and a website visitor without a name is shown by
// the part of the chat id before the `@`.
TEST_F(Intake, ActivityLineShortensAndMarksVoice) {
  struct Case {
    std::string text, audio, name, channel, jid, line;
  } cases[] = {
      {std::string(60, 'x'), "", "Ali", "whatsapp", CUST,
       "Replied to Ali: \"" + std::string(60, 'x') + "\""},
      {std::string(61, 'y'), "", "Ali", "whatsapp", CUST,
       "Replied to Ali: \"" + std::string(60, 'y') + "...\""},
      {"", "v.ogg", "Ali", "whatsapp", CUST, "Replied to Ali: \"🎤 (voice)\""},
      {"menu", "", "", "web", "web-abc@x", "Replied to [website] web-abc: \"menu\""},
  };
  for (const auto& c : cases) {
    std::int64_t log_id = qv::log_book().last_id();
    // `&c - cases` is the index of the case, giving 0, 1000, 2000 and 3000 seconds. It works
    // because `c` is a reference into the array; a copy would make the subtraction meaningless.
    at(1000.0 * (&c - cases));  // fresh repeat windows
    ReplyResult r = msg(c.text, c.jid, c.channel, c.audio, 2.0, c.name);
    ASSERT_FALSE(r.actions.empty()) << c.line;
    auto lines = activity_since(log_id);
    ASSERT_FALSE(lines.empty()) << c.line;
    // Looks at the newest line, since the same message may have written others before it.
    EXPECT_EQ(lines.back().message, c.line);
  }
}

TEST_F(Intake, LooseFieldsAndBadTextNeverBreakTheDoor) {
  // A transport's JSON: null text, a number as text, a voice length that is no number.
  ReplyResult r = brain->handle_incoming_value(CUST, nullptr, nullptr, nullptr, nullptr, "x");
  EXPECT_TRUE(r.actions.empty());
  EXPECT_FALSE(r.mark_read);
  // The number 1 is handled as the typed text "1".
  r = brain->handle_incoming_value(CUST, 1, 42, nullptr, nullptr, nullptr);
  EXPECT_EQ(texts(r), "A: Prices");  // "1" picks the first entry
  // Invalid UTF-8 and a very long text are answered like any other text.
  r = msg("\xff\xfe menu \xc3");
  EXPECT_FALSE(r.actions.empty());
  r = msg(std::string(200000, 'a'));
  EXPECT_EQ(r.actions.size(), 1u);
  // The customer's lock is free again afterwards.
  auto lock = brain->customer_lock(CUST);
  // `customer_lock` hands out the same lock object for the same chat id, so a lock left held by
  // one of the messages above would show up here.
  EXPECT_TRUE(lock->try_lock());
  lock->unlock();
}

TEST_F(Intake, FailureGivesTheNotUnderstoodReplyAndLeavesTheDocument) {
  // A menu builder that fails after the counters were raised in the transaction.
  struct Failing : qv::StandInMenus {
    using StandInMenus::StandInMenus;
    // Throws when the menu is being built, at which point the transaction has already changed the
    // document in memory. That makes the undo observable.
    qv::Actions menu_actions(Json&, const std::string&, std::int64_t) override {
      throw std::runtime_error("menu broke");
    }
  };
  // Takes the current parts and swaps the menus alone, so everything else the message passes
  // through stays as the fixture set it up.
  qv::BotParts p = brain->parts();
  p.menus = std::make_shared<Failing>(*brain);
  brain->set_parts(p);
  // Reads the database file and its journal together, because a save could show up in either one.
  // Comparing the bytes also catches a write that leaves the document's meaning unchanged.
  auto disk = [&] { return read_file(acc->db().path()) + read_file(acc->db().journal_path()); };
  const std::string before = disk();
  const Json doc_before = doc();
  std::int64_t log_id = qv::log_book().last_id();

  ReplyResult r = msg("menu");
  ASSERT_EQ(r.actions.size(), 1u);
  EXPECT_FALSE(r.mark_read);
  // The apology has a typing time of 0, and the message is not marked as read.
  EXPECT_EQ(r.actions[0], qv::send_action(CUST, setting_text("not_found_msg"), 0));
  EXPECT_EQ(doc(), doc_before);  // incoming and last_seen undone in memory
  EXPECT_EQ(disk(), before);
  auto errors = qv::log_book().entries_after("error", log_id);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().message,
            "Reply error (customer gets the 'not understood' message): menu broke");
}

// A reply whose save fails still gets the "not understood" answer, but the
// failure is the store's to log (once per spell), not one line per message.
TEST_F(Intake, AFailedSaveIsNotLoggedAgainPerMessage) {
  // Throws a disk-full error at the "appended" step of a save, so the reply itself is built
  // normally and the failure comes from storing it.
  qv::Database::set_save_step_hook([](std::string_view s) {
    if (s == "appended") throw std::system_error(ENOSPC, std::generic_category(), "cannot write");
  });
  std::int64_t log_id = qv::log_book().last_id();
  for (int i = 0; i < 3; ++i) {
    ReplyResult r = msg("menu");
    ASSERT_EQ(r.actions.size(), 1u);
    EXPECT_EQ(r.actions[0], qv::send_action(CUST, setting_text("not_found_msg"), 0));
  }
  // The hook belongs to the class and not to one database, so it has to be taken out again or it
  // would go on failing saves elsewhere.
  qv::Database::set_save_step_hook({});
  std::vector<std::string> errors;
  for (const auto& e : qv::log_book().entries_after("error", log_id))
    errors.push_back(e.source + ": " + e.message);
  ASSERT_EQ(errors.size(), 1u) << errors[0] << " / " << errors[1];
  // `rfind(prefix, 0)` tests for a prefix. The `db: ` source shows that the store wrote this
  // single line, although three messages failed.
  EXPECT_EQ(errors[0].rfind("db: Saving bot_data.json of ", 0), 0u) << errors[0];
}

// A message's transaction run inside another one (as a caller holding the store
// would): after any earlier failed save, a message whose reply fails takes back
// only its own changes; and an outer transaction that fails takes back what the
// message saved inside it.
TEST_F(Intake, AMessageInsideAFailingTransactionLeavesNoPartBehind) {
  // The counter is held by a shared pointer so that copies of the hook count together. A negative
  // value makes every append fail; with 1, the first append throws and the one after it goes
  // through.
  auto fail_appends = [](std::shared_ptr<int> left) {
    qv::Database::set_save_step_hook([left](std::string_view s) {
      if (s == "appended" && (*left < 0 || (*left)-- > 0))
        throw std::system_error(ENOSPC, std::generic_category(), "cannot write");
    });
  };
  // A failed save earlier in the store's life.
  fail_appends(std::make_shared<int>(1));
  // Leaves a failed save in the store's past. The checks further down would notice if a later undo
  // went back to a state remembered from this point.
  EXPECT_THROW(acc->db().tx([](Json& d) { d["spam_delay"] = 99; }), qv::SaveFailed);
  qv::Database::set_save_step_hook({});

  {
    struct Failing : qv::StandInMenus {
      using StandInMenus::StandInMenus;
      qv::Actions menu_actions(Json&, const std::string&, std::int64_t) override {
        throw std::runtime_error("menu broke");
      }
    };
    qv::BotParts kept = brain->parts();
    qv::BotParts p = kept;
    p.menus = std::make_shared<Failing>(*brain);
    brain->set_parts(p);
    // The message opens its own transaction inside this one. Its failure must restore the document
    // as it stood when the message began, with 13 already in it, and not as it was last saved.
    acc->db().tx([&](Json& d) {
      d["spam_delay"] = 13;
      ReplyResult r = msg("menu");
      ASSERT_EQ(r.actions.size(), 1u);
      EXPECT_EQ(r.actions[0], qv::send_action(CUST, setting_text("not_found_msg"), 0));
      EXPECT_EQ(d["spam_delay"], 13) << "the failed reply took the outer change with it";
    });
    // The cases below need replies that work, so the fixture's own parts go back in.
    brain->set_parts(kept);
    EXPECT_EQ(doc()["spam_delay"], 13);
    // The outer transaction still commits after the inner failure, so 13 must be on disk as well
    // as in memory.
    EXPECT_EQ(file()["spam_delay"], 13);
  }

  // Each case lets the message save successfully and then makes the outer transaction fail. What
  // differs is whether the append that takes the message's part back from the disk succeeds.
  struct Case {
    const char* what;
    int failures;      // appends that fail from the outer's own save on (-1: all)
    bool body_throws;  // the outer block throws instead of saving
    bool kept;         // the caller hears that the message's part stayed saved
  };
  const Case cases[] = {
      {"the outer's save fails", 1, false, false},
      {"the outer's save and its take-back fail", -1, false, true},
      {"the outer block throws, its take-back fails", -1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Json before = doc();
    // Memory and disk have to agree at the start, otherwise the comparisons with `before` would
    // prove nothing about the file.
    ASSERT_EQ(file(), before);
    bool heard_kept = false;
    try {
      acc->db().tx([&](Json& d) {
        d["spam_delay"] = 21;
        msg("Prices");  // saves inside, carrying the outer's change so far
        // The inner save has written the whole document, including the outer change to 21,
        // although the outer block has not finished. This is what must be taken back later.
        EXPECT_EQ(file()["spam_delay"], 21);
        // Changed after the message's save, so the outer block holds something unsaved when the
        // appends begin to fail.
        d["delay_seconds"] = 8;
        // Installed after the message on purpose: earlier, it would make the inner save fail and
        // there would be nothing to take back.
        fail_appends(std::make_shared<int>(c.failures));
        if (c.body_throws) throw std::runtime_error("the block fails");
      });
      ADD_FAILURE() << "the transaction succeeded";
    } catch (const qv::SaveFailed& e) {
      // `inner_kept` tells the caller that the message's part is still stored. In the third case
      // this exception arrives in place of the one the block threw, because the failed take-back
      // is the more important news.
      heard_kept = e.inner_kept;
    } catch (const std::runtime_error& e) {
      // The block's own exception may come through unchanged only if nothing stayed behind.
      EXPECT_FALSE(c.kept) << e.what();
    }
    qv::Database::set_save_step_hook({});
    EXPECT_EQ(heard_kept, c.kept);
    // Whatever was said is what memory and the disk hold.
    EXPECT_EQ(doc(), file());
    // When the part was kept, memory still holds it and differs from `before`, so the full
    // comparison applies to the clean undo alone.
    if (!c.kept) {
      EXPECT_EQ(doc(), before);
    }
    // The next change takes back what stayed.
    set("bot_name", c.what);
    // With the hook gone, the save of `bot_name` succeeds and carries the postponed take-back,
    // which brings the delay and the message's counters back to their old values.
    EXPECT_EQ(doc()["spam_delay"], before["spam_delay"]);
    EXPECT_EQ(doc()["stats"], before["stats"]) << "the message's counters stayed";
    EXPECT_EQ(file(), doc());
  }
}

TEST_F(Intake, ReplyAndCountersReachTheFileTogether) {
  set("complaints_enabled", true);
  // This token opens the complaint question, and the next text is stored as the complaint. Both
  // messages are answered, hence two `incoming` and two `replies`.
  msg("#c");
  msg("The tap in room 4 leaks");
  // Reads the stored file and not the document in memory, so the counters and the complaint must
  // really have been saved.
  Json f = file();
  Json day = f["stats"][qv::stats_day()];
  EXPECT_EQ(day["incoming"], 2);
  EXPECT_EQ(day["replies"], 2);
  ASSERT_EQ(f["complaints"].size(), 1u);
  EXPECT_EQ(f["complaints"][0]["text"], "The tap in room 4 leaks");
}

TEST_F(Intake, WebsiteRepliesHaveNoTypingTime) {
  // A delay other than 0 is needed to tell the two channels apart: WhatsApp passes the 9 on as
  // typing time, the website gets 0.
  edit([](Json& d) { d["delay_seconds"] = 9; });
  EXPECT_EQ(msg("Prices").actions.at(0)["typing"], 9);
  EXPECT_EQ(web("Prices").actions.at(0)["typing"], 0);
}

// ---- repeat filter ------------------------------------------------------------

TEST_F(Intake, RepeatWindowRunsFromTheLastAcceptedCopy) {
  // With a window of 15 seconds, the copy accepted at 0 blocks the one at 10, which also shows
  // that case is ignored. The refused copy does not extend the window: counted from 10 it would
  // last until 25, yet 16 is answered. From 16 it ends at 31, so 30.999 is refused and 31 exactly
  // is accepted.
  struct Step {
    double at;
    const char* text;
    bool answered;
  } steps[] = {
      {0, "prices", true},       {10, "Prices", false}, {16, "prices", true},
      {30.999, "prices", false}, {31, "prices", true},  {40, "other words", true},
  };
  for (const auto& s : steps) {
    at(s.at);
    ReplyResult r = msg(s.text);
    EXPECT_EQ(!r.actions.empty(), s.answered) << s.at;
    // A refused repeat is still marked as read, so the reply's actions are what tell the two
    // outcomes apart.
    EXPECT_TRUE(r.mark_read) << s.at;
  }
  EXPECT_EQ(stat("spam"), 2);
  EXPECT_EQ(stat("replies"), 4);
}

TEST_F(Intake, RepeatIsLoggedForTheSpamList) {
  const std::string long_text = "Hello " + std::string(600, 'Z');
  set("mark_as_read", false);
  msg(long_text);
  // Calls the chain directly to see the "Spam ignored" note. The repeat follows the `mark_as_read`
  // setting, which is off here.
  ReplyResult r = brain->run_decision_chain(CUST, long_text, "Ali W", "whatsapp", "", 0.0);
  EXPECT_EQ(r.note, "Spam ignored");
  EXPECT_FALSE(r.mark_read);
  msg("Hi there", OTHER, "whatsapp", "", 0, "Sara");
  msg("Hi there", OTHER, "whatsapp", "", 0, "Sara");
  Json logs = doc()["spam_logs"];
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0]["number"], OTHER);  // newest first; no member record
  EXPECT_EQ(logs[0]["name"], "Sara");
  // The first customer has a member record, so the entry shows the phone number with the chat id
  // in brackets. The other sender is listed by chat id alone.
  EXPECT_EQ(logs[1]["number"], "+923001112222 (" + CUST + ")");
  // The text has 606 characters and the log keeps the first 500.
  EXPECT_EQ(logs[1]["message"], long_text.substr(0, 500));
  EXPECT_EQ(logs[1]["timestamp"], qv::now_ms());
  EXPECT_EQ(logs[1]["time"], qv::fmt_datetime());
}

TEST_F(Intake, RepeatWindowOfEachMessage) {
  edit([](Json& d) { d["pending_verifications"][OTHER] = Json::object(); });
  set("menu_keywords", " Hi , ,SALAM ");
  // The window is the configured delay, with a negative one treated as 0, unless the text is
  // likely to be repeated on purpose. Four digits, tokens, navigation words and yes/no style
  // answers get 0, while five digits keep the full 15. Menu words get at most 3 seconds: a delay
  // of 15 gives 3, a delay of 2 stays 2. The keyword list is trimmed and matched without regard to
  // case, so " Hi " and "SALAM " both count.
  struct Case {
    std::string text;
    std::int64_t spam_delay;
    std::string jid = CUST;
    std::string channel = "whatsapp";
    std::int64_t window;
  } cases[] = {
      {"what time", 15, CUST, "whatsapp", 15},  {"what time", 0, CUST, "whatsapp", 0},
      {"what time", -4, CUST, "whatsapp", 0},   {"1234", 15, CUST, "whatsapp", 0},
      {"١٢٣", 15, CUST, "whatsapp", 0},  // Arabic-Indic digits
      {"12345", 15, CUST, "whatsapp", 15},      {"#b", 15, CUST, "whatsapp", 0},
      {"#r:p0000001", 15, CUST, "whatsapp", 0}, {"home", 15, CUST, "whatsapp", 0},
      {"main menu", 15, CUST, "whatsapp", 0},   {"haan", 15, CUST, "whatsapp", 0},
      {"kuch nahi", 15, CUST, "whatsapp", 0},   {"wapas jao", 15, CUST, "whatsapp", 0},
      {"order book", 15, CUST, "whatsapp", 0},  {"menu", 15, CUST, "whatsapp", 3},
      {"menu", 2, CUST, "whatsapp", 2},         {"menu", 15, CUST, "web", 0},
      {"hi", 15, CUST, "whatsapp", 3},          {"salam", 15, CUST, "whatsapp", 3},
      {"what time", 15, OTHER, "whatsapp", 0},  // verification in progress
  };
  for (const auto& c : cases) {
    // The channel is not a parameter of the function; it is read from this scope, which lasts for
    // one case.
    qv::scoped_channel ch(c.channel);
    Json d = doc();
    EXPECT_EQ(brain->repeat_window_seconds(d, c.jid, c.text, c.spam_delay), c.window) << c.text;
  }
  Json d = doc();
  {
    // A tapped choice is no repeat, even for a text that gets the full 15 seconds when typed.
    qv::scoped_tap tap(true);
    EXPECT_EQ(brain->repeat_window_seconds(d, CUST, "what time", 15), 0);
  }
  // The next text of a customer who is being asked for a complaint is an answer, so the filter
  // must let it through.
  brain->trackers([](qv::Trackers& t) { t.complaint_wait[CUST] = 1.0; });
  EXPECT_EQ(brain->repeat_window_seconds(d, CUST, "what time", 15), 0);
}

TEST_F(Intake, MenuTypedTwiceOnWhatsApp) {
  EXPECT_FALSE(msg("menu").actions.empty());
  at(2);
  EXPECT_TRUE(msg("menu").actions.empty());  // window of 3 s for a menu word
  at(4);
  // Four seconds after the accepted copy at 0, so the 3 second window is over; the refused copy at
  // 2 did not restart it.
  EXPECT_FALSE(msg("menu").actions.empty());
  EXPECT_FALSE(web("menu").actions.empty());
  EXPECT_FALSE(web("menu").actions.empty());  // never a repeat on the website
}

TEST_F(Intake, NoWindowStoresNothingAndSendersAreApart) {
  edit([](Json& d) { d["spam_delay"] = 0; });
  EXPECT_FALSE(msg("prices").actions.empty());
  EXPECT_FALSE(msg("prices").actions.empty());
  // A window of 0 skips the memory altogether instead of storing texts that could not match later.
  EXPECT_EQ(brain->sizes().spam_texts, 0u);
  edit([](Json& d) { d["spam_delay"] = 15; });
  at(100);
  EXPECT_FALSE(msg("prices").actions.empty());
  EXPECT_FALSE(msg("prices", OTHER).actions.empty());
  // The comparison keeps punctuation and inner spaces, so these two are new texts although they
  // come at the same second.
  EXPECT_FALSE(msg("prices!").actions.empty());
  EXPECT_FALSE(msg("pri ces").actions.empty());
}

TEST_F(Intake, ForgetUserKeepsOnlyTheOrderQuestionCartAndLevel) {
  // Fills six kinds of memory for one customer, so the sums below show which ones are cleared and
  // which survive.
  brain->trackers([](qv::Trackers& t) {
    t.spam_tracker[CUST]["x"] = 1;
    t.waiting_input[CUST] = {Json::object(), 1};
    t.complaint_wait[CUST] = 1;
    t.order_wait[CUST] = {};
    t.cart[CUST] = {};
    t.menu_ctx[CUST] = {"s0000001", 1, "menu"};
  });
  brain->forget_user(CUST);
  // Forgetting an unknown customer must not fail, nor leave entries behind that would change the
  // totals.
  brain->forget_user("nobody@s.whatsapp.net");
  auto s = brain->sizes();
  EXPECT_EQ(s.spam + s.waiting + s.complaint, 0u);
  EXPECT_EQ(s.order + s.cart + s.menu, 3u);
}

TEST_F(Intake, MemoryOfManyCustomersIsPrunedAsItIsRead) {
  // Old repeat memory, waits and idle locks of customers who never come back.
  for (int i = 0; i < 600; ++i) msg("hello there", "92300" + std::to_string(i) + "@s.whatsapp.net");
  // Plants waits with a start time of 0 directly, since 600 real conversations would be needed to
  // create them otherwise.
  brain->trackers([](qv::Trackers& t) {
    for (int i = 0; i < 600; ++i) t.waiting_input["old" + std::to_string(i)] = {Json::object(), 0};
  });
  EXPECT_GE(brain->sizes().spam, 600u);
  at(2 * 86400);
  // Pruning happens while messages are handled, so it takes traffic from new customers to clear
  // out the old ones.
  for (int i = 0; i < 600; ++i) msg("fresh words", "new" + std::to_string(i) + "@s.whatsapp.net");
  auto s = brain->sizes();
  // Looks for the old keys by name because the new customers have repeat memory too, and a plain
  // count would mix them.
  const bool old_left = brain->trackers([](qv::Trackers& t) {
    for (int i = 0; i < 600; ++i)
      if (t.spam_tracker.contains("92300" + std::to_string(i) + "@s.whatsapp.net")) return true;
    return false;
  });
  EXPECT_FALSE(old_left);     // the old customers' repeat memory is gone
  EXPECT_EQ(s.waiting, 0u);   // day-old waits too
  // 600 old and 600 new customers make 1200 locks if none is dropped.
  EXPECT_LT(s.locks, 1200u);  // and idle locks
}

// A busy shop keeps the repeat memory of tens of thousands of customers: what
// has aged goes a little at each message, never all of it in one message's
// time (that held every other customer's message while it ran).
TEST_F(Intake, MemoryOfManyCustomersGoesALittleAtEachMessage) {
  constexpr std::size_t kOld = 8000;
  brain->trackers([&](qv::Trackers& t) {
    for (std::size_t i = 0; i < kOld; ++i) t.spam_tracker["old" + std::to_string(i)]["hello"] = 0;
  });
  at(2 * 86400);
  std::size_t left = kOld, most = 0, sent = 0;
  // The cap of 16000 messages ends the loop if the old entries are not cleared; the check after it
  // then reports how many were left.
  while (left > 0 && sent < 2 * kOld) {
    msg("fresh words", "new" + std::to_string(sent) + "@s.whatsapp.net");
    ++sent;  // each new customer's own memory stays: it is fresh
    // Each message adds one fresh entry, so the number sent is subtracted to get the old ones. If
    // the first message dropped 10 of 8000, the size would be 7991 and this gives 7990.
    const std::size_t now_left = brain->sizes().spam - sent;
    most = std::max(most, left - now_left);
    left = now_left;
  }
  EXPECT_EQ(left, 0u) << "after " << sent << " messages";
  // A twentieth of 8000 is 400, the bound on what a single message may clear.
  EXPECT_LT(most, kOld / 20) << "one message swept the memory of " << most << " customers";
}

TEST_F(Intake, SameChatIdSameLock) {
  auto a = brain->customer_lock(CUST);
  auto b = brain->customer_lock(CUST);
  auto c = brain->customer_lock(OTHER);
  // Compares pointers: both calls must return the very same lock, or two messages of one customer
  // could run side by side.
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}
