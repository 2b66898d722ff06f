#pragma once
// The account's public link: the Cloudflare tunnel client run as a child process
// with the account's tunnel token, its output followed for the ready lines, its
// metrics endpoint polled, restarted after an unexpected exit, and ended with its
// children on stop. Also where the client is found and how it is downloaded.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "accounts/account.hpp"
#include "base/json.hpp"
#include "base/svc_result.hpp"
#include "components/components.hpp"
#include "engine/engine_process.hpp"

namespace qv {

// The waits of the tunnel; tests shorten them.
struct TunnelTimings {
  std::chrono::milliseconds poll_interval{1500};   // between readiness polls
  std::chrono::milliseconds poll_timeout{3000};    // one readiness poll
  std::chrono::milliseconds ready_warn{60000};     // no address after this: one warning
  std::chrono::milliseconds restart_delay{10000};  // after an unexpected exit
  KillTimings kill;                                // 6 s polite, then 3 s after the kill
  // Seconds on a steady clock; the readiness warning is measured on it.
  std::function<double()> now;
};
TunnelTimings tunnel_timings();
void set_tunnel_timings(TunnelTimings t);

// Output lines longer than this are cut into pieces of this many bytes.
inline constexpr std::size_t TUNNEL_LINE_CAP = 16384;

class TunnelManager : public std::enable_shared_from_this<TunnelManager> {
 public:
  explicit TunnelManager(Account* acc) : acc_(acc) {}
  ~TunnelManager();
  TunnelManager(const TunnelManager&) = delete;
  TunnelManager& operator=(const TunnelManager&) = delete;

  bool is_running() const;
  // {state, url, message, host, installed, started_at}
  Json status() const;
  std::string state() const;
  // (plain token, host) from the account's settings.
  std::pair<std::string, std::string> sub_token_and_host() const;
  void set_host(const std::string& host);
  SvcResult start(int port);
  // (true, m_tunnel_stopped) always; returns once the client and its children ended.
  SvcResult stop();

  pid_t pid() const;         // the running client's process id, or -1
  int port() const;          // the website port of the last start
  int metrics_port() const;  // the metrics port of the last launch

 private:
  void read_client_output(std::shared_ptr<ChildProcess> proc, int fd);
  void mark_online(const std::shared_ptr<ChildProcess>& proc);
  void watch_ready_endpoint(std::shared_ptr<ChildProcess> proc);
  void restart_after_delay(std::shared_ptr<ChildProcess> proc);
  bool change_allowed(const std::shared_ptr<ChildProcess>& proc) const;
  void log_line(const std::string& line);

  Account* acc_;
  mutable std::recursive_mutex mu_;
  std::shared_ptr<ChildProcess> proc_;
  std::string state_ = "stopped";
  std::string url_;
  std::string host_;
  int port_ = 0;
  int metrics_ = 0;
  std::string message_;
  std::optional<std::string> started_at_;
};

// The account part `tunnel`.
class TunnelPart : public AccountService {
 public:
  explicit TunnelPart(Account* acc) : tunnel(std::make_shared<TunnelManager>(acc)) {}
  void stop() override { tunnel->stop(); }
  std::shared_ptr<TunnelManager> tunnel;
};

// The current account's tunnel manager.
TunnelManager& TUNNEL();
// The account's tunnel manager, or nullptr when its web objects are not attached.
TunnelManager* tunnel_of(Account& acc);

// Registers the tunnel as the account part `tunnel` and its status with the website.
void register_tunnel_part();

// ---- the client's executable ------------------------------------------------

// bin/cloudflared when that is a file, else "cloudflared" on PATH, else nothing.
std::optional<std::filesystem::path> cloudflared_path();
// A TCP port on 127.0.0.1 free at this moment (not held afterwards).
int pick_free_local_port();

// What the download key is made from.
struct MachineFacts {
  bool windows = false;
  std::string machine;  // as the system reports it ("x86_64", "aarch64", "AMD64", ...)
};
MachineFacts this_machine();
// "windows-" or "linux-" + "amd64" (amd64, x86_64, arm64) or "386" (anything else).
std::string cloudflared_download_key(const MachineFacts& m);
// The tunnel client's release that is downloaded: a fixed one, never "latest".
inline constexpr const char* CLOUDFLARED_VERSION = "2025.8.1";
// The release's download folder (ends with "/"): the release host's download
// root, which QV_CLOUDFLARED_BASE_URL overrides, and CLOUDFLARED_VERSION.
std::string cloudflared_release_url();
// Download key -> address of that build; exactly windows-amd64, windows-386, linux-amd64.
std::map<std::string, std::string> CLOUDFLARED_URLS();
// Download key -> the SHA-256 (hex) the program knows for CLOUDFLARED_VERSION's build.
const std::map<std::string, std::string>& CLOUDFLARED_SHA256();

// Where and how to download; the defaults are the real release host and this machine.
struct CloudflaredSource {
  MachineFacts machine = this_machine();
  std::map<std::string, std::string> urls = CLOUDFLARED_URLS();
  // SHA-256 (hex) per download key: the known ones, and QV_CLOUDFLARED_SHA256
  // (for this machine's key) over them.
  std::map<std::string, std::string> sha256;
  std::string ca_file;
  std::chrono::milliseconds timeout{60000};
};
CloudflaredSource default_cloudflared_source();

// Downloads the tunnel client into bin. Nothing on success, else the error text.
// The install job sets "Starting..." before and decides the outcome by
// cloudflared_path() after.
std::optional<std::string> install_cloudflared(const InstallProgress& progress,
                                               const InstallCancelled& cancelled);
// The public link's start when the client is missing: downloads it through its
// install job (in a thread of its own) and runs `then` once it is there.
void fetch_cloudflared_then(std::function<void()> then);
std::optional<std::string> install_cloudflared(const InstallProgress& progress,
                                               const InstallCancelled& cancelled,
                                               const CloudflaredSource& source);

}  // namespace qv
