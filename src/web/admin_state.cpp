// The admin panel's state document: every page of the panel is drawn from it, so it
// is built from one look at the document and never carries a stored secret.
#include <unordered_set>

#include "accounts/account.hpp"
#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "accounts/permissions.hpp"
#include "components/component_status.hpp"
#include "components/components.hpp"
#include "components/resources.hpp"
#include "core/clock.hpp"
#include "core/context.hpp"
#include "core/helpers.hpp"
#include "core/log.hpp"
#include "core/media.hpp"
#include "core/paths.hpp"
#include "core/price.hpp"
#include "core/server_mode.hpp"
#include "core/settings_lookup.hpp"
#include "core/settings_table.hpp"
#include "core/themes.hpp"
#include "core/timezones.hpp"
#include "core/values.hpp"
#include "engine/engine_manager.hpp"
#include "rules/credits.hpp"
#include "rules/members_service.hpp"
#include "rules/menus.hpp"
#include "rules/mysql_service.hpp"
#include "rules/subscriptions.hpp"
#include "rules/topics.hpp"
#include "services/backups.hpp"
#include "services/campaigns.hpp"
#include "services/maintenance.hpp"
#include "shop/closure.hpp"
#include "shop/complaints.hpp"
#include "shop/hours.hpp"
#include "shop/money.hpp"
#include "shop/orders.hpp"
#include "store/database.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"
#include "web/admin_api.hpp"
#include "web/admin_state_parts.hpp"
#include "web/site_names.hpp"
#include "web/web_handler.hpp"
#include "web/website.hpp"

namespace qv {

// Links a permission area to the state parts that admin_state_cut removes from a user with less
// than level 1 there. The empty strings only fill a row up to five and are skipped. A part without
// a row here is not removed by area, so a new part with restricted data needs its key added.
const std::array<AreaKeys, 8> ADMIN_AREA_KEYS{{
    {"members", {"members", "pending", "blocked", "outbox", "credit_log"}},
    {"broadcast", {"lists", "campaigns", "quota", "sendall", ""}},
    {"rules", {"faqs", "menu_preview", "", "", ""}},
    {"settings", {"settings", "defaults", "choices", "", ""}},
    {"spam", {"spam", "", "", "", ""}},
    {"complaints", {"complaints", "", "", "", ""}},
    {"orders", {"orders", "", "", "", ""}},
    {"backup", {"backups", "", "", "", ""}},
}};

namespace {

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Gives an empty string when there is no name or media_path finds no path for it, so the panel can
// tell "no file" from a link. The link leads to the media route, which checks the user's rights
// again.
std::string media_url(const Json& name) {
  const std::string n = text_or_empty(name);
  if (n.empty() || media_path(n).empty()) return "";
  return "/admin/media/" + n;
}

// Sends the counts worked out by campaign_counts instead of the whole campaign. A missing kind
// shows as "send_all", while a missing id, name or state stays null.
Json campaign_row(const std::string&, Json c) {
  const auto or_default = [&](const char* k, Json def) {
    const Json& v = member_or_null(c, k);
    return v.is_null() ? def : v;
  };
  return Json{{"id", member_or_null(c, "id")},
              {"kind", or_default("kind", "send_all")},
              {"name", member_or_null(c, "name")},
              {"target", or_default("target", "")},
              {"state", member_or_null(c, "state")},
              {"created", or_default("created", "")},
              {"counts", campaign_counts(c)}};
}

Json same_row(const std::string&, Json item) { return item; }

// Adds the link beside the stored image name. A record that is not an object passes through
// unchanged, as setting a member on it would throw.
Json rule_row(const std::string&, Json rule) {
  if (rule.is_object()) rule["image_url"] = media_url(member_or_null(rule, "image"));
  return rule;
}

Json complaint_row(const std::string&, Json c) {
  if (c.is_object()) c["audio_url"] = media_url(member_or_null(c, "audio"));
  return c;
}

// The jid is the record's key in the stored map, so it is put into the row here. Besides it just
// step and phone are copied, which keeps any other field of a pending verification out of the
// panel.
Json pending_row(const std::string& jid, Json rec) {
  const Json& phone = member_or_null(rec, "phone");
  return Json{{"jid", jid},
              {"step", member_or_null(rec, "step")},
              {"phone", phone.is_null() ? Json("") : phone}};
}

// Builds the panel's pick lists as [code, label] pairs, along with the values now in force. Themes
// follow THEME_ORDER, so a theme whose key is missing there is not offered.
Json choices(const Json& snap) {
  Json langs = Json::array();
  for (const auto& l : LANGS) langs.push_back(Json::array({l.code, l.label}));
  Json themes = Json::array();
  for (auto key : THEME_ORDER)
    for (const auto& t : THEMES)
      if (t.key == key) themes.push_back(Json::array({t.key, t.name}));
  std::string theme = text_or_empty(APP_CFG().get("ui_theme"));
  if (theme.empty()) theme = "midnight_gold";
  Json zones = Json::array();
  for (const auto& z : TIME_ZONES) zones.push_back(Json::array({z.code, z.label}));
  Json currencies = Json::array();
  for (const auto& c : CURRENCIES) currencies.push_back(Json::array({c.code, c.label}));
  Json countries = Json::array();
  for (const auto& c : COUNTRIES)
    countries.push_back(Json::array(
        {c.code, std::string(c.name) + " (" + std::string(c.currency) + ")"}));
  return Json{{"langs", langs},
              {"lang", current_lang()},
              {"themes", themes},
              {"theme", theme},
              {"time_zones", zones},
              {"currencies", currencies},
              {"shop_currency", shop_currency(snap)},
              {"shop_country", shop_country(snap)},
              {"countries", countries},
              {"topics", topic_choices(snap)},
              {"topic", current_topic(snap)},
              {"now", fmt_datetime()}};
}

// The vendor's notices for the panel, each marked whether it was already seen.
Json panel_notices() {
  Json list = SITE_NAMES().notices("panel");
  const auto seen = APP_CFG().notices_seen("panel");
  for (auto& n : list) {
    // A notice whose id is not an integer counts as unseen, since the seen list holds numbers.
    const Json& id = member_or_null(n, "id");
    n["seen"] = id.is_number_integer() &&
                std::find(seen.begin(), seen.end(), id.get<long long>()) != seen.end();
  }
  return list;
}

// Describes the current account and lists all accounts. One without an engine part keeps the state
// "stopped", and one without a website part keeps web false. The casts rely on each part slot
// holding the type that belongs to it.
Json number_of(AccountCore& cur) {
  Json all = Json::array();
  for (const auto& a : ACCOUNTS().all()) {
    std::string state = "stopped";
    if (auto e = a->part(AccountPart::engine))
      state = static_cast<EngineManager&>(*e).status().state;
    bool web = false;
    if (auto w = a->part(AccountPart::website))
      web = static_cast<WebsitePart&>(*w).site.running();
    all.push_back(Json{{"id", a->id()}, {"name", a->name()}, {"state", state}, {"web", web}});
  }
  return Json{{"name", cur.name()}, {"id", cur.id()}, {"count", ACCOUNTS().count()}, {"all", all}};
}

}  // namespace

Json safe_settings(const Json& snap) {
  const Json& stored = member_or_null(snap, "settings");
  Json out = Json::object();
  // Walks the known defaults and not the stored settings, so a stored key without a default does
  // not get out by this loop. A known key that was never stored goes out as null, not as its
  // default.
  for (const auto& [key, def] : DEFAULT_SETTINGS.items()) {
    if (listed(ADMIN_LOCKED_SETTINGS, key) || listed(ADMIN_SECRET_SETTINGS, key)) continue;
    out[key] = member_or_null(stored, key);
  }
  // Of a secret this tells just whether it is filled: a key named k with any text stored gives
  // k_saved true, and an empty or missing one gives false.
  for (auto key : ADMIN_SECRET_SETTINGS)
    out[std::string(key) + "_saved"] = !text_or_empty(member_or_null(stored, key)).empty();
  // Runs last, so for a key that is also among the defaults the value found by setting() replaces
  // the one copied above.
  for (auto key : GLOBAL_KEYS)
    if (!listed(ADMIN_LOCKED_SETTINGS, key)) out[std::string(key)] = setting(snap, key);
  return out;
}

namespace {
// Allocated once and never destroyed, so a thread that still runs while static objects are torn
// down can lock it. The hooks below are kept the same way, and are to be touched only under this
// lock.
std::mutex& hooks_mu() {
  static auto* m = new std::mutex;
  return *m;
}
AdminComponentHooks& hooks_ref() {
  static auto* h = new AdminComponentHooks;
  return *h;
}
}  // namespace

void set_admin_component_hooks(AdminComponentHooks hooks) {
  std::lock_guard lk(hooks_mu());
  hooks_ref() = std::move(hooks);
}

// Returns a copy with the real services put in for hooks that were not set. The defaults go into
// the copy, so the stored hooks stay as they were given. Callers run the hooks after the lock is
// released, so a slow install does not block others who ask for them.
AdminComponentHooks admin_component_hooks() {
  std::lock_guard lk(hooks_mu());
  AdminComponentHooks h = hooks_ref();
  if (!h.installed) h.installed = [](const std::string& key) { return COMPONENTS().installed(key); };
  if (!h.any_busy) h.any_busy = [] { return COMPONENTS().any_busy(); };
  if (!h.install) h.install = [](const std::string& key) { return COMPONENTS().install(key).to_json(); };
  if (!h.job) h.job = [](const std::string& key) { return COMPONENTS().job(key).to_json(); };
  if (!h.usage) h.usage = [] { return RESOURCES().snapshot().to_json(); };
  return h;
}

// Collects the facts about all components first, then makes one row for each key, with
// component_status choosing the text and tone from the facts and the key's job.
Json components_view() {
  auto& engine = ENGINE();
  const auto comps = admin_component_hooks();
  const auto version = engine.node_version();
  const int major = engine.node_major();
  // Node counts as installed from major version 20 on. With 18, say, its row shows installed false
  // and the engine row cannot be started, though the facts still carry the version found.
  const bool node_ok = version && !version->empty() && major >= 20;
  const bool busy = comps.any_busy();
  ComponentFacts f;
  f.node_version = version;
  f.node_major = major;
  f.engine_deps = engine.deps_ok();
  f.qr_encoder = comps.installed("qrcode");
  f.cloudflared = comps.installed("cloudflared");
  f.voice = comps.installed("voice");
  if (f.voice) {
    // The setting is read only when voice is installed. A value outside the four known models is
    // shown as "small".
    std::string m = text_or_empty(DB().read([](const Json& d) { return setting(d, "voice_model"); }));
    if (m != "tiny" && m != "base" && m != "small" && m != "medium") m = "small";
    f.voice_model = m;
  }
  f.mysql_driver = MySQLService::driver_ok();
  Json rows = Json::array();
  for (auto key : COMPONENT_KEYS) {
    // The last branch below takes any key not named before it as the MySQL driver, so a new
    // component key needs its own branch.
    bool installed = false;
    if (key == "node") installed = node_ok;
    else if (key == "engine") installed = f.engine_deps;
    else if (key == "qrcode") installed = f.qr_encoder;
    else if (key == "cloudflared") installed = f.cloudflared;
    else if (key == "voice") installed = f.voice;
    else installed = f.mysql_driver;
    // One running job blocks the buttons of all rows. The engine also needs a usable Node, while
    // the other components do not.
    const bool can = !busy && (key != "engine" || node_ok);
    const Json job_json = comps.job(std::string(key));
    ComponentJob job;
    job.busy = truthy(member_or_null(job_json, "busy"));
    job.text = text_of(member_or_null(job_json, "text"));
    // The result stays unset unless the job reports a boolean, which keeps "no result yet" apart
    // from "failed". The note below is filled only for a job that is no longer busy and has a
    // result.
    if (const Json& ok = member_or_null(job_json, "ok"); ok.is_boolean()) job.ok = ok.get<bool>();
    const Toned status = component_status(key, f, job);
    rows.push_back(Json{{"key", key},
                        {"name", tr("comp_" + std::string(key))},
                        {"text", status.text},
                        {"tone", status.tone},
                        {"busy", job.busy},
                        {"progress", stored_int(member_or_null(job_json, "progress"))},
                        {"note", !job.busy && job.ok.has_value() ? job.text : ""},
                        {"installed", installed},
                        {"can", can}});
  }
  return Json{{"rows", rows}, {"session", engine.has_session()}};
}

namespace {

// Everything of the document the state needs besides the big parts, read in one
// short look: the values are small, and the big parts come from the saved text.
struct Look {
  // Held for the whole build, so the lists made later read the same saved state even if the
  // document changes meanwhile.
  Database::StatePtr saved;
  std::uintptr_t root = 0;  // the document's own map: a restore puts another in its place
  Json quota, menu_preview, pacing, settings, choices, logo_url, credit_label, wa_admins,
      delay_seconds, spam_delay, closure_state, hours_status, closure_from_text, sendall;
  bool complaints_on = false, orders_on = false;
};

// Gathers the small values in one read and takes the saved text inside it, so both describe the
// same moment. Slow work on the big lists is left for after the read.
Look look_at_document(bool may_send_all) {
  Look l;
  DB().read([&](const Json& d) {
    l.saved = DB().saved_text();
    if (d.is_object()) l.root = reinterpret_cast<std::uintptr_t>(&d.get_ref<const Json::object_t&>());
    l.quota = broadcast_quota(d);
    // The pacing settings only: whom a send to all reaches comes from the member rows.
    if (may_send_all) l.pacing = Json{{"settings", member_or_null(d, "settings")}};
    // The menu preview is made for the first registered user. With no users, or no jid on the
    // first one, it is made for nobody in particular.
    std::optional<std::string> jid;
    const Json& m = member_or_null(d, "registered_users");
    if (m.is_array() && !m.empty()) {
      const std::string j = text_or_empty(member_or_null(m[0], "jid"));
      if (!j.empty()) jid = j;
    }
    l.menu_preview = menu_text(d, jid);
    l.settings = safe_settings(d);
    l.complaints_on = complaints_enabled(d);
    l.logo_url = media_url(member_or_null(member_or_null(d, "settings"), "bot_logo"));
    l.credit_label = credit_label(d);
    l.orders_on = orders_on(d);
    const Json& w = member_or_null(d, "wa_admins");
    // Anything but an array becomes an empty one, because admin_state_cut later goes through the
    // entries.
    l.wa_admins = w.is_array() ? w : Json::array();
    l.choices = choices(d);
    l.delay_seconds = member_or_null(d, "delay_seconds");
    l.spam_delay = member_or_null(d, "spam_delay");
    l.closure_state = closure_info(d).state;
    Json hours = Json::object();
    for (auto kind : HOURS_KINDS)
      hours[std::string(kind)] = hours_status(settings_hours(d, kind));
    l.hours_status = std::move(hours);
    l.closure_from_text = closure_from_text(closure_info(d));
    l.sendall = sendall_usage(d);
  });
  return l;
}

// Returns null when the part was never added or was cut. The pointer leads into b.parts, so it
// must not be used after a part is added or erased.
StatePart* part_named(StateBuild& b, std::string_view key) {
  for (auto& p : b.parts)
    if (p.key == key) return &p;
  return nullptr;
}

}  // namespace

// Builds every part in the order the panel gets them. Some parts already depend on revealed or on
// the admin level here, but the area rights are applied only by admin_state_cut, which must run
// before the result goes to a user.
StateBuild admin_state_parts(bool revealed, const Json& user) {
  // Runs before the look at the document, so what the sweep changes is already in the state. A
  // failure is logged and the panel is still built.
  try {
    svc_sub_sweep();
  } catch (const std::exception& e) {
    add_log("db", std::string("Subscription check failed: ") + e.what(), "warn");
  }
  const bool may_send_all = perm_level(user, "broadcast") >= 2;
  Look l = look_at_document(may_send_all);
  const Database& db = DB();
  const EngineStatus engine = ENGINE().status();
  const LiveLogView live = log_book().view(200);
  AccountCore& acc = current_account();

  StateBuild b;
  b.root = l.root;
  auto& parts = b.parts;
  auto add = [&](std::string key, Json v) { parts.push_back(state_part(std::move(key), std::move(v))); };
  auto add_list = [&](std::string_view doc_key, std::string key, char kind, std::size_t limit,
                      PartRow row) {
    parts.push_back(list_part(db, l.saved, doc_key, std::move(key), kind, limit, row));
  };
  add("app", Json{{"name", APP_NAME},         {"version", APP_VERSION},
                  {"lang", current_lang()}, {"rtl", lang_rtl()},
                  {"company", APP_COMPANY}, {"server", SERVER().on.load()}});
  add("engine", engine.to_json());
  // The image is asked for only in the "qr" state, and may be absent even then; the part is null
  // in both cases.
  Json qr = nullptr;
  if (engine.state == "qr")
    if (auto m = ENGINE().qr_image()) qr = *m;
  add("qr", std::move(qr));
  // Must come before the dashboard, which needs the verified count, and before the send-all part,
  // which needs the recipients.
  b.members = member_rows_of(db, l.saved);
  add("dashboard", svc_dashboard(b.members.verified));
  b.has_members = true;
  // A placeholder without value or text that only fixes where the members stand. The two writers
  // recognise the key and take the rows from b.members, so no other code may follow its pointers.
  parts.push_back(StatePart{"members", nullptr, nullptr, 0});
  // SIZE_MAX means no limit; the lists with a number further down, such as 60 for the outbox, are
  // capped to keep the state small.
  add_list("pending_verifications", "pending", 'o', SIZE_MAX, pending_row);
  {
    const Database::Entry* e = nullptr;
    for (const auto& x : *l.saved)
      if (x->key == "blocked_users") e = x.get();
    // The blocked list may be saved as one whole value instead of row by row. It is then parsed
    // from its text, with null turned into an empty list; otherwise it goes the way of the other
    // lists.
    if (e && e->kind == 'v')
      add("blocked", [&] {
        Json v = Json::parse(*e->text);
        return v.is_null() ? Json::array() : v;
      }());
    else
      add_list("blocked_users", "blocked", 'a', SIZE_MAX, same_row);
  }
  add_list("outgoing_history", "outbox", 'a', 60, same_row);
  add_list("faqs", "faqs", 'a', SIZE_MAX, rule_row);
  add_list("complaints", "complaints", 'a', 300, complaint_row);
  add("complaints_on", l.complaints_on);
  add("logo_url", std::move(l.logo_url));
  if (auto d = SITE_NAMES().domain())
    add("domain", *d);
  else
    add("domain", nullptr);
  add("usage", admin_component_hooks().usage());
  add("number", number_of(acc));
  add_list("credit_log", "credit_log", 'a', 300, same_row);
  add("notices", panel_notices());
  add("credit_label", std::move(l.credit_label));
  if (revealed) {
    add("plugins", components_view());
  } else {
    // Without the reveal the panel gets the translated names only, and components_view with its
    // checks of the engine and jobs is not run.
    Json names = Json::array();
    for (auto k : COMPONENT_KEYS) names.push_back(tr("comp_" + std::string(k)));
    add("plugins", Json{{"locked", true}, {"names", names}});
  }
  add("revealed", revealed);
  add("about", Json{{"name", APP_NAME}, {"version", APP_VERSION}, {"text", tr("about_text")}});
  add("security", Json{{"has_password", VAULT().has_users()}});
  // Stays with empty fields when the user is not an object. The admin level is added by hand after
  // the loop over PERM_AREAS.
  Json me{{"username", ""}, {"role", ""}, {"levels", Json::object()}};
  if (user.is_object()) {
    me["username"] = text_or_empty(member_or_null(user, "username"));
    me["role"] = text_or_empty(member_or_null(user, "role"));
    for (auto area : PERM_AREAS) me["levels"][std::string(area)] = perm_level(user, area);
    me["levels"]["admin"] = perm_level(user, "admin");
  }
  add("me", std::move(me));
  add_list("orders", "orders", 'a', 400, same_row);
  add("orders_on", l.orders_on);
  const bool admin = perm_level(user, "admin") >= 2;
  Json users = Json::array();
  if (admin)
    for (auto& u : VAULT().users()) users.push_back(std::move(u));
  add("users", std::move(users));
  add("login_cfg", VAULT().cfg());
  // The entries still hold their pins as stored at this point; admin_state_cut replaces them with
  // true or false.
  add("wa_admins", admin ? std::move(l.wa_admins) : Json::array());
  Json areas = Json::array();
  for (auto a : PERM_AREAS) areas.push_back(a);
  add("perm_areas", std::move(areas));
  add("backups", saved_backups());
  // Names "now" because that member of the choices holds the time of the build, and so differs
  // from one build to the next.
  parts.push_back(state_part("choices", std::move(l.choices), "now"));
  add("menu_preview", std::move(l.menu_preview));
  add("time", fmt_datetime() + "  (" + business_tz_label() + ")");
  add("settings", std::move(l.settings));
  add("delay_seconds", std::move(l.delay_seconds));
  add("spam_delay", std::move(l.spam_delay));
  add("closure_state", std::move(l.closure_state));
  add("hours_status", std::move(l.hours_status));
  add("closure_from_text", std::move(l.closure_from_text));
  Json defaults = Json::object();
  for (auto key : DIALOG_KEYS) defaults[std::string(key)] = DEFAULT_SETTINGS.value(key, Json());
  add("defaults", std::move(defaults));
  {
    Json spam = svc_spam_logs();
    // Keeps the first 200 entries: of 350, the last 150 are left out. If the log is not an array
    // the loop does not start and the part is an empty list.
    Json cut = Json::array();
    for (std::size_t i = 0; spam.is_array() && i < spam.size() && i < 200; ++i)
      cut.push_back(spam[i]);
    add("spam", std::move(cut));
  }
  add_list("wa_broadcast_lists", "lists", 'a', SIZE_MAX, same_row);
  add_list("campaigns", "campaigns", 'a', 40, campaign_row);
  add("quota", std::move(l.quota));
  {
    // Who a send to all reaches and how long it takes, for those who may send it.
    Json sendall = std::move(l.sendall);
    // The pacing was read under the same flag, so it is filled whenever this branch runs. A user
    // with level 1 in broadcast gets the usage without recipients and minutes.
    if (may_send_all)
      sendall.update(Json{{"recipients", b.members.recipients},
                          {"minutes", send_all_minutes(b.members.recipients, l.pacing)}});
    add("sendall", std::move(sendall));
  }
  Json logs = Json::object();
  // One slot for each log kind, in the order of LOG_KINDS, which the rings share. Each slot keeps
  // its lines' ids and ready text beside the JSON list. A protected log keeps its key with an
  // empty list until the state is revealed.
  b.logs.resize(LOG_KINDS.size());
  for (std::size_t k = 0; k < LOG_KINDS.size(); ++k) {
    Json list = Json::array();
    if (revealed || !listed(PROTECTED_LOGS, LOG_KINDS[k]))
      for (const auto& e : live.rings[k]) {
        Json line = e.to_json();
        b.logs[k].push_back({e.id, to_json_text(line, -1)});
        list.push_back(std::move(line));
      }
    logs[std::string(LOG_KINDS[k])] = list;
  }
  add("logs", std::move(logs));
  add("log_counts", live.counts.to_json());
  {
    Json website = WEBSITE().status();
    // The website that carries this panel cannot be turned off from it.
    const AccountCore* serving = serving_account();
    website["panel_here"] = serving && serving == &current_account();
    add("website", std::move(website));
  }
  return b;
}

// Takes out of a finished build what this user may not see, changing it in place. It must run
// before either writer, since they write whatever parts they find.
void admin_state_cut(StateBuild& b, bool revealed, const Json& user) {
  for (const auto& row : ADMIN_AREA_KEYS)
    if (perm_level(user, row.area) < 1)
      for (auto k : row.keys) {
        if (k.empty()) continue;
        // Cleared together with the part, so the flag does not promise rows that the parts no
        // longer place.
        if (k == "members") b.has_members = false;
        std::erase_if(b.parts, [&](const StatePart& p) { return p.key == k; });
      }
  if (perm_level(user, "logs") < 1)
    if (StatePart* p = part_named(b, "logs")) {
      // The logs are emptied and not removed, so the panel still finds a list for each kind. The
      // stored lines are cleared too, but the slots stay, so an index by kind remains valid.
      Json logs = Json::object();
      for (auto k : LOG_KINDS) logs[std::string(k)] = Json::array();
      *p = state_part("logs", std::move(logs));
      for (auto& lines : b.logs) lines.clear();
    }
  if (!revealed)
    if (StatePart* p = part_named(b, "qr")) *p = state_part("qr", nullptr);
  // Applies to revealed sessions as well. A record with the pin "1234" goes out with true, one
  // with an empty or missing pin with false. The new list is finished before the part is replaced,
  // since the loop reads the old one.
  if (StatePart* p = part_named(b, "wa_admins")) {
    Json admins = Json::array();
    for (const auto& rec : *p->value) {
      Json r = rec;
      if (r.is_object()) r["pin"] = !text_or_empty(member_or_null(rec, "pin")).empty();
      admins.push_back(std::move(r));
    }
    *p = state_part("wa_admins", std::move(admins));
  }
}

// Part keys must be unique: here a second part with the same key would overwrite the first, while
// admin_state_text would write both.
Json admin_state_json(const StateBuild& b) {
  Json doc = Json::object();
  for (const auto& p : b.parts) {
    if (p.key == "members")
      doc["members"] = b.members.json();
    else
      doc[p.key] = *p.value;
  }
  return doc;
}

// Joins the ready text of each part without building the whole document, with the csrf token last.
// With no parts at all and the token "t" the result is {"csrf": "t"}. The token goes through the
// JSON writer, so a quote in it is escaped.
std::string admin_state_text(const StateBuild& b, std::string_view csrf) {
  // The separators of the compact writer, so the text is the one it would write.
  std::string out = "{";
  bool first = true;
  for (const auto& p : b.parts) {
    if (!first) out += ", ";
    first = false;
    out += to_json_text(Json(p.key), -1);
    out += ": ";
    if (p.key == "members")
      out += b.members.text();
    else
      out += *p.text;
  }
  if (!first) out += ", ";
  out += "\"csrf\": ";
  out += to_json_text(Json(std::string(csrf)), -1);
  out += '}';
  return out;
}

// Nothing is cut here, so the result holds the parts of all areas, whatever the user's level in
// them, and the pins as stored if the user is an admin.
Json _admin_state_full(bool revealed, const Json& user) {
  return admin_state_json(admin_state_parts(revealed, user));
}

// The state as one user may see it: build, cut, then write, in that order. The route adds the csrf
// token itself.
Json admin_state(bool revealed, const Json& user) {
  StateBuild b = admin_state_parts(revealed, user);
  admin_state_cut(b, revealed, user);
  return admin_state_json(b);
}

}  // namespace qv
