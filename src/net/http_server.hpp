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
//
// The request and the answer are in http_message.hpp, the route table in
// http_router.hpp; this header brings both. Inside src/net: http_server.cpp
// listens, accepts and evicts, http_connection.cpp and http_connection_serve.cpp
// serve one connection, http_workers.cpp holds the worker pool and parking.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/http_message.hpp"
#include "net/http_router.hpp"

namespace qv {

class AccountCore;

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
