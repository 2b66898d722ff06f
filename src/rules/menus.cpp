/*
 * Builds the numbered entries of one menu level from the settings document and turns them into
 * message text. menu_items is the one source: menu_text and submenu_text print what it returns, so
 * the numbers a customer sees are the ones it assigned. Whether the complaint, orders, cart and
 * admin entries appear is asked of callbacks that set_menu_services installs. Those sit in one
 * shared, unchanging record behind a mutex, and a reader takes its own reference before calling
 * anything in it.
 */
#include "rules/menus.hpp"

#include <unicode/uchar.h>

#include <memory>
#include <mutex>
#include <unordered_set>

#include "base/context.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/settings_lookup.hpp"
#include "rules/rule_tree.hpp"
#include "rules/subscriptions.hpp"

namespace qv {

namespace {

// Guards the pointer only. Callbacks run after the lock is released, so a slow one does not hold
// up other menus.
std::mutex services_mu;
// Never null: it starts as a record with empty callbacks, so readers test the single callback and
// not the pointer.
std::shared_ptr<const MenuServices> services_now = std::make_shared<MenuServices>();

// Returned by value, so the record stays alive for the caller even when another one is installed
// meanwhile.
std::shared_ptr<const MenuServices> services() {
  std::lock_guard lock(services_mu);
  return services_now;
}

std::string setting_text(const Json& d, std::string_view key) { return text_of(setting(d, key)); }

// A character of a word rather than of an emoji: a letter, a character with a
// numeric value, or a combining mark that belongs to a letter (the vowel signs of
// Hindi words). Variation selectors and enclosing marks belong to emoji.
bool word_char(char32_t cp) {
  if (is_letter(cp) || u_getNumericValue(static_cast<UChar32>(cp)) != U_NO_NUMERIC_VALUE)
    return true;
  // Has to come before the category test: Unicode files variation selectors under non-spacing
  // marks, so they would otherwise pass as letters' marks.
  if ((cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF)) return false;
  auto cat = u_charType(static_cast<UChar32>(cp));
  return cat == U_NON_SPACING_MARK || cat == U_COMBINING_SPACING_MARK;
}

// One foreign character is enough to say no. The keycap emoji for 1 is a digit, a variation
// selector and an enclosing mark, so it is no word although it starts with a digit.
bool is_word(std::string_view s) {
  if (s.empty()) return false;
  std::size_t pos = 0;
  while (pos < s.size())
    if (!word_char(next_code_point(s, pos))) return false;
  return true;
}

// A label may start with the owner's own emoji: "🧾 My orders" -> ("🧾", "My orders").
std::pair<std::string, std::string> split_label(const std::string& raw, const char* fallback) {
  std::string label = trim(raw);
  // Only the first blank splits. "My orders" stays whole with the fallback emoji because "My" is a
  // word; a label without a blank is taken as text, even if it is a lone emoji.
  auto blank = label.find(' ');
  if (blank == std::string::npos) return {fallback, label};
  std::string first = label.substr(0, blank), rest = label.substr(blank + 1);
  if (rest.empty() || is_word(first)) return {fallback, label};
  return {first, rest};
}

std::string entry_line(const MenuItem& item) {
  return "*" + std::to_string(item.n) + ".* " + item.emoji + " " + item.question +
         (item.sub ? " \u25b8" : "") + "\n";
}

}  // namespace

Json MenuItem::to_json() const {
  return {{"n", n},         {"emoji", emoji}, {"question", question},
          {"image", image}, {"kind", kind},   {"token", token},
          {"sub", sub}};
}

void set_menu_services(MenuServices s) {
  // The record is replaced whole, so a reader sees either all the old callbacks or all the new
  // ones.
  auto next = std::make_shared<const MenuServices>(std::move(s));
  std::lock_guard lock(services_mu);
  services_now = std::move(next);
}

std::vector<MenuItem> menu_items(const Json& d, std::string_view parent,
                                 const std::optional<std::string>& jid) {
  std::vector<MenuItem> items;
  const std::unordered_set<std::string> parents = rule_parents(d);
  for (const Json* f : level_faqs(d, parent)) {
    std::string emoji = rule_field(*f, "emoji");
    std::string id = rule_field(*f, "id");
    items.push_back({static_cast<int>(items.size()) + 1, emoji.empty() ? "\U0001F4CC" : emoji,
                     rule_field(*f, "question"), rule_field(*f, "image"), "rule", "#r:" + id,
                     !id.empty() && parents.count(id) > 0});
  }
  if (!parent.empty()) return items;

  auto svc = services();
  bool has_jid = jid && !jid->empty();
  // Numbers go on from the rules: after three rules the first entry added here is 4, and an entry
  // left out leaves no gap.
  auto add = [&](std::string emoji, std::string question, const char* kind, const char* token) {
    items.push_back({static_cast<int>(items.size()) + 1, std::move(emoji), std::move(question), "",
                     kind, token, false});
  };
  if (svc->complaints_enabled && svc->complaints_enabled(d))
    add("\U0001F4DD", setting_text(d, "complaint_menu_label"), "complaint", "#c");
  bool ordering = svc->orders_on && svc->orders_on(d);
  if (ordering) {
    auto [emoji, text] = split_label(setting_text(d, "my_orders_label"), "\U0001F9FE");
    add(emoji, text, "orders", "#o");
  }
  // The cart is asked for only with a chat id and ordering on; an empty cart gives no entry.
  std::int64_t pieces = (has_jid && ordering && svc->cart_count) ? svc->cart_count(*jid) : 0;
  if (pieces != 0) {
    auto [emoji, text] = split_label(setting_text(d, "cart_menu_label"), "\U0001F6D2");
    add(emoji, text + " (" + std::to_string(pieces) + ")", "cart", "#k");
  }
  if (has_jid && cur_channel() != "web" && svc->is_wa_admin && svc->is_wa_admin(d, *jid))
    add("\u2699\ufe0f", "Admin panel", "admin", "#a");
  return items;
}

std::string bot_header(const Json& d) {
  std::string name = trim(setting_text(d, "bot_name"));
  if (name.empty()) return {};
  return trim(fill(setting_text(d, "bot_name_style"), {{"bot_name", name}})) + "\n\n";
}

std::string menu_text(const Json& data, const std::optional<std::string>& jid) {
  std::string text = bot_header(data);
  if (std::string balance = credit_line(data, jid.value_or("")); !balance.empty())
    text += balance + "\n\n";
  text += setting_text(data, "welcome_msg");
  for (const MenuItem& item : menu_items(data, {}, jid)) text += entry_line(item);
  return text + setting_text(data, "menu_footer_msg");
}

std::int64_t menu_cart_count(const std::string& jid) {
  auto svc = services();
  return svc->cart_count && !jid.empty() ? svc->cart_count(jid) : 0;
}

std::string submenu_text(const Json& d, const Json& f) {
  // The {result} placeholder has no value at this point and is blanked. An answer that leaves
  // nothing is replaced by the rule's emoji and bold question.
  std::string head = trim(fill(rule_field(f, "answer"), {{"result", ""}}));
  if (head.empty()) head = trim(rule_field(f, "emoji") + " *" + rule_field(f, "question") + "*");
  std::string lines;
  std::string id = rule_field(f, "id");
  if (!id.empty())  // the empty id would name the main menu, not this rule's level
    for (const MenuItem& item : menu_items(d, id)) lines += entry_line(item);
  return trim(head + "\n\n" + lines + "\n" + setting_text(d, "submenu_nav_msg"));
}

}  // namespace qv
