// Staff tools on one chat: messages, blocking, unblocking, deleting, resets.
#include "services/member_tools.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.hpp"
#include "records/settings_lookup.hpp"
#include "services_fixture.hpp"

namespace {

using qv::Json;

// Tests the staff tools that act on one chat: sending, blocking, unblocking, deleting and
// resetting a verification. The setup gives one chat id a trace in every part of the document the
// tools touch, next to entries of another chat that has no member. Each test calls a tool, then
// checks the stored document and the activity lines logged since the mark. Tests move the mark
// forward when earlier steps would add lines of their own.
class MemberTools : public qvtest::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    change([](Json& d) {
      d["registered_users"] = Json::array(
          {{{"jid", "92300@s.whatsapp.net"}, {"mobile_number", "+92300"}, {"name", "Ali"}},
           {{"jid", "92400@s.whatsapp.net"}, {"mobile_number", "+92400"}, {"name", "Sara"}}});
      d["pending_verifications"] = {
          {"92300@s.whatsapp.net", {{"otp", "1234"}, {"created", qv::now_ms()}}},
          {"other", {{"otp", "9"}, {"created", qv::now_ms()}}}};
      d["web_chats"] = {{"92300@s.whatsapp.net", Json::array({{{"text", "hi"}}})},
                        {"other", Json::array()}};
      // Two logins belong to the first member and one to the other chat, so a delete has to remove
      // several sessions and still leave one.
      d["web_sessions"] = {{"s1", {{"jid", "92300@s.whatsapp.net"}}},
                           {"s2", {{"jid", "other"}}},
                           {"s3", {{"jid", "92300@s.whatsapp.net"}}}};
    });
    // Taken again after the seeding, so that only lines logged by the test itself are compared.
    mark = qv::log_book().last_id();
  }
  // Reads the counter for the current statistics day from a fresh copy of the document.
  std::int64_t panel_messages() { return qv::day_stat(doc(), qv::stats_day(), "panel_messages"); }
};

TEST_F(MemberTools, RefusedMessagesWriteNothing) {
  const Json before = doc();
  // A missing chat id gives the same message as a missing text. The last case has 4001 characters
  // of two bytes each after its leading space, and is refused by the count of characters.
  struct Case {
    Json jid, text;
    const char* want;
  } cases[] = {
      {"92300@s.whatsapp.net", " \n\t ", "The message is empty."},
      {"", "hello", "The message is empty."},
      {nullptr, "hello", "The message is empty."},
      {"92300@s.whatsapp.net", nullptr, "The message is empty."},
      {"   ", "hello", "The message is empty."},
      {"92300@s.whatsapp.net", std::string(4001, 'a'),
       "The message is too long (4000 characters maximum)."},
      {"92300@s.whatsapp.net",
       " " +
           [] {
             std::string s;
             for (int i = 0; i < 4001; ++i) s += "\xD8\xA8";
             return s;
           }(),
       "The message is too long (4000 characters maximum)."},
  };
  for (const auto& c : cases) {
    auto r = qv::svc_send_message(c.jid, c.text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.want) << c.jid.dump();
  }
  // Comparing the whole document also covers the history, the queue and the day's counter.
  EXPECT_EQ(doc(), before);
  EXPECT_TRUE(lines("activity").empty());
}

TEST_F(MemberTools, MessagesAreQueuedWithTheirHistory) {
  // Exactly 4000 characters but 8000 bytes. It is accepted below with a space on each side, which
  // shows that the limit counts characters after trimming.
  std::string longest;
  for (int i = 0; i < 4000; ++i) longest += "\xD8\xA8";
  // The history shows a member's mobile number, or the chat id itself when no member has it. Only
  // the ends of a text are trimmed, so its inner line break stays. Numbers are taken as text for
  // both arguments.
  struct Case {
    Json jid, text;
    std::string want_to, want_text;
  } cases[] = {
      {" 92300@s.whatsapp.net ", "\n  Hello\nthere  \t", "+92300", "Hello\nthere"},
      {"555@s.whatsapp.net", "x", "555@s.whatsapp.net", "x"},
      {"92400@s.whatsapp.net", " " + longest + " ", "+92400", longest},
      {12345, 678, "12345", "678"},
  };
  for (const auto& c : cases) {
    auto r = qv::svc_send_message(c.jid, c.text);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Message queued. It will be sent as soon as WhatsApp connects.");
  }
  const Json d = doc();
  const Json& queue = d["pending_outgoing_messages"];
  const Json& hist = d["outgoing_history"];
  ASSERT_EQ(queue.size(), 4u);
  ASSERT_EQ(hist.size(), 4u);
  std::vector<std::string> logged;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& c = cases[i];
    const Json& q = queue[i];     // oldest first
    const Json& h = hist[3 - i];  // newest first
    // Keys are collected in their stored order, so the comparison fixes the order too.
    std::vector<std::string> qkeys, hkeys;
    for (auto& [k, v] : q.items()) qkeys.push_back(k);
    for (auto& [k, v] : h.items()) hkeys.push_back(k);
    EXPECT_EQ(qkeys, (std::vector<std::string>{"id", "jid", "message", "created"}));
    EXPECT_EQ(hkeys,
              (std::vector<std::string>{"id", "to", "jid", "message", "time", "status", "error"}));
    EXPECT_EQ(q["message"], c.want_text);
    EXPECT_EQ(h["to"], c.want_to);
    EXPECT_EQ(h["status"], "queued");
    EXPECT_EQ(h["error"], "");
    // The shared id ties a history row to its queue entry.
    EXPECT_EQ(h["id"], q["id"]);
    EXPECT_EQ(q["id"].get<std::string>().size(), 12u);
    logged.push_back("Message queued to " + c.want_to);
  }
  // Ids must differ even for messages queued right after each other.
  EXPECT_NE(queue[0]["id"], queue[1]["id"]);
  EXPECT_EQ(panel_messages(), 4);
  EXPECT_EQ(lines("activity"), logged);
}

TEST_F(MemberTools, BlockingKeepsOneEntryAndUnblockRemovesEvery) {
  const std::string j = "92300@s.whatsapp.net";
  EXPECT_EQ(qv::svc_block(j).message, "Blocked. Messages from this number are now ignored.");
  // Blocking twice succeeds both times and is logged both times, but the list keeps a single
  // entry.
  EXPECT_TRUE(qv::svc_block(j).ok);
  EXPECT_TRUE(qv::svc_block("spam@x").ok);
  Json d = doc();
  EXPECT_EQ(d["blocked_users"], Json::array({j, "spam@x"}));
  // Blocking also drops the chat's open verification, and only that chat's.
  EXPECT_FALSE(d["pending_verifications"].contains(j));
  EXPECT_TRUE(d["pending_verifications"].contains("other"));

  change([&](Json& d) { d["blocked_users"].push_back(j); });  // a duplicate written elsewhere
  EXPECT_EQ(qv::svc_unblock(j).message, "Unblocked.");
  EXPECT_EQ(doc()["blocked_users"], Json::array({"spam@x"}));
  // Unblocking a chat that is not on the list still succeeds and is logged, and the list stays as
  // it was.
  EXPECT_TRUE(qv::svc_unblock("never@x").ok);
  EXPECT_EQ(doc()["blocked_users"], Json::array({"spam@x"}));
  EXPECT_EQ(lines("activity"),
            (std::vector<std::string>{"Blocked " + j, "Blocked " + j, "Blocked spam@x",
                                      "Unblocked " + j, "Unblocked never@x"}));
  // Chat ids are taken as given, made valid text so the document still saves.
  EXPECT_TRUE(qv::svc_block(" Odd\xFF ").ok);
  // The invalid byte becomes the Unicode replacement character, while the spaces at both ends
  // stay.
  EXPECT_EQ(doc()["blocked_users"][1], " Odd\xEF\xBF\xBD ");
}

TEST_F(MemberTools, DeletingRemovesTheMemberAndItsWebsiteTraces) {
  const std::string j = "92300@s.whatsapp.net";
  (void)qv::svc_block(j);
  // Skips the line logged by the block just above, so that only the delete is compared.
  mark = qv::log_book().last_id();
  auto r = qv::svc_delete_member(j);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Member deleted.");
  Json d = doc();
  ASSERT_EQ(d["registered_users"].size(), 1u);
  EXPECT_EQ(d["registered_users"][0]["jid"], "92400@s.whatsapp.net");
  EXPECT_FALSE(d["web_chats"].contains(j));
  EXPECT_TRUE(d["web_chats"].contains("other"));
  // Both sessions of the member are gone; s2 of the other chat is left.
  EXPECT_EQ(d["web_sessions"].size(), 1u);
  EXPECT_TRUE(d["web_sessions"].contains("s2"));
  EXPECT_EQ(d["blocked_users"], Json::array({j}));  // deleting does not unblock
  EXPECT_EQ(lines("activity"), std::vector<std::string>{"Member deleted: " + j});

  // No member: refused, logged nowhere, yet its verification, chat and logins go.
  mark = qv::log_book().last_id();
  r = qv::svc_delete_member("other");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Member not found.");
  d = doc();
  EXPECT_FALSE(d["pending_verifications"].contains("other"));
  EXPECT_FALSE(d["web_chats"].contains("other"));
  // With s1 and s3 already deleted, removing s2 empties the object.
  EXPECT_TRUE(d["web_sessions"].empty());
  EXPECT_TRUE(lines("activity").empty());
}

TEST_F(MemberTools, ClearingAVerification) {
  // Resetting succeeds whether or not a verification is open, and none of the three calls is
  // logged.
  for (const char* j : {"92300@s.whatsapp.net", "none@x", ""}) {
    auto r = qv::svc_clear_pending(j);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Verification reset.");
  }
  // Of the two seeded verifications only the first member's was named, so one remains.
  EXPECT_EQ(doc()["pending_verifications"].size(), 1u);
  EXPECT_TRUE(lines("activity").empty());
}

}  // namespace
