/*
 * Reads a customer's message as the answer to the open order question and produces the next reply,
 * up to the recorded order. order_step branches on the stage: a yes to an offer adds the item or
 * asks for a quantity, a delivery choice leads to checkout, a yes to the summary opens the note,
 * and the note places the order. Stages that may open a new question drop the old one first, since
 * a later drop would erase the new one. order_reask repeats an offer or summary once when
 * order_step found no answer. CartOrderSteps binds these functions to one store for the chain.
 */
#include "bot/cart/order_steps.hpp"

#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/whole_number.hpp"
#include "bot/cart/cart_checkout.hpp"
#include "bot/cart/cart_offer.hpp"
#include "bot/cart/cart_prompts.hpp"
#include "bot/cart/cart_questions.hpp"
#include "bot/chain/brain.hpp"
#include "bot/chain/words.hpp"
#include "bot/menu/menu_util.hpp"
#include "rules/rule_tree.hpp"
#include "shop/money.hpp"
#include "shop/orders.hpp"

namespace qv {

namespace {

using Reply = std::optional<Actions>;

Actions one_text(const std::string& jid, const std::string& text, std::int64_t delay) {
  return {send_action(jid, text, delay)};
}

// "Burger x2, Fries": the order's lines as the confirmation names them.
std::string ordered_items_text(const Json& order) {
  std::string out;
  const Json lines = order.value("items", Json::array());
  if (!lines.is_array()) return out;
  for (const Json& line : lines) {
    if (!out.empty()) out += ", ";
    out += rule_field(line, "name");
    // A line that is not an object gets a null quantity, because value() throws on anything but an
    // object.
    const std::int64_t qty = stored_int(line.is_object() ? line.value("qty", Json()) : Json());
    if (qty > 1) out += " x" + std::to_string(qty);
  }
  return out;
}

// Records the order from the cart with the note (stage "note").
Actions place_order(CartStore& store, Json& d, const std::string& jid, const std::string& low,
                    const std::string& text, const std::string& ch, std::int64_t delay) {
  // The note keeps the customer's own capitals; the lowered text serves only to recognise a skip.
  const std::string note = word_in(SKIP_WORDS, low) ? std::string() : trim(text);
  // The cart may have expired while the note question was open; items() then returns nothing and
  // no order is written.
  const std::vector<CartItem> items = store.items(jid);
  if (items.empty()) return one_text(jid, setting_str(d, "order_empty_msg"), delay);
  // Checked before anything is written: when an item is closed the cart stays, though the question
  // is already gone.
  if (std::optional<HoursGroup> oh = closed_item(d, items))
    return one_text(jid, hours_fill(setting_str(d, "order_closed_msg"), *oh), delay);

  // The rule found is copied into `first`, because order_add writes to the document this pointer
  // leads into.
  const Json* rule = faq_by_id(static_cast<const Json&>(d), items.front().id);
  // A rule deleted since keeps its name in the order.
  const Json first =
      rule ? *rule : Json{{"question", items.front().name}, {"id", items.front().id}};
  // The delivery choice is stored in the cart record, so it must be read before drop_cart;
  // afterwards mode() would return an empty string.
  const std::string oid =
      order_add(d, jid, first, Json(note), ch, cart_items_json(items), store.mode(jid));
  // Comes after order_add, so a throw there leaves the cart in place.
  store.drop_cart(jid);

  // Relies on order_add putting the new order at the front of the list.
  const Json& order = d["orders"].front();
  std::string total = text_or_empty(order.value("total_text", Json()));
  if (total.empty()) total = money(d, 0);
  return one_text(
      jid,
      fill(setting_str(d, "order_done_msg"),
           {FillArg("id", oid), FillArg("item", ordered_items_text(order)),
            FillArg("note", note.empty() ? std::string("-") : note), FillArg("total", total)}),
      delay);
}

}  // namespace

// `ow` must be a copy and not a reference into the tracker map: drop_wait erases the stored entry
// while the stage, rule and channel are still being read from `ow`. The branches test the stage in
// turn, and each one returns.
std::optional<Actions> order_step(CartStore& store, Json& d, const std::string& jid,
                                  const OrderWait& ow, const std::string& text,
                                  std::int64_t delay) {
  const std::string low = to_lower(trim(text));
  const std::string ch = ow.channel.empty() ? std::string("whatsapp") : ow.channel;
  const Json& faq = ow.faq;
  // Only the question is dropped; the cart has its own timeout and stays.
  if (older_than(ow.since, BotBrain::ORDER_TIMEOUT)) {
    store.drop_wait(jid);
    return std::nullopt;
  }
  const bool yes = word_in(YES_WORDS, low);
  const bool no = word_in(NO_WORDS, low);
  // A prefix test, so "cancel it please" counts as well.
  const bool cancel = low.starts_with("cancel");

  if (ow.stage == "add" || ow.stage == "confirm") {
    // Must come before qty_question, which opens stage "qty" under the same customer.
    store.drop_wait(jid);
    if (yes && faq.is_object() && truthy(faq.value("qty_ask", Json())))
      return qty_question(store, d, jid, faq, delay, ch);
    if (yes) return added_actions(d, jid, faq, store.add(d, jid, faq, ch, 1), delay, ch);
    // With nothing in the cart a cancel falls through to the test for no.
    if (cancel && !store.items(jid).empty()) return cart_cancel(store, d, jid, delay);
    if (no)
      return one_text(
          jid, setting_str(d, store.items(jid).empty() ? "order_cancel_msg" : "order_keep_msg"),
          delay);
    return std::nullopt;
  }

  if (ow.stage == "qty") {
    const std::optional<int> n = qty_number(low);
    if (!n) {
      // The customer already said yes: the item goes in once.
      store.drop_wait(jid);
      store.add(d, jid, faq, ch, 1);
      // The addition itself is not confirmed; the chain goes on to handle the message as an
      // ordinary one.
      return std::nullopt;
    }
    const std::int64_t mx = qty_limit(faq);
    // The question stays open with its age restarted. With qty_max 5, "7" brings the limit message
    // and a later "3" adds three pieces; a rule without qty_max refuses 21 and above.
    if (*n < 1 || *n > mx) {
      store.renew_wait(jid);
      return one_text(jid,
                      fill(setting_str(d, "qty_max_msg"),
                           {FillArg("item", rule_field(faq, "question")), FillArg("max", mx)}),
                      delay);
    }
    store.drop_wait(jid);
    return added_actions(d, jid, faq, store.add(d, jid, faq, ch, *n), delay, ch);
  }

  if (ow.stage == "remove") {
    const std::optional<int> n = qty_number(low);
    if (!n) {
      store.drop_wait(jid);
      return std::nullopt;
    }
    // The number is passed on unchecked; CartStore::remove_line removes nothing for a number
    // outside the cart.
    return remove_item(store, d, jid, *n, delay, ch);
  }

  if (ow.stage == "delivery") {
    const bool rider = word_in(RIDER_WORDS, low);
    if (rider || word_in(PICKUP_WORDS, low)) {
      store.drop_wait(jid);
      // Stored before checkout, which receives the store but not the choice itself.
      store.set_mode(jid, rider ? "delivery" : "pickup");
      return checkout(store, d, jid, delay, ch);
    }
    if (cancel || low == TOKEN_CANCEL_CART) return cart_cancel(store, d, jid, delay);
    store.drop_wait(jid);
    return std::nullopt;
  }

  if (ow.stage == "summary") {
    store.drop_wait(jid);
    if (yes) {
      // Opened after the drop above; without it the customer's note would reach the chain as an
      // ordinary message.
      store.ask(jid, "note", ch);
      return note_question(d, jid, delay, ch);
    }
    if (cancel) return cart_cancel(store, d, jid, delay);
    // A no closes the question but keeps the cart, so the customer can go on shopping.
    if (no) return one_text(jid, setting_str(d, "order_keep_msg"), delay);
    return std::nullopt;
  }

  // "note", and any stage this version does not know.
  store.drop_wait(jid);
  // The `cancel` prefix test is not used here, because a real note may begin with that word.
  if (low == TOKEN_CANCEL_CART || word_in(NOTE_CANCEL_WORDS, low))
    return cart_cancel(store, d, jid, delay);
  return place_order(store, d, jid, low, text, ch, delay);
}

// Works from the chain's copy of the question, since order_step has already dropped the stored one
// when it finds no answer at these stages.
std::optional<Actions> order_reask(CartStore& store, Json& d, const std::string& jid,
                                   const OrderWait& ow, const std::string& text, std::int64_t delay,
                                   const std::function<bool()>& understood) {
  const bool add = ow.stage == "add" || ow.stage == "confirm";
  if (ow.asked_again || !(add || ow.stage == "summary")) return std::nullopt;
  if (older_than(ow.since, BotBrain::ORDER_TIMEOUT)) return std::nullopt;
  const std::string low = to_lower(trim(text));
  // These answers had their meaning in order_step, so repeating the question would ignore what the
  // customer said.
  if (low.empty() || word_in(YES_WORDS, low) || word_in(NO_WORDS, low) || low.starts_with("cancel"))
    return std::nullopt;
  // An empty function counts as not understood, and the question is repeated.
  if (understood && understood()) return std::nullopt;
  const std::string ch = ow.channel.empty() ? std::string("whatsapp") : ow.channel;
  std::optional<Actions> again =
      add ? offer_again(store, d, jid, ow.faq, delay, ch) : checkout(store, d, jid, delay, ch);
  // Marked only after the question is open again: ask() stores a fresh record, so an earlier mark
  // would be lost. It is this mark that stops a third asking.
  if (again) store.mark_asked_again(jid);
  return again;
}

// ---- the chain's parts --------------------------------------------------------

CartOrderSteps::CartOrderSteps(BotBrain& brain)
    : store_([&brain](const std::function<void(Trackers&)>& fn) { brain.trackers(fn); }),
      nav_{
          [&brain](const std::string& jid) { brain.parts().menus->set_ctx(jid, ""); },
          [&brain](Json& d, const std::string& jid, std::int64_t delay) {
            // These lambdas hold the brain by reference, so this object must not outlive it.
            return brain.parts().menus->menu_actions(d, jid, delay);
          },
          [&brain](Json& d, const std::string& jid) { return brain.parts().admin->open(d, jid); }} {
}

std::optional<Actions> CartOrderSteps::order_step(Json& d, const std::string& jid,
                                                  const OrderWait& ow, const std::string& text,
                                                  std::int64_t delay) {
  // The qualifier is needed: inside the class the plain name finds the member, which hides the
  // free function.
  return qv::order_step(store_, d, jid, ow, text, delay);
}

std::optional<Actions> CartOrderSteps::order_reask(Json& d, const std::string& jid,
                                                   const OrderWait& ow, const std::string& text,
                                                   std::int64_t delay,
                                                   const std::function<bool()>& understood) {
  return qv::order_reask(store_, d, jid, ow, text, delay, understood);
}

std::vector<CartItem> CartOrderSteps::cart_add(Json& d, const std::string& jid, const Json& faq,
                                               const std::string& channel, std::int64_t qty) {
  return store_.add(d, jid, faq, channel, qty);
}

std::vector<CartItem> CartOrderSteps::cart_items(const std::string& jid) {
  // Not a pure read: an expired cart is erased on the way.
  return store_.items(jid);
}

Actions CartOrderSteps::extra_token(Json& d, const std::string& jid, const std::string& token,
                                    std::int64_t delay, const std::string& channel) {
  return qv::extra_token(store_, nav_, d, jid, token, delay, channel);
}

Actions CartOrderSteps::order_offer(const Json& d, const std::string& jid, const Json& faq,
                                    Actions actions, const std::string& channel) {
  // The actions are moved on, so the caller continues with the returned list.
  return qv::order_offer(store_, d, jid, faq, std::move(actions), channel);
}

}  // namespace qv
