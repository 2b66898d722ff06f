// The admin panel's one action route: the permission table, the hidden parts, and
// the first half of the dispatcher.
#include <algorithm>
#include <thread>

#include "accounts/account.hpp"
#include "accounts/password_vault.hpp"
#include "accounts/permissions.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "bot/answers/ai_routing.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"
#include "records/settings_lookup.hpp"
#include "records/settings_table.hpp"
#include "rules/mysql_service.hpp"
#include "rules/rule_services.hpp"
#include "services/campaigns.hpp"
#include "services/contacts.hpp"
#include "services/maintenance.hpp"
#include "services/member_rename.hpp"
#include "services/member_tools.hpp"
#include "services/settings_save.hpp"
#include "shop/complaints.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"
#include "web/admin/admin_api.hpp"
#include "web/chat/web_chat.hpp"
#include "web/front/body_fields.hpp"
#include "web/front/web_handler.hpp"
#include "web/sites/website.hpp"
#include "web/sites/website_services.hpp"

namespace qv {

const std::array<ActionArea, 70> ADMIN_ACTION_AREAS{{
    {"start", "connection", 2},
    {"stop", "connection", 2},
    {"logout_whatsapp", "connection", 2},
    {"domain_request", "connection", 2},
    {"acc_add", "connection", 2},
    {"acc_rename", "connection", 2},
    {"acc_remove", "connection", 2},
    {"website_start", "connection", 2},
    {"website_stop", "connection", 2},
    {"website_restart", "connection", 2},
    {"tunnel_start", "connection", 2},
    {"tunnel_stop", "connection", 2},
    {"sub_request", "connection", 2},
    {"sub_rename", "connection", 2},
    {"plugin_install", "protected", 2},
    {"save_faq", "rules", 2},
    {"delete_faq", "rules", 2},
    {"move_faq", "rules", 2},
    {"import_faqs", "rules", 2},
    {"test_request", "rules", 2},
    {"menu_preview", "rules", 1},
    {"save_settings", "settings", 2},
    {"set_topic", "settings", 2},
    {"set_language", "settings", 2},
    {"set_theme", "settings", 2},
    {"set_logo", "settings", 2},
    {"mysql_test", "settings", 1},
    {"mysql_list", "rules", 1},
    {"mysql_detect", "settings", 1},
    {"ai_test", "settings", 1},
    {"lock_software", "settings", 2},
    {"send_message", "members", 2},
    {"block", "members", 2},
    {"unblock", "members", 2},
    {"web_block", "members", 2},
    {"web_allow", "members", 2},
    {"web_chat_clear", "members", 2},
    {"delete_member", "members", 2},
    {"rename", "members", 2},
    {"add_contact", "members", 2},
    {"clear_pending", "members", 2},
    {"credit_add", "members", 2},
    {"credit_cut", "members", 2},
    {"credit_set", "members", 2},
    {"sub_add", "members", 2},
    {"sub_set", "members", 2},
    {"sub_end", "members", 2},
    {"send_all", "broadcast", 2},
    {"broadcast", "broadcast", 2},
    {"campaign", "broadcast", 2},
    {"refresh_lists", "broadcast", 2},
    {"clear_spam", "spam", 2},
    {"complaint_update", "complaints", 2},
    {"complaint_delete", "complaints", 2},
    {"order_update", "orders", 2},
    {"order_delete", "orders", 2},
    {"clear_log", "logs", 2},
    {"log_file", "logs", 1},
    {"backup", "backup", 1},
    {"backup_file", "backup", 1},
    {"restore_saved", "backup", 2},
    {"user_save", "admin", 2},
    {"user_delete", "admin", 2},
    {"user_unban", "admin", 2},
    {"user_block", "admin", 2},
    {"login_cfg", "admin", 2},
    {"wa_admin_save", "admin", 2},
    {"wa_admin_remove", "admin", 2},
    {"password_change", "self", 0},
    {"notice_seen", "self", 0},
}};

namespace {

std::mutex& timings_mu() {
  static auto* m = new std::mutex;
  return *m;
}
AdminTimings& timings_ref() {
  static AdminTimings t;
  return t;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

HttpResponse answer(WebHandler& h, bool ok, const std::string& message, const Json& extra = {}) {
  Json out{{"ok", ok}, {"message", message}};
  if (extra.is_object())
    for (const auto& [k, v] : extra.items()) out[k] = v;
  return h.send_json(out);
}

// The deferred website restart after a port change: the answer goes out first.
void later(AccountCore* acc) {
  std::this_thread::sleep_for(admin_timings().restart_delay);
  using_account bind(acc);
  (void)svc_website_restart();  // the answer went out before it
}

ActionResult ai_test(const Json& body) {
  Json snap = DB().snapshot();
  const std::string text = cut_chars(field_text(body, "text"), 500);
  return {true, ai_verdict(snap, ai_decide(snap, text))};
}

Json names(const std::vector<std::string>& v) {
  Json out = Json::array();
  for (const auto& s : v) out.push_back(s);
  return out;
}

ActionResult mysql_test() {
  auto cfg = DB().read([](const Json& d) { return MySQLService::config(d); });
  MySqlTestOutcome r = test_connection(cfg);
  return {r.ok, r.message, Json{{"databases", names(r.databases)}}};
}

ActionResult mysql_list(const Json& body) {
  if (!MySQLService::driver_ok()) return {false, tr("m_mysql_driver")};
  try {
    auto cfg = DB().read([](const Json& d) { return MySQLService::config(d); });
    std::string db = field_text(body, "db"), table = field_text(body, "table");
    Json items;
    if (!db.empty() && !table.empty())
      items = names(MYSQL().columns(cfg, db, table));
    else if (!db.empty())
      items = names(MYSQL().tables(cfg, db));
    else
      items = names(MYSQL().databases(cfg));
    return {true, "", Json{{"items", items}}};
  } catch (const std::exception& e) {
    add_log("mysql", std::string("MySQL list failed: ") + e.what(), "error");
    return {false, tr("m_mysql_fail", {{"e", e.what()}})};
  }
}

ActionResult save_settings(const Json& body) {
  Json incoming = Json::object();
  const Json& sent = member_or_null(body, "settings");
  if (sent.is_object())
    for (const auto& [k, v] : sent.items()) {
      bool known =
          DEFAULT_SETTINGS.contains(k) || k == "gemini_key_clear" || k == "mysql_password_clear";
      if (known && !listed(ADMIN_LOCKED_SETTINGS, k)) incoming[k] = v;
    }
  const auto port = [] {
    return stored_int(DB().read([](const Json& d) { return setting(d, "web_port"); }));
  };
  const auto old_port = port();
  Json delay, spam;
  DB().read([&](const Json& d) {
    delay = member_or_null(d, "delay_seconds");
    spam = member_or_null(d, "spam_delay");
  });
  if (body.contains("delay_seconds")) delay = body["delay_seconds"];
  if (body.contains("spam_delay")) spam = body["spam_delay"];
  SettingsSaveResult r = svc_save_settings(delay, spam, incoming);
  if (r.ok && WEBSITE().running() && port() != old_port) {
    restart_website_soon();
    r.message += " " + tr("m_admin_restart_soon");
  }
  return r;
}

ActionResult engine_reply(const StatusReply& r, bool ok_from_status) {
  return {ok_from_status ? r.ok() : true, r.message};
}

}  // namespace

bool admin_password_again(Json& body) {
  const Json& user = member_or_null(body, "_user");
  LoginResult r = VAULT().authenticate(field_text(user, "username"), field_text(body, "password"),
                                       "website", admin_body_from(body));
  return r.ok;
}

void restart_website_soon() {
  AccountCore* acc = &current_account();
  spawn([acc] { later(acc); }, "website restart");
}

AdminTimings admin_timings() {
  std::lock_guard lk(timings_mu());
  return timings_ref();
}
void set_admin_timings(AdminTimings t) {
  std::lock_guard lk(timings_mu());
  timings_ref() = t;
}

ActionResult admin_action(const std::string& a, Json& body) {
  if (a == "start") return engine_reply(ENGINE().start_engine(), true);
  if (a == "stop") return engine_reply(ENGINE().stop_engine(), false);
  if (a == "logout_whatsapp") return engine_reply(ENGINE().logout(), false);
  if (a == "save_faq") {
    Json faq = field_sent(body, "faq", Json::object());
    if (!truthy(faq)) faq = Json::object();
    Json index = field_sent(body, "index");
    return svc_save_faq(faq, index.is_number_integer() ? index : Json(), field_text(body, "id"));
  }
  // The rule's id beside its position: another session may have moved the list
  // since this page read it, and the position alone would then hit another rule.
  if (a == "delete_faq")
    return svc_delete_faq(field_whole(body, "index", -1), field_text(body, "id"));
  if (a == "move_faq") {
    auto index = field_whole(body, "index", -1);
    auto dir = field_whole(body, "direction", 1);
    return svc_move_faq(index, dir > 0 ? 1 : -1, field_text(body, "id"));
  }
  if (a == "save_settings") return save_settings(body);
  const std::string jid = field_text(body, "jid");
  if (a == "send_message") return svc_send_message(jid, field_sent(body, "message", ""));
  if (a == "block") return svc_block(jid);
  if (a == "unblock") return svc_unblock(jid);
  if (a == "web_block") return svc_web_block(jid, true);
  if (a == "web_allow") return svc_web_block(jid, false);
  if (a == "web_chat_clear") return svc_web_chat_clear(jid);
  if (a == "delete_member") return svc_delete_member(jid);
  if (a == "rename") return svc_rename_member(jid, field_sent(body, "name", ""));
  if (a == "add_contact")
    return svc_add_contact(field_sent(body, "name", ""), text_of(field_sent(body, "number", "")));
  if (a == "clear_pending") return svc_clear_pending(jid);
  if (a == "send_all")
    return svc_create_campaign("", "all", field_sent(body, "message", ""), "send_all");
  if (a == "broadcast")
    return svc_create_campaign(field_sent(body, "name", ""), field_sent(body, "list", ""),
                               field_sent(body, "message", ""), "broadcast");
  if (a == "campaign") return svc_campaign_action(field_text(body, "id"), field_text(body, "do"));
  if (a == "refresh_lists") return svc_refresh_broadcast_lists();
  if (a == "clear_spam") {
    if (!admin_password_again(body)) return {false, tr("m_pw_wrong")};
    return svc_clear_spam();
  }
  if (a == "clear_log") {
    if (!admin_password_again(body)) return {false, tr("m_pw_wrong")};
    return svc_clear_log(field_text(body, "kind"));
  }
  if (a == "complaint_update")
    return svc_complaint_update(field_text(body, "id"), field_sent(body, "status"),
                                field_sent(body, "note"));
  if (a == "complaint_delete") return svc_complaint_delete(field_text(body, "id"));
  if (a == "ai_test") return ai_test(body);
  if (a == "mysql_test") return mysql_test();
  if (a == "mysql_list") return mysql_list(body);
  if (a == "set_logo") {
    Json delay, spam;
    DB().read([&](const Json& d) {
      delay = member_or_null(d, "delay_seconds");
      spam = member_or_null(d, "spam_delay");
    });
    return svc_save_settings(delay, spam, Json{{"bot_logo", field_text(body, "name")}});
  }
  return admin_action_more(a, body, jid);
}

HttpResponse admin_do(WebHandler& h, Json& body) {
  std::optional<HttpResponse> refusal;
  auto s = admin_auth(h, true, refusal);
  if (!s) return std::move(*refusal);
  if (!body.is_object()) body = Json::object();
  const std::string action = field_text(body, "action");
  const Json u = s->user_record();
  if (action == "reveal") {
    // A wrong guess counts against the one typing it, never against the Master Admin.
    LoginResult r = VAULT().check_master_for(s->user, field_text(body, "username"),
                                             field_text(body, "password"), "website (hidden parts)",
                                             admin_sign_in_from(h));
    if (!r.ok) return answer(h, false, r.message);
    s->set_reveal(true);
    log_activity("Admin panel: hidden parts opened by Master Admin " +
                 text_of(r.user.value("username", Json())));
    return answer(h, true, "");
  }
  if (action == "hide") {
    s->set_reveal(false);
    return answer(h, true, "");
  }
  std::string_view area = "admin";
  int need = 2;
  for (const auto& row : ADMIN_ACTION_AREAS)
    if (row.action == action) {
      area = row.area;
      need = row.level;
      break;
    }
  const std::string kind = field_text(body, "kind");
  if (area == "logs" && listed(PROTECTED_LOGS, kind)) area = "protected";
  if (area != "self" && area != "protected" && perm_level(u, area) < need)
    return answer(h, false, tr("m_no_permission"));
  const bool revealed = s->revealed();
  if (area == "protected" && !revealed) return answer(h, false, tr("m_protected_need"));
  const bool master = text_of(u.value("role", Json())) == "master";
  if (!master && (listed(MASTER_ONLY_ACTIONS, action) || (area == "protected" && need >= 2)))
    return answer(h, false, tr("m_master_only"));
  body["_user"] = u;
  body["_here"] = admin_sign_in_from(h) == SignInFrom::web_here;
  if (!revealed && (listed(ADMIN_PROTECTED_ACTIONS, action) ||
                    (action == "log_file" && listed(PROTECTED_LOGS, kind))))
    return answer(h, false, tr("m_protected_need"));
  ActionResult r;
  {
    using_account bind(admin_target(h, &body));
    r = admin_action(action, body);
  }
  // The session that changed its own password goes on; the user's others end.
  if (action == "password_change" && r.ok) s->set_password_stamp(VAULT().password_stamp(s->user));
  log_activity("Admin panel action by " + text_of(u.value("username", Json())) + ": " + action);
  return answer(h, r.ok, r.message, r.extra);
}

}  // namespace qv
