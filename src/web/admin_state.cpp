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
#include "web/site_names.hpp"
#include "web/web_handler.hpp"
#include "web/website.hpp"

namespace qv {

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

// The first n items of a stored list (its newest), an empty list when missing.
Json first_n(const Json& d, std::string_view key, std::size_t n) {
  const Json& v = member_or_null(d, key);
  Json out = Json::array();
  if (!v.is_array()) return out;
  for (std::size_t i = 0; i < v.size() && i < n; ++i) out.push_back(v[i]);
  return out;
}

std::string media_url(const Json& name) {
  const std::string n = text_or_empty(name);
  if (n.empty() || media_path(n).empty()) return "";
  return "/admin/media/" + n;
}

std::unordered_set<std::string> text_set(const Json& d, std::string_view key) {
  std::unordered_set<std::string> out;
  const Json& v = member_or_null(d, key);
  if (v.is_array() || v.is_object())
    for (const auto& x : v) out.insert(text_of(x));
  return out;
}

double now_seconds() {
  return static_cast<double>(clock_now().time_since_epoch().count()) / 1000.0;
}

Json member_rows(const Json& snap) {
  const auto blocked = text_set(snap, "blocked_users");
  const auto web_blocked = text_set(snap, "web_blocked");
  Json rows = Json::array();
  const Json& members = member_or_null(snap, "registered_users");
  if (!members.is_array()) return rows;
  for (const auto& m : members) {
    Json row = Json::object();
    for (const char* k : {"jid", "lid", "pn_jid", "name", "mobile_number", "wa_name",
                          "registered_at", "source"}) {
      const Json& v = member_or_null(m, k);
      row[k] = v.is_null() ? Json("") : v;
    }
    const std::string jid = text_of(member_or_null(m, "jid"));
    row["is_blocked"] = blocked.contains(jid);
    row["web_blocked"] = web_blocked.contains(jid);
    row["credits"] = stored_int(member_or_null(m, "credits"));
    const std::int64_t until = stored_int(member_or_null(m, "sub_until"));
    row["sub_until"] = until;
    row["sub_text"] = sub_text(until);
    row["sub_active"] = static_cast<double>(until) > now_seconds();
    rows.push_back(std::move(row));
  }
  return rows;
}

Json campaign_rows(const Json& d) {
  Json rows = Json::array();
  const Json& list = member_or_null(d, "campaigns");
  if (!list.is_array()) return rows;
  for (std::size_t i = 0; i < list.size() && i < 40; ++i) {
    const Json& c = list[i];
    const auto or_default = [&](const char* k, Json def) {
      const Json& v = member_or_null(c, k);
      return v.is_null() ? def : v;
    };
    rows.push_back(Json{{"id", member_or_null(c, "id")},
                        {"kind", or_default("kind", "send_all")},
                        {"name", member_or_null(c, "name")},
                        {"target", or_default("target", "")},
                        {"state", member_or_null(c, "state")},
                        {"created", or_default("created", "")},
                        {"counts", campaign_counts(c)}});
  }
  return rows;
}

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
    const Json& id = member_or_null(n, "id");
    n["seen"] = id.is_number_integer() &&
                std::find(seen.begin(), seen.end(), id.get<long long>()) != seen.end();
  }
  return list;
}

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
  for (const auto& [key, def] : DEFAULT_SETTINGS.items()) {
    if (listed(ADMIN_LOCKED_SETTINGS, key) || listed(ADMIN_SECRET_SETTINGS, key)) continue;
    out[key] = member_or_null(stored, key);
  }
  for (auto key : ADMIN_SECRET_SETTINGS)
    out[std::string(key) + "_saved"] = !text_or_empty(member_or_null(stored, key)).empty();
  for (auto key : GLOBAL_KEYS)
    if (!listed(ADMIN_LOCKED_SETTINGS, key)) out[std::string(key)] = setting(snap, key);
  return out;
}

namespace {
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

Json components_view() {
  auto& engine = ENGINE();
  const auto comps = admin_component_hooks();
  const auto version = engine.node_version();
  const int major = engine.node_major();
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
    std::string m = text_or_empty(DB().read([](const Json& d) { return setting(d, "voice_model"); }));
    if (m != "tiny" && m != "base" && m != "small" && m != "medium") m = "small";
    f.voice_model = m;
  }
  f.mysql_driver = MySQLService::driver_ok();
  Json rows = Json::array();
  for (auto key : COMPONENT_KEYS) {
    bool installed = false;
    if (key == "node") installed = node_ok;
    else if (key == "engine") installed = f.engine_deps;
    else if (key == "qrcode") installed = f.qr_encoder;
    else if (key == "cloudflared") installed = f.cloudflared;
    else if (key == "voice") installed = f.voice;
    else installed = f.mysql_driver;
    const bool can = !busy && (key != "engine" || node_ok);
    const Json job_json = comps.job(std::string(key));
    ComponentJob job;
    job.busy = truthy(member_or_null(job_json, "busy"));
    job.text = text_of(member_or_null(job_json, "text"));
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

Json _admin_state_full(bool revealed, const Json& user) {
  try {
    svc_sub_sweep();
  } catch (const std::exception& e) {
    add_log("db", std::string("Subscription check failed: ") + e.what(), "warn");
  }
  // The member and campaign lists are the bulk of a busy account: their rows are
  // built straight from the live document, and only the rest is copied, so a poll
  // never deep-copies them just to throw the copy away.
  Json members, campaigns, quota, menu_preview, send_preview;
  const bool may_send_all = perm_level(user, "broadcast") >= 2;
  const Json snap = DB().read([&](const Json& d) {
    members = member_rows(d);
    campaigns = campaign_rows(d);
    quota = broadcast_quota(d);
    if (may_send_all) send_preview = send_all_preview(d);
    std::optional<std::string> jid;
    const Json& m = member_or_null(d, "registered_users");
    if (m.is_array() && !m.empty()) {
      const std::string j = text_or_empty(member_or_null(m[0], "jid"));
      if (!j.empty()) jid = j;
    }
    menu_preview = menu_text(d, jid);
    Json rest = Json::object();
    if (d.is_object())
      for (const auto& [k, v] : d.items())
        if (k != "registered_users" && k != "campaigns") rest[k] = v;
    return rest;
  });
  const EngineStatus engine = ENGINE().status();
  const LiveLogView live = log_book().view(200);
  Json settings = safe_settings(snap);
  Json faqs = Json::array();
  if (const Json& f = member_or_null(snap, "faqs"); f.is_array())
    for (const auto& rule : f) {
      Json r = rule;
      if (r.is_object()) r["image_url"] = media_url(member_or_null(rule, "image"));
      faqs.push_back(std::move(r));
    }
  Json complaints = first_n(snap, "complaints", 300);
  for (auto& c : complaints)
    if (c.is_object()) c["audio_url"] = media_url(member_or_null(c, "audio"));
  AccountCore& acc = current_account();

  Json doc = Json::object();
  doc["app"] = Json{{"name", APP_NAME},          {"version", APP_VERSION},
                    {"lang", current_lang()},  {"rtl", lang_rtl()},
                    {"company", APP_COMPANY},  {"server", SERVER().on.load()}};
  doc["engine"] = engine.to_json();
  Json qr = nullptr;
  if (engine.state == "qr")
    if (auto m = ENGINE().qr_image()) qr = *m;
  doc["qr"] = qr;
  doc["dashboard"] = svc_dashboard();
  doc["members"] = std::move(members);
  Json pending = Json::array();
  if (const Json& p = member_or_null(snap, "pending_verifications"); p.is_object())
    for (const auto& [jid, rec] : p.items()) {
      const Json& phone = member_or_null(rec, "phone");
      pending.push_back(Json{{"jid", jid},
                             {"step", member_or_null(rec, "step")},
                             {"phone", phone.is_null() ? Json("") : phone}});
    }
  doc["pending"] = pending;
  {
    const Json& b = member_or_null(snap, "blocked_users");
    doc["blocked"] = b.is_null() ? Json::array() : b;
  }
  doc["outbox"] = first_n(snap, "outgoing_history", 60);
  doc["faqs"] = std::move(faqs);
  doc["complaints"] = std::move(complaints);
  doc["complaints_on"] = complaints_enabled(snap);
  doc["logo_url"] = media_url(member_or_null(member_or_null(snap, "settings"), "bot_logo"));
  if (auto d = SITE_NAMES().domain())
    doc["domain"] = *d;
  else
    doc["domain"] = nullptr;
  doc["usage"] = admin_component_hooks().usage();
  doc["number"] = number_of(acc);
  doc["credit_log"] = first_n(snap, "credit_log", 300);
  doc["notices"] = panel_notices();
  doc["credit_label"] = credit_label(snap);
  if (revealed) {
    doc["plugins"] = components_view();
  } else {
    Json names = Json::array();
    for (auto k : COMPONENT_KEYS) names.push_back(tr("comp_" + std::string(k)));
    doc["plugins"] = Json{{"locked", true}, {"names", names}};
  }
  doc["revealed"] = revealed;
  doc["about"] = Json{{"name", APP_NAME}, {"version", APP_VERSION}, {"text", tr("about_text")}};
  doc["security"] = Json{{"has_password", VAULT().has_users()}};
  Json me{{"username", ""}, {"role", ""}, {"levels", Json::object()}};
  if (user.is_object()) {
    me["username"] = text_or_empty(member_or_null(user, "username"));
    me["role"] = text_or_empty(member_or_null(user, "role"));
    for (auto area : PERM_AREAS) me["levels"][std::string(area)] = perm_level(user, area);
    me["levels"]["admin"] = perm_level(user, "admin");
  }
  doc["me"] = me;
  doc["orders"] = first_n(snap, "orders", 400);
  doc["orders_on"] = orders_on(snap);
  const bool admin = perm_level(user, "admin") >= 2;
  Json users = Json::array();
  if (admin)
    for (auto& u : VAULT().users()) users.push_back(std::move(u));
  doc["users"] = users;
  doc["login_cfg"] = VAULT().cfg();
  {
    const Json& w = member_or_null(snap, "wa_admins");
    doc["wa_admins"] = admin && w.is_array() ? w : Json::array();
  }
  Json areas = Json::array();
  for (auto a : PERM_AREAS) areas.push_back(a);
  doc["perm_areas"] = areas;
  doc["backups"] = saved_backups();
  doc["choices"] = choices(snap);
  doc["menu_preview"] = std::move(menu_preview);
  doc["time"] = fmt_datetime() + "  (" + business_tz_label() + ")";
  doc["settings"] = std::move(settings);
  doc["delay_seconds"] = member_or_null(snap, "delay_seconds");
  doc["spam_delay"] = member_or_null(snap, "spam_delay");
  doc["closure_state"] = closure_info(snap).state;
  Json hours = Json::object();
  for (auto kind : HOURS_KINDS)
    hours[std::string(kind)] = hours_status(settings_hours(snap, kind));
  doc["hours_status"] = hours;
  doc["closure_from_text"] = closure_from_text(closure_info(snap));
  Json defaults = Json::object();
  for (auto key : DIALOG_KEYS) defaults[std::string(key)] = DEFAULT_SETTINGS.value(key, Json());
  doc["defaults"] = defaults;
  {
    Json spam = svc_spam_logs();
    Json cut = Json::array();
    for (std::size_t i = 0; spam.is_array() && i < spam.size() && i < 200; ++i)
      cut.push_back(spam[i]);
    doc["spam"] = cut;
  }
  {
    const Json& l = member_or_null(snap, "wa_broadcast_lists");
    doc["lists"] = l.is_array() ? l : Json::array();
  }
  doc["campaigns"] = std::move(campaigns);
  doc["quota"] = std::move(quota);
  {
    // Who a send to all reaches and how long it takes, for those who may send it.
    Json sendall = sendall_usage(snap);
    if (may_send_all) sendall.update(send_preview);
    doc["sendall"] = std::move(sendall);
  }
  Json logs = Json::object();
  for (std::size_t k = 0; k < LOG_KINDS.size(); ++k) {
    Json list = Json::array();
    if (revealed || !listed(PROTECTED_LOGS, LOG_KINDS[k]))
      for (const auto& e : live.rings[k]) list.push_back(e.to_json());
    logs[std::string(LOG_KINDS[k])] = list;
  }
  doc["logs"] = logs;
  doc["log_counts"] = live.counts.to_json();
  doc["website"] = WEBSITE().status();
  {
    // The website that carries this panel cannot be turned off from it.
    const AccountCore* serving = serving_account();
    doc["website"]["panel_here"] = serving && serving == &current_account();
  }
  return doc;
}

Json admin_state(bool revealed, const Json& user) {
  Json doc = _admin_state_full(revealed, user);
  for (const auto& row : ADMIN_AREA_KEYS)
    if (perm_level(user, row.area) < 1)
      for (auto k : row.keys)
        if (!k.empty()) doc.erase(std::string(k));
  if (perm_level(user, "logs") < 1) {
    Json logs = Json::object();
    for (auto k : LOG_KINDS) logs[std::string(k)] = Json::array();
    doc["logs"] = logs;
  }
  if (!revealed) doc["qr"] = nullptr;
  Json admins = Json::array();
  if (doc.contains("wa_admins"))
    for (const auto& rec : doc["wa_admins"]) {
      Json r = rec;
      if (r.is_object()) r["pin"] = !text_or_empty(member_or_null(rec, "pin")).empty();
      admins.push_back(std::move(r));
    }
  doc["wa_admins"] = admins;
  return doc;
}

}  // namespace qv
