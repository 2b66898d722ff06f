#pragma once
// The optional components a server needs (Node.js, the engine packages, the QR
// encoder, the tunnel client, offline voice, the MySQL driver): whether each is
// present, one progress record per component, and install jobs that run one at a
// time in a worker thread. The outcome of a job is the presence check after its
// installer, never the installer's own word.
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "engine/engine_manager.hpp"  // StatusReply

namespace qv {

// The progress record of one component. Readers always get copies.
struct ComponentJob {
  bool busy = false;
  int progress = 0;        // 0-100, or -1 while no percentage is known
  std::string text;        // a finished display text, never a key
  std::optional<bool> ok;  // outcome of the last finished job; none while running

  Json to_json() const;  // {busy, progress, text, ok (null when none)}
  bool operator==(const ComponentJob&) const = default;
};

// Fields for ComponentManager::update_job; only the ones given are changed.
struct JobUpdate {
  std::optional<bool> busy = {};
  std::optional<int> progress = {};
  std::optional<std::string> text = {};
  std::optional<std::optional<bool>> ok = {};
  // A text key instead of a text: kept as the key and translated whenever the job is
  // read, so the row follows a later change of language.
  std::optional<std::string> text_key = {};
};

class ComponentManager;

// An installer: runs in the job thread, reports through `update_job`, and signals a
// failure by throwing (the message goes to the errors log).
using ComponentInstaller = std::function<void(ComponentManager&)>;

// Installers written apart from the job runner report through these instead.
// Progress: a whole percentage (-1: none known) and a short text.
using InstallProgress = std::function<void(int pct, const std::string& text)>;
// True once the install should stop.
using InstallCancelled = std::function<bool()>;
// nullopt: done; else the error text.
using InstallOutcome = std::optional<std::string>;
using InstallBody = std::function<InstallOutcome(const InstallProgress&, const InstallCancelled&)>;

class ComponentManager {
 public:
  static constexpr std::array<std::string_view, 6> KEYS = {"node",        "engine", "qrcode",
                                                           "cloudflared", "voice",  "mysql"};
  static bool is_key(std::string_view key);

  ComponentManager();

  // Starts the install job of `key` and returns at once: "success" with
  // m_install_started_generic, or "error" with "?" (unknown key), m_install_busy
  // or m_npm_missing. A present component is installed again. With
  // `beside_others` only a running job of the same key refuses it (the start-up
  // walk installs the engine's runtime and packages while the plug-ins install).
  StatusReply install(const std::string& key, bool beside_others = false);

  // Waits until no job of `key` runs, at most `limit`; whether none runs.
  bool wait_done(std::string_view key, std::chrono::milliseconds limit) const;
  // Why the last job of `key` failed, when its installer said so; else empty.
  std::string failure(std::string_view key) const;
  // Whether the presence check found `key` at the end of its last job.
  bool present_at_end(std::string_view key) const;

  ComponentJob job(std::string_view key) const;
  bool any_busy() const;
  // The first busy job in KEYS order, if any.
  std::optional<std::pair<std::string, ComponentJob>> busy_job() const;
  // The presence check, worked out afresh (no lock taken).
  bool installed(std::string_view key) const;
  // Logs "Plugin missing: <label>" for each missing component that is in use.
  void report_missing() const;
  // The same for a given account document (its settings decide what is in use).
  void report_missing(const Json& data) const;

  // Installers report through this; callable from any thread.
  void update_job(std::string_view key, const JobUpdate& fields);
  // The job thread's body: runs the installer, judges by `installed`, writes the
  // outcome and logs it. Never throws and never leaves the record busy.
  void run_install_job(const std::string& key, const ComponentInstaller& target);

  // Replaces the installer of one key (tests; the owners of installers that live
  // elsewhere register theirs through set_component_installer).
  void set_installer(std::string_view key, ComponentInstaller fn);
  // Called after every change of a record, outside the lock (tests watch the
  // sequence of progress values through it).
  void set_listener(std::function<void(std::string_view key, const ComponentJob&)> fn);
  // Replaces the presence check of one key (tests).
  void set_presence_check(std::string_view key, std::function<bool()> fn);

 private:
  std::size_t index(std::string_view key) const;
  // Whether `cause` differs from the last failure logged for `key` (and notes it):
  // one cause is one error line, however often Install is pressed; "" after a success.
  bool first_telling(std::string_view key, const std::string& cause);

  ComponentJob shown(std::size_t i) const;  // jobs_[i] with its key translated; under mu_
  mutable std::mutex mu_;                   // guards jobs_, text_keys_, failures_ and told_
  mutable std::condition_variable job_ended_;
  std::array<ComponentJob, KEYS.size()> jobs_;
  std::array<std::string, KEYS.size()> text_keys_;  // a job's text key, '' when its text is final
  std::array<std::string, KEYS.size()> failures_;
  std::array<std::string, KEYS.size()> told_;
  std::array<bool, KEYS.size()> present_at_end_{};
  mutable std::mutex hooks_mu_;
  std::array<ComponentInstaller, KEYS.size()> installers_;
  std::array<std::function<bool()>, KEYS.size()> checks_;
  std::function<void(std::string_view, const ComponentJob&)> listener_;
};

ComponentManager& COMPONENTS();

// Installers and presence checks owned by other areas ("cloudflared" by the
// tunnel, "voice" by the voice engine) are registered at start-up through these.
// Until one is registered, the job fails with "<key>: not available in this build"
// and the component counts as absent.
void set_component_installer(std::string_view key, ComponentInstaller fn);
// `body` as the job of `key`: its progress into the record, its error text as the failure.
ComponentInstaller install_body_job(std::string key, InstallBody body);
void set_component_install_body(std::string_view key, InstallBody body);
void set_component_presence_check(std::string_view key, std::function<bool()> fn);

// Lets the engine manager start and watch the engine package install.
void install_component_hooks();

// Server mode: installs what is missing and starts the engines set to start by
// themselves. Two lines run side by side: the engine's (Node.js, then its npm
// packages, then the engine start, at once when both are there) and the
// plug-ins' (the QR encoder). Nothing waits on a component it skips or that
// fails, and a job is waited for by its end, never by polling. The tunnel
// client is fetched by the public link's own start, not here. Returns when both
// lines are done.
void server_auto_install();

// The parts of the walk, each usable alone: the engine's line (true when the
// engine can start) and the plug-ins' line.
bool walk_engine_components(ComponentManager& c);
void walk_plugin_components(ComponentManager& c);

// Why WhatsApp cannot start, for the owner (console, Connection page, rows): Node.js
// missing or too old (with the version found and the one needed), or the engine
// packages missing, each with its last install's failure; empty when nothing
// stands in the way or an install of it is running.
std::string whatsapp_blocker(const ComponentManager& c);

// The longest wait for one start-up install job (the npm step stops itself
// sooner, at ENGINE_NPM_LIMIT).
inline constexpr std::chrono::minutes WALK_JOB_LIMIT{30};

}  // namespace qv
