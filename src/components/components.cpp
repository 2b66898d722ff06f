#include "components/components.hpp"
#include "web/admin_api.hpp"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "accounts/account_manager.hpp"
#include "core/context.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/plugins.hpp"
#include "core/process.hpp"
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
    return tool_engine().node_major() >= 20;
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
      [] {
        ComponentManager& c = COMPONENTS();
        struct Done {
          std::atomic<bool>& b;
          ~Done() { b = false; }
        } done{c.busy_};
        write_engine_files();
        auto npm = find_npm_command();
        if (!npm) return;
        std::vector<std::string> cmd = *npm;
        for (const char* a : {"install", "--no-audit", "--no-fund", "--loglevel=error"})
          cmd.push_back(a);
        SpawnOptions opt;
        opt.cwd = paths().BASE_DIR;
        opt.capture_output = true;
        std::string error;
        auto child = spawn_process(cmd, opt, &error);
        if (!child) {
          add_log("installer", "Engine packages could not be installed: " + error, "error");
          return;
        }
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(child->out_fd, buf, sizeof buf)) > 0)
          if (out.size() < 8192) out.append(buf, static_cast<size_t>(n));
        ::close(child->out_fd);
        int code = wait_child(child->pid);
        if (code == 0 && engine_deps_ok())
          add_log("installer", "Engine packages installed");
        else
          add_log("installer", "Engine packages could not be installed (exit " +
                                   std::to_string(code) + "): " + trim(out), "error");
      },
      "engine packages");
  return {{"status", "success"}};
}

void install_component_hooks() {
  set_engine_install_hooks(
      [] {
        Json r = COMPONENTS().install("engine");
        StatusReply reply;
        reply.status = text_of(r.value("status", Json()));
        reply.message = text_of(r.value("message", Json()));
        return reply;
      },
      [] { return COMPONENTS().any_busy(); });
  set_admin_component_hooks({
      [](const std::string& key) { return COMPONENTS().installed(key); },
      [] { return COMPONENTS().any_busy(); },
      [](const std::string& key) { return COMPONENTS().install(key); },
  });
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
