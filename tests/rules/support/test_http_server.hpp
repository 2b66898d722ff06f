#pragma once
// A small HTTP/1.1 and HTTPS server for client tests: binds 127.0.0.1 on a port
// the OS chooses, answers each connection's one request with what the test's
// handler returns (written byte for byte, so headers are exactly the test's),
// records every request, and can hold a connection open without answering.
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_support.hpp"  // TempDir

namespace qvtest {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// Header names compare without letter case.
inline bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

struct SeenRequest {
  std::string method, target, body;
  std::vector<std::pair<std::string, std::string>> headers;

  // Every value of a header (names compared without letter case).
  std::vector<std::string> all(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : headers)
      if (same_name(k, name)) out.push_back(v);
    return out;
  }
  bool has(std::string_view name) const { return !all(name).empty(); }
  std::string header(std::string_view name) const {
    auto v = all(name);
    return v.empty() ? std::string() : v.front();
  }
};

struct CannedReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool stall = false;  // read the request, then answer nothing until the server stops
  // After the headers, the body one byte at a time with this pause between bytes.
  std::chrono::milliseconds drip{0};
  bool cut_short = false;  // announce one byte more than is sent, then close
};

// A self-signed certificate for 127.0.0.1 made with the openssl command.
class TestCertificate {
 public:
  TestCertificate() {
    std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
        " -keyout '" +
        key().string() + "' -out '" + cert().string() +
        "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1"
        " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(cert()))
      throw std::runtime_error("openssl could not make a test certificate");
  }
  std::filesystem::path cert() const { return dir_ / "cert.pem"; }
  std::filesystem::path key() const { return dir_ / "key.pem"; }

 private:
  TempDir dir_;
};

class TestHttpServer {
 public:
  using Handler = std::function<CannedReply(const SeenRequest&)>;

  // With a certificate the server speaks HTTPS. `address`: another loopback
  // address to listen on (127.0.0.2 stands for a machine of the local network).
  explicit TestHttpServer(Handler handler, const TestCertificate* tls = nullptr,
                          std::string address = "127.0.0.1")
      : handler_(std::move(handler)), acceptor_(io_), address_(std::move(address)) {
    if (tls) {
      ssl_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
      ssl_->use_certificate_chain_file(tls->cert().string());
      ssl_->use_private_key_file(tls->key().string(), asio::ssl::context::pem);
    }
    tcp::endpoint ep(asio::ip::make_address(address_), 0);
    acceptor_.open(ep.protocol());
    acceptor_.bind(ep);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    accept_thread_ = std::thread([this] { accept_loop(); });
  }

  ~TestHttpServer() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
      for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    }
    stop_cv_.notify_all();
    boost::system::error_code ec;
    tcp::socket wake(io_);
    wake.connect(tcp::endpoint(asio::ip::make_address(address_), port_), ec);
    accept_thread_.join();
    for (auto& t : workers_) t.join();
  }

  unsigned short port() const { return port_; }
  std::string url(std::string_view path = "/") const {
    return std::string(ssl_ ? "https" : "http") + "://" + address_ + ":" + std::to_string(port_) +
           std::string(path);
  }
  std::vector<SeenRequest> requests() const {
    std::lock_guard lock(mu_);
    return seen_;
  }

 private:
  void accept_loop() {
    for (;;) {
      tcp::socket sock(io_);
      boost::system::error_code ec;
      acceptor_.accept(sock, ec);
      std::lock_guard lock(mu_);
      if (stopping_) return;
      if (ec) continue;
      open_fds_.insert(sock.native_handle());
      workers_.emplace_back([this, s = std::move(sock)]() mutable { serve(std::move(s)); });
    }
  }

  // Forgets a connection's descriptor before its socket closes.
  struct Forget {
    TestHttpServer* server;
    int fd;
    ~Forget() {
      std::lock_guard lock(server->mu_);
      server->open_fds_.erase(fd);
    }
  };

  void serve(tcp::socket sock) {
    int fd = sock.native_handle();
    try {
      if (ssl_) {
        asio::ssl::stream<tcp::socket> stream(std::move(sock), *ssl_);
        Forget forget{this, fd};
        stream.handshake(asio::ssl::stream_base::server);
        exchange(stream);
      } else {
        tcp::socket plain(std::move(sock));
        Forget forget{this, fd};
        exchange(plain);
      }
    } catch (const std::exception&) {
      // a client that went away (refused certificate, closed early) ends the connection
    }
  }

  template <class Stream>
  void exchange(Stream& stream) {
    beast::flat_buffer buf;
    beast::http::request_parser<beast::http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    beast::http::read(stream, buf, parser);
    const auto& req = parser.get();
    SeenRequest seen{std::string(req.method_string()), std::string(req.target()), req.body(), {}};
    for (const auto& f : req) seen.headers.emplace_back(f.name_string(), f.value());
    {
      std::lock_guard lock(mu_);
      seen_.push_back(seen);
    }
    CannedReply reply = handler_(seen);
    if (reply.stall) {
      std::unique_lock lock(mu_);
      stop_cv_.wait(lock, [this] { return stopping_; });
      return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\n";
    for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size() + (reply.cut_short ? 1 : 0)) +
           "\r\nConnection: close\r\n\r\n";
    boost::system::error_code ec;
    if (reply.drip.count() == 0) {
      out += reply.body;
      asio::write(stream, asio::buffer(out), ec);
      return;
    }
    asio::write(stream, asio::buffer(out), ec);
    for (char c : reply.body) {
      if (ec) return;
      std::unique_lock lock(mu_);
      if (stop_cv_.wait_for(lock, reply.drip, [this] { return stopping_; })) return;
      lock.unlock();
      asio::write(stream, asio::buffer(&c, 1), ec);
    }
  }

  Handler handler_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::unique_ptr<asio::ssl::context> ssl_;
  std::string address_;
  unsigned short port_ = 0;
  std::thread accept_thread_;
  mutable std::mutex mu_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;
  std::set<int> open_fds_;
  std::vector<std::thread> workers_;
  std::vector<SeenRequest> seen_;
};

}  // namespace qvtest
