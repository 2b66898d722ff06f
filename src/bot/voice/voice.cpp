/*
 * Turns a voice note into text, either through the Gemini client or through a local model.
 * transcribe() reads the settings, picks the route and turns standard exceptions into a log line
 * and an empty text; transcribe_offline() does the local work under lock_, which guards the loaded
 * model and its size. The note's length and language sit in thread-local state, so last_seconds()
 * must be called on the thread that ran transcribe(). voice_view() makes the small copy of an
 * account that transcribe() can work from.
 */
#include "bot/voice/voice.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <system_error>

#include "base/context.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/plugins.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/answers/ai_routing.hpp"
#include "bot/answers/gemini_client.hpp"
#include "bot/voice/voice_worker.hpp"
#include "records/secrets.hpp"
#include "records/settings_lookup.hpp"
#include "shop/complaints.hpp"
#include "store/database.hpp"
#include "text/spoken_numbers.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

// One per thread, so notes handled at the same time do not overwrite each other's length. The
// language passes from transcribe() to transcribe_offline() through here, not as an argument.
struct ThreadVoice {
  double secs = 0.0;
  std::string language = "ur";
};
thread_local ThreadVoice t_voice;

constexpr std::string_view kMissing =
    "Voice message received but the offline voice plugin / model is not installed "
    "(Connection > Components (plugins))";

bool is_size(const Json& v) {
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  return std::find(VOICE_MODEL_SIZES.begin(), VOICE_MODEL_SIZES.end(), s) !=
         VOICE_MODEL_SIZES.end();
}

// Whole seconds, halves to the even number.
std::string whole_seconds(double secs) {
  // In the default rounding mode 2.5 gives "2" and 3.5 gives "4".
  return std::to_string(static_cast<long long>(std::nearbyint(secs)));
}

std::atomic<VoiceEngine*> g_test_engine{nullptr};

}  // namespace

VoiceEngine::VoiceEngine() : backend_(make_node_speech_backend()) {}
VoiceEngine::VoiceEngine(std::shared_ptr<SpeechBackend> backend) : backend_(std::move(backend)) {}

double VoiceEngine::last_seconds() { return t_voice.secs; }

// The first folder on the path that has a models.json wins. An exception during the search counts
// as not installed.
std::optional<fs::path> speech_package_dir() {
  try {
    for (const fs::path& folder : plugin_search_path()) {
      fs::path pkg = folder / "faster_whisper";
      std::error_code ec;
      if (fs::is_regular_file(pkg / "models.json", ec)) return pkg;
    }
  } catch (...) {
  }
  return std::nullopt;
}

bool VoiceEngine::whisper_installed() { return speech_package_dir().has_value(); }

fs::path VoiceEngine::model_dir(std::string_view size) {
  return paths().MODELS_DIR / ("whisper-" + std::string(size));
}

bool VoiceEngine::model_ready(std::string_view size) {
  std::error_code ec;
  return fs::is_regular_file(model_dir(size) / "model.bin", ec);
}

// A 15-second note gets 150,000 + 120,000 ms, which is 270 s.
std::chrono::milliseconds VoiceEngine::time_limit(double kept_secs) {
  // A CPU engine hears a note in a fraction of its length; ten times plus two
  // minutes for loading leaves room on a slow, busy machine.
  return std::chrono::milliseconds(static_cast<long long>(kept_secs * 10'000.0) + 120'000);
}

// Takes lock_, so it waits while a note is being transcribed.
std::optional<std::string> VoiceEngine::loaded_size() {
  std::lock_guard lock(lock_);
  return model_ ? model_size_ : std::nullopt;
}

std::string VoiceEngine::transcribe(const Json& d, const std::string& path) {
  // Cleared first, so a note that is refused or cannot be measured reports 0 and not the length of
  // the one before.
  t_voice.secs = 0.0;
  if (!truthy(setting(d, "voice_enabled"))) return "";
  const Json engine = setting(d, "voice_engine");
  const std::string hint = voice_hint(d, complaints_enabled(d));
  std::string lang = text_or_empty(setting(d, "voice_language"));
  t_voice.language = lang.empty() ? "ur" : lang;
  // One limit serves both uses: the larger of the complaint limit and the menu limit plus 15. With
  // 60 and 100 it is 115 s; with 60 and 15 it stays 60 s.
  const std::int64_t max_secs =
      std::max(clamp_int(setting(d, "voice_complaint_max_seconds"), 60, 5, 300),
               clamp_int(setting(d, "voice_menu_max_seconds"), 15, 3, 120) + 15);

  try {
    // Without a key this choice falls through to the local model.
    if (text_is(engine, "gemini") && !trim(text_or_empty(setting(d, "gemini_key"))).empty()) {
      const auto key = ai_key(d);
      if (!key) return "";  // the key cannot be opened: said once, nothing sent
      // Keeping 0 samples decodes the note just to count its length. A failure here must not stop
      // the request, so it leaves the length at 0.
      try {
        if (auto note = decode_note(path, 0)) t_voice.secs = note->seconds();
      } catch (...) {
      }
      return GEMINI().transcribe(path, text_or_empty(setting(d, "gemini_model")), *key, hint);
    }
    const Json model = setting(d, "voice_model");
    const std::string size = is_size(model) ? model.get<std::string>() : "small";
    if (!whisper_installed() || !model_ready(size)) {
      add_log("voice", kMissing, "error");
      return "";
    }
    return transcribe_offline(path, size, hint, max_secs);
  } catch (const std::exception& e) {
    add_log("voice", std::string("Voice message could not be understood: ") + e.what(), "error");
  }
  return "";
}

std::string VoiceEngine::transcribe_offline(const std::string& path, const std::string& size,
                                            const std::string& hint, std::int64_t max_secs) {
  std::string text, language;
  double secs = 0.0;
  {
    // Held from loading to the last segment: the model is shared, and a thread asking for another
    // size would otherwise replace it in mid-use. The log line is written after release.
    std::lock_guard lock(lock_);
    if (!model_ || model_size_ != size) {
      std::unique_ptr<SpeechModel> loaded = backend_->load(model_dir(size));
      model_ = std::move(loaded);  // the old model goes only once the new one loaded
      model_size_ = size;
    }
    std::optional<std::vector<float>> audio;
    // Samples past the limit are counted but not stored, so a very long note takes no extra memory
    // for them and still reports its full length.
    if (auto note = decode_note(path, voice_keep_samples(max_secs))) {
      auto [kept, total] = prepare(std::move(*note), max_secs);
      audio = std::move(kept);
      secs = total;
    }
    t_voice.secs = secs;

    SpeechOptions opt;
    opt.beam_size = 5;
    // Judged by the full length, not the kept part. A note that could not be decoded has 0 here
    // and goes without the filter.
    opt.vad_filter = secs > 20.0;
    opt.condition_on_previous_text = false;
    const std::string& lang = t_voice.language;
    // Any other setting leaves the language unset in the request.
    if (lang == "ur" || lang == "hi" || lang == "en") opt.language = lang;
    if (!hint.empty()) opt.initial_prompt = hint;

    SpeechInput in;
    // Without decoded samples the engine gets the uncut file, and its time allowance is worked out
    // from max_secs instead.
    double heard = static_cast<double>(max_secs);
    if (audio) {
      in.samples = &*audio;
      heard = static_cast<double>(audio->size()) / VOICE_RATE;
    } else {
      in.path = path;
    }
    SpeechResult r = model_->transcribe(in, opt, time_limit(heard));
    for (const std::string& seg : r.segments) {
      std::string part = trim(seg);
      if (part.empty()) continue;
      if (!text.empty()) text += ' ';
      text += part;
    }
    text = trim(text);
    language = r.language;
  }
  add_log("voice", "Voice understood (" + (language.empty() ? std::string("?") : language) + ", " +
                       whole_seconds(secs) + "s): " + cut_chars(text, 80));
  return text;
}

VoiceEngine& VOICE() {
  static VoiceEngine* engine = new VoiceEngine();  // threads may use it at exit
  VoiceEngine* test = g_test_engine.load();
  return test ? *test : *engine;
}

// Stores just the pointer: the test must keep its engine alive until it passes nullptr.
void use_voice_engine_for_tests(VoiceEngine* engine) { g_test_engine.store(engine); }

std::string voice_model_size_of(const Json& d) {
  const Json v = setting(d, "voice_model");
  return is_size(v) ? v.get<std::string>() : "small";
}

std::string voice_model_size() {
  return DB().read([](const Json& d) { return voice_model_size_of(d); });
}

// A rule that is not an object or has no question is still copied as an empty object, so it uses
// up one of the 40 places.
Json voice_view(const Json& d) {
  Json view = Json::object();
  if (!d.is_object()) return view;
  if (auto it = d.find("settings"); it != d.end()) view["settings"] = *it;
  if (auto it = d.find("faqs"); it != d.end() && it->is_array()) {
    // The hint names at most the first 40 rules by their question.
    Json faqs = Json::array();
    for (const Json& f : *it) {
      if (faqs.size() == 40) break;
      Json one = Json::object();
      if (f.is_object())
        if (auto q = f.find("question"); q != f.end()) one["question"] = *q;
      faqs.push_back(std::move(one));
    }
    view["faqs"] = std::move(faqs);
  }
  return view;
}

}  // namespace qv
