#pragma once
// How the cart and order questions offer their choices: a WhatsApp tap poll after
// the text when the account uses polls, otherwise website buttons on the text.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "bot/chain/reply.hpp"

namespace qv {

// A poll is offered on WhatsApp (any channel but "web") with `menu_poll` on.
bool cart_polls(const Json& d, std::string_view channel);

// The text without WhatsApp's formatting marks "*", "_" and "~".
std::string without_marks(std::string_view text);
// A poll's title from a question: marks removed, cut to the title limit.
std::string question_title(std::string_view text);

// One button: {label, send}.
struct CartButton {
  std::string label;
  std::string send;
};
// [{label, send}, ...] in the order given.
Json buttons_json(const std::vector<CartButton>& buttons);

// The question as [text, poll] (the text without buttons).
Actions text_and_poll(std::string_view jid, std::string_view text, std::int64_t delay,
                      std::string_view title, const std::vector<std::string>& values,
                      const std::vector<std::string>& numbers);
// The question as one text carrying its buttons.
Actions text_with_buttons(std::string_view jid, std::string_view text, std::int64_t delay,
                          const std::vector<CartButton>& buttons);

}  // namespace qv
