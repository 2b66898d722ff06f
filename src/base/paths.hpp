#pragma once
// Program identity, platform constants and the data folder layout.
// Computed once on the main thread at start, read-only afterwards.
#include <filesystem>
#include <string>

namespace qv {

namespace fs = std::filesystem;

inline constexpr const char* APP_NAME = "Quelvane";
inline constexpr const char* APP_VERSION = "2.0.0";
// The publisher's name as users see it (notice titles).
inline constexpr const char* APP_COMPANY = "Quelvane Software";
inline constexpr bool IS_FROZEN = true;  // always the built executable in C++
#ifdef _WIN32
inline constexpr bool IS_WINDOWS = true;
#else
inline constexpr bool IS_WINDOWS = false;
#endif
inline constexpr unsigned CREATE_NO_WINDOW = 0;  // no console windows to hide on Linux

struct ProgramPaths {
  fs::path APP_EXE;
  fs::path BASE_DIR;
  fs::path ACCOUNTS_DIR, APP_CFG_FILE, NODE_SCRIPT, PACKAGE_JSON, NODE_MODULES, LOG_DIR,
      PACKAGE_LOCK, RUNTIME_NODE_DIR, BACKUP_DIR, DB_FILE, AUTH_DIR, QR_FILE, PYLIB_DIR;
  fs::path MODELS_DIR, BIN_DIR, SERVER_INFO_FILE, SETUP_CODE_FILE;
};

// The paths in force. Before `init_program_paths` they are empty.
const ProgramPaths& paths();

// The running executable: /proc/self/exe with links resolved, else argv0 made absolute.
fs::path find_app_exe(const char* argv0);

// Sets APP_EXE, BASE_DIR (the executable's folder) and every path under it.
// Tests may call it with any folder as the executable's location.
void init_program_paths(const fs::path& app_exe);

// Creates logs then backups (with parents) when missing. Throws std::runtime_error
// with a readable reason when the logs folder cannot be made. A backups folder
// that cannot be made stops only what needs it (a copy kept aside, a backup):
// the line saying so comes back, for the start-up to log; "" when all is well.
[[nodiscard]] std::string ensure_data_folders();

}  // namespace qv
