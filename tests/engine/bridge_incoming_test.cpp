// Incoming messages through the bridge: voice notes and poll votes, identity and
// re-addressing, the read mark and seen delay, failures, and failed code deliveries.
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "bridge_fixture.hpp"
#include "records/identity.hpp"
#include "store/members.hpp"

namespace {

using qv::Json;

// What the bot was asked.
struct BotCall {
  std::string path;  // "incoming" or "poll"
  std::string jid, text, name, audio;
  double voice_secs = 0;
  Json choice;
};

// Replaces the bot behind the bridge with one that records its calls and returns a prepared reply.
// A test sets reply or fail, posts a message, then reads back what arrived, so the bridge's own
// work is tested apart from the bot's answers.
class BridgeIncomingTest : public qvtest::BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    qv::BridgeBot bot;
    bot.handle_incoming = [this](const std::string& jid, const std::string& text,
                                 const std::string& name, const std::string& audio, double secs) {
      std::lock_guard lock(mu);
      // The call is recorded before the failure is raised, so a failing message still counts as
      // having reached the bot.
      calls.push_back({"incoming", jid, text, name, audio, secs, nullptr});
      if (fail) throw std::runtime_error("boom");
      return reply;
    };
    // A vote carries no text or audio; the choice keeps its JSON type, so 3 and "#k" can be told
    // apart.
    bot.poll_choice = [this](const std::string& jid, const Json& choice, const std::string& name) {
      std::lock_guard lock(mu);
      calls.push_back({"poll", jid, "", name, "", 0, choice});
      return reply;
    };
    bot.otp_delivery_failed = [this](const std::string& jid) {
      std::lock_guard lock(mu);
      otp_failed.push_back(jid);
    };
    qv::set_bridge_bot(bot);
  }

  // Emptying the list after the check lets a loop call this once per case. With no call at all it
  // returns an empty BotCall, so the test fails on the count instead of reading past the end.
  BotCall only_call() {
    std::lock_guard lock(mu);
    EXPECT_EQ(calls.size(), 1u);
    BotCall c = calls.empty() ? BotCall{} : calls.back();
    calls.clear();
    return c;
  }
  void set_setting(const std::string& key, const Json& value) {
    change(*a1, [&](Json& d) { d["settings"][key] = value; });
  }

  // The bot functions run on the bridge's request threads while the test reads from its own, so
  // the recorded calls are guarded.
  std::mutex mu;
  std::vector<BotCall> calls;
  std::vector<std::string> otp_failed;
  // By default the bot has nothing to say and does not mark as read, which is also the reply the
  // bridge gives when the bot fails.
  Json reply = {{"mark_read", false}, {"actions", Json::array()}};
  bool fail = false;
};

TEST_F(BridgeIncomingTest, VoiceNotesAndPollVotesChooseTheirPath) {
  qvtest::write_file(a1->media_dir / "voice_1.ogg", "OggS");
  // This file really exists one level above the media folder, so "../outside.ogg" must be refused
  // for its name and not because nothing is there.
  qvtest::write_file(a1->dir / "outside.ogg", "OggS");
  // 117 letters and the four of ".ogg" make 121. The file is written as well, so length alone is
  // what rules it out.
  const std::string long_name = std::string(117, 'v') + ".ogg";  // 121 characters
  qvtest::write_file(a1->media_dir / long_name, "OggS");
  qv::set_voice_transcriber([&](const std::string& path) {
    // Also proves that no refused name gets as far as the transcriber, since any other path fails
    // here.
    EXPECT_EQ(path, (a1->media_dir / "voice_1.ogg").string());
    return qv::VoiceTranscript{"teen", 4.5};
  });
  const std::string jid = "923001234567@s.whatsapp.net";
  struct Case {
    std::string name;
    Json body;
    std::string path, text, audio;
    Json choice;
    double secs;
  } cases[] = {
      {"plain text", {{"text", "menu"}}, "incoming", "menu", "", nullptr, 0},
      {"poll number", {{"poll_choice", 3}}, "poll", "", "", 3, 0},
      {"poll token", {{"poll_choice", "#k"}}, "poll", "", "", "#k", 0},
      {"poll zero still votes", {{"poll_choice", 0}}, "poll", "", "", 0, 0},
      {"poll empty text still votes", {{"poll_choice", ""}}, "poll", "", "", "", 0},
      {"poll null", {{"poll_choice", nullptr}, {"text", "hi"}}, "incoming", "hi", "", nullptr, 0},
      {"voice replaces the text",
       {{"audio", "voice_1.ogg"}, {"text", "typed"}},
       "incoming",
       "teen",
       "voice_1.ogg",
       nullptr,
       4.5},
      {"voice wins over a poll vote",
       {{"audio", "voice_1.ogg"}, {"poll_choice", 2}},
       "incoming",
       "teen",
       "voice_1.ogg",
       nullptr,
       4.5},
      {"slash in the name",
       {{"audio", "../outside.ogg"}, {"text", "t"}},
       "incoming",
       "t",
       "",
       nullptr,
       0},
      {"hidden name", {{"audio", ".voice_1.ogg"}, {"text", "t"}}, "incoming", "t", "", nullptr, 0},
      {"name too long", {{"audio", long_name}, {"text", "t"}}, "incoming", "t", "", nullptr, 0},
      {"no such file", {{"audio", "gone.ogg"}, {"text", "t"}}, "incoming", "t", "", nullptr, 0},
      {"unusable voice and a vote",
       {{"audio", "gone.ogg"}, {"poll_choice", 1}},
       "poll",
       "",
       "",
       1,
       0},
  };
  // Each case is copied because the common fields are added to its body. The order of choice shows
  // in the table: a usable voice note beats a vote, a vote beats plain text, and a null vote
  // counts as none. Zero and empty text are still votes.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    c.body["jid"] = jid;
    c.body["push_name"] = "Ali";
    post_ok("/internal/incoming", c.body);
    BotCall call = only_call();
    EXPECT_EQ(call.path, c.path);
    EXPECT_EQ(call.jid, jid);
    EXPECT_EQ(call.name, "Ali");
    EXPECT_EQ(call.choice, c.choice);
    // Votes are recorded without text, audio or length, so these are compared for ordinary
    // messages alone.
    if (c.path == "incoming") {
      EXPECT_EQ(call.text, c.text);
      EXPECT_EQ(call.audio, c.audio);
      EXPECT_DOUBLE_EQ(call.voice_secs, c.secs);
    }
  }
  // Voice recognition not installed: the note's name with an empty text.
  qv::set_voice_transcriber({});
  // The typed text is dropped even though there is no transcript: the bot sees that a voice note
  // came and can answer for itself.
  post_ok("/internal/incoming", {{"jid", jid}, {"audio", "voice_1.ogg"}, {"text", "typed"}});
  BotCall call = only_call();
  EXPECT_EQ(call.text, "");
  EXPECT_EQ(call.audio, "voice_1.ogg");
}

TEST_F(BridgeIncomingTest, LooseFieldsCountAsText) {
  // Numbers become their digits, so 42 arrives as "42", while false and 0 count as empty. An alt
  // that is not a list is ignored instead of failing the message.
  post_ok("/internal/incoming", {{"jid", "923001234567@s.whatsapp.net"},
                                 {"text", 42},
                                 {"push_name", false},
                                 {"audio", 0},
                                 {"alt", "not a list"}});
  BotCall call = only_call();
  EXPECT_EQ(call.text, "42");
  EXPECT_EQ(call.name, "");
  EXPECT_EQ(call.audio, "");
}

TEST_F(BridgeIncomingTest, AnswersToTheMemberGoBackToTheChat) {
  const std::string member = "923001112222@s.whatsapp.net";
  const std::string chat = "77788899912345@lid";
  const std::string staff = "923009999999@s.whatsapp.net";
  // The member is stored under the phone id while the message comes from the lid chat; the alt
  // list is what ties the two together.
  change(*a1, [&](Json& d) {
    d["registered_users"].push_back(
        {{"jid", member}, {"name", "Ali"}, {"mobile_number", "923001112222"}});
  });
  // The bot addresses the member twice and a staff number once. The bridge may move the first two
  // to the chat the message came from, but must leave the staff notice alone.
  reply = {{"mark_read", true},
           {"actions",
            {{{"type", "send"}, {"jid", member}, {"text", "hello"}},
             {{"type", "send"}, {"jid", staff}, {"text", "new order"}},
             {{"type", "poll"}, {"jid", member}, {"name", "Pick"}}}}};
  Json r = post_ok("/internal/incoming", {{"jid", chat}, {"text", "hi"}, {"alt", {member}}});
  EXPECT_EQ(only_call().jid, member);
  EXPECT_EQ(r["actions"][0]["jid"], chat);
  EXPECT_EQ(r["actions"][1]["jid"], staff);
  EXPECT_EQ(r["actions"][2]["jid"], chat);
  // The link is stored, so a later message from this chat finds the member without an alt list.
  EXPECT_EQ(doc()["jid_alias"][chat], member);

  // A chat that is its own member id: nothing moves.
  reply = {{"mark_read", true}, {"actions", {{{"type", "send"}, {"jid", member}}}}};
  r = post_ok("/internal/incoming", {{"jid", member}, {"text", "hi"}});
  EXPECT_EQ(only_call().jid, member);
  EXPECT_EQ(r["actions"][0]["jid"], member);
}

TEST_F(BridgeIncomingTest, SharedChatsAreNotResolved) {
  // A change may land in the data file or in its journal, so both are joined and compared as one
  // text.
  const std::string before = (qvtest::read_file(a1->dir / "bot_data.json") +
                              qvtest::read_file(a1->dir / "bot_data.json.journal"));
  // The alt id would be recorded as an alias for a personal chat. For groups, broadcasts,
  // newsletters and an empty id it must be ignored, and the bot gets the id just as it was sent.
  for (std::string jid : {"1203630@g.us", "1203630@broadcast", "1203630@newsletter", ""}) {
    SCOPED_TRACE(jid);
    Json r = post_ok("/internal/incoming",
                     {{"jid", jid}, {"text", "hi"}, {"alt", {"923001234567@s.whatsapp.net"}}});
    EXPECT_EQ(only_call().jid, jid);
    EXPECT_EQ(r, (Json{{"mark_read", false}, {"actions", Json::array()}}));
  }
  EXPECT_EQ((qvtest::read_file(a1->dir / "bot_data.json") +
             qvtest::read_file(a1->dir / "bot_data.json.journal")),
            before);
}

// The read-only check gives what resolve_identity gives, exactly when resolving
// would leave the document as it is.
TEST(BridgeIdentity, KnownSendersNeedNoWrite) {
  // This member has all its ids filled in, while half lacks lid and pn_jid. Resolving half
  // therefore has something to add, which makes it a case that needs a write.
  const Json member = {{"jid", "923001112222@s.whatsapp.net"},
                       {"lid", "77788899912345@lid"},
                       {"pn_jid", "923001112222@s.whatsapp.net"},
                       {"mobile_number", "923001112222"}};
  const Json half = {{"jid", "923003334444@s.whatsapp.net"}, {"mobile_number", "923003334444"}};
  // The stored alias belongs to a third id, not to the member's own lid, so looking the member up
  // by lid still has a link to add.
  const Json doc = {{"registered_users", {member, half}},
                    {"jid_alias", {{"55566677788899@lid", "923001112222@s.whatsapp.net"}}}};
  struct Case {
    std::string name;
    Json d;
    std::string jid;
    std::vector<std::string> alts;
    bool unchanged;
  } cases[] = {
      {"no alias map yet",
       {{"registered_users", Json::array()}},
       "923005550000@s.whatsapp.net",
       {},
       false},
      {"stranger", doc, "923005550000@s.whatsapp.net", {}, true},
      {"member by its own id", doc, "923001112222@s.whatsapp.net", {}, true},
      {"member by its lid", doc, "77788899912345@lid", {}, false},  // lid must point at it
      {"member missing its ids", doc, "923003334444@s.whatsapp.net", {}, false},
      {"known alias", doc, "55566677788899@lid", {}, true},
      {"new alternative id", doc, "923005550000@s.whatsapp.net", {"11122233344455@lid"}, false},
      {"device part", doc, "923005550000:5@s.whatsapp.net", {}, false},
      {"no id at all", doc, "", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto quick = qv::resolve_identity_unchanged(c.d, c.jid, c.alts);
    // Resolving edits the document it is given, so it works on a copy that can be compared with
    // the untouched original.
    Json after = c.d;
    std::string full = qv::resolve_identity(after, c.jid, c.alts);
    // Both directions matter: a quick answer where a write is due would lose the change, and no
    // quick answer where none is due would cost a needless write.
    EXPECT_EQ(quick.has_value(), c.unchanged);
    EXPECT_EQ(after == c.d, c.unchanged);
    if (quick) {
      EXPECT_EQ(*quick, full);
    }
    // Once resolved, the same sender needs no write.
    EXPECT_EQ(qv::resolve_identity_unchanged(after, c.jid, c.alts), full);
  }
}

TEST_F(BridgeIncomingTest, RepeatSendersLeaveTheFileAlone) {
  const Json msg = {
      {"jid", "923001234567@s.whatsapp.net"}, {"text", "hi"}, {"alt", {"11122233344455@lid"}}};
  post_ok("/internal/incoming", msg);  // first contact: the alias is recorded
  const std::string after_first = (qvtest::read_file(a1->dir / "bot_data.json") +
                                   qvtest::read_file(a1->dir / "bot_data.json.journal"));
  // Without this check the comparison below would also pass if the first message had stored
  // nothing.
  EXPECT_NE(after_first.find("11122233344455@lid"), std::string::npos);
  post_ok("/internal/incoming", msg);
  EXPECT_EQ((qvtest::read_file(a1->dir / "bot_data.json") +
             qvtest::read_file(a1->dir / "bot_data.json.journal")),
            after_first);
  // Skipping the write must not skip the message: the bot still hears both.
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(BridgeIncomingTest, ReadMarkAndSeenDelayFollowTheReply) {
  // A fixed delay makes the value in the expected replies exact; the default mode would draw a
  // random one.
  set_setting("seen_delay_mode", "fixed");
  set_setting("seen_delay_fixed", 7);
  const Json action = {{"type", "send"}, {"jid", "923001234567@s.whatsapp.net"}, {"text", "x"}};
  struct Case {
    std::string name;
    Json bot_reply;
    bool mark_as_read;
    Json want;
  } cases[] = {
      {"actions without a mark: the setting",
       {{"actions", {action}}},
       true,
       {{"actions", {action}}, {"mark_read", true}, {"seen_delay", 7}}},
      {"actions without a mark, setting off",
       {{"actions", {action}}},
       false,
       {{"actions", {action}}, {"mark_read", false}, {"seen_delay", 7}}},
      {"the bot's mark is kept",
       {{"mark_read", false}, {"actions", {action}}},
       true,
       {{"mark_read", false}, {"actions", {action}}, {"seen_delay", 7}}},
      {"mark without actions",
       {{"mark_read", true}, {"actions", Json::array()}},
       true,
       {{"mark_read", true}, {"actions", Json::array()}, {"seen_delay", 7}}},
      {"nothing to do",
       {{"mark_read", false}, {"actions", Json::array()}},
       true,
       {{"mark_read", false}, {"actions", Json::array()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The setting fills in mark_read when the bot leaves it out. When the bot gives a mark, the
    // setting is true in the table, so a kept false shows that the bot's word wins.
    set_setting("mark_as_read", c.mark_as_read);
    reply = c.bot_reply;
    // The whole reply is compared, so "nothing to do" also proves that seen_delay is left out when
    // there is neither an action nor a read mark.
    EXPECT_EQ(post_ok("/internal/incoming", {{"jid", "923001234567@s.whatsapp.net"}}), c.want);
    // Checks that the message reached the bot once and clears the record for the next case.
    only_call();
  }
}

TEST(BridgeSeenDelay, ModesAndBounds) {
  auto delay = [](Json settings) {
    return qv::seen_delay(Json{{"settings", std::move(settings)}});
  };
  // Fixed delays are held between 1 and 60, so 90 gives 60 and 0 gives 1. Text that reads as a
  // number is accepted, other text falls back to 5, and an unknown or empty mode means no delay.
  struct Case {
    Json settings;
    Json want;
  } cases[] = {
      {{{"seen_delay_mode", "fixed"}, {"seen_delay_fixed", 90}}, 60},
      {{{"seen_delay_mode", "fixed"}, {"seen_delay_fixed", 0}}, 1},
      {{{"seen_delay_mode", "fixed"}, {"seen_delay_fixed", "soon"}}, 5},
      {{{"seen_delay_mode", "fixed"}, {"seen_delay_fixed", "12"}}, 12},
      {{{"seen_delay_mode", "random"}, {"seen_delay_min", 4}, {"seen_delay_max", 4}}, 4.0},
      {{{"seen_delay_mode", "off"}}, 0},
      {{{"seen_delay_mode", ""}}, 0},
      {{{"seen_delay_mode", "sometimes"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.dump());
    Json got = delay(c.settings);
    EXPECT_EQ(got, c.want);
    // Json treats 4 and 4.0 as equal, so the number type needs its own check: random delays are
    // floats, the others integers.
    EXPECT_EQ(got.is_number_float(), c.want.is_number_float());
  }
  // The ends of a random delay may come in either order; draws are tenths.
  bool low = false, high = false;
  // With the ends given as 8 and 3, values must still lie from 3 to 8. If the 51 tenths are
  // equally likely, each outer band holds five of them, so 2000 draws practically cannot miss one.
  for (int i = 0; i < 2000; ++i) {
    double v = delay({{"seen_delay_mode", "random"}, {"seen_delay_min", 8}, {"seen_delay_max", 3}})
                   .get<double>();
    ASSERT_GE(v, 3.0);
    ASSERT_LE(v, 8.0);
    // Tenths have no exact binary form, so v times 10 is compared with its rounded value within a
    // small tolerance.
    ASSERT_NEAR(v * 10, std::round(v * 10), 1e-9) << v;
    low |= v < 3.5;
    high |= v > 7.5;
  }
  EXPECT_TRUE(low && high);
  // The default settings: random between 1 and 5.
  double d = qv::seen_delay(Json{{"settings", Json::object()}}).get<double>();
  EXPECT_GE(d, 1.0);
  EXPECT_LE(d, 5.0);
}

TEST_F(BridgeIncomingTest, BotFailureGivesTheEmptyReply) {
  fail = true;
  // The prepared reply is deliberately not empty: if any of it came through despite the failure,
  // the comparison below would show it.
  reply = {{"mark_read", true}, {"actions", {{{"type", "send"}}}}};
  auto r = post("/internal/incoming", {{"jid", "923001234567@s.whatsapp.net"}, {"text", "hi"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->json(), (Json{{"mark_read", false}, {"actions", Json::array()}}));
  EXPECT_EQ(lines("bot", "error"), std::vector<std::string>{"Message handling error: boom"});
  fail = false;
  // A reply of the wrong shape is handled like a thrown error: the empty reply goes out and a
  // second error line is logged.
  reply = Json::array();  // not a reply map at all
  r = post("/internal/incoming", {{"jid", "923001234567@s.whatsapp.net"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->json(), (Json{{"mark_read", false}, {"actions", Json::array()}}));
  EXPECT_EQ(lines("bot", "error").size(), 2u);
}

TEST_F(BridgeIncomingTest, FailedCodeDeliveryReachesTheMember) {
  change(*a1, [](Json& d) {
    d["jid_alias"] = {{"77788899912345@lid", "923001112222@s.whatsapp.net"}};
  });
  // The device part ":4" is removed before the alias is looked up, which leads to the member. An
  // id that leads nowhere is passed on untouched, even with its leading space, and a missing one
  // arrives as empty text.
  struct Case {
    Json body;
    std::string want;
  } cases[] = {
      {{{"jid", "77788899912345:4@lid"}}, "923001112222@s.whatsapp.net"},
      {{{"jid", " 923005550000@c.us"}}, " 923005550000@c.us"},  // unknown: as sent
      {Json::object(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    EXPECT_EQ(post_ok("/internal/otp-failed", c.body), (Json{{"ok", true}}));
    // The bot is told once per report, also when the id is empty. Stopping here keeps the next
    // line from reading an empty list.
    ASSERT_EQ(otp_failed.size(), 1u);
    EXPECT_EQ(otp_failed[0], c.want);
    otp_failed.clear();
  }
}

// Without a stand-in, the account's own bot engine answers.
using BridgeRealBotTest = qvtest::BridgeFixture;
// The fixture's SetUp clears the bridge's bot functions and this test sets none, so the bridge
// falls back to the account's bot.
TEST_F(BridgeRealBotTest, TheAccountsBotAnswersByDefault) {
  const std::string member = "923001112222@s.whatsapp.net";
  const std::string chat = "77788899912345@lid";
  change(*a1, [&](Json& d) {
    d["registered_users"].push_back(
        {{"jid", member}, {"name", "Ali"}, {"mobile_number", "923001112222"}});
  });
  Json r = post_ok("/internal/incoming", {{"jid", chat}, {"text", "menu"}, {"alt", {member}}});
  ASSERT_FALSE(r["actions"].empty()) << r.dump();
  // The real bot's actions must all be moved to the chat the message came from, not left at the
  // member's phone id.
  for (const Json& a : r["actions"]) EXPECT_EQ(a["jid"], chat) << r.dump();
  EXPECT_TRUE(r.contains("seen_delay"));
  EXPECT_TRUE(lines("bot", "error").empty());
  EXPECT_EQ(post_ok("/internal/otp-failed", {{"jid", chat}}), (Json{{"ok", true}}));
}

// Ids become document keys and file names: a report whose ids are not text is
// refused whole, and nothing reaches the document or the avatars folder.
TEST_F(BridgeRealBotTest, IdsThatAreNotTextAreRefusedAndWriteNothing) {
  // Taken before the reports so that the file can be compared byte for byte after all of them.
  const std::string before = qvtest::read_file(a1->dir / "bot_data.json");
  const Json map_id = {{"user", "923001112222"}};
  struct Case {
    const char* path;
    Json body;
  };
  // An object, a number and an array each stand where an id belongs. In the last case wa_id is
  // proper text and just id is wrong, so one bad id is enough to refuse the report.
  const Case cases[] = {
      {"/internal/incoming", {{"jid", map_id}, {"text", "menu"}, {"push_name", "A"}}},
      {"/internal/incoming", {{"jid", 5}, {"text", "menu"}}},
      {"/internal/otp-failed", {{"jid", map_id}}},
      {"/internal/avatar", {{"jid", 5}, {"data", "/9j/4AAQ"}}},
      {"/internal/receipt", {{"wa_id", Json::array({"W1"})}, {"status", "read"}}},
      {"/internal/outgoing-result", {{"id", 7}, {"ok", true}, {"wa_id", "W2"}}},
  };
  for (const Case& c : cases) {
    auto r = post(c.path, c.body);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, 400) << c.path << " " << c.body.dump();
  }
  EXPECT_EQ(qvtest::read_file(a1->dir / "bot_data.json"), before);
  EXPECT_TRUE(doc()["pending_verifications"].empty());
  // The avatars folder is made when a picture is stored, so its absence shows that the refused one
  // got no further.
  EXPECT_FALSE(std::filesystem::exists(a1->dir / "avatars"));
}

}  // namespace
