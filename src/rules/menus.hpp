#pragma once
// The numbered menus a customer navigates: the entries of one level (rules first,
// then the complaint, my-orders, cart and admin entries of the main menu), and
// the main menu and sub-menu texts built from them. The text menus, tap polls and
// the website menu all use the same entries, so a number means the same
// everywhere. Read-only; nothing here changes the document.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace qv {

struct MenuItem {
  int n = 0;             // from 1, consecutive within its menu
  std::string emoji;     //
  std::string question;  // the entry's text
  std::string image;     // a rule's picture (media file name), else empty
  std::string kind;      // "rule", "complaint", "orders", "cart" or "admin"
  std::string token;     // what tapping the entry sends: "#r:<id>", "#c", "#o", "#k", "#a"
  bool sub = false;      // a rule with child rules

  Json to_json() const;  // the seven fields, in this order
  bool operator==(const MenuItem&) const = default;
};

// What the menus ask of the layers above this one. The start-up installs them
// once; until then complaints and ordering read as off, there is no bot engine
// (no cart) and no chat id is a WhatsApp admin.
struct MenuServices {
  std::function<bool(const Json& d)> complaints_enabled;
  std::function<bool(const Json& d)> orders_on;
  // The pieces in the customer's cart (BRAIN.cart_count); unset: no bot engine.
  std::function<std::int64_t(const std::string& jid)> cart_count;
  // Whether wa_admin_of(d, jid) finds a record.
  std::function<bool(const Json& d, const std::string& jid)> is_wa_admin;
};
void set_menu_services(MenuServices services);

// The entries of one level: the main menu for the empty parent. Without a chat
// id (none or empty) there is no cart and no admin entry.
std::vector<MenuItem> menu_items(const Json& d, std::string_view parent = {},
                                 const std::optional<std::string>& jid = std::nullopt);

// The main menu as one message (not trimmed).
std::string menu_text(const Json& data, const std::optional<std::string>& jid);
// The pieces in the member's cart as the main menu counts them (0 without a cart
// service): what the menu reads from outside the document.
std::int64_t menu_cart_count(const std::string& jid);

// A rule's sub-menu as one message.
std::string submenu_text(const Json& d, const Json& f);

// The bot's name line and a blank line, or "" when no name is set.
std::string bot_header(const Json& d);

}  // namespace qv
