#pragma once
// One WhatsApp engine (a Node.js process running the engine script) per account:
// start with its checks, the process with its output reader and watcher, the
// automatic restart with a crash-loop limit, the engine's status reports, stop,
// logout, and the requests and the command that wait for the engine's next poll.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account.hpp"
#include "base/json.hpp"
#include "engine/engine_process.hpp"
#include "engine/node_runtime.hpp"

namespace qv {

// The reply of start, stop, logout and the engine package install.
struct StatusReply {
  std::string status;  // "success" or "error"
  std::string message;
  bool need_install = false;  // start refused because the engine packages are missing
  std::string install = {};   // the component whose Install mends a refusal ("node")

  bool ok() const { return status == "success"; }
  Json to_json() const;  // {status, message[, need_install: true][, install]}
};

// The Node.js the engine would run: where it is and the version it printed.
struct NodeCheck {
  std::optional<std::filesystem::path> path;
  std::optional<std::string> version;
  // A version it printed that the engine's library cannot run on.
  bool too_old() const { return path && version && !node_version_fits(*version); }
  bool fits() const { return path && !too_old(); }
};

// The one consistent picture of an engine that the rest of the program reads.
struct EngineStatus {
  std::string state = "stopped";
  bool running = false;
  std::string message;
  std::string err_code;
  Json me = Json::object();
  std::optional<std::string> connected_since;
  bool has_qr = false;
  bool has_session = false;

  Json to_json() const;  // the keys in the order above; connected_since null when none
};

// Waits and limits of the process life; tests shorten them.
struct EngineTimings {
  std::chrono::milliseconds restart_delay{5000};
  std::chrono::seconds restart_window{600};
  int restart_limit = 5;
  // An engine that ends this soon after its start failed to start. From the
  // third such end in a row it shows as an error and the waits double, up to
  // max_restart_delay; a run of steady_run or more starts the count again.
  std::chrono::milliseconds quick_exit{10000};
  std::chrono::milliseconds steady_run{60000};
  std::chrono::milliseconds max_restart_delay{300000};
  std::chrono::milliseconds logout_grace{12000};
  std::chrono::milliseconds logout_step{300};
  KillTimings kill;
  std::chrono::milliseconds version_timeout{10000};
};

// The bridge's port on 127.0.0.1, handed to every engine as APP_PORT; 0 until the
// bridge listens. The bridge sets it once.
int internal_port();
void set_internal_port(int port);

// The optional components manager lies above this layer; it installs these so
// that start and install_dependencies can reach it. Without them the engine
// install is reported as unavailable and never busy.
void set_engine_install_hooks(std::function<StatusReply()> install_engine,
                              std::function<bool()> engine_job_busy);

// Turns the engine's output lines into log lines: the "[ENGINE] " marker removed,
// blank lines skipped, decrypt noise of old sessions counted and summarised at
// most once per 600 s, lines with an error word logged as errors.
class EngineOutputFilter {
 public:
  void feed(std::string line);

 private:
  long long noise_ = 0;
  double last_summary_ = 0;  // epoch seconds of the last summary
};

class EngineManager : public AccountService, public std::enable_shared_from_this<EngineManager> {
 public:
  static constexpr std::array<std::string_view, 2> STATES_FINAL{"logged_out", "conflict"};

  // db and acc are null only for the account-less tool manager (tool_engine()).
  // Make it with std::make_shared: its threads keep it alive while they run.
  EngineManager(Database* db, Account* acc);
  ~EngineManager() override;

  // ---- runtime and files (no account needed) ----
  std::optional<std::filesystem::path> node_path() const { return find_node(); }
  std::optional<std::vector<std::string>> npm_command() const { return find_npm_command(); }
  // The version text as Node prints it ("v20.11.1"), cached once read (one cache for
  // every manager, dropped by reset_node_version).
  std::optional<std::string> node_version();
  int node_major();
  void reset_node_version();
  // The one look at Node.js the engine start, the rows and the messages share.
  NodeCheck node_check();
  bool deps_ok() const { return engine_deps_ok(); }
  void write_engine_files() const { qv::write_engine_files(); }
  bool has_session() const;

  // ---- life of the engine ----
  bool is_running() const;
  StatusReply install_dependencies();
  StatusReply start_engine();
  StatusReply stop_engine();
  StatusReply logout();
  // The account's services are stopped through this (shutdown, account removal).
  void stop() override { stop_engine(); }

  // ---- requests and the command for the engine's poll ----
  void request(const std::string& typ);
  void request_avatar(const std::string& jid);
  Json pop_requests();
  std::optional<std::string> pop_command();

  // ---- status ----
  void update_status(const Json& payload);
  EngineStatus status() const;
  std::string state() const;
  std::optional<QrMatrix> qr_image() const;
  // The same matrix shared: one object per QR text, so readers compare by identity.
  std::shared_ptr<const QrMatrix> qr_image_shared() const;
  std::optional<std::string> qr() const;

  // ---- flags the component installer sets on the manager it holds ----
  void set_installing(bool on) { installing_ = on; }
  bool installing() const { return installing_; }

  // ---- for tests and diagnostics ----
  void set_timings(const EngineTimings& t);
  bool desired() const;
  size_t restarts_scheduled() const;
  // The wait before the restart scheduled last; zero before any.
  std::chrono::milliseconds last_restart_delay() const;
  // How many scheduled restarts have run their check (whether or not they started).
  int restart_checks() const { return restart_checks_; }
  pid_t current_pid() const;
  // The engine's process id while it runs; nothing before the first start or after its end.
  std::optional<pid_t> running_pid() const;

 private:
  void write_qr_file(std::string_view content) const;
  void spawn_engine(const std::filesystem::path& node);  // lock held
  void set_proc(std::shared_ptr<ChildProcess> p);
  std::shared_ptr<ChildProcess> proc() const;
  void watch(std::shared_ptr<ChildProcess> p);
  void auto_restart();
  void schedule_restart(std::chrono::milliseconds delay);  // lock held
  void wake_restart_timer();
  void wait_restart_delay(std::chrono::milliseconds delay, unsigned long long gen);
  bool auto_restart_on() const;
  EngineTimings timings() const;

  Database* db_;
  Account* acc_;
  // Guards every field below; never held while a process is ended or awaited.
  mutable std::recursive_mutex lock_;
  // Start, stop, logout and the delayed restart of one account run one at a time,
  // so a start during a stop cannot leave two engines on one session.
  std::mutex op_mu_;

  mutable std::mutex proc_mu_;  // the pointer itself, for is_running without lock_
  std::shared_ptr<ChildProcess> proc_;

  std::string state_ = "stopped";
  std::optional<std::string> qr_;
  std::shared_ptr<const QrMatrix> qr_image_;
  Json me_ = Json::object();
  std::string message_;
  std::string err_code_;
  bool desired_ = false;
  std::optional<std::string> command_;
  Json requests_ = Json::array();
  std::atomic<bool> installing_{false};
  std::deque<double> restart_times_;  // epoch seconds, at most 10
  std::chrono::steady_clock::time_point started_at_;
  int quick_exits_ = 0;  // ends within quick_exit of their start, in a row
  std::chrono::milliseconds last_delay_{0};
  struct OutputTail;  // the running engine's last output line
  std::shared_ptr<OutputTail> tail_;
  std::optional<std::string> connected_since_;
  EngineTimings timings_;
  std::atomic<int> restart_checks_{0};
  std::mutex wake_mu_;
  std::condition_variable wake_cv_;
  unsigned long long wake_gen_ = 0;
};

// Registers the engine manager as the per-account engine part (call once at start).
void register_engine_part();
// The current account's engine manager.
EngineManager& ENGINE();
// The account-less manager the optional components manager uses for the Node.js
// and npm lookups and its install flags. Never started.
EngineManager& tool_engine();

}  // namespace qv
