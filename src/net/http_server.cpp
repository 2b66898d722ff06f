#include "net/http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"

namespace qv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

namespace {

// Connections refused above the cap are answered by the loop; beyond this many at
// once they are simply closed.
constexpr std::size_t kMaxRefusing = 32;

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::optional<std::string_view> find_in(const HttpHeaders& h, std::string_view name) {
  for (const auto& [k, v] : h)
    if (ascii_iequals(k, name)) return std::string_view(v);
  return std::nullopt;
}

// A Content-Length value: digits with blanks around; a list of equal values counts once.
std::optional<std::uint64_t> parse_length(std::string_view s) {
  std::optional<std::uint64_t> out;
  while (true) {
    auto comma = s.find(',');
    std::string_view part = trim_blanks(s.substr(0, comma));
    if (part.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      if (v > (UINT64_MAX - 9) / 10) return std::nullopt;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (out && *out != v) return std::nullopt;
    out = v;
    if (comma == std::string_view::npos) return out;
    s.remove_prefix(comma + 1);
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string url_decode(std::string_view s, bool plus_is_blank) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+' && plus_is_blank) {
      out += ' ';
    } else if (c == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
               hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// Form decoding: '+' is a blank, %XX a byte; a broken escape stays as written.
std::string form_decode(std::string_view s) { return url_decode(s, true); }

std::string http_date() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday % 7],
                tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return buf;
}

std::string reason_phrase(int status) {
  if (status == 421) return "Misdirected Request";
  auto r = http::obsolete_reason(static_cast<http::status>(status));
  if (r.empty() || r.front() == '<') return "Unknown";
  return std::string(r);
}

bool status_has_body(int status) { return !(status < 200 || status == 204 || status == 304); }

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
      if (wait_fd(fd, POLLOUT, Clock::now() + stall) != 1) return false;
      continue;
    }
    auto left = static_cast<std::size_t>(n);
    while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (first < iov.size()) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return true;
}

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

// Bodies nested deeper than this are not read as JSON: later writers and walkers
// recurse, and no request of ours needs more.
constexpr int kMaxJsonNesting = 200;

class StringSource : public detail::BodySource {
 public:
  explicit StringSource(std::string body) : body_(std::move(body)) {}
  BodyStatus read(std::size_t limit, std::string& out) override {
    if (body_.size() > limit) return BodyStatus::too_large;
    out = std::move(body_);
    return BodyStatus::ok;
  }

 private:
  std::string body_;
};

}  // namespace

// ---------------------------------------------------------------- request

HttpRequest HttpRequest::make(std::string method, std::string target, HttpHeaders headers,
                              std::string body, std::string peer_address) {
  HttpRequest r;
  r.method_ = std::move(method);
  r.target_ = std::move(target);
  r.headers_ = std::move(headers);
  r.peer_address_ = std::move(peer_address);
  if (auto cl = r.header("Content-Length")) {
    r.content_length_ = parse_length(*cl);
    r.length_invalid_ = !r.content_length_;
  } else if (auto te = r.header("Transfer-Encoding");
             te && ascii_iequals(trim_blanks(*te), "chunked")) {
    r.chunked_ = true;
  } else if (!body.empty()) {
    r.content_length_ = body.size();
  }
  r.source_ = std::make_shared<StringSource>(std::move(body));
  return r;
}

std::string_view HttpRequest::path() const {
  std::string_view t = target_;
  return t.substr(0, t.find('?'));
}

std::string_view HttpRequest::query() const {
  std::string_view t = target_;
  auto q = t.find('?');
  return q == std::string_view::npos ? std::string_view() : t.substr(q + 1);
}

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  return find_in(headers_, name);
}

std::string HttpRequest::header_or(std::string_view name, std::string_view def) const {
  auto v = header(name);
  return std::string(v ? *v : def);
}

std::optional<std::string> HttpRequest::query_param(std::string_view name) const {
  std::string_view q = query();
  while (!q.empty()) {
    auto amp = q.find_first_of("&;");
    std::string_view part = q.substr(0, amp);
    q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
    auto eq = part.find('=');
    if (eq == std::string_view::npos) continue;  // a name without "=" has no value
    if (form_decode(part.substr(0, eq)) != name) continue;
    std::string value = form_decode(part.substr(eq + 1));
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

std::optional<std::string> HttpRequest::cookie(std::string_view name) const {
  auto h = header("Cookie");
  if (!h) return std::nullopt;
  std::string_view rest = *h;
  while (true) {
    auto semi = rest.find(';');
    std::string_view piece = trim_blanks(rest.substr(0, semi));
    auto eq = piece.find('=');
    std::string_view key = piece.substr(0, eq);
    if (key == name)
      return std::string(eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1));
    if (semi == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(semi + 1);
  }
}

std::string HttpRequest::client_ip() const {
  auto cf = header("CF-Connecting-IP");
  if (cf && !cf->empty()) return std::string(*cf);
  return peer_address_;
}

BodyStatus HttpRequest::read_body(std::size_t limit) {
  if (body_status_) return *body_status_;
  if (!has_body()) return *(body_status_ = BodyStatus::ok);
  // Refusals that read nothing are not remembered: a later call may allow more.
  if (length_invalid_) return BodyStatus::bad_length;
  if (content_length_ && *content_length_ > limit) return BodyStatus::too_large;
  if (!source_) return *(body_status_ = BodyStatus::closed);
  body_status_ = source_->read(limit, body_);
  if (*body_status_ != BodyStatus::ok) body_.clear();
  return *body_status_;
}

Json HttpRequest::body_json(std::size_t limit) {
  if (chunked_ || length_invalid_ || !content_length_ || *content_length_ == 0 ||
      *content_length_ > limit)
    return Json::object();
  if (read_body(limit) != BodyStatus::ok) return Json::object();
  if (json_nesting_depth(body_) > kMaxJsonNesting) return Json::object();
  Json v = Json::parse(body_, nullptr, /*allow_exceptions=*/false);
  if (!v.is_object()) return Json::object();
  return v;
}

bool HttpRequest::body_consumed() const { return !has_body() || body_status_ == BodyStatus::ok; }

// ---------------------------------------------------------------- response

HttpResponse& HttpResponse::header(std::string name, std::string value) {
  if (name.empty() ||
      !std::all_of(name.begin(), name.end(), [](char c) { return is_token_char(c); }))
    throw std::invalid_argument("bad header name: " + name);
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    throw std::invalid_argument("bad value for header " + name);
  headers_.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::optional<std::string_view> HttpResponse::find_header(std::string_view name) const {
  return find_in(headers_, name);
}

HttpResponse HttpResponse::text(int status, std::string body, std::string content_type) {
  HttpResponse r(status);
  r.header("Content-Type", std::move(content_type));
  r.header("Content-Length", std::to_string(body.size()));
  r.body = std::move(body);
  return r;
}

HttpResponse HttpResponse::json(const Json& value, int status) {
  return json_text(value.dump(-1, ' ', false, Json::error_handler_t::replace), status);
}

HttpResponse HttpResponse::json_text(std::string text, int status) {
  return HttpResponse::text(status, std::move(text), "application/json; charset=utf-8");
}

// ---------------------------------------------------------------- router

HttpRouter& HttpRouter::add(std::string method, std::string path, HttpHandler handler,
                            std::optional<std::size_t> max_body) {
  Route r{std::move(handler), max_body};
  if (!path.empty() && path.back() == '*') {
    path.pop_back();
    prefixes_.push_back({{std::move(method), std::move(path)}, std::move(r)});
  } else {
    exact_[{std::move(method), std::move(path)}] = std::move(r);
  }
  return *this;
}

HttpRouter& HttpRouter::fallback(HttpHandler handler) {
  fallback_ = std::move(handler);
  return *this;
}

const HttpRouter::Route* HttpRouter::find(const std::string& method, std::string_view path) const {
  if (auto it = exact_.find(std::pair<std::string, std::string>(method, path)); it != exact_.end())
    return &it->second;
  for (const auto& [key, route] : prefixes_)
    if (key.first == method && path.substr(0, key.second.size()) == key.second) return &route;
  return nullptr;
}

HttpResponse HttpRouter::operator()(HttpRequest& req) const {
  const Route* r = find(req.method(), req.path());
  if (!r && req.is_head()) r = find("GET", req.path());
  if (!r) return fallback_ ? fallback_(req) : HttpResponse::text(404, "Not found");
  if (r->max_body) {
    BodyStatus st = req.read_body(*r->max_body);
    if (st != BodyStatus::ok) {
      HttpResponse refused = st == BodyStatus::too_large ? HttpResponse::text(413, "Body too large")
                             : st == BodyStatus::timeout
                                 ? HttpResponse::text(408, "Request timeout")
                                 : HttpResponse::text(400, "Bad request");
      refused.close = true;
      return refused;
    }
  }
  return r->handler(req);
}

// ---------------------------------------------------------------- parking

struct HttpWake::State {
  std::mutex mu;
  bool fired = false;
  std::function<void()> on_fire;  // set while a server waits on it
};

HttpWake HttpWake::make() {
  HttpWake w;
  w.s_ = std::make_shared<State>();
  return w;
}

void HttpWake::fire() const {
  if (!s_) return;
  std::function<void()> f;
  {
    std::lock_guard lock(s_->mu);
    if (s_->fired) return;
    s_->fired = true;
    f = std::move(s_->on_fire);
  }
  if (f) f();
}

bool HttpWake::fired() const {
  if (!s_) return false;
  std::lock_guard lock(s_->mu);
  return s_->fired;
}

HttpResponse HttpResponse::park(std::chrono::steady_clock::time_point deadline, HttpWake wake,
                                HttpContinuation then) {
  if (!wake.state() || !then) throw std::invalid_argument("a park needs a wake and a continuation");
  HttpResponse r(200);
  r.park_ = std::make_shared<Park>(Park{deadline, std::move(wake), std::move(then)});
  return r;
}

// ---------------------------------------------------------------- worker pool

namespace {

// Threads that run handlers, ended after `idle` without work. A couple of workers take
// jobs at once; past them, one more worker joins only when jobs are still queued after
// `grow_after` and the running ones have not even started one job each meanwhile (they
// are held up in long handlers), and the most recently idle worker is the one called.
// So bursts of short jobs (parked polls looking at their chats again, all at about the
// same time) are done by the same few threads while the rest sit idle and end. Up to
// `max` workers run at once; further jobs wait in the queue.
class WorkerPool : public std::enable_shared_from_this<WorkerPool> {
 public:
  // Workers that take a job without the wait.
  static constexpr std::size_t kPrompt = 2;

  WorkerPool(std::size_t max, std::chrono::milliseconds idle,
             std::chrono::milliseconds grow_after = std::chrono::milliseconds(5))
      : max_(std::max<std::size_t>(1, max)), idle_time_(idle), grow_after_(grow_after) {}

  void submit(std::function<void()> job) {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(job));
    if (closing_) return;
    if (running_ < std::min(kPrompt, max_)) return activate_locked(false);
    if (!watching_ && running_ < max_) activate_locked(true);
  }

  std::size_t threads() const {
    std::lock_guard lock(mu_);
    return threads_;
  }

  // Lets the workers end once the queue is empty, and waits for them.
  void finish() {
    std::unique_lock lock(mu_);
    closing_ = true;
    for (Waiter* w : idle_) {
      ++running_;  // it takes what is left in the queue, then ends
      w->woken = true;
      w->watch = false;
      w->cv.notify_one();
    }
    idle_.clear();
    watch_cv_.notify_all();
    done_cv_.wait(lock, [this] { return threads_ == 0; });
  }

 private:
  struct Waiter {
    std::condition_variable cv;
    bool woken = false;
    bool watch = false;
  };

  // Calls the most recently idle worker, else starts one; `watch`: it first waits
  // to see whether the queue is still waiting.
  void activate_locked(bool watch) {
    ++running_;
    if (watch) {
      watching_ = true;
      watch_mark_ = started_;
    }
    if (!idle_.empty()) {
      Waiter* w = idle_.back();
      idle_.pop_back();
      w->woken = true;
      w->watch = watch;
      w->cv.notify_one();
      return;
    }
    ++threads_;
    try {
      std::thread([self = shared_from_this(), watch] { self->work(watch); }).detach();
    } catch (const std::exception&) {
      --threads_;  // the queued job waits for a worker that exists
      --running_;
      if (watch) watching_ = false;
    }
  }

  void work(bool watch) {
    std::unique_lock lock(mu_);
    Waiter me;
    while (true) {
      bool take = true;
      if (watch) {
        watch = false;
        watch_cv_.wait_for(lock, grow_after_, [this] { return closing_; });
        watching_ = false;
        const std::size_t others = running_ - 1;
        take = closing_ || others == 0 || started_ - watch_mark_ < others;
        if (!take && !jobs_.empty()) {
          // The others keep the queue moving for now; look again after the next wait.
          watch = watching_ = true;
          watch_mark_ = started_;
          continue;
        }
      }
      if (take && !jobs_.empty()) {
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        ++started_;
        if (!jobs_.empty() && !watching_ && running_ < max_ && !closing_) activate_locked(true);
        lock.unlock();
        job();  // jobs catch their own errors
        job = nullptr;
        lock.lock();
        continue;
      }
      --running_;
      if (closing_) break;
      me.woken = false;
      idle_.push_back(&me);
      if (!me.cv.wait_for(lock, idle_time_, [&] { return me.woken; })) {
        idle_.erase(std::find(idle_.begin(), idle_.end(), &me));
        break;
      }
      watch = me.watch;
    }
    --threads_;
    done_cv_.notify_all();
  }

  mutable std::mutex mu_;
  std::condition_variable watch_cv_, done_cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<Waiter*> idle_;  // the most recently idle last
  const std::size_t max_;
  const std::chrono::milliseconds idle_time_, grow_after_;
  std::size_t threads_ = 0;
  std::size_t running_ = 0;  // workers not idle: running a job, about to, or watching
  std::uint64_t started_ = 0;     // jobs taken so far
  std::uint64_t watch_mark_ = 0;  // started_ when the watch began
  bool watching_ = false;
  bool closing_ = false;
};

}  // namespace

// ---------------------------------------------------------------- server state

class HttpConnection;

struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
  HttpHandler handler;
  HttpServerOptions opt;
  std::stop_source stop;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::optional<asio::posix::stream_descriptor> listener;
  std::shared_ptr<WorkerPool> pool;
  std::thread loop;

  mutable std::mutex mu;
  std::condition_variable idle_cv;
  std::map<std::uint64_t, std::shared_ptr<HttpConnection>> live;  // loop thread changes it
  std::uint64_t next_id = 0;
  std::size_t refusing = 0;
  std::size_t parked = 0;
  bool started = false;
  bool stopped = false;
  int listen_fd = -1;
  std::uint16_t port = 0;

  std::size_t live_count() const { return live.size() + refusing; }
  void accept_next();
  void on_accept(int fd, const sockaddr_storage& ss);
  void serve(int fd, asio::ip::tcp proto, std::string peer, std::uint16_t peer_port);
  void make_room();
  std::size_t evict_waiting(std::size_t n, bool never_served);
  void refuse_busy(int fd, asio::ip::tcp proto);
  void forget(std::uint64_t id) {
    {
      std::lock_guard lock(mu);
      live.erase(id);
    }
    idle_cv.notify_all();
  }
};

// ---------------------------------------------------------------- one connection

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  using Parser = http::request_parser<http::string_body>;
  enum class Phase { head, running, parked, writing, lingering, closed };

  HttpConnection(std::shared_ptr<HttpServer::State> st, std::uint64_t id, int fd,
                 asio::ip::tcp proto, std::string peer, std::uint16_t peer_port)
      : st_(std::move(st)),
        opt_(st_->opt),
        id_(id),
        sock_(st_->io, proto, fd),
        fd_(fd),
        timer_(st_->io),
        peer_(std::move(peer)),
        peer_port_(peer_port) {}

  Phase phase() const { return phase_; }
  Clock::time_point waiting_since() const { return waiting_since_; }
  std::uint64_t served() const { return served_; }

  // ------------------------------------------------ loop thread

  // Waits for (the rest of) the next request's headers.
  void begin_head(bool crowded) {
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

  // The server stops: everything but a running handler ends now.
  void on_stop() {
    if (phase_ == Phase::running)
      ::shutdown(fd_, SHUT_RDWR);  // its worker notices and closes
    else
      close_now();
  }

  void close_now() {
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

  void run_first() {
    guard([&] { serve_request(); });
  }

 private:
  enum class Io { ok, timeout, closed };

  // An answer on its way out. The loop writes it, so a client that reads slowly
  // holds no worker.
  struct Outgoing {
    std::string head, body;
    std::size_t sent = 0;
    bool keep = false;
    std::function<void()> after_send;
  };


  // Body reads go back to the connection, but only while its request is current.
  class ConnSource : public detail::BodySource {
   public:
    ConnSource(HttpConnection* c, bool expect_continue)
        : c_(c), expect_continue_(expect_continue) {}
    BodyStatus read(std::size_t limit, std::string& out) override {
      if (!c_) return BodyStatus::closed;
      return c_->read_body(limit, out, expect_continue_);
    }
    void detach() { c_ = nullptr; }

   private:
    HttpConnection* c_;
    bool expect_continue_;
  };

  void guard(const std::function<void()>& fn) {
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

  void post_close() {
    asio::post(st_->io, [self = shared_from_this()] { self->close_now(); });
  }

  void arm_timer() {
    timer_.expires_at(deadline_);
    timer_.async_wait([self = shared_from_this(), gen = gen_](beast::error_code ec) {
      if (ec || gen != self->gen_) return;
      self->on_deadline();
    });
  }

  void on_deadline() {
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

  // After a last answer: half-closes, then drops what the client still sends for a
  // while, so the answer is not lost to a reset caused by unread bytes. On the loop,
  // so a client that keeps sending holds no worker.
  void linger() {
    if (st_->stopped || phase_ == Phase::closed) return close_now();
    phase_ = Phase::lingering;
    ++gen_;
    ::shutdown(fd_, SHUT_WR);
    deadline_ = Clock::now() + opt_.linger_timeout;
    arm_timer();
    drain();
  }

  void drain() {
    sock_.async_read_some(buf_.prepare(16384), [self = shared_from_this(), gen = gen_](
                                                   beast::error_code ec, std::size_t) {
      if (gen != self->gen_ || self->phase_ != Phase::lingering) return;
      if (ec) return self->close_now();  // the client's end: done
      self->drain();                     // the bytes are dropped, never committed
    });
  }

  void post_linger() {
    if (st_->stop.stop_requested()) return post_close();
    asio::post(st_->io, [self = shared_from_this()] { self->linger(); });
  }

  // Hands the connection to a worker; the loop leaves the socket alone meanwhile.
  void to_worker(std::function<void()> fn) {
    phase_ = Phase::running;
    ++gen_;
    timer_.cancel();
    st_->pool->submit([self = shared_from_this(), fn = std::move(fn)] { self->guard(fn); });
  }

  void parse_head() {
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
      sock_.async_read_some(
          buf_.prepare(16384),
          [self = shared_from_this(), gen = gen_](beast::error_code ec, std::size_t n) {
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

  // The headers are whole in the buffer but their Content-Length is not a number:
  // parse them again without it. The body is then never read and the connection
  // ends after the answer. False: the connection has been handed on to end.
  bool reparse_without_length() {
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

  void park(std::shared_ptr<HttpResponse::Park> p) {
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
              if (auto c = wc.lock(); c && c->gen_ == gen && c->phase_ == Phase::parked)
                c->wake_up();
            });
        };
    }
    if (already) wake_up();
  }

  // Notices a client that goes away while its request is parked. Bytes it sends
  // meanwhile (a next request) are kept for later.
  void watch_client() {
    sock_.async_wait(asio::socket_base::wait_read, [self = shared_from_this(),
                                                    gen = gen_](beast::error_code ec) {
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

  void unpark() {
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

  void wake_up() {
    unpark();
    beast::error_code ec;
    sock_.cancel(ec);
    auto p = std::move(park_);
    to_worker([this, p] { finish(run_guarded([&] { return p->then(*req_); })); });
  }

  // ------------------------------------------------ worker side

  // Reads what is there, waiting until the deadline for something to arrive.
  Io fill(Clock::time_point deadline) {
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

  // Sends a short answer of the server's own and ends the connection.
  void refuse(int status, std::string_view text) {
    HttpResponse r = HttpResponse::text(status, std::string(text));
    if (!send(r, /*head_only=*/false, /*keep=*/false, 11)) return post_close();
    post_linger();
  }

  BodyStatus read_body(std::size_t limit, std::string& out, bool expect_continue) {
    Parser& p = *parser_;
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
        buf_.consume(used);
        if (ec == http::error::body_limit) return BodyStatus::too_large;
        if (ec && ec != http::error::need_more) return BodyStatus::malformed;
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

  // The status line and headers of an answer, as they go out.
  std::string head_text(const HttpResponse& r, bool head_only, bool keep, int version) const {
    std::string head =
        "HTTP/1.1 " + std::to_string(r.status) + " " + reason_phrase(r.status) + "\r\n";
    auto add = [&head](std::string_view k, std::string_view v) {
      head.append(k).append(": ").append(v).append("\r\n");
    };
    if (!opt_.server_header.empty()) add("Server", opt_.server_header);
    add("Date", http_date());
    bool with_body = status_has_body(r.status);
    bool has_length = false;
    for (const auto& [k, v] : r.headers()) {
      // The server owns the framing and the connection's fate.
      if (ascii_iequals(k, "Connection") || ascii_iequals(k, "Transfer-Encoding") ||
          ascii_iequals(k, "Keep-Alive") || ascii_iequals(k, "Date") ||
          (ascii_iequals(k, "Server") && !opt_.server_header.empty()))
        continue;
      if (ascii_iequals(k, "Content-Length")) {
        if (has_length) continue;
        has_length = true;
        // A HEAD answer may announce the length of the body it leaves out.
        if (with_body && !(head_only && parse_length(v)))
          add(k, std::to_string(r.body.size()));
        else
          add(k, v);
        continue;
      }
      add(k, v);
    }
    if (!has_length && with_body) add("Content-Length", std::to_string(r.body.size()));
    if (!keep)
      add("Connection", "close");
    else if (version < 11)
      add("Connection", "keep-alive");
    head += "\r\n";
    return head;
  }

  static bool sends_body(const HttpResponse& r, bool head_only) {
    return !head_only && status_has_body(r.status);
  }

  // Writes a short answer from the worker (the server's own refusals).
  bool send(const HttpResponse& r, bool head_only, bool keep, int version) {
    std::string head = head_text(r, head_only, keep, version);
    std::string_view body = sends_body(r, head_only) ? std::string_view(r.body) : std::string_view();
    return write_all(fd_, {head, body}, opt_.write_timeout);
  }

  // One run of a handler or continuation, with the options' bindings.
  HttpResponse run_guarded(const std::function<HttpResponse()>& fn) {
    // Each run starts with the server's binding, whatever the thread did before.
    using_account bind(opt_.account);
    std::string what;
    try {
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
            "HTTP handler error on " + req_->method() + " " + std::string(req_->path()) + ": " +
                what,
            "error");
    return HttpResponse::text(500, "Internal server error");
  }

  void serve_request() {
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
    bool expect_continue =
        expect && req.version_ >= 11 && ascii_iequals(trim_blanks(*expect), "100-continue");
    source_ = std::make_shared<ConnSource>(this, expect_continue);
    req.source_ = source_;

    if (std::find(opt_.methods.begin(), opt_.methods.end(), req.method()) == opt_.methods.end())
      return finish(HttpResponse::text(501, "Not implemented"));
    finish(run_guarded([&] { return st_->handler(req); }));
  }

  // Parks the request, or sends the answer and goes on with the connection.
  void finish(HttpResponse resp) {
    if (auto p = resp.parked()) {
      asio::post(st_->io, [self = shared_from_this(), p] { self->park(p); });
      return;
    }
    HttpRequest& req = *req_;
    if (source_) source_->detach();
    if (resp.status < 200 || resp.status > 999) {
      add_log(opt_.log_source, "HTTP handler gave status " + std::to_string(resp.status), "error");
      resp = HttpResponse::text(500, "Internal server error");
    }
    if (auto c = resp.find_header("Connection"); c && ascii_iequals(trim_blanks(*c), "close"))
      resp.close = true;
    bool stopping = st_->stop.stop_requested();
    bool keep = keep_requested_ && req.body_consumed() && !resp.close && !stopping;
    bool head_only = req.is_head();
    int version = req.version_;
    req_.reset();
    source_.reset();
    auto out = std::make_shared<Outgoing>();
    out->after_send = std::move(resp.after_send);
    if (stopping) {
      run_after_send(out, true);
      return post_close();
    }
    out->head = head_text(resp, head_only, keep, version);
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
    run_after_send(out, true);
    if (!keep) return post_linger();
    asio::post(st_->io, [self = shared_from_this()] { self->begin_head(false); });
  }

  // Writes what the socket takes now without waiting. 1: all of it, 0: some is left,
  // -1: the connection failed.
  int try_send(Outgoing& o) {
    while (true) {
      std::size_t hs = o.head.size();
      iovec iov[2];
      int n_iov = 0;
      if (o.sent < hs) iov[n_iov++] = {o.head.data() + o.sent, hs - o.sent};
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

  // On a worker: now; on the loop: handed to a worker.
  void run_after_send(const std::shared_ptr<Outgoing>& out, bool on_worker = false) {
    auto fn = std::move(out->after_send);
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

  void write_out(std::shared_ptr<Outgoing> out) {
    if (st_->stopped || phase_ == Phase::closed) {
      run_after_send(out);
      return close_now();
    }
    phase_ = Phase::writing;
    ++gen_;
    out_ = std::move(out);
    write_more();
  }

  void write_more() {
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
    sock_.async_write_some(bufs, [self = shared_from_this(), gen = gen_](beast::error_code ec,
                                                                         std::size_t n) {
      if (gen != self->gen_ || self->phase_ != Phase::writing) return;
      if (ec) return self->written(false);
      self->out_->sent += n;
      self->write_more();
    });
  }

  void written(bool ok) {
    auto out = std::move(out_);
    timer_.cancel();
    run_after_send(out);
    if (!ok) return close_now();
    if (!out->keep) return linger();
    begin_head(false);
  }

  std::shared_ptr<HttpServer::State> st_;
  const HttpServerOptions& opt_;
  const std::uint64_t id_;
  asio::ip::tcp::socket sock_;
  const int fd_;
  asio::steady_timer timer_;
  std::string peer_;
  std::uint16_t peer_port_;

  // Changed by the loop thread, or by the one worker that holds the connection.
  Phase phase_ = Phase::head;
  std::uint64_t gen_ = 0;  // outdated loop callbacks see another value and do nothing
  Clock::time_point waiting_since_{};
  Clock::time_point deadline_{};
  bool first_byte_ = false;
  bool crowded_ = false;
  Clock::time_point crowded_until_{};
  bool length_invalid_ = false;
  bool keep_requested_ = false;
  beast::flat_buffer buf_;
  std::optional<Parser> parser_;
  std::uint64_t served_ = 0;  // requests read on this connection
  std::unique_ptr<HttpRequest> req_;
  std::shared_ptr<ConnSource> source_;
  std::shared_ptr<HttpResponse::Park> park_;
  std::shared_ptr<Outgoing> out_;  // the answer being written
};

// ---------------------------------------------------------------- server

void HttpServer::State::accept_next() {
  listener->async_wait(asio::posix::stream_descriptor::wait_read,
                       [self = shared_from_this()](beast::error_code ec) {
                         if (ec || self->stopped) return;
                         bool told_full = false;
                         // Take every pending connection, then wait again.
                         for (int i = 0; i < 64; ++i) {
                           sockaddr_storage ss{};
                           socklen_t len = sizeof ss;
                           int fd = ::accept4(self->listen_fd, reinterpret_cast<sockaddr*>(&ss),
                                              &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
                           if (fd < 0) {
                             int e = errno;
                             if (e == EINTR) continue;
                             // Out of descriptors: the connections longest without a whole
                             // request give theirs up, so a real request is not locked out.
                             if ((e == EMFILE || e == ENFILE) && self->evict_waiting(8, false) > 0)
                               continue;
                             if (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM) {
                               // Nothing to give up: say so and let live connections finish.
                               if (!told_full)
                                 add_log(self->opt.log_source,
                                         std::string("HTTP server cannot accept: ") + strerror(e),
                                         "error");
                               told_full = true;
                               auto t = std::make_shared<asio::steady_timer>(
                                   self->io, std::chrono::milliseconds(100));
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
  std::partial_sort(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(n), waiting.end(),
                    [](const auto& a, const auto& b) {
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
  auto r = std::make_shared<Refusal>(Refusal{asio::ip::tcp::socket(io, proto, fd),
                                             asio::steady_timer(io), {}});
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
  asio::async_write(r->sock, asio::buffer(*text), [r, text, once](beast::error_code ec, std::size_t) {
    if (ec) return once();
    beast::error_code ignored;
    r->sock.shutdown(asio::socket_base::shutdown_send, ignored);
    // Drain what the client still sends, so the answer is not lost to a reset.
    auto drain = std::make_shared<std::function<void()>>();
    *drain = [r, once, drain] {
      r->sock.async_read_some(asio::buffer(r->scratch), [once, drain](beast::error_code e,
                                                                      std::size_t) {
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
