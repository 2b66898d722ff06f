#pragma once
// The built-in settings tables of an account: every setting with its default, the
// app-wide keys, and the bot texts the owner edits with the tags each may hold.
// Read-only after start.
#include <array>
#include <string_view>
#include <utility>

#include "base/json.hpp"

namespace qv {

// The 155 per-account settings with their defaults, in table order. Every value
// is a text, a flag or an integer. Built on first use (safe from static initialisers).
const Json& default_settings_table();
inline const Json& DEFAULT_SETTINGS = default_settings_table();

// Setting keys whose value is app-wide (app_settings.json), not per account.
inline constexpr std::array<std::string_view, 7> GLOBAL_KEYS{
    "ui_language",      "ui_theme",  "auto_lock_minutes", "lock_on_start",
    "minimize_to_tray", "time_zone", "start_with_os"};

// The bot texts the owner may edit, in the order the settings page shows them.
inline constexpr std::array<std::string_view, 58> DIALOG_KEYS{
    "welcome_msg",
    "menu_footer_msg",
    "otp_request_msg",
    "otp_sent_msg",
    "otp_notice_msg",
    "otp_not_on_whatsapp_msg",
    "otp_success_msg",
    "otp_wrong_msg",
    "otp_reset_msg",
    "invalid_phone_msg",
    "not_found_msg",
    "input_prompt_msg",
    "api_error_msg",
    "web_otp_msg",
    "bot_name_style",
    "complaint_menu_label",
    "complaint_prompt_msg",
    "complaint_received_msg",
    "ai_suggest_msg",
    "thanks_msg",
    "voice_error_msg",
    "mysql_error_msg",
    "mysql_not_found_msg",
    "sticky_hint_msg",
    "credit_low_msg",
    "credit_used_msg",
    "http_no_match_msg",
    "poll_title_msg",
    "pick_option_msg",
    "no_option_msg",
    "long_voice_msg",
    "submenu_nav_msg",
    "subs_expired_msg",
    "order_ask_msg",
    "order_note_msg",
    "delivery_ask_msg",
    "delivery_rider_label",
    "delivery_pickup_label",
    "order_done_msg",
    "order_completed_msg",
    "order_cancelled_msg",
    "complaint_progress_msg",
    "complaint_resolved_msg",
    "order_cancel_msg",
    "my_orders_label",
    "no_orders_msg",
    "order_closed_msg",
    "shop_closed_msg",
    "order_added_msg",
    "order_summary_msg",
    "order_keep_msg",
    "order_empty_msg",
    "cart_menu_label",
    "price_line_msg",
    "qty_ask_msg",
    "qty_max_msg",
    "remove_ask_msg",
    "item_removed_msg",
};

// Bot text key -> the placeholder tags its text may hold, separated by blanks.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 32> DIALOG_TAGS{{
    {"otp_sent_msg", "{otp} {phone}"},
    {"otp_notice_msg", "{phone}"},
    {"otp_not_on_whatsapp_msg", "{phone}"},
    {"otp_wrong_msg", "{attempts_left}"},
    {"input_prompt_msg", "{question}"},
    {"web_otp_msg", "{otp} {site}"},
    {"bot_name_style", "{bot_name}"},
    {"complaint_received_msg", "{id}"},
    {"ai_suggest_msg", "{options}"},
    {"mysql_not_found_msg", "{value}"},
    {"credit_low_msg", "{cost} {credits} {label}"},
    {"credit_used_msg", "{cost} {credits} {label}"},
    {"http_no_match_msg", "{value}"},
    {"pick_option_msg", "{options}"},
    {"no_option_msg", "{options}"},
    {"long_voice_msg", "{seconds} {max} {heard}"},
    {"subs_expired_msg", "{date}"},
    {"order_ask_msg", "{item} {price}"},
    {"order_done_msg", "{id} {item} {note} {total}"},
    {"order_completed_msg", "{id} {item}"},
    {"order_cancelled_msg", "{id} {item}"},
    {"complaint_progress_msg", "{id}"},
    {"complaint_resolved_msg", "{id}"},
    {"order_closed_msg", "{hours} {next} {from} {to} {days}"},
    {"shop_closed_msg", "{hours} {next} {from} {to} {days}"},
    {"order_added_msg", "{item} {count} {subtotal}"},
    {"order_summary_msg", "{items} {subtotal} {delivery} {total} {count}"},
    {"price_line_msg", "{price}"},
    {"qty_ask_msg", "{item} {max}"},
    {"qty_max_msg", "{item} {max}"},
    {"remove_ask_msg", "{items}"},
    {"item_removed_msg", "{item}"},
}};

bool is_global_key(std::string_view key);
bool is_dialog_key(std::string_view key);
// The tags of a bot text ("" when it holds none).
std::string_view dialog_tags(std::string_view key);

}  // namespace qv
