#include "components/download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/digest.hpp"
#include "core/http_client.hpp"

namespace qv {

namespace {

constexpr int MAX_HOPS = 10;
constexpr std::size_t PIECE = 262144;

[[noreturn]] void refuse(const std::string& url) {
  throw std::runtime_error("refused (not https): " + url);
}

std::string status_text(const HttpReply& r) {
  std::string s = "HTTP " + std::to_string(r.status);
  if (!r.reason.empty()) s += " " + r.reason;
  return s;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Runs `one` for each hop until an answer that is no redirect.
template <class F>
HttpReply follow(std::string url, F&& one) {
  for (int hop = 0;; ++hop) {
    if (!download_url_allowed(url)) refuse(url);
    HttpReply r = one(url);
    if (!is_redirect(r.status) || r.location.empty()) {
      if (r.status < 200 || r.status > 299) throw std::runtime_error(status_text(r));
      return r;
    }
    if (hop >= MAX_HOPS) throw std::runtime_error("too many redirects");
    std::string next = resolve_url(url, r.location);
    if (next.empty()) throw std::runtime_error("bad redirect address");
    url = next;
  }
}

std::uint64_t content_length(const std::string& text) {
  if (text.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10)
      throw std::runtime_error("bad Content-Length: " + text);
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

}  // namespace

std::string fetch_text(const std::string& url, std::chrono::milliseconds timeout,
                       std::size_t max_body, const HttpHeaders& headers) {
  HttpLimits lim;
  lim.timeout = timeout;
  lim.max_body = max_body;
  HttpReply r = follow(url, [&](const std::string& u) {
    try {
      return http_send("GET", u, headers, std::nullopt, lim);
    } catch (const HttpFailure& e) {
      throw std::runtime_error(e.what());
    }
  });
  if (r.capped) throw std::runtime_error("answer too large");
  return std::move(r.body);
}

DownloadResult download_to_file(const std::string& url, const std::filesystem::path& file,
                                std::chrono::milliseconds timeout,
                                const std::function<void(std::uint64_t, std::uint64_t)>& on_piece,
                                const HttpHeaders& headers) {
  HttpLimits lim;
  lim.timeout = timeout;
  lim.max_body = 65536;  // the body of an error answer
  DownloadResult out;
  int fd = -1;
  struct Closer {
    int& fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};
  Sha256 hash;
  std::uint64_t total = 0;
  HttpStreamSink sink;
  sink.chunk = PIECE;
  sink.on_head = [&](const HttpReply& head) {
    total = content_length(head.content_length);
    if (fd < 0) {
      fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0)
        throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
    }
  };
  sink.on_data = [&](std::string_view piece) {
    std::size_t off = 0;
    while (off < piece.size()) {
      ssize_t n = ::write(fd, piece.data() + off, piece.size() - off);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
      off += static_cast<std::size_t>(n);
    }
    hash.update(piece);
    out.bytes += piece.size();
    if (on_piece) on_piece(out.bytes, total);
  };
  follow(url, [&](const std::string& u) {
    try {
      return http_get_streamed(u, headers, lim, sink);
    } catch (const HttpFailure& e) {
      throw std::runtime_error(e.what());
    }
  });
  if (fd < 0) throw std::runtime_error("no answer body");
  if (::close(fd) != 0) {
    fd = -1;
    throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
  }
  fd = -1;
  out.sha256 = hash.hex_final();
  return out;
}

}  // namespace qv
