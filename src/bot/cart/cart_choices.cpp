/*
 * Supplies the two forms in which a cart question can be sent, and the test that picks between
 * them. Callers ask for the channel's form first, then build either a text followed by a poll or
 * one text with buttons attached. Nothing is stored here.
 */
#include "bot/cart/cart_choices.hpp"

#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/chain/polls.hpp"
#include "records/settings_lookup.hpp"

namespace qv {

bool cart_polls(const Json& d, std::string_view channel) {
  return channel != "web" && truthy(setting(d, "menu_poll"));
}

// Working byte by byte is sound for UTF-8, since these ASCII marks cannot occur inside a longer
// character. Marks within words go too: "*Tea* a_b" becomes "Tea ab".
std::string without_marks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '*' && c != '_' && c != '~') out += c;
  return out;
}

std::string question_title(std::string_view text) {
  // Marks are removed before the cut, so they use up none of the title's length.
  return cut_chars(without_marks(text), POLL_NAME_CHARS);
}

Json buttons_json(const std::vector<CartButton>& buttons) {
  Json out = Json::array();
  for (const CartButton& b : buttons) out.push_back(Json{{"label", b.label}, {"send", b.send}});
  return out;
}

Actions text_and_poll(std::string_view jid, std::string_view text, std::int64_t delay,
                      std::string_view title, const std::vector<std::string>& values,
                      const std::vector<std::string>& numbers) {
  Actions out;
  out.push_back(send_action(jid, text, delay));
  out.push_back(poll_action(jid, title, values, numbers));
  return out;
}

Actions text_with_buttons(std::string_view jid, std::string_view text, std::int64_t delay,
                          const std::vector<CartButton>& buttons) {
  Json a = send_action(jid, text, delay);
  a["buttons"] = buttons_json(buttons);
  return Actions{std::move(a)};
}

}  // namespace qv
