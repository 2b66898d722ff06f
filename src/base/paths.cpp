#include "base/paths.hpp"

#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "base/fileio.hpp"
#include "base/plugins.hpp"

namespace qv {

namespace {
ProgramPaths g_paths;
}

const ProgramPaths& paths() { return g_paths; }

fs::path find_app_exe(const char* argv0) {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !p.empty()) {
    fs::path canon = fs::weakly_canonical(p, ec);
    return ec ? p : canon;
  }
  if (argv0 && *argv0) {
    fs::path a = fs::absolute(argv0, ec);
    fs::path canon = fs::weakly_canonical(a, ec);
    return ec ? a : canon;
  }
  return {};
}

void init_program_paths(const fs::path& app_exe) {
  ProgramPaths p;
  p.APP_EXE = app_exe;
  p.BASE_DIR = app_exe.parent_path();
  const fs::path& b = p.BASE_DIR;
  p.ACCOUNTS_DIR = b / "accounts";
  p.APP_CFG_FILE = b / "app_settings.json";
  p.NODE_SCRIPT = b / "whatsapp_bot.js";
  p.PACKAGE_JSON = b / "package.json";
  p.PACKAGE_LOCK = b / "package-lock.json";
  p.NODE_MODULES = b / "node_modules";
  p.LOG_DIR = b / "logs";
  p.RUNTIME_NODE_DIR = b / "runtime" / "node";
  p.BACKUP_DIR = b / "backups";
  p.DB_FILE = b / "bot_data.json";
  p.AUTH_DIR = b / "auth_info";
  p.QR_FILE = b / "qr_data.txt";
  p.PYLIB_DIR = b / "pylib" / pylib_tag();
  p.MODELS_DIR = b / "models";
  p.BIN_DIR = b / "bin";
  p.SERVER_INFO_FILE = b / ".sys" / "server.json";
  p.SETUP_CODE_FILE = b / ".sys" / "setup-code.txt";
  g_paths = std::move(p);
}

std::string ensure_data_folders() {
  for (const fs::path* dir : {&g_paths.LOG_DIR, &g_paths.BACKUP_DIR}) {
    std::error_code ec;
    if (fs::is_directory(*dir, ec)) continue;
    std::string why;
    if (fs::exists(*dir, ec)) {
      why = "a file of that name is in the way";
    } else {
      create_private_dirs(*dir, ec);
      if (ec) why = ec.message();
    }
    if (why.empty()) continue;
    // Without logs nothing could be told; without backups every account still
    // serves, and what needs the folder fails with its own reason.
    if (dir == &g_paths.LOG_DIR)
      throw std::runtime_error("cannot create folder " + dir->string() + ": " + why);
    return "The backups folder " + dir->string() + " cannot be made (" + why +
           "): copies of damaged files and backups cannot be kept until it can.";
  }
  return "";
}

}  // namespace qv
