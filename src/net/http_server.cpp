// The HTTP server (http_server.hpp): binding and listening, accepting, the cap on
// live connections (making room near it, evicting at it, the busy answer past it),
// adopting sockets made elsewhere, stopping and the counts. Each connection is an
// HttpConnection (http_connection.cpp), the handlers run on the worker pool
// (http_workers.cpp).
#include "net/http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <cerrno>
#include <cstring>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "base/log.hpp"
#include "net/http_connection.hpp"
#include "net/http_message_internal.hpp"
#include "net/http_server_state.hpp"
#include "net/http_workers.hpp"

namespace qv {

namespace asio = boost::asio;
namespace beast = boost::beast;
using Clock = std::chrono::steady_clock;
using http_detail::http_date;
using http_detail::WorkerPool;

namespace {

// Connections refused above the cap are answered by the loop; beyond this many at
// once they are simply closed.
constexpr std::size_t kMaxRefusing = 32;

std::string peer_text(const sockaddr_storage& ss, std::uint16_t* port) {
  char buf[INET6_ADDRSTRLEN] = "";
  if (ss.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
    ::inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
    *port = ntohs(a->sin_port);
  } else if (ss.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
    ::inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
    *port = ntohs(a->sin6_port);
  }
  return buf;
}

}  // namespace

// ---------------------------------------------------------------- server

void HttpServer::State::accept_next() {
  listener->async_wait(
      asio::posix::stream_descriptor::wait_read, [self = shared_from_this()](beast::error_code ec) {
        if (ec || self->stopped) return;
        bool told_full = false;
        // Take every pending connection, then wait again.
        for (int i = 0; i < 64; ++i) {
          sockaddr_storage ss{};
          socklen_t len = sizeof ss;
          int fd = ::accept4(self->listen_fd, reinterpret_cast<sockaddr*>(&ss), &len,
                             SOCK_CLOEXEC | SOCK_NONBLOCK);
          if (fd < 0) {
            int e = errno;
            if (e == EINTR) continue;
            // Out of descriptors: the connections longest without a whole
            // request give theirs up, so a real request is not locked out.
            if ((e == EMFILE || e == ENFILE) && self->evict_waiting(8, false) > 0) continue;
            if (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM) {
              // Nothing to give up: say so and let live connections finish.
              if (!told_full)
                add_log(self->opt.log_source,
                        std::string("HTTP server cannot accept: ") + strerror(e), "error");
              told_full = true;
              auto t =
                  std::make_shared<asio::steady_timer>(self->io, std::chrono::milliseconds(100));
              t->async_wait([self, t](beast::error_code) { self->accept_next(); });
              return;
            }
            break;  // EAGAIN and the rest: wait for the next one
          }
          self->on_accept(fd, ss);
        }
        self->accept_next();
      });
}

// Near the cap, connections that still have not sent a whole request header within
// the short deadline make room for new ones.
void HttpServer::State::make_room() {
  auto limit = Clock::now() - opt.crowded_header_timeout;
  std::vector<std::shared_ptr<HttpConnection>> stale;
  {
    std::lock_guard lock(mu);
    for (auto& [id, c] : live)
      if (c->phase() == HttpConnection::Phase::head && c->waiting_since() <= limit)
        stale.push_back(c);
  }
  for (auto& c : stale) c->close_now();
}

// Closes up to `n` connections that wait for a request header: those that never sent
// a whole one first (only those with `never_served`), each kind longest waiting first;
// how many it closed.
std::size_t HttpServer::State::evict_waiting(std::size_t n, bool never_served) {
  std::vector<std::shared_ptr<HttpConnection>> waiting;
  {
    std::lock_guard lock(mu);
    for (auto& [id, c] : live)
      if (c->phase() == HttpConnection::Phase::head && (!never_served || c->served() == 0))
        waiting.push_back(c);
  }
  n = std::min(n, waiting.size());
  std::partial_sort(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(n),
                    waiting.end(), [](const auto& a, const auto& b) {
                      if ((a->served() == 0) != (b->served() == 0)) return a->served() == 0;
                      return a->waiting_since() < b->waiting_since();
                    });
  for (std::size_t i = 0; i < n; ++i) waiting[i]->close_now();
  return n;
}

void HttpServer::State::on_accept(int fd, const sockaddr_storage& ss) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::uint16_t peer_port = 0;
  std::string peer = peer_text(ss, &peer_port);
  auto proto = ss.ss_family == AF_INET6 ? asio::ip::tcp::v6() : asio::ip::tcp::v4();
  serve(fd, proto, std::move(peer), peer_port);
}

void HttpServer::State::serve(int fd, asio::ip::tcp proto, std::string peer,
                              std::uint16_t peer_port) {
  std::size_t cap = opt.max_connections;
  std::size_t n;
  {
    std::lock_guard lock(mu);
    n = live.size();
  }
  bool crowded = n * 10 >= cap * 9;
  if (crowded) {
    make_room();
    std::lock_guard lock(mu);
    n = live.size();
  }
  // At the cap the newcomer takes the place of the connection that has waited longest
  // without ever sending a whole request; kept-alive clients between requests stay,
  // and with no silent one to close the newcomer is refused at once.
  if (n >= cap && evict_waiting(n - cap + 1, true) == 0) return refuse_busy(fd, proto);
  std::shared_ptr<HttpConnection> conn;
  try {
    std::lock_guard lock(mu);
    std::uint64_t id = next_id++;
    conn = std::make_shared<HttpConnection>(shared_from_this(), id, fd, proto, std::move(peer),
                                            peer_port);
    live[id] = conn;
  } catch (const std::exception& e) {
    add_log(opt.log_source, std::string("HTTP connection failed: ") + e.what(), "error");
    ::close(fd);
    return;
  }
  conn->begin_head(crowded);
}

// A short 503 written from the loop; the connection then closes.
void HttpServer::State::refuse_busy(int fd, asio::ip::tcp proto) {
  {
    std::lock_guard lock(mu);
    if (refusing >= kMaxRefusing) {
      ::close(fd);
      return;
    }
    ++refusing;
  }
  std::string body = "Server busy, please retry.\n";
  auto text = std::make_shared<std::string>("HTTP/1.1 503 Service Unavailable\r\n");
  if (!opt.server_header.empty()) *text += "Server: " + opt.server_header + "\r\n";
  *text += "Date: " + http_date() + "\r\nContent-Type: text/plain; charset=utf-8\r\n";
  *text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  *text += "Retry-After: 1\r\nConnection: close\r\n\r\n" + body;
  struct Refusal {
    asio::ip::tcp::socket sock;
    asio::steady_timer timer;
    char scratch[4096];
  };
  auto r = std::make_shared<Refusal>(
      Refusal{asio::ip::tcp::socket(io, proto, fd), asio::steady_timer(io), {}});
  auto self = shared_from_this();
  auto done = [self, r] {
    beast::error_code ec;
    r->timer.cancel();
    r->sock.close(ec);
    {
      std::lock_guard lock(self->mu);
      --self->refusing;
    }
    self->idle_cv.notify_all();
  };
  auto finished = std::make_shared<bool>(false);
  auto once = [done, finished] {
    if (!std::exchange(*finished, true)) done();
  };
  r->timer.expires_after(std::min(opt.write_timeout, std::chrono::milliseconds(2000)) +
                         std::min(opt.linger_timeout, std::chrono::milliseconds(1000)));
  r->timer.async_wait([once](beast::error_code ec) {
    if (!ec) once();
  });
  asio::async_write(r->sock, asio::buffer(*text),
                    [r, text, once](beast::error_code ec, std::size_t) {
                      if (ec) return once();
                      beast::error_code ignored;
                      r->sock.shutdown(asio::socket_base::shutdown_send, ignored);
                      // Drain what the client still sends, so the answer is not lost to a reset.
                      auto drain = std::make_shared<std::function<void()>>();
                      *drain = [r, once, drain] {
                        r->sock.async_read_some(asio::buffer(r->scratch),
                                                [once, drain](beast::error_code e, std::size_t) {
                                                  if (e) {
                                                    once();
                                                    *drain = nullptr;
                                                    return;
                                                  }
                                                  (*drain)();
                                                });
                      };
                      (*drain)();
                    });
}

HttpServer::HttpServer(HttpHandler handler, HttpServerOptions options)
    : state_(std::make_shared<State>()) {
  state_->handler = std::move(handler);
  state_->opt = std::move(options);
  state_->pool = std::make_shared<WorkerPool>(state_->opt.max_workers, state_->opt.worker_idle);
}

HttpServer::~HttpServer() {
  stop();
  State& st = *state_;
  {
    std::unique_lock lock(st.mu);
    st.idle_cv.wait(lock, [&] { return st.live.empty() && st.refusing == 0; });
  }
  // With every connection gone the loop runs out of work and ends.
  st.work.reset();
  if (st.loop.joinable()) st.loop.join();
  st.pool->finish();
}

void HttpServer::start() {
  State& st = *state_;
  {
    std::lock_guard lock(st.mu);
    if (st.started) throw std::logic_error("HTTP server started twice");
    st.started = true;
  }
  const std::string where = st.opt.address + ":" + std::to_string(st.opt.port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* ai = nullptr;
  int gai = ::getaddrinfo(st.opt.address.c_str(), std::to_string(st.opt.port).c_str(), &hints, &ai);
  if (gai != 0 || !ai)
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "HTTP server address " + where + ": " + gai_strerror(gai));
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> ai_guard(ai, ::freeaddrinfo);

  auto fail = [&](int fd, const char* what) {
    int e = errno;
    if (fd >= 0) ::close(fd);
    throw std::system_error(e, std::generic_category(),
                            std::string("HTTP server ") + what + " " + where);
  };
  // Address reuse, never port sharing: a port another program holds is seen as busy.
  int fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) fail(-1, "socket");
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (ai->ai_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0) fail(fd, "cannot bind");
  if (::listen(fd, SOMAXCONN) != 0) fail(fd, "cannot listen on");
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) fail(fd, "getsockname");
  std::uint16_t port = 0;
  peer_text(ss, &port);

  std::lock_guard lock(st.mu);
  st.listen_fd = fd;
  st.listener.emplace(st.io, fd);
  st.port = port;
  st.work.emplace(st.io.get_executor());
  st.accept_next();
  st.loop = std::thread([s = state_.get()] {
    while (true) {
      try {
        s->io.run();
        return;
      } catch (const std::exception& e) {
        add_log(s->opt.log_source, std::string("HTTP server loop error: ") + e.what(), "error");
      }
    }
  });
}

void HttpServer::stop() {
  State& st = *state_;
  {
    std::lock_guard lock(st.mu);
    if (!st.started || st.stopped) return;
    st.stopped = true;
  }
  st.stop.request_stop();
  if (!st.loop.joinable()) return;  // never started: nothing to close
  // The loop closes the listener and the connections; wait until it has.
  auto done = std::make_shared<std::promise<void>>();
  auto fut = done->get_future();
  asio::post(st.io, [s = state_, done] {
    beast::error_code ec;
    if (s->listener) {
      s->listener->cancel(ec);
      s->listener->close(ec);
      s->listen_fd = -1;
    }
    std::vector<std::shared_ptr<HttpConnection>> all;
    {
      std::lock_guard lock(s->mu);
      for (auto& [id, c] : s->live) all.push_back(c);
    }
    for (auto& c : all) c->on_stop();
    done->set_value();
  });
  if (std::this_thread::get_id() != st.loop.get_id()) fut.wait();
}

void HttpServer::adopt(int fd, std::string peer_address) {
  {
    std::lock_guard lock(state_->mu);
    if (!state_->started || state_->stopped) {
      ::close(fd);
      throw std::logic_error("HTTP server not running");
    }
  }
  asio::post(state_->io, [s = state_, fd, peer = std::move(peer_address)]() mutable {
    if (s->stopped) return void(::close(fd));
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    s->serve(fd, asio::ip::tcp::v4(), std::move(peer), 0);
  });
}

std::uint16_t HttpServer::port() const {
  std::lock_guard lock(state_->mu);
  return state_->port;
}

const std::string& HttpServer::address() const { return state_->opt.address; }

bool HttpServer::running() const {
  std::lock_guard lock(state_->mu);
  return state_->started && !state_->stopped;
}

std::size_t HttpServer::live_connections() const {
  std::lock_guard lock(state_->mu);
  return state_->live_count();
}

std::size_t HttpServer::parked_requests() const {
  std::lock_guard lock(state_->mu);
  return state_->parked;
}

std::size_t HttpServer::worker_threads() const { return state_->pool->threads(); }

bool HttpServer::wait_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mu);
  return state_->idle_cv.wait_for(lock, timeout, [this] { return state_->live_count() == 0; });
}

void raise_open_file_limit() {
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur >= rl.rlim_max) return;
  rl.rlim_cur = rl.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &rl);
}

}  // namespace qv
