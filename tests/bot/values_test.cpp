// Voice notes too long for a menu and direct values ("2 12345").
#include "bot/bot_fixture.hpp"

using namespace qvtest;
using qv::Json;

namespace {

class Values : public BotFixture {
 protected:
  void SetUp() override {
    BotFixture::SetUp();
    set("long_voice_msg", "{seconds}|{max}|{heard}");
    set("pick_option_msg", "P:{options}");
  }
  ReplyResult voice(const std::string& transcript, double secs) {
    at(clock_s += 100);
    return msg(transcript, CUST, "whatsapp", "v.ogg", secs);
  }
  double clock_s = 0;
};

}  // namespace

TEST_F(Values, LongVoiceNotes) {
  struct Case {
    Json setting;
    double secs;
    std::string transcript;
    std::string reply;  // "" = handled as a normal message
  } cases[] = {
      {15, 15.5, "zzqq xxvv", ""},
      {15, 15.6, "zzqq xxvv", "16|15|zzqq xxvv"},
      {15, 16.5, "zzqq xxvv", "16|15|zzqq xxvv"},  // an exact half goes to the even neighbour
      {15, 17.5, "zzqq xxvv", "18|15|zzqq xxvv"},
      {2, 3.6, "zzqq xxvv", "4|3|zzqq xxvv"},
      {500, 120.6, "zzqq xxvv", "121|120|zzqq xxvv"},
      {"abc", 15.6, "zzqq xxvv", "16|15|zzqq xxvv"},
      {15, 40, std::string(500, 'k'), "40|15|" + std::string(300, 'k')},
  };
  for (const auto& c : cases) {
    set("voice_menu_max_seconds", c.setting);
    const std::int64_t r0 = stat("replies");
    ReplyResult r = voice(c.transcript, c.secs);
    if (c.reply.empty()) {
      EXPECT_EQ(texts(r).find('|'), std::string::npos) << c.secs;
    } else {
      EXPECT_EQ(texts(r), c.reply) << c.secs;
      EXPECT_EQ(stat("replies"), r0 + 1) << c.secs;
    }
  }
}

TEST_F(Values, LongVoiceListsWhatItHeardButOpensNothing) {
  ReplyResult r = voice("Prices", 30);
  const std::string t = texts(r);
  EXPECT_TRUE(t.starts_with("30|15|Prices\n\nP:")) << t;
  EXPECT_NE(t.find("Prices", 12), std::string::npos) << t;
  EXPECT_EQ(lookups->calls, 0);
}

TEST_F(Values, DirectValues) {
  msg("#r:s0000001");  // level: 1 Haircut, 2 Booking (asks)
  struct Case {
    std::string text;
    std::optional<std::string> value;  // looked up for Booking
  } cases[] = {
      {"2 12345", "12345"},
      {"2) 12345", "12345"},
      {"2.12345", "12345"},
      {"2:12345", "12345"},
      {"2 - 12345", "12345"},
      {"٢ 777", "777"},
      {"2  line one\nline two ", "line one\nline two"},
      {"212345", std::nullopt},
      {"0 12345", std::nullopt},
      {"3 12345", std::nullopt},
      {"13 x", std::nullopt},
      {"1 abc", std::nullopt},
      {"menu", std::nullopt},
  };
  for (const auto& c : cases) {
    at(clock_s += 100);
    msg("#r:s0000001");
    lookups->values.clear();
    msg(c.text);
    if (c.value) {
      ASSERT_EQ(lookups->values.size(), 1u) << c.text;
      EXPECT_EQ(lookups->values[0], c.value) << c.text;
    } else {
      EXPECT_TRUE(lookups->values.empty()) << c.text;
    }
  }
}

TEST_F(Values, DirectValueGoesBeforeAWaitingRule) {
  const double now = static_cast<double>(qv::now_ms()) / 1000.0;
  Json booking = doc()["faqs"][3];
  brain->trackers([&](qv::Trackers& t) { t.waiting_input[CUST] = {booking, now}; });
  EXPECT_EQ(texts(msg("3 555")), "answer Track 555");  // rule 3 of the top level
  EXPECT_TRUE(brain->trackers([](qv::Trackers& t) { return t.waiting_input.contains(CUST); }));
  // Without a direct value the message is the waiting rule's answer.
  EXPECT_EQ(texts(msg("1 abc")), "answer Booking 1 abc");
}
