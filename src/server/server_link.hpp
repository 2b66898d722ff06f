#pragma once
// How the command line reaches the running server: its information file, and one
// JSON request to its website on this computer.
#include <optional>
#include <string>

#include "base/json.hpp"
#include "net/http_client.hpp"

namespace qv {

struct LocalInfo {
  Json info;         // server.json as written; null when there is none
  std::string base;  // "http://127.0.0.1:" and the first listed port; "" when none
};

// Never throws: a missing, unreadable or malformed file, or one without a port,
// gives {null, ""}. The file's order of ports is kept, so the first account's
// website is the one used.
LocalInfo local_info();

// One request with "Content-Type: application/json" (the caller's headers added
// after it, replacing one of the same name): POST with the body's JSON text (ASCII),
// GET without one; 60 s to connect and for each wait for data. An answer with an
// error status gives its JSON body, {} when empty, else {"ok": false, "message":
// "HTTP n"}. A failed connection, a time-out, or a success answer that is not
// JSON throws. `cookies` keeps cookies between calls.
Json http_json(const std::string& url, const std::optional<Json>& body = std::nullopt,
               const HttpHeaders& headers = {}, HttpCookieJar* cookies = nullptr);

}  // namespace qv
