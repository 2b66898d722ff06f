// The second half of the admin panel's action dispatcher: credits, rule tools,
// language and theme, staff users, WhatsApp admins, orders, accounts, components,
// backups and log files.
#include <fstream>
#include <functional>

#include "accounts/account.hpp"
#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "records/faq_record.hpp"
#include "records/themes.hpp"
#include "rules/http_rules.hpp"
#include "rules/members_service.hpp"
#include "rules/menus.hpp"
#include "rules/mysql_service.hpp"
#include "rules/rule_services.hpp"
#include "rules/topics.hpp"
#include "services/appearance.hpp"
#include "services/backups.hpp"
#include "services/wa_admin_service.hpp"
#include "shop/orders.hpp"
#include "store/database.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"
#include "web/admin/admin_api.hpp"
#include "web/front/body_fields.hpp"
#include "web/front/web_handler.hpp"
#include "web/sites/site_names.hpp"
#include "web/sites/website_services.hpp"

namespace qv {

namespace {

// What every action sees: the body, the chat id, and the signed-in user.
struct Frame {
  // The body and the chat id are borrowed from the caller, so a Frame must not outlive the
  // admin_action_more call that builds it; only the user record is its own copy.
  Json& body;
  const std::string& jid;
  Json me;

  std::string me_name() const { return field_text(me, "username"); }
  std::string text(std::string_view key) const { return field_text(body, key); }
  // Hands the field on as Json instead of text, so a service still sees whether a number, a string
  // or null was sent.
  Json sent(std::string_view key, Json def = nullptr) const {
    return field_sent(body, key, std::move(def));
  }
  std::string note() const { return cut_chars(text("note"), 200); }
  // The signed-in user's password again; a wrong one counts toward a ban.
  bool pw_ok() const { return admin_password_again(body); }
};

using Action = ActionResult (*)(Frame&);

// Takes the amount as a number or as text. A missing, fractional or unreadable one leaves n empty
// and is refused before the service is called.
ActionResult credit_cut(Frame& f) {
  const Json& amount = member_or_null(f.body, "amount");
  std::optional<std::int64_t> n;
  if (amount.is_number() && !amount.is_boolean())
    n = whole_number(amount);
  else if (amount.is_string())
    n = parse_whole_number(amount.get<std::string>());
  // The absolute value of the smallest 64-bit number does not fit.
  if (!n || *n == std::numeric_limits<std::int64_t>::min()) return {false, tr("m_credit_number")};
  // The sign the user typed does not matter: 30 and -30 both reach the service as -30, so this
  // action can only lower a balance. The check above keeps llabs within range.
  return svc_credit_adjust(f.jid, -std::llabs(*n), f.note());
}

// Runs the rule as it stands in the form, not one looked up by name, so it can be tried before it
// is saved. The action reports ok even when the rule found nothing; the panel reads "found" for
// that.
ActionResult test_request(Frame& f) {
  Json faq = f.sent("faq", Json::object());
  // The default covers only a field that was not sent; an explicit null or another empty value is
  // turned into an object here, before clean_faq_input gets it.
  if (!truthy(faq)) faq = Json::object();
  faq = clean_faq_input(faq);
  const std::string url = ascii_lower(text_or_empty(member_or_null(faq, "target_url")));
  if (!url.starts_with("http://") && !url.starts_with("https://")) return {false, tr("m_bad_url")};
  const std::string value = cut_chars(f.text("value"), 500);
  RuleLookup r = HTTP_RULES().rule_result(DB().snapshot(), faq, value);
  // The raw answer comes from another server and may be of any length, so it is cut before it goes
  // back to the panel.
  return {true, "", Json{{"reply", r.reply}, {"raw", cut_chars(r.raw, 20000)}, {"found", r.found}}};
}

ActionResult mysql_detect(Frame&) {
  auto [running, text] = server_check_text(MySQLService::detect_server());
  return {running, text};
}

ActionResult set_language(Frame& f) {
  const std::string code = f.text("code");
  // The code comes from the request, so it has to be one of LANG_CODES before it is stored.
  if (std::find(LANG_CODES.begin(), LANG_CODES.end(), code) == LANG_CODES.end())
    return {false, "?"};
  svc_set_language(code);
  // Raised only after the language is stored, so that a window rebuilding at once already finds
  // the new one.
  remote_ui("rebuild");
  return {true, tr("m_web_other_ok")};
}

ActionResult set_theme(Frame& f) {
  const std::string key = f.text("key");
  for (const auto& t : THEMES)
    if (t.key == key) {
      // The loop does double duty: it proves the key is a known theme and supplies the name shown
      // in the answer. An unknown key falls out of the loop and changes nothing.
      svc_set_theme(key);
      remote_ui("rebuild");
      return {true, std::string(t.name)};
    }
  return {false, "?"};
}

ActionResult lock_software(Frame&) {
  // This only sets a flag that remote_ui_take hands over later, which is why the answer speaks of
  // a lock that was sent, not of one that is done.
  remote_ui("lock");
  log_activity("Software locked from the admin panel");
  return {true, tr("m_lock_sent")};
}

// Both sides are lower-cased, so "Anna" and "ANNA" count as the same user and a different spelling
// does not get round the self checks below.
bool is_me(const Frame& f, const std::string& name) {
  return to_lower(name) == to_lower(f.me_name());
}

// One action both creates and edits: a truthy "new_user" goes to create_user and returns before
// the self check, which matters only for an existing record.
ActionResult user_save(Frame& f) {
  const std::string name = trim(f.text("username"));
  const std::string sent_role = text_of(f.sent("role", ""));
  // Any role other than exactly "master" becomes "employee", so a missing or misspelt role never
  // grants the higher rights.
  const std::string role = sent_role == "master" ? "master" : "employee";
  Json perms = f.sent("perms", Json::object());
  if (!truthy(perms)) perms = Json::object();
  const std::string password = f.text("password");
  if (truthy(f.sent("new_user", false))) return VAULT().create_user(name, password, role, perms);
  // Users cannot take the master role from themselves, which could leave them locked out of the
  // panel's user management. Saving one's own record with the role "master" goes on to the vault.
  if (is_me(f, name) && role != "master") return {false, tr("m_not_self")};
  // An empty password field is passed on as no value, not as an empty password, so a form saved
  // without retyping it does not ask for a new one.
  std::optional<std::string> pw;
  if (!password.empty()) pw = password;
  return VAULT().update_user(name, Json(role), perms, pw);
}

ActionResult user_delete(Frame& f) {
  const std::string name = f.text("username");
  if (is_me(f, name)) return {false, tr("m_not_self")};
  return VAULT().delete_user(name);
}

ActionResult user_block(Frame& f) {
  const std::string name = f.text("username");
  if (is_me(f, name)) return {false, tr("m_not_self")};
  // The three empty options stand for role, rights and password, so only the blocked flag is
  // handed over. A missing "blocked" reads as false, which unblocks.
  return VAULT().update_user(name, std::nullopt, std::nullopt, std::nullopt,
                             truthy(f.sent("blocked", false)));
}

ActionResult wa_admin_save(Frame& f) {
  Json perms = f.sent("perms", Json::object());
  if (!truthy(perms)) perms = Json::object();
  return svc_wa_admin_save(f.jid, text_of(f.sent("role", "")), perms, f.sent("pin"),
                           f.text("number"));
}

// The account actions ask the desktop window to rebuild only when they changed something.
ActionResult rebuilt(SvcResult r) {
  // The result is passed through unchanged, so a refused add, rename or removal still shows its
  // own message.
  if (r.ok) remote_ui("rebuild");
  return r;
}

// The password comes first, so a wrong one learns nothing about which account ids exist.
ActionResult acc_remove(Frame& f) {
  if (!f.pw_ok()) return {false, tr("m_pw_wrong")};
  const std::string id = f.text("id");
  auto a = ACCOUNTS().get(id);
  // The account whose website carries this panel is recognised by its address in memory. An
  // unknown id skips this test and is left for remove to answer.
  if (a && a.get() == serving_account()) return {false, tr("m_admin_self_site")};
  return rebuilt(ACCOUNTS().remove(id));
}

ActionResult plugin_install(Frame& f) {
  const std::string key = f.text("key");
  // Only keys from the fixed list reach the installer hook, since the key is taken from the
  // request.
  if (std::find(COMPONENT_KEYS.begin(), COMPONENT_KEYS.end(), key) == COMPONENT_KEYS.end())
    return {false, "?"};
  Json r = admin_component_hooks().install(key);
  // Anything but the status "error" counts as success, a missing status included, so an installer
  // has to name its failures.
  return {text_of(member_or_null(r, "status")) != "error",
          text_or_empty(member_or_null(r, "message"))};
}

// The panel must not switch off the very website that carries it.
ActionResult website_stop(Frame&) {
  const AccountCore* serving = serving_account();
  // Compares the website that serves the request with the account the action is aimed at. From one
  // account's panel another account's website can still be stopped, and with no serving account
  // the stop goes ahead.
  if (serving && serving == &current_account()) return {false, tr("m_admin_self_site")};
  return svc_website_stop();
}

// Answered at once; the addressed account restarts a moment later.
ActionResult website_restart(Frame&) {
  restart_website_soon();
  return {true, tr("m_admin_restart_soon")};
}

// Anyone with the right may go online under the existing name; choosing one is
// the Master Admin's.
ActionResult tunnel_start(Frame& f) {
  // Trimmed first, so a name of blanks counts as no name and does not need the master role.
  const std::string name = trim(f.text("name"));
  if (!name.empty() && field_text(f.me, "role") != "master") return {false, tr("m_master_only")};
  TunnelStartResult r = name.empty() ? svc_tunnel_start() : svc_tunnel_start(Json(name));
  // The prompt travels as the result's data, the third value, and is present only when the service
  // asks something back.
  if (r.prompt) return {r.ok, r.message, *r.prompt};
  return {r.ok, r.message};
}

// "backup-<name>-<local time>.json", the name kept to 30 safe characters.
std::string backup_download_name() {
  std::string safe;
  std::size_t chars = 0;
  // Counting runs over code points, not bytes, so a multi-byte letter is one character and becomes
  // a single underscore: "Café 1" gives "Caf__1".
  for (char32_t c : to_u32(current_account().name())) {
    if (chars++ == 30) break;
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    // The cast loses nothing, because ok is true only for ASCII characters.
    safe += ok ? static_cast<char>(c) : '_';
  }
  return "backup-" + safe + "-" + format_datetime(machine_local(clock_now()), "%Y%m%d-%H%M") +
         ".json";
}

ActionResult backup(Frame&) {
  const std::string file = backup_download_name();
  log_activity("Backup downloaded from the admin panel");
  return {true, tr("m_backup_downloaded"), Json{{"file", file}, {"data", backup_snapshot()}}};
}

// A saved backup by its bare name: a name with a folder part never passes, and a
// name that is not text is a bad request.
std::optional<std::filesystem::path> saved_by_name(const Json& name) {
  // Thrown before get_ref, which would otherwise raise the JSON library's own type error for a
  // value that is not a string.
  if (!name.is_string()) throw BadField("backup name is not text");
  const auto& text = name.get_ref<const std::string&>();
  // Both separators are tested on every platform, so "a/b.json" and "a\b.json" end here and
  // saved_backup_path sees only single names.
  if (text.find_first_of("/\\") != std::string::npos) return std::nullopt;
  return saved_backup_path(name);
}

ActionResult backup_file(Frame& f) {
  auto path = saved_by_name(f.sent("name"));
  if (!path) return {false, tr("m_restore_read", {{"e", "?"}})};
  try {
    // The file is parsed, not passed on as text, so a damaged backup gives an error message
    // instead of a broken download. A failed read ends in the same catch.
    Json data = Json::parse(read_whole_file(*path));
    return {true, "", Json{{"file", path->filename().string()}, {"data", std::move(data)}}};
  } catch (const std::exception& e) {
    return {false, tr("m_restore_read", {{"e", e.what()}})};
  }
}

ActionResult restore_saved(Frame& f) {
  // Asked before the name is looked at: a restore replaces stored data, so an open session alone
  // is not enough.
  if (!f.pw_ok()) return {false, tr("m_pw_wrong")};
  auto path = saved_by_name(f.sent("name"));
  if (!path) return {false, tr("m_restore_read", {{"e", "?"}})};
  // Role, name and record all come from f.me, never from fields the form could fill in, so the
  // restore is judged by the signed-in user's rights.
  return svc_restore_from(*path,
                          RestoreBy{field_text(f.me, "role") == "master", f.me_name(), f.me});
}

// At most the last ADMIN_LOG_TAIL bytes, from the size read just before; "" on any
// error of the file system.
std::string log_tail(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code form reports a missing file as a value instead of throwing, so a log that was
  // never written shows as empty text.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return "";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  // With a limit of 1000 bytes, a file of 2500 is read from 1500 and one of 800 from 0. The
  // comparison also keeps the unsigned subtraction from wrapping.
  const std::uint64_t start = size > ADMIN_LOG_TAIL ? size - ADMIN_LOG_TAIL : 0;
  in.seekg(static_cast<std::streamoff>(start));
  std::string bytes(static_cast<std::size_t>(size - start), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Only bad() counts as an error. A log that shrank since its size was read sets eof and fail,
  // and what was read is still good.
  if (in.bad()) return "";
  // Drops the zero bytes left in the buffer after a short read.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  // The cut may fall inside a multi-byte character, and JSON output needs valid UTF-8.
  return sanitize_utf8(bytes);
}

ActionResult log_file(Frame& f) {
  const std::string kind = f.text("kind");
  // The kind must be a known log before it is used to build a path.
  if (log_kind_index(kind) < 0) return {false, "?"};
  return {true, "",
          Json{{"file", std::string(log_file_name(kind))},
               {"text", log_tail(log_book().file_path(kind))}}};
}

struct Row {
  std::string_view name;
  // A plain function pointer, so the lambdas in ROWS cannot capture; all they need has to come
  // through the Frame.
  Action run;
};

// Tried in this order; names compare exactly.
const Row ROWS[] = {
    {"credit_add",
     [](Frame& f) -> ActionResult { return svc_credit_adjust(f.jid, f.sent("amount"), f.note()); }},
    {"credit_cut", credit_cut},
    {"sub_add",
     [](Frame& f) -> ActionResult { return svc_sub_add(f.jid, f.sent("days"), f.note()); }},
    {"sub_set",
     [](Frame& f) -> ActionResult { return svc_sub_set(f.jid, f.sent("date"), f.note()); }},
    {"sub_end", [](Frame& f) -> ActionResult { return svc_sub_end(f.jid, f.note()); }},
    {"credit_set",
     [](Frame& f) -> ActionResult { return svc_credit_set(f.jid, f.sent("amount"), f.note()); }},
    {"test_request", test_request},
    {"import_faqs", [](Frame& f) -> ActionResult { return svc_import_faqs(f.sent("data")); }},
    {"notice_seen",
     [](Frame& f) -> ActionResult {
       const Json id = f.sent("id");
       // The test asks whether the id is a whole number, not whether it is nonzero, so 0 passes.
       // Other ids are ignored, yet the panel still gets ok.
       if (whole_number(id)) APP_CFG().notice_mark_seen("panel", id);
       return {true, ""};
     }},
    {"menu_preview",
     [](Frame& f) -> ActionResult {
       // An empty chat id is passed as no chat at all, so menu_text is not asked about a customer
       // whose id is empty.
       std::optional<std::string> jid;
       if (!f.jid.empty()) jid = f.jid;
       return {true, "", Json{{"text", menu_text(DB().snapshot(), jid)}}};
     }},
    {"mysql_detect", mysql_detect},
    {"set_topic", [](Frame& f) -> ActionResult { return svc_set_topic(f.sent("key")); }},
    {"set_language", set_language},
    {"set_theme", set_theme},
    {"lock_software", lock_software},
    {"password_change",
     [](Frame& f) -> ActionResult {
       // The name comes from the signed-in record, not the body, so nobody can change another
       // user's password this way.
       return VAULT().change_own_password(f.me_name(), f.text("password"), f.text("new"),
                                          f.text("repeat"), admin_body_from(f.body));
     }},
    {"user_save", user_save},
    {"user_delete", user_delete},
    {"user_unban", [](Frame& f) -> ActionResult { return VAULT().unban(f.text("username")); }},
    {"user_block", user_block},
    {"login_cfg",
     [](Frame& f) -> ActionResult {
       return VAULT().set_cfg(f.sent("max_fails"), f.sent("ban_minutes"));
     }},
    {"wa_admin_save", wa_admin_save},
    {"wa_admin_remove", [](Frame& f) -> ActionResult { return svc_wa_admin_remove(f.jid); }},
    {"order_update",
     [](Frame& f) -> ActionResult {
       return svc_order_update(f.text("id"), f.sent("status"), f.sent("note"));
     }},
    {"order_delete", [](Frame& f) -> ActionResult { return svc_order_delete(f.text("id")); }},
    {"acc_add", [](Frame& f) { return rebuilt(ACCOUNTS().add(f.text("name"))); }},
    {"acc_rename",
     [](Frame& f) { return rebuilt(ACCOUNTS().rename(f.text("id"), f.text("name"))); }},
    {"acc_remove", acc_remove},
    {"plugin_install", plugin_install},
    {"website_start", [](Frame&) -> ActionResult { return svc_website_start(); }},
    {"website_stop", website_stop},
    {"website_restart", website_restart},
    {"tunnel_start", tunnel_start},
    {"tunnel_stop", [](Frame&) -> ActionResult { return svc_tunnel_stop(); }},
    {"sub_request",
     [](Frame& f) -> ActionResult { return svc_sub_request(f.sent("name"), f.sent("note", "")); }},
    {"sub_rename", [](Frame& f) -> ActionResult { return svc_sub_rename(f.sent("name")); }},
    {"domain_request",
     [](Frame& f) -> ActionResult { return SITE_NAMES().request_domain(Json(f.text("domain"))); }},
    {"backup", backup},
    {"backup_file", backup_file},
    {"restore_saved", restore_saved},
    {"log_file", log_file},
};

}  // namespace

// Handlers trust "_user" for names and roles, so the caller must put the signed-in user's record
// there itself. Rights for an action are not checked here, apart from the password and master
// checks some handlers make.
ActionResult admin_action_more(const std::string& a, Json& body, const std::string& jid) {
  Json me = field_sent(body, "_user", Json::object());
  // With an empty object the name is empty and the role is not master, so a malformed record gains
  // no rights.
  if (!me.is_object()) me = Json::object();
  Frame f{body, jid, std::move(me)};
  for (const auto& row : ROWS)
    if (row.name == a) return row.run(f);
  return {false, "unknown action"};
}

}  // namespace qv
