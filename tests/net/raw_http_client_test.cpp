// The tests' raw HTTP client: a signal that reaches the waiting thread is not the
// end of the answer. A timed socket read fails with EINTR on any signal, even one
// whose handler asks for restarts (and a child's exit signal, queued while the
// spawning thread blocks it, wakes whichever thread can take it).
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "support/raw_http.hpp"
#include "support/test_support.hpp"

namespace {

std::atomic<int> g_hits{0};
void on_signal(int) { ++g_hits; }

// 'S' while the thread sleeps in a blocking call.
char thread_state(pid_t tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), {});
  auto p = all.rfind(')');
  return p == std::string::npos || p + 2 >= all.size() ? '?' : all[p + 2];
}

TEST(RawHttpClient, ASignalWhileWaitingIsNotTheEndOfTheAnswer) {
  int ls = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(ls, 1), 0);
  socklen_t len = sizeof a;
  ::getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);

  struct sigaction sa {
  }, old{};
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGUSR1, &sa, &old);
  const pid_t me = static_cast<pid_t>(::syscall(SYS_gettid));
  const pthread_t self = ::pthread_self();
  const int before = g_hits.load();

  // Several signals, each once the client sleeps waiting for the answer, then the answer.
  std::thread server([&] {
    int c = ::accept(ls, nullptr, nullptr);
    char buf[4096];
    (void)::recv(c, buf, sizeof buf, 0);
    for (int i = 1; i <= 3; ++i) {
      qvtest::wait_for([&] { return thread_state(me) == 'S'; });
      ::pthread_kill(self, SIGUSR1);
      qvtest::wait_for([&] { return g_hits.load() - before >= i; });
    }
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    (void)::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(c);
  });
  qvtest::RawHttpClient client(ntohs(a.sin_port));
  auto r = client.request("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  server.join();
  ::sigaction(SIGUSR1, &old, nullptr);
  ::close(ls);
  EXPECT_EQ(g_hits.load() - before, 3);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "ok");
}

}  // namespace
