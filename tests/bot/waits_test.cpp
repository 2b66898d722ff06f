// Conversations in progress: complaint capture, voice notes without text, the
// expiry of waits, answers to a waiting rule and sticky rules.
#include "base/template_fill.hpp"
#include "bot/bot_fixture.hpp"
#include "store/database.hpp"

using namespace qvtest;
using qv::Json;

namespace {

class Waits : public BotFixture {
 protected:
  void SetUp() override {
    BotFixture::SetUp();
    set("complaints_enabled", true);
  }
  std::optional<double> complaint_wait() {
    return brain->trackers([](qv::Trackers& t) -> std::optional<double> {
      auto it = t.complaint_wait.find(CUST);
      if (it == t.complaint_wait.end()) return std::nullopt;
      return it->second;
    });
  }
  bool waiting_input() {
    return brain->trackers([](qv::Trackers& t) { return t.waiting_input.contains(CUST); });
  }
  std::size_t complaints() { return doc()["complaints"].size(); }
};

}  // namespace

TEST_F(Waits, ComplaintWaitLastsSixHundredSecondsInclusive) {
  struct Case {
    double after;
    bool saved;
  } cases[] = {{600.0, true}, {600.5, false}};
  for (const auto& c : cases) {
    at(0);
    brain->forget_user(CUST);
    msg("#c");
    ASSERT_TRUE(complaint_wait().has_value());
    const std::size_t before = complaints();
    at(c.after);
    ReplyResult r = brain->run_decision_chain(CUST, "Water is leaking", "Ali", "whatsapp", "", 0);
    EXPECT_EQ(complaints() - before, c.saved ? 1u : 0u) << c.after;
    EXPECT_EQ(r.note.has_value() && r.note->starts_with("Complaint C-"), c.saved) << c.after;
    EXPECT_FALSE(complaint_wait().has_value()) << c.after;  // saved, or dropped as stale
  }
}

TEST_F(Waits, ComplaintCapture) {
  msg("#c");
  const std::int64_t r0 = stat("replies");
  ReplyResult r = brain->run_decision_chain(CUST, "Water is leaking", "Ali", "whatsapp", "", 0);
  EXPECT_EQ(r.note, "Complaint C-0001 saved");
  EXPECT_TRUE(r.mark_read);
  EXPECT_EQ(texts(r),
            qv::fill(setting_text("complaint_received_msg"), {qv::FillArg("id", Json("C-0001"))}));
  EXPECT_EQ(stat("replies"), r0 + 1);
  Json c = doc()["complaints"][0];
  EXPECT_EQ(c["text"], "Water is leaking");
  EXPECT_EQ(c["name"], "Ali");
}

TEST_F(Waits, WordsThatAreNeverTheComplaint) {
  for (std::string text : {"0", "#b", "menu", "HI"}) {
    at(100.0 * (complaints() + 1));
    brain->forget_user(CUST);
    msg("#c");
    at(100.0 * (complaints() + 1) + 1);
    msg(text);
    EXPECT_EQ(complaints(), 0u) << text;
    EXPECT_FALSE(complaint_wait().has_value()) << text;  // back and menu words end the wait
  }
}

TEST_F(Waits, ComplaintBoxClosedKeepsTheWait) {
  msg("#c");
  set("complaints_enabled", false);
  msg("Water is leaking");
  EXPECT_EQ(complaints(), 0u);
  EXPECT_TRUE(complaint_wait().has_value());
}

TEST_F(Waits, VoiceNoteWithoutTranscript) {
  // Without a complaint wait the customer is asked to write.
  const std::int64_t r0 = stat("replies");
  ReplyResult r = msg("", CUST, "whatsapp", "v1.ogg", 4.0);
  EXPECT_EQ(texts(r), setting_text("voice_error_msg"));
  EXPECT_EQ(stat("replies"), r0 + 1);
  EXPECT_EQ(stat("voice"), 1);
  // During a complaint wait it is the complaint.
  msg("#c");
  r = brain->run_decision_chain(CUST, "", "Ali", "whatsapp", "v2.ogg", 4.0);
  EXPECT_EQ(r.note, "Complaint C-0001 saved");
  Json c = doc()["complaints"][0];
  EXPECT_EQ(c["text"], "");
  EXPECT_EQ(c["audio"], "v2.ogg");
}

TEST_F(Waits, RuleWaitExpiresAfterSixHundredSeconds) {
  struct Case {
    double after;
    bool answer;
  } cases[] = {{600.0, true}, {601.0, false}};
  for (const auto& c : cases) {
    at(0);
    brain->forget_user(CUST);
    lookups->calls = 0;
    msg("#r:t0000001");
    ASSERT_TRUE(waiting_input());
    at(c.after);
    ReplyResult r = msg("AbC-123");
    EXPECT_EQ(lookups->calls, c.answer ? 1 : 0) << c.after;
    if (c.answer) {
      EXPECT_EQ(texts(r), "answer Track AbC-123");  // letter case kept
    }
    EXPECT_FALSE(waiting_input()) << c.after;
  }
}

TEST_F(Waits, StickyRuleKeepsWaitingAndRestartsItsTime) {
  msg("2");            // Services
  msg("#r:c0000002");  // Booking: sticky, asks
  ASSERT_TRUE(waiting_input());
  for (int i = 1; i <= 3; ++i) {
    at(500.0 * i);  // each value restarts the 600 s
    EXPECT_EQ(texts(msg("slot " + std::to_string(i))), "answer Booking slot " + std::to_string(i));
  }
  EXPECT_EQ(lookups->calls, 3);
  EXPECT_TRUE(waiting_input());
  brain->trackers([](qv::Trackers& t) { t.complaint_wait[CUST] = 1500.0; });  // beside it
  ReplyResult r = msg("menu");
  EXPECT_TRUE(is_menu(r));
  EXPECT_FALSE(waiting_input());
  EXPECT_FALSE(complaint_wait().has_value());
}

TEST_F(Waits, VoiceNoteAnswersAWaitingRuleHoweverLong) {
  msg("#r:t0000001");
  ReplyResult r = msg("order 55", CUST, "whatsapp", "v.ogg", 90.0);
  EXPECT_EQ(texts(r), "answer Track order 55");
}

TEST_F(Waits, WaitKeepsTheRuleAsItWasAsked) {
  msg("#r:t0000001");
  edit([](Json& d) { d["faqs"].erase(4); });  // staff deletes the rule meanwhile
  EXPECT_EQ(texts(msg("77")), "answer Track 77");
}

TEST_F(Waits, MenuWordWithNothingWaiting) {
  const std::int64_t r0 = stat("replies");
  EXPECT_TRUE(is_menu(msg("menu")));
  EXPECT_EQ(stat("replies"), r0 + 1);
}

// A complaint that cannot be saved (the disk is full) is neither confirmed nor
// kept: the customer gets the "not understood" reply, and nothing of it reaches
// the file later, when saves work again.
TEST_F(Waits, ComplaintOnAFullDiskIsNeitherConfirmedNorSavedLater) {
  msg("#c");
  ASSERT_TRUE(complaint_wait().has_value());
  const Json before = file();
  qv::Database::set_save_step_hook([](std::string_view step) {
    if (step == "appended") throw std::runtime_error("No space left on device");
  });
  ReplyResult r = brain->handle_incoming(CUST, "Water is leaking", "Ali");
  qv::Database::set_save_step_hook({});
  EXPECT_EQ(texts(r), setting_text("not_found_msg"));
  EXPECT_EQ(complaints(), 0u);
  EXPECT_EQ(file(), before);
  EXPECT_EQ(doc(), file()) << "what memory holds and what the disk holds agree";

  // Saves work again: the next complaint is the first one, and the lost one never appears.
  msg("#c");
  r = brain->handle_incoming(CUST, "Roof is leaking", "Ali");
  EXPECT_EQ(texts(r),
            qv::fill(setting_text("complaint_received_msg"), {qv::FillArg("id", Json("C-0001"))}));
  Json saved = file();
  ASSERT_EQ(saved["complaints"].size(), 1u);
  EXPECT_EQ(saved["complaints"][0]["text"], "Roof is leaking");
  EXPECT_EQ(doc(), saved);
}
