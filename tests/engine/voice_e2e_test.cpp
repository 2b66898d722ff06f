// A WhatsApp voice note through the real engine bridge and bot, heard by the
// voice engine on a stand-in speech engine.
#include "base/plugins.hpp"
#include "bot/voice/voice.hpp"
#include "bot/voice_fixture.hpp"
#include "bridge_fixture.hpp"
#include "engine/voice_hook.hpp"
#include "records/faq_record.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;

// Runs voice notes through the account's bridge with `speech` in place of a real recogniser: the
// audio file is real, but the words heard are whatever `speech->segments` holds.
class VoiceE2ETest : public qvtest::BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    qv::install_voice_hooks();
    qv::use_voice_engine_for_tests(&engine);
    qvtest::write_file(tmp.path() / "plugins" / "faster_whisper" / "models.json", "{}");
    qv::plugin_path_prepend(tmp.path() / "plugins");
    qvtest::write_file(qv::VoiceEngine::model_dir("small") / "model.bin", "weights");
    change(*a1, [&](Json& d) {
      d["settings"]["voice_enabled"] = true;
      d["faqs"] = Json::array(
          {qv::clean_faq_input({{"question", "Price list"}, {"answer", "Our prices start at 100"}}),
           qv::clean_faq_input({{"question", "Timing"}, {"answer", "We open at nine"}})});
    });
    // The spaces around the word are deliberate: the padded text must still match the rule
    // "Timing" and bring back "We open at nine".
    speech->segments = {" Timing "};
  }
  // The engine set in SetUp is a member of this fixture, so the global pointer to it is cleared
  // before the fixture is destroyed.
  void TearDown() override {
    BridgeFixture::TearDown();
    qv::use_voice_engine_for_tests(nullptr);
  }
  // Returns the text of each action that has one, in order; the request carries only the file
  // name, so the audio is first written to the account's media folder.
  std::vector<std::string> send_voice(const std::string& file, double secs) {
    qvtest::make_audio(a1->media_dir / file, qvtest::sine_args(secs) + " -c:a libopus");
    const std::string jid = "923001234567@s.whatsapp.net";
    // The list is replaced, not appended to, so a repeated call leaves one record for the sender.
    change(*a1, [&](Json& d) {
      d["registered_users"] =
          Json::array({{{"jid", jid}, {"name", "Ali"}, {"mobile_number", "923001234567"}}});
    });
    Json r = post_ok("/internal/incoming", {{"jid", jid}, {"audio", file}});
    std::vector<std::string> out;
    for (const Json& a : r["actions"])
      if (a.contains("text")) out.push_back(a["text"].get<std::string>());
    return out;
  }

  // Must stay declared above `engine`, whose initialiser reads it.
  std::shared_ptr<qvtest::StandInSpeech> speech = std::make_shared<qvtest::StandInSpeech>();
  qv::VoiceEngine engine{speech};
};

TEST_F(VoiceE2ETest, AVoiceNoteIsAnsweredLikeTypedText) {
  auto replies = send_voice("voice_1.ogg", 4);
  ASSERT_FALSE(replies.empty());
  EXPECT_NE(replies.back().find("We open at nine"), std::string::npos) << replies.back();
  ASSERT_EQ(speech->calls.size(), 1u);
  // The hint names the account's rules, read from its own settings.
  EXPECT_NE(speech->calls[0].opt.initial_prompt.value_or("").find("Timing"), std::string::npos);
}

TEST_F(VoiceE2ETest, ALongNoteGetsTheTooLongReply) {
  auto replies = send_voice("voice_2.ogg", 200);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_NE(replies[0].find("(200 second)"), std::string::npos) << replies[0];
  EXPECT_NE(replies[0].find("_Timing_"), std::string::npos) << replies[0];
  // Of the 200 seconds only 60 reach the recogniser, 960000 samples at 16000 a second, yet that is
  // enough for the reply to quote "Timing".
  EXPECT_EQ(speech->calls[0].samples, 60u * 16000);
}

}  // namespace
