#include "bot/admin/wa_admin_chat.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "accounts/permissions.hpp"
#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/admin/wa_admins.hpp"
#include "bot/admin/wa_pin.hpp"
#include "records/settings_lookup.hpp"
#include "rules/credits.hpp"
#include "rules/members_service.hpp"
#include "rules/rule_tree.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

constexpr std::string_view PIN_ASK = "🔒 Admin panel ka PIN bhejein:";
constexpr std::string_view PIN_WRONG = "❌ PIN ghalat. Dobara bhejein:";
constexpr std::string_view PIN_CLOSED = "❌ PIN 3 dafa ghalat. Admin panel band.";

double now_s() { return static_cast<double>(now_ms()) / 1000.0; }

// The closing text of a stored lock-out, with its minutes left rounded up.
std::string pin_locked(double until, double at) {
  const auto minutes = std::max<std::int64_t>(1, static_cast<std::int64_t>((until - at + 59) / 60));
  return std::string(PIN_CLOSED) + " " + std::to_string(minutes) +
         " minute baad dobara koshish karein.";
}

bool has_pin(const Json& a) {
  auto it = a.find("pin");
  return it != a.end() && truthy(*it);
}

double pin_number(const Json& a, std::string_view key) {
  const Json& v = member_or_null(member_or_null(a, "pin"), key);
  return v.is_number() ? v.get<double>() : 0.0;
}

// The 1-based position a text of decimal digits (any script) names, or 0 when
// it is no such text or lies beyond `count`. Digit strings of any length are
// compared as text, so no number overflows.
std::size_t position_in(std::string_view low, std::size_t count) {
  if (low.empty()) return 0;
  std::string digits;
  bool only_digits = true;
  for_each_code_point(low, [&](char32_t cp) {
    if (!is_decimal_digit(cp)) {
      only_digits = false;
      return;
    }
    if (digits.empty() && digit_value(cp) == 0) return;  // zeros in front
    digits.push_back(static_cast<char>('0' + digit_value(cp)));
  });
  if (!only_digits || digits.empty() || digits.size() > 9) return 0;
  const std::size_t n = std::stoul(digits);
  return n <= count ? n : 0;
}

bool back_word(std::string_view low) {
  return low == "0" || low == "back" || low == "wapas" || low == "#b";
}

}  // namespace

Json* wa_admin_record(Json& d, std::string_view jid) {
  const Json* found = wa_admin_of(static_cast<const Json&>(d), jid);
  if (!found) return nullptr;
  for (Json& a : d["wa_admins"])
    if (&a == found) return &a;
  return nullptr;
}

// --- Levels and home menu ---

int WaAdminChat::level(const Json& a, std::string_view area) {
  Json user = Json::object();
  user["role"] = text_of(member_or_null(a, "role")) == "master" ? "master" : "employee";
  const Json& perms = member_or_null(a, "perms");
  user["perms"] = perms.is_object() ? perms : Json::object();
  return perm_level(user, area);
}

std::vector<std::pair<std::string_view, std::string_view>> WaAdminChat::allowed(const Json& a) {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  for (const auto& sec : SECTIONS)
    if (level(a, sec.first) >= 1) out.push_back(sec);
  return out;
}

std::string WaAdminChat::home(const Json&, const Json& a) {
  std::string lines;
  std::size_t n = 0;
  for (const auto& [key, label] : allowed(a)) {
    if (n++) lines += "\n";
    lines += "*" + std::to_string(n) + ".* " + std::string(label);
  }
  return "⚙️ *Admin panel* (" + tr("role_employee") + ")\n\n" + lines +
         "\n\n_Number bhejein. 0 = yahan wapas, *menu* = admin se bahar._";
}

std::optional<std::string> WaAdminChat::need(const Json& a, std::string_view area) {
  if (level(a, area) >= 2) return std::nullopt;
  return "⛔ " + tr("m_no_permission");
}

// --- Screens ---

namespace {

constexpr std::string_view VIEW_ONLY = "_(sirf dekh sakte hain)_";
constexpr std::string_view BACK_LINE = "_0 = wapas_";
constexpr std::size_t LIST_MAX = 15;   // orders and complaints on a screen
constexpr std::size_t RULES_MAX = 60;  // rule lines on a screen

const Json& list_of(const Json& d, std::string_view key) {
  static const Json kEmpty = Json::array();
  const Json& v = member_or_null(d, key);
  return v.is_array() ? v : kEmpty;
}

std::string field(const Json& rec, std::string_view key) {
  return text_or_empty(member_or_null(rec, key));
}

// The name of an order or complaint, or its phone when the name is empty.
std::string who_of(const Json& rec) {
  std::string name = field(rec, "name");
  return name.empty() ? field(rec, "phone") : name;
}

std::string screen_text(std::string_view head, const std::vector<std::string>& lines,
                        std::string_view none, std::string_view hint) {
  std::string out = std::string(head) + "\n\n";
  if (lines.empty()) out += none;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out + "\n\n" + std::string(hint) + "\n" + std::string(BACK_LINE);
}

std::string overview_screen(const Json& d) {
  const std::string day = stats_day();
  auto count_status = [&](std::string_view list, std::string_view status) {
    std::int64_t n = 0;
    for (const Json& it : list_of(d, list))
      if (text_of(member_or_null(it, "status")) == status) ++n;
    return n;
  };
  return "📊 *Aaj ka hisaab*\n\nMembers: " + std::to_string(list_of(d, "registered_users").size()) +
         "\nAaj ke messages: " + std::to_string(day_stat(d, day, "incoming")) +
         "\nJawab: " + std::to_string(day_stat(d, day, "replies")) +
         "\nNaye orders: " + std::to_string(day_stat(d, day, "orders")) +
         "\nPending orders: " + std::to_string(count_status("orders", "pending")) +
         "\nNayi shikayatein: " + std::to_string(count_status("complaints", "new")) + "\n\n" +
         std::string(BACK_LINE);
}

std::string orders_screen(const Json& d, bool edit) {
  std::vector<std::string> lines;
  for (const Json& o : list_of(d, "orders")) {
    if (lines.size() >= LIST_MAX) break;
    if (text_of(member_or_null(o, "status")) != "pending") continue;
    std::string line = "*" + field(o, "id") + "* · " + who_of(o) + " · " + field(o, "item");
    const std::string note = field(o, "note");
    if (!note.empty()) line += " · _" + cut_chars(note, 40) + "_";
    lines.push_back(std::move(line));
  }
  return screen_text(
      "🧾 *Pending orders*", lines, "Koi pending order nahi.",
      edit ? "*done O-0001* = complete · *pending O-0001* · *all* = sab orders" : VIEW_ONLY);
}

std::string complaints_screen(const Json& d, bool edit) {
  std::vector<std::string> lines;
  for (const Json& c : list_of(d, "complaints")) {
    if (lines.size() >= LIST_MAX) break;
    if (text_of(member_or_null(c, "status")) == "resolved") continue;
    const std::string text = field(c, "text");
    lines.push_back("*" + field(c, "id") + "* · " + who_of(c) + " · " +
                    (text.empty() ? std::string("🎤 voice") : cut_chars(text, 60)));
  }
  return screen_text("📝 *Khuli shikayatein*", lines, "Koi khuli shikayat nahi.",
                     edit ? "*resolve C-0001* · *progress C-0001*" : VIEW_ONLY);
}

std::string rules_screen(const Json& d, bool edit) {
  std::vector<std::string> lines;
  const Json& faqs = list_of(d, "faqs");
  for (std::size_t i = 0; i < faqs.size() && i < RULES_MAX; ++i)
    lines.push_back("*" + std::to_string(i + 1) + ".* " + rule_path(d, faqs[i]));
  return screen_text("📋 *Rules*", lines, "Koi rule nahi.",
                     edit ? "*view 3* · *answer 3: naya jawab* · *new Sawal | Jawab* · *delete 3*"
                          : "*view 3* = jawab dekhein");
}

std::string settings_screen(const Json& d, bool edit) {
  std::string out = "⚙️ *Settings*\n\n";
  std::size_t n = 0;
  for (const auto& [key, label] : WaAdminChat::TOGGLES)
    out += "*" + std::to_string(++n) + ".* " + std::string(label) + ": " +
           (truthy(setting(d, key)) ? "✅ on" : "⚪ off") + "\n";
  out += "\n*Bot messages:*\n";
  n = 0;
  for (std::string_view key : WaAdminChat::MSG_KEYS)
    out += "*m" + std::to_string(++n) + ".* " + tr("dlg_" + std::string(key)) + "\n";
  out += edit ? "\n*on 3* / *off 3* = on/off\n*m1: naya text* = message badlein\n"
                "*show m1* = message dekhein\n"
              : "\n" + std::string(VIEW_ONLY) + "\n";
  return out + std::string(BACK_LINE);
}

std::string broadcast_screen(bool edit) {
  if (!edit) return "📣 Sab ko message bhejne ki ijazat nahi.\n" + std::string(BACK_LINE);
  return "📣 *Sab members ko message*\n\nMessage likhein: *send: aap ka message*\n"
         "Bhejne se pehle main tasdeeq poochunga.\n" +
         std::string(BACK_LINE);
}

std::unordered_set<std::string> blocked_set(const Json& d) {
  std::unordered_set<std::string> out;
  for (const Json& j : list_of(d, "blocked_users"))
    if (j.is_string()) out.insert(j.get<std::string>());
  return out;
}

std::string or_dash(const std::string& v) { return v.empty() ? std::string("-") : v; }

}  // namespace

std::string WaAdminChat::member_list(const Json& d, WaAdminSession& s, MemberLinesPtr found) {
  // A look at the members changes none of them: the save must not write them again.
  JsonQuietReads quiet;
  const bool filtered = found != nullptr;
  if (s.mlist) s.reads.spent.push_back(std::move(s.mlist));
  s.mlist = filtered ? std::move(found) : s.reads.all ? s.reads.all : member_lines_of(d);
  s.mfiltered = filtered;
  const MemberLineList& shown = *s.mlist;
  const std::int64_t pages =
      std::max<std::int64_t>(1, (static_cast<std::int64_t>(shown.size()) + PAGE - 1) / PAGE);
  s.mpage = std::clamp<std::int64_t>(s.mpage, 0, pages - 1);
  const auto blocked = blocked_set(d);
  const bool credits = truthy(setting(d, "credits_enabled"));
  const std::string label = credits ? credit_label(d) : std::string();
  std::string rows;
  const std::size_t first = static_cast<std::size_t>(s.mpage * PAGE);
  for (std::size_t i = first; i < shown.size() && i < first + PAGE; ++i) {
    const MemberLine& m = *shown[i];
    std::string number = m.number;
    if (number.empty()) number = m.jid.substr(0, m.jid.find('@'));
    if (!rows.empty()) rows += "\n";
    rows += "*" + std::to_string(i + 1) + ".* " + or_dash(m.name) + " · " + number;
    if (credits) rows += " · " + label + " " + std::to_string(m.credits);
    if (blocked.count(m.jid)) rows += " · ⛔";
  }
  std::string out = filtered ? "🔎 *Talash ka nateeja* (" + std::to_string(shown.size()) + ")"
                             : "👥 *Members* (" + std::to_string(shown.size()) + ")";
  out += "\n\n" + (rows.empty() ? std::string("Koi member nahi.") : rows);
  if (pages > 1) {
    out += "\n\nSafha " + std::to_string(s.mpage + 1) + "/" + std::to_string(pages);
    if (s.mpage + 1 < pages) out += " · *next* = agla";
    if (s.mpage > 0) out += " · *prev* = pichla";
  }
  return out +
         "\n\n_Member ka number bhejein (jaise *1*) us ko chunne ke liye. *find naam/number* = "
         "talash. *list* = sab members._\n_0 = wapas_";
}

std::string WaAdminChat::member_card(const Json& d, const Json& a, WaAdminSession& s,
                                     const Json& u) {
  JsonQuietReads quiet;
  const std::string jid = field(u, "jid");
  s.sel = jid;
  const bool blocked = blocked_set(d).count(jid) > 0;
  std::string out =
      "👤 *" + or_dash(field(u, "name")) + "*\nNumber: " + field(u, "mobile_number") +
      "\nLID: " + or_dash(field(u, "lid")) + "\n" + credit_label(d) + ": " +
      std::to_string(clamp_int(member_or_null(u, "credits"), 0, INT64_MIN, INT64_MAX)) +
      "\nSubscription: " +
      sub_text(clamp_int(member_or_null(u, "sub_until"), 0, INT64_MIN, INT64_MAX)) +
      "\nStatus: " + (blocked ? "blocked" : "active") +
      "\nRegistered: " + field(u, "registered_at");
  out += level(a, "members") >= 2
             ? "\n\n*credit +50* · *credit -10* · *credit =100* · *sub +30* · *sub end* · "
               "*block* · *unblock*"
             : "\n\n" + std::string(VIEW_ONLY);
  return out + "\n_*list* = members ki list · 0 = wapas_";
}

std::string WaAdminChat::show(const Json& d, const Json& a, WaAdminSession& s) {
  JsonQuietReads quiet;  // screens only read
  const bool edit = level(a, s.screen) >= 2;
  if (s.screen == "overview") return overview_screen(d);
  if (s.screen == "orders") return orders_screen(d, edit);
  if (s.screen == "complaints") return complaints_screen(d, edit);
  if (s.screen == "members") return member_list(d, s);
  if (s.screen == "rules") return rules_screen(d, edit);
  if (s.screen == "settings") return settings_screen(d, edit);
  if (s.screen == "broadcast") return broadcast_screen(edit);
  return home(d, a);
}

// --- Sessions ---

bool WaAdminChat::active(const std::string& jid) {
  const double at = now_s();
  std::lock_guard g(mu_);
  auto it = sessions_.find(jid);
  return it != sessions_.end() && at - it->second.since < SESSION;
}

std::optional<WaAdminSession> WaAdminChat::get(const std::string& jid) {
  std::lock_guard g(mu_);
  auto it = sessions_.find(jid);
  if (it == sessions_.end()) return std::nullopt;
  return it->second;
}

std::optional<AfterTask> WaAdminChat::take_after(const std::string& jid) {
  std::lock_guard g(mu_);
  auto it = sessions_.find(jid);
  if (it == sessions_.end()) return std::nullopt;
  std::optional<AfterTask> after = std::move(it->second.after);
  it->second.after.reset();
  return after;
}

bool WaAdminChat::asks_pin(const std::string& jid) {
  std::lock_guard g(mu_);
  auto it = sessions_.find(jid);
  return it != sessions_.end() && it->second.screen == "pin";
}

void WaAdminChat::leave(const std::string& jid) {
  std::lock_guard g(mu_);
  sessions_.erase(jid);
}

std::optional<std::string> WaAdminChat::open(Json& d, const std::string& jid) {
  const Json* a = wa_admin_of(static_cast<const Json&>(d), jid);
  if (!a) return std::nullopt;
  const double at = now_s();
  // A lock-out for wrong PINs opens nothing and counts nothing.
  if (has_pin(*a) && pin_number(*a, "locked_until") > at)
    return pin_locked(pin_number(*a, "locked_until"), at);
  WaAdminSession s;
  s.since = at;
  {
    std::lock_guard g(mu_);
    auto it = sessions_.find(jid);
    if (it != sessions_.end()) s.pin_until = it->second.pin_until;
  }
  std::string answer;
  if (has_pin(*a) && s.pin_until < at) {
    s.screen = "pin";
    answer = PIN_ASK;
  } else {
    answer = home(d, *a);
  }
  std::lock_guard g(mu_);
  sessions_[jid] = std::move(s);
  return answer;
}

namespace {

// Whether two stored PINs are the same secret (the counters aside).
bool same_pin(const Json& x, const Json& y) {
  if (!x.is_object() || !y.is_object()) return x == y;
  for (const char* k : {"salt", "hash", "iter"})
    if (member_or_null(x, k) != member_or_null(y, k)) return false;
  return true;
}

WaAdminSession::PinCheck check_pin(const Json& pin, const std::string& text) {
  WaAdminSession::PinCheck c;
  c.pin = pin;
  c.text = text;
  c.right = pin_matches(pin, text);
  const std::string digits = pin_digits(text);
  // The older stored form gives way to the current one, with a fresh salt.
  if (c.right && pin_is_old_form(pin) && cut_chars(digits, PIN_MAX_DIGITS) == digits)
    c.renewed = make_pin_record(digits);
  return c;
}

}  // namespace

void WaAdminChat::prepare_reads(const std::string& jid, const std::string& text,
                                const Database& db) {
  WaAdminSession ahead;
  MemberReads done;  // the last message's, freed here
  {
    std::lock_guard g(mu_);
    auto it = sessions_.find(jid);
    if (it == sessions_.end()) return;
    done = std::move(it->second.reads);
    it->second.reads = {};
    ahead.screen = it->second.screen;
    ahead.mfiltered = it->second.mfiltered;
    ahead.mlist = it->second.mlist;
  }
  // Outside every lock but the customer's: only this sender's thread uses his entry.
  read_ahead(ahead, text, [&] { return lines_.bring_up(SavedState(db)); });
  if (!ahead.reads.all) return;
  std::lock_guard g(mu_);
  auto it = sessions_.find(jid);
  if (it != sessions_.end()) it->second.reads = std::move(ahead.reads);
}

void WaAdminChat::prepare_pin(const std::string& jid, const std::string& text,
                              const std::function<Json()>& read_record) {
  const Json record = read_record();
  WaAdminSession::PinCheck c = check_pin(member_or_null(record, "pin"), trim(text));
  std::lock_guard g(mu_);
  auto it = sessions_.find(jid);
  if (it != sessions_.end() && it->second.screen == "pin") it->second.pin_check = std::move(c);
}

namespace {

// 15 minutes, doubling with each lock-out in a row, at most a day.
double span_of(std::int64_t stored_fails) {
  const std::int64_t round = std::min<std::int64_t>(stored_fails / 3, 16);
  return std::min(WaAdminChat::LOCK_MAX,
                  WaAdminChat::LOCK_FIRST * std::ldexp(1.0, static_cast<int>(round - 1)));
}

}  // namespace

std::string WaAdminChat::pin_answer(Json& d, Json& a, WaAdminSession& s, const std::string& jid,
                                    const std::string& t) {
  const double at = s.since;
  const Json& pin = member_or_null(a, "pin");
  Json scratch;  // a record whose PIN is gone keeps no count
  Json& stored = a.contains("pin") ? a["pin"] : scratch;
  // The check made before the transaction counts while the stored PIN is the
  // one it was made against; else (a PIN changed in between) it is made here.
  std::optional<WaAdminSession::PinCheck> c = std::move(s.pin_check);
  s.pin_check.reset();
  if (!c || c->text != t || !same_pin(c->pin, pin)) c = check_pin(pin, t);
  if (c->right) {
    if (!c->renewed.is_null()) stored = std::move(c->renewed);
    if (stored.is_object()) {
      stored.erase("fails");
      stored.erase("locked_until");
    }
    s.pin_until = at + SESSION;
    s.screen = "home";
    return home(d, a);
  }
  ++s.fails;
  std::int64_t stored_fails = 0;
  if (stored.is_object()) {
    stored_fails = clamp_int(member_or_null(stored, "fails"), 0, 0, INT64_MAX - 1) + 1;
    stored["fails"] = stored_fails;
  }
  const bool lock = stored_fails > 0 && stored_fails % 3 == 0;
  if (s.fails >= 3 || lock) {
    if (lock) stored["locked_until"] = at + span_of(stored_fails);
    add_log("security", "WhatsApp admin " + jid + ": 3 wrong PINs", "warn");
    s.screen.clear();  // the caller removes the session
    return lock ? pin_locked(at + span_of(stored_fails), at) : std::string(PIN_CLOSED);
  }
  return std::string(PIN_WRONG);
}

std::optional<std::string> WaAdminChat::handle(Json& d, const std::string& jid,
                                               const std::string& text) {
  Json* a = wa_admin_record(d, jid);
  WaAdminSession s;
  {
    // Only this sender's thread uses his entry, so it is moved out (a member
    // list can hold many ids) and put back below, also when a command throws.
    std::lock_guard g(mu_);
    auto it = sessions_.find(jid);
    if (!a || it == sessions_.end()) {
      sessions_.erase(jid);
      return std::nullopt;
    }
    s = std::move(it->second);
  }
  s.since = now_s();
  // Reads made for another text (or none) are not this message's.
  if (s.reads.low != trim(to_lower(text))) {
    if (s.reads.all) s.reads.spent.push_back(std::move(s.reads.all));
    s.reads.all = nullptr;
    s.reads.found.reset();
  }
  try {
    return answer_in(d, *a, s, jid, text);
  } catch (...) {
    std::lock_guard g(mu_);
    if (!s.screen.empty()) sessions_[jid] = std::move(s);
    throw;
  }
}

std::string WaAdminChat::answer_in(Json& d, Json& a_ref, WaAdminSession& s, const std::string& jid,
                                   const std::string& text) {
  Json* a = &a_ref;
  const std::string t = trim(text);
  const std::string low = to_lower(t);
  std::string answer;
  if (s.screen == "pin") {
    answer = pin_answer(d, *a, s, jid, t);
    if (s.screen.empty()) {
      leave(jid);
      return answer;
    }
  } else if (back_word(low)) {
    if (s.screen != "home") {
      s.screen = "home";
      s.sel.reset();
      s.pending.reset();
    }
    answer = home(d, *a);
  } else if (s.pending) {
    const Json admin = *a;  // the commands may move the document's values
    answer = confirm(d, admin, s, low);
  } else if (s.screen == "home") {
    const auto opts = allowed(*a);
    const std::size_t n = position_in(low, opts.size());
    if (n > 0) {
      s.screen = std::string(opts[n - 1].first);
      answer = show(d, *a, s);
    } else {
      answer = home(d, *a);
    }
  } else {
    const Json admin = *a;
    answer = command(d, admin, s, t);
  }
  // Of this message's moment only; what they hold is freed outside the store's lock.
  if (s.reads.all) s.reads.spent.push_back(std::move(s.reads.all));
  s.reads.all = nullptr;
  s.reads.found.reset();
  s.reads.low.clear();
  std::lock_guard g(mu_);
  sessions_[jid] = std::move(s);
  return answer;
}

}  // namespace qv
