#include "server/setup.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <span>

#include "accounts/account_manager.hpp"
#include "accounts/password_vault.hpp"
#include "base/clock.hpp"
#include "base/digest.hpp"
#include "base/embedded.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/seal.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "components/components.hpp"
#include "engine/engine_manager.hpp"
#include "records/secrets.hpp"
#include "records/settings_lookup.hpp"
#include "server/server_state.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"
#include "web/front/web_handler.hpp"
#include "web/sites/web_pages.hpp"

namespace qv {

namespace fs = std::filesystem;

std::span<const EmbeddedFile> embedded_web_assets();

namespace {

// The typed code as its digits: a number or a text, digits of any script read by
// their values; anything else (a list, a map, a flag) is no code at all.
std::string typed_code(const Json& v) {
  if (!v.is_string() && !v.is_number()) return "";
  std::string text = ascii_digits(text_or_empty(v));
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string field_text(const Json& body, std::string_view key) {
  const Json& v = member_or_null(body, key);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return text_of(v);
  return "";
}

// A saved secret that is sealed but no longer opens: the key it was sealed
// under is gone.
bool secret_lost(const Json& v) {
  return v.is_string() && v.get_ref<const std::string&>().starts_with(SECRET_PREFIX) &&
         reveal_secret(v).empty();
}

// Each account's sealed settings that no longer open, by account id.
Json lost_secrets() {
  Json out = Json::object();
  for (const auto& acc : ACCOUNTS().all()) {
    using_account bind(acc.get());
    acc->db().read([&](const Json& d) {
      for (std::string_view key : SECRET_SETTINGS) {
        const Json& v = setting(d, key);
        if (secret_lost(v)) out[acc->id()][std::string(key)] = v;
      }
    });
  }
  return out;
}

// The lost secrets go into backups/ as they are, then leave the settings, so
// the owner enters them again instead of the program reading them as empty.
void move_lost_secrets() {
  const Json lost = lost_secrets();
  if (lost.empty()) return;
  const std::filesystem::path dir =
      paths().BACKUP_DIR.empty() ? std::filesystem::path("backups") : paths().BACKUP_DIR;
  std::filesystem::path kept;
  try {
    kept =
        write_new_file(dir, "secrets.unreadable-" + format_datetime(now_local(), "%Y%m%d-%H%M%S"),
                       ".json", to_json_text(lost, 1, true), 0600);
  } catch (const std::exception& e) {
    add_log("security",
            std::string("Saved secrets that could not be opened stay in place: ") + e.what(),
            "error");
    return;
  }
  for (const auto& acc : ACCOUNTS().all()) {
    if (!lost.contains(acc->id())) continue;
    using_account bind(acc.get());
    const Json& mine = lost[acc->id()];
    acc->db().tx([&](Json& d) {
      Json& settings = d["settings"];
      for (auto& [key, value] : mine.items())
        if (settings.is_object() && settings.contains(key) && settings[key] == value)
          settings[key] = "";
    });
  }
  add_log("security", "Saved secrets that could not be opened were kept as " + kept.string(),
          "warn");
}

Json done_reply() { return Json{{"ok", false}, {"done", true}, {"message", tr("setup_done")}}; }

}  // namespace

Json setup_status() {
  return Json{{"ok", true}, {"setup_needed", setup_needed()}, {"legacy", VAULT().has_legacy()}};
}

namespace {

// `why`: the reason WhatsApp cannot start, as the panel and the window give it.
Json component_details(std::string_view key, bool ok, const std::string& why) {
  const ComponentJob job = COMPONENTS().job(key);
  return Json{{"ok", ok}, {"busy", job.busy}, {"progress", job.progress}, {"why", ok ? "" : why}};
}

}  // namespace

Json setup_details() {
  Json accounts = Json::array();
  for (const auto& acc : ACCOUNTS().all()) {
    using_account bind(acc.get());
    accounts.push_back(Json{{"name", acc->name()}, {"state", ENGINE().state()}});
  }
  // The engine start's own Node.js rule, so a runtime too old reads as missing.
  const NodeCheck check = tool_engine().node_check();
  const std::string blocker = whatsapp_blocker(COMPONENTS());
  Json node = component_details("node", check.fits(), blocker);
  if (check.version) node["version"] = *check.version;
  return Json{{"accounts", std::move(accounts)},
              {"node", std::move(node)},
              {"engine", component_details("engine", COMPONENTS().installed("engine"), blocker)}};
}

Json setup_api(const Json& body) {
  std::string action = text_or_empty(member_or_null(body, "action"));
  if (action.empty()) action = "status";
  if (!setup_needed()) return done_reply();

  const std::string typed = typed_code(member_or_null(body, "code"));
  {
    // Comparing, counting and renewing under one hold: concurrent requests never
    // get more than eight tries at one code.
    ServerState& s = SERVER();
    std::lock_guard lock(s.code_mu);
    if (s.code.empty()) setup_new_code_held();
    if (!equal_constant_time(typed, s.code)) {
      int n = ++s.fails;
      add_log("security", "Wrong setup code (" + std::to_string(n) + ")", "warn");
      if (n >= 8) {
        setup_new_code_held();
        return Json{{"ok", false}, {"bad_code", true}, {"message", tr("setup_new_code")}};
      }
      return Json{{"ok", false}, {"bad_code", true}, {"message", tr("setup_wrong")}};
    }
    s.fails = 0;
  }

  if (action != "master") return setup_status();
  SvcResult r = VAULT().setup_master(field_text(body, "username"), field_text(body, "password"),
                                     field_text(body, "repeat"), field_text(body, "legacy"));
  if (!r.ok) {
    Json st = setup_status();
    st["ok"] = false;
    st["message"] = r.message;
    return st;
  }
  setup_finish();
  log_activity("First setup finished (server mode)");
  return Json{{"ok", true}, {"done", true}, {"message", tr("setup_done")}};
}

std::string lost_key_notice() {
  if (VAULT().state() != "unreadable" && lost_secrets().empty()) return "";
  const std::string file = (std::filesystem::path(key_folder()) / "master.key").string();
  return tr("m_key_lost", {{"file", file}});
}

bool announce_lost_key() {
  const std::string notice = lost_key_notice();
  if (notice.empty()) return false;
  add_log("security", notice, "error");
  set_lost_key_announced();
  std::printf("\n  %s\n", notice.c_str());
  std::fflush(stdout);
  return true;
}

bool announce_taken_users() {
  const auto copies = PasswordVault::vault_file_paths();
  std::error_code ec;
  // The data folder's own copy is written with every change: without it the
  // users came from the key folder alone (a fresh data folder, a second install).
  if (copies.size() < 2 || !VAULT().has_users() || fs::exists(copies.back(), ec) ||
      !fs::is_regular_file(copies.front(), ec))
    return false;
  const std::string line = tr("srv_users_taken", {{"n", std::to_string(VAULT().users().size())},
                                                  {"f", copies.front().parent_path().string()}});
  add_log("security", line, "warn");
  std::printf("  %s\n", line.c_str());
  std::fflush(stdout);
  // Written here too, so the next start of this folder does not say it again.
  std::lock_guard lock(VAULT().lock);
  VAULT().try_save_vault();
  return true;
}

void setup_finish() {
  // The vault has already put its unreadable copies into backups/ at its save.
  move_lost_secrets();
  {
    std::lock_guard lock(SERVER().code_mu);
    SERVER().code.clear();
  }
  std::error_code ec;
  std::filesystem::remove(paths().SETUP_CODE_FILE, ec);
  for (const auto& acc : ACCOUNTS().all()) {
    using_account bind(acc.get());
    acc->db().tx([](Json& d) {
      d["settings"]["web_enabled"] = true;
      d["settings"]["web_admin_enabled"] = true;
    });
  }
}

std::string setup_page_html() {
  static constexpr std::array<std::string_view, 14> kKeys = {
      "setup_title", "setup_ok",       "setup_code",    "setup_code_hint", "setup_master_hint",
      "ph_username", "ph_password",    "lbl_pw_repeat", "m_old_pw_wrong",  "btn_next",
      "setup_done",  "btn_open_panel", "m_web_error",   "lbl_old_password"};
  Json texts = Json::object();
  for (auto key : kKeys)
    if (STRINGS().contains(key)) texts[std::string(key)] = tr(key);
  texts["file"] = paths().SETUP_CODE_FILE.string();
  if (std::string lost = lost_key_notice(); !lost.empty()) texts["key_lost"] = lost;

  std::string lang = current_lang();
  if (!is_lang_code(lang)) lang = "en";
  const char* dir = (lang == "ur" || lang == "ar") ? "rtl" : "ltr";
  const std::string name = esc(APP_NAME);
  std::string h;
  h += "<!DOCTYPE html><html lang=\"" + lang + "\" dir=\"" + dir + "\"><head>";
  h += "<meta charset=\"utf-8\">";
  h += "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">";
  h += "<meta name=\"robots\" content=\"noindex,nofollow\">";
  h += "<title>" + name + " - " + esc(tr("setup_title")) + "</title>";
  h += "<link rel=\"stylesheet\" href=\"/theme.css\">";
  // The panel's own sheet: the setup card is drawn as its sign-in box is.
  h += "<link rel=\"stylesheet\" href=\"/static/admin.css\">";
  h += "<script src=\"/static/setup.js\" defer></script>";
  h += "</head><body><div id=\"app\">";
  h += "<div class=\"login\" id=\"setup\" data-t=\"" + esc(to_json_text(texts, -1, true)) + "\">";
  h += "<img class=\"logo big\" src=\"/logo.svg\" alt=\"\"><h1 class=\"login-title\">" + name +
       "</h1><p>...</p>";
  h += "</div></div></body></html>";
  return h;
}

std::string_view setup_js() {
  for (const auto& f : embedded_web_assets())
    if (f.name == "setup.js") return f.data;
  return {};
}

void register_setup_routes() {
  web_register_setup({setup_status, setup_page_html, setup_js(), setup_api, setup_details});
}

}  // namespace qv
