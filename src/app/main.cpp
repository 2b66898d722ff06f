// The process entry: fixes the streams, finds the data folder, and hands over to
// the supervisor, the headless server or the desktop window.
#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/supervisor.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/plugins.hpp"
#include "components/plugin_pack.hpp"
#include "net/http_server.hpp"
#include "server/load_time.hpp"
#include "server/server_cli.hpp"
#include "server/server_main.hpp"
#include "services/single_instance.hpp"
#include "text/startup.hpp"

namespace {

// A closed stdout or stderr is bound to /dev/null so later writes never fail.
void fix_std_streams() {
  for (int fd : {1, 2}) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int nul = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nul < 0) continue;
    if (nul != fd) {
      dup2(nul, fd);  // dup2 clears close-on-exec on the copy
      close(nul);
    } else {
      fcntl(fd, F_SETFD, 0);
    }
  }
}

int run_desktop(int argc, char** argv) {
  const auto module = qv::paths().BASE_DIR / qv::GUI_MODULE_NAME;
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  std::string failure;
  if (!handle) {
    const char* why = dlerror();
    failure = why ? why : "unknown error";
  }
  void* entry = handle ? dlsym(handle, qv::GUI_ENTRY_SYMBOL) : nullptr;
  if (!entry) {
    // What failed and the advice for that case: a missing module wants a copy,
    // a missing Qt library wants an install.
    qv::native_message_box(qv::gui_load_failure_text(module.string(), failure));
    return 1;
  }
  using Entry = int (*)(int, char**);
  return reinterpret_cast<Entry>(entry)(argc, argv);
}

int run(int argc, char** argv) {
  fix_std_streams();
  signal(SIGPIPE, SIG_IGN);  // a closed socket or pipe is an error value, not a death
  qv::raise_open_file_limit();

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  qv::init_program_paths(qv::find_app_exe(argc > 0 ? argv[0] : nullptr));
  const auto& p = qv::paths();
  std::filesystem::current_path(p.BASE_DIR);
  // Help is printed whether or not a copy runs, and opens nothing.
  if (qv::asks_help(args)) return qv::run_command_line(args);
  qv::pylib_activate(p.PYLIB_DIR);
  // QR codes are drawn only while the QR plug-in is installed: without it the
  // component counts as missing (server mode installs it) and the QR text is
  // still kept and written to the QR file.
  try {
    qv::set_qrcode_handle(qv::plugin_load("qrcode"));
  } catch (const std::exception&) {
    qv::set_qrcode_handle(nullptr);
  }

  for (int i = 0; i < argc; ++i)
    if (std::string(argv[i]) == "--supervise")
      return qv::supervise(p.APP_EXE, args, qv::real_supervisor_hooks(p.BASE_DIR));

  const bool server = qv::want_server(args, qv::gui_available(p.BASE_DIR));
  // A command word only talks to the running copy, before anything of the service's
  // data is opened or made: it never takes the lock (a server starting at the same
  // moment would take itself for a second copy) and never loads an account.
  if (server && qv::command_word_at(args) < args.size()) return qv::run_command_line(args);

  const std::string backups_problem = qv::ensure_data_folders();
  qv::setup_logging(p.LOG_DIR);  // a log file that cannot be opened ends the start-up
  // Taken before any account is loaded: a second copy must not rewrite the
  // running copy's files.
  bool sole = qv::acquire_single_instance();
  if (sole && !backups_problem.empty()) qv::add_log("app", backups_problem, "error");
  // A copy without the QR plug-in gets the program's own, so QR codes are drawn
  // with no plug-in index.
  if (sole) {
    try {
      if (qv::place_own_plugin("qrcode")) {
        qv::set_qrcode_handle(qv::plugin_load("qrcode"));
        qv::add_log("plugins", "QR code module put in place from the program's own package");
      }
    } catch (const std::exception& e) {
      qv::add_log("plugins", std::string("QR code module not put in place: ") + e.what(), "warn");
    }
  }
  qv::build_load_time_objects(sole);

  if (server) return qv::server_main(args);
  return run_desktop(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  // Install and download threads may still be inside a TLS request when the
  // program exits; OpenSSL's exit-time clean-up would free what they use.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: start-up failed: %s\n", qv::APP_NAME, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: start-up failed with an unknown error\n", qv::APP_NAME);
  }
  return 1;
}
