/*
 * Decides what an opened rule gives back, in a fixed order. A rule that asks for input stores the
 * wait and returns its prompt; a live rule with an address goes back as "lookup" without actions;
 * anything else is answered from its stored text. That last path adds the price line and then
 * passes the text through the picture and text layout above it.
 */
#include "bot/answers/rule_answers.hpp"

#include "base/clock.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/chain/brain.hpp"
#include "bot/menu/menu_util.hpp"
#include "records/media.hpp"
#include "records/settings_lookup.hpp"
#include "rules/rule_tree.hpp"
#include "shop/money.hpp"

namespace qv {

Actions answer_actions(const std::string& jid, const Json& faq, const std::string& answer,
                       std::int64_t delay) {
  const std::string picture = media_path(rule_field(faq, "image"));
  if (picture.empty()) return {send_action(jid, answer, delay)};
  if (char_count(answer) <= ANSWER_CAPTION_CHARS)
    return {image_action(jid, picture, answer, delay)};
  std::string emoji = rule_field(faq, "emoji");
  if (emoji.empty()) emoji = "📌";
  return {image_action(jid, picture, emoji + " *" + rule_field(faq, "question") + "*", delay),
          send_action(jid, answer, 1)};
}

OpenResult rule_reply(BotBrain& brain, const Json& d, const std::string& jid, const Json& faq,
                      std::int64_t delay) {
  const std::string src = rule_source(faq);
  // Tested before the source, so a live rule that needs a value prompts for it instead of being
  // looked up without one.
  if (rule_asks(faq)) {
    // The wait keeps its own copy of the rule and a time in seconds: 1500 ms is stored as 1.5.
    WaitingInput wait{Json(faq), static_cast<double>(now_ms()) / 1000.0};
    brain.trackers([&](Trackers& t) { t.waiting_input[jid] = std::move(wait); });
    std::string prompt =
        fill(setting_str(d, "input_prompt_msg"), {{"question", rule_field(faq, "question")}});
    if (truthy(faq.is_object() ? faq.value("sticky", Json()) : Json()))
      prompt += "\n\n" + setting_str(d, "sticky_hint_msg");
    return {"done", {send_action(jid, prompt, delay)}, Json()};
  }
  // A live rule with an empty address falls through and is answered from its text, with "{result}"
  // emptied.
  if ((src == "api" || src == "get" || src == "post") && !rule_field(faq, "target_url").empty())
    return {"lookup", {}, Json(faq)};

  std::string answer = fill(rule_field(faq, "answer"), {{"result", ""}});
  const auto [price, currency] = item_price(d, faq);
  if (price != 0) {
    // Trailing blanks go first so that the price stands on the very next line; the outer trim
    // drops the line break when the answer is empty.
    answer = trim(rstrip_text(answer) + "\n" +
                  fill(setting_str(d, "price_line_msg"), {{"price", money(d, price, currency)}}));
  }
  return {"done", answer_actions(jid, faq, answer, delay), Json()};
}

}  // namespace qv
