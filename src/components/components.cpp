#include "components/components.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "base/context.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/plugins.hpp"
#include "base/values.hpp"
#include "components/installers.hpp"
#include "engine/engine_manager.hpp"
#include "engine/node_runtime.hpp"
#include "records/settings_lookup.hpp"
#include "rules/mysql_service.hpp"
#include "services/lifecycle.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {

namespace fs = std::filesystem;

Json ComponentJob::to_json() const {
  Json j = Json::object();
  j["busy"] = busy;
  j["progress"] = progress;
  j["text"] = text;
  j["ok"] = ok ? Json(*ok) : Json();
  return j;
}

bool ComponentManager::is_key(std::string_view key) {
  for (auto k : KEYS)
    if (k == key) return true;
  return false;
}

std::size_t ComponentManager::index(std::string_view key) const {
  for (std::size_t i = 0; i < KEYS.size(); ++i)
    if (KEYS[i] == key) return i;
  throw std::out_of_range("unknown component: " + std::string(key));
}

namespace {

[[noreturn]] void not_in_build(const std::string& key) {
  throw std::runtime_error(key + ": not available in this build");
}

bool default_cloudflared_present() {
  std::error_code ec;
  return fs::is_regular_file(paths().BIN_DIR / "cloudflared", ec) ||
         find_on_path("cloudflared").has_value();
}

}  // namespace

ComponentManager::ComponentManager() {
  for (std::size_t i = 0; i < KEYS.size(); ++i) {
    std::string key(KEYS[i]);
    installers_[i] = [key](ComponentManager&) { not_in_build(key); };
    checks_[i] = [] { return false; };
  }
  installers_[index("node")] = install_node;
  installers_[index("engine")] = install_engine;
  installers_[index("qrcode")] = install_qrcode;
  installers_[index("mysql")] = install_mysql;
  // A runtime that cannot load the pinned library counts as missing, so the
  // start-up walk installs the program's own.
  checks_[index("node")] = [] { return tool_engine().node_check().fits(); };
  checks_[index("engine")] = [] { return tool_engine().deps_ok(); };
  checks_[index("qrcode")] = [] { return qrcode_handle() != nullptr; };
  checks_[index("cloudflared")] = default_cloudflared_present;
  checks_[index("mysql")] = [] { return MySQLService::driver_ok(); };
}

void ComponentManager::set_installer(std::string_view key, ComponentInstaller fn) {
  std::lock_guard lock(hooks_mu_);
  installers_[index(key)] = std::move(fn);
}

void ComponentManager::set_presence_check(std::string_view key, std::function<bool()> fn) {
  std::lock_guard lock(hooks_mu_);
  checks_[index(key)] = std::move(fn);
}

ComponentJob ComponentManager::job(std::string_view key) const {
  std::size_t i = index(key);
  std::lock_guard lock(mu_);
  return shown(i);
}

ComponentJob ComponentManager::shown(std::size_t i) const {
  ComponentJob j = jobs_[i];
  if (!text_keys_[i].empty()) try {
      j.text = tr(text_keys_[i]);
    } catch (...) {
      // the fallback text stays
    }
  return j;
}

bool ComponentManager::any_busy() const {
  std::lock_guard lock(mu_);
  for (const auto& j : jobs_)
    if (j.busy) return true;
  return false;
}

std::optional<std::pair<std::string, ComponentJob>> ComponentManager::busy_job() const {
  std::lock_guard lock(mu_);
  for (std::size_t i = 0; i < KEYS.size(); ++i)
    if (jobs_[i].busy) return std::make_pair(std::string(KEYS[i]), shown(i));
  return std::nullopt;
}

bool ComponentManager::installed(std::string_view key) const {
  if (!is_key(key)) return false;
  std::function<bool()> check;
  {
    std::lock_guard lock(hooks_mu_);
    check = checks_[index(key)];
  }
  return check && check();
}

void ComponentManager::update_job(std::string_view key, const JobUpdate& f) {
  std::size_t i = index(key);
  ComponentJob now;
  {
    std::lock_guard lock(mu_);
    ComponentJob& j = jobs_[i];
    if (f.busy) j.busy = *f.busy;
    if (f.progress) j.progress = *f.progress;
    if (f.text) j.text = *f.text;
    if (f.text || f.text_key) text_keys_[i] = f.text_key.value_or("");
    if (f.ok) j.ok = *f.ok;
    now = shown(i);
  }
  if (f.busy && !*f.busy) job_ended_.notify_all();
  std::function<void(std::string_view, const ComponentJob&)> listener;
  {
    std::lock_guard lock(hooks_mu_);
    listener = listener_;
  }
  if (listener) listener(key, now);
}

void ComponentManager::set_listener(std::function<void(std::string_view, const ComponentJob&)> fn) {
  std::lock_guard lock(hooks_mu_);
  listener_ = std::move(fn);
}

bool ComponentManager::wait_done(std::string_view key, std::chrono::milliseconds limit) const {
  std::size_t i = index(key);
  std::unique_lock lock(mu_);
  return job_ended_.wait_for(lock, limit, [&] { return !jobs_[i].busy; });
}

bool ComponentManager::present_at_end(std::string_view key) const {
  std::size_t i = index(key);
  std::lock_guard lock(mu_);
  return present_at_end_[i];
}

std::string ComponentManager::failure(std::string_view key) const {
  std::size_t i = index(key);
  std::lock_guard lock(mu_);
  return failures_[i];
}

bool ComponentManager::first_telling(std::string_view key, const std::string& cause) {
  std::lock_guard lock(mu_);
  std::string& last = told_[index(key)];
  if (last == cause) return false;
  last = cause;
  return true;
}

StatusReply ComponentManager::install(const std::string& key, bool beside_others) {
  if (!is_key(key)) return {"error", "?"};
  auto busy_reply = [] { return StatusReply{"error", tr("m_install_busy")}; };
  auto refused = [&] {
    std::size_t i = index(key);
    for (std::size_t k = 0; k < jobs_.size(); ++k)
      if (jobs_[k].busy && (!beside_others || k == i)) return true;
    return false;
  };
  {
    std::lock_guard lock(mu_);
    if (refused()) return busy_reply();
  }
  if (key == "engine" && !tool_engine().npm_command()) return {"error", tr("m_npm_missing")};
  // 32-bit Windows has no offline voice; this build never runs there.
  if (key == "voice" && IS_WINDOWS && sizeof(void*) == 4) return {"error", tr("m_voice_32bit")};
  std::string starting = tr("prog_starting");
  {
    // The busy test again, and the marking, as one step.
    std::lock_guard lock(mu_);
    if (refused()) return busy_reply();
    jobs_[index(key)] = ComponentJob{true, 0, starting, std::nullopt};
    text_keys_[index(key)].clear();
    failures_[index(key)].clear();
  }
  ComponentInstaller target;
  {
    std::lock_guard lock(hooks_mu_);
    target = installers_[index(key)];
  }
  try {
    spawn([this, key, target] { run_install_job(key, target); }, "install " + key);
  } catch (const std::exception& e) {
    run_install_job(key, [msg = std::string(e.what())](ComponentManager&) -> void {
      throw std::runtime_error(msg);
    });
  }
  return {"success", tr("m_install_started_generic")};
}

void ComponentManager::run_install_job(const std::string& key, const ComponentInstaller& target) {
  bool ok = false;
  bool told = false;  // one error line per failure
  try {
    if (!target) not_in_build(key);
    target(*this);
    ok = installed(key);
  } catch (const std::exception& e) {
    ok = false;
    told = true;
    if (first_telling(key, e.what()))
      add_log("plugins", "Install of " + key + " failed: " + e.what(), "error");
    std::lock_guard lock(mu_);
    failures_[index(key)] = e.what();
  } catch (...) {
    ok = false;
    told = true;
    if (first_telling(key, "unknown error"))
      add_log("plugins", "Install of " + key + " failed: unknown error", "error");
  }
  if (ok) first_telling(key, "");
  {
    bool present = ok;
    try {
      if (!present) present = installed(key);
    } catch (...) {  // a check that cannot look finds nothing
    }
    std::lock_guard lock(mu_);
    present_at_end_[index(key)] = present;
  }
  JobUpdate done;
  done.busy = false;
  try {
    done.progress = ok ? 100 : job(key).progress;
  } catch (...) {
  }
  // The key, not its text: the row is read again in whatever language is in use then.
  done.text = ok ? "Installed successfully" : "Installation failed. See the Errors log.";
  done.text_key = std::string(ok ? "prog_done" : "prog_failed");
  done.ok = std::optional<bool>(ok);
  update_job(key, done);
  try {
    if (ok)
      log_activity("Plugin installed: " + key);
    else if (!told && first_telling(key, "not found after the install"))
      add_log("plugins", "Plugin install failed: " + key, "error");
  } catch (...) {
  }
}

void ComponentManager::report_missing() const { report_missing(DB().snapshot()); }

void ComponentManager::report_missing(const Json& data) const {
  auto on = [&](std::string_view k) { return truthy(setting(data, k)); };
  for (auto key : KEYS) {
    std::string label;
    if (key == "node")
      label = "Node.js 20+";
    else if (key == "engine")
      label = "WhatsApp engine (node_modules)";
    else if (key == "qrcode")
      label = "QR code module";
    else if (key == "cloudflared") {
      if (!on("web_enabled")) continue;
      label = "Cloudflare tunnel (cloudflared)";
    } else if (key == "voice") {
      if (!on("voice_enabled") || text_of(setting(data, "voice_engine")) != "offline") continue;
      label = "Voice recognition (offline)";
    } else if (key == "mysql") {
      if (!on("mysql_enabled")) continue;
      label = "MySQL connector";
    }
    // Only what WhatsApp cannot do without is an error; the rest is optional.
    const bool needed = key == "node" || key == "engine";
    if (!installed(key)) add_log("plugins", "Plugin missing: " + label, needed ? "error" : "info");
  }
}

ComponentManager& COMPONENTS() {
  static ComponentManager* c = new ComponentManager();  // never destroyed: jobs may run at exit
  return *c;
}

void set_component_installer(std::string_view key, ComponentInstaller fn) {
  COMPONENTS().set_installer(key, std::move(fn));
}

ComponentInstaller install_body_job(std::string key, InstallBody body) {
  return [key = std::move(key), body = std::move(body)](ComponentManager& c) {
    InstallOutcome error = body(
        [&c, &key](int percent, const std::string& text) {
          JobUpdate u{.text = text};
          if (percent >= 0) u.progress = percent;
          c.update_job(key, u);
        },
        [] { return false; });
    if (error) throw std::runtime_error(*error);
  };
}

void set_component_install_body(std::string_view key, InstallBody body) {
  set_component_installer(key, install_body_job(std::string(key), std::move(body)));
}

void set_component_presence_check(std::string_view key, std::function<bool()> fn) {
  COMPONENTS().set_presence_check(key, std::move(fn));
}

void install_component_hooks() {
  set_engine_install_hooks([] { return COMPONENTS().install("engine"); },
                           [] { return COMPONENTS().job("engine").busy; });
}

namespace {

// Starts the job of `key` beside the other start-up jobs and waits for its end.
// False when it could not start (the reason logged as a warning).
bool install_and_wait(ComponentManager& c, const std::string& key) {
  add_log("installer", "Server mode: installing " + key + "...");
  StatusReply r = c.install(key, true);
  if (!r.ok()) {
    // The same component already installing (from the panel): its end counts.
    if (c.job(key).busy) return c.wait_done(key, WALK_JOB_LIMIT);
    add_log("installer", key + ": " + r.message, "warn");
    return false;
  }
  if (!c.wait_done(key, WALK_JOB_LIMIT))
    add_log("installer",
            key + ": still installing after " + std::to_string(WALK_JOB_LIMIT.count()) + " minutes",
            "warn");
  return true;
}

std::string with_reason(std::string line, const std::string& reason) {
  if (!reason.empty()) line += " (" + reason + ")";
  return line;
}

}  // namespace

bool walk_engine_components(ComponentManager& c) {
  if (!c.installed("node")) {
    install_and_wait(c, "node");
    if (!c.installed("node")) {
      // The install's own error line is the one in the errors log; the owner at
      // the console gets the reason once.
      const std::string why = whatsapp_blocker(c);
      add_log("installer", why, "warn");
      std::printf("  %s\n", why.c_str());
      std::fflush(stdout);
      return false;
    }
  }
  if (c.installed("engine")) return true;
  std::string reason;
  if (!tool_engine().npm_command()) {
    reason = tr("m_npm_missing");
  } else if (install_and_wait(c, "engine") && c.installed("engine")) {
    return true;
  } else {
    reason = c.failure("engine");
  }
  add_log("installer",
          with_reason("WhatsApp cannot start until its engine packages are installed: press "
                      "Install engine in the admin panel or the window, or run scripts/run again",
                      reason),
          "error");
  return false;
}

std::string whatsapp_blocker(const ComponentManager& c) {
  const std::string failed = c.job("node").busy ? std::string() : c.failure("node");
  const NodeCheck node = tool_engine().node_check();
  if (!node.fits()) {
    if (c.job("node").busy) return "";
    std::string why = node.path ? tr("m_wa_node_old", {{"v", node.version.value_or("")}})
                                : tr("m_wa_node_missing");
    if (!failed.empty()) why += " " + tr("m_wa_install_failed", {{"e", failed}});
    return why;
  }
  if (c.job("engine").busy || c.installed("engine")) return "";
  std::string why = tr("m_wa_engine_missing");
  if (const std::string e = c.failure("engine"); !e.empty())
    why += " " + tr("m_wa_install_failed", {{"e", e}});
  return why;
}

void walk_plugin_components(ComponentManager& c) {
  if (!c.installed("qrcode")) install_and_wait(c, "qrcode");
}

void server_auto_install() {
  ComponentManager& c = COMPONENTS();
  auto guarded = [](const char* what, auto&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      add_log("installer", std::string("Auto install of ") + what + " failed: " + e.what(),
              "error");
    } catch (...) {
      add_log("installer", std::string("Auto install of ") + what + " failed", "error");
    }
  };
  std::mutex mu;
  std::condition_variable cv;
  bool plugins_done = false;
  auto plugin_line = [&] {
    guarded("plug-ins", [&] { walk_plugin_components(c); });
    std::lock_guard lock(mu);
    plugins_done = true;
    cv.notify_all();
  };
  try {
    spawn(plugin_line, "auto install plug-ins");
  } catch (...) {
    plugin_line();  // no thread to be had: the plug-ins come first, then
  }
  bool engine_ready = false;
  guarded("the engine", [&] { engine_ready = walk_engine_components(c); });
  if (engine_ready) spawn(auto_start_engine, "auto start");
  // The plug-in line uses this frame's locals.
  std::unique_lock lock(mu);
  cv.wait(lock, [&] { return plugins_done; });
}

}  // namespace qv
