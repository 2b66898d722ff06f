/*
 * Gives voice tests a temporary program folder, generated sound files and a speech engine that
 * only records and replays. Loading a model gives an object that passes each note on to its
 * StandInSpeech, where the call is stored and the scripted segments are returned or a failure is
 * thrown. The fixture points the program's paths at the temporary folder before anything else,
 * since the package and the model folders are placed by them. Log checks rest on a mark: only
 * voice entries after it are seen, and tests move it forward between steps.
 */
#pragma once
// Voice tests: a program folder with the speech package and model folders, a
// scripted stand-in speech engine, and audio files made with ffmpeg.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/plugins.hpp"
#include "bot/voice/voice.hpp"
#include "support/test_support.hpp"

namespace qvtest {

// Makes an audio file with ffmpeg (its lavfi sources); fails the test otherwise.
inline void make_audio(const std::filesystem::path& out, const std::string& args) {
  // The command runs through the shell: the arguments go in as written, with their own quotes,
  // while the output path is put in single quotes and so may not contain one.
  std::string cmd =
      "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " '" + out.string() + "'";
  // An ASSERT leaves only the function it stands in, which is why this one returns nothing; the
  // caller carries on after the failure is recorded.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// A sine of `secs` seconds at `rate` in `channels`, peaking at `peak`.
inline std::string sine_args(double secs, int rate = 16000, int channels = 1, double peak = 0.5) {
  // The source's own peak is 1/8.
  return "-f lavfi -i \"sine=frequency=440:sample_rate=" + std::to_string(rate) +
         ":duration=" + std::to_string(secs) + ",volume=" + std::to_string(peak * 8) + "\" -ac " +
         std::to_string(channels);
}

struct SpeechCall {
  qv::SpeechOptions opt;
  std::size_t samples = 0;
  // Kept apart from the count, because an engine given a path and one given an empty list of
  // samples would both show 0.
  bool had_samples = false;
  std::string path;
  std::string model_dir;
};

// Records what the engine is asked; answers with the scripted segments.
struct StandInSpeech : qv::SpeechBackend {
  struct Model : qv::SpeechModel {
    // A plain pointer: the backend has to outlive the models it has loaded.
    StandInSpeech* owner;
    std::string dir;
    qv::SpeechResult transcribe(const qv::SpeechInput& in, const qv::SpeechOptions& opt,
                                std::chrono::milliseconds) override {
      return owner->run(dir, in, opt);
    }
  };

  std::unique_ptr<qv::SpeechModel> load(const std::filesystem::path& dir) override {
    std::lock_guard lock(mu);
    // Noted before the scripted failure, so a load that fails is in the list too.
    loads.push_back(dir.filename().string());
    if (fail_load) throw std::runtime_error("model file is damaged");
    auto m = std::make_unique<Model>();
    m->owner = this;
    m->dir = dir.filename().string();
    return m;
  }

  qv::SpeechResult run(const std::string& dir, const qv::SpeechInput& in,
                       const qv::SpeechOptions& opt) {
    int now = ++inside;
    int seen = max_inside.load();
    // Raises the maximum to this caller's count. If another thread changed it in between, the
    // exchange fails and refreshes `seen`, and the loop ends once the stored value is at least as
    // high.
    while (now > seen && !max_inside.compare_exchange_weak(seen, now)) {
    }
    // Runs without the mutex, so a second caller could come in and be counted while the first one
    // waits here.
    if (hold) hold();
    qv::SpeechResult r;
    {
      std::lock_guard lock(mu);
      // Recorded before any failure below, so tests can inspect the options of a note that failed.
      calls.push_back(
          {opt, in.samples ? in.samples->size() : 0, in.samples != nullptr, in.path, dir});
      r.segments = segments;
      // Repeats the language asked for; the scripted one is used only if detection was left to the
      // engine.
      r.language = opt.language ? *opt.language : detected;
    }
    // Lowered before the throws, otherwise a failed note would count as still inside for the rest
    // of the test.
    --inside;
    if (fail_transcribe) throw std::runtime_error("engine crashed");
    if (!in.samples && !std::filesystem::exists(in.path))
      throw std::runtime_error("No such file: " + in.path);
    return r;
  }

  std::mutex mu;
  std::vector<std::string> loads;
  std::vector<SpeechCall> calls;
  std::vector<std::string> segments{" Menu ", "number 2 "};
  std::string detected = "en";
  bool fail_load = false, fail_transcribe = false;
  std::function<void()> hold;
  std::atomic<int> inside{0}, max_inside{0};
};

class VoiceFixture : public ::testing::Test {
 protected:
  VoiceFixture() {
    // Comes first because the later steps and the model folders depend on these paths. The mark is
    // taken last, so entries from the set-up are not counted.
    qv::init_program_paths(tmp.path() / "quelvane" / "quelvane");
    install_package();
    mark = qv::log_book().last_id();
  }

  void install_package() {
    write_file(tmp.path() / "plugins" / "voice" / "faster_whisper" / "models.json",
               R"({"sizes": {}})");
    qv::plugin_path_prepend(tmp.path() / "plugins" / "voice");
  }
  void remove_package() { std::filesystem::remove_all(tmp.path() / "plugins"); }
  void model(const std::string& size) {
    write_file(qv::VoiceEngine::model_dir(size) / "model.bin", "weights");
  }
  std::filesystem::path audio(const std::string& name, const std::string& args) {
    auto p = tmp.path() / name;
    make_audio(p, args);
    return p;
  }

  // "level: message" of the voice log entries since the test began.
  std::vector<std::string> voice_log() const {
    std::vector<std::string> out;
    // Entries are gathered kind by kind, so the order is that of time only within one kind.
    for (auto kind : qv::LOG_KINDS)
      for (auto& e : qv::log_book().entries_after(kind, mark))
        if (e.source == "voice") out.push_back(e.level + ": " + e.message);
    return out;
  }

  TempDir tmp;
  std::int64_t mark = 0;
};

}  // namespace qvtest
