#include "rules/http_rules.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <set>

#include "base/json_path.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/regex.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "net/http_client.hpp"
#include "records/faq_record.hpp"
#include "records/settings_lookup.hpp"
#include "rules/rule_tree.hpp"

namespace qv {

HttpStatusError::HttpStatusError(int status)
    : std::runtime_error("server answered " + std::to_string(status)), status_(status) {}

namespace {

// Setting a header replaces one of the same name (letter case ignored) in place.
void set_header(HttpHeaders& h, std::string_view name, std::string value) {
  for (auto& [k, v] : h)
    if (ascii_iequals(k, name)) {
      k = name;
      v = std::move(value);
      return;
    }
  h.emplace_back(name, std::move(value));
}

void drop_header(HttpHeaders& h, std::string_view name) {
  std::erase_if(h, [&](const auto& kv) { return ascii_iequals(kv.first, name); });
}

// Every "{query}" of a request field, taken as a placeholder like any other.
std::string with_query(std::string_view text, const std::string& v) {
  return fill(text, {{"query", v}});
}

// HTTP token characters, 1 to 80 of them.
bool is_header_name(std::string_view n) {
  static constexpr std::string_view kExtra = "!#$%&'*+-.^_|~`";
  if (n.empty() || n.size() > 80) return false;
  return std::all_of(n.begin(), n.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           kExtra.find(c) != std::string_view::npos;
  });
}

// ---- sending -------------------------------------------------------------

using CurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// What of a URL decides whether credentials may follow a redirect to it.
struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

std::string url_part(CURLU* u, CURLUPart part, unsigned flags = 0) {
  char* p = nullptr;
  if (curl_url_get(u, part, &p, flags) != CURLUE_OK || !p) return {};
  std::string s(p);
  curl_free(p);
  return s;
}

// Checks a URL before anything is sent. Only http and https; no blanks or
// control characters anywhere, and no non-ASCII characters outside the host.
Origin check_url(const std::string& url) {
  auto sep = url.find("://");
  std::string scheme = sep == std::string::npos ? std::string() : ascii_lower(url.substr(0, sep));
  if (scheme != "http" && scheme != "https")
    throw HttpFailure("only http and https addresses can be requested");
  std::size_t host_end = url.find_first_of("/?#", sep + 3);
  if (host_end == std::string::npos) host_end = url.size();
  if (host_end == sep + 3) throw HttpFailure("the address has no host");
  for (std::size_t i = 0; i < url.size(); ++i) {
    auto c = static_cast<unsigned char>(url[i]);
    if (c <= 0x20 || c == 0x7F) throw HttpFailure("the address holds blanks or control characters");
    if (c >= 0x80 && (i < sep + 3 || i >= host_end))
      throw HttpFailure("the address holds non-ASCII characters outside its host name");
  }
  CurlUrl u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    throw HttpFailure("the address is malformed");
  Origin o{scheme, ascii_lower(url_part(u.get(), CURLUPART_HOST)),
           url_part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  if (o.host.empty()) throw HttpFailure("the address has no host");
  return o;
}

// A redirect's Location resolved against the address that gave it.
std::optional<std::string> resolve_location(const std::string& base, const std::string& loc) {
  CurlUrl u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return {};
  if (curl_url_set(u.get(), CURLUPART_URL, loc.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return {};
  curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
  std::string out = url_part(u.get(), CURLUPART_URL, CURLU_NON_SUPPORT_SCHEME);
  if (out.empty()) return {};
  return out;
}

bool is_ip_literal(const std::string& host) {
  in6_addr v6{};
  in_addr v4{};
  std::string h = host;
  if (h.size() > 1 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  return ::inet_pton(AF_INET, h.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, h.c_str(), &v6) == 1;
}

// The numeric addresses a host resolves to (a literal gives itself).
std::vector<std::string> addresses_of(const Origin& o, const HttpRuleLimits& limits) {
  std::string host = o.host;
  if (host.size() > 1 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (limits.resolve && !is_ip_literal(host)) return limits.resolve(host);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<std::string> out;
  if (::getaddrinfo(host.c_str(), o.port.c_str(), &hints, &found) != 0) return out;
  for (addrinfo* a = found; a; a = a->ai_next) {
    char buf[NI_MAXHOST];
    if (::getnameinfo(a->ai_addr, a->ai_addrlen, buf, sizeof buf, nullptr, 0, NI_NUMERICHOST) ==
            0 &&
        std::find(out.begin(), out.end(), buf) == out.end())
      out.emplace_back(buf);
  }
  ::freeaddrinfo(found);
  return out;
}

// ---- decoding ------------------------------------------------------------

std::string charset_of(const std::string& content_type) {
  std::size_t at = content_type.find(';');
  while (at != std::string::npos) {
    std::size_t next = content_type.find(';', at + 1);
    std::string param =
        content_type.substr(at + 1, next == std::string::npos ? next : next - at - 1);
    if (auto eq = param.find('=');
        eq != std::string::npos && ascii_lower(trim(param.substr(0, eq))) == "charset") {
      std::string v = trim(param.substr(eq + 1));
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      v = ascii_lower(trim(v));
      if (!v.empty()) return v;
    }
    at = next;
  }
  return "utf-8";
}

// Undecodable bytes become U+FFFD, also in converters whose own substitute is U+001A.
void to_u_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                      UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  *err = U_ZERO_ERROR;
  static const UChar kFffd = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &kFffd, 1, 0, err);
}

std::string decode_body(const std::string& bytes, const std::string& charset) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> cnv(ucnv_open(charset.c_str(), &err),
                                                         &ucnv_close);
  if (U_FAILURE(err) || !cnv)
    throw HttpFailure("unknown character set \"" + cut_chars(charset, 40) + "\"");
  ucnv_setToUCallBack(cnv.get(), &to_u_replacement, nullptr, nullptr, nullptr, &err);
  std::u16string wide;
  std::vector<UChar> chunk(64 * 1024);
  const char* src = bytes.data();
  const char* src_end = src + bytes.size();
  do {  // a byte may give more than one UTF-16 unit: convert in chunks
    err = U_ZERO_ERROR;
    UChar* dst = chunk.data();
    ucnv_toUnicode(cnv.get(), &dst, chunk.data() + chunk.size(), &src, src_end, nullptr, true,
                   &err);
    wide.append(reinterpret_cast<const char16_t*>(chunk.data()), dst - chunk.data());
  } while (err == U_BUFFER_OVERFLOW_ERROR);
  if (U_FAILURE(err)) throw HttpFailure("the answer could not be decoded");
  std::string out(wide.size() * 3, '\0');
  int32_t len = 0;
  err = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len,
                     reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()),
                     0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) throw HttpFailure("the answer could not be decoded");
  out.resize(len);
  return out;
}

bool is_followed(long status, const std::string& method) {
  if (status == 301 || status == 302 || status == 303) return true;
  return status == 307 && method == "GET";
}

// ---- replies ---------------------------------------------------------------

// Answers nested deeper than this are taken as text: nothing downstream may
// recurse without bound on what an outside server sends.
constexpr int kMaxJsonDepth = 200;

// The answer as one JSON value; null when it is none, not JSON or too deep.
Json parse_answer(const std::string& text) {
  if (json_nesting_depth(text) > kMaxJsonDepth) return nullptr;
  Json v = Json::parse(text, nullptr, false);
  return v.is_discarded() ? Json() : v;
}

std::string pretty(const Json& v) { return v.dump(1, ' ', false, Json::error_handler_t::replace); }

// Comma-separated pieces, trimmed, empty ones dropped.
std::vector<std::string> comma_list(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    std::string piece = trim(text.substr(start, end == std::string::npos ? end : end - start));
    if (!piece.empty()) out.push_back(std::move(piece));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// The result of an answer by the rule's mode; empty when it has none.
std::string answer_result(const Json& faq, const std::string& mode, const std::string& text) {
  Json value = parse_answer(text);
  bool structured = value.is_object() || value.is_array();
  if (mode == "json") {
    std::vector<std::pair<std::string, std::string>> found;
    if (!value.is_null())
      for (const std::string& key : comma_list(rule_field(faq, "json_key")))
        if (const Json* hit = resolve_json_path(value, key))
          if (auto shown = format_api_value(hit)) found.emplace_back(key, std::move(*shown));
    if (found.size() == 1) return found.front().second;
    std::string lines;
    for (const auto& [key, shown] : found)
      lines += (lines.empty() ? "*" : "\n*") + key + ":* " + shown;
    return lines;
  }
  if (mode == "match") {
    std::string hay = to_lower(text);
    bool hit = false;
    for (const std::string& word : comma_list(rule_field(faq, "http_match")))
      if (hay.find(to_lower(word)) != std::string::npos) hit = true;
    if (!hit) return {};
    return cut_chars(structured ? pretty(value) : html_to_text(text), 1500);
  }
  if (structured) return cut_chars(pretty(value), 3000);
  if (!value.is_null()) return format_api_value(value).value_or("");
  return cut_chars(html_to_text(text), 3000);
}

// The type of a rule's request body, from its body kind.
std::string body_content_type(const Json& faq) {
  std::string type = rule_field(faq, "http_body_type");
  if (type.empty() || type == "json") return "application/json";
  if (type == "form") return "application/x-www-form-urlencoded";
  return "text/plain; charset=utf-8";
}

// The entry that holds a host name to `addresses` (none for a numeric host).
std::vector<std::string> pins_of(const Origin& o, const std::vector<std::string>& addresses) {
  if (is_ip_literal(o.host)) return {};
  std::string pin = o.host + ":" + o.port + ":";
  for (std::size_t i = 0; i < addresses.size(); ++i)
    pin += (i ? "," : "") +
           (addresses[i].find(':') != std::string::npos ? "[" + addresses[i] + "]" : addresses[i]);
  return {std::move(pin)};
}

// The headers the client sends of itself, before the rule's own: what every
// request carries and, for a body, its type.
HttpHeaders client_headers(const Json& faq, bool with_body) {
  HttpHeaders h;
  set_header(h, "User-Agent", std::string(APP_NAME) + "/" + APP_VERSION);
  set_header(h, "Accept", "application/json, text/plain, */*");
  if (with_body) set_header(h, "Content-Type", body_content_type(faq));
  return h;
}

}  // namespace

std::string url_quote(std::string_view v) { return percent_encode(v); }
std::string form_quote(std::string_view v) { return percent_encode(v, {}, true); }

std::string json_string_inside(std::string_view v) {
  std::string out;
  append_json_string_inside(out, v, true);
  return out;
}

HttpRuleClient::HttpRuleClient(HttpRuleLimits limits) : limits_(std::move(limits)) {}

HttpRuleRequest HttpRuleClient::build(const Json& faq,
                                      const std::optional<std::string>& value) const {
  const std::string v = value.value_or("");
  HttpRuleRequest req;
  req.url = with_query(rule_field(faq, "target_url"), url_quote(v));

  const bool post = rule_source(faq) == "post";
  req.headers = client_headers(faq, false);
  const Json& fixed = member_or_null(faq, "http_headers");
  for (const auto& [key, name] : HTTP_HEADER_FIELDS) {
    std::string text = trim(rule_field(fixed, key));
    if (!text.empty()) set_header(req.headers, name, with_query(text, v));
  }
  std::string custom = rule_field(faq, "http_custom_headers");
  std::size_t start = 0;
  while (start <= custom.size()) {
    std::size_t end = custom.find_first_of("\r\n", start);
    std::string line = custom.substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? custom.size() + 1 : end + 1;
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = trim(line.substr(0, colon));
    if (!is_header_name(name)) continue;
    set_header(req.headers, name, with_query(trim(line.substr(colon + 1)), v));
  }

  if (post) {
    std::string type = rule_field(faq, "http_body_type");
    std::string body = rule_field(faq, "http_body");
    if (type.empty() || type == "json")
      body = with_query(body, json_string_inside(v));
    else if (type == "form")
      body = with_query(body, form_quote(v));
    else
      body = with_query(body, v);
    if (!find_header(req.headers, "Content-Type"))
      set_header(req.headers, "Content-Type", body_content_type(faq));
    req.body = std::move(body);
  }
  return req;
}

bool internal_address(const std::string& ip) {
  in_addr v4{};
  in6_addr v6{};
  std::uint32_t a = 0;
  const auto v4_at = [](const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
  };
  if (::inet_pton(AF_INET, ip.c_str(), &v4) == 1) {
    a = ntohl(v4.s_addr);
  } else if (::inet_pton(AF_INET6, ip.c_str(), &v6) == 1) {
    const unsigned char* b = v6.s6_addr;
    const auto zeros = [b](int from, int to) {
      return std::all_of(b + from, b + to, [](unsigned char c) { return c == 0; });
    };
    static constexpr unsigned char kNat64[12] = {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
    // Forms that carry an IPv4 address reach it, so they are judged by it: mapped
    // (::ffff:0:0/96), compatible (::/96), NAT64 (64:ff9b::/96) and 6to4 (2002::/16).
    if (zeros(0, 10) && b[10] == 0xff && b[11] == 0xff) {
      a = v4_at(b + 12);
    } else if (zeros(0, 12)) {
      a = v4_at(b + 12);
      if (a <= 1) return true;  // :: and ::1
    } else if (std::equal(b, b + 12, kNat64)) {
      a = v4_at(b + 12);
    } else if (b[0] == 0x20 && b[1] == 0x02) {
      a = v4_at(b + 2);
    } else {
      if ((b[0] & 0xfe) == 0xfc) return true;                  // fc00::/7 unique local
      if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return true;  // fe80::/10 link-local
      if (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) return true;  // fec0::/10 old site-local
      if (b[0] == 0xff) return true;                           // ff00::/8 multicast
      return false;
    }
  } else {
    return true;
  }
  auto in = [a](std::uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
  return in(0x00000000, 8) || in(0x7f000000, 8) || in(0x0a000000, 8) || in(0xac100000, 12) ||
         in(0xc0a80000, 16) || in(0xa9fe0000, 16) || in(0x64400000, 10) ||
         in(0xc6120000, 15) ||                    // 198.18/15, benchmarking: inside networks use it
         in(0xe0000000, 4) || in(0xf0000000, 4);  // multicast, reserved and broadcast
}

HttpRuleAnswer HttpRuleClient::fetch(const Json& faq,
                                     const std::optional<std::string>& value) const {
  HttpRuleRequest req = build(faq, value);
  std::string method = rule_source(faq) == "post" ? "POST" : "GET";
  std::string url = req.url;
  Origin origin = check_url(url);
  std::set<std::pair<std::string, std::string>> visited{{method, url}};
  const auto internal = [this](const std::string& ip) {
    return limits_.internal ? limits_.internal(ip) : internal_address(ip);
  };
  // Decided once, from every address the rule's host has at its first request, which
  // goes to those addresses only: a name server that later answers otherwise cannot
  // turn a public API into a way inside. Only a host wholly inside (the owner's own
  // office API) may send its requests on to internal addresses.
  const std::vector<std::string> own = addresses_of(origin, limits_);
  if (own.empty()) throw HttpFailure("the address could not be resolved");
  const bool inward_ok = std::all_of(own.begin(), own.end(), internal);
  HttpLimits hop = limits_;
  hop.pinned = pins_of(origin, own);
  for (int redirects = 0;; ++redirects) {
    HttpReply a = http_send(method, url, req.headers, req.body, hop);
    if (a.status >= 200 && a.status <= 299)
      return {static_cast<int>(a.status), decode_body(a.body, charset_of(a.content_type))};
    if (!is_followed(a.status, method) || a.location.empty() || redirects >= limits_.max_redirects)
      throw HttpStatusError(static_cast<int>(a.status));
    std::optional<std::string> next = resolve_location(url, a.location);
    if (!next) throw HttpFailure("the redirect address is malformed");
    Origin next_origin = check_url(*next);
    // Each hop is checked and the request held to the addresses checked.
    const auto addresses = addresses_of(next_origin, limits_);
    if (addresses.empty()) throw HttpFailure("the redirect address could not be resolved");
    if (!inward_ok && std::any_of(addresses.begin(), addresses.end(), internal))
      throw HttpFailure("a redirect to a local or private address is not followed");
    hop.pinned = pins_of(next_origin, addresses);
    if (method == "POST") {  // 301/302/303 after a POST: repeated as a GET without body
      method = "GET";
      req.body.reset();
      drop_header(req.headers, "Content-Type");
    }
    // Every header the owner set may carry a credential (an API key, a proxy
    // login): none of them follows the request to another server.
    if (!(next_origin == origin)) req.headers = client_headers(faq, req.body.has_value());
    if (!visited.insert({method, *next}).second) throw HttpStatusError(static_cast<int>(a.status));
    url = std::move(*next);
    origin = std::move(next_origin);
  }
}

RuleLookup HttpRuleClient::rule_result(const Json& d, const Json& faq,
                                       const std::optional<std::string>& value) const {
  const std::string answer = rule_field(faq, "answer");
  HttpRuleAnswer got;
  std::string failure;
  try {
    got = fetch(faq, value);
  } catch (const HttpStatusError& e) {
    failure = "': server answered " + std::to_string(e.status());
  } catch (const std::exception& e) {
    failure = std::string("' failed: ") + e.what();
  }
  if (!failure.empty()) {
    add_log("http", to_upper(rule_source(faq)) + " rule '" + rule_field(faq, "question") + failure,
            "error");
    std::string head = trim(fill(answer, {{"result", ""}}));
    std::string error_text = text_of(setting(d, "api_error_msg"));
    return {trim(head.empty() ? error_text : head + "\n\n" + error_text), false, ""};
  }

  std::string mode = rule_field(faq, "http_mode");
  if (mode.empty()) mode = "full";
  std::string result = answer_result(faq, mode, got.text);
  if (result.empty())
    return {fill(text_of(setting(d, "http_no_match_msg")), {{"value", value.value_or("")}}), false,
            std::move(got.text)};

  std::string reply;
  if (answer.find("{result}") != std::string::npos)
    reply = fill(answer, {{"result", result}});
  else if (mode == "match" && !trim(answer).empty())
    reply = answer;
  else if (!trim(answer).empty())
    reply = trim(answer + "\n\n" + result);
  else
    reply = trim(result);
  return {std::move(reply), true, std::move(got.text)};
}

std::string html_to_text(std::string_view text) {
  static const Regex& kHtml = Regex::cached(R"((?i)<(?:html|body|div|p|span|table)\b)");
  if (text.find('<') == std::string_view::npos || text.find('>') == std::string_view::npos ||
      !kHtml.found_in(text))
    return trim(text);
  static const Regex& kScript = Regex::cached(R"((?is)<(script|style)\b.*?</\1>)");
  static const Regex& kBreak = Regex::cached(R"(<br\s*/?>|</p>|</div>|</tr>)");
  static const Regex& kTag = Regex::cached(R"(<[^>]+>)");
  static const Regex& kBlanks = Regex::cached(R"([ \t]+)");
  static const Regex& kBlankLines = Regex::cached(R"(\n\s*\n+)");
  std::string t = kScript.replace(text, " ");
  t = kBreak.replace(t, "\n");
  t = kTag.replace(t, " ");
  t = kBlanks.replace(t, " ");
  t = kBlankLines.replace(t, "\n");
  return trim(t);
}

HttpRuleClient& HTTP_RULES() {
  static auto* client = new HttpRuleClient();  // used by detached threads: never destroyed
  return *client;
}

}  // namespace qv
