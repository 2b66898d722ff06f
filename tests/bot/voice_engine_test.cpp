// Voice notes through the engine of the account's choice, on a scripted
// stand-in speech engine: what is heard, with which options, what is logged.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "bot/answers/gemini_client.hpp"
#include "bot/voice_fixture.hpp"
#include "records/secrets.hpp"
#include "rules/support/ai_stand_in.hpp"
#include "support/vault_env.hpp"
#include "text/spoken_numbers.hpp"

namespace {

using qv::Json;
using qvtest::AiStandIn;
using namespace std::chrono_literals;

// Compared in full, level included, in the form voice_log() returns.
const std::string kMissing =
    "error: Voice message received but the offline voice plugin / model is not installed "
    "(Connection > Components (plugins))";

// The engine and the test share one scripted backend: the test sets its failures and answers
// before a note and reads the recorded calls afterwards. A "small" model folder and a 3 s tone are
// ready for each test.
class VoiceEngineTest : public qvtest::VoiceFixture {
 protected:
  VoiceEngineTest() : engine(speech) {
    model("small");
    tone3 = audio("tone3.wav", qvtest::sine_args(3));
  }
  // Switches voice on over whatever the settings said, so a test that wants it off changes the
  // document afterwards. The single question is there to be found again in the hint given to the
  // engine.
  static Json doc(Json settings) {
    settings["voice_enabled"] = true;
    return {{"settings", std::move(settings)},
            {"faqs", Json::array({{{"question", "Price list"}}})}};
  }
  std::string run(const Json& d, const std::filesystem::path& p) {
    return engine.transcribe(d, p.string());
  }
  // The reference points into the list of calls, so it may not be used after another note has been
  // heard.
  const qvtest::SpeechCall& last_call() {
    EXPECT_FALSE(speech->calls.empty());
    return speech->calls.back();
  }

  // Must stay above the engine: members are built in the order they are declared, and the
  // constructor hands this one to the engine.
  std::shared_ptr<qvtest::StandInSpeech> speech = std::make_shared<qvtest::StandInSpeech>();
  qv::VoiceEngine engine;
  std::filesystem::path tone3;
};

TEST_F(VoiceEngineTest, SwitchedOffHearsNothing) {
  Json d = doc({});
  // An empty string counts as off. Neither the decoder nor the engine may be reached, which the
  // zero length and the empty list of loads show.
  d["settings"]["voice_enabled"] = "";
  EXPECT_EQ(run(d, tone3), "");
  EXPECT_EQ(qv::VoiceEngine::last_seconds(), 0.0);
  EXPECT_TRUE(speech->loads.empty());
  EXPECT_TRUE(voice_log().empty());
}

TEST_F(VoiceEngineTest, LocalEngineHearsTheNoteWithTheAccountsOptions) {
  // The scripted pieces " Menu " and "number 2 " have to come back as one line without outer
  // blanks.
  EXPECT_EQ(run(doc({}), tone3), "Menu number 2");
  EXPECT_NEAR(qv::VoiceEngine::last_seconds(), 3.0, 0.01);
  ASSERT_EQ(speech->loads, std::vector<std::string>{"whisper-small"});
  const auto& c = last_call();
  EXPECT_TRUE(c.had_samples);
  EXPECT_EQ(c.opt.beam_size, 5);
  // The note lasts 3 s, well below the 20 s after which the filter is used.
  EXPECT_FALSE(c.opt.vad_filter);
  EXPECT_FALSE(c.opt.condition_on_previous_text);
  EXPECT_EQ(c.opt.language.value_or("-"), "ur");
  ASSERT_TRUE(c.opt.initial_prompt.has_value());
  EXPECT_NE(c.opt.initial_prompt->find("Price list"), std::string::npos);
  EXPECT_EQ(voice_log(),
            std::vector<std::string>{"info: Voice understood (ur, 3s): Menu number 2"});
  // The model stays loaded for the next note.
  run(doc({}), tone3);
  EXPECT_EQ(speech->loads.size(), 1u);
}

TEST_F(VoiceEngineTest, EngineChoiceSizeAndMissingParts) {
  // Each row states which parts are installed and which model folder must be used. Gemini without
  // a usable key, or spelled with a capital, falls back to the local engine, and an unknown size
  // or one of the wrong type falls back to small. "base" is a valid size, but its folder is not
  // there, so nothing is heard.
  struct Case {
    const char* name;
    Json settings;
    bool ready_small, package;
    std::string want_model;  // "" = nothing heard
  } cases[] = {
      {"gemini without a key",
       {{"voice_engine", "gemini"}, {"gemini_key", ""}},
       true,
       true,
       "whisper-small"},
      {"gemini with a blank key",
       {{"voice_engine", "gemini"}, {"gemini_key", "  "}},
       true,
       true,
       "whisper-small"},
      {"capital Gemini",
       {{"voice_engine", "Gemini"}, {"gemini_key", "k"}},
       true,
       true,
       "whisper-small"},
      {"large counts as small", {{"voice_model", "large"}}, true, true, "whisper-small"},
      {"size of another type", {{"voice_model", 5}}, true, true, "whisper-small"},
      {"base", {{"voice_model", "base"}}, true, true, ""},
      {"no model.bin", {}, false, true, ""},
      {"no package", {}, true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The models and the package are rebuilt for each row, otherwise the parts of the row before,
    // or those from the constructor, would still be found.
    std::filesystem::remove_all(qv::paths().MODELS_DIR);
    if (c.ready_small) model("small");
    remove_package();
    if (c.package) install_package();
    const std::size_t calls = speech->calls.size();
    mark = qv::log_book().last_id();
    std::string got = run(doc(c.settings), tone3);
    // By the last rows the engine has long loaded the small model, yet a missing file or package
    // must still be reported: a model in memory does not replace the check of the files.
    if (c.want_model.empty()) {
      EXPECT_EQ(got, "");
      EXPECT_EQ(voice_log(), std::vector<std::string>{kMissing});
      EXPECT_EQ(speech->calls.size(), calls);
    } else {
      EXPECT_EQ(got, "Menu number 2");
      EXPECT_EQ(last_call().model_dir, c.want_model);
    }
  }
}

TEST_F(VoiceEngineTest, LimitsCutWhatIsHeardButNotTheLength) {
  auto note90 = audio("note90.ogg", qvtest::sine_args(90) + " -c:a libopus");
  // The expected lengths fit the larger of the menu limit plus 15 s and the complaint limit. With
  // 120 and 60 that is 135 s, more than the note has, so all 90 s are heard; with 1 and 1, held to
  // 3 and 5, it is 3 + 15 = 18.
  struct Case {
    Json settings;
    std::size_t heard_secs;
  } cases[] = {
      {Json::object(), 60},
      {{{"voice_menu_max_seconds", 120}, {"voice_complaint_max_seconds", 60}}, 90},  // 135 > 90
      {{{"voice_complaint_max_seconds", 300}}, 90},
      {{{"voice_menu_max_seconds", "abc"}, {"voice_complaint_max_seconds", 5}}, 30},  // 15 + 15
      {{{"voice_menu_max_seconds", 1}, {"voice_complaint_max_seconds", 1}}, 18},  // held to 3 and 5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.dump());
    EXPECT_EQ(run(doc(c.settings), note90), "Menu number 2");
    // The length reported is that of the whole note, whatever part of it was passed on.
    EXPECT_NEAR(qv::VoiceEngine::last_seconds(), 90.0, 0.05);
    EXPECT_EQ(last_call().samples, c.heard_secs * 16000);
    // The filter follows the whole length too: in the last row the engine gets only 18 s, less
    // than the filter's 20 s, and the filter is still on.
    EXPECT_TRUE(last_call().opt.vad_filter);
  }
}

TEST_F(VoiceEngineTest, TheFilterStartsAfterTwentySeconds) {
  // WAV files hold the samples unpacked, so 20 s are exactly 320000 samples and the length can be
  // compared without a tolerance. At exactly 20 s the filter stays off, so the limit is a strict
  // one.
  auto at20 = audio("n20.wav", qvtest::sine_args(20.0));
  auto over20 = audio("n201.wav", qvtest::sine_args(20.1));
  run(doc({}), at20);
  EXPECT_EQ(qv::VoiceEngine::last_seconds(), 20.0);
  EXPECT_FALSE(last_call().opt.vad_filter);
  run(doc({}), over20);
  EXPECT_TRUE(last_call().opt.vad_filter);
}

// If the program's own decoder fails, the engine gets the file's path in place of samples. The
// length is then unknown and stays 0, which also keeps the filter off.
TEST_F(VoiceEngineTest, AnUndecodableNoteGoesToTheEngineAsAPath) {
  auto bad = tmp.path() / "note.ogg";
  qvtest::write_file(bad, "this is not audio");
  EXPECT_EQ(run(doc({}), bad), "Menu number 2");
  EXPECT_EQ(qv::VoiceEngine::last_seconds(), 0.0);
  const auto& c = last_call();
  EXPECT_FALSE(c.had_samples);
  EXPECT_EQ(c.path, bad.string());
  EXPECT_FALSE(c.opt.vad_filter);
  auto log = voice_log();
  // The decoder's warning does not stop the note: a second line reports it as understood, with a
  // length of 0 s.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("warn: Own audio decoding failed (", 0), 0u);
  EXPECT_EQ(log[1], "info: Voice understood (ur, 0s): Menu number 2");
}

TEST_F(VoiceEngineTest, LanguagesAndEmptyAnswers) {
  struct Case {
    Json lang;
    std::optional<std::string> option;
    std::string shown;
  } cases[] = {
      {"auto", std::nullopt, "en"},
      {"hi", "hi", "hi"},
      {"", "ur", "ur"},
      {"fr", std::nullopt, "en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang.dump());
    // The check below reads the last line, so the lines of the row before are left behind.
    mark = qv::log_book().last_id();
    run(doc({{"voice_language", c.lang}}), tone3);
    EXPECT_EQ(last_call().opt.language, c.option);
    EXPECT_EQ(voice_log().back(), "info: Voice understood (" + c.shown + ", 3s): Menu number 2");
  }
  // No speech: an empty transcript, the line ends after the length (the log
  // keeps no trailing blank).
  speech->segments = {"  ", ""};
  mark = qv::log_book().last_id();
  EXPECT_EQ(run(doc({}), tone3), "");
  EXPECT_EQ(voice_log(), std::vector<std::string>{"info: Voice understood (ur, 3s):"});
}

TEST_F(VoiceEngineTest, EngineFailuresEndInOneLineAndFreeTheLock) {
  // Three failures at different points: loading the model, transcribing, and a file that does not
  // exist. Each gives an empty transcript instead of an exception.
  speech->fail_load = true;
  EXPECT_EQ(run(doc({}), tone3), "");
  EXPECT_EQ(voice_log(),
            std::vector<std::string>{
                "error: Voice message could not be understood: model file is damaged"});
  // The failed load left no model behind, so the next note loads one again before it reaches the
  // scripted crash.
  speech->fail_load = false;
  speech->fail_transcribe = true;
  mark = qv::log_book().last_id();
  EXPECT_EQ(run(doc({}), tone3), "");
  EXPECT_NEAR(qv::VoiceEngine::last_seconds(), 3.0, 0.01);  // measured before the failure
  EXPECT_EQ(voice_log(), std::vector<std::string>{
                             "error: Voice message could not be understood: engine crashed"});
  // A missing file: the decoder's warning, then the engine's failure.
  speech->fail_transcribe = false;
  mark = qv::log_book().last_id();
  EXPECT_EQ(run(doc({}), tmp.path() / "gone.ogg"), "");
  auto log = voice_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("warn: Own audio decoding failed (", 0), 0u);
  EXPECT_EQ(log[1].rfind("error: Voice message could not be understood: ", 0), 0u);
  // The lock was released every time.
  EXPECT_EQ(run(doc({}), tone3), "Menu number 2");
}

TEST_F(VoiceEngineTest, TwoAccountsAtOnceAreHeardInTurnEachInItsLanguage) {
  // Lets both threads go at the same moment, so that their notes really compete for the engine.
  std::barrier both(2);
  std::atomic<bool> first{true};
  speech->hold = [&] {
    // The first caller in waits long enough for the second to be at the lock.
    if (first.exchange(false)) std::this_thread::sleep_for(50ms);
  };
  std::string ur_text, en_text;
  // Starts below any real length, so a thread that never stored its result cannot pass.
  double ur_secs = -1, en_secs = -1;
  auto note5 = audio("n5.wav", qvtest::sine_args(5));
  std::thread a([&] {
    both.arrive_and_wait();
    ur_text = run(doc({{"voice_language", "ur"}}), tone3);
    // Read on the thread that sent the note. Each thread must find its own length, 3 s or 5 s,
    // although the other note is handled around the same time.
    ur_secs = qv::VoiceEngine::last_seconds();
  });
  std::thread b([&] {
    both.arrive_and_wait();
    en_text = run(doc({{"voice_language", "en"}}), note5);
    en_secs = qv::VoiceEngine::last_seconds();
  });
  a.join();
  b.join();
  EXPECT_EQ(speech->max_inside.load(), 1);
  ASSERT_EQ(speech->calls.size(), 2u);
  for (const auto& c : speech->calls) {
    // Which thread comes first is open, so a call is recognised by its size: 3 s are 48000
    // samples, and that note belongs to the account with "ur".
    bool is_ur = c.samples == 3 * 16000;
    EXPECT_EQ(c.opt.language.value_or("-"), is_ur ? "ur" : "en");
  }
  EXPECT_NEAR(ur_secs, 3.0, 0.01);
  EXPECT_NEAR(en_secs, 5.0, 0.01);
}

TEST_F(VoiceEngineTest, AlternatingSizesReplaceTheModel) {
  model("base");
  for (const char* size : {"base", "small", "base"}) {
    run(doc({{"voice_model", size}}), tone3);
    EXPECT_EQ(last_call().model_dir, std::string("whisper-") + size);
    EXPECT_EQ(engine.loaded_size().value_or(""), size);
  }
  // Going back to base loads it a second time, so only one model is held at a time.
  EXPECT_EQ(speech->loads,
            (std::vector<std::string>{"whisper-base", "whisper-small", "whisper-base"}));
  // A load that fails keeps the model there was.
  speech->fail_load = true;
  run(doc({{"voice_model", "small"}}), tone3);
  EXPECT_EQ(engine.loaded_size().value_or(""), "base");
}

class VoiceGeminiTest : public VoiceEngineTest {
 protected:
  VoiceGeminiTest() : client(ai.base(), qv::GeminiTimeouts{1000ms, 1000ms, 1000ms}) {
    qv::use_gemini_client_for_tests(&client);
  }
  ~VoiceGeminiTest() override { qv::use_gemini_client_for_tests(nullptr); }
  Json gemini_doc() {
    // The key is stored in its hidden form, as a real document has it. The request checked later
    // must carry the plain one.
    return doc({{"voice_engine", "gemini"}, {"gemini_key", qv::hide_secret("AIza-v")}});
  }

  qvtest::VaultEnv vault;
  // Stands above the client, which takes this server's address while it is being built.
  AiStandIn ai;
  qv::GeminiClient client;
};

TEST_F(VoiceGeminiTest, TheServiceHearsTheWholeNoteWithoutTheLocalEngine) {
  remove_package();  // not needed on this path
  // The blanks around the answer must be gone from the transcript.
  ai.answer(AiStandIn::text_parts({" mera order kahan hai "}));
  auto note90 = audio("g90.ogg", qvtest::sine_args(90) + " -c:a libopus");
  EXPECT_EQ(run(gemini_doc(), note90), "mera order kahan hai");
  EXPECT_NEAR(qv::VoiceEngine::last_seconds(), 90.0, 0.05);
  ASSERT_EQ(ai.requests().size(), 1u);
  EXPECT_EQ(ai.requests()[0].header("x-goog-api-key"), "AIza-v");
  EXPECT_TRUE(speech->loads.empty());

  // The service failing after the length was measured.
  ai.answer(AiStandIn::json(403, R"({"error": {"message": "key refused"}})"));
  // The first note has already logged its success, and the check below allows one line only.
  mark = qv::log_book().last_id();
  EXPECT_EQ(run(gemini_doc(), tone3), "");
  EXPECT_NEAR(qv::VoiceEngine::last_seconds(), 3.0, 0.01);
  auto log = voice_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("error: Voice message could not be understood: ", 0), 0u);

  // A missing file: the decoder's warning and the failure line.
  mark = qv::log_book().last_id();
  // Unlike a refused request, a missing file leaves two lines, as the decoder warns before the
  // failure is reported.
  EXPECT_EQ(run(gemini_doc(), tmp.path() / "gone.ogg"), "");
  log = voice_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("warn: Own audio decoding failed (", 0), 0u);
  EXPECT_EQ(log[1].rfind("error: Voice message could not be understood: ", 0), 0u);
}

TEST(VoiceView, CopiesTheSettingsAndTheQuestionsTheHintNames) {
  Json faqs = Json::array();
  // Five more questions than the view keeps, so the cut after Q39 can be seen.
  for (int i = 0; i < 45; ++i)
    faqs.push_back({{"question", "Q" + std::to_string(i)}, {"answer", "A"}});
  Json d = {{"settings", {{"voice_enabled", true}}}, {"faqs", faqs}, {"members", Json::object()}};
  Json v = qv::voice_view(d);
  EXPECT_EQ(v["settings"], d["settings"]);
  ASSERT_EQ(v["faqs"].size(), 40u);
  // Only the question is copied, not the answer.
  EXPECT_EQ(v["faqs"][39], Json({{"question", "Q39"}}));
  EXPECT_FALSE(v.contains("members"));
  // The hint built from the small copy equals the one built from the whole document, so nothing
  // the hint needs was left out.
  EXPECT_EQ(qv::voice_hint(v, false), qv::voice_hint(d, false));
}

}  // namespace
