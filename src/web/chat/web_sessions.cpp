/*
 * Keeps the login sessions of website customers in the account document, under the hash of their
 * token. Creating a session hands the plain token to the caller once and stores its hash, so later
 * calls must hash the token again to find the record. Reads go through DB().read and changes
 * through DB().tx, while expired records are ignored on reading and removed when the next session
 * is created.
 */
#include "web/chat/web_sessions.hpp"

#include <chrono>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/digest.hpp"
#include "base/random.hpp"
#include "base/values.hpp"
#include "store/database.hpp"

namespace qv {

namespace {

double now_seconds() {
  return std::chrono::duration<double>(clock_now().time_since_epoch()).count();
}

// A record with no readable expiry gives 0, which counts as long expired, so a damaged entry
// cannot log anyone in and is swept out by the next login.
double expires_of(const Json& rec) {
  if (!rec.is_object()) return 0;
  auto it = rec.find("expires");
  return it != rec.end() && it->is_number() ? it->get<double>() : 0;
}

bool live_record(const Json* rec) { return rec && rec->is_object() && !rec->empty(); }

// The pointer leads into the document, so it must not be kept after the read or transaction that
// supplied `d`.
const Json* lookup(const Json& d, const std::string& h) {
  auto map = d.find("web_sessions");
  if (map == d.end() || !map->is_object()) return nullptr;
  auto it = map->find(h);
  return it == map->end() ? nullptr : &*it;
}

// Replaces a missing or wrongly typed map with an empty one, so callers can iterate, insert and
// erase without checking.
Json& sessions_of(Json& d) {
  Json& m = d["web_sessions"];
  if (!m.is_object()) m = Json::object();
  return m;
}

}  // namespace

std::string web_token_hash(std::string_view token) {
  // Changing this prefix would make every stored hash unreachable and so log out all customers.
  std::string input = "qel-web|";
  input += token;
  return sha256_hex(input);
}

std::optional<Json> web_session_get(std::string_view token) {
  if (token.empty()) return std::nullopt;
  const std::string h = web_token_hash(token);
  auto rec = DB().read([&](const Json& d) -> std::optional<Json> {
    const Json* r = lookup(d, h);
    if (!live_record(r)) return std::nullopt;
    // Copied while the document is still held, since the expiry is checked and `hash` added after
    // the read has ended.
    return *r;
  });
  if (!rec || expires_of(*rec) < now_seconds()) return std::nullopt;
  (*rec)["hash"] = h;
  return rec;
}

std::string web_session_create(const std::string& jid, const std::string& phone,
                               const std::string& ip) {
  // 32 bytes are 256 bits; at 6 bits a character that makes the 43 characters of the token.
  const std::string token = base64url(random_bytes(32));
  const std::string h = web_token_hash(token);
  DB().tx([&](Json& d) {
    Json& m = sessions_of(d);
    const double now = now_seconds();
    std::size_t mine = 0;
    // One pass removes expired sessions of all customers and counts the live ones of this
    // customer. erase returns the next entry, so the iterator moves on by itself only when nothing
    // was removed.
    for (auto it = m.begin(); it != m.end();) {
      if (expires_of(*it) < now) {
        it = m.erase(it);
        continue;
      }
      if (it->is_object() && text_of(it->value("jid", Json())) == jid) ++mine;
      ++it;
    }
    // Keep each customer's logins bounded: the oldest (first entered) goes first.
    for (auto it = m.begin(); mine >= WEB_SESSIONS_PER_CUSTOMER && it != m.end();) {
      // Stops one below the limit to leave room for the new session: with 20 live ones, one goes
      // and 19 stay before the insert.
      if (it->is_object() && text_of(it->value("jid", Json())) == jid) {
        it = m.erase(it);
        --mine;
      } else {
        ++it;
      }
    }
    m[h] = Json{{"jid", jid},
                {"phone", phone},
                {"expires", now + static_cast<double>(WEB_SESSION_SECONDS)},
                {"created", fmt_datetime()},
                {"ip", ip}};
  });
  return token;
}

void web_session_touch(const std::string& h) {
  bool due = DB().read([&](const Json& d) {
    const Json* r = lookup(d, h);
    if (!live_record(r)) return false;
    // True once a day or more has passed since the last slide: with a 400-day life, 399 days or
    // fewer must remain.
    return expires_of(*r) - now_seconds() <= static_cast<double>(WEB_SESSION_SECONDS - 86400);
  });
  if (!due) return;
  DB().tx([&](Json& d) {
    auto map = d.find("web_sessions");
    if (map == d.end() || !map->is_object()) return;
    // Looked up again because the session may have been dropped since the read above; it must not
    // come back to life here.
    auto it = map->find(h);
    if (it == map->end() || !it->is_object()) return;
    (*it)["expires"] = now_seconds() + static_cast<double>(WEB_SESSION_SECONDS);
    (*it)["last_seen"] = fmt_datetime();
  });
}

void web_session_drop(std::string_view token) {
  if (token.empty()) return;
  const std::string h = web_token_hash(token);
  DB().tx([&](Json& d) { sessions_of(d).erase(h); });
}

void web_sessions_drop_customer(Json& d, std::string_view jid) {
  Json& m = sessions_of(d);
  for (auto it = m.begin(); it != m.end();) {
    // Compares the whole jid, and keeps entries that are not objects.
    if (it->is_object() && text_of(it->value("jid", Json())) == jid)
      it = m.erase(it);
    else
      ++it;
  }
}

}  // namespace qv
