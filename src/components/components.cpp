#include "components/components.hpp"

#include <chrono>
#include <thread>

#include "components/installers.hpp"
#include "core/context.hpp"
#include "core/database.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/plugins.hpp"
#include "core/settings_lookup.hpp"
#include "core/values.hpp"
#include "engine/engine_manager.hpp"
#include "engine/node_runtime.hpp"
#include "rules/mysql_service.hpp"
#include "services/lifecycle.hpp"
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
  checks_[index("node")] = [] {
    return tool_engine().node_path().has_value() && tool_engine().node_major() >= 20;
  };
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
  return jobs_[i];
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
    if (jobs_[i].busy) return std::make_pair(std::string(KEYS[i]), jobs_[i]);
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

void ComponentManager::_set(std::string_view key, const JobUpdate& f) {
  std::size_t i = index(key);
  ComponentJob now;
  {
    std::lock_guard lock(mu_);
    ComponentJob& j = jobs_[i];
    if (f.busy) j.busy = *f.busy;
    if (f.progress) j.progress = *f.progress;
    if (f.text) j.text = *f.text;
    if (f.ok) j.ok = *f.ok;
    now = j;
  }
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

StatusReply ComponentManager::install(const std::string& key) {
  if (!is_key(key)) return {"error", "?"};
  auto busy_reply = [] { return StatusReply{"error", tr("m_install_busy")}; };
  if (any_busy()) return busy_reply();
  if (key == "engine" && !tool_engine().npm_command()) return {"error", tr("m_npm_missing")};
  // 32-bit Windows has no offline voice; this build never runs there.
  if (key == "voice" && IS_WINDOWS && sizeof(void*) == 4) return {"error", tr("m_voice_32bit")};
  std::string starting = tr("prog_starting");
  {
    // The busy test again, and the marking, as one step.
    std::lock_guard lock(mu_);
    for (const auto& j : jobs_)
      if (j.busy) return busy_reply();
    jobs_[index(key)] = ComponentJob{true, 0, starting, std::nullopt};
  }
  ComponentInstaller target;
  {
    std::lock_guard lock(hooks_mu_);
    target = installers_[index(key)];
  }
  try {
    spawn([this, key, target] { _run(key, target); }, "install " + key);
  } catch (const std::exception& e) {
    _run(key, [msg = std::string(e.what())](ComponentManager&) -> void {
      throw std::runtime_error(msg);
    });
  }
  return {"success", tr("m_install_started_generic")};
}

void ComponentManager::_run(const std::string& key, const ComponentInstaller& target) {
  bool ok = false;
  bool told = false;  // one error line per failure
  try {
    if (!target) not_in_build(key);
    target(*this);
    ok = installed(key);
  } catch (const std::exception& e) {
    ok = false;
    told = true;
    add_log("plugins", "Install of " + key + " failed: " + e.what(), "error");
  } catch (...) {
    ok = false;
    told = true;
    add_log("plugins", "Install of " + key + " failed: unknown error", "error");
  }
  JobUpdate done;
  done.busy = false;
  try {
    done.progress = ok ? 100 : job(key).progress;
    done.text = tr(ok ? "prog_done" : "prog_failed");
  } catch (...) {
    done.text = ok ? "Installed successfully" : "Installation failed. See the Errors log.";
  }
  done.ok = std::optional<bool>(ok);
  _set(key, done);
  try {
    if (ok)
      log_activity("Plugin installed: " + key);
    else if (!told)
      add_log("plugins", "Plugin install failed: " + key, "error");
  } catch (...) {
  }
}

void ComponentManager::report_missing() const { report_missing(DB().snapshot()); }

void ComponentManager::report_missing(const Json& data) const {
  auto on = [&](std::string_view k) { return truthy(setting(data, k)); };
  for (auto key : KEYS) {
    std::string label;
    if (key == "node") label = "Node.js 20+";
    else if (key == "engine") label = "WhatsApp engine (node_modules)";
    else if (key == "qrcode") label = "QR code module";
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
          c._set(key, u);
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

void server_auto_install(double poll_seconds, int max_polls) {
  ComponentManager& c = COMPONENTS();
  for (const std::string key : {"node", "engine", "cloudflared", "qrcode"}) {
    try {
      if (c.installed(key)) continue;
      if (key == "engine" && !c.installed("node")) continue;
      add_log("installer", "Server mode: installing " + key + "...");
      StatusReply r = c.install(key);
      if (!r.ok()) {
        add_log("installer", key + ": " + r.message, "warn");
        continue;
      }
      for (int i = 0; i < max_polls; ++i) {
        std::this_thread::sleep_for(std::chrono::duration<double>(poll_seconds));
        if (!c.any_busy()) break;
      }
    } catch (const std::exception& e) {
      add_log("installer", "Auto install of " + key + " failed: " + e.what(), "error");
    }
  }
  if (c.installed("engine")) spawn(auto_start_engine, "auto start");
}

}  // namespace qv
