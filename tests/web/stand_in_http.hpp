/*
 * A background thread takes connections on a loopback port one after another: it reads a whole
 * request, records it under the mutex, asks the handler for the reply and writes that out. The
 * constructor binds and listens before it starts the thread, so url() and port() hold good as soon
 * as it returns. The destructor raises the stop flag, joins the thread and only then closes the
 * listener, which the loop polls until the end.
 */
#pragma once
// A loopback HTTP server for the stand-ins of outside services: each request's
// method, path and body go to a handler that returns the raw bytes to send
// (status line, headers and body as the test wants them, cut short included),
// optionally after a delay; the connection is closed after each answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

struct StandInRequest {
  std::string method, path, body;
};

class StandInHttp {
 public:
  using Handler = std::function<std::string(const StandInRequest&)>;
  explicit StandInHttp(Handler h) : handler_(std::move(h)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 64);
    // The address was zeroed, so port 0 let the kernel choose a free port; it has to be read back
    // here.
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { loop(); });
  }
  ~StandInHttp() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  std::vector<StandInRequest> requests() {
    std::lock_guard lock(mu_);
    return seen_;
  }
  std::atomic<int> delay_ms{0};

  static std::string answer(int status, const std::string& body,
                            const std::string& type = "application/json") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
  }

 private:
  void loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string in;
      char buf[65536];
      // npos means the end of the headers has not been seen. After that it is the total byte count
      // to read: with the headers ending at offset 34 and a length of 5, 34 + 4 + 5 = 43.
      std::size_t want = std::string::npos;
      while (true) {
        auto head_end = in.find("\r\n\r\n");
        if (head_end != std::string::npos && want == std::string::npos) {
          want = head_end + 4;
          auto cl = in.find("Content-Length:");
          if (cl == std::string::npos) cl = in.find("content-length:");
          if (cl != std::string::npos && cl < head_end) want += std::stoul(in.substr(cl + 15));
        }
        if (want != std::string::npos && in.size() >= want) break;
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
      }
      StandInRequest r;
      auto sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
      if (sp1 != std::string::npos && sp2 != std::string::npos) {
        r.method = in.substr(0, sp1);
        r.path = in.substr(sp1 + 1, sp2 - sp1 - 1);
      }
      auto head_end = in.find("\r\n\r\n");
      if (head_end != std::string::npos) r.body = in.substr(head_end + 4);
      {
        std::lock_guard lock(mu_);
        seen_.push_back(r);
      }
      // The handler runs on the server thread with the mutex released, so it may call requests()
      // itself. The request is already recorded by then, so a test that has its answer also finds
      // the request.
      std::string out = handler_(r);
      // Sleeping in 10 ms steps lets the destructor cut a long delay short.
      for (int waited = 0; waited < delay_ms && !stop_; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::size_t off = 0;
      while (off < out.size()) {
        // MSG_NOSIGNAL turns a client that hung up early into a failed send instead of a SIGPIPE
        // that would end the test process.
        ssize_t n = ::send(c, out.data() + off, out.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
      }
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }
  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<StandInRequest> seen_;
  std::thread thread_;
};

}  // namespace qvtest
