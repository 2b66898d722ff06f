#include "rules/credits.hpp"

#include <algorithm>

#include "base/clock.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "records/identity.hpp"
#include "records/settings_lookup.hpp"
#include "store/members.hpp"

namespace qv {

namespace {

std::int64_t balance_of(const Json& member) {
  auto it = member.find("credits");
  if (it == member.end()) return 0;
  return std::clamp<std::int64_t>(stored_int(*it), 0, MAX_CREDITS);
}

}  // namespace

bool credits_on(const Json& d) { return truthy(setting(d, "credits_enabled")); }

std::string credit_label(const Json& d) {
  Json word = setting(d, "credit_word");
  std::string label = truthy(word) ? trim_unicode(text_of(word)) : std::string();
  return label.empty() ? "Credit" : label;
}

std::int64_t member_credits(const Json& d, std::string_view jid) {
  const Json* m = member_of(d, jid);
  return m ? balance_of(*m) : 0;
}

std::int64_t new_member_credits(const Json& d) {
  return clamp_int(setting(d, "credit_start"), 0, 0, MAX_START_CREDITS);
}

std::optional<std::int64_t> credit_amount(const Json& v) {
  auto n = whole_number(v);
  if (!n || *n > MAX_CREDITS || *n < -MAX_CREDITS) return std::nullopt;
  return n;
}

void ensure_credit_log(Json& d) {
  auto it = d.find("credit_log");
  if (it == d.end() || !it->is_array()) d["credit_log"] = Json::array();
}

void add_credit_log(Json& d, const Json& member, std::string_view jid, std::int64_t delta,
                    std::int64_t balance, std::string_view reason) {
  std::string name;
  auto nm = member.find("name");
  if (nm != member.end() && truthy(*nm)) name = text_of(*nm);
  if (name.empty()) {
    auto mob = member.find("mobile_number");
    if (mob != member.end()) name = text_of(*mob);
  }
  Json entry = Json::object();
  entry["time"] = fmt_datetime();
  entry["jid"] = std::string(jid);
  entry["name"] = name;
  entry["delta"] = delta;
  entry["balance"] = balance;
  entry["reason"] = cut_chars(reason, CREDIT_REASON_MAX);

  ensure_credit_log(d);
  Json& log = d["credit_log"];
  log.insert(log.begin(), std::move(entry));
  if (log.size() > CREDIT_LOG_MAX)
    log.erase(log.begin() + static_cast<std::ptrdiff_t>(CREDIT_LOG_MAX), log.end());
}

std::int64_t credit_change_member(Json& d, Json& member, std::int64_t delta,
                                  std::string_view reason) {
  // Both terms are bounded well inside 64 bits (the balance by MAX_CREDITS); the
  // delta is held there too, so the sum cannot wrap.
  std::int64_t step = std::clamp<std::int64_t>(delta, -MAX_CREDITS, MAX_CREDITS);
  std::int64_t balance = std::clamp<std::int64_t>(balance_of(member) + step, 0, MAX_CREDITS);
  member["credits"] = balance;
  std::string jid = text_of(member.value("jid", Json()));
  add_credit_log(d, member, jid, delta, balance, reason);
  return balance;
}

std::optional<std::int64_t> credit_change(Json& d, std::string_view jid, std::int64_t delta,
                                          std::string_view reason) {
  Json* m = member_of(d, jid);
  if (!m) return std::nullopt;
  return credit_change_member(d, *m, delta, reason);
}

}  // namespace qv
