// The remote admin panel's routes, called in-process the way the server calls them:
// sign-in and sign-out, the one action route with fuzzed bodies, the state, the
// picture upload and the restore of an uploaded backup (fuzzed headers and bodies).
// A request to the action, upload or restore route is sent, from the same state, as
// every one of: nobody, the Master Admin without the CSRF token, the Master Admin,
// and employees with every area at level 2, 1 and 0; the other routes as the one
// the flags name. After each request:
//  - the JSON routes answered a JSON object;
//  - the account's files equal memory and still load, and the user store's copies
//    load to what memory holds;
//  - a request without a valid session and CSRF token, or from an employee who may
//    only look, left the account document as it was, and one without a session or
//    its token was refused;
//  - an action that the permission rules (tests/support/admin_permission_table.hpp,
//    not the product's table) refuse to that user was refused with the rules' message.
// Actions that leave the process (the engine, the website-name service, the tunnel,
// a database or a rule's own web address) or open ports are not called: the action
// name comes from the list below, the rest of the body from the fuzzer.
//
// Input: a route byte, a flag byte (bit 0: session cookie; bit 1: the right CSRF
// token; bits 2-3: who signed in, these three only for the routes not sent as
// everybody; bit 4: hidden parts opened; bit 5: the right password header), an
// action byte, then for the upload and restore routes header
// lines ("Name: value") up to an empty line, then the body.
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "accounts/password_vault.hpp"
#include "accounts/permissions.hpp"
#include "base/seal.hpp"
#include "base/unicode.hpp"
#include "fuzz_site.hpp"
#include "net/http_client.hpp"
#include "records/media.hpp"
#include "support/admin_permission_table.hpp"
#include "web/admin/admin_api.hpp"
#include "web/front/body_fields.hpp"

using qv::Json;

namespace {

enum class Door { login, logout, action, state, upload, restore, media };
struct Route {
  Door door;
  const char* method;
  const char* target;
};
constexpr Route kRoutes[] = {
    {Door::login, "POST", "/admin/api/login"},    {Door::logout, "POST", "/admin/api/logout"},
    {Door::action, "POST", "/admin/api/action"},  {Door::state, "GET", "/admin/api/state?"},
    {Door::upload, "POST", "/admin/api/upload?"}, {Door::restore, "POST", "/admin/api/restore?"},
    {Door::media, "GET", "/admin/media/"},
};

// Every action that stays inside the process, and two names that are none.
constexpr const char* kActions[] = {
    "reveal",
    "hide",
    "save_faq",
    "delete_faq",
    "move_faq",
    "import_faqs",
    "menu_preview",
    "save_settings",
    "set_topic",
    "set_language",
    "set_theme",
    "set_logo",
    "lock_software",
    "ai_test",
    "block",
    "unblock",
    "web_block",
    "web_allow",
    "web_chat_clear",
    "delete_member",
    "rename",
    "add_contact",
    "clear_pending",
    "credit_add",
    "credit_cut",
    "credit_set",
    "sub_add",
    "sub_set",
    "sub_end",
    "clear_spam",
    "campaign",
    "complaint_update",
    "complaint_delete",
    "order_update",
    "order_delete",
    "clear_log",
    "log_file",
    "backup",
    "backup_file",
    "restore_saved",
    "user_save",
    "user_delete",
    "user_unban",
    "user_block",
    "login_cfg",
    "wa_admin_save",
    "wa_admin_remove",
    "password_change",
    "notice_seen",
    "plugin_install",
    "website_stop",
    "acc_rename",
    "",
    "no_such_action",
};

constexpr const char* kMaster = "boss";
constexpr const char* kPassword = "Fuzz-pw1";
// Who signs in, by bits 2-3 of the flags: the Master Admin, then employees with
// every area at level 2, 1 and 0.
constexpr const char* kUsers[] = {kMaster, "staff", "viewer", "clerk"};

struct Setup {
  Setup() {
    // The user store's copies and key in the scratch folder, never the home folder's.
    for (const char* name : {"QEL_KEY_DIR", "XDG_CONFIG_HOME", "HOME"})
      ::setenv(name, (qvfuzz::scratch() / "home" / name).c_str(), 1);
    ::unsetenv("APPDATA");
    qv::forget_sealing_key();
    acc = qvfuzz::open_site_account();
    qv::web_register_server_mode({[] { return false; }, [] { return std::string(); },
                                  [] { return false; }, [] { return true; }});
    qv::admin_register();
    // The component manager stays out: an install is answered at once.
    qv::AdminComponentHooks hooks;
    hooks.installed = [](const std::string&) { return false; };
    hooks.any_busy = [] { return false; };
    hooks.install = [](const std::string&) {
      return Json{{"status", "error"}, {"message", "not here"}};
    };
    hooks.job = [](const std::string&) { return Json{{"busy", false}}; };
    hooks.usage = [] { return Json::object(); };
    qv::set_admin_component_hooks(hooks);

    qv::PasswordVault::set_iter(10);  // a sign-in when a session ended: keep it cheap
    qv::using_account bind(acc.get());
    check_ok(qv::VAULT().setup_master(kMaster, kPassword, kPassword), "master");
    for (int level = 2; level >= 0; --level) {
      Json perms = Json::object();
      for (auto a : qv::PERM_AREAS) perms[std::string(a)] = level;
      check_ok(qv::VAULT().create_user(kUsers[3 - level], kPassword, "employee", perms),
               kUsers[3 - level]);
    }
    {
      std::lock_guard lk(qv::VAULT().lock);
      vault_base = qv::VAULT().data;
    }
    acc->db().tx([](Json& d) {
      d["settings"]["web_enabled"] = true;
      d["settings"]["web_admin_enabled"] = true;
      d["registered_users"].push_back(
          {{"jid", "923001234567@s.whatsapp.net"}, {"name", "Ali"}, {"phone", "+923001234567"}});
      d["faqs"].push_back({{"question", "price"}, {"answer", "ten"}});
    });
    baseline = acc->db().snapshot();
    handler = qv::make_web_handler(acc.get());
  }
  static void check_ok(const qv::SvcResult& r, std::string_view who) {
    qvfuzz::check(r.ok, "fuzz set-up failed", std::string(who) + ": " + r.message);
  }
  std::shared_ptr<qv::Account> acc;
  Json baseline;
  Json vault_base;
  qv::HttpHandler handler;
};

std::string visitor_ip() {
  // A fresh address each time: the process-wide limiter would soon refuse one.
  static std::atomic<unsigned> n{0};
  const unsigned k = ++n;
  return "10." + std::to_string((k >> 16) & 255) + "." + std::to_string((k >> 8) & 255) + "." +
         std::to_string(k & 255);
}

qv::HttpHeaders base_headers() {
  return {{"Host", "127.0.0.1:8765"}, {"CF-Connecting-IP", visitor_ip()}};
}

struct Login {
  std::string token;
  std::string csrf;
};

// Signs in through the real route.
Login sign_in(Setup& s, const char* user) {
  qv::HttpHeaders h = base_headers();
  h.emplace_back("Content-Type", "application/json");
  qv::HttpRequest req = qv::HttpRequest::make(
      "POST", "/admin/api/login", h, Json{{"username", user}, {"password", kPassword}}.dump());
  qv::HttpResponse resp = s.handler(req);
  Json answer = Json::parse(resp.body, nullptr, false);
  qvfuzz::check(answer.is_object() && answer.value("ok", false), "fuzz sign-in failed", resp.body);
  Login out;
  out.csrf = answer.value("csrf", "");
  for (const auto& [name, value] : resp.headers()) {
    if (!qv::ascii_iequals(name, "Set-Cookie") || !value.starts_with("qel_admin=")) continue;
    out.token = value.substr(10, value.find(';') - 10);
  }
  qvfuzz::check(!out.token.empty(), "fuzz sign-in gave no cookie");
  return out;
}

// Header lines up to the first empty line; a line without ':' is skipped.
std::string_view take_headers(std::string_view in, qv::HttpHeaders& out) {
  auto [head, body] = qvfuzz::split_at(in, "\n\n");
  if (body.empty() && !in.ends_with("\n\n")) return in;  // no header block: all body
  while (!head.empty()) {
    auto [line, more] = qvfuzz::split_at(head, "\n");
    head = more;
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    out.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return body;
}

void clear_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    std::filesystem::remove_all(e.path(), ec);
}

// One session per user for the whole run, signed in again only when a request
// ended it (sign-out, a password change, the panel switched off): whether a
// session is new or reused changes nothing a request sees, as its reveal flag is
// set before each request and its user record is read afresh by every request.
// Set when the user store was written back (a session carries its user's
// password stamp), and after an input that left a wrong password counted: the
// count of those is kept beside the store and only a sign-in clears it, so
// every input meets the guard as the run began. Every one is signed in afresh then.
bool& sessions_stale() {
  static bool b = false;
  return b;
}

Login& session_of(Setup& s, int who) {
  static Login logins[std::size(kUsers)];
  if (std::exchange(sessions_stale(), false))
    for (auto& each : logins) each = Login{};
  Login& l = logins[who];
  if (l.token.empty() || !qv::admin_session_get(l.token)) {
    auto vault_now = [] {
      std::lock_guard lk(qv::VAULT().lock);
      return qv::VAULT().data;
    };
    const bool as_began = vault_now() == s.vault_base;
    l = sign_in(s, kUsers[who]);
    // A sign-in stamps its user's record (when, from where): kept as the store the
    // run began with, or the next restore would write it back and end every session.
    if (as_began) s.vault_base = vault_now();
  }
  return l;
}

// The account and the user store as the run began; only what differs is written back.
void restore(Setup& s) {
  {
    std::lock_guard lk(qv::VAULT().lock);
    if (qv::VAULT().data != s.vault_base) {
      qv::VAULT().data = s.vault_base;
      qv::VAULT().save_vault();
      // A save counts on (`seq`): the base follows, or the next restore would write again.
      s.vault_base = qv::VAULT().data;
      sessions_stale() = true;
    }
  }
  // The top-level values a request changed are put back by one transaction; a
  // document whose keys differ (or stand in another order) is replaced whole.
  qv::Database& db = s.acc->db();
  bool same_keys = true;
  std::vector<std::string> changed;
  db.read([&](const Json& d) {
    const auto& now = d.get_ref<const Json::object_t&>().entries();
    const auto& base = s.baseline.get_ref<const Json::object_t&>().entries();
    same_keys = now.size() == base.size();
    for (std::size_t i = 0; same_keys && i < now.size(); ++i) {
      same_keys = now[i].first == base[i].first;
      if (same_keys && now[i].second != base[i].second) changed.push_back(now[i].first);
    }
  });
  if (!same_keys) {
    db.replace_all(s.baseline);
  } else if (!changed.empty()) {
    db.tx([&](Json& d) {
      for (const auto& key : changed) d[key] = s.baseline[key];
    });
    db.read([&](const Json& d) {
      qvfuzz::check(d == s.baseline, "the account was not put back as the run began",
                    [&] { return qvfuzz::shown(Json::diff(s.baseline, d)); });
    });
  }
  qvfuzz::forget_damaged_copies();
  clear_folder(qv::paths().BACKUP_DIR);
}

// The refusal the permission rules give `who` for an action body, or nothing when
// they let it through to the dispatcher.
std::optional<std::string> rules_refusal(int who, bool revealed, const Json& body) {
  const std::string action = qv::field_text(body, "action");
  if (action == "reveal" || action == "hide") return std::nullopt;
  const auto row = qvtest::expected_permission(action);
  std::string_view area = row.area;
  const std::string kind = qv::field_text(body, "kind");
  const bool hidden_log = kind == "error" || kind == "system";
  if (area == "logs" && hidden_log) area = "protected";
  const bool master = who == 0;
  const int level = master ? 2 : (area == "admin" || area == "protected") ? 0 : 3 - who;
  if (area != "self" && area != "protected" && level < row.level) return qv::tr("m_no_permission");
  if (area == "protected" && !revealed) return qv::tr("m_protected_need");
  if (!master && (qvtest::expected_master_only(action) || (area == "protected" && row.level >= 2)))
    return qv::tr("m_master_only");
  if (!revealed && (action == "plugin_install" || (action == "log_file" && hidden_log)))
    return qv::tr("m_protected_need");
  return std::nullopt;
}

// The user store's copies load to what memory holds. A load gives the same
// verdict for the same bytes: only copies not loaded before, or a memory that
// changed since, are loaded again.
void user_store_agrees() {
  std::lock_guard lk(qv::VAULT().lock);
  using Copies = std::vector<std::optional<std::string>>;
  static std::optional<std::pair<Copies, Json>> agreed;
  Copies copies;
  for (const auto& path : qv::PasswordVault::vault_file_paths()) {
    std::error_code ec;
    copies.push_back(std::filesystem::is_regular_file(path, ec)
                         ? std::optional<std::string>(qvfuzz::read_file(path))
                         : std::nullopt);
  }
  if (agreed && agreed->first == copies && agreed->second == qv::VAULT().data) return;
  qv::PasswordVault copy(false);
  qvfuzz::check(copy.data == qv::VAULT().data, "user store copies differ from memory",
                [&] { return qvfuzz::shown(Json::diff(copy.data, qv::VAULT().data)); });
  agreed.emplace(std::move(copies), qv::VAULT().data);
}

struct Sender {
  int who;  // index in kUsers
  bool cookie, csrf;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  if (size < 3) return 0;
  const Route& route = kRoutes[data[0] % std::size(kRoutes)];
  const std::uint8_t flags = data[1];
  const char* action = kActions[data[2] % std::size(kActions)];
  std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  const bool reveal = flags & 16, right_password = flags & 32;
  const bool changes =
      route.door == Door::action || route.door == Door::upload || route.door == Door::restore;
  std::vector<Sender> senders;
  if (changes) {
    senders = {{0, false, true}, {0, true, false}};
    for (int who = 0; who < static_cast<int>(std::size(kUsers)); ++who)
      senders.push_back({who, true, true});
  } else {
    senders = {{(flags >> 2) & 3, bool(flags & 1), bool(flags & 2)}};
  }

  qv::using_account bind(setup.acc.get());
  for (const Sender& from : senders) {
    // The stores first: a session is signed in against the user store as the run began.
    restore(setup);
    const Login& login = session_of(setup, from.who);
    if (auto s = qv::admin_session_get(login.token)) (*s)->set_reveal(reveal);
    // As loaded (the store fills in what a document leaves out), before the request.
    const Json before = setup.acc->db().snapshot();
    const char* user = kUsers[from.who];

    qv::HttpHeaders headers = base_headers();
    if (from.cookie) headers.emplace_back("Cookie", "qel_admin=" + login.token);
    headers.emplace_back("X-CSRF-Token", from.csrf ? login.csrf : std::string("wrong"));
    std::string target = route.target;
    std::string body;
    Json sent;  // the action body, when it is a JSON object
    switch (route.door) {
      case Door::state:
      case Door::media:
        target += qvfuzz::target_text(rest.substr(0, 512));
        break;
      case Door::upload:
      case Door::restore: {
        if (route.door == Door::upload) target += data[2] & 1 ? "kind=logo" : "kind=rule";
        if (right_password) headers.emplace_back("X-Admin-Password", qv::percent_encode(kPassword));
        body = std::string(take_headers(rest, headers));
        // A client declares the length unless it said how the body is framed.
        if (!qv::find_header(headers, "Content-Length") &&
            !qv::find_header(headers, "Transfer-Encoding"))
          headers.emplace_back("Content-Length", std::to_string(body.size()));
        break;
      }
      case Door::action: {
        // An object gets its action from the list; anything else goes as sent.
        Json j = Json::parse(rest, nullptr, false);
        if (j.is_object()) {
          j["action"] = action;
          body = j.dump();
          sent = std::move(j);
        } else {
          body = std::string(rest);
        }
        headers.emplace_back("Content-Type", "application/json");
        break;
      }
      case Door::login:
      case Door::logout:
        body = std::string(rest);
        headers.emplace_back("Content-Type", "application/json");
        break;
    }
    const bool post = std::string_view(route.method) == "POST";
    qv::HttpRequest req = qv::HttpRequest::make(route.method, target, headers, post ? body : "");
    qv::HttpResponse resp = setup.handler(req);

    Json answer;
    if (route.door != Door::media) {
      answer = Json::parse(resp.body, nullptr, false);
      qvfuzz::check(answer.is_object(), "JSON route answered something else", resp.body);
    }
    qvfuzz::account_files_agree(setup.acc->db());
    user_store_agrees();
    const bool may_change =
        from.cookie && from.csrf && (user == kMaster || std::string_view(user) == "staff");
    if (!may_change && changes) {
      const Json now = setup.acc->db().snapshot();
      qvfuzz::check(now == before, "a refused request changed the account document", [&] {
        return std::string(user) + ": " + qvfuzz::shown(Json::diff(before, now));
      });
    }
    if (changes && (!from.cookie || !from.csrf))
      qvfuzz::check(resp.status == (from.cookie ? 403 : 401),
                    "a request without a session or its CSRF token was not refused",
                    [&] { return std::to_string(resp.status) + " " + resp.body; });
    if (route.door == Door::action && from.cookie && from.csrf && sent.is_object())
      if (auto want = rules_refusal(from.who, reveal, sent))
        qvfuzz::check(answer.value("ok", true) == false && answer.value("message", "") == *want,
                      "the permission rules refuse this action, the route did not", [&] {
                        return std::string(user) + (reveal ? " (revealed): " : ": ") +
                               body.substr(0, 300) + "\n-> " + resp.body.substr(0, 300);
                      });
    if (route.door == Door::upload) clear_folder(qv::media_dir());
  }

  // The same body under every other action name, from each employee the rules
  // refuse it to: one wrong row of the product's table is found by any action
  // input, not only by one whose action byte names that row. Refused requests never
  // reach the dispatcher, so this costs little while the table is right.
  Json sent = route.door == Door::action ? Json::parse(rest, nullptr, false) : Json();
  if (sent.is_object()) restore(setup);
  if (sent.is_object())
    for (const char* name : kActions)
      for (int who = 0; who < static_cast<int>(std::size(kUsers)); ++who) {
        sent["action"] = name;
        const auto want = rules_refusal(who, reveal, sent);
        if (!want) continue;
        const Login& login = session_of(setup, who);
        if (auto s = qv::admin_session_get(login.token)) (*s)->set_reveal(reveal);
        qv::HttpHeaders headers = base_headers();
        headers.emplace_back("Cookie", "qel_admin=" + login.token);
        headers.emplace_back("X-CSRF-Token", login.csrf);
        headers.emplace_back("Content-Type", "application/json");
        const std::string body = sent.dump();
        qv::HttpRequest req = qv::HttpRequest::make("POST", "/admin/api/action", headers, body);
        qv::HttpResponse resp = setup.handler(req);
        Json answer = Json::parse(resp.body, nullptr, false);
        qvfuzz::check(answer.is_object() && answer.value("ok", true) == false &&
                          answer.value("message", "") == *want,
                      "the permission rules refuse this action, the route did not", [&] {
                        return std::string(kUsers[who]) + (reveal ? " (revealed): " : ": ") +
                               body.substr(0, 300) + "\n-> " + resp.body.substr(0, 300);
                      });
      }
  // A wrong password counted over the website stays until its user signs in, and
  // enough of them over several inputs would lock the user out: every user signs
  // in afresh now, so the next input meets the guard as the run began.
  bool guard_clear = false;
  {
    std::lock_guard lk(qv::VAULT().lock);
    guard_clear = qv::VAULT().web_guard_clear();
  }
  if (!guard_clear) {
    sessions_stale() = true;
    for (int who = 0; who < static_cast<int>(std::size(kUsers)); ++who) session_of(setup, who);
  }
  return 0;
}
