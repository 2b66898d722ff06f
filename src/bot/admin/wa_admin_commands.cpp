// Typed commands of the admin panel's section screens and the answer to its
// yes/no questions.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/clock.hpp"
#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/admin/wa_admin_chat.hpp"
#include "bot/chain/words.hpp"
#include "records/faq_record.hpp"
#include "records/identity.hpp"
#include "records/send_all.hpp"
#include "records/settings_lookup.hpp"
#include "rules/credits.hpp"
#include "rules/members_service.hpp"
#include "rules/rule_tree.hpp"
#include "rules/subscriptions.hpp"
#include "shop/complaints.hpp"
#include "shop/orders.hpp"
#include "store/members.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

constexpr std::size_t TEXT_MAX = 4000;  // answers, bot texts and broadcasts
constexpr std::string_view NO_RULE_NUMBER = "❌ Rule number ghalat.";
constexpr std::string_view NO_NUMBER = "❌ Number ghalat.";
constexpr std::string_view PICK_FIRST = "Pehle member chunein: *find 0300...*";

constexpr auto kAnyText = Regex::kCaseless | Regex::kDotAll;

// The decimal digits of `s` (any script), folded to ASCII, in order.
std::string digits_of(std::string_view s) {
  std::string out;
  append_digits(out, s);
  return out;
}

// The value of a digit string without zeros in front ("" for zero).
std::string without_zeros(const std::string& digits) {
  std::size_t i = digits.find_first_not_of('0');
  return i == std::string::npos ? std::string() : digits.substr(i);
}

// Entry N (1-based) of a list of `count` for typed digits; nullopt when out of
// range, however long the number.
std::optional<std::size_t> position(std::string_view typed, std::size_t count) {
  const std::string v = without_zeros(digits_of(typed));
  if (v.empty() || v.size() > 9) return std::nullopt;
  const std::size_t n = std::stoul(v);
  if (n > count) return std::nullopt;
  return n;
}

bool only_digits(std::string_view s) {
  if (s.empty()) return false;
  bool all = true;
  for_each_code_point(s, [&](char32_t cp) { all = all && is_decimal_digit(cp); });
  return all;
}

// "O-"/"C-" and the value padded to four digits, written from the digits.
std::string padded_id(char letter, const std::string& digits) {
  std::string v = without_zeros(digits);
  if (v.size() < 4) v.insert(0, 4 - v.size(), '0');
  return std::string(1, letter) + "-" + v;
}

std::string status_label(std::string_view prefix, const std::string& status) {
  return tr(std::string(prefix) + status);
}

Json& list_in(Json& d, const char* key) {
  Json& v = d[key];
  if (!v.is_array()) v = Json::array();
  return v;
}

double now_s() { return static_cast<double>(now_ms()) / 1000.0; }

// --- orders and complaints ---

std::optional<std::string> orders_command(Json& d, const Json& a, const std::string& low) {
  if (low == "all") {
    std::string lines;
    std::size_t n = 0;
    for (const Json& o : list_in(d, "orders")) {
      if (n++ == 20) break;
      std::string status = text_or_empty(member_or_null(o, "status"));
      if (status.empty()) status = "pending";
      if (!lines.empty()) lines += "\n";
      lines += "*" + text_or_empty(member_or_null(o, "id")) + "* · " +
               text_or_empty(member_or_null(o, "item")) + " · " + status_label("ost_", status);
    }
    return "🧾 *Orders*\n\n" + (lines.empty() ? std::string("Koi order nahi.") : lines) +
           "\n_0 = wapas_";
  }
  static const Regex& kStatus = Regex::cached(R"(^(done|complete|pending|cancel)\s+(o-?\d+|\d+)$)");
  auto m = kStatus.full_match(low);
  if (!m) return std::nullopt;
  if (auto no = WaAdminChat::need(a, "orders")) return no;
  const std::string word = m->group(1), typed = m->group(2);
  std::string oid;
  if (typed[0] == 'o') {
    oid = "O-" + typed.substr(typed.size() > 1 && typed[1] == '-' ? 2 : 1);
  } else {
    oid = padded_id('O', digits_of(typed));
  }
  const std::string status = word == "done" || word == "complete" ? "completed"
                             : word == "pending"                  ? "pending"
                                                                  : "cancelled";
  SvcResult r = order_set_status(d, oid, Json(status));
  if (r.ok) return "✅ " + oid + ": " + status_label("ost_", status);
  return "❌ " + oid + ": " + r.message;
}

std::optional<std::string> complaints_command(Json& d, const Json& a, const std::string& low) {
  static const Regex& kStatus = Regex::cached(R"(^(resolve|progress|new)\s+(c-?\d+|\d+)$)");
  auto m = kStatus.full_match(low);
  if (!m) return std::nullopt;
  if (auto no = WaAdminChat::need(a, "complaints")) return no;
  const std::string cid = padded_id('C', digits_of(m->group(2)));
  const std::string word = m->group(1);
  const std::string status = word == "resolve"    ? "resolved"
                             : word == "progress" ? "in_progress"
                                                  : "new";
  for (Json& c : list_in(d, "complaints")) {
    if (text_of(member_or_null(c, "id")) != cid) continue;
    complaint_set_status(d, c, Json(status));
    // the complaint may have moved if telling the customer added to the document
    for (const Json& after : list_in(d, "complaints"))
      if (text_of(member_or_null(after, "id")) == cid)
        return "✅ " + cid + ": " + status_label("cst_", text_of(member_or_null(after, "status")));
    break;
  }
  return "❌ " + tr("m_complaint_missing");
}

// --- members ---

// What a text typed on the members screen asks of the member list.
struct MemberAsk {
  enum Kind { other, list, page, pick, find } kind = other;
  std::string q;  // find: what to look for
};

MemberAsk member_ask(const std::string& low) {
  if (low == "list" || low == "members" || low == "sab") return {MemberAsk::list, {}};
  if (low == "next" || low == "agla" || low == "prev" || low == "pichla")
    return {MemberAsk::page, {}};
  if (only_digits(low)) return {MemberAsk::pick, {}};
  static const Regex& kFind = Regex::cached(R"(^(?:find|search|dhoondo)\s+(.+)$)", Regex::kDotAll);
  if (auto m = kFind.full_match(low)) return {MemberAsk::find, trim(m->group(1))};
  return {};
}

std::string members_command(Json& d, const Json& a, WaAdminSession& s, const std::string& low) {
  const MemberAsk ask = member_ask(low);
  // Found before the transaction when the reads were made for this text.
  auto found = [&](const std::function<MemberLineList(const MemberLineList&)>& look) {
    if (s.reads.found && s.reads.low == low) return std::move(*s.reads.found);
    return look(s.reads.all ? *s.reads.all : *member_lines_of(d));
  };
  if (ask.kind == MemberAsk::list) {
    s.mpage = 0;
    return WaAdminChat::member_list(d, s);
  }
  if (ask.kind == MemberAsk::page) {
    s.mpage += (low == "next" || low == "agla") ? 1 : -1;
    if (!s.mfiltered || !s.mlist) return WaAdminChat::member_list(d, s);
    auto still = std::make_shared<const MemberLineList>(
        found([&](const MemberLineList& all) { return lines_still_there(all, *s.mlist); }));
    return WaAdminChat::member_list(d, s, std::move(still));
  }
  if (ask.kind == MemberAsk::pick && s.mlist) {
    if (auto n = position(low, s.mlist->size()))
      if (const Json* m = member_of(static_cast<const Json&>(d), (*s.mlist)[*n - 1]->jid))
        return WaAdminChat::member_card(d, a, s, *m);
  }
  if (ask.kind == MemberAsk::find) {
    auto hits = std::make_shared<const MemberLineList>(
        found([&](const MemberLineList& all) { return find_member_lines(all, ask.q); }));
    if (hits->empty()) return "❌ Member nahi mila. *list* = sab members.";
    if (hits->size() == 1) {
      // The card reads the record as it is now; gone since, the search found nobody.
      const Json* m = record_of(static_cast<const Json&>(d), *hits->front());
      if (!m) return "❌ Member nahi mila. *list* = sab members.";
      return WaAdminChat::member_card(d, a, s, *m);
    }
    s.mpage = 0;
    return WaAdminChat::member_list(d, s, std::move(hits));
  }
  static const Regex& kChange = Regex::cached(R"(^(credit|sub)\s*([+=-])?\s*(\d+)$)");
  auto m = kChange.full_match(low);
  if (!m && low != "block" && low != "unblock" && low != "sub end")
    return WaAdminChat::show(d, a, s);
  if (auto no = WaAdminChat::need(a, "members")) return *no;
  const std::string jid = s.sel.value_or("");
  if (jid.empty() || !member_of(static_cast<const Json&>(d), jid)) return std::string(PICK_FIRST);
  if (low == "block") {
    Json& blocked = list_in(d, "blocked_users");
    if (std::find(blocked.begin(), blocked.end(), Json(jid)) == blocked.end())
      blocked.push_back(jid);
    return "⛔ Member block ho gaya.";
  }
  if (low == "unblock") {
    Json& blocked = list_in(d, "blocked_users");
    blocked.erase(std::remove(blocked.begin(), blocked.end(), Json(jid)), blocked.end());
    return "✅ Member unblock ho gaya.";
  }
  const std::int64_t now = static_cast<std::int64_t>(std::floor(now_s()));
  if (low == "sub end") {
    Json* member = member_of(d, jid);
    (*member)["sub_until"] = now - 1;
    sub_sweep(d, member);
    return "✅ Subscription khatam kar di.";
  }
  const std::string sign = m->matched(2) ? m->group(2) : "+";
  const std::string n = without_zeros(digits_of(m->group(3)));
  if (m->group(1) == "credit") {
    // An amount beyond what a balance can hold changes nothing.
    std::optional<std::int64_t> amount = credit_amount(Json(n.empty() ? "0" : n));
    if (!amount) return WaAdminChat::show(d, a, s);
    const std::int64_t cur = member_credits(d, jid);
    const std::int64_t delta = sign == "+" ? *amount : sign == "-" ? -*amount : *amount - cur;
    std::optional<std::int64_t> now_bal = credit_change(d, jid, delta, "WhatsApp admin");
    return "✅ " + credit_label(d) + ": " + std::to_string(now_bal.value_or(0));
  }
  // sub: days added; "-" and "=" change nothing, nor does a span no day can hold.
  if (sign != "+" || n.size() > 9) return WaAdminChat::show(d, a, s);
  Json* member = member_of(d, jid);
  const std::int64_t cur = clamp_int(member_or_null(*member, "sub_until"), 0, INT64_MIN, INT64_MAX);
  const std::int64_t days = n.empty() ? 0 : std::stoll(n);
  const std::int64_t until = std::max(cur, now) + days * 86400;
  if (!sub_end_writable(until)) return WaAdminChat::show(d, a, s);
  (*member)["sub_until"] = until;
  member->erase("sub_zeroed");
  return "✅ Subscription: " + sub_text(until);
}

// --- rules, settings, broadcast ---

std::string rules_command(Json& d, const Json& a, WaAdminSession& s, const std::string& t,
                          const std::string& low) {
  Json& faqs = list_in(d, "faqs");
  static const Regex& kView = Regex::cached(R"(^view\s+(\d+)$)");
  if (auto m = kView.full_match(low)) {
    auto n = position(m->group(1), faqs.size());
    if (!n) return std::string(NO_RULE_NUMBER);
    const Json& f = faqs[*n - 1];
    return "*" + rule_path(d, f) + "*\n\n" + text_or_empty(member_or_null(f, "answer")) +
           "\n\n_Source: " + rule_source(f) + "_";
  }
  static const Regex& kAnswer = Regex::cached(R"(^answer\s+(\d+)\s*:\s*(.+)$)", kAnyText);
  if (auto m = kAnswer.full_match(t)) {
    if (auto no = WaAdminChat::need(a, "rules")) return *no;
    auto n = position(m->group(1), faqs.size());
    if (!n) return std::string(NO_RULE_NUMBER);
    Json& f = faqs[*n - 1];
    f["answer"] = cut_chars(trim(m->group(2)), TEXT_MAX);
    return "✅ Jawab badal diya: " + text_or_empty(member_or_null(f, "question"));
  }
  static const Regex& kNew = Regex::cached(R"(^new\s+(.+?)\s*\|\s*(.+)$)", kAnyText);
  if (auto m = kNew.full_match(t)) {
    if (auto no = WaAdminChat::need(a, "rules")) return *no;
    Json rule =
        clean_faq_input(Json{{"question", trim(m->group(1))}, {"answer", trim(m->group(2))}});
    const std::string q = to_lower(text_or_empty(rule["question"]));
    for (const Json& f : faqs)
      if (text_or_empty(member_or_null(f, "parent")).empty() &&
          to_lower(trim(text_or_empty(member_or_null(f, "question")))) == q)
        return "❌ Ye sawal pehle se hai.";
    rule["id"] = new_rule_id(faqs);
    const std::string question = text_or_empty(rule["question"]);
    faqs.push_back(std::move(rule));
    return "✅ Naya rule: " + question;
  }
  static const Regex& kDelete = Regex::cached(R"(^delete\s+(\d+)$)");
  if (auto m = kDelete.full_match(low)) {
    if (auto no = WaAdminChat::need(a, "rules")) return *no;
    auto n = position(m->group(1), faqs.size());
    if (!n) return std::string(NO_RULE_NUMBER);
    const Json& f = faqs[*n - 1];
    s.pending = std::make_pair(std::string("delete_rule"), text_of(member_or_null(f, "id")));
    return "Rule *" + text_or_empty(member_or_null(f, "question")) + "* mitana hai? *yes* / *no*";
  }
  return WaAdminChat::show(d, a, s);
}

std::string settings_command(Json& d, const Json& a, WaAdminSession& s, const std::string& t,
                             const std::string& low) {
  static const Regex& kSwitch = Regex::cached(R"(^(on|off)\s+(\d+)$)");
  if (auto m = kSwitch.full_match(low)) {
    if (auto no = WaAdminChat::need(a, "settings")) return *no;
    auto n = position(m->group(2), WaAdminChat::TOGGLES.size());
    if (!n) return std::string(NO_NUMBER);
    const auto& [key, label] = WaAdminChat::TOGGLES[*n - 1];
    const bool on = m->group(1) == "on";
    d["settings"][std::string(key)] = on;
    return "✅ " + std::string(label) + ": " + (on ? "on" : "off");
  }
  static const Regex& kShow = Regex::cached(R"(^show\s+m(\d+)$)");
  if (auto m = kShow.full_match(low)) {
    auto n = position(m->group(1), WaAdminChat::MSG_KEYS.size());
    if (!n) return std::string(NO_NUMBER);
    return text_of(setting(d, WaAdminChat::MSG_KEYS[*n - 1]));
  }
  static const Regex& kText = Regex::cached(R"(^m(\d+)\s*:\s*(.+)$)", kAnyText);
  if (auto m = kText.full_match(t)) {
    if (auto no = WaAdminChat::need(a, "settings")) return *no;
    auto n = position(m->group(1), WaAdminChat::MSG_KEYS.size());
    if (!n) return std::string(NO_NUMBER);
    d["settings"][std::string(WaAdminChat::MSG_KEYS[*n - 1])] = cut_chars(m->group(2), TEXT_MAX);
    return "✅ Message badal diya.";
  }
  return WaAdminChat::show(d, a, s);
}

std::string broadcast_command(Json& d, const Json& a, WaAdminSession& s, const std::string& t) {
  static const Regex& kSend = Regex::cached(R"(^send\s*:\s*(.+)$)", kAnyText);
  auto m = kSend.full_match(t);
  if (!m) return WaAdminChat::show(d, a, s);
  if (auto no = WaAdminChat::need(a, "broadcast")) return *no;
  const std::string text = cut_chars(trim(m->group(1)), TEXT_MAX);
  s.pending = std::make_pair(std::string("send_all"), text);
  return "Ye message *" + std::to_string(send_all_count(d)) + "* members ko jayega:\n\n" +
         cut_chars(text, 300) + "\n\nBhejna hai? *yes* / *no*";
}

}  // namespace

std::string WaAdminChat::command(Json& d, const Json& a, WaAdminSession& s, const std::string& t) {
  const std::string low = trim(to_lower(t));
  if (s.screen == "orders")
    if (auto r = orders_command(d, a, low)) return *r;
  if (s.screen == "complaints")
    if (auto r = complaints_command(d, a, low)) return *r;
  if (s.screen == "members") return members_command(d, a, s, low);
  if (s.screen == "rules") return rules_command(d, a, s, t, low);
  if (s.screen == "settings") return settings_command(d, a, s, t, low);
  if (s.screen == "broadcast") return broadcast_command(d, a, s, t);
  return show(d, a, s);
}

void WaAdminChat::read_ahead(WaAdminSession& s, const std::string& t,
                             const std::function<MemberLinesPtr()>& all) {
  const std::string low = trim(to_lower(t));
  if (s.screen == "home") {
    if (!only_digits(low)) return;
    s.reads.all = all();  // a number may open the members screen
    s.reads.low = low;
    return;
  }
  if (s.screen != "members") return;
  const MemberAsk ask = member_ask(low);
  // A row's number reads its member alone; one beyond the list shows the list.
  if (ask.kind == MemberAsk::pick && s.mlist && position(low, s.mlist->size())) return;
  s.reads.all = all();
  s.reads.low = low;
  if (ask.kind == MemberAsk::find)
    s.reads.found = find_member_lines(*s.reads.all, ask.q);
  else if (ask.kind == MemberAsk::page && s.mfiltered && s.mlist)
    s.reads.found = lines_still_there(*s.reads.all, *s.mlist);
}

std::string WaAdminChat::confirm(Json& d, const Json& a, WaAdminSession& s,
                                 const std::string& low) {
  auto [kind, value] = s.pending.value_or(std::pair<std::string, std::string>{});
  s.pending.reset();
  if (!word_in(YES_WORDS, low)) return "Theek hai, kuch nahi kiya.\n" + show(d, a, s);
  if (kind == "delete_rule") {
    const Json* gone = faq_by_id(static_cast<const Json&>(d), value);
    if (!gone) return "❌ Rule nahi mila.";
    const std::string up = text_or_empty(member_or_null(*gone, "parent"));
    Json kept = Json::array();
    for (Json& f : list_in(d, "faqs")) {
      if (text_of(member_or_null(f, "id")) == value) continue;
      if (text_of(member_or_null(f, "parent")) == value) f["parent"] = up;
      kept.push_back(std::move(f));
    }
    d["faqs"] = std::move(kept);
    return "✅ Rule mita diya.";
  }
  if (kind == "send_all") {
    s.after = AfterTask{"send_all", value};
    return "✅ Bhejna shuru ho raha hai (Send to all, safety delays ke sath).";
  }
  return show(d, a, s);
}

}  // namespace qv
