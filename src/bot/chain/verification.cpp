/*
 * Registers a new customer by a one-time code. Each chat has an entry in `pending_verifications`
 * that moves from awaiting_phone to awaiting_otp and is removed once the member record is written;
 * expiry, too many wrong tries or a failed delivery send it back to awaiting_phone. Beside these
 * stored entries, OtpGuard counts in memory the codes issued per phone number and the wrong codes
 * per chat within a sliding window. Those counts outlive a reset of the entry, so starting over
 * does not clear them.
 */
#include "bot/chain/verification.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/regex.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/whole_number.hpp"
#include "bot/menu/menu_util.hpp"
#include "records/identity.hpp"
#include "records/phone.hpp"
#include "rules/credits.hpp"
#include "rules/subscriptions.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

// The guard's full clean-up walks both maps, so it runs only on every 256th counted call.
constexpr std::size_t kSweepEvery = 256;

// A fresh entry waiting for the phone number.
Json awaiting_phone(std::int64_t now, const std::string& name) {
  return Json{{"step", "awaiting_phone"}, {"created", now}, {"name", name}};
}

// The write path to the pending entries: it creates the map, or replaces a value of the wrong
// type, so callers can assign by chat id straight away. Lookups go through the const view instead
// and change nothing.
Json* pending_slot(Json& d) {
  Json& pv = d["pending_verifications"];
  if (!pv.is_object()) pv = Json::object();
  return &pv;
}

// The code: 1000 plus a uniform draw below 9000 from the system's secure source.
std::string new_code() {
  constexpr std::uint32_t kSpan = 9000;
  // The largest multiple of 9000 that fits, 4294962000. Draws at or above it are thrown away and
  // repeated, because they would make the lowest remainders slightly more likely. An accepted draw
  // of 12345 gives 1000 + 3345 = 4345.
  constexpr std::uint32_t kLimit = UINT32_MAX - UINT32_MAX % kSpan;  // no modulo bias
  for (;;) {
    std::uint32_t v = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
      throw std::runtime_error("no random numbers for a one-time code");
    if (v < kLimit) return std::to_string(1000 + v % kSpan);
  }
}

// CRYPTO_memcmp takes the same time wherever the codes differ. It reads the same length from both
// sides, so the sizes must be equal first. An empty stored code matches nothing, which covers an
// entry without one.
bool same_code(const std::string& typed, const std::string& code) {
  if (code.empty() || typed.size() != code.size()) return false;
  return CRYPTO_memcmp(typed.data(), code.data(), code.size()) == 0;
}

// Lets a code typed with gaps count: "12 34" becomes "1234". It works on code points, so spaces
// outside ASCII are handled without breaking multi-byte characters.
std::string without_spaces(std::string_view s) {
  std::string out;
  for_each_code_point(s, [&](char32_t cp) {
    if (!is_space(cp)) append_utf8(out, cp);
  });
  return out;
}

ReplyResult one(Json action) {
  ReplyResult r;
  r.actions.push_back(std::move(action));
  return r;
}

}  // namespace

// ---- guard --------------------------------------------------------------------

OtpGuard::OtpGuard(OtpLimits limits) : limits_(limits) {}

// Drops the times that have left the window and returns the rest, oldest first; a time exactly
// window_ms old is already out. An unknown key gets an empty list. The caller must hold mu_, and
// must sweep before taking the reference, since sweep can erase the entry it points to.
OtpGuard::Times& OtpGuard::fresh(std::unordered_map<std::string, Times>& map,
                                 const std::string& key, std::int64_t now) {
  Times& t = map[key];
  while (!t.empty() && now - t.front() >= limits_.window_ms) t.pop_front();
  return t;
}

// Removes keys that have no time left in the window; without it every number and chat ever seen
// would stay in memory. The caller must hold mu_.
void OtpGuard::sweep(std::int64_t now) {
  if (++calls_ % kSweepEvery != 0) return;
  for (auto* map : {&codes_, &wrong_}) {
    for (auto it = map->begin(); it != map->end();) {
      while (!it->second.empty() && now - it->second.front() >= limits_.window_ms)
        it->second.pop_front();
      if (it->second.empty()) {
        // The "already told" mark goes with its key, so a later block of the same key is reported
        // again.
        told_.erase(it->first);
        it = map->erase(it);
      } else {
        ++it;
      }
    }
  }
}

bool OtpGuard::take_code(const std::string& phone, std::int64_t now) {
  std::lock_guard g(mu_);
  sweep(now);
  Times& t = fresh(codes_, phone, now);
  // A refused request is not recorded, so asking again and again does not lengthen the wait. The
  // floor of 1 means that a limit of zero still lets one code through.
  if (t.size() >= static_cast<std::size_t>(std::max(1, limits_.codes_per_number))) return false;
  t.push_back(now);
  told_.erase(phone);
  return true;
}

void OtpGuard::note_wrong(const std::string& sender, std::int64_t now) {
  std::lock_guard g(mu_);
  sweep(now);
  fresh(wrong_, sender, now).push_back(now);
}

// Returns the milliseconds until this chat may try a code again, or 0 if it may now. Falling below
// the limit also clears the "already told" mark, so the next block is logged afresh.
std::int64_t OtpGuard::wrong_wait(const std::string& sender, std::int64_t now) {
  std::lock_guard g(mu_);
  Times& t = fresh(wrong_, sender, now);
  if (t.size() < static_cast<std::size_t>(std::max(1, limits_.wrong_per_sender))) {
    told_.erase(sender);
    return 0;
  }
  // Free again once enough of the window's wrong codes have aged out.
  const std::size_t over = t.size() - static_cast<std::size_t>(limits_.wrong_per_sender);
  // With a limit of 3, a 60 s window and wrong codes at 0, 10 and 20 s, a call at 30 s has over =
  // 0 and waits 0 + 60 - 30 = 30 s. A fourth code in the window would make the second time decide
  // instead.
  return std::max<std::int64_t>(1, t[over] + limits_.window_ms - now);
}

// True only for the first refusal of a block, which keeps the log to one line however often the
// customer repeats the message.
bool OtpGuard::first_refusal(const std::string& key) {
  std::lock_guard g(mu_);
  return told_.emplace(key, true).second;
}

// ---- the flow -------------------------------------------------------------------

OtpVerifier::OtpVerifier(OtpLimits limits) : guard_(limits) {}

// Handles one message of an unregistered chat. The order of checks matters: a new phone number is
// accepted before expiry is looked at, and the hold for wrong codes comes before the code is
// compared.
ReplyResult OtpVerifier::otp_flow(Json& d, const std::string& jid, const std::string& text,
                                  const std::string& push_name, std::int64_t delay) {
  const Json& cd = d;
  const std::int64_t now = now_ms();
  const std::string cc = trim(setting_str(cd, "default_country_code"));
  const Json minutes = setting(cd, "otp_expiry_minutes");
  const std::int64_t lifetime_ms =
      (truthy(minutes) ? clamp_int(minutes, 10, 1, 10'000'000) : 10) * 60 * 1000;
  const Json tries = setting(cd, "otp_max_attempts");
  const std::int64_t allowed = truthy(tries) ? clamp_int(tries, 5, 1, INT_MAX) : 5;
  auto answer = [&](std::string_view key) {
    return one(send_action(jid, setting_str(cd, key), delay));
  };

  // Held as a value of its own, because the stored entry may be overwritten or erased below while
  // its fields are still being read.
  Json entry;
  if (auto pv = cd.find("pending_verifications"); pv != cd.end() && pv->is_object())
    if (auto it = pv->find(jid); it != pv->end()) entry = *it;
  // The first message only opens the entry and asks for the number; even if it holds a phone
  // number, that is not read yet.
  if (!truthy(entry)) {
    (*pending_slot(d))[jid] = awaiting_phone(now, push_name);
    return answer("otp_request_msg");
  }

  const std::string step = entry.is_object() ? text_of(entry.value("step", Json())) : "";
  if (step == "awaiting_phone") {
    if (auto phone = normalize_phone(text, cc))
      return start_otp(d, jid, *phone, push_name, delay, lifetime_ms);
    return answer("invalid_phone_msg");
  }
  // An entry with an unknown step or a wrong shape starts over instead of leaving the chat stuck.
  if (step != "awaiting_otp") {
    (*pending_slot(d))[jid] = awaiting_phone(now, push_name);
    return answer("otp_request_msg");
  }

  static const Regex& kFourDigits = Regex::cached(R"(\d{4})");
  const std::string typed = without_spaces(text);
  // Exactly four digits are taken as a code and not tried as a phone number. Other text that reads
  // as a number asks for a new code, which lets the customer correct a mistyped number or have the
  // code sent again.
  if (!kFourDigits.matches(typed)) {
    if (auto phone = normalize_phone(text, cc))
      return start_otp(d, jid, *phone, push_name, delay, lifetime_ms);
  }
  if (now > stored_int(entry.value("expires", Json()))) {
    (*pending_slot(d))[jid] = awaiting_phone(now, push_name);
    return answer("otp_reset_msg");
  }
  // While the hold lasts even the right code is turned away, and the attempt is not counted, so
  // the wait does not grow.
  if (std::int64_t wait = guard_.wrong_wait(jid, now); wait > 0) {
    if (guard_.first_refusal(jid))
      add_log("security",
              "Verification of " + jid + " held back: " +
                  std::to_string(guard_.limits().wrong_per_sender) + " wrong codes within the hour",
              "warn");
    // Milliseconds are rounded up to whole seconds: 1500 gives 2499 / 1000 = 2, and 1 gives 1
    // rather than 0.
    return one(send_action(jid, tr("m_pw_wait", {{"s", (wait + 999) / 1000}}), delay));
  }
  // A code typed in Urdu, Arabic-Indic or Devanagari digits is the same code.
  if (same_code(ascii_digits(typed), text_of(entry.value("otp", Json()))))
    return success(d, jid, entry, push_name, delay);

  // A wrong code counts twice: in the guard for the chat, and in the entry for this code. Text
  // that is neither a code nor a phone number ends up here as well.
  guard_.note_wrong(jid, now);
  const std::int64_t attempts = stored_int(entry.value("attempts", Json())) + 1;
  Json& stored = (*pending_slot(d))[jid];
  stored["attempts"] = attempts;
  // With 5 tries allowed, the fourth wrong code reports 5 - 4 = 1 left and the fifth discards the
  // code and asks for the number again.
  if (attempts >= allowed) {
    stored = awaiting_phone(now, push_name);
    return answer("otp_reset_msg");
  }
  return one(send_action(
      jid, fill(setting_str(cd, "otp_wrong_msg"), {{"attempts_left", allowed - attempts}}), delay));
}

ReplyResult OtpVerifier::start_otp(Json& d, const std::string& jid, const std::string& phone_digits,
                                   const std::string& push_name, std::int64_t delay,
                                   std::int64_t lifetime_ms) {
  const Json& cd = d;
  const std::int64_t now = now_ms();
  const std::string phone = "+" + phone_digits;
  // Asked before anything is written, so a refusal leaves the pending entry as it was and a code
  // issued earlier can still be used. The limit belongs to the phone number, whichever chat asks.
  if (!guard_.take_code(phone_digits, now)) {
    if (guard_.first_refusal(phone_digits))
      add_log("security",
              "One-time codes for " + phone +
                  " held back: " + std::to_string(guard_.limits().codes_per_number) +
                  " codes went to this number within the hour (last asked by " + jid + ")",
              "warn");
    return one(send_action(jid, tr("m_web_otp_wait"), delay));
  }
  // The new entry replaces the old one whole: the earlier code stops working and the attempts
  // start again from 0.
  const std::string code = new_code();
  (*pending_slot(d))[jid] =
      Json{{"step", "awaiting_otp"}, {"phone", phone}, {"otp", code},
           {"attempts", 0},          {"created", now}, {"expires", now + lifetime_ms},
           {"name", push_name}};
  Json a = Json::object();
  a["type"] = "otp";
  a["jid"] = jid;
  a["phone"] = phone_digits;
  // Only this text contains the code; the notice and failure texts are filled with the phone
  // number alone.
  a["text"] = fill(setting_str(cd, "otp_sent_msg"), {{"otp", code}, {"phone", phone}});
  a["notice_text"] = fill(setting_str(cd, "otp_notice_msg"), {{"phone", phone}});
  a["fail_text"] = fill(setting_str(cd, "otp_not_on_whatsapp_msg"), {{"phone", phone}});
  a["typing"] = std::min<std::int64_t>(delay, 3);
  return one(std::move(a));
}

ReplyResult OtpVerifier::success(Json& d, const std::string& jid, const Json& entry,
                                 const std::string& push_name, std::int64_t delay) {
  const std::string phone = text_of(entry.value("phone", Json()));
  const std::string bare = bare_jid(jid);
  const std::string digits = digits_of(phone);
  Json member = Json::object();
  member["jid"] = jid;
  member["lid"] = bare.ends_with("@lid") ? bare : "";
  member["pn_jid"] = digits.empty() ? std::string() : digits + "@s.whatsapp.net";
  member["mobile_number"] = phone;
  member["registered_at"] = fmt_datetime();
  member["name"] = next_customer_name(d);
  // The name on the current message wins; the one kept in the pending entry fills in when this
  // message brings none.
  member["wa_name"] = push_name.empty() ? text_of(entry.value("name", Json())) : push_name;
  member["source"] = "otp";
  member["credits"] = new_member_credits(d);
  member["sub_until"] = new_member_sub(d);

  Json& users = d["registered_users"];
  if (!users.is_array()) users = Json::array();
  users.push_back(member);
  if (truthy(setting(static_cast<const Json&>(d), "sync_contacts"))) queue_contact_sync(d, member);
  // Removed only after the member has been added; a leftover entry would still mark the chat as
  // being in the middle of verification.
  pending_slot(d)->erase(jid);
  bump_stat(d, "registrations");
  log_activity("New member registered: " + phone + " (" + jid + ")");
  return one(send_action(jid, setting_str(d, "otp_success_msg"), delay));
}

// Sends the chat back to the phone number step and keeps the stored name. If the entry is already
// gone, for instance because registration has finished, nothing changes and no new verification is
// opened.
void otp_delivery_failed(Database& db, const std::string& jid) {
  db.tx([&](Json& d) {
    const Json& cd = d;
    auto pv = cd.find("pending_verifications");
    if (pv == cd.end() || !pv->is_object()) return;
    auto it = pv->find(jid);
    if (it == pv->end()) return;
    const std::string name = it->is_object() ? text_of(it->value("name", Json())) : "";
    (*pending_slot(d))[jid] = awaiting_phone(now_ms(), name);
  });
}

}  // namespace qv
