#include "engine/engine_manager.hpp"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <thread>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/settings_lookup.hpp"
#include "text/strings.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

std::atomic<int> g_internal_port{0};

std::mutex g_hooks_mu;
std::function<StatusReply()> g_install_engine;
std::function<bool()> g_engine_job_busy;

double epoch_seconds() {
  return std::chrono::duration<double>(clock_now().time_since_epoch()).count();
}

std::string text_field(const Json& obj, const char* key) {
  return text_or_empty(member_or_null(obj, key));
}

// "+<digits>" of a WhatsApp id: the user part before the device and the server.
std::string phone_of_id(std::string id) {
  if (auto c = id.find(':'); c != std::string::npos) id.resize(c);
  if (auto a = id.find('@'); a != std::string::npos) id.resize(a);
  return id;
}

// The engine's user messages, with their English text for a table that lacks them.
const std::pair<std::string_view, std::string_view> kEnglish[] = {
    {"m_already_running", "The WhatsApp engine is already running."},
    {"m_node_missing",
     "Node.js was not found. Node.js 20.19 or later is needed: press Install in the Node.js row "
     "on the Connection page."},
    {"m_node_old",
     "Node.js {v} is too old: 20.19, 22.12 or later is needed. Press Install in the Node.js row on "
     "the Connection page."},
    {"m_wait_install", "The engine is still installing. Please wait."},
    {"m_need_install",
     "The WhatsApp engine is not installed. Install it on the Connection page under Components "
     "(plugins): press Show (admin password), then Install."},
    {"m_starting", "Starting the WhatsApp engine..."},
    {"m_start_error", "Could not start the engine: {e}"},
    {"m_auto_restart", "The engine stopped. Restarting automatically in 5 seconds..."},
    {"m_engine_quick_exit",
     "The WhatsApp engine stops right after it starts ({l}). Trying again in {s} seconds."},
    {"m_crash_loop", "The engine keeps stopping. Check the Logs tab."},
    {"m_stopped", "Bot stopped. The WhatsApp session is kept."},
    {"m_logged_out", "WhatsApp logged out and session cleared."},
};

std::string ui_text(std::string_view key, std::initializer_list<TrArg> values = {}) {
  std::string t = tr(key, values);
  if (t != key) return t;
  for (const auto& [k, english] : kEnglish)
    if (k == key) return fill_placeholders(english, values.begin(), values.size());
  return t;
}

StatusReply reply(const char* status, std::string message, bool need_install = false,
                  std::string install = {}) {
  return StatusReply{status, std::move(message), need_install, std::move(install)};
}

// Splits a byte stream into lines ending at LF, CR LF or a lone CR.
class LineSplitter {
 public:
  template <class F>
  void feed(std::string_view chunk, F&& emit) {
    for (char c : chunk) {
      if (after_cr_ && c == '\n') {
        after_cr_ = false;
        continue;
      }
      after_cr_ = false;
      if (c == '\n' || c == '\r') {
        after_cr_ = c == '\r';
        emit(std::move(buf_));
        buf_.clear();
      } else if (buf_.size() < kMaxLine) {
        buf_.push_back(c);
      }
    }
  }
  template <class F>
  void finish(F&& emit) {
    if (!buf_.empty()) emit(std::move(buf_));
    buf_.clear();
  }

 private:
  static constexpr size_t kMaxLine = 64 * 1024;  // one runaway line cannot eat memory
  std::string buf_;
  bool after_cr_ = false;
};

}  // namespace

// ---- small records ----------------------------------------------------------

Json StatusReply::to_json() const {
  Json j = Json::object();
  j["status"] = status;
  j["message"] = message;
  if (need_install) j["need_install"] = true;
  if (!install.empty()) j["install"] = install;
  return j;
}

Json EngineStatus::to_json() const {
  Json j = Json::object();
  j["state"] = state;
  j["running"] = running;
  j["message"] = message;
  j["err_code"] = err_code;
  j["me"] = me;
  j["connected_since"] = connected_since ? Json(*connected_since) : Json();
  j["has_qr"] = has_qr;
  j["has_session"] = has_session;
  return j;
}

int internal_port() { return g_internal_port; }
void set_internal_port(int port) { g_internal_port = port; }

void set_engine_install_hooks(std::function<StatusReply()> install_engine,
                              std::function<bool()> engine_job_busy) {
  std::lock_guard g(g_hooks_mu);
  g_install_engine = std::move(install_engine);
  g_engine_job_busy = std::move(engine_job_busy);
}

// ---- output lines -----------------------------------------------------------

struct EngineManager::OutputTail {
  void keep(std::string_view raw) {
    std::string t(raw);
    for (size_t p; (p = t.find("[ENGINE] ")) != std::string::npos;) t.erase(p, 9);
    t = trim(sanitize_utf8(t));
    if (t.empty()) return;
    std::lock_guard g(mu);
    last = cut_chars(t, 200);
  }
  void end() {
    {
      std::lock_guard g(mu);
      done = true;
    }
    cv.notify_all();
  }
  void wait_end(std::chrono::milliseconds most) {
    std::unique_lock g(mu);
    cv.wait_for(g, most, [&] { return done; });
  }
  std::string line() {
    std::lock_guard g(mu);
    return last;
  }
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::string last;
};

void EngineOutputFilter::feed(std::string line) {
  static const Regex& kNoise = Regex::cached(
      "Bad MAC|Failed to decrypt message|Session error|Closing (open )?session|No session found|"
      "Decrypted message with closed session|SessionEntry|prekey|No matching sessions",
      Regex::kCaseless);
  static const Regex& kErrorWord =
      Regex::cached(R"(\b(error|fatal|failed|missing|unhandled)\b)", Regex::kCaseless);
  static const std::string kMarker = "[ENGINE] ";

  for (size_t p; (p = line.find(kMarker)) != std::string::npos;) line.erase(p, kMarker.size());
  line = sanitize_utf8(line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\n' ||
                           line.back() == '\r' || line.back() == '\f' || line.back() == '\v'))
    line.pop_back();
  if (trim(line).empty()) return;
  if (kNoise.found_in(line)) {
    ++noise_;
    double now = epoch_seconds();
    if (now - last_summary_ > 600) {
      add_log("engine",
              "WhatsApp could not decrypt " + std::to_string(noise_) +
                  " message(s) from an old session or another device. This is normal and "
                  "repairs itself; customers' new messages are not affected.",
              "info", "system");
      noise_ = 0;
      last_summary_ = now;
    }
    return;
  }
  add_log("engine", line, kErrorWord.found_in(line) ? "error" : "info");
}

// ---- construction -----------------------------------------------------------

EngineManager::EngineManager(Database* db, Account* acc) : db_(db), acc_(acc) {
  write_qr_file("DISCONNECTED");
}

EngineManager::~EngineManager() {
  // Threads hold the manager while its process lives; this only runs for a
  // manager whose process ended or was never started. Be sure anyway.
  kill_process_tree(proc(), timings_.kill);
}

void EngineManager::set_timings(const EngineTimings& t) {
  std::lock_guard g(lock_);
  timings_ = t;
}

EngineTimings EngineManager::timings() const {
  std::lock_guard g(lock_);
  return timings_;
}

void EngineManager::set_proc(std::shared_ptr<ChildProcess> p) {
  std::lock_guard g(proc_mu_);
  proc_ = std::move(p);
}

std::shared_ptr<ChildProcess> EngineManager::proc() const {
  std::lock_guard g(proc_mu_);
  return proc_;
}

pid_t EngineManager::current_pid() const {
  auto p = proc();
  return p ? p->pid() : -1;
}

std::optional<pid_t> EngineManager::running_pid() const {
  auto p = proc();
  if (!p || p->ended()) return std::nullopt;
  return p->pid();
}

bool EngineManager::desired() const {
  std::lock_guard g(lock_);
  return desired_;
}

std::chrono::milliseconds EngineManager::last_restart_delay() const {
  std::lock_guard g(lock_);
  return last_delay_;
}

size_t EngineManager::restarts_scheduled() const {
  std::lock_guard g(lock_);
  return restart_times_.size();
}

// ---- runtime, files, QR -----------------------------------------------------

namespace {

// One version read for the whole program: every account's manager and the tool
// manager share it, so an install's reset is seen by all, and a runtime that
// moved (the program's own put in beside the one on PATH) is read afresh.
struct NodeVersionCache {
  std::mutex mu;
  std::optional<fs::path> path;
  std::optional<std::string> version;
  bool read = false;
};

NodeVersionCache& node_cache() {
  static auto* c = new NodeVersionCache;
  return *c;
}

}  // namespace

std::optional<std::string> EngineManager::node_version() {
  auto node = node_path();
  NodeVersionCache& c = node_cache();
  {
    std::lock_guard g(c.mu);
    if (c.read && c.path == node) return c.version;
  }
  if (!node) return std::nullopt;
  auto res = run_capture({node->string(), "-v"}, timings().version_timeout);
  std::optional<std::string> v;
  if (!res.ok) {
    add_log("installer", "Could not run " + node->string() + ": " + res.error, "error");
  } else {
    std::string t = trim(sanitize_utf8(res.output));
    if (!t.empty()) v = t;
  }
  // A silent Node.js is asked again next time: it may have been caught mid-install.
  std::lock_guard g(c.mu);
  c.path = node;
  c.version = v;
  c.read = v.has_value();
  return v;
}

int EngineManager::node_major() { return node_major_of(node_version().value_or("")); }

void EngineManager::reset_node_version() {
  NodeVersionCache& c = node_cache();
  std::lock_guard g(c.mu);
  c.read = false;
}

NodeCheck EngineManager::node_check() {
  NodeCheck n;
  n.path = node_path();
  if (n.path) n.version = node_version();
  return n;
}

bool EngineManager::has_session() const {
  if (!acc_) return false;
  std::error_code ec;
  return fs::is_regular_file(acc_->auth_dir / "creds.json", ec);
}

void EngineManager::write_qr_file(std::string_view content) const {
  if (!acc_) return;
  std::ofstream out(acc_->qr_file, std::ios::binary | std::ios::trunc);
  if (out) out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// ---- start ------------------------------------------------------------------

bool EngineManager::is_running() const {
  auto p = proc();
  return p && !p->poll();
}

StatusReply EngineManager::install_dependencies() {
  std::function<StatusReply()> install;
  {
    std::lock_guard g(g_hooks_mu);
    install = g_install_engine;
  }
  if (!install) return reply("error", ui_text("m_need_install"), true);
  return install();
}

StatusReply EngineManager::start_engine() {
  if (!acc_) return reply("error", "?");
  std::lock_guard op(op_mu_);
  wake_restart_timer();  // it waits for op_mu_, then finds the matter settled
  std::lock_guard g(lock_);
  if (is_running()) return reply("success", ui_text("m_already_running"));
  const NodeCheck node = node_check();
  if (!node.path) return reply("error", ui_text("m_node_missing"), false, "node");
  if (node.too_old())
    return reply("error", ui_text("m_node_old", {{"v", node.version.value_or("")}}), false, "node");
  bool busy = installing_;
  if (!busy) {
    std::function<bool()> probe;
    {
      std::lock_guard h(g_hooks_mu);
      probe = g_engine_job_busy;
    }
    busy = probe && probe();
  }
  if (busy) return reply("error", ui_text("m_wait_install"));
  if (!deps_ok()) return reply("error", ui_text("m_need_install"), true);

  write_engine_files();
  desired_ = true;
  command_.reset();
  spawn_engine(*node.path);
  return reply("success", ui_text("m_starting"));
}

void EngineManager::spawn_engine(const fs::path& node) {
  std::lock_guard g(lock_);
  SpawnOptions opt;
  opt.cwd = paths().BASE_DIR;
  opt.capture_output = true;
  opt.new_group = true;        // the whole engine tree can be ended at once
  opt.env = ChildEnv::online;  // it talks to WhatsApp; nothing else of ours is its business
  opt.env_add = {
      {"APP_PORT", std::to_string(internal_port())},
      {"ENGINE_TOKEN", acc_->token()},
      {"PARENT_PID", std::to_string(getpid())},
      {"AUTH_DIR", acc_->auth_dir.string()},
      {"MEDIA_DIR", acc_->media_dir.string()},
      {"ACCOUNT_ID", acc_->id()},
      {"FORCE_COLOR", "0"},
      {"NODE_NO_WARNINGS", "1"},
  };
  state_ = "starting";
  qr_.reset();
  qr_image_.reset();
  message_.clear();
  err_code_.clear();
  write_qr_file("");

  std::string error;
  auto p = ChildProcess::start({node.string(), paths().NODE_SCRIPT.string()}, opt, &error);
  if (!p) {
    set_proc(nullptr);
    state_ = "error";
    message_ = ui_text("m_start_error", {{"e", error}});
    using_account bind(acc_);
    add_log("engine", message_, "error");
    return;
  }
  set_proc(p);
  started_at_ = std::chrono::steady_clock::now();
  auto tail = std::make_shared<OutputTail>();
  tail_ = tail;
  using_account bind(acc_);
  add_log("engine", "Engine process started (PID " + std::to_string(p->pid()) + ")");
  int fd = p->take_output_fd();
  spawn(
      [fd, tail] {
        EngineOutputFilter filter;
        LineSplitter split;
        auto emit = [&](std::string line) {
          tail->keep(line);
          filter.feed(std::move(line));
        };
        char buf[8192];
        for (;;) {
          ssize_t n = read(fd, buf, sizeof buf);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) break;
          split.feed(std::string_view(buf, static_cast<size_t>(n)), emit);
        }
        split.finish(emit);
        close(fd);
        tail->end();
      },
      "engine output reader");
  auto self = shared_from_this();
  spawn([self, p] { self->watch(p); }, "engine watcher");
}

// ---- watcher and automatic restart --------------------------------------------

bool EngineManager::auto_restart_on() const {
  if (!db_) return false;
  return truthy(db_->read([](const Json& d) { return setting(d, "auto_restart_engine"); }));
}

void EngineManager::watch(std::shared_ptr<ChildProcess> p) {
  std::shared_ptr<OutputTail> tail;
  {
    std::lock_guard g(lock_);
    tail = tail_;
  }
  int code = p->wait();
  // The last lines are read to the end (or for a second, if a child holds the pipe).
  if (tail) tail->wait_end(std::chrono::seconds(1));
  // Read before taking the manager's lock: the document lock is never taken under it.
  bool restart_on = auto_restart_on();
  std::lock_guard g(lock_);
  if (proc() != p) return;  // stopped, logged out or replaced meanwhile
  set_proc(nullptr);
  connected_since_.reset();
  add_log("engine", "Engine process exited (code " + std::to_string(code) + ")",
          code == 0 ? "info" : "warn");

  bool final_state = state_ == STATES_FINAL[0] || state_ == STATES_FINAL[1];
  if (final_state || (state_ == "error" && code == 3)) {
    desired_ = false;
    return;
  }
  const auto ran = std::chrono::steady_clock::now() - started_at_;
  if (ran < timings_.quick_exit)
    ++quick_exits_;
  else if (ran >= timings_.steady_run)
    quick_exits_ = 0;
  if (desired_ && code != 0 && restart_on && quick_exits_ >= 3) {
    // It cannot start: say why, and wait longer each time instead of giving up.
    auto delay = timings_.restart_delay;
    for (int i = 3; i < quick_exits_ && delay < timings_.max_restart_delay; ++i) delay *= 2;
    delay = std::min(delay, timings_.max_restart_delay);
    std::string line = tail ? tail->line() : std::string();
    if (line.empty()) line = "exit code " + std::to_string(code);
    state_ = "error";
    message_ = ui_text("m_engine_quick_exit",
                       {{"l", line}, {"s", std::to_string((delay.count() + 999) / 1000)}});
    {
      using_account bind(acc_);
      add_log("engine", message_, "error");
    }
    schedule_restart(delay);
    return;
  }
  if (desired_ && code != 0 && restart_on) {
    double now = epoch_seconds();
    double window = static_cast<double>(timings_.restart_window.count());
    int recent = 0;
    for (double t : restart_times_)
      if (now - t < window) ++recent;
    if (recent < timings_.restart_limit) {
      restart_times_.push_back(now);
      while (restart_times_.size() > 10) restart_times_.pop_front();
      state_ = "reconnecting";
      message_ = ui_text("m_auto_restart");
      schedule_restart(timings_.restart_delay);
      return;
    }
    message_ = ui_text("m_crash_loop");
    state_ = "error";
    desired_ = false;
    return;
  }
  if (state_ != "error") state_ = "stopped";
  desired_ = false;
  write_qr_file("DISCONNECTED");
}

void EngineManager::schedule_restart(std::chrono::milliseconds delay) {
  last_delay_ = delay;
  auto self = shared_from_this();
  // The wake count is taken now, not when the timer thread first runs: a
  // start or stop in between must still wake it.
  unsigned long long gen;
  {
    std::lock_guard w(wake_mu_);
    gen = wake_gen_;
  }
  using_account bind(acc_);
  spawn(
      [self, delay, gen] {
        self->wait_restart_delay(delay, gen);
        self->auto_restart();
      },
      "engine restart timer");
}

// A start, stop or logout settles what a waiting restart would decide, so it
// wakes the timer instead of leaving it asleep for the rest of its delay.
void EngineManager::wake_restart_timer() {
  {
    std::lock_guard g(wake_mu_);
    ++wake_gen_;
  }
  wake_cv_.notify_all();
}

void EngineManager::wait_restart_delay(std::chrono::milliseconds delay, unsigned long long gen) {
  std::unique_lock g(wake_mu_);
  wake_cv_.wait_for(g, delay, [&] { return wake_gen_ != gen; });
}

void EngineManager::auto_restart() {
  std::lock_guard op(op_mu_);
  std::lock_guard g(lock_);
  ++restart_checks_;
  if (!desired_ || is_running()) return;
  auto node = node_path();
  if (!node || !deps_ok()) return;
  spawn_engine(*node);
}

// ---- stop and logout --------------------------------------------------------

StatusReply EngineManager::stop_engine() {
  std::lock_guard op(op_mu_);
  wake_restart_timer();  // it waits for op_mu_, then finds the matter settled
  std::shared_ptr<ChildProcess> p;
  KillTimings kt;
  {
    std::lock_guard g(lock_);
    desired_ = false;
    p = proc();
    kt = timings_.kill;
  }
  kill_process_tree(p, kt);
  {
    std::lock_guard g(lock_);
    set_proc(nullptr);
    state_ = "stopped";
    qr_.reset();
    qr_image_.reset();
    connected_since_.reset();
    write_qr_file("DISCONNECTED");
  }
  return reply("success", ui_text("m_stopped"));
}

StatusReply EngineManager::logout() {
  std::lock_guard op(op_mu_);
  wake_restart_timer();  // it waits for op_mu_, then finds the matter settled
  std::shared_ptr<ChildProcess> p;
  bool graceful = false;
  EngineTimings t;
  {
    std::lock_guard g(lock_);
    desired_ = false;
    p = proc();
    graceful = p && !p->poll() && state_ == "connected";
    if (graceful) command_ = "logout";
    t = timings_;
  }
  if (graceful) {
    auto until = std::chrono::steady_clock::now() + t.logout_grace;
    while (std::chrono::steady_clock::now() < until && !p->poll())
      std::this_thread::sleep_for(t.logout_step);
  }
  kill_process_tree(p, t.kill);
  if (acc_) {
    std::error_code ec;
    fs::remove_all(acc_->auth_dir, ec);
  }
  {
    std::lock_guard g(lock_);
    set_proc(nullptr);
    command_.reset();
    state_ = "logged_out";
    qr_.reset();
    qr_image_.reset();
    me_ = Json::object();
    connected_since_.reset();
    write_qr_file("DISCONNECTED");
  }
  add_log("engine", "WhatsApp session logged out and cleared.");
  log_activity("WhatsApp logged out from the software");
  return reply("success", ui_text("m_logged_out"));
}

// ---- requests and command ----------------------------------------------------

void EngineManager::request(const std::string& typ) {
  std::lock_guard g(lock_);
  for (const auto& r : requests_)
    if (r.is_object() && r.contains("type") && r["type"] == typ) return;
  requests_.push_back(Json{{"type", typ}});
}

void EngineManager::request_avatar(const std::string& jid) {
  std::lock_guard g(lock_);
  if (requests_.size() >= 50) return;
  for (const auto& r : requests_)
    if (r.is_object() && r.value("type", Json()) == "avatar" && r.value("jid", Json()) == jid)
      return;
  requests_.push_back(Json{{"type", "avatar"}, {"jid", jid}});
}

Json EngineManager::pop_requests() {
  std::lock_guard g(lock_);
  Json taken = Json::array();
  taken.swap(requests_);
  return taken;
}

std::optional<std::string> EngineManager::pop_command() {
  std::lock_guard g(lock_);
  auto c = std::move(command_);
  command_.reset();
  return c;
}

// ---- status -----------------------------------------------------------------

void EngineManager::update_status(const Json& payload) {
  std::string st = text_field(payload, "state");
  std::string msg = text_field(payload, "message");
  Json me = Json::object();
  if (payload.is_object()) {
    auto it = payload.find("me");
    if (it != payload.end() && it->is_object() && !it->empty()) me = *it;
  }
  {
    std::lock_guard g(lock_);
    if (st == "qr") {
      state_ = "qr";
      qr_ = text_field(payload, "qr");
      // Each new code is a new object, never changed in place: the window keeps it.
      auto m = qr_matrix(*qr_);
      qr_image_ = m ? std::make_shared<const QrMatrix>(std::move(*m)) : nullptr;
      write_qr_file(*qr_);
    } else if (st == "connected") {
      state_ = "connected";
      qr_.reset();
      qr_image_.reset();
      message_.clear();
      me_ = me;
      connected_since_ = fmt_datetime();
      write_qr_file("CONNECTED");
    } else if (st == "starting" || st == "reconnecting") {
      if (!(st == "reconnecting" && state_ == "qr")) state_ = st;
      if (st == "reconnecting") connected_since_.reset();
    } else if (st == "logged_out" || st == "conflict" || st == "error") {
      state_ = st;
      err_code_ = text_field(payload, "code");
      qr_.reset();
      qr_image_.reset();
      message_ = msg;
      if (st == "logged_out") me_ = Json::object();
      write_qr_file("DISCONNECTED");
    }
  }
  std::string line = "Status: " + st;
  if (!msg.empty()) line += " - " + msg;
  add_log("engine", line, st == "error" || st == "conflict" ? "error" : "info");
  if (st == "connected") {
    std::string id = text_field(me, "id");
    std::string act = "WhatsApp connected";
    if (!id.empty()) act += " as +" + phone_of_id(id);
    log_activity(act);
  } else if (st == "logged_out") {
    log_activity("WhatsApp logged out");
  }
}

EngineStatus EngineManager::status() const {
  std::lock_guard g(lock_);
  EngineStatus s;
  s.state = state_;
  s.running = is_running();
  s.message = message_;
  s.err_code = err_code_;
  s.me = me_;
  s.connected_since = connected_since_;
  s.has_qr = qr_ && !qr_->empty();
  s.has_session = has_session();
  return s;
}

std::string EngineManager::state() const {
  std::lock_guard g(lock_);
  return state_;
}

std::optional<QrMatrix> EngineManager::qr_image() const {
  std::lock_guard g(lock_);
  if (!qr_image_) return std::nullopt;
  return *qr_image_;
}

std::shared_ptr<const QrMatrix> EngineManager::qr_image_shared() const {
  std::lock_guard g(lock_);
  return qr_image_;
}

std::optional<std::string> EngineManager::qr() const {
  std::lock_guard g(lock_);
  return qr_;
}

// ---- registration -----------------------------------------------------------

void register_engine_part() {
  register_account_part(AccountPart::engine, [](Account& a) -> std::shared_ptr<AccountService> {
    return std::make_shared<EngineManager>(&a.db(), &a);
  });
}

EngineManager& ENGINE() { return current_part<EngineManager>(AccountPart::engine); }

EngineManager& tool_engine() {
  // Never destroyed: installer threads may still use it at exit.
  static auto* tool =
      new std::shared_ptr<EngineManager>(std::make_shared<EngineManager>(nullptr, nullptr));
  return **tool;
}

}  // namespace qv
