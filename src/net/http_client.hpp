#pragma once
// The program's one piece of libcurl code: a single HTTP/1.1 request on a fresh
// connection, no redirect followed, TLS verified, the answer read up to a cap,
// and every wait on the network bounded. The rule lookups, the AI service client
// and downloads build on it.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_server.hpp"  // HttpHeaders: names and values in order

namespace qv {

// A request that could not be made or finished. The description never holds a
// URL's query or a header value: those may carry keys and customers' words.
class HttpFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// libcurl's own cookie store, shared by the requests that name it: cookies that one
// answer sets go with the next request to the same site. Lives in memory only.
class HttpCookieJar {
 public:
  HttpCookieJar();
  ~HttpCookieJar();
  HttpCookieJar(const HttpCookieJar&) = delete;
  HttpCookieJar& operator=(const HttpCookieJar&) = delete;
  void* share() const { return share_; }

 private:
  void* share_;
};

struct HttpLimits {
  // Longest wait without data: connecting, then any stretch of the transfer.
  std::chrono::milliseconds timeout{20000};
  std::size_t max_body = 3000000;      // answer bytes read; `capped` tells of more
  std::string ca_file;                 // trusted authorities; empty for the system's own
  HttpCookieJar* cookies = nullptr;    // none: no cookie is kept or sent
  std::chrono::milliseconds total{0};  // limit of the whole request; 0: none
  bool no_proxy = false;               // straight to the host, whatever proxy is configured
  // Addresses a host name must connect to, as curl's "host:port:address[,address]"
  // entries: a name checked before the request cannot resolve elsewhere for it.
  std::vector<std::string> pinned;
};

struct HttpReply {
  long status = 0;
  std::string reason;  // the status line's words ("Not Found")
  std::string content_type;
  std::string location;
  std::string body;
  bool capped = false;  // the answer was longer than max_body and was cut there
};

// Sends one request ("GET" or "POST" with `body`) and returns the final answer
// whatever its status. "Accept-Encoding: identity" and an empty "Expect" are
// added unless given. A header value with a line break, a NUL or a character
// outside ISO-8859-1 is refused. Throws HttpFailure.
HttpReply http_send(const std::string& method, const std::string& url, const HttpHeaders& headers,
                    const std::optional<std::string>& body, const HttpLimits& limits);

// `ref` resolved against `base` (standard reference resolution); empty when
// either does not parse.
std::string resolve_url(const std::string& base, const std::string& ref);

// Percent-encoding of UTF-8 bytes: letters, digits, "-", ".", "_", "~" and the
// characters of `keep` stay; a blank becomes "+" when `plus_for_space`; every
// other byte becomes %XX (upper-case hex).
std::string percent_encode(std::string_view v, std::string_view keep = {},
                           bool plus_for_space = false);

// The header's value in `h` (names compared without letter case), if present.
const std::string* find_header(const HttpHeaders& h, std::string_view name);

}  // namespace qv
