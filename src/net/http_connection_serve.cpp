// One connection of the HTTP server (http_connection.hpp), its worker side: the
// request made from the parsed head, its body, the handler run with the options'
// bindings, and the answer: written on the worker while the socket takes it, the
// rest on the loop. The loop side (heads, parking, linger) is in http_connection.cpp.
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <exception>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "net/http_connection.hpp"
#include "net/http_message_internal.hpp"
#include "net/http_server_state.hpp"
#include "net/http_workers.hpp"

namespace qv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;
using http_detail::response_head;
using http_detail::status_has_body;
using http_detail::trim_blanks;

namespace {

// The time left for poll in whole milliseconds, rounded down and never negative, since a negative
// timeout makes poll wait without end. A far deadline is cut to 1 << 30 ms, about 12 days, so the
// value fits an int.
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// 1: ready, 0: deadline passed, -1: error.
int wait_fd(int fd, short events, Clock::time_point deadline) {
  while (true) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, remaining_ms(deadline));
    if (r > 0) return 1;
    // remaining_ms rounds down, so poll can come back up to a millisecond early: with 0.4 ms left
    // it gets 0 and returns at once. Only the clock decides that the deadline has passed; until
    // then the wait goes on.
    if (r == 0) return Clock::now() >= deadline ? 0 : wait_fd(fd, events, deadline);
    if (errno != EINTR) return -1;
  }
}

// Writes every byte of the pieces; a stall longer than `stall` gives up.
bool write_all(int fd, std::initializer_list<std::string_view> pieces,
               std::chrono::milliseconds stall) {
  std::vector<iovec> iov;
  for (auto p : pieces)
    if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
  std::size_t first = 0;
  while (first < iov.size()) {
    msghdr msg{};
    msg.msg_iov = iov.data() + first;
    msg.msg_iovlen = iov.size() - first;
    ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      // Each wait gets a fresh deadline, so the limit is on one stall and not on the whole answer;
      // a slow client that keeps taking bytes is not cut off.
      if (wait_fd(fd, POLLOUT, Clock::now() + stall) != 1) return false;
      continue;
    }
    // sendmsg may stop inside a piece. With pieces of 100 and 50 bytes and n = 120, the first is
    // passed over, left becomes 20, and the second goes on from its byte 20 with 30 to send.
    auto left = static_cast<std::size_t>(n);
    while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (first < iov.size()) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return true;
}

}  // namespace

// An answer on its way out. The loop writes it, so a client that reads slowly
// holds no worker.
struct HttpConnection::Outgoing {
  std::string head, body;
  std::size_t sent = 0;
  bool keep = false;
  std::function<void()> after_send;
};

// Body reads go back to the connection, but only while its request is current.
class HttpConnection::ConnSource : public detail::BodySource {
 public:
  ConnSource(HttpConnection* c, bool expect_continue) : c_(c), expect_continue_(expect_continue) {}
  BodyStatus read(std::size_t limit, std::string& out) override {
    if (!c_) return BodyStatus::closed;
    return c_->read_body(limit, out, expect_continue_);
  }
  // The pointer does not own the connection, so finish calls this before it lets the request go; a
  // source that outlives the request then answers closed. A parked request is not detached, so its
  // continuation can still read.
  void detach() { c_ = nullptr; }

 private:
  HttpConnection* c_;
  bool expect_continue_;
};

// ---------------------------------------------------------------- one connection

// ------------------------------------------------ worker side

HttpConnection::Io HttpConnection::fill(Clock::time_point deadline) {
  auto space = buf_.prepare(16384);
  while (true) {
    ssize_t n = ::recv(fd_, space.data(), space.size(), 0);
    if (n > 0) {
      buf_.commit(static_cast<std::size_t>(n));
      return Io::ok;
    }
    if (n == 0) return Io::closed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Io::closed;
    int w = wait_fd(fd_, POLLIN, deadline);
    if (w == 0) return Io::timeout;
    if (w < 0) return Io::closed;
  }
}

void HttpConnection::refuse(int status, std::string_view text) {
  HttpResponse r = HttpResponse::text(status, std::string(text));
  if (!send(r, /*head_only=*/false, /*keep=*/false, 11)) return post_close();
  post_linger();
}

BodyStatus HttpConnection::read_body(std::size_t limit, std::string& out, bool expect_continue) {
  Parser& p = *parser_;
  // A client that asked for it may hold its body back until this line arrives, so it goes out
  // before the first read, and not at all when the parser already has the whole body.
  if (expect_continue && !p.is_done()) {
    if (!write_all(fd_, {"HTTP/1.1 100 Continue\r\n\r\n"}, opt_.write_timeout))
      return BodyStatus::closed;
  }
  p.body_limit(p.chunked() ? limit : std::numeric_limits<std::uint64_t>::max());
  p.eager(true);
  auto until = Clock::now() + opt_.body_timeout;
  while (!p.is_done()) {
    if (buf_.size() > 0) {
      beast::error_code ec;
      std::size_t used = p.put(buf_.data(), ec);
      // Only what the parser took is dropped. Bytes after the body's end stay in buf_, where the
      // next head is looked for.
      buf_.consume(used);
      if (ec == http::error::body_limit) return BodyStatus::too_large;
      if (ec && ec != http::error::need_more) return BodyStatus::malformed;
      // need_more, or a put that took nothing, falls through to fill; going round again with the
      // same bytes would spin.
      if (!ec && used > 0) continue;
    }
    Io io = fill(until);
    if (io == Io::timeout) return BodyStatus::timeout;
    if (io == Io::closed) return BodyStatus::closed;
    until = Clock::now() + opt_.body_timeout;
  }
  if (p.get().body().size() > limit) return BodyStatus::too_large;
  out = std::move(p.get().body());
  return BodyStatus::ok;
}

bool HttpConnection::sends_body(const HttpResponse& r, bool head_only) {
  return !head_only && status_has_body(r.status);
}

bool HttpConnection::send(const HttpResponse& r, bool head_only, bool keep, int version) {
  std::string head = response_head(r, head_only, keep, version, opt_.server_header);
  std::string_view body = sends_body(r, head_only) ? std::string_view(r.body) : std::string_view();
  return write_all(fd_, {head, body}, opt_.write_timeout);
}

HttpResponse HttpConnection::run_guarded(const std::function<HttpResponse()>& fn) {
  // Each run starts with the server's binding, whatever the thread did before.
  using_account bind(opt_.account);
  std::string what;
  try {
    // around_run has to call the function it is given: if it returns without doing so, out stays
    // empty, and that is logged and answered with a 500 just like a thrown exception.
    if (!opt_.around_run) return fn();
    std::optional<HttpResponse> out;
    opt_.around_run([&] { out = fn(); });
    if (out) return std::move(*out);
    what = "no answer";
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown error";
  }
  add_log(opt_.log_source,
          "HTTP handler error on " + req_->method() + " " + std::string(req_->path()) + ": " + what,
          "error");
  return HttpResponse::text(500, "Internal server error");
}

void HttpConnection::serve_request() {
  auto& msg = parser_->get();
  req_.reset(new HttpRequest());
  HttpRequest& req = *req_;
  req.method_ = std::string(msg.method_string());
  req.target_ = std::string(msg.target());
  req.version_ = static_cast<int>(msg.version());
  for (const auto& f : msg) req.headers_.emplace_back(f.name_string(), f.value());
  req.peer_address_ = peer_;
  req.peer_port_ = peer_port_;
  req.length_invalid_ = length_invalid_;
  if (!length_invalid_) {
    req.chunked_ = parser_->chunked();
    if (auto cl = parser_->content_length()) req.content_length_ = *cl;
  }
  req.stop_ = st_->stop.get_token();
  keep_requested_ = msg.keep_alive();

  // A transfer coding other than chunked leaves the body's end unknown.
  if (auto te = req.header("Transfer-Encoding"); te && !req.chunked_ && !length_invalid_)
    return refuse(400, "Bad request");

  auto expect = req.header("Expect");
  // Only noted here: the 100 goes out from read_body, so a handler that never asks for the body
  // never invites it. HTTP/1.0 has no interim answers, hence the version test.
  bool expect_continue =
      expect && req.version_ >= 11 && ascii_iequals(trim_blanks(*expect), "100-continue");
  source_ = std::make_shared<ConnSource>(this, expect_continue);
  req.source_ = source_;

  if (std::find(opt_.methods.begin(), opt_.methods.end(), req.method()) == opt_.methods.end())
    return finish(HttpResponse::text(501, "Not implemented"));
  finish(run_guarded([&] { return st_->handler(req); }));
}

void HttpConnection::finish(HttpResponse resp) {
  // A parked answer leaves req_ and source_ in place and attached, because the continuation still
  // works on them. After the post the loop holds the connection, so nothing here may touch it any
  // more.
  if (auto p = resp.parked()) {
    asio::post(st_->io, [self = shared_from_this(), p] { self->park(p); });
    return;
  }
  HttpRequest& req = *req_;
  if (source_) source_->detach();
  // A 1xx is not a final answer and a status line has three digits: 101 or 1000 becomes a 500,
  // while 204 goes through.
  if (resp.status < 200 || resp.status > 999) {
    add_log(opt_.log_source, "HTTP handler gave status " + std::to_string(resp.status), "error");
    resp = HttpResponse::text(500, "Internal server error");
  }
  if (auto c = resp.find_header("Connection"); c && ascii_iequals(trim_blanks(*c), "close"))
    resp.close = true;
  bool stopping = st_->stop.stop_requested();
  // The unread rest of a body would be taken for the head of the next request, so the connection
  // stays open only once the body is consumed; the client, the handler and the server's stop can
  // each end it too.
  bool keep = keep_requested_ && req.body_consumed() && !resp.close && !stopping;
  bool head_only = req.is_head();
  int version = req.version_;
  // req refers into req_ and dangles from here on, which is why head_only and version are copied
  // before.
  req_.reset();
  source_.reset();
  auto out = std::make_shared<Outgoing>();
  out->after_send = std::move(resp.after_send);
  if (stopping) {
    run_after_send(out, true);
    return post_close();
  }
  out->head = response_head(resp, head_only, keep, version, opt_.server_header);
  if (sends_body(resp, head_only)) out->body = std::move(resp.body);
  out->keep = keep;
  // Most answers fit the socket's buffer at once; only the rest waits on the loop.
  int sent = try_send(*out);
  if (sent < 0) {
    run_after_send(out, true);
    return post_close();
  }
  if (sent == 0) {
    asio::post(st_->io, [self = shared_from_this(), out] { self->write_out(out); });
    return;
  }
  // Runs on this worker before the post, so on this path the step has ended before the next head
  // is read. When the loop writes the rest, written only queues the step and goes on.
  run_after_send(out, true);
  if (!keep) return post_linger();
  asio::post(st_->io, [self = shared_from_this()] { self->begin_head(false); });
}

int HttpConnection::try_send(Outgoing& o) {
  while (true) {
    std::size_t hs = o.head.size();
    iovec iov[2];
    int n_iov = 0;
    if (o.sent < hs) iov[n_iov++] = {o.head.data() + o.sent, hs - o.sent};
    // sent runs over both parts: with a head of 200 bytes, a body of 1000 and sent at 500, the
    // head adds no piece and the body goes on from its byte 300 with 700 left.
    std::size_t body_from = o.sent > hs ? o.sent - hs : 0;
    if (body_from < o.body.size())
      iov[n_iov++] = {o.body.data() + body_from, o.body.size() - body_from};
    if (n_iov == 0) return 1;
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = static_cast<std::size_t>(n_iov);
    ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
    o.sent += static_cast<std::size_t>(n);
  }
}

// ------------------------------------------------ writing (loop thread)

void HttpConnection::run_after_send(const std::shared_ptr<Outgoing>& out, bool on_worker) {
  auto fn = std::move(out->after_send);
  // A moved-from std::function may still hold something, so it is emptied by hand; a second call
  // then finds nothing and the step cannot run twice.
  out->after_send = nullptr;
  if (!fn) return;
  auto run = [fn = std::move(fn), source = opt_.log_source] {
    try {
      fn();
    } catch (const std::exception& e) {
      add_log(source, std::string("HTTP after-send step failed: ") + e.what(), "error");
    }
  };
  if (on_worker)
    run();
  else
    st_->pool->submit(std::move(run));
}

void HttpConnection::write_out(std::shared_ptr<Outgoing> out) {
  // The server may have stopped between the worker's post and this call; the step is still run
  // although the rest of the answer is dropped.
  if (st_->stopped || phase_ == Phase::closed) {
    run_after_send(out);
    return close_now();
  }
  phase_ = Phase::writing;
  ++gen_;
  out_ = std::move(out);
  write_more();
}

void HttpConnection::write_more() {
  Outgoing& o = *out_;
  std::size_t hs = o.head.size();
  if (o.sent >= hs + o.body.size()) return written(true);
  std::array<asio::const_buffer, 2> bufs;
  if (o.sent < hs) {
    bufs = {asio::buffer(o.head.data() + o.sent, hs - o.sent), asio::buffer(o.body)};
  } else {
    bufs = {asio::buffer(o.body.data() + (o.sent - hs), o.body.size() - (o.sent - hs)),
            asio::const_buffer()};
  }
  // The write timeout is the longest stall, so each step has it anew.
  deadline_ = Clock::now() + opt_.write_timeout;
  arm_timer();
  // One step may take only part of bufs, so the callback adds what went out and write_more builds
  // the buffers again. self keeps the connection alive while the write is pending, and gen drops a
  // completion that arrives after a hand-over.
  sock_.async_write_some(
      bufs, [self = shared_from_this(), gen = gen_](beast::error_code ec, std::size_t n) {
        if (gen != self->gen_ || self->phase_ != Phase::writing) return;
        if (ec) return self->written(false);
        self->out_->sent += n;
        self->write_more();
      });
}

void HttpConnection::written(bool ok) {
  auto out = std::move(out_);
  timer_.cancel();
  run_after_send(out);
  if (!ok) return close_now();
  if (!out->keep) return linger();
  begin_head(false);
}

}  // namespace qv
