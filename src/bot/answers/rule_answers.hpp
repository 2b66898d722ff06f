#pragma once
// What opening a rule without child rules answers: its text (with its picture
// and its price line), the prompt of a rule that asks the customer for a value
// (which then waits for that value), or the signal that a live lookup must
// answer it after the chain's transaction. Also the layout of any finished
// answer text as a picture and/or text message.
#include <cstdint>
#include <string>

#include "base/json.hpp"
#include "bot/chain/neighbours.hpp"
#include "bot/chain/reply.hpp"

namespace qv {

class BotBrain;

// Longest caption that carries a whole answer under the rule's picture.
inline constexpr std::size_t ANSWER_CAPTION_CHARS = 1000;

// The answer as actions: the picture with the answer as caption (up to 1000
// characters); the picture captioned with the rule's emoji and bold question
// followed by the answer as text (typing 1) when longer; the text alone when the
// rule has no usable picture.
Actions answer_actions(const std::string& jid, const Json& faq, const std::string& answer,
                       std::int64_t delay);

// The reply to opening `faq`: a prompt (storing the customer's input wait), a
// "lookup" result with a copy of the rule, or the rule's answer with its price
// line. Reads `d`; writes only the brain's input wait.
OpenResult rule_reply(BotBrain& brain, const Json& d, const std::string& jid, const Json& faq,
                      std::int64_t delay);

}  // namespace qv
