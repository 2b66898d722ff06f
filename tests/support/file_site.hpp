/*
 * Runs a minimal HTTP server inside the test process, on a loopback port the kernel picks. One
 * thread accepts connections and hands each to a worker thread, which reads a request, records its
 * path, answers from the file table and closes. Tests fill the table with put() and may change it
 * while the site runs, since the table and the request list share one mutex. Destruction ends the
 * accept loop first, then waits for the workers.
 */
#pragma once
// A small download site on 127.0.0.1 for installer tests: serves files from a
// table, one request per connection, with switches for the faults downloads
// meet (no Content-Length, a short body, an HTTP error, a stall, a redirect).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

struct SiteFile {
  SiteFile(std::string b = {}, int s = 200) : body(std::move(b)), status(s) {}
  std::string body;
  int status = 200;
  bool no_length = false;    // send no Content-Length; the end of the body closes
  std::size_t short_by = 0;  // announce the full length, send this much less
  bool stall = false;        // send the headers, then nothing until the test ends
  std::string location;      // a redirect target (with a 3xx status)
  std::string content_type = "application/octet-stream";
};

class FileSite {
 public:
  FileSite() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // sin_port stays 0, so the kernel assigns a free port and getsockname() reads it back. The
    // socket already listens when the constructor returns, so url() can be used at once.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 64);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { loop(); });
  }
  ~FileSite() {
    // The flag must be set before shutdown() wakes accept4(), because loop() returns on a failed
    // accept only when it sees the flag. Joining the accept thread next means workers_ can no
    // longer grow while it is walked.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    for (auto& t : workers_) t.join();
    ::close(fd_);
  }
  FileSite(const FileSite&) = delete;
  FileSite& operator=(const FileSite&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void put(const std::string& path, SiteFile f) {
    std::lock_guard lock(mu_);
    files_[path] = std::move(f);
  }
  void put(const std::string& path, std::string body) { put(path, SiteFile{std::move(body)}); }
  // Paths requested so far, in order.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  void loop() {
    while (!stop_) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (stop_) return;
        continue;
      }
      workers_.emplace_back([this, c] { serve(c); });
    }
  }
  void send_all(int c, const std::string& s) {
    std::size_t off = 0;
    while (off < s.size()) {
      // MSG_NOSIGNAL turns a client that hung up early into an error return; a SIGPIPE would by
      // default end the test program.
      ssize_t n = ::send(c, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<std::size_t>(n);
    }
  }
  void serve(int c) {
    std::string req;
    char buf[4096];
    while (req.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      req.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
    // For "GET /a.zip HTTP/1.1" the spaces are at 3 and 10, so this takes 6 characters from 4:
    // "/a.zip". A query string stays part of the path and of the lookup key.
    std::string path = sp1 == std::string::npos ? "" : req.substr(sp1 + 1, sp2 - sp1 - 1);
    SiteFile f;
    bool found;
    {
      std::lock_guard lock(mu_);
      requests_.push_back(path);
      auto it = files_.find(path);
      found = it != files_.end();
      // Copied under the lock so that a slow or stalled send neither blocks put() nor sees its
      // changes.
      if (found) f = it->second;
    }
    if (!found) f = SiteFile{"not found", 404};
    std::string head = "HTTP/1.1 " + std::to_string(f.status) + " X\r\nConnection: close\r\n";
    head += "Content-Type: " + f.content_type + "\r\n";
    if (!f.location.empty()) head += "Location: " + f.location + "\r\n";
    if (!f.no_length) head += "Content-Length: " + std::to_string(f.body.size()) + "\r\n";
    send_all(c, head + "\r\n");
    if (f.stall) {
      while (!stop_) {
        pollfd p{c, POLLIN, 0};
        // The 50 ms timeout lets a stalled worker notice stop_ soon; a client that closes ends the
        // wait earlier.
        if (::poll(&p, 1, 50) > 0) {
          if (::recv(c, buf, sizeof buf, 0) <= 0) break;
        }
      }
    } else {
      // A 10-byte body with short_by 3 sends 7 bytes after announcing 10; a short_by above the
      // size is capped and sends none.
      send_all(c, f.body.substr(0, f.body.size() - std::min(f.short_by, f.body.size())));
    }
    ::shutdown(c, SHUT_WR);
    ::close(c);
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> workers_;
  mutable std::mutex mu_;
  std::map<std::string, SiteFile> files_;
  std::vector<std::string> requests_;
};

}  // namespace qvtest
