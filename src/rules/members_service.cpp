#include "rules/members_service.hpp"

#include <algorithm>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "records/identity.hpp"
#include "records/media.hpp"
#include "rules/credits.hpp"
#include "rules/subscriptions.hpp"
#include "store/database.hpp"
#include "store/members.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

// Some ten thousand years: any larger count can only give an end no calendar
// day can show.
constexpr std::int64_t kMaxSubDays = 3'650'000;

std::int64_t now_millis() { return clock_now().time_since_epoch().count(); }

std::string signed_text(std::int64_t n) { return (n >= 0 ? "+" : "") + std::to_string(n); }

}  // namespace

// ---- credits ----------------------------------------------------------------

namespace {

struct CreditOutcome {
  bool found = false;
  std::int64_t balance = 0;
  std::string label;
};

// One credit change in its own transaction; `delta_of` sees the document.
CreditOutcome change_credits(std::string_view jid,
                             const std::function<std::int64_t(const Json&)>& delta_of,
                             const std::string& reason) {
  return DB().tx([&](Json& d) {
    CreditOutcome r;
    if (!member_of(d, jid)) return r;
    r.found = true;
    r.balance = *credit_change(d, jid, delta_of(d), reason);
    r.label = credit_label(d);
    return r;
  });
}

SvcResult credit_done(const CreditOutcome& done) {
  if (!done.found) return {false, tr("m_member_missing")};
  return {true, tr("m_credit_done", {{"n", done.balance}, {"label", done.label}})};
}

}  // namespace

SvcResult svc_credit_adjust(std::string_view jid, const Json& delta, std::string_view note) {
  auto amount = credit_amount(delta);
  if (!amount) return {false, tr("m_credit_number")};
  std::string reason = note.empty() ? "admin " + signed_text(*amount) : std::string(note);
  CreditOutcome done = change_credits(
      jid, [&](const Json&) { return *amount; }, reason);
  if (done.found)
    log_activity("Credits changed for " + std::string(jid) + ": " + signed_text(*amount) +
                 " (now " + std::to_string(done.balance) + ")");
  return credit_done(done);
}

SvcResult svc_credit_set(std::string_view jid, const Json& value, std::string_view note) {
  auto target = credit_amount(value);
  if (!target) return {false, tr("m_credit_number")};
  std::int64_t want = std::max<std::int64_t>(0, *target);
  std::string reason = note.empty() ? std::string("admin set") : std::string(note);
  return credit_done(change_credits(
      jid, [&](const Json& d) { return want - member_credits(d, jid); }, reason));
}

// ---- subscriptions ----------------------------------------------------------

std::string sub_text(std::int64_t until) {
  if (until == 0) return tr("sub_none");
  if (until <= now_millis() / 1000)  // at or before now (now has a fraction)
    return tr("sub_ended", {{"date", fmt_day(until)}});
  return tr("sub_until", {{"date", fmt_day(until)}, {"days", sub_days_left(until)}});
}

SvcResult change_subscription_end(std::string_view jid, const SubEndFn& fn, std::string_view note,
                                  const std::string& refusal) {
  enum class Outcome { done, missing, refused };
  struct Done {
    Outcome outcome = Outcome::done;
    std::string text;
  };
  Done done = DB().tx([&](Json& d) {
    Done r;
    if (!member_of(d, jid)) {
      r.outcome = Outcome::missing;
      return r;
    }
    ensure_credit_log(d);  // before holding the member reference (see credits.hpp)
    Json* m = member_of(d, jid);
    std::int64_t now_ms = now_millis();
    std::int64_t old_end = stored_int(m->value("sub_until", Json()));
    auto new_ms = fn(old_end, now_ms);
    // Whole seconds, cut toward zero.
    std::int64_t end = new_ms ? *new_ms / 1000 : 0;
    if (!new_ms || !sub_end_writable(end)) {
      r.outcome = Outcome::refused;
      return r;
    }
    (*m)["sub_until"] = end;
    if (*new_ms > now_ms) m->erase("sub_zeroed");
    r.text = sub_text(end);
    add_credit_log(d, *m, jid, 0, member_credits(d, jid), std::string(note) + " -> " + r.text);
    sub_sweep(d, m);
    return r;
  });
  if (done.outcome == Outcome::missing) return {false, tr("m_member_missing")};
  if (done.outcome == Outcome::refused) return {false, refusal};
  log_activity("Subscription changed for " + std::string(jid) + ": " + done.text);
  return {true, tr("m_sub_done", {{"s", done.text}})};
}

SvcResult svc_sub_add(std::string_view jid, const Json& days, std::string_view note) {
  auto n = whole_number(days);
  if (!n || *n > kMaxSubDays || *n < -kMaxSubDays) return {false, tr("m_credit_number")};
  std::int64_t count = *n;
  std::string reason =
      note.empty() ? "subscription +" + std::to_string(count) + " days" : std::string(note);
  // A running subscription grows from its end, an ended one (or none) from now.
  auto fn = [count](std::int64_t old_end, std::int64_t now_ms) -> std::optional<std::int64_t> {
    constexpr std::int64_t kFar = 100'000'000'000'000;  // seconds; beyond any calendar
    std::int64_t from = std::max(std::clamp(old_end, -kFar, kFar) * 1000, now_ms);
    return from + count * DAY_SECONDS * 1000;
  };
  return change_subscription_end(jid, fn, reason, tr("m_credit_number"));
}

SvcResult svc_sub_set(std::string_view jid, const Json& date_text, std::string_view note) {
  auto end = parse_sub_day(text_of(date_text));
  if (!end) return {false, tr("m_sub_bad_date")};
  std::string reason = note.empty() ? std::string("subscription last day set") : std::string(note);
  std::int64_t end_ms = *end * 1000;
  return change_subscription_end(
      jid, [end_ms](std::int64_t, std::int64_t) { return std::optional<std::int64_t>(end_ms); },
      reason, tr("m_sub_bad_date"));
}

SvcResult svc_sub_end(std::string_view jid, std::string_view note) {
  std::string reason =
      note.empty() ? std::string("subscription ended by admin") : std::string(note);
  return change_subscription_end(
      jid,
      [](std::int64_t, std::int64_t now_ms) { return std::optional<std::int64_t>(now_ms - 1000); },
      reason, tr("m_sub_bad_date"));
}

void svc_sub_sweep() {
  DB().tx([](Json& d) { sub_sweep(d); });
}

void svc_sub_sweep_of(const std::vector<std::string>& jids) {
  if (jids.empty()) return;
  DB().tx([&](Json& d) { sub_sweep_of(d, jids); });
}

// ---- media ------------------------------------------------------------------

SvcResult svc_import_picture(const std::filesystem::path& path, std::string_view prefix) {
  PictureImport r = import_picture(path, prefix);
  switch (r.error) {
    case PictureImport::Error::none:
      return {true, r.name};
    case PictureImport::Error::type:
      return {false, tr("m_pic_type")};
    case PictureImport::Error::too_big:
      return {false, tr("m_pic_big")};
    case PictureImport::Error::read:
      break;
  }
  return {false, tr("m_pic_read", {{"e", r.detail}})};
}

}  // namespace qv
