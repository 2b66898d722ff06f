#pragma once
// The speech engine in a worker of our own: a Node.js script over the prebuilt
// whisper.cpp binding, one model loaded, JSON lines on stdin and stdout, the
// samples handed over in a private temp file.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "bot/voice/voice.hpp"

namespace qv {

// The voice worker script compiled into the program.
std::string_view voice_worker_script();

// How to start the worker: the Node.js executable, the script on disk and the
// binding's module file.
struct VoiceWorkerCommand {
  std::filesystem::path node;
  std::filesystem::path script;
  std::filesystem::path binding;
};
// Gives the command, or nothing with the reason in *why. Installed at start by
// the engine layer, which knows where Node.js is.
using VoiceWorkerLocator = std::function<std::optional<VoiceWorkerCommand>(std::string* why)>;
void set_voice_worker_locator(VoiceWorkerLocator fn);

// Where the program's install step puts the binding: beside the program.
std::filesystem::path default_speech_binding();

// The model folder's files: "model.bin" (the 8-bit model) and the
// voice-activity detector's model.
inline constexpr const char* SPEECH_MODEL_FILE = "model.bin";
inline constexpr const char* SPEECH_VAD_FILE = "vad.bin";

struct NodeSpeechLimits {
  std::chrono::milliseconds load{120'000};  // starting the worker and loading a model
  std::size_t max_line = 4 * 1024 * 1024;   // one answer line
};

// `locate` empty: the installed locator.
std::shared_ptr<SpeechBackend> make_node_speech_backend(VoiceWorkerLocator locate = {},
                                                        NodeSpeechLimits limits = {});

}  // namespace qv
