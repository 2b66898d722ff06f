#include "components/components.hpp"

#include <chrono>
#include <thread>

#include "accounts/account_manager.hpp"
#include "core/context.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/plugins.hpp"
#include "core/values.hpp"
#include "engine/engine_manager.hpp"
#include "engine/node_runtime.hpp"
#include "services/lifecycle.hpp"
#include "text/strings.hpp"

namespace qv {

namespace fs = std::filesystem;

ComponentManager& COMPONENTS() {
  static ComponentManager* c = new ComponentManager();  // never destroyed: jobs may run at exit
  return *c;
}

bool ComponentManager::installed(const std::string& key) const {
  if (key == "node") {
    auto node = find_node();
    if (!node) return false;
    EngineManager probe(nullptr, nullptr);
    return probe.node_major() >= 20;
  }
  if (key == "engine") return engine_deps_ok();
  if (key == "cloudflared") {
    std::error_code ec;
    return fs::is_regular_file(paths().BIN_DIR / "cloudflared", ec) ||
           find_on_path("cloudflared").has_value();
  }
  if (key == "qrcode") return qrcode_available();
  return false;
}

Json ComponentManager::install(const std::string& key) {
  std::lock_guard lock(mu_);
  if (busy_) return {{"status", "error"}, {"message", tr("m_install_busy")}};
  if (key != "engine")
    return {{"status", "error"},
            {"message", "Automatic download of " + key + " is not available in this build"}};
  if (!find_npm_command()) return {{"status", "error"}, {"message", tr("m_npm_missing")}};
  busy_ = true;
  spawn(
      [this] {
        struct Done {
          std::atomic<bool>& b;
          ~Done() { b = false; }
        } done{busy_};
        EngineManager tool(nullptr, nullptr);
        tool.write_engine_files();
        auto r = tool.install_dependencies();
        add_log("installer", "Engine packages: " + r.message, r.ok() ? "info" : "error");
      },
      "engine packages");
  return {{"status", "success"}};
}

void server_auto_install(double poll_seconds, int max_polls) {
  ComponentManager& c = COMPONENTS();
  for (const std::string key : {"node", "engine", "cloudflared", "qrcode"}) {
    try {
      if (c.installed(key)) continue;
      if (key == "engine" && !c.installed("node")) continue;
      add_log("installer", "Server mode: installing " + key + "...");
      Json r = c.install(key);
      if (text_of(r.value("status", Json())) != "success") {
        add_log("installer", key + ": " + text_of(r.value("message", Json())), "warn");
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
