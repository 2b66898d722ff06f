#pragma once
// The admin panel's action permissions as the panel's rules state them, written
// out here on purpose rather than read from the product's own table: a row lowered
// there must fail the tests that use this one. Shared by the security-table test
// and the admin fuzz target.
#include <algorithm>
#include <array>
#include <string_view>

namespace qvtest {

struct ExpectedPermission {
  std::string_view action;
  std::string_view area;  // a staff area, "admin", "protected" or "self"
  int level;              // least level that may run it
};

inline constexpr std::array<ExpectedPermission, 70> EXPECTED_PERMISSIONS{{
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

// Only the role master runs these, whatever the levels.
inline constexpr std::array<std::string_view, 7> EXPECTED_MASTER_ONLY{
    "logout_whatsapp", "acc_add",     "acc_remove", "domain_request",
    "plugin_install",  "sub_request", "sub_rename"};

// A name not in the table needs what an admin action needs.
inline constexpr ExpectedPermission expected_permission(std::string_view action) {
  for (const auto& row : EXPECTED_PERMISSIONS)
    if (row.action == action) return row;
  return {action, "admin", 2};
}

inline constexpr bool expected_master_only(std::string_view action) {
  return std::find(EXPECTED_MASTER_ONLY.begin(), EXPECTED_MASTER_ONLY.end(), action) !=
         EXPECTED_MASTER_ONLY.end();
}

}  // namespace qvtest
