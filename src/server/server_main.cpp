#include "server/server_main.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/crash.hpp"
#include "base/fileio.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/values.hpp"
#include "components/components.hpp"
#include "components/resources.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"
#include "server/server_cli.hpp"
#include "server/server_state.hpp"
#include "server/setup.hpp"
#include "services/autostart.hpp"
#include "services/lifecycle.hpp"
#include "services/single_instance.hpp"
#include "store/database.hpp"
#include "text/startup.hpp"
#include "text/strings.hpp"
#include "web/sites/site_names.hpp"
#include "web/sites/website.hpp"

namespace qv {

namespace {
int g_stop_pipe[2] = {-1, -1};

// Async-signal-safe: the handler only writes one byte to a pipe; a thread turns
// it into the stop event.
void on_stop_signal(int) {
  int saved = errno;
  char c = 1;
  [[maybe_unused]] auto n = ::write(g_stop_pipe[1], &c, 1);
  errno = saved;
}

void install_stop_handlers() {
  if (g_stop_pipe[0] >= 0 || ::pipe2(g_stop_pipe, O_CLOEXEC) != 0) return;
  std::thread([] {
    char c;
    while (::read(g_stop_pipe[0], &c, 1) < 0 && errno == EINTR) {
    }
    SERVER().stop_event.set();
  }).detach();
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

int server_main(const std::vector<std::string>& args) {
  if (command_word_at(args) < args.size()) return run_command_line(args);

  install_exception_hooks();
  ServerState& server = SERVER();
  server.on = true;
  if (!holds_single_instance()) {
    std::printf("%s\n", tr("m_already_open").c_str());
    std::fflush(stdout);
    return 0;
  }
  server.stop_token = new_stop_token();
  install_stop_handlers();
  start_engine_bridge();
  set_bridge_stopper(stop_engine_bridge);

  for (const auto& acc : ACCOUNTS().all()) {
    using_account bind(acc.get());
    bool users = !setup_needed();
    acc->db().tx([&](Json& d) {
      d["settings"]["web_enabled"] = true;
      if (users) d["settings"]["web_admin_enabled"] = true;
    });
    ENGINE().write_engine_files();
  }
  const std::string program = std::string(APP_NAME) + " " + APP_VERSION;
  add_log("app", program + " started in server mode (no window). Data folder: " +
                     paths().BASE_DIR.string());
  start_all_campaigns();
  RESOURCES().start();
  if (setup_needed()) {
    announce_lost_key();
    setup_new_code();
  } else {
    announce_taken_users();
  }
  set_website_change_listener([] {
    if (!SERVER().stop_event.is_set()) write_server_info();
  });
  web_start_on_launch();
  write_server_info();
  std::string base = local_base_address();
  std::printf("%s %s - server mode\n", APP_NAME, APP_VERSION);
  std::fflush(stdout);
  if (setup_needed())
    std::printf("  %s: %s/setup\n", tr("setup_title").c_str(), base.c_str());
  else
    std::printf("  Admin panel: %s/admin\n", base.c_str());
  // The websites listen on 127.0.0.1 only: say how to reach them from elsewhere.
  if (auto colon = base.rfind(':'); colon != std::string::npos && colon + 1 < base.size()) {
    // Until the Master Admin exists there is no panel to sign in to: the
    // setup page is the place to open.
    const char* hint = setup_needed() ? "srv_remote_hint_setup" : "srv_remote_hint";
    std::printf("  %s\n", tr(hint, {{"p", base.substr(colon + 1)}}).c_str());
    if (!site_name_service_address().empty()) std::printf("  %s\n", tr("srv_online_hint").c_str());
  }
  std::fflush(stdout);
  spawn([] { server_auto_install(); }, "auto install");
  os_autostart_apply_async(truthy(APP_CFG().get("start_with_os")));

  while (!server.stop_event.wait_for_ms(1000)) {
  }
  shutdown();
  // Everything is saved and every child stopped. Detached workers (an install
  // half-way through a download, a chat reply) may still run: end here rather than
  // let the program's objects be destroyed under them.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace qv
