#pragma once
// The admin panel as a client on this computer sees it: sign in, the reveal step,
// actions and the state, over a raw HTTP connection to a started copy.
#include <optional>
#include <string>

#include "accounts/password_vault.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "support/raw_http.hpp"

namespace qvtest {

// Gives the copy at `exe` a staff store with the Master Admin boss / secret1, made
// with a cheap derivation; later derivations are at the real cost again.
inline bool give_master(const std::filesystem::path& exe) {
  qv::init_program_paths(exe);
  qv::PasswordVault::set_iter(1000);
  bool ok;
  {
    qv::PasswordVault store;
    ok = store.setup_master("boss", "secret1", "secret1").ok;
  }
  qv::PasswordVault::set_iter(qv::PasswordVault::DEFAULT_ITER);
  return ok;
}

struct AdminClient {
  std::uint16_t port;
  std::string cookie{}, csrf{};  // empty until sign_in

  std::optional<RawReply> post(const std::string& path, const qv::Json& body,
                               const std::string& headers = {}) const {
    std::string b = body.dump();
    RawHttpClient c(port);
    return c.request("POST " + path +
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                     headers + "Content-Length: " + std::to_string(b.size()) + "\r\n\r\n" + b);
  }
  bool sign_in(const qv::Json& who) {
    auto r = post("/admin/api/login", who);
    if (!r || r->status != 200) return false;
    std::string c = r->header("Set-Cookie").value_or("");
    cookie = "Cookie: " + c.substr(0, c.find(';')) + "\r\n";
    csrf = qv::Json::parse(r->body, nullptr, false).value("csrf", "");
    return !csrf.empty();
  }
  // An action's answer; null when the request got none.
  qv::Json action(const qv::Json& body) const {
    auto r = post("/admin/api/action", body, cookie + "X-CSRF-Token: " + csrf + "\r\n");
    return r ? qv::Json::parse(r->body, nullptr, false) : qv::Json();
  }
  // Signs in and opens the hidden parts (the QR code, the components).
  bool sign_in_and_reveal(const qv::Json& who) {
    if (!sign_in(who)) return false;
    qv::Json reveal = who;
    reveal["action"] = "reveal";
    auto r = post("/admin/api/action", reveal, cookie + "X-CSRF-Token: " + csrf + "\r\n");
    return r && r->status == 200;
  }
  // The state document; null when it was not answered with 200.
  qv::Json state() const {
    RawHttpClient c(port);
    auto s = c.request("GET /admin/api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cookie + "\r\n");
    return s && s->status == 200 ? qv::Json::parse(s->body, nullptr, false) : qv::Json();
  }
};

}  // namespace qvtest
