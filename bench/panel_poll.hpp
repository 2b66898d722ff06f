#pragma once
// A panel's state poll as shell.js makes it: the versions held from the answers,
// sent back in X-State-Have, the answer taken in gzip.
#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "accounts/password_vault.hpp"
#include "base/json.hpp"
#include "support/raw_http.hpp"
#include "web/admin/admin_api.hpp"
#include "web/front/web_handler.hpp"

namespace qvbench {

inline std::string inflated(const std::string& in) {
  z_stream z{};
  inflateInit2(&z, 15 + 32);
  std::string out;
  std::vector<char> buf(1 << 20);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf.data());
    z.avail_out = static_cast<uInt>(buf.size());
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf.data(), buf.size() - z.avail_out);
  }
  inflateEnd(&z);
  return out;
}

// The admin panel's routes on the server's websites, with a Master Admin
// "boss" / "Master-pw1" (the vault kept for the process).
inline void open_admin_panel() {
  qv::PasswordVault::set_iter(1000);
  auto* vault = new qv::PasswordVault();
  qv::set_vault(vault);
  (void)vault->setup_master("boss", "Master-pw1", "Master-pw1");
  qv::web_register_server_mode({[] { return true; }, [] { return std::string(); },
                                [] { return false; }, [] { return true; }});
  qv::admin_register();
}

// Signs the Master Admin in on the website at `port`: the session's cookie value
// and the answer.
inline std::pair<std::string, qv::Json> admin_sign_in(std::uint16_t port) {
  qvtest::RawHttpClient c(port);
  const std::string body = R"({"username": "boss", "password": "Master-pw1"})";
  auto r = c.request(
      "POST /admin/api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
      "application/json\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body);
  const std::string cookie = r ? r->header("Set-Cookie").value_or("") : "";
  const std::size_t eq = cookie.find('=');
  const std::string token =
      eq == std::string::npos ? "" : cookie.substr(eq + 1, cookie.find(';') - eq - 1);
  return {token, r ? r->json() : qv::Json()};
}

// The versions a panel holds, kept from the answers as shell.js keeps them.
struct Held {
  std::string view, m;
  std::map<std::string, std::string> h;
  std::string header() const {
    if (view.empty()) return "X-State-Have: none\r\n";
    std::string out = "X-State-Have: v=" + view + ";m=" + m;
    for (const auto& [k, v] : h) out += ";" + k + "=" + v;
    return out + "\r\n";
  }
  // False when the text is no versioned answer.
  bool take(const std::string& text) {
    qv::Json got = qv::Json::parse(text, nullptr, false);
    if (!got.is_object() || !got.contains("_q")) return false;
    const qv::Json& q = got["_q"];
    if (q["full"].get<bool>()) h.clear();
    view = q["view"].get<std::string>();
    m = q.value("m", "");
    for (const auto& [k, v] : q["h"].items()) h[k] = v.get<std::string>();
    return true;
  }
};

}  // namespace qvbench
