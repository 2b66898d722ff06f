// The admin panel's state document: every page of the panel is drawn from it, so it
// is built from one look at the document and never carries a stored secret.
#include <map>
#include <mutex>
#include <unordered_set>

#include "accounts/account.hpp"
#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "accounts/permissions.hpp"
#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/timezones.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "components/component_status.hpp"
#include "components/components.hpp"
#include "components/resources.hpp"
#include "engine/engine_manager.hpp"
#include "records/media.hpp"
#include "records/price.hpp"
#include "records/settings_lookup.hpp"
#include "records/settings_table.hpp"
#include "records/themes.hpp"
#include "rules/credits.hpp"
#include "rules/members_service.hpp"
#include "rules/menus.hpp"
#include "rules/mysql_service.hpp"
#include "rules/subscriptions.hpp"
#include "rules/topics.hpp"
#include "services/backups.hpp"
#include "services/campaigns.hpp"
#include "services/maintenance.hpp"
#include "services/server_mode.hpp"
#include "shop/closure.hpp"
#include "shop/complaints.hpp"
#include "shop/hours.hpp"
#include "shop/money.hpp"
#include "shop/orders.hpp"
#include "store/database.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"
#include "web/admin/admin_api.hpp"
#include "web/admin/admin_state_parts.hpp"
#include "web/front/web_handler.hpp"
#include "web/sites/site_names.hpp"
#include "web/sites/website.hpp"

namespace qv {

namespace {

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Gives "" instead of a link when the stored value holds no text or when media_path yields no path
// for the name, so the panel can test the link alone.
std::string media_url(const Json& name) {
  const std::string n = text_or_empty(name);
  if (n.empty() || media_path(n).empty()) return "";
  return "/admin/media/" + n;
}

// Builds a new object from seven chosen fields, so whatever else the stored campaign holds stays
// out of the answer. The first argument, the item's key, is not used here; list_part passes it to
// each row function.
Json campaign_row(const std::string&, Json c) {
  // An absent member and a null one look alike here and both take the default: a campaign saved
  // without a kind reads as send_all.
  const auto or_default = [&](const char* k, Json def) {
    const Json& v = member_or_null(c, k);
    return v.is_null() ? def : v;
  };
  return Json{{"id", member_or_null(c, "id")},       {"kind", or_default("kind", "send_all")},
              {"name", member_or_null(c, "name")},   {"target", or_default("target", "")},
              {"state", member_or_null(c, "state")}, {"created", or_default("created", "")},
              {"counts", campaign_counts(c)}};
}

// For lists whose stored records go out whole. A field added to such a record therefore reaches
// the panel as well.
Json same_row(const std::string&, Json item) { return item; }

// Adds the link beside the stored fields. What is not an object passes through as it is, because a
// member cannot be set by name on a list or a text.
Json rule_row(const std::string&, Json rule) {
  if (rule.is_object()) rule["image_url"] = media_url(member_or_null(rule, "image"));
  return rule;
}

Json complaint_row(const std::string&, Json c) {
  if (c.is_object()) c["audio_url"] = media_url(member_or_null(c, "audio"));
  return c;
}

// The jid comes from the map's key, not from the record. Of the record only the step and the phone
// are taken, and an absent phone becomes "".
Json pending_row(const std::string& jid, Json rec) {
  const Json& phone = member_or_null(rec, "phone");
  return Json{{"jid", jid},
              {"step", member_or_null(rec, "step")},
              {"phone", phone.is_null() ? Json("") : phone}};
}

// doc_parts caches the result, so whatever is read here has to be covered by the marks or the
// context that look_at_document compares; otherwise a change would not show until the minute
// turns.
Json choices(const Json& snap) {
  Json langs = Json::array();
  for (const auto& l : LANGS) langs.push_back(Json::array({l.code, l.label}));
  Json themes = Json::array();
  // THEME_ORDER decides the order shown. A key in it that matches nothing in THEMES adds no entry.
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
    countries.push_back(
        Json::array({c.code, std::string(c.name) + " (" + std::string(c.currency) + ")"}));
  // "now" has to stay the last entry: state_part splits it off only from the end of the object.
  // Anywhere else it would be hashed with the rest, and this part would be sent again whenever the
  // shown time changes.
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
    // The type is tested first, so get<long long>() runs only on a whole number. A notice without
    // such an id counts as not seen.
    n["seen"] = id.is_number_integer() &&
                std::find(seen.begin(), seen.end(), id.get<long long>()) != seen.end();
  }
  return list;
}

// Read live at every poll and not cached with the document parts, since an engine or a website can
// start and stop without anything being saved.
Json number_of(AccountCore& cur) {
  Json all = Json::array();
  for (const auto& a : ACCOUNTS().all()) {
    std::string state = "stopped";
    // An account without an engine part reads as stopped. The cast is unchecked, so what is
    // registered under AccountPart::engine has to be an EngineManager; the same goes for
    // WebsitePart below.
    if (auto e = a->part(AccountPart::engine)) state = static_cast<EngineManager&>(*e).state();
    bool web = false;
    if (auto w = a->part(AccountPart::website)) web = static_cast<WebsitePart&>(*w).site.running();
    all.push_back(Json{{"id", a->id()}, {"name", a->name()}, {"state", state}, {"web", web}});
  }
  return Json{{"name", cur.name()}, {"id", cur.id()}, {"count", ACCOUNTS().count()}, {"all", all}};
}

}  // namespace

// Walks the known defaults instead of the stored settings, so a stored key that has no default is
// not copied by the first loop.
Json safe_settings(const Json& snap) {
  const Json& stored = member_or_null(snap, "settings");
  Json out = Json::object();
  for (const auto& [key, def] : DEFAULT_SETTINGS.items()) {
    if (listed(ADMIN_LOCKED_SETTINGS, key) || listed(ADMIN_SECRET_SETTINGS, key)) continue;
    // No default is filled in: a setting that was not saved goes out as null.
    out[key] = member_or_null(stored, key);
  }
  // Of a secret only the fact that it is set goes out. With "abc" stored under the key k, the
  // panel gets k_saved: true and not the text; with nothing stored it gets false.
  for (auto key : ADMIN_SECRET_SETTINGS)
    out[std::string(key) + "_saved"] = !text_or_empty(member_or_null(stored, key)).empty();
  // Runs last, so a global key that is also among the defaults ends with the value setting()
  // resolves and not the raw stored one.
  for (auto key : GLOBAL_KEYS)
    if (!listed(ADMIN_LOCKED_SETTINGS, key)) out[std::string(key)] = setting(snap, key);
  return out;
}

namespace {
// Allocated once and not deleted, so the mutex can still be used by code that runs while static
// objects are being destroyed.
std::mutex& hooks_mu() {
  static auto* m = new std::mutex;
  return *m;
}
AdminComponentHooks& hooks_ref() {
  static auto* h = new AdminComponentHooks;
  return *h;
}
}  // namespace

// Replaces the whole set. A hook left empty falls back to the real component manager in
// admin_component_hooks.
void set_admin_component_hooks(AdminComponentHooks hooks) {
  std::lock_guard lk(hooks_mu());
  hooks_ref() = std::move(hooks);
}

// Returns a copy and fills the defaults into that copy, so the stored set still shows which hooks
// were given. The caller runs the hooks after the lock is gone, and a long install does not block
// others here.
AdminComponentHooks admin_component_hooks() {
  std::lock_guard lk(hooks_mu());
  AdminComponentHooks h = hooks_ref();
  if (!h.installed)
    h.installed = [](const std::string& key) { return COMPONENTS().installed(key); };
  if (!h.any_busy) h.any_busy = [] { return COMPONENTS().any_busy(); };
  if (!h.install)
    h.install = [](const std::string& key) { return COMPONENTS().install(key).to_json(); };
  if (!h.job)
    h.job = [](const std::string& key) {
      // Adds the two members that components_view reads besides the job's own; a replacement hook
      // has to supply them too if a failure is to be shown.
      Json j = COMPONENTS().job(key).to_json();
      j["failure"] = COMPONENTS().failure(key);
      j["present_at_end"] = COMPONENTS().present_at_end(key);
      return j;
    };
  if (!h.usage) h.usage = [] { return RESOURCES().snapshot().to_json(); };
  return h;
}

// Collects the facts about all components first and makes the rows afterwards, because
// component_status gets the whole set of facts for each row, not just its own.
Json components_view() {
  auto& engine = ENGINE();
  const auto comps = admin_component_hooks();
  const NodeCheck node = engine.node_check();
  const bool busy = comps.any_busy();
  ComponentFacts f;
  // The version and its major number have to be set before node_ok() is asked. An unknown version
  // is read as "".
  f.node_version = node.version;
  f.node_major = node_major_of(node.version.value_or(""));
  const bool node_ok = f.node_ok();
  f.engine_deps = engine.deps_ok();
  f.qr_encoder = comps.installed("qrcode");
  f.cloudflared = comps.installed("cloudflared");
  f.voice = comps.installed("voice");
  // The model is looked up only when voice is installed. A stored name other than the four known
  // ones is shown as "small".
  if (f.voice) {
    std::string m =
        text_or_empty(DB().read([](const Json& d) { return setting(d, "voice_model"); }));
    if (m != "tiny" && m != "base" && m != "small" && m != "medium") m = "small";
    f.voice_model = m;
  }
  f.mysql_driver = MySQLService::driver_ok();
  Json rows = Json::array();
  for (auto key : COMPONENT_KEYS) {
    // The last branch takes any key not named before it, so a component added to COMPONENT_KEYS
    // needs its own branch or it would show the state of the MySQL driver.
    bool installed = false;
    if (key == "node")
      installed = node_ok;
    else if (key == "engine")
      installed = f.engine_deps;
    else if (key == "qrcode")
      installed = f.qr_encoder;
    else if (key == "cloudflared")
      installed = f.cloudflared;
    else if (key == "voice")
      installed = f.voice;
    else
      installed = f.mysql_driver;
    // One running job blocks the action on every row, and the engine also needs a usable Node.
    // With Node absent and no job running, engine gets false while qrcode gets true.
    const bool can = !busy && (key != "engine" || node_ok);
    const Json job_json = comps.job(std::string(key));
    ComponentJob job;
    job.busy = truthy(member_or_null(job_json, "busy"));
    job.text = text_of(member_or_null(job_json, "text"));
    // Anything but true or false leaves job.ok unset, which keeps "no result yet" apart from
    // "failed".
    if (const Json& ok = member_or_null(job_json, "ok"); ok.is_boolean()) job.ok = ok.get<bool>();
    // Used for both the status and the note, so the two agree on whether an earlier failure still
    // counts.
    const bool resolved =
        failure_resolved(job, installed, truthy(member_or_null(job_json, "present_at_end")));
    const Toned status = component_status(key, f, job, resolved);
    const std::string note =
        component_note(job, text_of(member_or_null(job_json, "failure")), resolved);
    rows.push_back(Json{{"key", key},
                        {"name", tr("comp_" + std::string(key))},
                        {"text", status.text},
                        {"tone", status.tone},
                        {"busy", job.busy},
                        {"progress", stored_int(member_or_null(job_json, "progress"))},
                        {"note", note},
                        {"installed", installed},
                        {"can", can}});
  }
  return Json{{"rows", rows}, {"session", engine.has_session()}};
}

namespace {

// The parts made from the document that hold still while it does (the settings,
// the choices, the menu preview over every rule, the opening hours now, ...).
struct DocParts {
  // Finished parts, shared as const: a poll copies them into its own build, and a rebuild replaces
  // the whole set instead of changing it.
  StatePart menu_preview, settings, choices, logo_url, credit_label, complaints_on, orders_on,
      wa_admins, delay_seconds, spam_delay, defaults, quota, closure_state, hours_status,
      closure_from_text, about, perm_areas, plugins_locked;
  Json pacing;  // the pacing settings
};

// Those parts, made again only when a saved entry they are made of moved (of the
// member list only its first record, whose menu the preview is; not the day's
// counters or the waiting verifications, which move with every customer on a busy
// shop and which none of them reads), or the language, the time zone, the app-wide
// settings or the first member's cart did; and at the next minute or turn of his
// subscription at the latest: what reads the clock (hours, closures, the month's
// counts) reads it by the minute.
struct DocCache {
  // Guards the fields below. look_at_document takes it inside a document read, dashboard_part
  // outside of one.
  std::mutex mu;
  SavedState saved;                // keeps the entries compared alive
  // Marks are compared as bare addresses. That works only while the old saved state is held: once
  // freed, an address could be used again for other text and pass for unchanged.
  std::vector<const void*> marks;  // marks_of(saved, true)
  std::string context;
  // In milliseconds; the parts are used only while the time of the look is below it.
  std::int64_t until_ms = 0;
  std::shared_ptr<const DocParts> parts;
  // The dashboard, which also counts the members from their rows.
  SavedState dash_saved;
  std::vector<const void*> dash_marks;  // marks_of(saved, false)
  // No member count is -1, so the first call builds the dashboard.
  std::int64_t dash_members = -1, dash_until_ms = 0;
  StatePart dashboard;
};

// One cache per database file, kept until the program ends. The lock here covers only the lookup;
// the caller then locks the cache's own mutex, so accounts do not wait for each other's rebuilds.
std::shared_ptr<DocCache> doc_cache_for(const std::string& path) {
  static auto* mu = new std::mutex;
  static auto* all = new std::map<std::string, std::shared_ptr<DocCache>>;
  std::lock_guard lk(*mu);
  auto& slot = (*all)[path];
  if (!slot) slot = std::make_shared<DocCache>();
  return slot;
}

// The newest members the dashboard lists.
constexpr std::size_t kRecentMembers = 6;

// What the cached parts are made of, as saved: `for_doc` for the parts of doc_parts
// (the first member, and no day's counters or waiting verifications), else for the
// dashboard (every entry, the member count and the newest members).
std::vector<const void*> marks_of(const SavedState& saved, bool for_doc) {
  std::vector<const void*> out;
  // The member list gives up to eight marks instead of one (the count, the first record, the six
  // newest), hence room for seven more than there are entries.
  out.reserve(saved.size() + kRecentMembers + 1);
  for (std::size_t k = 0; k < saved.size(); ++k) {
    const SavedEntry e = saved.at(k);
    if (for_doc && (e.key() == "stats" || e.key() == "pending_verifications")) continue;
    const std::size_t n = e.size();
    if (e.key() != "registered_users" || e.kind() != SavedKind::list) {
      out.push_back(e.token());
    } else if (for_doc) {
      // An empty list adds no mark, so the first member to join makes the vector longer and the
      // comparison fails as it should.
      if (n) out.push_back(e.item_text(0).get());
    } else {
      // The count is stored as if it were an address, only to be compared; it must not be
      // dereferenced.
      out.push_back(reinterpret_cast<const void*>(n));
      if (n) out.push_back(e.item_text(0).get());
      // With 10 members this marks positions 4 to 9. With 4 it marks 0 to 3, and the first record
      // then stands twice, which does no harm to a comparison.
      for (std::size_t i = n > kRecentMembers ? n - kRecentMembers : 0; i < n; ++i)
        out.push_back(e.item_text(i).get());
    }
  }
  return out;
}

// Runs under the document lock and the cache's mutex. It works from d alone plus what is in the
// look's context; an input that is in neither the marks nor the context would leave stale parts
// behind.
std::shared_ptr<const DocParts> doc_parts(const Json& d, const std::optional<std::string>& jid) {
  auto p = std::make_shared<DocParts>();
  // Shaped like a document that has nothing but its settings, so send_all_minutes can be called
  // later without the document lock.
  p->pacing = Json{{"settings", member_or_null(d, "settings")}};
  p->menu_preview = state_part("menu_preview", menu_text(d, jid));
  p->settings = state_part("settings", safe_settings(d));
  p->complaints_on = state_part("complaints_on", complaints_enabled(d));
  p->logo_url =
      state_part("logo_url", media_url(member_or_null(member_or_null(d, "settings"), "bot_logo")));
  p->credit_label = state_part("credit_label", credit_label(d));
  p->orders_on = state_part("orders_on", orders_on(d));
  const Json& w = member_or_null(d, "wa_admins");
  p->wa_admins = state_part("wa_admins", w.is_array() ? w : Json::array());
  // Naming "now" lets admin_state_parts put in a fresh time with with_own while the rest stays
  // cached.
  p->choices = state_part("choices", choices(d), "now");
  p->delay_seconds = state_part("delay_seconds", member_or_null(d, "delay_seconds"));
  p->spam_delay = state_part("spam_delay", member_or_null(d, "spam_delay"));
  Json defaults = Json::object();
  for (auto key : DIALOG_KEYS) defaults[std::string(key)] = DEFAULT_SETTINGS.value(key, Json());
  p->defaults = state_part("defaults", std::move(defaults));
  p->quota = state_part("quota", broadcast_quota(d));
  // Computed once and used for both the state and the text, so they cannot disagree across a
  // closing time.
  const ClosureInfo closure = closure_info(d);
  p->closure_state = state_part("closure_state", closure.state);
  Json hours = Json::object();
  for (auto kind : HOURS_KINDS) hours[std::string(kind)] = hours_status(settings_hours(d, kind));
  p->hours_status = state_part("hours_status", std::move(hours));
  p->closure_from_text = state_part("closure_from_text", closure_from_text(closure));
  p->about = state_part(
      "about", Json{{"name", APP_NAME}, {"version", APP_VERSION}, {"text", tr("about_text")}});
  Json areas = Json::array();
  for (auto a : PERM_AREAS) areas.push_back(a);
  p->perm_areas = state_part("perm_areas", std::move(areas));
  Json names = Json::array();
  for (auto k : COMPONENT_KEYS) names.push_back(tr("comp_" + std::string(k)));
  p->plugins_locked = state_part("plugins", Json{{"locked", true}, {"names", names}});
  return p;
}

// What the state reads of the document at every poll, in one short look: the saved
// text, and the parts that hold still.
struct Look {
  SavedState saved;
  std::uintptr_t root = 0;  // the document's own map: a restore puts another in its place
  std::vector<const void*> marks, doc_marks;
  std::shared_ptr<DocCache> cache;
  std::int64_t now = 0;
  std::shared_ptr<const DocParts> doc;
  Json sendall;           // the day's use (whom it reaches comes from the member rows)
  bool sweep_on = false;  // ended subscriptions zero the credits
};

Look look_at_document() {
  Look l;
  // Things outside the document that the cached parts depend on, joined into one text. A change in
  // any of them differs in the comparison below and forces a rebuild.
  std::string context = current_lang() + '\n' + business_tz_label() + '\n' + cur_channel();
  for (auto key : GLOBAL_KEYS) context += '\n' + to_json_text(APP_CFG().get(std::string(key)), -1);
  l.cache = doc_cache_for(DB().path().string());
  // Taken before the lock. Waiting for it can only make the parts expire a little early, not late.
  l.now = clock_now().time_since_epoch().count();
  DB().read([&](const Json& d) {
    // Made inside the read, so the saved texts and d belong to the same moment.
    l.saved = SavedState(DB());
    if (d.is_object())
      l.root = reinterpret_cast<std::uintptr_t>(&d.get_ref<const Json::object_t&>());
    l.sweep_on = sub_sweep_on(d);
    std::optional<std::string> jid;
    // The start of the next minute: at 125000 ms this is (2 + 1) * 60000 = 180000.
    std::int64_t until_ms = (l.now / 60000 + 1) * 60000;
    const Json& m = member_or_null(d, "registered_users");
    if (m.is_array() && !m.empty()) {
      const std::string j = text_or_empty(member_or_null(m[0], "jid"));
      if (!j.empty()) jid = j;
      // The first member's subscription may end or lose a day within the minute, and the menu
      // preview shows his menu.
      until_ms =
          std::min(until_ms, sub_turn_ms(stored_int(member_or_null(m[0], "sub_until")), l.now));
    }
    // The cart is not part of d, so its size joins the context. Without a first member, or with an
    // empty jid, it counts as 0.
    std::string ctx = context + '\n' + std::to_string(jid ? menu_cart_count(*jid) : 0);
    if (l.saved) {
      l.marks = marks_of(l.saved, false);
      l.doc_marks = marks_of(l.saved, true);
    }
    // Taken fresh at each look: the cached parts leave "stats" out of their marks, so the day's
    // use could go stale in there.
    l.sendall = sendall_usage(d);
    DocCache& c = *l.cache;
    std::lock_guard lk(c.mu);
    // Without a saved state there are no marks to compare, so the parts are then made again at
    // every look.
    if (!c.parts || !l.saved || l.doc_marks != c.marks || ctx != c.context || l.now >= c.until_ms) {
      c.parts = doc_parts(d, jid);
      c.saved = l.saved;
      c.marks = l.doc_marks;
      c.context = std::move(ctx);
      c.until_ms = until_ms;
    }
    // Shared ownership: this look keeps its parts even if another poll replaces those in the
    // cache.
    l.doc = c.parts;
  });
  return l;
}

// The dashboard as of the look, made again when the document, the member count or
// the minute moved.
StatePart dashboard_part(const Look& l, std::int64_t members) {
  DocCache& c = *l.cache;
  {
    std::lock_guard lk(c.mu);
    // Compares the marks of the full set of entries, unlike doc_parts, so the day's counters and
    // the waiting verifications also renew the dashboard.
    if (l.saved && c.dash_members == members && c.dash_marks == l.marks && l.now < c.dash_until_ms)
      return c.dashboard;
  }
  // Built with the mutex free. look_at_document takes it inside a document read, so reading the
  // document with it held would lock in the opposite order and could deadlock. Two polls may both
  // build; the later one to finish is kept.
  StatePart p = state_part("dashboard", svc_dashboard(members));
  std::lock_guard lk(c.mu);
  c.dashboard = p;
  c.dash_saved = l.saved;
  c.dash_marks = l.marks;
  c.dash_members = members;
  c.dash_until_ms = (l.now / 60000 + 1) * 60000;
  return p;
}

// The pointer is good only until parts are added or erased.
StatePart* part_named(StateBuild& b, std::string_view key) {
  for (auto& p : b.parts)
    if (p.key == key) return &p;
  return nullptr;
}

}  // namespace

// Collects the parts in the order in which they are written out. The result is not yet cut to the
// user's rights: it can hold the QR image and the WhatsApp admins' stored records, so
// admin_state_cut has to run on it before anything is sent.
StateBuild admin_state_parts(bool revealed, const Json& user) {
  const bool may_send_all = perm_level(user, "broadcast") >= 2;
  Look l = look_at_document();
  const Database& db = DB();
  // Ended subscriptions are zeroed before the answer shows them: the rows (built
  // outside the lock) name who is due, so the lock sees only those members.
  if (l.sweep_on) {
    std::vector<std::string> due = member_rows_of(db, l.saved).due_for_sweep(l.now);
    if (!due.empty()) {
      // A failed sweep is logged and the poll goes on, so the panel still gets its answer.
      try {
        svc_sub_sweep_of(due);
      } catch (const std::exception& e) {
        add_log("db", std::string("Subscription check failed: ") + e.what(), "warn");
      }
      // Looked at again because the sweep changes the document, and the first look holds the state
      // before it. This is done after a failure too, as part of the work may have been saved.
      l = look_at_document();
    }
  }
  // Bound after the last assignment to l; a later one could free the parts that this refers to.
  const DocParts& doc = *l.doc;
  const EngineStatus engine = ENGINE().status();
  AccountCore& acc = current_account();

  StateBuild b;
  b.root = l.root;
  auto& parts = b.parts;
  auto add = [&](std::string key, Json v) {
    parts.push_back(state_part(std::move(key), std::move(v)));
  };
  // The rows are cached under the part key, not under the limit or the row function, so a key has
  // to be used with the same ones at every call.
  auto add_list = [&](std::string_view doc_key, std::string key, SavedKind kind, std::size_t limit,
                      PartRow row) {
    parts.push_back(list_part(db, l.saved, doc_key, std::move(key), kind, limit, row));
  };
  add("app", Json{{"name", APP_NAME},
                  {"version", APP_VERSION},
                  {"lang", current_lang()},
                  {"rtl", lang_rtl()},
                  {"company", APP_COMPANY},
                  {"server", SERVER().on.load()}});
  {
    // Why it cannot start stands where the code would appear, for everyone.
    Json e = engine.to_json();
    e["blocked"] = engine.running ? std::string() : whatsapp_blocker(COMPONENTS());
    add("engine", std::move(e));
  }
  Json qr = nullptr;
  // The image is asked for only in the state "qr"; otherwise, or when there is none, the part is
  // null.
  if (engine.state == "qr")
    if (auto m = ENGINE().qr_image()) qr = *m;
  add("qr", std::move(qr));
  b.members = member_rows_of(db, l.saved);
  // Uses the count from the rows just made, so the dashboard and the member list agree.
  parts.push_back(dashboard_part(l, b.members.verified));
  b.has_members = true;
  // A placeholder without text or value that fixes the position of the list. The writers recognise
  // the key and take the rows from b.members.
  parts.emplace_back().key = "members";
  add_list("pending_verifications", "pending", SavedKind::map, SIZE_MAX, pending_row);
  {
    const SavedEntry e = l.saved.entry("blocked_users");
    // Blocked users saved as one whole value instead of a list go out as that value, with null
    // turned into an empty list.
    if (e.kind() == SavedKind::value)
      add("blocked", [&] {
        Json v = Json::parse(*e.value_text());
        return v.is_null() ? Json::array() : v;
      }());
    else
      add_list("blocked_users", "blocked", SavedKind::list, SIZE_MAX, same_row);
  }
  // The limit counts from the front of the stored list: with 61 records, the last one is left out.
  add_list("outgoing_history", "outbox", SavedKind::list, 60, same_row);
  add_list("faqs", "faqs", SavedKind::list, SIZE_MAX, rule_row);
  add_list("complaints", "complaints", SavedKind::list, 300, complaint_row);
  parts.push_back(doc.complaints_on);
  parts.push_back(doc.logo_url);
  if (auto d = SITE_NAMES().domain())
    add("domain", *d);
  else
    add("domain", nullptr);
  add("usage", admin_component_hooks().usage());
  add("number", number_of(acc));
  add_list("credit_log", "credit_log", SavedKind::list, 300, same_row);
  add("notices", panel_notices());
  parts.push_back(doc.credit_label);
  if (revealed)
    add("plugins", components_view());
  else
    parts.push_back(doc.plugins_locked);
  add("revealed", revealed);
  parts.push_back(doc.about);
  add("security", Json{{"has_password", VAULT().has_users()}});
  Json me{{"username", ""}, {"role", ""}, {"levels", Json::object()}};
  if (user.is_object()) {
    me["username"] = text_or_empty(member_or_null(user, "username"));
    me["role"] = text_or_empty(member_or_null(user, "role"));
    // The panel gets the levels as numbers. In this code 1 is enough to see an area and 2 is
    // needed to act in it.
    for (auto area : PERM_AREAS) me["levels"][std::string(area)] = perm_level(user, area);
    me["levels"]["admin"] = perm_level(user, "admin");
  }
  add("me", std::move(me));
  add_list("orders", "orders", SavedKind::list, 400, same_row);
  parts.push_back(doc.orders_on);
  // Without level 2, users and wa_admins still go out, but as empty lists, so the keys are there
  // for every user.
  const bool admin = perm_level(user, "admin") >= 2;
  Json users = Json::array();
  if (admin)
    for (auto& u : VAULT().users()) users.push_back(std::move(u));
  add("users", std::move(users));
  add("login_cfg", VAULT().cfg());
  if (admin)
    parts.push_back(doc.wa_admins);
  else
    add("wa_admins", Json::array());
  parts.push_back(doc.perm_areas);
  add("backups", saved_backups());
  // Replaces only the time; the part's hash stays the same, so a panel that holds the choices is
  // sent the time alone.
  parts.push_back(with_own(doc.choices, fmt_datetime()));
  parts.push_back(doc.menu_preview);
  add("time", business_time_text());
  parts.push_back(doc.settings);
  parts.push_back(doc.delay_seconds);
  parts.push_back(doc.spam_delay);
  parts.push_back(doc.closure_state);
  parts.push_back(doc.hours_status);
  parts.push_back(doc.closure_from_text);
  parts.push_back(doc.defaults);
  parts.push_back(spam_part(db, l.saved, 200));
  add_list("wa_broadcast_lists", "lists", SavedKind::list, SIZE_MAX, same_row);
  add_list("campaigns", "campaigns", SavedKind::list, 40, campaign_row);
  parts.push_back(doc.quota);
  {
    // Who a send to all reaches and how long it takes, for those who may send it.
    Json sendall = l.sendall;
    if (may_send_all)
      sendall.update(Json{{"recipients", b.members.recipients},
                          {"minutes", send_all_minutes(b.members.recipients, doc.pacing)}});
    add("sendall", std::move(sendall));
  }
  // One bit per log kind. With three kinds of which the second is protected, a panel that is not
  // revealed gets 1 + 4 = 5, a revealed one 7. The mask also picks the cache in add_log_parts.
  unsigned shown = 0;
  for (std::size_t k = 0; k < LOG_KINDS.size(); ++k)
    if (revealed || !listed(PROTECTED_LOGS, LOG_KINDS[k])) shown |= 1u << k;
  add_log_parts(b, shown);
  {
    Json website = WEBSITE().status();
    // The website that carries this panel cannot be turned off from it.
    const AccountCore* serving = serving_account();
    website["panel_here"] = serving && serving == &current_account();
    add("website", std::move(website));
  }
  return b;
}

// Takes out or replaces what the user may not see. Values are shared with the caches and other
// polls, so a part is exchanged for a new one and not edited.
void admin_state_cut(StateBuild& b, bool revealed, const Json& user) {
  for (const auto& row : AREA_KEYS)
    if (perm_level(user, row.area) < 1)
      for (auto k : row.state) {
        // Empty names in a row's list are skipped.
        if (k.empty()) continue;
        // Without this, admin_state_changes would still report the version of a list that was
        // taken out.
        if (k == "members") b.has_members = false;
        std::erase_if(b.parts, [&](const StatePart& p) { return p.key == k; });
      }
  if (perm_level(user, "logs") < 1)
    if (StatePart* p = part_named(b, "logs")) {
      // The part stays, with an empty list for each kind, so its shape does not depend on the
      // user's rights.
      Json logs = Json::object();
      for (auto k : LOG_KINDS) logs[std::string(k)] = Json::array();
      *p = state_part("logs", std::move(logs));
      // The lines have to be emptied along with the part, because admin_state_changes builds its
      // log additions from b.logs and not from the part.
      for (auto& lines : b.logs) lines = std::make_shared<const StateBuild::LogLines>();
    }
  // The key stays with null, so the panel sees no code even while the engine waits with one.
  if (!revealed)
    if (StatePart* p = part_named(b, "qr")) *p = state_part("qr", nullptr);
  // The Overview shows only the figures of areas the user may see.
  const bool see_members = perm_level(user, "members") >= 1;
  const bool see_rules = perm_level(user, "rules") >= 1;
  if (!see_members || !see_rules)
    if (StatePart* p = part_named(b, "dashboard")) {
      // A copy, since the cached dashboard is shared with users who may see all of it.
      Json d = *p->value;
      if (!see_members)
        for (const char* k : {"members", "recent", "pending", "blocked"}) d.erase(k);
      if (!see_rules) d.erase("rules");
      *p = state_part("dashboard", std::move(d));
    }
  // Replaces the stored pin by whether there is one: a record with pin "0000" goes out with pin:
  // true, one with "" or none with false.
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

Json admin_state_json(const StateBuild& b) {
  Json doc = Json::object();
  for (const auto& p : b.parts) {
    if (p.key == "members")
      doc["members"] = b.members.json();
    else
      doc[p.key] = *p.value;
    // state_part left null where the split-off value belongs; it is put back here.
    if (!p.own_key.empty()) doc[p.key][p.own_key] = p.own;
  }
  return doc;
}

// Has to give the same parts in the same order as admin_state_json, but joins texts that are
// already written instead of serialising the values again.
std::string admin_state_text(const StateBuild& b, std::string_view csrf) {
  // The separators of the compact writer, so the text is the one it would write.
  std::string out = "{";
  bool first = true;
  for (const auto& p : b.parts) {
    if (!first) out += ", ";
    first = false;
    out += to_json_text(Json(p.key), -1);
    out += ": ";
    // The placeholder has no text of its own; append_text would add nothing after the colon and
    // the JSON would be broken.
    if (p.key == "members")
      out += b.members.text();
    else
      p.append_text(out);
  }
  if (!first) out += ", ";
  // The token goes into this text only and is not part of the build, so it enters no cache and no
  // hash.
  out += "\"csrf\": ";
  out += to_json_text(Json(std::string(csrf)), -1);
  out += '}';
  return out;
}

// The cut has to come between building and writing, with the same revealed and user for both
// steps.
Json admin_state(bool revealed, const Json& user) {
  StateBuild b = admin_state_parts(revealed, user);
  admin_state_cut(b, revealed, user);
  return admin_state_json(b);
}

}  // namespace qv
