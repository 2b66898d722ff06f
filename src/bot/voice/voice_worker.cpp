/*
 * Runs speech recognition in a Node.js child process and talks to it in JSON lines over its stdin
 * and stdout. The backend makes a NodeSpeechModel for a model folder; its constructor starts the
 * worker and sends the load request, and transcribe() then sends one request for each note. When a
 * worker dies, hangs or answers garbage during a note, it is killed and the next transcribe()
 * starts a new one. The model class has no lock of its own: answers are matched to requests by
 * order alone, so calls must not overlap.
 */
#include "bot/voice/voice_worker.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/embedded.hpp"
#include "base/paths.hpp"
#include "base/process.hpp"

namespace qv {

std::span<const EmbeddedFile> embedded_voice_script();

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The view points into the embedded data; it is empty when no file has that name.
std::string_view voice_worker_script() {
  for (const EmbeddedFile& f : embedded_voice_script())
    if (f.name == "voice_worker.js") return f.data;
  return {};
}

namespace {

// Guards g_locator, which is copied out under the lock so that the locator itself runs without it.
std::mutex g_locator_mu;
VoiceWorkerLocator g_locator;

VoiceWorkerLocator installed_locator() {
  std::lock_guard lock(g_locator_mu);
  return g_locator;
}

// A private file of 16-bit samples, removed when the note is done.
class SampleFile {
 public:
  explicit SampleFile(const std::vector<float>& samples) {
    std::string tmpl = (fs::temp_directory_path() / "qv-voice-XXXXXX").string();
    // Close-on-exec keeps a child process started meanwhile from inheriting the descriptor.
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) throw std::runtime_error(std::string("temp file: ") + std::strerror(errno));
    // mkostemp has written the final name into the template, so the path can be taken only now.
    path_ = tmpl;
    std::vector<int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // Scaling 1.0 gives 32768, one more than 16 bits hold, so it is clamped to 32767; 0.5
      // becomes 16384.
      float v = std::clamp(samples[i] * 32768.0f, -32768.0f, 32767.0f);
      pcm[i] = static_cast<int16_t>(std::lrint(v));
    }
    const char* p = reinterpret_cast<const char*>(pcm.data());
    std::size_t left = pcm.size() * sizeof(int16_t);
    // write() may take just part of the data, so the loop goes on from where it stopped.
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        std::string why = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error("temp file: " + why);
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  ~SampleFile() {
    // The error_code form keeps the destructor from throwing when the file cannot be removed.
    std::error_code ec;
    fs::remove(path_, ec);
  }
  SampleFile(const SampleFile&) = delete;
  SampleFile& operator=(const SampleFile&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// One worker process with one model folder. A pid_ below 0 means that no worker is running.
class NodeSpeechModel final : public SpeechModel {
 public:
  NodeSpeechModel(VoiceWorkerLocator locate, NodeSpeechLimits limits, fs::path dir)
      : locate_(std::move(locate)), limits_(limits), dir_(std::move(dir)) {
    start_and_load();
  }
  ~NodeSpeechModel() override { stop(); }

  SpeechResult transcribe(const SpeechInput& in, const SpeechOptions& opt,
                          std::chrono::milliseconds limit) override {
    // This load runs under its own limit, limits_.load, on top of `limit`.
    if (pid_ < 0) start_and_load();  // the last worker died: a new one for this note
    // Declared at this level so that the file exists until the answer is in, and is also removed
    // when call() throws.
    std::optional<SampleFile> file;
    Json req = {{"op", "transcribe"}};
    if (in.samples) {
      file.emplace(*in.samples);
      req["samples"] = file->path().string();
    } else {
      req["path"] = in.path;
    }
    Json o = {{"beam_size", opt.beam_size},
              {"vad_filter", opt.vad_filter},
              {"condition_on_previous_text", opt.condition_on_previous_text}};
    // An unset option is left out of the request rather than sent as null.
    if (opt.language) o["language"] = *opt.language;
    if (opt.initial_prompt) o["initial_prompt"] = *opt.initial_prompt;
    req["options"] = std::move(o);
    Json reply = call(req, limit);
    SpeechResult r;
    const Json& segs = reply.contains("segments") ? reply["segments"] : Json();
    if (!segs.is_array()) fail_worker("the speech worker gave no segments");
    // An entry that is not text becomes an empty string, which transcribe_offline() skips.
    for (const Json& s : segs) r.segments.push_back(s.is_string() ? s.get<std::string>() : "");
    if (reply.contains("language") && reply["language"].is_string())
      r.language = reply["language"].get<std::string>();
    return r;
  }

 private:
  void start_and_load() {
    // A locator given to this model goes before the installed one, which is looked up afresh at
    // each start.
    VoiceWorkerLocator locate = locate_ ? locate_ : installed_locator();
    // The message when there is no locator; a locator can replace it with its own reason.
    std::string why = "the speech worker is not set up";
    std::optional<VoiceWorkerCommand> cmd = locate ? locate(&why) : std::nullopt;
    if (!cmd) throw std::runtime_error(why);
    SpawnOptions so;
    so.capture_output = true;
    so.discard_stderr = true;  // the engine's own chatter; answers come on stdout
    so.stdin_pipe = true;
    so.env = ChildEnv::local;  // speech is recognised on this computer
    std::string err;
    auto child =
        spawn_process({cmd->node.string(), cmd->script.string(), cmd->binding.string()}, so, &err);
    if (!child) throw std::runtime_error(err);
    pid_ = child->pid;
    in_ = child->in_fd;
    out_ = child->out_fd;
    // Bytes left over from an earlier worker must not be read as this one's answer.
    buf_.clear();
    call({{"op", "load"},
          {"model", (dir_ / SPEECH_MODEL_FILE).string()},
          {"vad", (dir_ / SPEECH_VAD_FILE).string()}},
         limits_.load);
  }

  // The wait after the kill reaps the child. The -1 values make a second call return at once and
  // tell transcribe() to start a new worker.
  void stop() {
    if (pid_ < 0) return;
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    kill_tree(pid_, SIGKILL);
    wait_child(pid_);
    pid_ = in_ = out_ = -1;
  }

  [[noreturn]] void fail_worker(const std::string& why) {
    stop();
    throw std::runtime_error(why);
  }

  // One request line out, one answer line back within `limit`; a worker that
  // dies, hangs or prints garbage is stopped and the request fails.
  Json call(const Json& req, std::chrono::milliseconds limit) {
    // dump() escapes newlines inside strings, so the one added here is the only end mark. Invalid
    // UTF-8 is replaced, as the default handler would throw on it.
    std::string line = req.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
      ssize_t n = ::write(in_, p, left);  // SIGPIPE is ignored by the program
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail_worker("the speech worker stopped");
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    // The time allowance starts once the whole request is written.
    const auto deadline = Clock::now() + limit;
    for (;;) {
      if (auto nl = buf_.find('\n'); nl != std::string::npos) {
        std::string answer = buf_.substr(0, nl);
        // Bytes after the newline stay in the buffer for the next call.
        buf_.erase(0, nl + 1);
        Json reply = Json::parse(answer, nullptr, false);
        if (reply.is_discarded() || !reply.is_object() || !reply.contains("ok"))
          fail_worker("the speech worker gave an unreadable answer");
        if (reply["ok"] != true) {
          const Json& e = reply.contains("error") ? reply["error"] : Json();
          throw std::runtime_error(e.is_string() ? e.get<std::string>() : "speech engine error");
        }
        return reply;
      }
      // Applies to an unfinished line, since a complete one was already taken above.
      if (buf_.size() > limits_.max_line)
        fail_worker("the speech worker gave an unreadable answer");
      auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // The seconds in the message are rounded up: 1500 ms is shown as 2 s.
      if (left_ms.count() <= 0)
        fail_worker("the speech engine took longer than " +
                    std::to_string((limit.count() + 999) / 1000) + " s and was stopped");
      pollfd pf{out_, POLLIN, 0};
      // Waits at most one second at a time; a timeout goes back to the top, where the deadline is
      // checked.
      int rc = ::poll(&pf, 1, static_cast<int>(std::min<long long>(left_ms.count(), 1000)));
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0) continue;
      char chunk[65536];
      ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      // A read of 0 bytes means that the worker's end of the pipe is closed.
      if (n <= 0) fail_worker("the speech worker stopped");
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  VoiceWorkerLocator locate_;
  NodeSpeechLimits limits_;
  fs::path dir_;
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buf_;
};

class NodeSpeechBackend final : public SpeechBackend {
 public:
  NodeSpeechBackend(VoiceWorkerLocator locate, NodeSpeechLimits limits)
      : locate_(std::move(locate)), limits_(limits) {}
  std::unique_ptr<SpeechModel> load(const fs::path& dir) override {
    return std::make_unique<NodeSpeechModel>(locate_, limits_, dir);
  }

 private:
  VoiceWorkerLocator locate_;
  NodeSpeechLimits limits_;
};

}  // namespace

// Running workers are not affected; a model without a locator of its own uses the new one at its
// next start.
void set_voice_worker_locator(VoiceWorkerLocator fn) {
  std::lock_guard lock(g_locator_mu);
  g_locator = std::move(fn);
}

fs::path default_speech_binding() {
  return paths().BASE_DIR / "voice" / "node_modules" / "@fugood" / "node-whisper-linux-x64" /
         "index.node";
}

// No process is started here; that happens in load().
std::shared_ptr<SpeechBackend> make_node_speech_backend(VoiceWorkerLocator locate,
                                                        NodeSpeechLimits limits) {
  return std::make_shared<NodeSpeechBackend>(std::move(locate), limits);
}

}  // namespace qv
