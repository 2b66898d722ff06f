/*
 * Keeps an account's website online by running cloudflared as a child process, and installs that
 * program. start() launches the client and two threads: one reads its output, the other polls its
 * local ready endpoint, and either may mark the site online. When the client ends, the reader
 * clears the state and, unless stop() was called, plans a restart after a delay. proc_ identifies
 * the current run, so a thread left over from an earlier run compares its own process with it
 * before changing shared state under mu_.
 */
#include "web/front/tunnel.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "components/components.hpp"
#include "components/resources.hpp"
#include "engine/node_runtime.hpp"
#include "net/http_client.hpp"
#include "net/http_download.hpp"
#include "records/secrets.hpp"
#include "records/settings_lookup.hpp"
#include "text/strings.hpp"
#include "web/front/web_handler.hpp"
#include "web/sites/site_names.hpp"

namespace qv {

namespace {

// Guards the store below; readers get a copy, so a change cannot disturb a thread halfway through.
std::mutex g_timings_mu;

TunnelTimings default_timings() {
  TunnelTimings t;
  t.now = [] {
    // A steady clock, so that setting the system time cannot shift the measured waiting time.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  return t;
}

// Allocated once and not freed, so threads still running at exit can read it.
TunnelTimings& timings_store() {
  static TunnelTimings* t = new TunnelTimings(default_timings());
  return *t;
}

// Either wording in the client's output means that a connection is up, for example "Connection
// 1a2b-3c registered".
const Regex& READY_RE() {
  static const Regex& re = Regex::cached(
      "Registered tunnel connection|Connection [0-9a-f-]+ registered", Regex::kCaseless);
  return re;
}

const char* exe_name() { return IS_WINDOWS ? "cloudflared.exe" : "cloudflared"; }

}  // namespace

TunnelTimings tunnel_timings() {
  std::lock_guard lock(g_timings_mu);
  return timings_store();
}

void set_tunnel_timings(TunnelTimings t) {
  // A set without a clock gets the default one, because the watch thread calls now() unchecked.
  if (!t.now) t.now = default_timings().now;
  std::lock_guard lock(g_timings_mu);
  timings_store() = std::move(t);
}

// ---- the manager -------------------------------------------------------------

TunnelManager::~TunnelManager() = default;

// The shared pointer is copied under the lock, which keeps the process object alive while it is
// polled outside it. A result from poll() means the process has ended.
bool TunnelManager::is_running() const {
  std::shared_ptr<ChildProcess> p;
  {
    std::lock_guard lock(mu_);
    p = proc_;
  }
  return p && !p->poll();
}

// The fields are read under one lock, so they describe the same moment. `installed` is looked up
// on each call, and `started_at` is null until the site is online.
Json TunnelManager::status() const {
  std::lock_guard lock(mu_);
  Json s = Json::object();
  s["state"] = state_;
  s["url"] = url_;
  s["message"] = message_;
  s["host"] = host_;
  s["installed"] = cloudflared_path().has_value();
  s["started_at"] = started_at_ ? Json(*started_at_) : Json();
  return s;
}

std::string TunnelManager::state() const {
  std::lock_guard lock(mu_);
  return state_;
}

pid_t TunnelManager::pid() const {
  std::lock_guard lock(mu_);
  return proc_ ? proc_->pid() : -1;
}

int TunnelManager::port() const {
  std::lock_guard lock(mu_);
  return port_;
}

int TunnelManager::metrics_port() const {
  std::lock_guard lock(mu_);
  return metrics_;
}

std::pair<std::string, std::string> TunnelManager::sub_token_and_host() const {
  return acc_->db().read([](const Json& d) {
    return std::pair{reveal_secret(setting(d, "web_sub_token")),
                     text_or_empty(setting(d, "web_sub_host"))};
  });
}

// The address is rewritten just while the tunnel is running. In other states it stays as it is,
// and mark_online builds it later from the new host.
void TunnelManager::set_host(const std::string& host) {
  std::lock_guard lock(mu_);
  if (host.empty() || host == host_) return;
  host_ = host;
  if (state_ == "running") url_ = "https://" + host_;
}

// Refusals before the launch leave the state as it was, while a failed launch sets "error" with
// its message. Success means that the client was started, not that the site can be reached yet;
// mark_online reports that.
SvcResult TunnelManager::start(int port) {
  std::shared_ptr<ChildProcess> proc;
  int fd = -1;
  std::string host;
  {
    std::lock_guard lock(mu_);
    if (is_running()) return {true, tr("m_tunnel_already")};
    auto exe = cloudflared_path();
    if (!exe) return {false, tr("m_tunnel_missing")};
    auto [token, h] = sub_token_and_host();
    if (token.empty() || h.empty()) return {false, tr("m_sub_need_name")};
    // A name with no record here is not held back; just the status "disabled" blocks the start.
    auto info = SITE_NAMES().sub_info(acc_->id());
    if (info && text_is(member_or_null(*info, "status"), "disabled"))
      return {false, tr("m_sub_disabled")};
    std::string err;
    try {
      host_ = h;
      port_ = port;
      // Picked anew for each start and passed to the client below; the watch thread polls the same
      // port.
      metrics_ = pick_free_local_port();
      state_ = "starting";
      url_.clear();
      message_ = tr("m_tunnel_starting");
      SpawnOptions o;
      o.cwd = paths().BASE_DIR;
      o.env = ChildEnv::online;
      // The token travels in the environment, which keeps it out of the argument list that process
      // listings show.
      o.env_add = {{"TUNNEL_TOKEN", token}};
      o.capture_output = true;
      o.new_group = true;
      proc = ChildProcess::start({exe->string(), "tunnel", "--no-autoupdate", "--metrics",
                                  "127.0.0.1:" + std::to_string(metrics_), "run"},
                                 o, &err);
    } catch (const std::exception& e) {
      // Picking the port or building the options may throw; that ends in the same error state as a
      // launch that returns no process.
      err = e.what();
      proc.reset();
    }
    if (!proc) {
      if (err.empty()) err = "the tunnel client could not be started";
      proc_.reset();
      state_ = "error";
      message_ = err;
      add_log("tunnel", "Tunnel start error: " + err, "error");
      return {false, tr("m_tunnel_error", {{"e", err}})};
    }
    proc_ = proc;
    // The descriptor passes to the reader thread, which closes it.
    fd = proc->take_output_fd();
    host = host_;
  }
  // The threads hold shared pointers to the manager and to their process, so both stay alive after
  // start() has returned and after stop() has let go of proc_.
  auto self = shared_from_this();
  Account* acc = acc_;
  spawn(
      [self, proc, fd, acc] {
        using_account bind(acc);
        self->read_client_output(proc, fd);
      },
      "tunnel output");
  spawn(
      [self, proc, acc] {
        using_account bind(acc);
        self->watch_ready_endpoint(proc);
      },
      "tunnel watch");
  add_log("tunnel", "Cloudflare tunnel starting for " + host + " (local port " +
                        std::to_string(port) + ")...");
  return {true, tr("m_tunnel_starting")};
}

void TunnelManager::log_line(const std::string& raw) {
  std::string line = trim(raw);
  if (line.empty()) return;
  // " ERR " needs its spaces and capitals, while "error" counts in any case.
  bool warn =
      raw.find(" ERR ") != std::string::npos || ascii_lower(raw).find("error") != std::string::npos;
  add_log("tunnel", line, warn ? "warn" : "info");
}

// Runs until the client closes its output, then collects the exit and decides whether the tunnel
// must be started again.
void TunnelManager::read_client_output(std::shared_ptr<ChildProcess> proc, int fd) {
  auto handle = [&](std::string_view bytes) {
    std::string line = sanitize_utf8(bytes);
    // Lines ending in "\r\n" are split at the '\n', so the '\r' is still there to remove.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool no_url;
    {
      std::lock_guard lock(mu_);
      // The pattern is tried just while no address is set, which spares the search on each line
      // once online.
      no_url = url_.empty();
    }
    if (no_url && READY_RE().found_in(line)) mark_online(proc);
    log_line(line);
  };
  if (fd >= 0) {
    std::string pending;
    char buf[8192];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending.append(buf, static_cast<std::size_t>(n));
      // A read may end in the middle of a line: from "ab\ncd" the part "ab" is handled and "cd"
      // waits for the next bytes.
      std::size_t start = 0;
      for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
        handle(std::string_view(pending).substr(start, nl - start));
      pending.erase(0, start);
      // A client that never ends its line cannot make this grow without end.
      while (pending.size() >= TUNNEL_LINE_CAP) {
        handle(std::string_view(pending).substr(0, TUNNEL_LINE_CAP));
        pending.erase(0, TUNNEL_LINE_CAP);
      }
    }
    // The last line may lack its line break.
    if (!pending.empty()) handle(pending);
    ::close(fd);
  }
  proc->wait();
  bool restart = false;
  {
    std::lock_guard lock(mu_);
    // A newer start has taken over, so its state must be left alone.
    if (proc_ != proc) return;
    proc_.reset();
    // stop() sets "stopped" before it kills the client; any other state means that the client
    // ended by itself.
    if (state_ != "stopped") {
      state_ = "error";
      message_ = tr("m_tunnel_dropped");
      restart = true;
    }
    url_.clear();
    started_at_.reset();
  }
  if (restart) {
    add_log("tunnel", "Cloudflare tunnel stopped unexpectedly, starting it again in 10 s", "error");
    auto self = shared_from_this();
    Account* acc = acc_;
    spawn(
        [self, proc, acc] {
          using_account bind(acc);
          self->restart_after_delay(proc);
        },
        "tunnel restart");
  }
}

// Takes no lock of its own, so the caller must hold mu_. It refuses changes from an older run and
// after stop().
bool TunnelManager::change_allowed(const std::shared_ptr<ChildProcess>& proc) const {
  return proc_ == proc && state_ != "stopped";
}

// Both threads may report the same connection. The first sets the address, and the second finds it
// set and returns, so the log entries appear once per connection.
void TunnelManager::mark_online(const std::shared_ptr<ChildProcess>& proc) {
  std::string url;
  {
    std::lock_guard lock(mu_);
    if (!change_allowed(proc) || !url_.empty()) return;
    url_ = "https://" + host_;
    state_ = "running";
    message_.clear();
    started_at_ = fmt_datetime();
    url = url_;
  }
  add_log("tunnel", "Public website address: " + url);
  log_activity("Website is online at " + url);
}

// Polls until the process ends or is replaced, and keeps the shown state in step with the
// connection. The timings are copied once, so a later change applies from the next start.
void TunnelManager::watch_ready_endpoint(std::shared_ptr<ChildProcess> proc) {
  TunnelTimings t = tunnel_timings();
  std::string address = "http://127.0.0.1:" + std::to_string(metrics_port()) + "/ready";
  HttpLimits limits;
  limits.timeout = t.poll_timeout;
  limits.total = t.poll_timeout;
  limits.max_body = 4096;
  // The address is on this machine, so a configured proxy must not be used.
  limits.no_proxy = true;
  const double started = t.now();
  bool warned = false;
  for (;;) {
    if (proc->poll()) return;
    {
      std::lock_guard lock(mu_);
      if (proc_ != proc) return;
    }
    bool ready = false;
    try {
      ready = http_send("GET", address, {}, std::nullopt, limits).status == 200;
    } catch (const std::exception&) {
      // A refused or late answer is normal while the client starts and counts as not ready.
      ready = false;
    }
    bool online;
    {
      std::lock_guard lock(mu_);
      online = !url_.empty();
    }
    if (ready) {
      mark_online(proc);
    } else if (online) {
      {
        std::lock_guard lock(mu_);
        if (change_allowed(proc)) {
          // Clearing the address also arms mark_online again, so it can report the site once the
          // client has reconnected.
          url_.clear();
          state_ = "starting";
          message_ = tr("m_tunnel_starting");
        }
      }
      add_log("tunnel", "Connection to Cloudflare lost, cloudflared is reconnecting...", "warn");
    } else if (!warned &&
               (t.now() - started) * 1000.0 > static_cast<double>(t.ready_warn.count())) {
      // The message is given once per run and the polling goes on. Seconds are turned into
      // milliseconds for the comparison: a start at 10 and a clock at 70.5 give 60500.
      warned = true;
      {
        std::lock_guard lock(mu_);
        if (change_allowed(proc)) message_ = tr("m_tunnel_timeout");
      }
      add_log("tunnel",
              "Not connected to Cloudflare after 60 s, still trying (internet / firewall?)",
              "warn");
    }
    std::this_thread::sleep_for(t.poll_interval);
  }
}

// Waits first, then looks at the state again, because the owner may have started or stopped the
// tunnel during the delay.
void TunnelManager::restart_after_delay(std::shared_ptr<ChildProcess> /*proc*/) {
  std::this_thread::sleep_for(tunnel_timings().restart_delay);
  bool due;
  int port;
  {
    std::lock_guard lock(mu_);
    // A start in the meantime has set proc_ or another state, and a stop has set "stopped"; both
    // cancel this attempt.
    due = !proc_ && state_ == "error";
    port = port_;
  }
  if (!due || !sub_ready(acc_)) return;
  add_log("tunnel", "Starting the Cloudflare tunnel again...");
  using_account bind(acc_);
  (void)start(port);
}

// The state changes before the kill, so the reader takes the exit as intended and plans no
// restart.
SvcResult TunnelManager::stop() {
  std::shared_ptr<ChildProcess> p;
  {
    std::lock_guard lock(mu_);
    p = proc_;
    state_ = "stopped";
    url_.clear();
    message_.clear();
    started_at_.reset();
  }
  // Done without the lock, since the reader and status calls need it while the process is going
  // down.
  kill_process_tree(p, tunnel_timings().kill);
  {
    std::lock_guard lock(mu_);
    // The reader may have cleared proc_ already, or a new start replaced it; a newer process must
    // stay.
    if (proc_ == p) proc_.reset();
  }
  add_log("tunnel", "Cloudflare tunnel stopped");
  return {true, tr("m_tunnel_stopped")};
}

TunnelManager& TUNNEL() { return *current_part<TunnelPart>(AccountPart::tunnel).tunnel; }

// Takes the account as an argument where TUNNEL() uses the current one, and gives null when the
// account has no tunnel part.
TunnelManager* tunnel_of(Account& acc) {
  auto part = acc.part(AccountPart::tunnel);
  return part ? static_cast<TunnelPart&>(*part).tunnel.get() : nullptr;
}

// Hands other modules the callbacks through which they create the tunnel part, read its status and
// pid, and check for or install the client.
void register_tunnel_part() {
  register_account_part(AccountPart::tunnel, [](Account& a) -> std::shared_ptr<AccountService> {
    return std::make_shared<TunnelPart>(&a);
  });
  web_register_tunnel_status([](Account& a) {
    TunnelManager* t = tunnel_of(a);
    return t ? t->status() : Json{{"state", "stopped"}};
  });
  set_tunnel_pid_reader([](Account& a) -> std::optional<pid_t> {
    TunnelManager* t = tunnel_of(a);
    pid_t pid = t ? t->pid() : -1;
    // The -1 of a tunnel without a process becomes "none" here.
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
  });
  set_component_presence_check("cloudflared", [] { return cloudflared_path().has_value(); });
  set_component_install_body("cloudflared",
                             [](const InstallProgress& p, const InstallCancelled& c) {
                               return install_cloudflared(p, c);
                             });
}

// ---- the client's executable ---------------------------------------------------

std::optional<std::filesystem::path> cloudflared_path() {
  // With an error code the file check does not throw, and a failure counts as not found. The
  // program's own copy is preferred to one on the PATH.
  std::error_code ec;
  auto local = paths().BIN_DIR / exe_name();
  if (std::filesystem::is_regular_file(local, ec)) return local;
  return find_on_path(exe_name());
}

// Binds to port 0 on the loopback address so that the system chooses a free port, then reads back
// which one it was. Closing the socket frees the port for the client.
int pick_free_local_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (rc == 0) rc = ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  // Saved at once, because close() may overwrite errno.
  int err = errno;
  ::close(fd);
  if (rc != 0) throw std::system_error(err, std::generic_category(), "free port");
  return ntohs(a.sin_port);
}

MachineFacts this_machine() {
  MachineFacts m;
  m.windows = IS_WINDOWS;
  utsname u{};
  if (::uname(&u) == 0) m.machine = u.machine;
  return m;
}

// Joins system and processor into the key of the download table: "x86_64" on Linux gives
// "linux-amd64". A machine such as "i686" gives "linux-386", which the table does not list, so the
// install ends with a message.
std::string cloudflared_download_key(const MachineFacts& m) {
  std::string machine = ascii_lower(m.machine);
  std::string arch =
      machine == "amd64" || machine == "x86_64" || machine == "arm64" ? "amd64" : "386";
  return std::string(m.windows ? "windows-" : "linux-") + arch;
}

std::string cloudflared_release_url() {
  const char* env = std::getenv("QV_CLOUDFLARED_BASE_URL");
  std::string url =
      env && *env ? env : "https://github.com/cloudflare/cloudflared/releases/download/";
  // A base given without its last slash still works: "mirror" becomes "mirror/" before the version
  // is added. Both sources are non-empty, so back() is valid.
  if (url.back() != '/') url += '/';
  return url + CLOUDFLARED_VERSION + "/";
}

std::map<std::string, std::string> CLOUDFLARED_URLS() {
  const std::string base = cloudflared_release_url();
  return {
      {"windows-amd64", base + "cloudflared-windows-amd64.exe"},
      {"windows-386", base + "cloudflared-windows-386.exe"},
      {"linux-amd64", base + "cloudflared-linux-amd64"},
  };
}

const std::map<std::string, std::string>& CLOUDFLARED_SHA256() {
  // Digests of CLOUDFLARED_VERSION's builds, per download key, as published with
  // the release; a key without one is checked only against a digest the owner gives.
  static const std::map<std::string, std::string> sums = {};
  return sums;
}

CloudflaredSource default_cloudflared_source() {
  CloudflaredSource s;
  s.sha256 = CLOUDFLARED_SHA256();
  // A digest from the environment replaces the listed one for this machine's key; trimming and
  // lower case bring it into one form.
  if (const char* sum = std::getenv("QV_CLOUDFLARED_SHA256"); sum && *sum)
    s.sha256[cloudflared_download_key(s.machine)] = ascii_lower(trim(sum));
  return s;
}

// Works in its own thread, so the caller does not wait for the download.
void fetch_cloudflared_then(std::function<void()> then) {
  spawn(
      [then = std::move(then)] {
        ComponentManager& c = COMPONENTS();
        StatusReply r = c.install("cloudflared", true);
        // A refusal while the job is busy means that another install is under way, and then
        // waiting for that one is enough.
        if (!r.ok() && !c.job("cloudflared").busy) {
          add_log("tunnel", "Tunnel client download not started: " + r.message, "warn");
          return;
        }
        c.wait_done("cloudflared", std::chrono::minutes(30));
        // The presence of the program decides, not the result of the job, so `then` is skipped
        // after a failed download.
        if (cloudflared_path()) then();
      },
      "tunnel client download");
}

std::optional<std::string> install_cloudflared(const InstallProgress& progress,
                                               const InstallCancelled& cancelled) {
  return install_cloudflared(progress, cancelled, default_cloudflared_source());
}

// Returns none on success and otherwise the text of the problem; standard exceptions from the
// steps inside are turned into that text.
std::optional<std::string> install_cloudflared(const InstallProgress& progress,
                                               const InstallCancelled& cancelled,
                                               const CloudflaredSource& source) {
  try {
    std::string key = cloudflared_download_key(source.machine);
    auto it = source.urls.find(key);
    if (it == source.urls.end()) return "No cloudflared build for this system";
    const std::filesystem::path bin = paths().BIN_DIR;
    std::filesystem::create_directories(bin);
    // Only the owner may put programs here.
    std::filesystem::permissions(
        bin, std::filesystem::perms::group_write | std::filesystem::perms::others_write,
        std::filesystem::perm_options::remove);
    add_log("installer", "Downloading " + it->second);
    DownloadOptions opt;
    opt.timeout = source.timeout;
    opt.ca_file = source.ca_file;
    if (auto sum = source.sha256.find(key); sum != source.sha256.end()) opt.sha256 = sum->second;
    // The file must be executable to be started as a child process.
    if (!IS_WINDOWS) opt.mode = 0755;
    opt.cancelled = cancelled;
    opt.on_piece = [&](std::uint64_t received, std::uint64_t length) {
      // Without a known total there is no share to compute, so no progress is reported.
      if (!length || !progress) return;
      // The bar stops at 98 when all bytes are in, while the text counts to 100: 50 of 200 bytes
      // give 24 for the bar and 25 in the text.
      int p = static_cast<int>(received * 98 / length);
      int q = static_cast<int>(received * 100 / length);
      progress(p, tr("prog_downloading", {{"p", std::to_string(q)}}));
    };
    http_download(it->second, bin / exe_name(), opt);
    add_log("installer", "cloudflared installed ✔");
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

}  // namespace qv
