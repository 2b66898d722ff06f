// Who may come in: the WhatsApp admin door, closures and opening hours per
// channel, the verification gate, the member's touch and the menu words.
#include "base/template_fill.hpp"
#include "bot/bot_fixture.hpp"
#include "bot/chain/chain.hpp"
#include "text/strings.hpp"

using namespace qvtest;
using qv::Json;

namespace {

// These tests call the decision chain directly, so they see its raw ReplyResult, with any
// follow-up task still inside it. Where the whole message path matters, msg() is used instead.
class Gates : public BotFixture {
 protected:
  // Replaces the whole admin list with this one jid, so earlier admins lose their right. The extra
  // braces make an array holding one object.
  void make_admin(const std::string& jid = CUST) {
    edit([&](Json& d) { d["wa_admins"] = Json::array({{{"jid", jid}}}); });
  }
  // The sender's name is fixed to "Ali". Tests that need another name, or none, call
  // run_decision_chain themselves.
  ReplyResult handle(const std::string& text, const std::string& jid = CUST,
                     const std::string& channel = "whatsapp", const std::string& audio = "") {
    return brain->run_decision_chain(jid, text, "Ali", channel, audio, 0.0);
  }
};

}  // namespace

// The door opens only for a listed admin on WhatsApp. The same admin on the website, or a customer
// typing "#a", gets an ordinary reply that counts in the statistics, while the panel's answer does
// not.
TEST_F(Gates, AdminDoor) {
  make_admin();
  struct Case {
    const char* name;
    std::string jid, text, channel;
    std::optional<std::string> note;
    int replies;
  } cases[] = {
      {"admin in capitals", CUST, "ADMIN PANEL", "whatsapp", "WhatsApp admin", 0},
      {"admin on the website", CUST, "admin", "web", std::nullopt, 1},
      {"#a from a customer", OTHER, "#a", "whatsapp", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    // Ends the session a previous case may have opened; otherwise the message would be taken by
    // the session and not tested at the door.
    brain->parts().admin->leave(c.jid);
    const std::int64_t r0 = stat("replies");
    ReplyResult r = handle(c.text, c.jid, c.channel);
    EXPECT_EQ(r.note, c.note) << c.name;
    EXPECT_EQ(stat("replies") - r0, c.replies) << c.name;
    ASSERT_FALSE(r.actions.empty()) << c.name;
  }
  at(100);  // past the repeat window of the website's "admin"
  ReplyResult r = handle("admin");
  EXPECT_EQ(r.actions, qv::Actions{qv::send_action(CUST, "⚙️ Admin panel", 5)});
}

// Inside a session "back", "wapas" and "0" belong to the panel, although "back" and "wapas" are
// menu words elsewhere. "hi", "exit" and "cancel" end the session and show the customer menu, so
// an "admin" entry follows where a later case needs the session open again.
TEST_F(Gates, AdminSessionTakesMessagesUntilAMenuWord) {
  make_admin();
  handle("admin");
  struct Case {
    std::string text;
    bool to_panel;
  } cases[] = {{"report", true}, {"back", true},  {"wapas", true}, {"0", true},      {"hi", false},
               {"admin", true},  {"exit", false}, {"admin", true}, {"cancel", false}};
  for (const auto& c : cases) {
    const bool open_before = brain->parts().admin->active(CUST);
    const std::int64_t r0 = stat("replies");
    ReplyResult r = handle(c.text);
    // The message has already been handled here, so the session is open again for the next case;
    // only the checks are skipped.
    if (!open_before) continue;  // "admin" after leaving reopens at the door
    EXPECT_EQ(r.note == std::optional<std::string>("WhatsApp admin"), c.to_panel) << c.text;
    if (c.to_panel) {
      EXPECT_EQ(r.actions.at(0)["typing"], 0) << c.text;
      EXPECT_EQ(stat("replies"), r0) << c.text;
    } else {
      EXPECT_TRUE(is_menu(r)) << c.text;
      EXPECT_EQ(stat("replies"), r0 + 1) << c.text;
      EXPECT_FALSE(brain->parts().admin->active(CUST)) << c.text;
    }
  }
}

// The right is looked up on each message, not remembered with the session: once the list is empty,
// "Prices" reaches the normal rules although no one closed the session.
TEST_F(Gates, FormerAdminWithASessionIsACustomerAgain) {
  make_admin();
  handle("admin");
  edit([](Json& d) { d["wa_admins"] = Json::array(); });
  ReplyResult r = handle("Prices");
  EXPECT_FALSE(r.note.has_value());
  EXPECT_EQ(texts(r), "A: Prices");
}

TEST_F(Gates, AdminFollowUpLeavesTheBrainOnceAndRunsAfterTheLock) {
  // An admin chat that leaves a confirmed send-to-all in the session.
  struct AfterChat : StandInAdminChat {
    // Filled for one take only: std::exchange hands the task out and leaves nullopt, so a second
    // take gets nothing until the test refills it.
    std::optional<qv::AfterTask> after{qv::AfterTask{"send_all", "Sale today"}};
    std::optional<qv::AfterTask> take_after(const std::string&) override {
      return std::exchange(after, std::nullopt);
    }
  };
  auto chat = std::make_shared<AfterChat>();
  std::vector<std::string> sent;
  // Works on a copy of the current parts, so that everything except the admin chat and the sender
  // stays as the fixture set it up.
  qv::BotParts p = brain->parts();
  p.admin = chat;
  p.send_all = [&](const std::string& text) {
    sent.push_back(text);
    return qv::SvcResult{false, "Nobody to send to"};
  };
  brain->set_parts(p);
  make_admin();
  handle("admin");
  ReplyResult r = handle("yes");
  // The chain only hands the task over. The single entry expected in `sent` further down also
  // proves that this call did not run it.
  EXPECT_EQ(r.after, (qv::AfterTask{"send_all", "Sale today"}));
  EXPECT_FALSE(handle("again").after.has_value());

  chat->after = qv::AfterTask{"send_all", "Sale today"};
  // Taken before the message, so that entries_after returns only lines written by it.
  std::int64_t log_id = qv::log_book().last_id();
  r = msg("yes");
  EXPECT_EQ(sent, std::vector<std::string>{"Sale today"});
  // The chat's own answer comes first, then the outcome of the send. The stub reports failure,
  // hence the cross before its text.
  ASSERT_EQ(r.actions.size(), 2u);
  EXPECT_EQ(r.actions[1], qv::send_action(CUST, "❌ Nobody to send to", 0));
  EXPECT_FALSE(r.after.has_value());
  auto lines = qv::log_book().entries_after("activity", log_id);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].message, "WhatsApp admin " + CUST + ": send to all -> Nobody to send to");
}

// At the start the clock stands at 10:00, before both opening times used here. The closure is on
// for WhatsApp and off for the website, so each channel is turned away for a different reason.
TEST_F(Gates, ClosureAndHoursPerChannel) {
  set("closure_on", true);
  set("closure_wa", true);
  set("closure_web", false);
  set("web_hours_on", true);
  set("web_hours_from", "12:00");
  set("web_hours_to", "13:00");
  const std::int64_t r0 = stat("replies");

  ReplyResult wa = handle("hello");
  EXPECT_EQ(wa.note, "Temporary closure, told");
  EXPECT_EQ(texts(wa), qv::fill(setting_text("closure_msg"),
                                {qv::FillArg("until", Json(qv::tr("closure_soon")))}));
  ReplyResult again = handle("hello again");  // told on every message
  EXPECT_EQ(again.note, "Temporary closure, told");

  ReplyResult site = handle("hello", WEB, "web");
  EXPECT_EQ(site.note, "Closed (timing), told");
  EXPECT_NE(texts(site).find("12:00 PM"), std::string::npos) << texts(site);
  EXPECT_EQ(site.actions.at(0)["typing"], 0);
  // Two closure notices and one hours notice: each counts as a reply.
  EXPECT_EQ(stat("replies") - r0, 3);

  set("web_hours_on", false);
  // The closure is still on, but not for the website, so switching off the website's hours is
  // enough to let the message through.
  EXPECT_FALSE(handle("Prices", WEB, "web").note.has_value());
  set("closure_on", false);
  set("wa_hours_on", true);
  set("wa_hours_from", "11:00");
  EXPECT_EQ(handle("good day").note, "Closed (timing), told");
  // The opening minute itself already counts as open.
  at(3600);  // 11:00: open
  EXPECT_FALSE(handle("Prices").note.has_value());
}

TEST_F(Gates, AdminWithASessionPassesAClosure) {
  make_admin();
  handle("admin");
  set("closure_on", true);
  ReplyResult r = handle("report");
  EXPECT_EQ(r.note, "WhatsApp admin");
  EXPECT_EQ(texts(r), "⚙️ Admin panel: report");
}

// OTHER is not a registered member and CUST is. A stranger's voice note gets the verification
// request without being counted as a reply, while his text gets it and is counted.
TEST_F(Gates, VerificationGate) {
  set("otp_enabled", true);
  const std::int64_t r0 = stat("replies");
  ReplyResult voice = handle("", OTHER, "whatsapp", "v.ogg");
  EXPECT_EQ(texts(voice), setting_text("otp_request_msg"));
  EXPECT_EQ(stat("replies"), r0);
  ReplyResult text = handle("hello", OTHER);
  EXPECT_EQ(text.actions.size(), 1u);
  EXPECT_TRUE(text.mark_read);
  EXPECT_EQ(stat("replies"), r0 + 1);
  // The website is no exception; members pass.
  EXPECT_EQ(texts(handle("Prices", WEB, "web")), setting_text("otp_request_msg"));
  EXPECT_EQ(texts(handle("Prices")), "A: Prices");
  set("otp_enabled", false);
  EXPECT_EQ(texts(handle("Prices", OTHER)), "A: Prices");
}

TEST_F(Gates, MemberTouch) {
  handle("Prices", CUST, "whatsapp");
  // A copy, so it must be read again after each message to see the change.
  Json m = doc()["registered_users"][0];
  EXPECT_EQ(m["wa_name"], "Ali");
  EXPECT_EQ(m["last_seen"], qv::fmt_datetime());
  at(60);
  // Another name on another channel: last_seen must move with the clock while wa_name stays.
  brain->run_decision_chain(CUST, "Services", "Ali Web", "web", "", 0);
  m = doc()["registered_users"][0];
  EXPECT_EQ(m["wa_name"], "Ali");  // the website never changes it
  EXPECT_EQ(m["last_seen"], qv::fmt_datetime());
  brain->run_decision_chain(CUST, "Track", "", "whatsapp", "", 0);  // no name given: kept
  EXPECT_EQ(doc()["registered_users"][0]["wa_name"], "Ali");
}

// A member's message changes his own record alone: the member list is left
// unreached, so lookups later in the message (an admin's among them) go through
// the index instead of walking every member. Run inside an outer transaction,
// whose marks the message's own one leaves for the look afterwards. (The admin
// chat's own screens: wa_admin_chat_test.)
TEST_F(Gates, AMemberMessageLeavesTheMemberListUnreached) {
  struct Case {
    const char* what;
    const char* text;
    const char* channel;
    int later_s;         // the clock moves this much before it
    const char* answer;  // part of the answer
  };
  const Case cases[] = {{"on WhatsApp", "Prices", "whatsapp", 60, "A: Prices"},
                        {"on the website", "Services", "web", 60, "A: Services"},
                        {"the same text again at once (a repeat)", "Services", "web", 0, ""}};
  // at() takes the offset from the start, not a step, so the moves are summed: 60, 120, 120. The
  // third message thus arrives at the same second as the second one.
  std::int64_t moved = 0;
  for (const Case& c : cases) {
    moved += c.later_s;
    at(moved);
    // Starts as true so that the check fails if the transaction body does not get as far as
    // reading the marks.
    bool reached = true;
    std::string answer;
    acc->db().tx([&](Json& d) {
      answer = texts(handle(c.text, CUST, c.channel));
      const qv::JsonMapTouches* marks = std::as_const(d).get_ref<const Json::object_t&>().touches();
      reached = marks && marks->touched("registered_users");
    });
    EXPECT_FALSE(reached) << c.what;
    // The repeat has an empty expected part, which is found in any string, so its answer is left
    // open.
    EXPECT_NE(answer.find(c.answer), std::string::npos) << c.what << ": " << answer;
    EXPECT_EQ(file(), doc()) << c.what;
  }
  EXPECT_EQ(doc()["registered_users"][0]["last_seen"], qv::fmt_datetime());
}

// The setting is split at commas, trimmed and lowercased, and the blank entry between two commas
// is dropped: " Hi , ,SALAM,start " gives hi, salam, start. The built-in words follow in fixed
// order.
TEST_F(Gates, MenuWordsFromTheKeywords) {
  set("menu_keywords", " Hi , ,SALAM,start ");
  std::vector<std::string> want{"hi",   "salam",  "start", "menu",  "home",     "back",
                                "exit", "cancel", "wapas", "wapis", "main menu"};
  EXPECT_EQ(qv::menu_words_of(doc()), want);
  EXPECT_TRUE(is_menu(handle("Salam")));
}
