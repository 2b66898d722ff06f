#include "server/server_state.hpp"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "accounts/account_manager.hpp"
#include "core/json_text.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {
bool (*g_has_users)() = nullptr;

std::uint32_t random_u32() {
  std::uint32_t v = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
    throw std::runtime_error("no random source");
  return v;
}
}  // namespace

void StopEvent::set() {
  {
    std::lock_guard lock(mu_);
    set_ = true;
  }
  cv_.notify_all();
}

bool StopEvent::is_set() const {
  std::lock_guard lock(mu_);
  return set_;
}

bool StopEvent::wait_for_ms(int ms) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return set_; });
}

ServerState& SERVER() {
  static ServerState* s = new ServerState();  // never destroyed: threads may read it at exit
  return *s;
}

void write_private(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw std::runtime_error(path.string() + ": " + std::strerror(errno));
  // Narrow an older file before the secret goes in.
  ::fchmod(fd, 0600);
  if (::ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    throw std::runtime_error(path.string() + ": " + std::strerror(err));
  }
  size_t off = 0;
  while (off < text.size()) {
    ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      throw std::runtime_error(path.string() + ": " + std::strerror(err));
    }
    off += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) throw std::runtime_error(path.string() + ": " + std::strerror(errno));
}

void set_has_users_resolver(bool (*has_users)()) { g_has_users = has_users; }

bool setup_needed() { return !(g_has_users && g_has_users()); }

std::string new_stop_token() {
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no random source");
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (unsigned char b : raw) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

std::string setup_new_code() {
  // Rejection sampling keeps the draw uniform over 900000 values.
  std::uint32_t v;
  const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % 900000);
  do {
    v = random_u32();
  } while (v >= limit);
  std::string code = std::to_string(100000 + v % 900000);
  {
    ServerState& s = SERVER();
    std::lock_guard lock(s.code_mu);
    s.code = code;
    s.fails = 0;
  }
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

void write_server_info() {
  try {
    Json ports = Json::object();
    for (const auto& acc : ACCOUNTS().all()) {
      auto site = acc->part(AccountPart::website);
      if (!site) continue;
      int port = site->listening_port();
      if (port > 0) ports[acc->id()] = port;
    }
    Json info = {{"pid", static_cast<long long>(::getpid())},
                 {"ports", ports},
                 {"version", APP_VERSION},
                 {"stop", SERVER().stop_token}};
    write_private(paths().SERVER_INFO_FILE, dump_spaced(info, true));
  } catch (const std::exception& e) {
    add_log("app", std::string("server.json not written: ") + e.what(), "warn");
  }
}

}  // namespace qv
