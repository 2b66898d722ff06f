#include "net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "base/unicode.hpp"
#include "base/values.hpp"
#include "net/curl_options.hpp"

namespace qv {

const std::string* find_header(const HttpHeaders& h, std::string_view name) {
  for (const auto& [k, v] : h)
    if (ascii_iequals(k, name)) return &v;
  return nullptr;
}

std::string percent_encode(std::string_view v, std::string_view keep, bool plus_for_space) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(v.size() * 3);
  for (unsigned char c : v) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || (c && keep.find(static_cast<char>(c)) != keep.npos)) {
      out += static_cast<char>(c);
    } else if (c == ' ' && plus_for_space) {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

void ensure_curl() {
  static CurlGlobal once;  // thread-safe start before the first handle
  (void)once;
}

namespace {

// Header values go out as ISO-8859-1; anything that cannot, or that would end
// the header line, stops the request.
std::string header_bytes(const std::string& name, const std::string& value) {
  std::string out;
  out.reserve(value.size());
  std::size_t pos = 0;
  while (pos < value.size()) {
    char32_t cp = next_code_point(value, pos);
    if (cp == '\r' || cp == '\n' || cp == 0)
      throw HttpFailure("header " + name + " holds a line break or a NUL character");
    if (cp > 0xFF || cp == kReplacementChar)
      throw HttpFailure("header " + name + " holds a character outside ISO-8859-1");
    out += static_cast<char>(cp);
  }
  return out;
}

struct Transfer {
  HttpReply* answer = nullptr;
  std::size_t cap = 0;
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t len = size * n;
  std::string& body = t->answer->body;
  std::size_t room = t->cap - std::min(t->cap, body.size());
  if (len > room) {
    body.append(data, room);
    t->answer->capped = true;
    return 0;  // ends the transfer; what was read is the answer
  }
  body.append(data, len);
  return len;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {  // a new answer (after 1xx): start over
    t->answer->content_type.clear();
    t->answer->location.clear();
    std::string status = trim(line);
    std::size_t sp = status.find(' ');
    sp = sp == std::string::npos ? sp : status.find(' ', sp + 1);
    t->answer->reason = sp == std::string::npos ? std::string() : trim(status.substr(sp + 1));
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view name = line.substr(0, colon);
    std::string value = trim(line.substr(colon + 1));
    if (ascii_iequals(name, "content-type")) t->answer->content_type = value;
    if (ascii_iequals(name, "location")) t->answer->location = value;
  }
  return size * n;
}

// The description of a curl failure, with nothing of the request in it.
std::string failure_text(CURLcode rc, const char* errbuf, const HttpLimits& limits) {
  if (rc == CURLE_OPERATION_TIMEDOUT)
    return "timed out (no data for " + std::to_string(limits.timeout.count()) + " ms)";
  return curl_failure_text(rc, errbuf);
}

}  // namespace

HttpCookieJar::HttpCookieJar() {
  ensure_curl();
  CURLSH* sh = curl_share_init();
  if (!sh) throw HttpFailure("could not start a cookie store");
  curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  share_ = sh;
}

HttpCookieJar::~HttpCookieJar() { curl_share_cleanup(static_cast<CURLSH*>(share_)); }

void curl_common_options(CURL* c, const std::string& url, const HttpLimits& limits) {
  long wait_s = std::max<long>(1, static_cast<long>((limits.timeout.count() + 999) / 1000));
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);  // the address is sent as written
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.timeout.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);  // no byte for the whole wait: give up
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, wait_s);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!limits.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, limits.ca_file.c_str());
  if (limits.total.count() > 0)
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
  if (limits.no_proxy) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
}

CurlHeaderList curl_header_list(const HttpHeaders& headers) {
  CurlHeaderList list(nullptr, &curl_slist_free_all);
  auto add = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next) throw HttpFailure("out of memory");
    (void)list.release();
    list.reset(next);
  };
  for (const auto& [name, value] : headers) {
    std::string v = header_bytes(name, value);
    add(v.empty() ? name + ";" : name + ": " + v);  // "Name;" sends the header empty
  }
  if (!find_header(headers, "Accept-Encoding")) add("Accept-Encoding: identity");
  if (!find_header(headers, "Expect")) add("Expect:");
  return list;
}

std::string curl_failure_text(CURLcode rc, const char* errbuf) {
  if (!errbuf || !*errbuf) return curl_easy_strerror(rc);
  std::string msg = trim(errbuf);
  static constexpr std::string_view kAfter = " after ";
  for (std::size_t at = msg.find(kAfter); at != std::string::npos; at = msg.find(kAfter, at + 1)) {
    std::size_t end = at + kAfter.size();
    while (end < msg.size() && msg[end] >= '0' && msg[end] <= '9') ++end;
    const bool unit = msg.compare(end, 3, " ms") == 0 &&
                      (end + 3 == msg.size() || msg[end + 3] == ':' || msg[end + 3] == ',');
    if (end > at + kAfter.size() && unit) {
      msg.erase(at, end + 3 - at);
      break;
    }
  }
  return msg;
}

HttpReply http_send(const std::string& method, const std::string& url, const HttpHeaders& headers,
                    const std::optional<std::string>& body, const HttpLimits& limits) {
  ensure_curl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
  if (!h) throw HttpFailure("could not start a request");
  CurlHeaderList list = curl_header_list(headers);

  HttpReply answer;
  Transfer t{&answer, limits.max_body};
  char errbuf[CURL_ERROR_SIZE] = {0};
  CURL* c = h.get();
  curl_common_options(c, url, limits);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  CurlHeaderList pins(nullptr, &curl_slist_free_all);
  for (const auto& entry : limits.pinned) {
    curl_slist* next = curl_slist_append(pins.get(), entry.c_str());
    if (!next) throw HttpFailure("out of memory");
    (void)pins.release();
    pins.reset(next);
  }
  if (pins) curl_easy_setopt(c, CURLOPT_RESOLVE, pins.get());
  if (limits.cookies) {
    curl_easy_setopt(c, CURLOPT_SHARE, static_cast<CURLSH*>(limits.cookies->share()));
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");  // the cookie engine on, no file read
  }
  if (method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(body ? body->size() : 0));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body ? body->data() : "");
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && answer.capped))
    throw HttpFailure(failure_text(rc, errbuf, limits));
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

std::string resolve_url(const std::string& base, const std::string& ref) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return {};
  if (curl_url_set(u.get(), CURLUPART_URL, ref.c_str(), 0) != CURLUE_OK) return {};
  char* out = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK) return {};
  std::string r = out;
  curl_free(out);
  return r;
}

}  // namespace qv
