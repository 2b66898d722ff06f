#pragma once
// A plain blocking HTTP/1.1 client over one keep-alive TCP connection to a
// loopback port, for tests that need to see the exact bytes a server sends.
// Every read and write gives up after 10 s, so a server fault fails the test
// instead of hanging it. A signal is no reason to give up: a timed socket call
// fails with EINTR on any signal, and a child that the server spawned and reaped
// can wake the test's own thread.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"

namespace qvtest {

struct RawReply {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [k, v] : headers)
      if (strcasecmp(k.c_str(), std::string(name).c_str()) == 0) return v;
    return std::nullopt;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& h : headers) out.push_back(h.first);
    return out;
  }
  qv::Json json() const { return qv::Json::parse(body, nullptr, false); }
};

class RawHttpClient {
 public:
  explicit RawHttpClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    // An interrupted connect goes on in the background: wait for its outcome.
    if (!connected_ && errno == EINTR) {
      pollfd p{fd_, POLLOUT, 0};
      int r;
      while ((r = ::poll(&p, 1, 10000)) < 0 && errno == EINTR) {
      }
      int err = 0;
      socklen_t n = sizeof err;
      connected_ = r == 1 && ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &n) == 0 && err == 0;
    }
  }
  ~RawHttpClient() { ::close(fd_); }
  RawHttpClient(const RawHttpClient&) = delete;
  RawHttpClient& operator=(const RawHttpClient&) = delete;
  bool connected() const { return connected_; }
  int fd() const { return fd_; }

  bool send(std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // The next answer; nothing when the connection ended first. `head`: an answer to
  // HEAD, whose Content-Length announces a body that is not sent. An interim
  // answer (1xx) has no body either.
  std::optional<RawReply> read(bool head = false) {
    std::size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
      if (!more()) return std::nullopt;
    std::string top = buf_.substr(0, end);
    buf_.erase(0, end + 4);
    RawReply r;
    raw_head = top;
    auto eol = top.find("\r\n");
    r.status = std::stoi(top.substr(9, 3));
    while (eol != std::string::npos) {
      auto next = top.find("\r\n", eol + 2);
      std::string line =
          top.substr(eol + 2, next == std::string::npos ? std::string::npos : next - eol - 2);
      auto colon = line.find(':');
      r.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
      eol = next;
    }
    std::size_t len = 0;
    if (auto cl = r.header("Content-Length"); cl && !head && r.status >= 200) len = std::stoul(*cl);
    while (buf_.size() < len)
      if (!more()) return std::nullopt;
    r.body = buf_.substr(0, len);
    buf_.erase(0, len);
    return r;
  }

  std::optional<RawReply> request(std::string_view raw, bool head = false) {
    if (!send(raw)) return std::nullopt;
    return read(head);
  }

  // True when the server has ended the connection with nothing more to read.
  bool closed() { return buf_.empty() && !more(); }

  // The status line and headers of the last answer, as sent.
  std::string raw_head;

 private:
  bool more() {
    char tmp[65536];
    ssize_t n;
    while ((n = ::recv(fd_, tmp, sizeof tmp, 0)) < 0 && errno == EINTR) {
    }
    if (n <= 0) return false;
    buf_.append(tmp, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string buf_;
};

}  // namespace qvtest
