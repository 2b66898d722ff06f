// A stand-in for the tunnel client. It takes the real command line, records its
// arguments, environment, working folder, standard input and open descriptors
// beside itself (record-<pid>.txt), serves /ready on the --metrics address and
// follows a script: the part of TUNNEL_TOKEN after the first '|', else the file
// "fake-script.txt" beside it. Script words, separated by ';':
//   ready_after=MS   /ready answers 200 from MS after the start (else 503)
//   drop_after=MS    ... and 503 again MS after it became ready
//   print_ready      print a registration line when it becomes ready
//   print=TEXT       print TEXT as a line at the start
//   garbage          print invalid UTF-8, then 40000 bytes without a newline
//   exit_after=MS    exit by itself
//   ignore_term      ignore SIGTERM
//   child            start a child process in the same group (pid in child-<pid>.txt)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<bool> g_ready{false};

long word_ms(const std::vector<std::string>& words, const std::string& key, long def) {
  for (const auto& w : words)
    if (w.rfind(key + "=", 0) == 0) return std::atol(w.c_str() + key.size() + 1);
  return def;
}

bool has(const std::vector<std::string>& words, const std::string& key) {
  for (const auto& w : words)
    if (w == key) return true;
  return false;
}

void serve_metrics(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) return;
  for (;;) {
    int c = ::accept(fd, nullptr, nullptr);
    if (c < 0) continue;
    char buf[2048];
    (void)::recv(c, buf, sizeof buf, 0);
    std::string r = g_ready ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"
                            : "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                              "Connection: close\r\n\r\n";
    (void)::send(c, r.data(), r.size(), MSG_NOSIGNAL);
    ::close(c);
  }
}

void line(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::absolute(argv[0]).parent_path();
  {
    // Descriptors first, before this program opens any of its own.
    std::vector<std::string> fds;
    for (const auto& f : fs::directory_iterator("/proc/self/fd")) {
      int n = std::atoi(f.path().filename().c_str());
      std::error_code ec;
      auto target = fs::read_symlink(f.path(), ec);
      if (n > 2 && !ec && target.string().find("/proc/") == std::string::npos)
        fds.push_back(std::to_string(n) + " " + target.string());
    }
    std::ofstream rec(dir / ("record-" + std::to_string(::getpid()) + ".txt"));
    for (int i = 0; i < argc; ++i) rec << "arg " << argv[i] << "\n";
    for (char** e = environ; *e; ++e) rec << "env " << *e << "\n";
    rec << "cwd " << fs::current_path().string() << "\n";
    struct stat in {
    }, null{};
    bool devnull = ::fstat(0, &in) == 0 && ::stat("/dev/null", &null) == 0 &&
                   in.st_rdev == null.st_rdev && S_ISCHR(in.st_mode);
    rec << "stdin_null " << (devnull ? 1 : 0) << "\n";
    for (const auto& f : fds) rec << "fd " << f << "\n";
    rec.close();
    std::ofstream(dir / "last-record.txt") << ::getpid() << "\n";
  }
  std::string script;
  const char* token = std::getenv("TUNNEL_TOKEN");
  if (token && std::strchr(token, '|')) {
    script = std::strchr(token, '|') + 1;
  } else {
    std::ifstream f(dir / "fake-script.txt");
    std::stringstream ss;
    ss << f.rdbuf();
    script = ss.str();
  }
  std::vector<std::string> words;
  {
    std::stringstream ss(script);
    std::string w;
    while (std::getline(ss, w, ';')) {
      while (!w.empty() && (w.back() == '\n' || w.back() == '\r' || w.back() == ' ')) w.pop_back();
      if (!w.empty()) words.push_back(w);
    }
  }
  int metrics = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--metrics") {
      std::string m = argv[i + 1];
      metrics = std::atoi(m.substr(m.rfind(':') + 1).c_str());
    }
  if (has(words, "ignore_term")) ::signal(SIGTERM, SIG_IGN);
  if (has(words, "child")) {
    pid_t c = ::fork();
    if (c == 0) {
      for (;;) ::pause();
    }
    std::ofstream(dir / ("child-" + std::to_string(::getpid()) + ".txt")) << c << "\n";
  }
  if (metrics) std::thread(serve_metrics, metrics).detach();
  for (const auto& w : words)
    if (w.rfind("print=", 0) == 0) line(w.substr(6));
  if (has(words, "garbage")) {
    line(std::string("bad bytes \xff\xfe\xc3 here"));
    std::string endless(40000, 'x');
    std::fwrite(endless.data(), 1, endless.size(), stdout);
    std::fflush(stdout);
  }
  const long ready_after = word_ms(words, "ready_after", -1);
  const long drop_after = word_ms(words, "drop_after", -1);
  const long exit_after = word_ms(words, "exit_after", -1);
  const auto t0 = Clock::now();
  Clock::time_point ready_at{};
  bool dropped = false;
  for (;;) {
    long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    if (exit_after >= 0 && ms >= exit_after) return 0;
    if (ready_after >= 0 && ms >= ready_after && !g_ready && !dropped) {
      g_ready = true;
      ready_at = Clock::now();
      if (has(words, "print_ready"))
        line("2026-01-01T00:00:00Z INF Registered tunnel connection connIndex=0 location=test");
    }
    if (g_ready && drop_after >= 0 &&
        Clock::now() - ready_at >= std::chrono::milliseconds(drop_after)) {
      g_ready = false;
      dropped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
