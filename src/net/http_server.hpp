#pragma once
// The program's HTTP/1.1 server. One event loop (Boost.Asio) per server holds every
// connection while it waits: for the next request on a kept-alive connection, for
// the rest of a request's headers, for an event a parked request waits on, or for a
// slow client to take its answer. A worker thread is held only while a handler runs:
// workers come from a pool that grows on demand up to a cap (past its first few, only
// while jobs keep waiting) and shrinks when idle, the most recently idle worker taking
// the next job; beyond the cap, requests wait in the pool's queue (bounded by the
// connection cap) instead of being refused.
// Requests are parsed with Boost.Beast.
//
// What every server built on it gets:
// - a cap on live connections: at the cap the connection that has waited longest
//   without ever sending a whole request header is closed to let a new one in (with
//   none such, the new one gets a short 503 and the close); out of descriptors, the
//   connections waiting longest for a request header are closed, those that never
//   sent one first. Near the cap, connections still without a whole request header
//   after crowded_header_timeout are closed first, so idle sockets cannot lock others out;
// - read timeouts: waiting for the next request, reading its headers, pauses in a body;
// - bodies are read only when the handler asks, with the limit it chooses after seeing
//   the headers; a body that is refused or left unread ends the connection after the
//   answer (Connection: close), so its bytes are never taken for a new request;
// - HEAD answers carry the headers (Content-Length included) but no body;
//   methods outside HttpServerOptions::methods get 501 without reaching the handler;
// - response headers go out in the order the handler wrote them, with no automatic
//   compression or ranges;
// - sockets are close-on-exec; every run of a handler or continuation starts with the
//   account binding of the options (none by default), whatever the thread held before;
// - an exception in a handler becomes a 500 and a log line, never the end of the process;
// - parking: a handler may answer later (HttpResponse::park); the parked request holds
//   no thread, a client that goes away while parked frees its connection, and stop()
//   ends parked requests at once.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"

namespace qv {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
class AccountCore;

enum class BodyStatus {
  ok,          // the whole body was read (possibly empty)
  too_large,   // longer than the limit: not read (or read only in part)
  bad_length,  // Content-Length not a whole number, or framing the server does not read
  timeout,     // the client paused longer than the body timeout
  closed,      // the connection ended before the body was complete
  malformed,   // broken chunked framing
};

namespace detail {
// Where a request's body comes from: the connection, or a text for requests made in code.
class BodySource {
 public:
  virtual ~BodySource() = default;
  virtual BodyStatus read(std::size_t limit, std::string& out) = 0;
};
}  // namespace detail

class HttpRequest {
 public:
  // A request made in code (route tests, stand-ins): the body is `body`, declared
  // with its length.
  static HttpRequest make(std::string method, std::string target, HttpHeaders headers = {},
                          std::string body = {}, std::string peer_address = "127.0.0.1");

  const std::string& method() const { return method_; }
  const std::string& target() const { return target_; }  // as sent: path and query
  std::string_view path() const;                         // before "?", not decoded
  std::string_view query() const;                        // after "?", or empty
  bool is_head() const { return method_ == "HEAD"; }
  int version() const { return version_; }  // 11 for HTTP/1.1, 10 for HTTP/1.0

  // Headers as sent, in order. Lookups ignore letter case; a repeated header gives its first.
  const HttpHeaders& headers() const { return headers_; }
  std::optional<std::string_view> header(std::string_view name) const;
  std::string header_or(std::string_view name, std::string_view def = {}) const;

  // First non-empty value of a query parameter, '+' and %XX decoded.
  std::optional<std::string> query_param(std::string_view name) const;
  // Value of a cookie as written, or nothing (first match, exact name).
  std::optional<std::string> cookie(std::string_view name) const;

  const std::string& peer_address() const { return peer_address_; }
  std::uint16_t peer_port() const { return peer_port_; }
  // The visitor's address for rate limits: CF-Connecting-IP when present and not empty
  // (the tunnel puts the visitor there), else the peer address.
  std::string client_ip() const;

  // Declared body framing.
  std::optional<std::uint64_t> content_length() const { return content_length_; }
  bool chunked() const { return chunked_; }
  bool length_invalid() const { return length_invalid_; }
  bool has_body() const {
    return chunked_ || length_invalid_ || (content_length_ && *content_length_ > 0);
  }

  // Reads the whole body once, if it is at most `limit` bytes; later calls give the first
  // call's result. Sends "100 Continue" first when the client waits for it.
  BodyStatus read_body(std::size_t limit);
  const std::string& body() const { return body_; }
  // The body as a JSON object when Content-Length is 1..limit and the bytes are a UTF-8
  // JSON object; an empty object in every other case (nothing read when the length is
  // absent, invalid, chunked or too large).
  Json body_json(std::size_t limit = 200000);
  // True when the body has been read whole (or there was none): the connection may go on.
  bool body_consumed() const;

  // Requested when the server stops: long polls wait on it to end early.
  std::stop_token stop_token() const { return stop_; }

 private:
  friend class HttpConnection;
  HttpRequest() = default;

  std::string method_, target_;
  int version_ = 11;
  HttpHeaders headers_;
  std::string peer_address_;
  std::uint16_t peer_port_ = 0;
  std::optional<std::uint64_t> content_length_;
  bool chunked_ = false;
  bool length_invalid_ = false;
  std::shared_ptr<detail::BodySource> source_;
  std::optional<BodyStatus> body_status_;
  std::string body_;
  std::stop_token stop_;
};

class HttpResponse;

// %XX escapes decoded (a broken escape stays as written); '+' becomes a blank only
// when asked.
std::string url_decode(std::string_view s, bool plus_is_blank = false);

// Ends a parked request's wait. Any thread may fire it at any time, also after the
// request has ended or the server has gone; only the first fire counts, and firing
// never blocks on the request. A new park needs a new handle.
class HttpWake {
 public:
  static HttpWake make();
  void fire() const;
  bool fired() const;

  struct State;
  const std::shared_ptr<State>& state() const { return s_; }

 private:
  std::shared_ptr<State> s_;
};

// Runs on a worker when the wake fires or the deadline passes (wake.fired() tells
// which); gives the answer, or a new park.
using HttpContinuation = std::function<HttpResponse(HttpRequest&)>;

class HttpResponse {
 public:
  HttpResponse() = default;
  explicit HttpResponse(int status) : status(status) {}

  int status = 200;
  std::string body;
  bool close = false;  // end the connection after this answer
  // Runs on the worker once the answer has been written (or could not be).
  std::function<void()> after_send;

  // Appends a header; they are sent in the order written. Throws std::invalid_argument
  // for a name that is not a token or a value holding CR, LF or NUL.
  HttpResponse& header(std::string name, std::string value);
  const HttpHeaders& headers() const { return headers_; }
  std::optional<std::string_view> find_header(std::string_view name) const;

  static HttpResponse text(int status, std::string body,
                           std::string content_type = "text/plain; charset=utf-8");
  // Compact UTF-8 JSON (non-ASCII kept, invalid UTF-8 replaced) with its type and length.
  static HttpResponse json(const Json& value, int status = 200);
  // JSON already written by another writer.
  static HttpResponse json_text(std::string text, int status = 200);

  // An answer given later: the request waits, without a thread, until `wake` fires or
  // `deadline` passes, then `then` runs on a worker.
  static HttpResponse park(std::chrono::steady_clock::time_point deadline, HttpWake wake,
                           HttpContinuation then);
  struct Park {
    std::chrono::steady_clock::time_point deadline;
    HttpWake wake;
    HttpContinuation then;
  };
  const std::shared_ptr<Park>& parked() const { return park_; }

 private:
  HttpHeaders headers_;
  std::shared_ptr<Park> park_;
};

using HttpHandler = std::function<HttpResponse(HttpRequest&)>;

// A static table of method + path -> handler, built once before the server starts.
// Paths match exactly; a path ending in "*" matches every path with that prefix (exact
// routes win, then prefixes in the order added). HEAD uses the GET route unless it has
// its own. Anything else goes to the fallback (404 by default).
class HttpRouter {
 public:
  // max_body set: the body is read before the handler runs; a refused one is answered
  // 413 (400 for an invalid length, 408 for a timeout) and ends the connection. Unset:
  // the handler reads the body itself, or leaves it.
  HttpRouter& add(std::string method, std::string path, HttpHandler handler,
                  std::optional<std::size_t> max_body = std::nullopt);
  HttpRouter& fallback(HttpHandler handler);

  HttpResponse operator()(HttpRequest& req) const;

 private:
  struct Route {
    HttpHandler handler;
    std::optional<std::size_t> max_body;
  };
  const Route* find(const std::string& method, std::string_view path) const;

  std::map<std::pair<std::string, std::string>, Route, std::less<>> exact_;
  std::vector<std::pair<std::pair<std::string, std::string>, Route>> prefixes_;
  HttpHandler fallback_;
};

struct HttpServerOptions {
  std::string address = "127.0.0.1";  // numeric IPv4 or IPv6 address
  std::uint16_t port = 0;             // 0: the system chooses; see HttpServer::port()
  std::string server_header;          // value of the Server header; empty: none sent
  std::string log_source = "http";    // source of the log line for a failed handler
  std::size_t max_connections = 256;
  // Workers that run handlers at once; more requests wait in the queue.
  std::size_t max_workers = 64;
  // A worker with nothing to do this long ends.
  std::chrono::milliseconds worker_idle{std::chrono::seconds(10)};
  // Bound to every run of a handler or continuation (nullptr: unbound).
  AccountCore* account = nullptr;
  // Wraps every run of a handler or continuation, for bindings of higher layers.
  std::function<void(const std::function<void()>&)> around_run;
  std::vector<std::string> methods{"GET", "HEAD", "POST"};  // others: 501
  std::size_t max_header_bytes = 64 * 1024;                 // request line and headers
  // An open connection waits this long for its next request.
  std::chrono::milliseconds idle_timeout{std::chrono::seconds(60)};
  // Whole headers of a request, counted from its first byte (from the connect for the
  // first request of a connection).
  std::chrono::milliseconds header_timeout{std::chrono::seconds(15)};
  std::chrono::milliseconds body_timeout{std::chrono::seconds(30)};   // longest pause in a body
  std::chrono::milliseconds write_timeout{std::chrono::seconds(30)};  // longest stall writing
  std::chrono::milliseconds linger_timeout{std::chrono::seconds(2)};  // draining before a close
  // With the connections at 90 % of the cap, a connection still without a whole
  // request header after this long is closed to make room.
  std::chrono::milliseconds crowded_header_timeout{std::chrono::milliseconds(2500)};
};

class HttpServer {
 public:
  explicit HttpServer(HttpHandler handler, HttpServerOptions options = {});
  // Stops, then waits for the running handlers (they see stop_token()).
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts accepting. Throws std::system_error when the address cannot be
  // bound, std::logic_error when called twice.
  void start();
  // Closes the listener and every live connection, parked requests included (their
  // continuations never run). A handler still running finishes on its worker; its
  // answer is dropped. Does not wait for running handlers.
  void stop();

  // Serves a stream socket connected by other means, one end of a socketpair (raw
  // bytes in-process, no port); the server owns `fd` from now on. Only while running.
  void adopt(int fd, std::string peer_address = "127.0.0.1");

  std::uint16_t port() const;  // the bound port, 0 before start
  const std::string& address() const;
  bool running() const;
  std::size_t live_connections() const;  // connections being served, refused ones included
  std::size_t parked_requests() const;
  std::size_t worker_threads() const;  // workers alive now, busy or idle
  // Waits until no connection is left; false on timeout.
  bool wait_idle(std::chrono::milliseconds timeout);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Raises the process's open-file soft limit to its hard limit (a stock login allows
// 1,024 descriptors; a website holds one per waiting chat page).
void raise_open_file_limit();

}  // namespace qv
