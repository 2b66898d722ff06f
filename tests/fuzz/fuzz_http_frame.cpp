// Raw bytes to the HTTP server's request parser and router, in-process over a
// socketpair (no ports). Properties of the byte stream that comes back: whole
// responses with a status line, one Content-Length and exactly that many body
// bytes; nothing after a response that says Connection: close; a refused body
// (413) and a body the handler left unread end the connection; every handler run
// gives one response; no handler sees more body than its limit allowed.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "base/paths.hpp"
#include "fuzz_support.hpp"
#include "net/http_server.hpp"

using qv::BodyStatus;
using qv::HttpRequest;
using qv::HttpResponse;

namespace {

// Each input is written to one end of a socket pair whose other end the server adopts. Everything
// that comes back is collected until the server closes, then cut into responses and checked.
// Handlers pass facts to the checker in headers: X-Seq marks an answer made by a handler run,
// X-Left-Body one given while body bytes were unread. The server and this counter live across
// inputs and the server's threads, so the counter is atomic and an input compares only how far it
// moved.
std::atomic<int> g_runs{0};

// Counts the run and stamps the answer together, so a handler that ends before reaching this adds
// to neither side of the final comparison.
HttpResponse answer(std::string text) {
  HttpResponse r = HttpResponse::text(200, std::move(text));
  r.header("X-Seq", std::to_string(++g_runs));
  return r;
}

void body_within(const HttpRequest& req, std::size_t limit) {
  qvfuzz::check(req.body().size() <= limit, "handler saw a body over its limit",
                std::to_string(req.body().size()) + " > " + std::to_string(limit));
}

// The routes under test: one entry each.
qv::HttpRouter make_router() {
  qv::HttpRouter r;
  r.add("GET", "/", [](HttpRequest&) { return answer("home"); });
  r.add(
      "POST", "/small",
      [](HttpRequest& req) {
        // Must stay equal to the limit given to add() below, which is the limit being tested.
        body_within(req, 64);
        return answer(req.body());
      },
      64);
  r.add("POST", "/upload", [](HttpRequest& req) {
    BodyStatus st = req.read_body(256);
    if (st == BodyStatus::ok) body_within(req, 256);
    HttpResponse out = answer(std::to_string(static_cast<int>(st)));
    // A body that was not read to its end leaves bytes on the stream, so the connection cannot
    // carry another request.
    if (st != BodyStatus::ok) out.close = true;
    return out;
  });
  r.add("POST", "/json", [](HttpRequest& req) {
    qv::Json j = req.body_json(128);
    qvfuzz::check(j.is_object(), "body_json gave a non-object");
    body_within(req, 128);
    HttpResponse out = answer(qvfuzz::shown(j));
    // Asked after body_json, so the mark tells what that call left behind.
    if (!req.body_consumed()) out.header("X-Left-Body", "1");
    return out;
  });
  r.add("POST", "/ignore", [](HttpRequest& req) {
    HttpResponse out = answer("ignored");
    if (req.has_body()) out.header("X-Left-Body", "1");
    return out;
  });
  r.add("GET", "/park", [](HttpRequest&) {
    auto wake = qv::HttpWake::make();
    // Fired before the request is parked, so the server has to honour a wake that came early. Only
    // the callback calls answer(), so a parked request counts as one run, not two.
    wake.fire();
    return HttpResponse::park(std::chrono::steady_clock::now() + std::chrono::seconds(5), wake,
                              [](HttpRequest&) { return answer("woke"); });
  });
  r.add("GET", "/q/*", [](HttpRequest& req) {
    return answer(req.query_param("a").value_or("") + "|" + req.cookie("c").value_or(""));
  });
  r.fallback([](HttpRequest& req) {
    HttpResponse out = answer("not found");
    out.status = 404;
    if (!req.body_consumed()) out.header("X-Left-Body", "1");
    return out;
  });
  return r;
}

qv::HttpServer& server() {
  // Started on the first input and never deleted, so no destructor runs at exit.
  static qv::HttpServer* s = [] {
    qv::init_program_paths(qvfuzz::scratch() / "quelvane");
    static const qv::HttpRouter router = make_router();
    qv::HttpServerOptions o;
    // Well under the 20 seconds the client waits, so a stalled connection should time out here
    // before the client reports a hang.
    o.header_timeout = o.body_timeout = o.idle_timeout = std::chrono::seconds(5);
    o.linger_timeout = std::chrono::milliseconds(200);
    o.max_header_bytes = 2048;
    auto* srv = new qv::HttpServer(
        [](HttpRequest& req) -> HttpResponse {
          // HEAD answers carry no body: keep them out of the stream's framing check.
          if (req.is_head()) {
            // HEAD skips answer(), so it is counted and stamped by hand. The checker looks at the
            // presence of X-Seq, not its value.
            ++g_runs;
            HttpResponse r(204);
            r.header("X-Seq", "head");
            return r;
          }
          return router(req);
        },
        o);
    srv->start();
    return srv;
  }();
  return *s;
}

struct Response {
  int status = 0;
  std::string head;
  bool close = false, left_body = false, seq = false;
};

// Expects a status line and header lines that each end in CRLF. It walks on after a match, so
// count reveals duplicates and every line is checked for a name. The result is the first value, as
// a view into head, which must outlive it.
std::optional<std::string_view> header_of(std::string_view head, std::string_view name,
                                          int* count) {
  std::optional<std::string_view> out;
  *count = 0;
  std::size_t at = head.find("\r\n") + 2;
  while (at < head.size()) {
    auto eol = head.find("\r\n", at);
    std::string_view line = head.substr(at, eol - at);
    at = eol + 2;
    auto colon = line.find(':');
    qvfuzz::check(colon != std::string_view::npos && colon > 0, "header line without a name",
                  std::string(head));
    // The colon test rejects longer names that share the prefix: "Content-Length-X" has its colon
    // at 16, not at 14.
    if (line.size() >= name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0 &&
        colon == name.size()) {
      ++*count;
      std::string_view v = line.substr(colon + 1);
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      if (!out) out = v;
    }
  }
  return out;
}

// Splits the stream into responses, checking each one's framing.
std::vector<Response> responses(std::string_view s) {
  std::vector<Response> out;
  while (!s.empty()) {
    const std::string all(s.substr(0, 600));
    qvfuzz::check(s.starts_with("HTTP/1.1 ") && s.size() >= 12, "no status line", all);
    Response r;
    // "HTTP/1.1 " is nine characters, so the code sits at 9 to 11. Checking the digits first keeps
    // stoi from throwing.
    for (int i = 9; i < 12; ++i)
      qvfuzz::check(s[i] >= '0' && s[i] <= '9', "status is not three digits", all);
    r.status = std::stoi(std::string(s.substr(9, 3)));
    auto end = s.find("\r\n\r\n");
    qvfuzz::check(end != std::string_view::npos, "response head never ends", all);
    // Keeps the last header's CRLF, which header_of relies on to find the end of each line; the
    // blank line is dropped below.
    r.head = std::string(s.substr(0, end + 2));
    s.remove_prefix(end + 4);
    if (r.status == 100) continue;  // an interim answer: the real one follows
    int n = 0;
    auto conn = header_of(r.head, "Connection", &n);
    r.close = conn && strncasecmp(conn->data(), "close", 5) == 0;
    header_of(r.head, "X-Left-Body", &n);
    r.left_body = n > 0;
    header_of(r.head, "X-Seq", &n);
    r.seq = n == 1;
    auto length = header_of(r.head, "Content-Length", &n);
    const bool has_body = !(r.status < 200 || r.status == 204 || r.status == 304);
    if (has_body) {
      qvfuzz::check(n == 1 && length, "not exactly one Content-Length", r.head);
      std::size_t len = std::stoul(std::string(*length));
      qvfuzz::check(s.size() >= len, "body shorter than its Content-Length", all);
      // Surplus body bytes show up on the next round: with Content-Length 4 and "home!" sent, "!"
      // remains and fails the status line check.
      s.remove_prefix(len);
    }
    out.push_back(r);
    if (r.close) qvfuzz::check(s.empty(), "bytes after a response that closed the connection", all);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::HttpServer& srv = server();
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  // Read before the server gets the socket, so no run of this connection is missed.
  const int before = g_runs.load();
  srv.adopt(fds[1]);
  // Sends and reads at once, so a stream of many answers never stalls the sender.
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  std::size_t sent = 0;
  bool writing = true;
  // With nothing to send, the write side is shut at once so the server sees the end of the input.
  if (size == 0) ::shutdown(fds[0], SHUT_WR), writing = false;
  std::string got;
  char buf[16384];
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (true) {
    // POLLOUT is asked for only while bytes remain; a writable socket would otherwise wake poll at
    // once each time and make the loop spin.
    pollfd p{fds[0], static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
    const int ready = ::poll(&p, 1, 1000);
    // The fuzzer's own timer interrupts waits now and then.
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0 && std::chrono::steady_clock::now() < give_up) continue;
    if (ready != 1) {
      qvfuzz::fail("the server neither answered nor closed",
                   "live " + std::to_string(srv.live_connections()) + ", parked " +
                       std::to_string(srv.parked_requests()) + ", workers " +
                       std::to_string(srv.worker_threads()) + ", sent " + std::to_string(sent) +
                       " of " + std::to_string(size) + ", got:\n" + got.substr(0, 600));
    }
    if (writing && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
      // kill the process.
      ssize_t n = ::send(fds[0], data + sent, size - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
      // All sent, or the server closed early (a refusal): the rest is never read.
      if (sent == size || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        ::shutdown(fds[0], SHUT_WR);
        writing = false;
      }
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::recv(fds[0], buf, sizeof buf, 0);
      // Hang-ups are read too, so answers queued before the close are still collected; only end of
      // stream or a real error ends the loop.
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fds[0]);

  int seq = 0;
  for (const Response& r : responses(got)) {
    seq += r.seq;
    // If the connection stayed open, the unread body would be parsed as the next request.
    if (r.status == 413 || r.left_body)
      qvfuzz::check(r.close, "connection kept after an unread body", r.head);
  }
  qvfuzz::check(seq == g_runs.load() - before, "handler runs and responses differ",
                std::to_string(seq) + " responses, " + std::to_string(g_runs.load() - before) +
                    " runs\n" + got.substr(0, 600));
  return 0;
}
