/*
 * Cleans a settings form by one ordered rule table and stores it: two store transactions for the
 * account's keys, then one write for the app-wide keys. svc_save_settings seals the secrets first,
 * runs the steps of each transaction, notes which carried values came out different, and leaves
 * deleting a replaced logo, applying autostart and dropping panel sessions until the transactions
 * are done. clamp_restored sends a restored document through the same steps on a scratch copy.
 * Table order matters, because some steps read or overwrite what earlier ones stored.
 */
#include "services/settings_save.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/timezones.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/hours_group.hpp"
#include "records/media.hpp"
#include "records/price.hpp"
#include "records/secrets.hpp"
#include "records/settings_lookup.hpp"
#include "records/settings_table.hpp"
#include "records/themes.hpp"
#include "shop/closure.hpp"
#include "shop/hours.hpp"
#include "shop/money.hpp"
#include "store/database.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"

namespace qv {
namespace {

// Guards both hooks below. They are copied out under it and called after it is released, so a hook
// may install another one without a deadlock.
std::mutex g_hooks_mu;
std::function<void(bool)> g_autostart;
std::function<void()> g_drop_sessions;

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& set, std::string_view v) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

constexpr std::array<std::string_view, 3> SEEN_MODES{"off", "fixed", "random"};
constexpr std::array<std::string_view, 2> AI_ENGINES{"builtin", "gemini"};
constexpr std::array<std::string_view, 2> VOICE_ENGINES{"offline", "gemini"};
constexpr std::array<std::string_view, 4> VOICE_LANGUAGES{"auto", "ur", "hi", "en"};
constexpr std::array<std::string_view, 3> VOICE_MODEL_SIZES{"base", "small", "medium"};

// Plain functions, because a rule step holds its check as a bare function pointer.
bool seen_mode_ok(std::string_view v) { return one_of(SEEN_MODES, v); }
bool ai_engine_ok(std::string_view v) { return one_of(AI_ENGINES, v); }
bool voice_engine_ok(std::string_view v) { return one_of(VOICE_ENGINES, v); }
bool voice_language_ok(std::string_view v) { return one_of(VOICE_LANGUAGES, v); }
bool voice_model_ok(std::string_view v) { return one_of(VOICE_MODEL_SIZES, v); }
bool theme_ok(std::string_view v) { return find_theme(v) != nullptr; }
bool zone_ok(std::string_view v) { return is_time_zone_code(v); }
bool lang_ok(std::string_view v) { return is_lang_code(v); }

using H = SettingHome;
using R = SettingRule;

// def stands in for a value that is no number; numbers outside lo..hi are pulled to the nearer
// end. For bc_delay_min, 1 becomes 3 and 900 becomes 300.
SettingStep range(std::string_view k, H h, std::int64_t def, std::int64_t lo, std::int64_t hi) {
  return {.key = k, .rule = R::range, .home = h, .def = def, .lo = lo, .hi = hi};
}
// A text that is empty after cleaning is replaced by `fallback`, or by the entry in
// DEFAULT_SETTINGS when from_table is true. A blank customer_prefix is thus stored as "Customer",
// and a blank web_otp_msg as its default text.
SettingStep text(std::string_view k, H h, bool trimmed, std::size_t max,
                 std::string_view fallback = {}, bool from_table = false) {
  return {.key = k,
          .rule = R::text,
          .home = h,
          .trimmed = trimmed,
          .max_chars = max,
          .fallback = fallback,
          .fallback_is_default = from_table};
}
// A null `otherwise` means a refused value leaves the stored one alone. An empty text is a real
// replacement: an unknown closure_tz is stored as "".
SettingStep choice(std::string_view k, H h, bool (*ok)(std::string_view), const char* otherwise) {
  return {.key = k, .rule = R::choice, .home = h, .allowed = ok, .otherwise = otherwise};
}
SettingStep truth(std::string_view k, H h) { return {.key = k, .rule = R::truth, .home = h}; }
// An own step is handled by its key name in apply_own, or in store_app_keys for start_with_os. A
// new one needs a branch there, and one in form_keys_of when its form keys differ from its name.
SettingStep own(std::string_view k, H h) { return {.key = k, .rule = R::own, .home = h}; }

// Steps run in the order they are pushed, within their home. Moving a step can change what a save
// stores, so check the own steps that touch a neighbour's key before reordering.
std::vector<SettingStep> build_rules() {
  const H t1 = H::first_tx, t2 = H::second_tx, app = H::app;
  std::vector<SettingStep> r;
  r.push_back(own("dialog_texts", t1));  // every DIALOG_KEYS text, 4000, not trimmed
  r.push_back(range("bc_delay_min", t1, 8, 3, 300));
  r.push_back(range("bc_delay_max", t1, 15, 3, 600));
  r.push_back(range("bc_batch_size", t1, 20, 0, 500));
  r.push_back(range("bc_batch_pause", t1, 60, 0, 3600));
  r.push_back(range("bc_daily_limit", t1, 150, 0, 100000));
  r.push_back(range("bc_monthly_quota", t1, 35, 0, 10000));
  r.push_back(range("bc_list_max", t1, 256, 1, 5000));
  r.push_back(choice("seen_delay_mode", t1, seen_mode_ok, "random"));
  r.push_back(range("seen_delay_fixed", t1, 5, 1, 60));
  r.push_back(own("seen_delay_pair", t1));
  r.push_back(text("customer_prefix", t1, true, 30, "Customer"));
  for (auto k : {"otp_enabled", "bot_enabled", "auto_start_bot", "auto_restart_engine",
                 "mark_as_read", "sync_contacts"})
    r.push_back(truth(k, t1));
  r.push_back(own("menu_keywords", t1));
  r.push_back(own("default_country_code", t1));
  r.push_back(range("otp_expiry_minutes", t1, 10, 1, 120));
  r.push_back(range("otp_max_attempts", t1, 5, 1, 20));
  r.push_back(text("web_business_name", t1, true, 60));
  r.push_back(text("web_otp_msg", t1, true, 1000, {}, true));
  r.push_back(choice("web_theme", t1, theme_ok, "auto"));
  r.push_back(range("web_port", t1, 8765, 1024, 65535));
  r.push_back(range("web_chat_keep_days", t1, 30, 0, 3650));
  for (auto k : {"web_allow_new", "web_autostart_tunnel", "web_admin_enabled"})
    r.push_back(truth(k, t1));
  // Has to follow web_admin_enabled: it looks at the value just stored and turns it off again when
  // the vault has no password.
  r.push_back(own("admin_panel", t1));

  r.push_back(range("voice_menu_max_seconds", t2, 15, 3, 120));
  r.push_back(range("voice_complaint_max_seconds", t2, 60, 5, 300));
  r.push_back(text("subs_menu_style", t2, false, 300));
  r.push_back(text("subs_expired_style", t2, false, 300));
  r.push_back(range("subs_start_days", t2, 0, 0, 3650));
  for (auto k : {"subs_enabled", "subs_zero_credits", "orders_enabled", "order_ask_delivery",
                 "closure_on", "closure_wa", "closure_web"})
    r.push_back(truth(k, t2));
  r.push_back(own("closure_from", t2));
  r.push_back(own("closure_to", t2));
  r.push_back(choice("closure_tz", t2, zone_ok, ""));
  r.push_back(text("closure_msg", t2, true, 2000, {}, true));
  // Has to precede order_currency. An accepted country empties the currency, and a currency
  // carried by the same form is then stored over that.
  r.push_back(own("shop_country", t2));
  r.push_back(own("order_currency", t2));
  r.push_back(own("delivery_charge", t2));
  for (auto kind : HOURS_KINDS) r.push_back(own(kind, t2));
  r.push_back(text("credit_menu_style", t2, false, 300));
  r.push_back(text("credit_word", t2, true, 30, "Credit"));
  r.push_back(range("credit_start", t2, 0, 0, 100000000));
  for (auto k : {"menu_with_logo", "complaints_enabled", "ai_enabled", "voice_enabled",
                 "mysql_enabled", "credits_enabled", "menu_poll"})
    r.push_back(truth(k, t2));
  r.push_back(text("bot_name", t2, true, 60));
  r.push_back(own("bot_logo", t2));
  r.push_back(choice("ai_engine", t2, ai_engine_ok, nullptr));
  r.push_back(choice("voice_engine", t2, voice_engine_ok, nullptr));
  r.push_back(choice("voice_language", t2, voice_language_ok, nullptr));
  r.push_back(choice("voice_model", t2, voice_model_ok, nullptr));
  r.push_back(own("gemini_model", t2));
  r.push_back(own("gemini_key", t2));
  r.push_back(text("mysql_host", t2, true, 120, "127.0.0.1"));
  r.push_back(range("mysql_port", t2, 3306, 1, 65535));
  r.push_back(text("mysql_user", t2, true, 80));
  r.push_back(own("mysql_password", t2));

  // The app steps run in no store transaction; store_app_keys walks them and writes the app's own
  // settings file.
  r.push_back(range("auto_lock_minutes", app, 0, 0, 240));
  r.push_back(truth("minimize_to_tray", app));
  r.push_back(truth("lock_on_start", app));
  r.push_back(own("start_with_os", app));
  r.push_back(choice("ui_language", app, lang_ok, nullptr));
  r.push_back(choice("time_zone", app, zone_ok, "auto"));
  return r;
}

// Built on the first call and never freed, so the references and the span handed out stay valid
// until the process ends.
const std::vector<SettingStep>& rules() {
  static const auto* r = new std::vector<SettingStep>(build_rules());
  return *r;
}

// Null means the form does not carry the key. A key carried with a null value gives a valid
// pointer, and that null then goes through the rule like other values.
const Json* form_value(const Json& form, std::string_view key) {
  auto it = form.find(key);
  return it == form.end() ? nullptr : &*it;
}

// The text rule on one value.
std::string clean_text(const Json& v, bool trimmed, std::size_t max) {
  if (v.is_string()) {  // the usual case, without a copy of the text first
    const std::string& raw = v.get_ref<const std::string&>();
    return trimmed ? cut_chars(trim(raw), max) : cut_chars(raw, max);
  }
  std::string t = text_or_empty(v);
  if (trimmed) t = trim(t);
  return cut_chars(t, max);  // invalid bytes come out as U+FFFD
}

// Whether the text rule would store `given` as it stands and that is what is
// stored: the form sends every text back unchanged, most of them long, so the
// save neither copies nor compares them again.
bool keeps_stored_text(const Json& given, const Json& stored, bool trimmed, std::size_t max) {
  if (!given.is_string() || !stored.is_string()) return false;
  const std::string& t = given.get_ref<const std::string&>();
  // Bytes are compared with a limit in characters: a character takes at least one byte, so a text
  // that fits in bytes fits in characters. 25 letters of two bytes each against a limit of 30 miss
  // this shortcut and go through the full rule with the same result. An empty text is left out
  // because it may have to become a fallback.
  return !t.empty() && t.size() <= max && t == stored.get_ref<const std::string&>() &&
         is_valid_utf8(t) && (!trimmed || trim(t).size() == t.size());
}

std::string default_text(std::string_view key) {
  return text_or_empty(member_or_null(DEFAULT_SETTINGS, key));
}

// What a sealed secret the save stores: the form's new value, sealed before any
// transaction opens, and an old plain-text value found stored, sealed likewise.
struct SecretPlan {
  std::optional<std::string> given;  // hide_secret of the form's value
  Json stored_plain;                 // a stored value not yet sealed (null: none)
  std::string stored_sealed;
  bool clear = false;
};

// Carries one save through its steps. The form is held by reference and must outlive the run;
// logo_to_delete is filled inside a transaction and acted on after it.
struct SaveRun {
  const Json& form;
  SecretPlan gemini, mysql;
  std::string logo_to_delete;
};

// Runs before the transactions and stores nothing. A "<key>_clear" flag wins over a new value, and
// an empty value does not count as given, so a blank password field leaves the stored secret as it
// is. The caller chooses trimming: the key is trimmed, the password keeps its outer spaces.
void plan_secret(SecretPlan& plan, const Json& form, const Json& settings, std::string_view key,
                 bool trimmed) {
  plan.clear = truthy(member_or_null(form, std::string(key) + "_clear"));
  const Json* v = form_value(form, key);
  if (v && truthy(*v) && !plan.clear) plan.given = hide_secret(clean_text(*v, trimmed, 200));
  const Json& stored = member_or_null(settings, key);
  if (auto sealed = seal_if_plain(stored)) {
    // Kept so that apply_secret can check that the stored value is still the one sealed here.
    plan.stored_plain = stored;
    plan.stored_sealed = std::move(*sealed);
  }
}

// Clearing comes first, then a new value, then the sealing of an old plain one. That last case
// compares again, because the plan was made in an earlier read: if the stored value has changed
// since, the sealed old text must not overwrite it.
void apply_secret(const SecretPlan& plan, Json& s, const std::string& key) {
  if (plan.clear) {
    set_if_moved(s, key, "");
  } else if (plan.given) {
    set_if_moved(s, key, *plan.given);
  } else if (!plan.stored_plain.is_null() && member_or_null(s, key) == plan.stored_plain) {
    set_if_moved(s, key, plan.stored_sealed);
  }
}

// When either end is carried, both are worked out again, the missing one from the store or its
// default. They are then put in order: with 2 and 5 stored and a form giving only a minimum of 9,
// the pair 9 and 5 is stored as 5 and 9.
void seen_pair(const Json& form, Json& s) {
  const Json* gmin = form_value(form, "seen_delay_min");
  const Json* gmax = form_value(form, "seen_delay_max");
  if (!gmin && !gmax) return;
  auto pick = [&](const Json* given, const char* key, std::int64_t def) {
    const Json& v = given ? *given : (s.contains(key) ? member_or_null(s, key) : Json(def));
    return clamp_int(v, def, 1, 60);
  };
  const auto lo = pick(gmin, "seen_delay_min", 1);
  const auto hi = pick(gmax, "seen_delay_max", 5);
  set_if_moved(s, "seen_delay_min", std::min(lo, hi));
  set_if_moved(s, "seen_delay_max", std::max(lo, hi));
}

// Splits at commas, trims the words and drops empty ones: " menu, ,help," becomes "menu,help". A
// list with no word left goes back to the default keywords.
void menu_keywords(const Json& v, Json& s) {
  const std::string all = text_or_empty(v);
  std::string out;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(',', start);
    if (end == std::string::npos) end = all.size();
    std::string word = trim(std::string_view(all).substr(start, end - start));
    if (!word.empty()) out += (out.empty() ? "" : ",") + word;
    start = end + 1;
  }
  set_if_moved(s, "menu_keywords",
               out.empty() ? default_text("menu_keywords") : sanitize_utf8(out));
}

// The code is put in front of customers' numbers: ASCII digits only, and without
// the "00" people write before it (no calling code begins with 0).
void country_code(const Json& v, Json& s) {
  std::string out;
  for_each_code_point(ascii_digits(text_or_empty(v)), [&](char32_t cp) {
    // Leading zeros are skipped while nothing has been kept, and later zeros stay: "0092" and
    // "+92" both give "92". At most four digits are kept, and a value without digits stores an
    // empty code.
    if (out.size() < 4 && cp >= '0' && cp <= '9' && (cp != '0' || !out.empty()))
      out += static_cast<char>(cp);
  });
  set_if_moved(s, "default_country_code", out);
}

// A value that cannot be read as a time is stored as an empty text. The fixed-width form, largest
// unit first, is what lets keep_closure_order compare two times as plain text.
void closure_time(const Json& v, Json& s, const char* key) {
  auto dt = parse_closure_datetime(v);
  set_if_moved(s, key, dt ? format_datetime(*dt, "%Y-%m-%dT%H:%M") : std::string());
}

// The parts of one timetable are cleaned together. A form that carries some of them is completed
// from the stored values, then from the defaults, so hours_clean gets a full group; a form that
// carries none leaves the timetable untouched.
void hours_group(const Json& form, Json& s, std::string_view kind) {
  std::array<std::string, HOURS_PARTS.size()> keys;
  std::array<const Json*, HOURS_PARTS.size()> given{};
  bool carried = false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i] = std::string(kind) + std::string(HOURS_PARTS[i]);
    given[i] = form_value(form, keys[i]);
    carried = carried || given[i];
  }
  if (!carried) return;
  Json group = Json::object();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (given[i])
      group[keys[i]] = *given[i];
    else if (const Json& stored = member_or_null(s, keys[i]); !stored.is_null())
      group[keys[i]] = stored;
    else
      group[keys[i]] = member_or_null(DEFAULT_SETTINGS, keys[i]);
  }
  // Stored under the same keys as hours_values gives them, without building its map.
  HoursGroup h = hours_clean(group, kind);
  // The indexes below rely on HOURS_PARTS listing on, from, to, days and tz in that order. The
  // assertion holds the count, not the order.
  static_assert(HOURS_PARTS.size() == 5);
  set_if_moved(s, keys[0], h.on);
  set_if_moved(s, keys[1], std::move(h.from));
  set_if_moved(s, keys[2], std::move(h.to));
  set_if_moved(s, keys[3], std::move(h.days));
  set_if_moved(s, keys[4], std::move(h.tz));
}

// Characters outside the allowed set are dropped and do not cause a refusal: "my model/1" is
// stored as "mymodel1". The name is cut at 80 characters, and an empty result becomes the default.
void gemini_model(const Json& v, Json& s) {
  std::string out;
  for (char c : text_or_empty(v))
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '_' || c == '-')
      if (out.size() < 80) out += c;
  set_if_moved(s, "gemini_model", out.empty() ? default_text("gemini_model") : out);
}

// A rule may show the same picture file as the logo, so this is asked before a replaced logo is
// deleted.
bool rule_uses_image(const Json& d, const std::string& name) {
  const Json& faqs = member_or_null(d, "faqs");
  if (!faqs.is_array()) return false;
  for (const auto& f : faqs)
    if (text_or_empty(member_or_null(f, "image")) == name) return true;
  return false;
}

void bot_logo(const Json& form, Json& d, Json& s, SaveRun& run) {
  const Json* v = form_value(form, "bot_logo");
  if (!v) return;
  const std::string old = text_or_empty(member_or_null(s, "bot_logo"));
  const std::string given = text_or_empty(*v);
  // An empty value removes the logo. A name for which media_path gives nothing keeps the old logo.
  const std::string now = given.empty() || !media_path(given).empty() ? given : old;
  set_if_moved(s, "bot_logo", now);
  // The file goes only once the new name is on disk (after this transaction).
  if (!old.empty() && old != now && !rule_uses_image(d, old)) run.logo_to_delete = old;
}

// Runs once for each own step, even when the form does not carry the step's key, so each branch
// decides for itself. The secrets and the panel check must act without a form value; the simple
// keys test v first.
void apply_own(const SettingStep& step, SaveRun& run, Json& d, Json& s) {
  const Json& form = run.form;
  const std::string_view k = step.key;
  const Json* v = form_value(form, k);
  if (k == "dialog_texts") {
    for (auto key : DIALOG_KEYS)
      if (key != "web_otp_msg")  // its own rule follows and wins
        if (const Json* t = form_value(form, key);
            t && !keeps_stored_text(*t, member_or_null(s, key), false, 4000))
          set_if_moved(s, std::string(key), clean_text(*t, false, 4000));
  } else if (k == "seen_delay_pair") {
    seen_pair(form, s);
  } else if (k == "menu_keywords") {
    if (v) menu_keywords(*v, s);
  } else if (k == "default_country_code") {
    if (v) country_code(*v, s);
  } else if (k == "admin_panel") {
    // Reads the stored value, not the form, so a panel left on without a password is also switched
    // off by a save that does not mention it.
    if (truthy(member_or_null(s, "web_admin_enabled")) && !VAULT().has_password())
      set_if_moved(s, "web_admin_enabled", false);
  } else if (k == "closure_from" || k == "closure_to") {
    if (v) closure_time(*v, s, k == "closure_from" ? "closure_from" : "closure_to");
  } else if (k == "shop_country") {
    if (v) {
      std::string c = to_upper(trim(text_or_empty(*v)));
      // A country without a known currency is ignored. An accepted one empties order_currency even
      // when the country itself is unchanged.
      if (!country_currency(c).empty()) {
        set_if_moved(s, "shop_country", c);
        set_if_moved(s, "order_currency", "");
      }
    }
  } else if (k == "order_currency") {
    if (v) {
      std::string c = to_upper(trim(text_or_empty(*v)));
      // An unknown currency code is stored as empty, not refused, so the earlier currency does not
      // survive it.
      set_if_moved(s, "order_currency", is_currency_code(c) ? c : std::string());
    }
  } else if (k == "delivery_charge") {
    if (v) set_if_moved(s, "delivery_charge", price_value(*v));
  } else if (std::find(HOURS_KINDS.begin(), HOURS_KINDS.end(), k) != HOURS_KINDS.end()) {
    hours_group(form, s, k);
  } else if (k == "bot_logo") {
    bot_logo(form, d, s, run);
  } else if (k == "gemini_model") {
    if (v) gemini_model(*v, s);
  } else if (k == "gemini_key") {
    apply_secret(run.gemini, s, "gemini_key");
  } else if (k == "mysql_password") {
    apply_secret(run.mysql, s, "mysql_password");
  }
}

// One table rule on a carried value; nullopt when the stored value stays.
std::optional<Json> apply_rule(const SettingStep& step, const Json& v) {
  switch (step.rule) {
    case R::range:
      return Json(clamp_int(v, step.def, step.lo, step.hi));
    case R::truth:
      return Json(truthy(v));
    case R::text: {
      std::string t = clean_text(v, step.trimmed, step.max_chars);
      if (t.empty())
        t = step.fallback_is_default ? default_text(step.key) : std::string(step.fallback);
      return Json(std::move(t));
    }
    case R::choice:
      // With the value "x", seen_delay_mode becomes "random", while ai_engine has no replacement
      // and keeps what is stored.
      if (v.is_string() && step.allowed(v.get_ref<const std::string&>())) return v;
      if (step.otherwise) return Json(step.otherwise);
      return std::nullopt;
    case R::own:
      break;
  }
  return std::nullopt;
}

void run_tx_steps(SettingHome home, SaveRun& run, Json& d) {
  // Callers use d["settings"] as a map right after this function, so it is made one even when no
  // step writes.
  if (!d.contains("settings") || !d["settings"].is_object()) d["settings"] = Json::object();
  Json& s = d["settings"];
  for (const auto& step : rules()) {
    if (step.home != home) continue;
    // Own steps are called before the test for a carried key, because some of them act without
    // one.
    if (step.rule == R::own) {
      apply_own(step, run, d, s);
      continue;
    }
    const Json* v = form_value(run.form, step.key);
    if (!v) continue;
    if (step.rule == R::text &&
        keeps_stored_text(*v, member_or_null(s, step.key), step.trimmed, step.max_chars))
      continue;
    if (auto out = apply_rule(step, *v)) set_if_moved(s, step.key, std::move(*out));
  }
}

// The form keys a step stores (own steps name their group's keys). The
// secrets are left out: what is stored is the sealed form of what was given.
std::vector<std::string> form_keys_of(const SettingStep& step) {
  const std::string_view k = step.key;
  if (step.rule != R::own) return {std::string(k)};
  std::vector<std::string> out;
  if (k == "dialog_texts") {
    // web_otp_msg has a table step of its own; listing it here as well would report it twice.
    for (auto key : DIALOG_KEYS)
      if (key != "web_otp_msg") out.emplace_back(key);
  } else if (k == "seen_delay_pair") {
    out = {"seen_delay_min", "seen_delay_max"};
  } else if (std::find(HOURS_KINDS.begin(), HOURS_KINDS.end(), k) != HOURS_KINDS.end()) {
    for (auto part : HOURS_PARTS) out.push_back(std::string(k) + std::string(part));
  } else if (k != "gemini_key" && k != "mysql_password" && k != "admin_panel") {
    out.emplace_back(k);
  }
  return out;
}

// The whole text must be a number: " 12 " gives 12, while "12px" and an empty text give nothing.
std::optional<double> number_in(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return std::nullopt;
  const std::string t = trim(v.get_ref<const std::string&>());
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return std::nullopt;
  return d;
}

// Whether `stored` is what was given, in the form the store keeps it.
bool stored_as_given(const Json& given, const Json& stored) {
  if (stored.is_boolean()) return true;  // any value is some truth value
  // Compared by value, so the text "8" stored as the number 8 is no correction, while "900" stored
  // as 300 is one.
  if (stored.is_number()) {
    auto g = number_in(given);
    return g && *g == stored.get<double>();
  }
  if (stored.is_string()) {
    const std::string& t = stored.get_ref<const std::string&>();
    // Outer spaces lost to trimming are not reported as a correction.
    if (given.is_string())
      return given.get_ref<const std::string&>() == t || trim(given.get<std::string>()) == t;
    if (given.is_number()) return number_in(stored) == number_in(given);
    return given.is_null() && t.empty();
  }
  return given == stored;
}

// Adds to `out` the carried keys whose stored value differs from what was given. It has to run
// after the steps of `home`, on the settings they wrote; keys the form does not carry are not
// looked at.
void note_corrections(const Json& form, const Json& s, SettingHome home,
                      std::vector<std::string>& out) {
  auto look = [&](std::string_view key) {
    auto given = form.find(key);
    if (given == form.end()) return;
    const bool closure = key == "closure_from" || key == "closure_to";
    // keep_closure_order runs earlier and may have listed this key already; without the check it
    // would appear twice.
    if (closure && std::find(out.begin(), out.end(), key) != out.end()) return;
    bool same;
    if (closure) {
      // The given time is put into the stored form first, so another spelling of the same moment
      // is not reported.
      auto dt = parse_closure_datetime(*given);
      same = text_or_empty(member_or_null(s, key)) ==
             (dt ? format_datetime(*dt, "%Y-%m-%dT%H:%M") : std::string());
    } else {
      same = stored_as_given(*given, member_or_null(s, key));
    }
    if (!same) out.emplace_back(key);
  };
  for (const auto& step : rules()) {
    if (step.home != home) continue;
    if (step.rule != R::own) {
      look(step.key);  // a table rule stores its own key alone
      continue;
    }
    for (const std::string& key : form_keys_of(step)) look(key);
  }
}

// A closure that ends before it starts is not stored: both fields keep `before`'s.
void keep_closure_order(Json& s, const Json& before, std::vector<std::string>& out) {
  const std::string from = text_or_empty(member_or_null(s, "closure_from"));
  const std::string to = text_or_empty(member_or_null(s, "closure_to"));
  // An empty end leaves the closure open on that side and passes, as do two equal times.
  if (from.empty() || to.empty() || from <= to) return;
  for (const char* k : {"closure_from", "closure_to"}) {
    // `before` must have been taken before the steps ran, since s already holds the new times
    // here. Both keys are reported, even when the form carried just one of them.
    set_if_moved(s, k, member_or_null(before, k).is_null() ? Json("") : before[k]);
    out.emplace_back(k);
  }
}

// Writes both delays on each call. A null argument is still stored in its cleaned form but is not
// reported as corrected, because nobody gave a value.
void top_level(Json& d, const Json& delay, const Json& spam, std::vector<std::string>* out) {
  set_if_moved(d, "delay_seconds", clamp_int(delay, 5, 0, 60));
  set_if_moved(d, "spam_delay", clamp_int(spam, 15, 0, 600));
  if (!out) return;
  if (!delay.is_null() && !stored_as_given(delay, member_or_null(d, "delay_seconds")))
    out->emplace_back("delay_seconds");
  if (!spam.is_null() && !stored_as_given(spam, member_or_null(d, "spam_delay")))
    out->emplace_back("spam_delay");
}

// The app-wide keys go to app_settings.json in one write. start_with_os is
// stored and applied only when its truth value changes.
void store_app_keys(const Json& form, std::vector<std::string>& corrected) {
  std::vector<std::pair<std::string, Json>> values;
  std::optional<bool> autostart;
  for (const auto& step : rules()) {
    if (step.home != H::app) continue;
    const Json* v = form_value(form, step.key);
    if (!v) continue;
    if (step.key == "start_with_os") {
      const bool on = truthy(*v);
      // An unchanged switch is skipped entirely, so the hook is not started by an ordinary save.
      if (on == truthy(APP_CFG().get("start_with_os"))) continue;
      autostart = on;
      values.emplace_back("start_with_os", on);
    } else if (auto out = apply_rule(step, *v)) {
      if (!stored_as_given(*v, *out)) corrected.emplace_back(step.key);
      values.emplace_back(std::string(step.key), std::move(*out));
    } else {
      // The value was refused and has no replacement: nothing is stored for the key, but it is
      // reported.
      corrected.emplace_back(step.key);
    }
  }
  if (values.empty()) return;
  {
    AppConfig& cfg = APP_CFG();
    // Held from the comparison through the write, so another holder of this lock cannot change the
    // map in between.
    std::lock_guard lock(cfg.lock());
    Json& stored = cfg.data()["settings"];
    if (!stored.is_object()) stored = Json::object();
    // The form sends every key: the file is written (and synced) only when one moved.
    bool moved = false;
    // set_if_moved stands first in the ||: the other way round, the first moved key would keep the
    // later ones from being stored.
    for (auto& [k, v] : values) moved = set_if_moved(stored, k, std::move(v)) || moved;
    if (moved) cfg.save();  // a failure reaches the caller; the values stay set in memory
  }
  // Reached after the config lock is released, and not at all when the file write throws. The hook
  // runs on a thread of its own, so the save does not wait for it.
  if (autostart) {
    std::function<void(bool)> hook;
    {
      std::lock_guard lock(g_hooks_mu);
      hook = g_autostart;
    }
    const bool on = *autostart;
    if (hook) spawn([hook, on] { hook(on); }, "os_autostart_apply");
  }
}

}  // namespace

std::span<const SettingStep> setting_rules() { return rules(); }

void set_os_autostart_hook(std::function<void(bool on)> hook) {
  std::lock_guard lock(g_hooks_mu);
  g_autostart = std::move(hook);
}

void set_admin_sessions_drop_hook(std::function<void()> hook) {
  std::lock_guard lock(g_hooks_mu);
  g_drop_sessions = std::move(hook);
}

// The order of the stages is deliberate: sealing, the two transactions, the logo file, the app
// settings, then the panel sessions. An exception ends the save at its stage, and what earlier
// stages stored remains.
SettingsSaveResult svc_save_settings(const Json& delay_seconds, const Json& spam_delay,
                                     const Json& incoming) {
  std::vector<std::string> corrected;
  static const Json empty = Json::object();
  // Anything but an object counts as a form without keys; the two delays are still saved.
  SaveRun run{incoming.is_object() ? incoming : empty, {}, {}, {}};
  Database& db = DB();

  // Seal first: a vault that cannot seal stops the save before anything is stored.
  db.read([&](const Json& d) {
    const Json& s = member_or_null(d, "settings");
    plan_secret(run.gemini, run.form, s, "gemini_key", true);
    plan_secret(run.mysql, run.form, s, "mysql_password", false);
  });

  db.tx([&](Json& d) {
    corrected.clear();  // a transaction may run again
    top_level(d, delay_seconds, spam_delay, &corrected);
    run_tx_steps(H::first_tx, run, d);
    note_corrections(run.form, d["settings"], H::first_tx, corrected);
  });
  // Marks where the first transaction's corrections end, so a repeated run of the second one drops
  // just its own entries.
  const std::size_t first = corrected.size();
  db.tx([&](Json& d) {
    corrected.resize(first);
    // What the closure falls back to (the whole map is not copied: it is large).
    Json before = Json::object();
    for (const char* k : {"closure_from", "closure_to"})
      if (const Json& v = member_or_null(member_or_null(d, "settings"), k); !v.is_null())
        before[k] = v;
    run_tx_steps(H::second_tx, run, d);
    // Between the steps and the notes on purpose: it needs the new times in place, and the notes
    // must see the times that were finally kept.
    keep_closure_order(d["settings"], before, corrected);
    note_corrections(run.form, d["settings"], H::second_tx, corrected);
  });

  if (!run.logo_to_delete.empty())
    db.read([&](const Json& d) {
      // A rule may have taken the picture up since; the store lock keeps it so.
      if (!rule_uses_image(d, run.logo_to_delete) &&
          text_or_empty(member_or_null(member_or_null(d, "settings"), "bot_logo")) !=
              run.logo_to_delete)
        delete_media(run.logo_to_delete);
    });

  store_app_keys(run.form, corrected);

  // Read back from the store, so it reflects the rules and not just the form. The sessions are
  // dropped on each save that finds the panel off, also when it was off before.
  const bool panel_on =
      db.read([](const Json& d) { return truthy(setting(d, "web_admin_enabled")); });
  if (!panel_on) {
    std::function<void()> hook;
    {
      std::lock_guard lock(g_hooks_mu);
      hook = g_drop_sessions;
    }
    if (hook) hook();
  }
  log_activity("Settings saved");
  // The log names the corrected keys and leaves out their values.
  if (!corrected.empty()) {
    std::string keys;
    for (const auto& k : corrected) keys += (keys.empty() ? "" : ", ") + k;
    add_log("system", "Settings save corrected: " + keys, "info");
  }
  SettingsSaveResult r;
  r.ok = true;
  r.message = tr("m_settings_saved");
  r.corrected = std::move(corrected);
  return r;
}

// Adds a second line naming the corrected keys, separated by commas; without corrections the
// message is returned unchanged.
std::string with_corrections(const SettingsSaveResult& r) {
  if (r.corrected.empty()) return r.message;
  std::string keys;
  for (const auto& k : r.corrected) keys += (keys.empty() ? "" : ", ") + k;
  return r.message + "\n" + tr("m_restore_corrected", {{"keys", keys}});
}

// Brings a restored document within the same rules as a save, but stores nothing itself: `doc` is
// changed in place and the corrected keys are returned. `current` supplies the values that refused
// ones fall back to. A document that is no object is left as it is.
std::vector<std::string> clamp_restored(Json& doc, const Json& current) {
  std::vector<std::string> corrected;
  if (!doc.is_object()) return corrected;
  const Json& cur = member_or_null(current, "settings");
  Json form = Json::object();
  if (auto s = doc.find("settings"); s != doc.end() && s->is_object()) form = *s;
  // The cleaning stores over the current values, as a save does: a value the
  // save would ignore leaves the current one.
  Json work = Json::object();
  work["settings"] = cur.is_object() ? cur : Json::object();
  // The logo step looks through the rules for a shared picture, so the scratch document needs
  // them.
  if (auto f = doc.find("faqs"); f != doc.end()) work["faqs"] = *f;
  // The secret plans stay empty, so apply_secret changes nothing, and form_keys_of does not list
  // the secrets; they remain in the document as restored. The logo name noted in this run is not
  // acted on, so no file is deleted.
  SaveRun run{form, {}, {}, {}};
  const Json delay = member_or_null(doc, "delay_seconds");
  const Json spam = member_or_null(doc, "spam_delay");
  if (!delay.is_null() || !spam.is_null()) {
    // top_level writes both delays, so it works on a scratch object and just the ones the document
    // carried are copied back.
    Json top = Json::object();
    top_level(top, delay, spam, &corrected);
    if (!delay.is_null()) doc["delay_seconds"] = top["delay_seconds"];
    if (!spam.is_null()) doc["spam_delay"] = top["spam_delay"];
  }
  run_tx_steps(H::first_tx, run, work);
  note_corrections(form, work["settings"], H::first_tx, corrected);
  run_tx_steps(H::second_tx, run, work);
  // The fallback here is the current account's closure, not the restored one.
  keep_closure_order(work["settings"], cur.is_object() ? cur : Json::object(), corrected);
  note_corrections(form, work["settings"], H::second_tx, corrected);
  // Keys of the rules take the cleaned value; every other key stays as restored.
  Json& out = form;
  // Must come after both runs and the notes: `out` is the form itself, which they read as the
  // values given.
  for (const auto& step : rules()) {
    if (step.home == H::app) continue;
    for (const std::string& key : form_keys_of(step)) {
      // A key the document did not carry is not added, even though the scratch settings hold a
      // value for it.
      if (!out.contains(key)) continue;
      const Json& cleaned = member_or_null(work["settings"], key);
      if (cleaned.is_null())
        out.erase(key);
      else
        out[key] = cleaned;
    }
  }
  // Settings that were no map become an empty one here; a document without the key does not gain
  // it.
  if (doc.contains("settings")) doc["settings"] = std::move(out);
  return corrected;
}

}  // namespace qv
