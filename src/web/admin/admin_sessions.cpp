// Staff sign-in to the remote admin panel and the gate in front of its routes.
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <deque>
#include <map>
#include <stdexcept>

#include "accounts/account.hpp"
#include "accounts/account_manager.hpp"
#include "accounts/password_vault.hpp"
#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/digest.hpp"
#include "base/log.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "text/strings.hpp"
#include "web/admin/admin_api.hpp"
#include "web/chat/web_sessions.hpp"
#include "web/front/body_fields.hpp"
#include "web/front/rate_limiter.hpp"
#include "web/front/web_handler.hpp"

namespace qv {

namespace {

using SessionKey = std::pair<std::string, std::string>;  // account id, token hash

// Allocated once and never freed, so a thread still running at exit does not meet a destroyed map.
// Callers hold ADMIN_LOCK while they use the reference.
std::map<SessionKey, AdminSessionPtr>& sessions() {
  static auto* m = new std::map<SessionKey, AdminSessionPtr>;
  return *m;
}

double now_seconds() {
  // The clock's count is divided by 1000 to get seconds with a fraction: 1500 becomes 1.5. Expiry
  // times and the failure burst both use this scale.
  return static_cast<double>(clock_now().time_since_epoch().count()) / 1000.0;
}

std::string random_token(std::size_t bytes) {
  std::string raw(bytes, '\0');
  // A failed generator throws, so no token is ever made from the zero-filled buffer.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("no random bytes");
  return base64url(raw);
}

HttpResponse panel_off(WebHandler& h) {
  return h.send_json(Json{{"ok", false}, {"message", "Admin panel is off"}}, 404);
}

}  // namespace

// Guards the session map and the changing fields of each session. It is not recursive: calling an
// AdminSession getter or setter while holding it would deadlock.
std::mutex& ADMIN_LOCK() {
  static auto* m = new std::mutex;
  return *m;
}

Json AdminSession::user_record() const {
  // Returns a copy made under the lock, because a parallel request with the same cookie may
  // replace the record in admin_auth.
  std::lock_guard lk(ADMIN_LOCK());
  return u;
}
bool AdminSession::revealed() const {
  std::lock_guard lk(ADMIN_LOCK());
  return reveal;
}
void AdminSession::set_reveal(bool on) {
  std::lock_guard lk(ADMIN_LOCK());
  reveal = on;
}
void AdminSession::set_user_record(Json rec) {
  std::lock_guard lk(ADMIN_LOCK());
  u = std::move(rec);
}
std::string AdminSession::password_stamp() const {
  std::lock_guard lk(ADMIN_LOCK());
  return pw_stamp;
}
// admin_auth compares this stamp with the vault's, so a session that should survive a password
// change needs the new stamp set here.
void AdminSession::set_password_stamp(std::string stamp) {
  std::lock_guard lk(ADMIN_LOCK());
  pw_stamp = std::move(stamp);
}

SignInFrom admin_sign_in_from(const WebHandler& h) {
  return h.local_request() ? SignInFrom::web_here : SignInFrom::remote;
}

namespace {

std::mutex& burst_lock() {
  static auto* m = new std::mutex;
  return *m;
}
// Times of recent failures, oldest at the front, which lets old ones be dropped from that end
// alone.
std::deque<double> g_here_fails;  // under burst_lock
bool g_burst_told = false;

// Wrong sign-ins "from this computer" faster than anyone types them are most
// likely outside visitors behind a proxy that rewrites Host and names nobody:
// the owner hears it once, with the way out.
void note_failure_here(double now) {
  bool tell = false;
  {
    std::lock_guard lk(burst_lock());
    g_here_fails.push_back(now);
    // With a window of 10 seconds and now at 100, a failure at 89 is dropped and one at 90 stays.
    while (!g_here_fails.empty() && now - g_here_fails.front() > ADMIN_FAIL_BURST_SECONDS)
      g_here_fails.pop_front();
    // Sets both flags in one go; g_burst_told then keeps later bursts silent until
    // admin_reset_failure_burst clears it.
    if (!g_burst_told && g_here_fails.size() >= ADMIN_FAIL_BURST) tell = g_burst_told = true;
  }
  // Logged after the lock is released, so slow log writing does not hold up other sign-ins.
  if (tell)
    add_log("security",
            "Admin panel: " + std::to_string(ADMIN_FAIL_BURST) + " wrong sign-ins from this " +
                "computer within " + std::to_string(static_cast<int>(ADMIN_FAIL_BURST_SECONDS)) +
                " seconds, faster than a person types. If a reverse proxy forwards outside " +
                "visitors to the website, make it send X-Forwarded-For (or keep the Host " +
                "header): until then they count as this computer.",
            "warn");
}

}  // namespace

void admin_reset_failure_burst() {
  std::lock_guard lk(burst_lock());
  g_here_fails.clear();
  g_burst_told = false;
}

std::size_t admin_session_count() {
  std::lock_guard lk(ADMIN_LOCK());
  // Counts all accounts' sessions, including expired ones that no sign-in has cleared away yet.
  return sessions().size();
}

std::optional<AdminSessionPtr> admin_session_get(std::string_view token, bool* at_cap) {
  if (at_cap) *at_cap = false;
  if (token.empty()) return std::nullopt;
  // The account id is part of the key, so a cookie from one account's website opens nothing on
  // another's. Only the token's hash is kept in memory.
  SessionKey key{current_account().id(), web_token_hash(token)};
  double now = now_seconds();
  std::lock_guard lk(ADMIN_LOCK());
  auto it = sessions().find(key);
  if (it == sessions().end()) return std::nullopt;
  auto& s = *it->second;
  if (s.expires < now) {
    // True only when the session ran to its cap and not when it sat idle. With a cap of 1000 and a
    // slide of 100, use at 950 moves the expiry to 1000, not 1050, and a request at 1001 reports
    // the cap. The expired entry stays in the map so this can still be told.
    if (at_cap) *at_cap = s.expires >= s.cap;
    return std::nullopt;
  }
  // Use keeps a session going, but never past its cap: a stolen cookie kept busy ends too.
  s.expires = std::min(std::max(s.expires, now + ADMIN_SESSION_SLIDE), s.cap);
  // The shared pointer keeps the session alive for this request even if a logout erases it from
  // the map meanwhile.
  return it->second;
}

void admin_sessions_drop_all() {
  const std::string acc_id = current_account().id();
  std::lock_guard lk(ADMIN_LOCK());
  std::erase_if(sessions(), [&](const auto& kv) { return kv.first.first == acc_id; });
}

HttpResponse admin_login(WebHandler& h, const Json& body) {
  if (!admin_available()) return panel_off(h);
  const std::string ip = h.client_ip();
  const std::string rate_key = "admin-login:" + ip;
  // The slot is taken before the slow check, so parallel tries cannot overrun the
  // limit; a right password gives it back: only failures count.
  if (!RATE().allow(rate_key, 10, 600))
    return h.send_json(Json{{"ok", false}, {"message", tr("m_pw_wait", {{"s", 600}})}});
  const SignInFrom from = admin_sign_in_from(h);
  LoginResult r = VAULT().authenticate(field_text(body, "username"), field_text(body, "password"),
                                       "website " + ip, from);
  if (!r.ok) {
    // Failures from elsewhere are left out, since they already carry an address of their own to be
    // limited by.
    if (from == SignInFrom::web_here) note_failure_here(now_seconds());
    return h.send_json(Json{{"ok", false}, {"message", r.message}});
  }
  RATE().take_back(rate_key);
  const std::string token = random_token(32);
  auto s = std::make_shared<AdminSession>();
  double now = now_seconds();
  s->expires = now + ADMIN_SESSION_SECONDS;
  s->cap = now + ADMIN_SESSION_CAP;
  s->csrf = random_token(24);
  s->user = text_of(r.user.value("username", Json()));
  // Remembers which password this session was opened with; once the vault's stamp differs,
  // admin_auth refuses the session.
  s->pw_stamp = VAULT().password_stamp(s->user);
  SessionKey key{current_account().id(), web_token_hash(token)};
  {
    std::lock_guard lk(ADMIN_LOCK());
    // Sessions nobody signed out of would otherwise pile up.
    std::erase_if(sessions(), [&](const auto& kv) { return kv.second->expires < now; });
    // The map gets the hashed key only; the token itself leaves in the cookie below, which lasts
    // until the cap while the shorter sliding expiry is kept here.
    sessions()[key] = s;
  }
  log_activity("Admin panel login: " + s->user + " from " + ip);
  return h.send_json(
      Json{{"ok", true}, {"csrf", s->csrf}}, 200,
      {h.set_cookie("qel_admin", token, static_cast<long long>(ADMIN_SESSION_CAP), "/admin")});
}

void admin_session_end(std::string_view token) {
  if (token.empty()) return;
  SessionKey key{current_account().id(), web_token_hash(token)};
  std::lock_guard lk(ADMIN_LOCK());
  sessions().erase(key);
}

HttpResponse admin_logout(WebHandler& h) {
  // Needs no valid session: a missing or unknown cookie erases nothing and the browser's cookie is
  // cleared all the same. The path must match the one set at sign-in.
  admin_session_end(h.cookie("qel_admin").value_or(""));
  return h.send_json(Json{{"ok", true}}, 200, {h.set_cookie("qel_admin", "", 0, "/admin")});
}

// Returns the session, or null with refusal filled, so callers must test the pointer before moving
// the refusal out.
AdminSessionPtr admin_auth(WebHandler& h, bool csrf, std::optional<HttpResponse>& refusal) {
  if (!admin_available()) {
    refusal = panel_off(h);
    return nullptr;
  }
  bool at_cap = false;
  auto s = admin_session_get(h.cookie("qel_admin").value_or(""), &at_cap);
  if (!s && at_cap) {
    refusal = h.send_json(
        Json{{"ok", false}, {"login", true}, {"message", tr("m_admin_session_cap")}}, 401);
    return nullptr;
  }
  std::optional<Json> rec;
  // The record is read afresh for each request, so a deletion, block, ban or password change takes
  // effect at the next request instead of the next sign-in.
  if (s) rec = VAULT().get((*s)->user);
  if (!s || !rec || truthy(rec->value("blocked", Json())) ||
      stored_int(rec->value("banned_until", Json())) != 0 ||
      VAULT().password_stamp((*s)->user) != (*s)->password_stamp()) {
    refusal = h.send_json(Json{{"ok", false}, {"login", true}}, 401);
    return nullptr;
  }
  (*s)->set_user_record(*rec);
  // Routes that change something pass true; state and media reads pass false. The header must
  // repeat the token handed out at sign-in, which another site's page cannot read.
  if (csrf) {
    const std::string sent = h.request().header_or("X-CSRF-Token");
    if (!equal_constant_time(sent, (*s)->csrf)) {
      refusal = h.send_json(Json{{"ok", false}, {"message", "CSRF"}}, 403);
      return nullptr;
    }
  }
  return *s;
}

Account* admin_target(WebHandler& h, const Json* body) {
  std::string want;
  // A body with fields decides alone: if it lacks "acc", the query is not consulted. An unknown id
  // falls back to the website's own account, then to the current one.
  if (body && body->is_object() && !body->empty())
    want = field_text(*body, "acc");
  else
    want = h.request().query_param("acc").value_or("");
  if (!want.empty())
    if (auto a = ACCOUNTS().get(want)) return a.get();
  if (h.account()) return h.account();
  return static_cast<Account*>(&current_account());
}

// ---- remote window flags

namespace {
std::mutex& remote_lock() {
  static auto* m = new std::mutex;
  return *m;
}
bool g_lock = false;
bool g_rebuild = false;
}  // namespace

void remote_ui(std::string_view flag) {
  std::lock_guard lk(remote_lock());
  // These are flags, not a queue: two rebuild requests before the next take count as one, and an
  // unknown name does nothing.
  if (flag == "lock") g_lock = true;
  if (flag == "rebuild") g_rebuild = true;
}

Json remote_ui_take() {
  std::lock_guard lk(remote_lock());
  Json out{{"lock", g_lock}, {"rebuild", g_rebuild}};
  // Cleared under the same lock as the read, so a flag raised in between cannot be lost.
  g_lock = g_rebuild = false;
  return out;
}

}  // namespace qv
