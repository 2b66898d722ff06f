/*
 * Logs website customers in with a one-time code sent over WhatsApp. The request step checks
 * limits and settings, keeps the code in memory and queues the message; the verify step uses the
 * code up, finds or adds the member, and sets a session cookie. Both steps must arrive at the same
 * account id and normalized digits, since these form the key of a pending code. Later requests go
 * through chat_session, which checks the cookie's session against the current block and member
 * lists. The code maps are touched only under WEB_OTP_LOCK, separately from the database
 * transactions.
 */
#include <openssl/crypto.h>

#include <chrono>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/random.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/chain/verification.hpp"
#include "engine/engine_manager.hpp"
#include "records/identity.hpp"
#include "records/phone.hpp"
#include "records/settings_lookup.hpp"
#include "rules/credits.hpp"
#include "rules/subscriptions.hpp"
#include "shop/outgoing.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"
#include "web/chat/web_chat.hpp"
#include "web/chat/web_sessions.hpp"
#include "web/front/rate_limiter.hpp"
#include "web/sites/web_pages.hpp"

namespace qv {

namespace {

// Guards g_timings, which is handed out and replaced as a whole copy, so a reader never sees half
// of a change.
std::mutex g_timings_mu;
WebChatTimings g_timings;

double now_seconds() {
  return std::chrono::duration<double>(clock_now().time_since_epoch()).count();
}

// Drops everything but 0 to 9, so "123 456" and "123-456" both give "123456".
std::string ascii_only_digits(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// The first member whose mobile number has these digits.
const Json* member_by_digits(const Json& d, const std::string& digits) {
  // The result points into `d`, so it may be used only while that document is held and unchanged;
  // callers copy out what they need later.
  auto users = d.find("registered_users");
  if (users == d.end() || !users->is_array()) return nullptr;
  for (const auto& m : *users) {
    if (!m.is_object()) continue;
    auto mob = m.find("mobile_number");
    if (mob == m.end() || mob->is_null()) continue;
    if (digits_of(text_of(*mob)) == digits) return &m;  // Urdu digits fold as typed ones do
  }
  return nullptr;
}

bool listed_blocked(const Json& d, const std::string& jid) {
  auto list = d.find("web_blocked");
  if (list == d.end() || !list->is_array()) return false;
  for (const auto& j : *list)
    if (j.is_string() && j.get_ref<const std::string&>() == jid) return true;
  return false;
}

HttpResponse refuse(WebHandler& h, std::string_view key) {
  return h.send_json(Json{{"ok", false}, {"message", tr(key)}});
}

// Needs at least two digits, or the last substr would start out of range. "1234567890" with "***"
// gives "+1234***90".
std::string masked(const std::string& digits, std::string_view dots) {
  return "+" + digits.substr(0, 4) + std::string(dots) + digits.substr(digits.size() - 2);
}

std::string country_code() {
  return DB().read([](const Json& d) {
    Json cc = setting(d, "default_country_code");
    return cc.is_null() ? std::string() : text_of(cc);
  });
}

// Records one code to a number that is not a member, or answers false past the
// hour's cap; `warn` is set for the first refusal of each hour.
bool take_new_number_code(const std::string& account, bool& warn) {
  constexpr double kHour = 3600;
  std::lock_guard lk(WEB_OTP_LOCK());
  // A sliding hour: times are appended in order, so the expired ones sit at the front. Refused
  // requests are not recorded and therefore do not prolong the wait.
  NewNumberCodes& c = WEB_NEW_CODES()[account];
  const double now = now_seconds();
  while (!c.sent.empty() && c.sent.front() <= now - kHour) c.sent.pop_front();
  if (c.sent.size() < static_cast<std::size_t>(WEB_NEW_NUMBER_CODES_PER_HOUR)) {
    c.sent.push_back(now);
    return true;
  }
  // After a warning at second 1000, refusals stay silent up to 4599, and one at 4600 warns again.
  warn = c.warned == 0 || c.warned <= now - kHour;
  if (warn) c.warned = now;
  return false;
}

}  // namespace

WebChatTimings web_chat_timings() {
  std::lock_guard lk(g_timings_mu);
  return g_timings;
}
void set_web_chat_timings(const WebChatTimings& t) {
  std::lock_guard lk(g_timings_mu);
  g_timings = t;
}

std::mutex& WEB_OTP_LOCK() {
  // Created on first use and never destroyed, so threads still running at process exit can use it.
  // The two maps below follow the same pattern.
  static auto* m = new std::mutex();
  return *m;
}
std::map<std::pair<std::string, std::string>, PendingLoginCode>& WEB_OTPS() {
  static auto* m = new std::map<std::pair<std::string, std::string>, PendingLoginCode>();
  return *m;
}

std::map<std::string, NewNumberCodes>& WEB_NEW_CODES() {
  static auto* m = new std::map<std::string, NewNumberCodes>();
  return *m;
}

std::optional<Json> web_member(const std::string& jid) {
  return DB().read([&](const Json& d) -> std::optional<Json> {
    auto users = d.find("registered_users");
    if (users == d.end() || !users->is_array()) return std::nullopt;
    for (const auto& m : *users)
      if (m.is_object() && m.value("jid", Json()) == Json(jid)) return m;
    return std::nullopt;
  });
}

bool web_is_blocked(const std::string& jid) {
  return DB().read([&](const Json& d) { return listed_blocked(d, jid); });
}

std::optional<Json> chat_session(WebHandler& h) {
  auto token = h.cookie("qel_web");
  if (!token) return std::nullopt;
  auto s = web_session_get(*token);
  if (!s) return std::nullopt;
  std::string jid = text_of(s->value("jid", Json()));
  // Both lists are read on every call, so a block or a removed member takes effect at the next
  // request even while the session is still stored.
  if (web_is_blocked(jid) || !web_member(jid)) return std::nullopt;
  return s;
}

HttpResponse api_otp_request(WebHandler& h, Json& body) {
  const std::string ip = h.client_ip();
  auto digits = normalize_phone(text_of(body.value("phone", Json())), country_code());
  if (!digits) return refuse(h, "m_bad_number");
  // The address is asked first; when it is refused, the number's own limit is not consulted.
  if (!RATE().allow("otp-ip:" + ip, 6, 600) || !RATE().allow("otp-num:" + *digits, 3, 600))
    return refuse(h, "m_web_otp_wait");
  // The code travels over WhatsApp, so without a connection nothing is stored or queued.
  if (ENGINE().state() != "connected") return refuse(h, "m_web_offline");

  struct Look {
    bool found = false;
    std::string jid;
    bool allow_new = false;
    std::string otp_msg;
    std::string site;
  };
  // One read collects all that is needed as copies, because the member pointer does not outlive
  // the read.
  Look look = DB().read([&](const Json& d) {
    Look l;
    if (const Json* m = member_by_digits(d, *digits)) {
      l.found = true;
      l.jid = text_of(m->value("jid", Json()));
    }
    l.allow_new = truthy(setting(d, "web_allow_new"));
    l.otp_msg = text_of(setting(d, "web_otp_msg"));
    l.site = web_site_name(&d);
    return l;
  });
  if (look.found && web_is_blocked(look.jid)) return refuse(h, "m_web_denied");
  if (!look.found && !look.allow_new) return refuse(h, "m_web_members_only");
  // Runs after the members-only check and skips known members, so only new numbers that may
  // register use up the hourly cap.
  if (bool warn = false; !look.found && !take_new_number_code(current_account().id(), warn)) {
    if (warn)
      add_log("web",
              "Website login codes to new numbers reached " +
                  std::to_string(WEB_NEW_NUMBER_CODES_PER_HOUR) +
                  " this hour; further ones are refused (last from " + ip + ")",
              "warn");
    return refuse(h, "m_web_new_limit");
  }

  // The offset keeps the code at six digits with no leading zero.
  const std::string code = std::to_string(100000 + random_below(900000));
  {
    std::lock_guard lk(WEB_OTP_LOCK());
    auto& otps = WEB_OTPS();
    const double now = now_seconds();
    // Expired codes behave as absent ones; dropping them keeps the map to the live ones.
    std::erase_if(otps, [&](const auto& e) { return e.second.expires < now; });
    // A new request replaces the number's earlier code and sets its tries back to 0, so only the
    // latest code works. The account id in the key keeps the same number apart in different
    // accounts.
    otps[{current_account().id(), *digits}] =
        PendingLoginCode{code, now + web_chat_timings().code_life, 0};
  }
  // The code is stored before its message is queued, so it can be verified as soon as it arrives.
  const std::string text = fill(look.otp_msg, {{"otp", code}, {"site", look.site}});
  DB().tx([&](Json& d) {
    queue_append(d, Json{{"id", "web-" + random_hex(5)},
                         {"jid", phone_jid(*digits)},
                         {"message", text},
                         {"created", now_ms()}});
  });
  add_log("web", "Website login code sent to " + masked(*digits, "***"));
  return h.send_json(Json{{"ok", true}, {"masked", masked(*digits, "\u2022\u2022\u2022")}});
}

HttpResponse api_otp_verify(WebHandler& h, Json& body) {
  auto digits = normalize_phone(text_of(body.value("phone", Json())), country_code());
  // Digits of other scripts are the same digits: phone keyboards in Urdu or Arabic type them.
  const std::string code = ascii_only_digits(ascii_digits(text_of(body.value("code", Json()))));
  if (!digits || code.empty()) return refuse(h, "m_pw_wrong");

  {
    std::lock_guard lk(WEB_OTP_LOCK());
    auto& otps = WEB_OTPS();
    const auto key = std::make_pair(current_account().id(), *digits);
    auto it = otps.find(key);
    if (it == otps.end() || it->second.expires < now_seconds()) {
      // An expired code gets the same answer as one that was never requested.
      if (it != otps.end()) otps.erase(it);
      return refuse(h, "m_web_code_expired");
    }
    // The try is counted before the comparison. Five wrong codes are answered as wrong; the sixth
    // attempt removes the entry and reads as expired, even if its code is right.
    if (++it->second.tries > WEB_OTP_MAX_TRIES) {
      otps.erase(it);
      return refuse(h, "m_web_code_expired");
    }
    const std::string& want = it->second.code;
    // CRYPTO_memcmp compares equal lengths only, hence the size check first. Its running time does
    // not depend on where the codes differ.
    if (want.size() != code.size() || CRYPTO_memcmp(want.data(), code.data(), want.size()) != 0)
      return refuse(h, "m_web_code_wrong");
    // Erased under the same lock as the comparison, so two simultaneous requests cannot both log
    // in with one code.
    otps.erase(it);
  }

  std::optional<std::string> refusal;
  std::string jid, mobile;
  DB().tx([&](Json& d) {
    // Lookup and registration share one transaction, so two logins of one new number cannot add
    // the member twice.
    const Json* m = member_by_digits(d, *digits);
    Json added;
    if (!m) {
      // Asked again because the setting may have changed since the code was sent.
      if (!truthy(setting(d, "web_allow_new"))) {
        refusal = "m_web_members_only";
        return;
      }
      const std::string pj = phone_jid(*digits);
      added = Json{{"jid", pj},
                   {"pn_jid", pj},
                   {"lid", ""},
                   {"mobile_number", "+" + *digits},
                   {"name", next_customer_name(d)},
                   {"registered_at", fmt_datetime()},
                   {"source", "web"},
                   {"wa_name", ""},
                   {"credits", new_member_credits(d)},
                   {"sub_until", new_member_sub(d)}};
      Json& users = d["registered_users"];
      if (!users.is_array()) users = Json::array();
      users.push_back(added);
      bump_stat(d, "registrations");
      if (truthy(setting(d, "sync_contacts"))) queue_contact_sync(d, added);
      log_activity("New member registered from the website: +" + *digits);
      // Points at the local copy, so the lines below read a new and an existing member alike.
      m = &added;
    }
    jid = text_of(m->value("jid", Json()));
    mobile = text_of(m->value("mobile_number", Json()));
    // For a new number this is the first look at the block list; the request step checks it for
    // existing members only.
    if (listed_blocked(d, jid)) refusal = "m_web_denied";
  });
  if (refusal) return refuse(h, *refusal);

  // Reached only with no refusal set, so a refused login creates no session.
  const std::string token = web_session_create(jid, mobile, h.client_ip());
  log_activity("Website login: " + mobile);
  return h.send_json(Json{{"ok", true}}, 200,
                     {h.set_cookie("qel_web", token, WEB_SESSION_SECONDS)});
}

HttpResponse api_logout(WebHandler& h, Json&) {
  // A missing cookie is no error: the answer is ok either way, and the empty cookie with life 0
  // makes the browser forget the old one.
  if (auto token = h.cookie("qel_web")) web_session_drop(*token);
  return h.send_json(Json{{"ok", true}}, 200, {h.set_cookie("qel_web", "", 0)});
}

}  // namespace qv
