/*
 * Publishes what people and other processes need from a running server: its process id, website
 * ports and stop token in one file, the setup code in another. Both are written through
 * write_private. The code checked at setup is the one in SERVER(), guarded by code_mu; its file is
 * only a copy. The stop token must be set before write_server_info runs, since that copies it out,
 * and local_base_address reads the same file back through local_info.
 */
#include "server/server_state.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "accounts/account_manager.hpp"
#include "base/fileio.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/random.hpp"
#include "server/server_link.hpp"

namespace qv {

namespace fs = std::filesystem;

void write_private(const fs::path& path, const std::string& text) {
  create_private_dirs(path.parent_path());
  // The mode given here applies only to a newly created file. O_NOFOLLOW makes the open fail when
  // the last path component is a symbolic link, instead of writing to its target.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw std::runtime_error(path.string() + ": " + std::strerror(errno));
  // Narrow an older file before the secret goes in.
  ::fchmod(fd, 0600);
  if (::ftruncate(fd, 0) != 0) {
    // Saved first because close may overwrite errno before the message is built.
    int err = errno;
    ::close(fd);
    throw std::runtime_error(path.string() + ": " + std::strerror(err));
  }
  try {
    write_all(fd, text, path.c_str());
  } catch (...) {
    ::close(fd);
    throw;
  }
  // A delayed write error may surface only at close, so its result counts as part of the write.
  if (::close(fd) != 0) throw std::runtime_error(path.string() + ": " + std::strerror(errno));
}

std::string new_stop_token() { return random_hex(16); }

std::string setup_new_code_held() {
  ServerState& s = SERVER();
  // The offset rules out a leading zero: a draw of 0 gives 100000, and 899999 gives 999999.
  std::string code = std::to_string(100000 + random_below(900000));
  // Set before the file is written, so a failed write is only logged and the printed code still
  // works.
  s.code = code;
  s.fails = 0;
  const fs::path& file = paths().SETUP_CODE_FILE;
  try {
    write_private(file, code + "\n");
  } catch (const std::exception& e) {
    add_log("app", std::string("Setup code file not written: ") + e.what(), "warn");
  }
  std::printf("\n  Setup code: %s\n  (also saved in %s)\n\n", code.c_str(), file.c_str());
  std::fflush(stdout);
  return code;
}

std::string setup_new_code() {
  std::lock_guard lock(SERVER().code_mu);
  return setup_new_code_held();
}

std::string local_base_address() { return local_info().base; }

void write_server_info() {
  try {
    Json ports = Json::object();
    for (const auto& acc : ACCOUNTS().all()) {
      auto site = acc->part(AccountPart::website);
      if (!site) continue;
      int port = site->listening_port();
      // Sites that are not listening are left out; if none is, `ports` stays {} and local_info
      // reports no server.
      if (port > 0) ports[acc->id()] = port;
    }
    Json info = {{"pid", static_cast<long long>(::getpid())},
                 {"ports", ports},
                 {"version", APP_VERSION},
                 {"stop", SERVER().stop_token}};
    // Rewritten whenever a website starts or stops: one writer at a time, and a
    // rename so the command line never reads a half-written file.
    static std::mutex mu;
    std::lock_guard lock(mu);
    const fs::path& file = paths().SERVER_INFO_FILE;
    // The temporary file sits beside the target because rename cannot cross file systems.
    fs::path tmp = file;
    tmp += ".tmp";
    write_private(tmp, to_json_text(info, -1, true));
    fs::rename(tmp, file);
  } catch (const std::exception& e) {
    add_log("app", std::string("server.json not written: ") + e.what(), "warn");
  }
}

}  // namespace qv
