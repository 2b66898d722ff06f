// The Node.js speech worker seen from the program: answers, a worker that
// hangs, dies or prints garbage, and a smoke test on the real binding.
#include "bot/voice/voice_worker.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "bot/voice_fixture.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The worker script and the bindings are taken from the source tree, so the tests run without an
// installed program.
const fs::path kScript = fs::path(QV_SOURCE_DIR) / "engine" / "voice_worker.js";
const fs::path kStandIn =
    fs::path(QV_SOURCE_DIR) / "tests" / "engine" / "voice" / "standin_binding.js";
const fs::path kReal = fs::path(QV_SOURCE_DIR) / "voice" / "node_modules" / "@fugood" /
                       "node-whisper-linux-x64" / "index.node";

// Returns a finder that gives the same command each time and never needs to fill in a reason. The
// binding is captured by value, as the finder is used after this function has returned.
qv::VoiceWorkerLocator locator(const fs::path& binding) {
  return [binding](std::string*) {
    return std::optional<qv::VoiceWorkerCommand>({"node", kScript, binding});
  };
}

class VoiceWorkerTest : public qvtest::VoiceFixture {
 protected:
  // Writing to a worker that has died would raise SIGPIPE and end the whole test program; ignored,
  // the write fails with an error that can be handled.
  VoiceWorkerTest() { std::signal(SIGPIPE, SIG_IGN); }
  fs::path folder(const std::string& name, const std::string& mode) {
    fs::path dir = tmp.path() / name;
    qvtest::write_file(dir / "model.bin", mode);
    return dir;
  }
  std::shared_ptr<qv::SpeechBackend> backend =
      qv::make_node_speech_backend(locator(kStandIn), {10s, 1 << 20});
};

TEST_F(VoiceWorkerTest, AnswersComeBackAndEachFailureEndsOnlyItsNote) {
  // This good model stays loaded during the whole test and is asked again after each failure of
  // another one, so a fault that spread would show at once.
  auto model = backend->load(folder("ok", "ok"));
  std::vector<float> note(16000, 0.25f);
  qv::SpeechOptions opt;
  opt.language = "en";
  auto r = model->transcribe({&note, ""}, opt, 10s);
  // The pieces arrive with their blanks; joining and trimming them is left to the caller.
  EXPECT_EQ(r.segments, (std::vector<std::string>{" Menu", " number 2 "}));
  EXPECT_EQ(r.language, "en");

  // The messages are compared whole. The one for "hang" names the limit passed with the call,
  // which is 1 s.
  struct Case {
    const char* mode;
    std::string error;
  } cases[] = {
      {"fail", "Transcription failed"},
      {"hang", "the speech engine took longer than 1 s and was stopped"},
      {"die", "the speech worker stopped"},
      {"garbage", "the speech worker gave an unreadable answer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto m = backend->load(folder(c.mode, c.mode));
    // Only a runtime_error is caught, so a failure of any other type would fail the test.
    try {
      m->transcribe({&note, ""}, opt, 1s);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    // The next note starts a new worker (and fails or hangs the same way here),
    // while the good model is untouched.
    EXPECT_EQ(model->transcribe({&note, ""}, opt, 10s).segments.size(), 2u);
  }
  // A worker that died comes back for the next note.
  qvtest::write_file(tmp.path() / "flaky" / "model.bin", "die");
  // Loaded while the file says "die", so the first note kills its worker. The file is then changed
  // and the same model object answers: the new worker reads the folder afresh and no second load
  // by the caller is needed.
  auto flaky = backend->load(tmp.path() / "flaky");
  EXPECT_THROW(flaky->transcribe({&note, ""}, opt, 5s), std::runtime_error);
  qvtest::write_file(tmp.path() / "flaky" / "model.bin", "ok");
  EXPECT_EQ(flaky->transcribe({&note, ""}, opt, 5s).segments.size(), 2u);
}

TEST_F(VoiceWorkerTest, LoadFailuresCarryTheEnginesText) {
  try {
    // The failure has to come from load() itself, not from the first note.
    backend->load(folder("bad", "bad"));
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to initialize whisper context");
  }
  // A finder that has no command gives its reason through the pointer, and load() must throw
  // exactly that text.
  auto none = qv::make_node_speech_backend([](std::string* why) {
    *why = "Node.js was not found";
    return std::optional<qv::VoiceWorkerCommand>();
  });
  EXPECT_THROW(
      {
        try {
          none->load(tmp.path());
        } catch (const std::runtime_error& e) {
          EXPECT_EQ(std::string(e.what()), "Node.js was not found");
          // Thrown again after its text was checked, so that EXPECT_THROW still sees the
          // exception.
          throw;
        }
      },
      std::runtime_error);
}

// The real worker on the real binding: a model file that is not a model.
TEST_F(VoiceWorkerTest, RealBindingRefusesAFileThatIsNotAModel) {
  // Without the installed binding the test fails instead of being skipped.
  ASSERT_TRUE(fs::exists(kReal)) << "scripts/deps installs the speech binding";
  qv::VoiceEngine engine(qv::make_node_speech_backend(locator(kReal)));
  // The file exists, so the engine's own check for a missing model passes and the refusal comes
  // from the binding.
  qvtest::write_file(qv::VoiceEngine::model_dir("small") / "model.bin", "not a model");
  auto note = audio("n.wav", qvtest::sine_args(2));
  qv::Json d = {{"settings", {{"voice_enabled", true}}}};
  // Through the whole engine the exception becomes an empty transcript and one log line that
  // carries the binding's text.
  EXPECT_EQ(engine.transcribe(d, note.string()), "");
  EXPECT_EQ(voice_log(), std::vector<std::string>{"error: Voice message could not be understood: "
                                                  "Failed to initialize whisper context"});
}

}  // namespace
