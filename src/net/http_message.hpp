#pragma once
// An HTTP request as a handler sees it, and the answer it gives back: headers,
// query, cookies and a body read on demand; a status, headers in the order written
// and a body, or a park (an answer given later, when an HttpWake fires). The server
// (http_server.hpp) makes the requests from the bytes it reads; route tests and
// stand-ins make their own with HttpRequest::make.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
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
  // (the tunnel puts the visitor there); else, from a loopback peer (a proxy on this
  // computer), the last address of X-Forwarded-For, of Forwarded's `for=`, or
  // X-Real-IP (the one the nearest proxy wrote); else the peer address.
  std::string client_ip() const;
  // Carries X-Forwarded-For, Forwarded or X-Real-IP: a proxy passed it on.
  bool proxied() const;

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

}  // namespace qv
