#pragma once
// Voice notes to text: a local speech engine of the Whisper family (one model
// kept loaded, one note at a time for the whole program) or the AI service.
// Per thread it remembers the length of the last note it measured.
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "bot/voice/voice_audio.hpp"

namespace qv {

inline constexpr std::array<std::string_view, 3> VOICE_MODEL_SIZES{"base", "small", "medium"};

// What the speech engine is asked to do with one note.
struct SpeechOptions {
  int beam_size = 5;
  bool vad_filter = false;
  bool condition_on_previous_text = false;
  std::optional<std::string> language;
  std::optional<std::string> initial_prompt;
};

// Samples (16 kHz mono floats) when given, else the file at `path`, which the
// engine decodes itself.
struct SpeechInput {
  const std::vector<float>* samples = nullptr;
  std::string path;
};

struct SpeechResult {
  std::vector<std::string> segments;  // in spoken order
  std::string language;               // used or detected; empty when unknown
};

// One loaded model. Throws std::runtime_error with the engine's text on failure;
// a call that passes `limit` is stopped and fails.
class SpeechModel {
 public:
  virtual ~SpeechModel() = default;
  virtual SpeechResult transcribe(const SpeechInput& in, const SpeechOptions& opt,
                                  std::chrono::milliseconds limit) = 0;
};

// Loads a model folder for the CPU with 8-bit weights; throws when it cannot.
class SpeechBackend {
 public:
  virtual ~SpeechBackend() = default;
  virtual std::unique_ptr<SpeechModel> load(const std::filesystem::path& model_dir) = 0;
};

class VoiceEngine {
 public:
  // The real engine: the speech worker in Node.js.
  VoiceEngine();
  explicit VoiceEngine(std::shared_ptr<SpeechBackend> backend);
  VoiceEngine(const VoiceEngine&) = delete;
  VoiceEngine& operator=(const VoiceEngine&) = delete;

  // The transcript of the note at `path` for the account whose settings and
  // rules `d` holds (a copy: see voice_view); "" when off, missing or failed.
  // Sets this thread's last length.
  std::string transcribe(const Json& d, const std::string& path);
  // Length in seconds of the last note measured by transcribe on this thread.
  static double last_seconds();

  static bool whisper_installed();
  static std::filesystem::path model_dir(std::string_view size);
  static bool model_ready(std::string_view size);

  std::string transcribe_offline(const std::string& path, const std::string& size,
                                 const std::string& hint, std::int64_t max_secs);
  static std::optional<DecodedNote> decode_note(const std::string& path,
                                                std::uint64_t keep = UINT64_MAX) {
    return decode_voice(path, keep);
  }
  static std::pair<std::vector<float>, double> prepare(DecodedNote note, std::int64_t max_secs) {
    return prepare_voice(std::move(note), max_secs);
  }
  // The longest a local transcription of `kept_secs` seconds may take.
  static std::chrono::milliseconds time_limit(double kept_secs);

  // For tests: the size of the loaded model, if any.
  std::optional<std::string> loaded_size();

 private:
  std::mutex lock_;  // model loading and every local transcription
  std::shared_ptr<SpeechBackend> backend_;
  std::unique_ptr<SpeechModel> model_;
  std::optional<std::string> model_size_;
};

// The one engine of the program (made at start-up, never destroyed).
VoiceEngine& VOICE();
// Tests: route VOICE to another engine (nullptr: back to the real one).
void use_voice_engine_for_tests(VoiceEngine* engine);

// `voice_model` of the document when it is a known size, else "small".
std::string voice_model_size_of(const Json& d);
// The same for the current account.
std::string voice_model_size();

// What transcribe reads of an account document (its settings and its rules'
// questions), copied so it can be read without the account's lock.
Json voice_view(const Json& d);

// The installed speech package's folder (it carries the model list as data),
// found on the plug-in search path without loading anything.
std::optional<std::filesystem::path> speech_package_dir();

}  // namespace qv
