/*
 * Finds the running server through the file it leaves on disk and exchanges JSON with it over
 * HTTP. local_info turns that file into a loopback base address, and http_json sends one request
 * to a full URL supplied by the caller. Both check nesting depth before parsing, so a text nested
 * too deeply is refused unparsed.
 */
#include "server/server_link.hpp"

#include <chrono>
#include <stdexcept>

#include "base/fileio.hpp"
#include "base/paths.hpp"
#include "base/unicode.hpp"

namespace qv {

LocalInfo local_info() {
  try {
    auto text = read_file_text(paths().SERVER_INFO_FILE);
    if (!text || json_nesting_depth(*text) > 64) return {};
    Json info = Json::parse(*text);
    if (!info.is_object()) return {};
    Json ports = info.contains("ports") ? info["ports"] : Json::object();
    if (!ports.is_object() || ports.empty()) return {};
    // begin() needs the non-empty check above. `ports` is a copy, so `port` stays valid when
    // `info` is moved out below.
    const Json& port = ports.begin().value();
    if (!port.is_number_integer()) return {};
    std::string base = "http://127.0.0.1:" + std::to_string(port.get<long long>());
    return {std::move(info), std::move(base)};
  } catch (...) {
    return {};
  }
}

namespace {

// An answer body as JSON: empty counts as {}; anything else must be UTF-8 JSON.
Json parse_answer(const std::string& body) {
  if (body.empty()) return Json::object();
  if (!is_valid_utf8(body) || json_nesting_depth(body) > 1000)
    throw std::runtime_error("the server's answer is not JSON");
  return Json::parse(body);
}

}  // namespace

Json http_json(const std::string& url, const std::optional<Json>& body, const HttpHeaders& headers,
               HttpCookieJar* cookies) {
  HttpHeaders h{{"Content-Type", "application/json"}};
  // Names match without regard to case: a caller's "content-type" changes the default's value but
  // keeps its spelling, and of two equal names the last wins.
  for (const auto& [name, value] : headers) {
    bool replaced = false;
    for (auto& [n, v] : h)
      if (ascii_iequals(n, name)) {
        v = value;
        replaced = true;
      }
    if (!replaced) h.emplace_back(name, value);
  }
  std::optional<std::string> data;
  // Only an absent body makes a GET; a present JSON null is posted as the text null.
  if (body) data = to_json_text(*body, -1, /*ascii=*/true);
  HttpLimits limits;
  limits.timeout = std::chrono::seconds(60);
  limits.max_body = 50'000'000;
  limits.cookies = cookies;
  HttpReply r = http_send(data ? "POST" : "GET", url, h, data, limits);
  // Error statuses do not throw for a bad body, so callers must inspect the result: a 502 with an
  // HTML page gives "HTTP 502", an empty 500 gives {} without "ok".
  if (r.status >= 400) {
    try {
      return parse_answer(r.body);
    } catch (...) {
      return Json{{"ok", false}, {"message", "HTTP " + std::to_string(r.status)}};
    }
  }
  try {
    return parse_answer(r.body);
  } catch (const std::exception&) {
    throw std::runtime_error("the server's answer is not JSON");
  }
}

}  // namespace qv
