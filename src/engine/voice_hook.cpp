#include "engine/voice_hook.hpp"

#include <system_error>

#include "base/context.hpp"
#include "base/paths.hpp"
#include "bot/voice/voice.hpp"
#include "bot/voice/voice_worker.hpp"
#include "engine/bridge.hpp"
#include "engine/node_runtime.hpp"
#include "store/database.hpp"

namespace qv {

namespace fs = std::filesystem;

void install_voice_hooks() {
  set_voice_worker_locator([](std::string* why) -> std::optional<VoiceWorkerCommand> {
    auto node = find_node();
    if (!node) {
      if (why) *why = "Node.js was not found";
      return std::nullopt;
    }
    fs::path binding = default_speech_binding();
    std::error_code ec;
    if (!fs::is_regular_file(binding, ec)) {
      if (why) *why = "the speech binding is missing: " + binding.string();
      return std::nullopt;
    }
    fs::path script = paths().BASE_DIR / "voice_worker.js";
    write_text_if_changed(script, voice_worker_script());
    return VoiceWorkerCommand{*node, script, binding};
  });
  set_voice_transcriber([](const std::string& path) {
    // The settings and rules are copied under the account's lock: the live
    // document may change while a note is being heard.
    Json view = DB().read([](const Json& d) { return voice_view(d); });
    VoiceTranscript t;
    t.text = VOICE().transcribe(view, path);
    t.seconds = VoiceEngine::last_seconds();
    return t;
  });
}

}  // namespace qv
