#include "base/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace qv {

namespace {
int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return 1;
}
}  // namespace

namespace {

bool kept_locally(std::string_view name) {
  return name == "PATH" || name == "HOME" || name == "LANG" || name == "LANGUAGE" || name == "TZ" ||
         name.starts_with("LC_");
}

// What a child that goes online needs to reach the network the way the program does.
bool kept_online(std::string_view name) {
  for (std::string_view n : {"HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY", "http_proxy", "https_proxy",
                             "no_proxy", "SSL_CERT_FILE", "SSL_CERT_DIR", "NODE_EXTRA_CA_CERTS"})
    if (name == n) return true;
  return name.starts_with("npm_config_") || name.starts_with("NPM_CONFIG_");
}

bool listed(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const auto comma = list.find(',');
    if (list.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::vector<std::string> child_environment(const SpawnOptions& opt) {
  const char* test_list = std::getenv(TEST_CHILD_ENV);
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv = *e;
    const auto eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = kv.substr(0, eq);
    if (opt.env_add.count(std::string(name))) continue;
    const bool keep = opt.env == ChildEnv::inherit || kept_locally(name) ||
                      (opt.env == ChildEnv::online && kept_online(name)) ||
                      (test_list && listed(test_list, name));
    if (keep) out.emplace_back(kv);
  }
  for (const auto& [k, v] : opt.env_add) out.push_back(k + "=" + v);
  return out;
}

std::optional<Child> spawn_process(const std::vector<std::string>& argv, const SpawnOptions& opt,
                                   std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Child> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (argv.empty()) return fail("no program given");

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  std::vector<std::string> env_store = child_environment(opt);
  std::vector<char*> envp;
  for (auto& s : env_store) envp.push_back(s.data());
  envp.push_back(nullptr);

  int pipefd[2] = {-1, -1};
  if (opt.capture_output && pipe2(pipefd, O_CLOEXEC) != 0)
    return fail(std::string("pipe: ") + std::strerror(errno));
  int inpipe[2] = {-1, -1};
  if (opt.stdin_pipe && pipe2(inpipe, O_CLOEXEC) != 0) {
    if (opt.capture_output) close(pipefd[0]), close(pipefd[1]);
    return fail(std::string("pipe: ") + std::strerror(errno));
  }

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (opt.new_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, flags);
  if (opt.stdin_pipe)
    posix_spawn_file_actions_adddup2(&fa, inpipe[0], 0);
  else if (!opt.inherit_stdin)
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (opt.capture_output) {
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    if (opt.discard_stderr)
      posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    else
      posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
  }
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  if (!opt.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, opt.cwd.c_str());

  pid_t pid = -1;
  int rc = argv[0].find('/') == std::string::npos
               ? posix_spawnp(&pid, argv[0].c_str(), &fa, &attr, args.data(), envp.data())
               : posix_spawn(&pid, argv[0].c_str(), &fa, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (opt.capture_output) close(pipefd[1]);
  if (opt.stdin_pipe) close(inpipe[0]);
  if (rc != 0) {
    if (opt.capture_output) close(pipefd[0]);
    if (opt.stdin_pipe) close(inpipe[1]);
    return fail("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  return Child{pid, opt.capture_output ? pipefd[0] : -1, opt.stdin_pipe ? inpipe[1] : -1};
}

int wait_child(pid_t pid, bool (*interrupted)()) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, 0);
    if (r == pid) return decode_status(status);
    if (r < 0 && errno == EINTR) {
      if (interrupted && interrupted()) return -SIGINT;
      continue;
    }
    return 1;
  }
}

std::optional<int> poll_child(pid_t pid) {
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == pid) return decode_status(status);
  if (r < 0) return 1;
  return std::nullopt;
}

void kill_tree(pid_t pid, int sig) {
  if (pid <= 0) return;
  if (kill(-pid, sig) != 0) kill(pid, sig);
}

int process_thread_count() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

RunResult run_limited(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                      SpawnOptions opt) {
  using Clock = std::chrono::steady_clock;
  RunResult r;
  opt.capture_output = true;
  opt.new_group = true;
  auto child = spawn_process(argv, opt, &r.error);
  if (!child) return r;
  r.started = true;
  const auto until = Clock::now() + limit;
  auto left_ms = [&] {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
  };
  bool open = child->out_fd >= 0;
  char buf[4096];
  while (open) {
    int ms = left_ms();
    if (ms == 0) break;
    pollfd p{child->out_fd, POLLIN, 0};
    int n = ::poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ssize_t got = ::read(child->out_fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      open = false;
      break;
    }
    if (r.output.size() < 65536) r.output.append(buf, static_cast<size_t>(got));
  }
  if (child->out_fd >= 0) ::close(child->out_fd);
  // The output may close before the child ends: wait out the rest of the limit.
  std::optional<int> code;
  while (!(code = poll_child(child->pid)) && left_ms() > 0)
    ::usleep(static_cast<useconds_t>(std::min(left_ms(), 5) * 1000));
  if (!code) {
    r.timed_out = true;
    kill_tree(child->pid, SIGKILL);
    code = wait_child(child->pid);
  }
  r.status = *code;
  return r;
}

}  // namespace qv
