// Navigation by tokens and words: the pending order question, the cart tokens
// and cart phrases, "my orders" and the admin token, stray yes/no/skip, back
// words, and the rule and complaint tokens.
#include "base/regex.hpp"
#include "bot/chain/chain.hpp"
#include "bot/chain/words.hpp"
#include "rules/rule_tree.hpp"
#include "shop/complaints.hpp"
#include "shop/money.hpp"
#include "shop/orders.hpp"
#include "text/matching.hpp"

namespace qv {

namespace {

// Tokens that neither answer nor leave an order question: they go on to the
// token steps with the question left open.
bool order_escape(std::string_view token) {
  static const Regex& re = Regex::cached(R"(#r:\w+|#[coakxd]|#d:\d{1,2})");
  return re.matches(token);
}

}  // namespace

BotBrain::Step BotBrain::step_order_wait(Json& d, Turn& t) {
  std::optional<OrderWait> ow = trackers([&](Trackers& tr) -> std::optional<OrderWait> {
    auto it = tr.order_wait.find(t.jid);
    if (it == tr.order_wait.end()) return std::nullopt;
    return it->second;
  });
  if (!ow) return std::nullopt;
  const bool menu = t.is_menu_word();
  const bool back = word_in(BACK_WORDS, t.text_lower);
  if (!menu && !back && !order_escape(t.token) && !remove_number(t.text_lower)) {
    std::optional<Actions> acts = parts_.cart->order_step(d, t.jid, *ow, t.text, t.delay);
    // No answer: an address typed at the summary would end the order with "no
    // such option", so a yes/no question is asked once more unless a later step
    // (a token, a cart phrase, a rule's value, the matcher) takes the message.
    if (!acts)
      acts = parts_.cart->order_reask(d, t.jid, *ow, t.text, t.delay, [&] {
        if (t.token.starts_with('#') || t.waiting || match_direct_value(t.level(d), t.text))
          return true;
        if (orders_on(d) && cart_word_token(fold_spaces(t.text_lower)) &&
            !parts_.cart->cart_items(t.jid).empty())
          return true;
        return understand_for(d, t.text, t.level(d), t.ctx, t.jid, cart_count(t.jid)).kind !=
               "none";
      });
    if (acts) {
      bump_stat(d, "replies");
      return reply(t.mark_read, std::move(*acts));
    }
    return std::nullopt;
  }
  if (menu || back) {
    // Leaving the quantity question keeps the item: it goes in once.
    trackers([&](Trackers& tr) { tr.order_wait.erase(t.jid); });
    if (ow->stage == "qty")
      parts_.cart->cart_add(d, t.jid, ow->faq, ow->channel.empty() ? "whatsapp" : ow->channel, 1);
  }
  return std::nullopt;
}

BotBrain::Step BotBrain::step_cart_tokens(Json& d, Turn& t) {
  const Json& cd = d;
  const std::string folded = fold_spaces(t.text_lower);

  // "remove 2" / "2 hatao" with something in the cart stands for "#d:2".
  if (orders_on(cd) && !parts_.cart->cart_items(t.jid).empty())
    if (std::optional<int> n = remove_number(folded)) t.token = "#d:" + std::to_string(*n);

  const bool plain =
      t.token == TOKEN_CHECKOUT || t.token == TOKEN_CANCEL_CART || t.token == TOKEN_REMOVE;
  std::optional<std::string_view> phrase;
  bool cart = plain || is_remove_item_token(t.token);
  if (!cart && orders_on(cd)) {
    phrase = cart_word_token(folded);
    cart = phrase && !parts_.cart->cart_items(t.jid).empty();
  }
  if (cart) {
    trackers([&](Trackers& tr) { tr.order_wait.erase(t.jid); });
    bump_stat(d, "replies");
    const std::string tok =
        plain || t.token.starts_with("#d:") ? t.token : std::string(phrase.value());
    return reply(t.mark_read, parts_.cart->extra_token(d, t.jid, tok, t.delay, t.channel));
  }

  if (t.token == TOKEN_ORDERS || t.token == TOKEN_ADMIN) {
    bump_stat(d, "replies");
    return reply(t.mark_read, parts_.cart->extra_token(d, t.jid, t.token, t.delay, t.channel));
  }
  if (t.token == TOKEN_YES || t.token == TOKEN_NO || t.token == TOKEN_SKIP) {
    bump_stat(d, "replies");
    return reply(t.mark_read, parts_.menus->menu_actions(d, t.jid, t.delay));
  }
  return std::nullopt;
}

BotBrain::Step BotBrain::step_back(Json& d, Turn& t) {
  const Json& cd = d;
  if (!word_in(BACK_WORDS, trim(t.text_lower))) return std::nullopt;
  const std::string shown = trackers([&](Trackers& tr) {
    tr.waiting_input.erase(t.jid);
    tr.complaint_wait.erase(t.jid);
    auto it = tr.menu_ctx.find(t.jid);
    return it == tr.menu_ctx.end() || it->second.shown.empty() ? std::string("menu")
                                                               : it->second.shown;
  });
  std::string up;
  if (t.waiting) {
    up = rule_field(t.waiting->faq, "parent");
  } else if (!t.ctx.empty() && shown == "answer") {
    up = t.ctx;  // the menu the answered rule was chosen from
  } else if (!t.ctx.empty()) {
    const Json* f = faq_by_id(cd, t.ctx);
    up = f ? rule_field(*f, "parent") : "";
  }
  bump_stat(d, "replies");
  return reply(t.mark_read, parts_.menus->level_menu_actions(d, t.jid, up, t.delay));
}

BotBrain::Step BotBrain::step_rule_token(Json& d, Turn& t) {
  const Json& cd = d;
  const bool complaint = t.token == TOKEN_COMPLAINT;
  if (!complaint && !is_rule_token(t.token)) return std::nullopt;
  // A token ends every conversation in progress; the cart stays.
  trackers([&](Trackers& tr) { tr.order_wait.erase(t.jid); });
  trackers([&](Trackers& tr) {
    tr.waiting_input.erase(t.jid);
    tr.complaint_wait.erase(t.jid);
  });
  bump_stat(d, "replies");

  if (complaint) {
    if (!complaints_enabled(cd))
      return reply(t.mark_read, parts_.menus->menu_actions(d, t.jid, t.delay));
    parts_.menus->set_ctx(t.jid, "");
    trackers([&](Trackers& tr) { tr.complaint_wait[t.jid] = t.now_s(); });
    return reply(t.mark_read,
                 {send_action(t.jid, setting_text(cd, "complaint_prompt_msg"), t.delay)});
  }

  const Json* f = faq_by_id(cd, std::string_view(t.token).substr(RULE_TOKEN_PREFIX.size()));
  if (!f) return reply(t.mark_read, parts_.menus->menu_actions(d, t.jid, t.delay));
  OpenResult opened = parts_.menus->open_rule(d, t.jid, *f, t.delay, t.channel);
  if (opened.kind == "lookup") {
    t.lookup_faq = std::move(opened.faq);
    t.lookup_query.reset();
    t.settled = true;
    return std::nullopt;
  }
  return reply(t.mark_read, std::move(opened.actions));
}

}  // namespace qv
