#include "bot/menu/menu_footer.hpp"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.hpp"
#include "base/unicode.hpp"
#include "bot/chain/brain.hpp"
#include "bot/chain/polls.hpp"
#include "bot/menu/menu_util.hpp"
#include "shop/orders.hpp"

namespace qv {

namespace {

// Notes of replies that carry no navigation: closure, closed hours, admin, repeat.
constexpr std::array<std::string_view, 4> kQuietNotes{"losure", "Closed", "WhatsApp admin", "Spam"};

bool has_flag(const Json& a, const char* key) {
  auto it = a.find(key);
  return it != a.end() && truthy(*it);
}

bool has_buttons(const Json& a) {
  auto it = a.find("buttons");
  return it != a.end() && it->is_array() && !it->empty();
}

// Appends the navigation text to a text, or to a caption that stays below 1000
// characters; a text that already holds it is left alone.
void add_nav_text(Json& last, const std::string& nav) {
  const std::string type = text_of(last.value("type", Json()));
  if (type == "send") {
    std::string text = text_of(last.value("text", Json()));
    if (text.find(nav) == std::string::npos) {
      last["text"] = trim(text + "\n\n" + nav);
      return;
    }
  }
  if (type == "image") {
    std::string caption = text_of(last.value("caption", Json()));
    if (char_count(caption) + char_count(nav) < 1000 && caption.find(nav) == std::string::npos)
      last["caption"] = trim(caption + "\n\n" + nav);
  }
}

}  // namespace

ReplyResult with_nav(BotBrain& brain, const Json& d, const std::string& jid, ReplyResult result) {
  Actions& actions = result.actions;
  if (actions.empty()) return result;
  for (const Json& a : actions)
    if (has_flag(a, "menu") || text_of(a.value("type", Json())) == "poll") return result;
  const std::string note = result.note.value_or("");
  for (std::string_view quiet : kQuietNotes)
    if (note.find(quiet) != std::string::npos) return result;

  const bool in_sub =
      brain.trackers([&](Trackers& t) { return t.menu_ctx.find(jid) != t.menu_ctx.end(); });
  Json& last = actions.back();
  if (in_sub) {
    const std::string nav = trim(setting_str(d, "submenu_nav_msg"));
    if (!nav.empty()) add_nav_text(last, nav);
  }
  for (const Json& a : actions)
    if (has_buttons(a)) return result;
  // The options go out as website buttons or as a WhatsApp poll; without either
  // nothing below would change the reply.
  const bool web = cur_channel() == "web";
  if (!web && !truthy(setting(d, "menu_poll"))) return result;
  if (truthy(setting(d, "otp_enabled")) && !brain.is_member(d, jid)) return result;

  const auto nav = nav_values();
  std::vector<std::pair<std::string, std::string>> options;  // label, token
  if (in_sub) options.emplace_back(nav[0], "b");
  options.emplace_back(nav[1], "menu");
  if (orders_on(d))
    options.emplace_back(cut_chars(trim(setting_str(d, "my_orders_label")), 100), "o");

  if (web) {
    Json buttons = Json::array();
    for (const auto& [label, token] : options)
      buttons.push_back(Json{{"label", label}, {"send", token == "menu" ? token : "#" + token}});
    last["buttons"] = std::move(buttons);
    return result;
  }
  // A poll needs two options: the top level without ordering also offers back.
  if (options.size() < 2) options.emplace_back(nav[0], "b");
  std::vector<std::string> values, numbers;
  for (auto& [label, token] : options) {
    values.push_back(std::move(label));
    numbers.push_back(std::move(token));
  }
  actions.push_back(poll_action(jid, poll_title(d), values, numbers));
  return result;
}

}  // namespace qv
