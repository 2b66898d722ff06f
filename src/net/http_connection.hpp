#pragma once
// Only src/net includes this. One connection of an HttpServer, from its accept to
// its close: the loop thread reads request heads, parks requests, writes slow
// answers and lingers before a close; a worker runs the handler, reads the body
// the handler asks for and writes the answer that fits the socket at once. Phase
// says which side holds it; gen_ changes with every hand-over, so a loop callback
// of an earlier phase does nothing. http_connection.cpp defines the loop side,
// http_connection_serve.cpp the worker side.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_server.hpp"

namespace qv {

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  using Clock = std::chrono::steady_clock;
  using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;
  enum class Phase { head, running, parked, writing, lingering, closed };

  // Serves `fd` (non-blocking, owned from now on) for the server `st`, known in its
  // table as `id`. Call begin_head to start.
  HttpConnection(std::shared_ptr<HttpServer::State> st, std::uint64_t id, int fd,
                 boost::asio::ip::tcp proto, std::string peer, std::uint16_t peer_port);

  Phase phase() const { return phase_; }
  Clock::time_point waiting_since() const { return waiting_since_; }
  std::uint64_t served() const { return served_; }

  // ------------------------------------------------ loop thread

  // Waits for (the rest of) the next request's headers.
  void begin_head(bool crowded);

  // The server stops: everything but a running handler ends now.
  void on_stop();

  // Closes the socket now, ending a park and running a pending after_send step, and
  // leaves the server's table. Again: nothing.
  void close_now();

 private:
  enum class Io { ok, timeout, closed };

  // An answer on its way out (http_connection_serve.cpp).
  struct Outgoing;
  // The body source of the current request (http_connection_serve.cpp).
  class ConnSource;

  // Runs `fn`; an exception is logged and has the loop close the connection.
  void guard(const std::function<void()>& fn);

  // Has the loop close the connection (from a worker).
  void post_close();

  // Sets the timer to deadline_, for the current phase only.
  void arm_timer();

  // The deadline of the current phase passed: a head without its end gets 408 (a
  // silent one just the close), a park wakes, a linger or a stalled write ends.
  void on_deadline();

  // After a last answer: half-closes, then drops what the client still sends for a
  // while, so the answer is not lost to a reset caused by unread bytes. On the loop,
  // so a client that keeps sending holds no worker.
  void linger();

  // One read of the linger; the bytes are dropped, the client's end closes.
  void drain();

  // Has the loop linger (from a worker); when the server stops, the close.
  void post_linger();

  // Hands the connection to a worker; the loop leaves the socket alone meanwhile.
  void to_worker(std::function<void()> fn);

  // Feeds the buffer to the parser, reading more until the headers are whole, then
  // hands the request to a worker; broken or too long headers are refused there.
  void parse_head();

  // The headers are whole in the buffer but their Content-Length is not a number:
  // parse them again without it. The body is then never read and the connection
  // ends after the answer. False: the connection has been handed on to end.
  bool reparse_without_length();

  // ------------------------------------------------ parking (loop thread)

  // Holds the request until its wake fires (at once when it already has) or its
  // deadline passes, watching the client meanwhile.
  void park(std::shared_ptr<HttpResponse::Park> p);

  // Notices a client that goes away while its request is parked. Bytes it sends
  // meanwhile (a next request) are kept for later.
  void watch_client();

  // Ends the park's bookkeeping: the wake's callback and the server's count.
  void unpark();

  // Ends the park and runs its continuation on a worker.
  void wake_up();

  // ------------------------------------------------ worker side

  // Reads what is there, waiting until the deadline for something to arrive.
  Io fill(Clock::time_point deadline);

  // Sends a short answer of the server's own and ends the connection.
  void refuse(int status, std::string_view text);

  // The current request's body, at most `limit` bytes, read from the socket with
  // the body timeout as the longest pause; "100 Continue" first when asked for.
  BodyStatus read_body(std::size_t limit, std::string& out, bool expect_continue);

  // Whether the answer's body goes out: not for HEAD, nor a status without one.
  static bool sends_body(const HttpResponse& r, bool head_only);

  // Writes a short answer from the worker (the server's own refusals).
  bool send(const HttpResponse& r, bool head_only, bool keep, int version);

  // One run of a handler or continuation, with the options' bindings.
  HttpResponse run_guarded(const std::function<HttpResponse()>& fn);

  // Makes the request from the parsed head and runs the handler on it (501 for a
  // method not served, 400 for a transfer coding the server does not read).
  void serve_request();

  // Parks the request, or sends the answer and goes on with the connection.
  void finish(HttpResponse resp);

  // Writes what the socket takes now without waiting. 1: all of it, 0: some is left,
  // -1: the connection failed.
  int try_send(Outgoing& o);

  // ------------------------------------------------ writing (loop thread)

  // On a worker: now; on the loop: handed to a worker.
  void run_after_send(const std::shared_ptr<Outgoing>& out, bool on_worker = false);

  // Takes over an answer the worker could not write at once.
  void write_out(std::shared_ptr<Outgoing> out);

  // Writes the rest of out_, each step with the write timeout.
  void write_more();

  // The answer is out (or failed): the after-send step, then the next request, a
  // linger or the close.
  void written(bool ok);

  std::shared_ptr<HttpServer::State> st_;
  const HttpServerOptions& opt_;
  const std::uint64_t id_;
  boost::asio::ip::tcp::socket sock_;
  const int fd_;
  boost::asio::steady_timer timer_;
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
  boost::beast::flat_buffer buf_;
  std::optional<Parser> parser_;
  std::uint64_t served_ = 0;  // requests read on this connection
  std::unique_ptr<HttpRequest> req_;
  std::shared_ptr<ConnSource> source_;
  std::shared_ptr<HttpResponse::Park> park_;
  std::shared_ptr<Outgoing> out_;  // the answer being written
};

}  // namespace qv
