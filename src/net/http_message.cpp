// The request and the answer (http_message.hpp): reading a request's target,
// query, cookies and headers, its body through the source the server or
// HttpRequest::make gave it, and building answers; also the text pieces the
// server's files share (http_message_internal.hpp), the head of an answer as it
// goes out among them.
#include "net/http_message.hpp"

#include <algorithm>
#include <boost/beast/http/status.hpp>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "base/unicode.hpp"
#include "net/http_message_internal.hpp"

namespace qv {

namespace http = boost::beast::http;

// ---------------------------------------------------------------- shared text pieces

namespace http_detail {

// The result is a view into the caller's bytes, so it lives only as long as they do. CR, LF and
// other white space stay; text made up only of blanks and tabs gives an empty view.
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A Content-Length value: digits with blanks around; a list of equal values counts once.
std::optional<std::uint64_t> parse_length(std::string_view s) {
  // Holds the value agreed on by the list items read so far. "5, 5" sets it to 5 and then finds it
  // equal, giving 5; "5, 6" ends with nothing at the second item.
  std::optional<std::uint64_t> out;
  while (true) {
    auto comma = s.find(',');
    std::string_view part = trim_blanks(s.substr(0, comma));
    // An empty item spoils the whole value, so "", "5," and ",5" all give nothing rather than 0 or
    // 5.
    if (part.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      // Checked before the multiplication, so the next step cannot wrap: v is at most
      // 1844674407370955160 here, and with a last digit of 9 it becomes 18446744073709551609,
      // still within 64 bits.
      if (v > (UINT64_MAX - 9) / 10) return std::nullopt;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (out && *out != v) return std::nullopt;
    out = v;
    if (comma == std::string_view::npos) return out;
    s.remove_prefix(comma + 1);
  }
}

// The names come from fixed tables indexed by tm_wday (0 is Sunday) and tm_mon (0 is January), so
// the text does not change with the process locale. gmtime_r fills a local tm, which lets several
// threads call this at once.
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

bool status_has_body(int status) { return !(status < 200 || status == 204 || status == 304); }

}  // namespace http_detail

using http_detail::parse_length;
using http_detail::status_has_body;
using http_detail::trim_blanks;

namespace {

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61. Neighbours stay outside
  // the range, as '@' becomes 0x60 and '[' becomes 0x7B.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The first match in stored order wins. The view points into `h`, so it must not be used after
// that header list is changed or destroyed.
std::optional<std::string_view> find_in(const HttpHeaders& h, std::string_view name) {
  for (const auto& [k, v] : h)
    if (ascii_iequals(k, name)) return std::string_view(v);
  return std::nullopt;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Negative because 0 is a real digit value; url_decode tests for >= 0 before it combines two
  // digits.
  return -1;
}

}  // namespace

// One pass from left to right, and decoded bytes are not looked at again: "%2B" gives "+" even
// when plus_is_blank is set, and "%2541" gives "%41". The result may hold any byte, NUL included.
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
      // Skips the two digits; the loop's own step then passes the "%".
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

std::string reason_phrase(int status) {
  if (status == 421) return "Misdirected Request";
  auto r = http::obsolete_reason(static_cast<http::status>(status));
  // Beast answers an unknown status with a text in angle brackets, which must not reach the status
  // line; such a code goes out as "Unknown".
  if (r.empty() || r.front() == '<') return "Unknown";
  return std::string(r);
}

// Bodies nested deeper than this are not read as JSON: later writers and walkers
// recurse, and no request of ours needs more.
constexpr int kMaxJsonNesting = 200;

// The body of a request built by HttpRequest::make. It can be handed over only once, since read
// moves the text out; HttpRequest::read_body remembers the outcome and so does not ask again.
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
  // A Content-Length header decides the framing when there is one, even if it differs from the
  // real size of `body`. An unreadable one sets length_invalid_, which makes has_body true and
  // read_body answer bad_length.
  if (auto cl = r.header("Content-Length")) {
    r.content_length_ = parse_length(*cl);
    r.length_invalid_ = !r.content_length_;
  } else if (auto te = r.header("Transfer-Encoding");
             te && ascii_iequals(trim_blanks(*te), "chunked")) {
    r.chunked_ = true;
  } else if (!body.empty()) {
    // Must come before the move into StringSource below, which takes the text away. An empty body
    // without framing headers leaves the length unset, so has_body is false.
    r.content_length_ = body.size();
  }
  r.source_ = std::make_shared<StringSource>(std::move(body));
  return r;
}

std::string_view HttpRequest::path() const {
  std::string_view t = target_;
  // Without a "?" find gives npos, and substr then returns the whole target. The view points into
  // target_ and lives as long as the request does.
  return t.substr(0, t.find('?'));
}

std::string_view HttpRequest::query() const {
  std::string_view t = target_;
  auto q = t.find('?');
  // Only the first "?" splits the target: "/a?b?c" has the query "b?c".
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
    // Both "&" and ";" separate parameters. The split comes before decoding, so an escaped "%26"
    // inside a value does not end it.
    auto amp = q.find_first_of("&;");
    std::string_view part = q.substr(0, amp);
    q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
    auto eq = part.find('=');
    if (eq == std::string_view::npos) continue;  // a name without "=" has no value
    if (form_decode(part.substr(0, eq)) != name) continue;
    std::string value = form_decode(part.substr(eq + 1));
    // An empty value does not end the search: for "a=&a=1" the parameter "a" gives "1", and for
    // "a=" alone it gives nothing.
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

// Reads the first Cookie header only. The split is at the first "=", so "k=a=b" gives "a=b" for
// "k"; a piece without "=" counts as a cookie with an empty value.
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

namespace {

// Any address of a repeated header counts: the last line holds the nearest proxy's.
std::optional<std::string_view> last_header(const HttpHeaders& hs, std::string_view name) {
  std::optional<std::string_view> out;
  for (const auto& [k, v] : hs)
    if (ascii_iequals(k, name)) out = v;
  // The loop runs to the end without stopping at a match, so a later line replaces an earlier one,
  // unlike find_in.
  return out;
}

std::string_view last_item(std::string_view list) {
  auto comma = list.rfind(',');
  return trim_blanks(comma == std::string_view::npos ? list : list.substr(comma + 1));
}

// An address as a proxy writes it, without quotes, brackets or port; empty when it
// holds anything an address or an obfuscated name (RFC 7239) cannot.
std::string bare_address(std::string_view a) {
  // Quotes go first, because a quoted value may hold brackets and a port: "\"[::1]:80\"" becomes
  // [::1]:80 here and ::1 in the next step. A single colon marks a port, while two or more mean a
  // bare IPv6 address that is kept whole.
  if (a.size() >= 2 && a.front() == '"' && a.back() == '"') a = a.substr(1, a.size() - 2);
  if (a.starts_with('[')) {
    auto end = a.find(']');
    a = end == std::string_view::npos ? std::string_view() : a.substr(1, end - 1);
  } else if (auto colon = a.find(':');
             colon != std::string_view::npos && a.find(':', colon + 1) == std::string_view::npos) {
    a = a.substr(0, colon);  // IPv4 with a port
  }
  // An empty result tells client_ip to try its next header. An opening bracket that is never
  // closed also ends up here.
  if (a.empty() || a.size() > 64) return "";
  for (char c : a)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != ':' && c != '_' &&
        c != '-')
      return "";
  return std::string(a);
}

// The `for=` of the last element of a Forwarded header.
std::string forwarded_for(std::string_view value) {
  std::string_view el = last_item(value);
  while (!el.empty()) {
    auto semi = el.find(';');
    std::string_view pair = trim_blanks(el.substr(0, semi));
    if (pair.size() > 4 && ascii_iequals(pair.substr(0, 4), "for="))
      return bare_address(trim_blanks(pair.substr(4)));
    if (semi == std::string_view::npos) break;
    el.remove_prefix(semi + 1);
  }
  return "";
}

}  // namespace

std::string HttpRequest::client_ip() const {
  auto cf = header("CF-Connecting-IP");
  if (cf && !cf->empty()) return std::string(*cf);
  // Only a proxy on this computer is believed: anyone else could write these headers.
  if (peer_address_ == "127.0.0.1" || peer_address_ == "::1") {
    std::string a;
    if (auto xff = last_header(headers_, "X-Forwarded-For")) a = bare_address(last_item(*xff));
    if (a.empty())
      if (auto fwd = last_header(headers_, "Forwarded")) a = forwarded_for(*fwd);
    // Each later header is tried only while `a` is empty, which covers both a missing header and
    // one whose value bare_address turned down.
    if (a.empty())
      if (auto real = last_header(headers_, "X-Real-IP")) a = bare_address(trim_blanks(*real));
    if (!a.empty()) return a;
  }
  return peer_address_;
}

bool HttpRequest::proxied() const {
  return header("X-Forwarded-For") || header("Forwarded") || header("X-Real-IP");
}

BodyStatus HttpRequest::read_body(std::size_t limit) {
  // Once a result is remembered, `limit` no longer matters: a later call with another limit gets
  // the same status and the same body().
  if (body_status_) return *body_status_;
  if (!has_body()) return *(body_status_ = BodyStatus::ok);
  // Refusals that read nothing are not remembered: a later call may allow more.
  if (length_invalid_) return BodyStatus::bad_length;
  if (content_length_ && *content_length_ > limit) return BodyStatus::too_large;
  if (!source_) return *(body_status_ = BodyStatus::closed);
  body_status_ = source_->read(limit, body_);
  // Drops what arrived before a failure, so body() never shows part of a body.
  if (*body_status_ != BodyStatus::ok) body_.clear();
  return *body_status_;
}

Json HttpRequest::body_json(std::size_t limit) {
  // Returns before touching the source, so the body stays unread and body_consumed stays false
  // when one was declared. Chunked bodies are always left to read_body.
  if (chunked_ || length_invalid_ || !content_length_ || *content_length_ == 0 ||
      *content_length_ > limit)
    return Json::object();
  if (read_body(limit) != BodyStatus::ok) return Json::object();
  // Measured on the raw text, before the parser builds a value that deep.
  if (json_nesting_depth(body_) > kMaxJsonNesting) return Json::object();
  Json v = Json::parse(body_, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a failed parse gives a discarded value, which is not an object; arrays,
  // numbers and strings take the same way out.
  if (!v.is_object()) return Json::object();
  return v;
}

// A body not yet asked for has no status, which compares unequal to ok. So an unread, refused or
// broken body gives false, as does an invalid length.
bool HttpRequest::body_consumed() const { return !has_body() || body_status_ == BodyStatus::ok; }

// ---------------------------------------------------------------- response

HttpResponse& HttpResponse::header(std::string name, std::string value) {
  if (name.empty() ||
      !std::all_of(name.begin(), name.end(), [](char c) { return is_token_char(c); }))
    throw std::invalid_argument("bad header name: " + name);
  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it. A CR or
  // LF let through would start a new line in the head that response_head writes.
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
  // Taken before `body` is moved on the next line. If a handler changes the body later,
  // response_head still sends the real size for a status with a body.
  r.header("Content-Length", std::to_string(body.size()));
  r.body = std::move(body);
  return r;
}

HttpResponse HttpResponse::json(const Json& value, int status) {
  // The replace handler puts U+FFFD in place of invalid UTF-8; the default one would throw. -1
  // means no line breaks or indentation.
  return json_text(value.dump(-1, ' ', false, Json::error_handler_t::replace), status);
}

HttpResponse HttpResponse::json_text(std::string text, int status) {
  return HttpResponse::text(status, std::move(text), "application/json; charset=utf-8");
}

// ---------------------------------------------------------------- the head of an answer

// The status line and headers of an answer, as they go out.
std::string http_detail::response_head(const HttpResponse& r, bool head_only, bool keep,
                                       int version, const std::string& server_header) {
  // The line says HTTP/1.1 to HTTP/1.0 clients too; `version` only affects the Connection header
  // at the end.
  std::string head =
      "HTTP/1.1 " + std::to_string(r.status) + " " + reason_phrase(r.status) + "\r\n";
  auto add = [&head](std::string_view k, std::string_view v) {
    head.append(k).append(": ").append(v).append("\r\n");
  };
  if (!server_header.empty()) add("Server", server_header);
  add("Date", http_date());
  bool with_body = status_has_body(r.status);
  bool has_length = false;
  for (const auto& [k, v] : r.headers()) {
    // The server owns the framing and the connection's fate.
    if (ascii_iequals(k, "Connection") || ascii_iequals(k, "Transfer-Encoding") ||
        ascii_iequals(k, "Keep-Alive") || ascii_iequals(k, "Date") ||
        (ascii_iequals(k, "Server") && !server_header.empty()))
      continue;
    if (ascii_iequals(k, "Content-Length")) {
      // One Content-Length goes out at most: the first keeps its place among the headers and the
      // rest are dropped. With a 10-byte body, a handler's "99" is sent as 10 for GET but stays 99
      // for HEAD.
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
  // Covers answers whose handler set no length, so the client can tell where the body ends on a
  // kept connection.
  if (!has_length && with_body) add("Content-Length", std::to_string(r.body.size()));
  if (!keep)
    add("Connection", "close");
  else if (version < 11)
    add("Connection", "keep-alive");
  head += "\r\n";
  return head;
}

}  // namespace qv
