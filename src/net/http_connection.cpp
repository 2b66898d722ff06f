// One connection of the HTTP server (http_connection.hpp), its loop side: reading
// and parsing request heads, the deadlines, parking, the hand-over to a worker,
// the linger and the close. The request's run on a worker and the writing of its
// answer are in http_connection_serve.cpp.
#include "net/http_connection.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <utility>

#include "base/log.hpp"
#include "base/unicode.hpp"
#include "net/http_server_state.hpp"
#include "net/http_workers.hpp"

namespace qv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;

// ---------------------------------------------------------------- one connection

HttpConnection::HttpConnection(std::shared_ptr<HttpServer::State> st, std::uint64_t id, int fd,
                               asio::ip::tcp proto, std::string peer, std::uint16_t peer_port)
    : st_(std::move(st)),
      opt_(st_->opt),
      id_(id),
      sock_(st_->io, proto, fd),
      fd_(fd),
      timer_(st_->io),
      peer_(std::move(peer)),
      peer_port_(peer_port) {}

// ------------------------------------------------ loop thread

void HttpConnection::begin_head(bool crowded) {
  if (st_->stopped) return close_now();
  phase_ = Phase::head;
  ++gen_;
  parser_.emplace();
  parser_->header_limit(
      static_cast<std::uint32_t>(std::min<std::size_t>(opt_.max_header_bytes, UINT32_MAX)));
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  parser_->eager(false);
  length_invalid_ = false;
  first_byte_ = false;
  waiting_since_ = Clock::now();
  // A new connection has the header timeout for its first request; an open one waits
  // the idle timeout for the next, then the header timeout from its first byte.
  deadline_ = waiting_since_ + (served_ == 0 ? opt_.header_timeout : opt_.idle_timeout);
  crowded_ = crowded;
  crowded_until_ = waiting_since_ + opt_.crowded_header_timeout;
  if (crowded) deadline_ = std::min(deadline_, crowded_until_);
  arm_timer();
  parse_head();
}

void HttpConnection::on_stop() {
  if (phase_ == Phase::running)
    ::shutdown(fd_, SHUT_RDWR);  // its worker notices and closes
  else
    close_now();
}

void HttpConnection::close_now() {
  if (phase_ == Phase::closed) return;
  if (phase_ == Phase::parked) unpark();
  if (out_) run_after_send(std::exchange(out_, nullptr));
  phase_ = Phase::closed;
  ++gen_;
  beast::error_code ec;
  timer_.cancel();
  sock_.close(ec);
  st_->forget(id_);
}

// ------------------------------------------------ worker threads

void HttpConnection::guard(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    add_log(opt_.log_source, std::string("HTTP connection failed: ") + e.what(), "error");
    post_close();
  } catch (...) {
    add_log(opt_.log_source, "HTTP connection failed", "error");
    post_close();
  }
}

void HttpConnection::post_close() {
  asio::post(st_->io, [self = shared_from_this()] { self->close_now(); });
}

void HttpConnection::arm_timer() {
  timer_.expires_at(deadline_);
  timer_.async_wait([self = shared_from_this(), gen = gen_](beast::error_code ec) {
    if (ec || gen != self->gen_) return;
    self->on_deadline();
  });
}

void HttpConnection::on_deadline() {
  if (phase_ == Phase::head) {
    if (!first_byte_) return close_now();  // nothing sent: closed without an answer
    to_worker([this] { refuse(408, "Request timeout"); });
  } else if (phase_ == Phase::parked) {
    wake_up();
  } else if (phase_ == Phase::lingering) {
    close_now();
  } else if (phase_ == Phase::writing) {
    written(false);  // stalled past the write timeout
  }
}

void HttpConnection::linger() {
  if (st_->stopped || phase_ == Phase::closed) return close_now();
  phase_ = Phase::lingering;
  ++gen_;
  ::shutdown(fd_, SHUT_WR);
  deadline_ = Clock::now() + opt_.linger_timeout;
  arm_timer();
  drain();
}

void HttpConnection::drain() {
  sock_.async_read_some(buf_.prepare(16384),
                        [self = shared_from_this(), gen = gen_](beast::error_code ec, std::size_t) {
                          if (gen != self->gen_ || self->phase_ != Phase::lingering) return;
                          if (ec) return self->close_now();  // the client's end: done
                          self->drain();  // the bytes are dropped, never committed
                        });
}

void HttpConnection::post_linger() {
  if (st_->stop.stop_requested()) return post_close();
  asio::post(st_->io, [self = shared_from_this()] { self->linger(); });
}

void HttpConnection::to_worker(std::function<void()> fn) {
  phase_ = Phase::running;
  ++gen_;
  timer_.cancel();
  st_->pool->submit([self = shared_from_this(), fn = std::move(fn)] { self->guard(fn); });
}

void HttpConnection::parse_head() {
  while (!parser_->is_header_done()) {
    if (buf_.size() > 0) {
      if (!first_byte_) {
        // The whole headers get the header timeout from their first byte.
        first_byte_ = true;
        deadline_ = Clock::now() + opt_.header_timeout;
        if (crowded_) deadline_ = std::min(deadline_, crowded_until_);
        arm_timer();
      }
      beast::error_code ec;
      std::size_t used = parser_->put(buf_.data(), ec);
      if (ec == http::error::bad_content_length) {
        if (reparse_without_length()) break;
        return;
      }
      if (ec == http::error::header_limit)
        return to_worker([this] { refuse(431, "Request header fields too large"); });
      if (ec && ec != http::error::need_more)
        return to_worker([this] { refuse(400, "Bad request"); });
      buf_.consume(used);
      if (!ec && used > 0) continue;
    }
    sock_.async_read_some(buf_.prepare(16384), [self = shared_from_this(), gen = gen_](
                                                   beast::error_code ec, std::size_t n) {
      if (gen != self->gen_ || self->phase_ != Phase::head) return;
      if (ec) return self->close_now();
      self->buf_.commit(n);
      self->parse_head();
    });
    return;
  }
  ++served_;
  to_worker([this] { serve_request(); });
}

bool HttpConnection::reparse_without_length() {
  auto data = buf_.data();
  std::string_view raw(static_cast<const char*>(data.data()), data.size());
  auto end = raw.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    to_worker([this] { refuse(400, "Bad request"); });
    return false;
  }
  std::string head;
  std::string_view rest = raw.substr(0, end + 2);
  while (!rest.empty()) {
    auto eol = rest.find("\r\n");
    std::string_view line = rest.substr(0, eol + 2);
    rest.remove_prefix(line.size());
    auto colon = line.find(':');
    if (colon != std::string_view::npos && ascii_iequals(line.substr(0, colon), "content-length"))
      continue;
    head += line;
  }
  head += "\r\n";
  parser_.emplace();
  parser_->header_limit(
      static_cast<std::uint32_t>(std::min<std::size_t>(opt_.max_header_bytes, UINT32_MAX)));
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  parser_->eager(false);
  beast::error_code ec;
  parser_->put(asio::buffer(head), ec);
  if (ec || !parser_->is_header_done()) {
    to_worker([this] { refuse(400, "Bad request"); });
    return false;
  }
  buf_.consume(end + 4);
  length_invalid_ = true;
  return true;
}

// ------------------------------------------------ parking (loop thread)

void HttpConnection::park(std::shared_ptr<HttpResponse::Park> p) {
  if (st_->stopped) return close_now();
  park_ = std::move(p);
  phase_ = Phase::parked;
  ++gen_;
  {
    std::lock_guard lock(st_->mu);
    ++st_->parked;
  }
  deadline_ = park_->deadline;
  arm_timer();
  watch_client();
  auto& ws = *park_->wake.state();
  std::weak_ptr<HttpServer::State> wst = st_;
  std::weak_ptr<HttpConnection> wc = shared_from_this();
  std::uint64_t gen = gen_;
  bool already;
  {
    std::lock_guard lock(ws.mu);
    already = ws.fired;
    if (!already)
      ws.on_fire = [wst, wc, gen] {
        if (auto st = wst.lock())
          asio::post(st->io, [wc, gen] {
            if (auto c = wc.lock(); c && c->gen_ == gen && c->phase_ == Phase::parked) c->wake_up();
          });
      };
  }
  if (already) wake_up();
}

void HttpConnection::watch_client() {
  sock_.async_wait(
      asio::socket_base::wait_read, [self = shared_from_this(), gen = gen_](beast::error_code ec) {
        if (ec || gen != self->gen_ || self->phase_ != Phase::parked) return;
        if (self->buf_.size() >= self->opt_.max_header_bytes) return;  // stop reading ahead
        auto space = self->buf_.prepare(16384);
        ssize_t n = ::recv(self->fd_, space.data(), space.size(), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
          return self->close_now();
        if (n > 0) self->buf_.commit(static_cast<std::size_t>(n));
        self->watch_client();
      });
}

void HttpConnection::unpark() {
  if (park_) {
    auto& ws = *park_->wake.state();
    std::lock_guard lock(ws.mu);
    ws.on_fire = nullptr;
  }
  {
    std::lock_guard lock(st_->mu);
    --st_->parked;
  }
}

void HttpConnection::wake_up() {
  unpark();
  beast::error_code ec;
  sock_.cancel(ec);
  auto p = std::move(park_);
  to_worker([this, p] { finish(run_guarded([&] { return p->then(*req_); })); });
}

}  // namespace qv
