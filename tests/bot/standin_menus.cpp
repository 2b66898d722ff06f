/*
 * Turns menu choices into replies and remembers which sub-menu each customer stands in. set_ctx
 * writes that place into the brain's trackers and ctx reads it back, with an empty id standing for
 * the main menu. open_rule is the main path: it goes on to a sub-menu, a block message, an input
 * prompt, a lookup left to the caller, or a plain answer that the cart may extend with its order
 * question.
 */
#include "base/clock.hpp"
#include "base/template_fill.hpp"
#include "bot/chain/brain.hpp"
#include "bot/chain/chain.hpp"
#include "bot/standin_steps.hpp"
#include "records/media.hpp"
#include "records/settings_lookup.hpp"
#include "rules/menus.hpp"
#include "rules/rule_tree.hpp"
#include "rules/subscriptions.hpp"

namespace qv {

namespace {

double now_s() { return static_cast<double>(now_ms()) / 1000.0; }

// The menu mark tells a menu from a plain text reply. menu_level is set only for a sub-menu, so a
// main menu is known by its absence.
Json menu_message(const std::string& jid, const std::string& text, std::int64_t delay,
                  const std::string& level = {}) {
  Json a = send_action(jid, text, delay);
  a["menu"] = true;
  if (!level.empty()) a["menu_level"] = level;
  return a;
}

}  // namespace

// A stored place counts only while it is fresh and its rule still exists with children, since the
// rules may be edited in between. A stale entry is ignored here, not erased.
std::string StandInMenus::ctx(const Json& d, const std::string& jid) {
  std::optional<MenuContext> m = brain_.trackers([&](Trackers& t) -> std::optional<MenuContext> {
    auto it = t.menu_ctx.find(jid);
    if (it == t.menu_ctx.end()) return std::nullopt;
    return it->second;
  });
  // At exactly MENU_TIMEOUT the place is already gone.
  if (!m || now_s() - m->since >= BotBrain::MENU_TIMEOUT) return "";
  if (!faq_by_id(d, m->pid) || !has_children(d, m->pid)) return "";
  return m->pid;
}

// shown records how the customer got here: "menu" when the sub-menu itself was sent, "answer" when
// one of its rules was opened.
void StandInMenus::set_ctx(const std::string& jid, const std::string& pid,
                           const std::string& shown) {
  const double at = now_s();
  brain_.trackers([&](Trackers& t) {
    if (pid.empty())
      t.menu_ctx.erase(jid);
    else
      t.menu_ctx[jid] = MenuContext{pid, at, shown};
  });
}

Actions StandInMenus::menu_actions(Json& d, const std::string& jid, std::int64_t delay) {
  set_ctx(jid, "");
  return {menu_message(jid, menu_text(d, jid), delay)};
}

// An empty, unknown or childless pid falls back to the main menu, which also clears the stored
// place.
Actions StandInMenus::level_menu_actions(Json& d, const std::string& jid, const std::string& pid,
                                         std::int64_t delay) {
  const Json* f = pid.empty() ? nullptr : faq_by_id(static_cast<const Json&>(d), pid);
  if (!f || !has_children(d, pid)) return menu_actions(d, jid, delay);
  set_ctx(jid, pid, "menu");
  return {menu_message(jid, submenu_text(d, *f), delay, pid)};
}

// Numbers come from the menu of the given level, not from the position in entries, so a digit
// means the same in both. An entry that is third there prints as 3 even when it is listed first
// here.
std::string StandInMenus::options_list(const Json& d, const std::vector<Json>& entries,
                                       const std::string& level, const std::string& jid) {
  const std::vector<MenuItem> items = menu_items(d, level, jid);
  auto item_of = [&](const std::string& token) -> const MenuItem* {
    for (const MenuItem& it : items)
      if (it.token == token) return &it;
    return nullptr;
  };
  std::string out;
  auto add = [&](const std::string& line) {
    if (!out.empty()) out += "\n";
    out += line;
  };
  for (const Json& e : entries) {
    if (e.is_string()) {
      // The only plain string listed is the complaint, and only if this level's menu holds it.
      if (e.get_ref<const std::string&>() != "complaint") continue;
      if (const MenuItem* it = item_of("#c"))
        add("*" + std::to_string(it->n) + ".* " + it->emoji + " " + it->question);
      continue;
    }
    if (const MenuItem* it = item_of("#r:" + rule_field(e, "id"))) {
      add("*" + std::to_string(it->n) + ".* " + it->emoji + " " + it->question);
    } else {
      // A rule outside this level has no number to offer, so it gets a bullet and its path
      // instead.
      std::string emoji = rule_field(e, "emoji");
      add("• " + (emoji.empty() ? std::string("📌") : emoji) + " " + rule_path(d, e));
    }
  }
  return out;
}

// The order of the steps carries meaning: a rule with children opens its sub-menu before the
// subscription check, and a blocked rule returns before the stored place is touched.
OpenResult StandInMenus::open_rule(Json& d, const std::string& jid, const Json& f,
                                   std::int64_t delay, const std::string& channel) {
  const Json& cd = d;
  const std::string id = rule_field(f, "id");
  if (!id.empty() && has_children(cd, id))
    return {"done", level_menu_actions(d, jid, id, delay), Json()};
  if (std::optional<std::string> blocked = subs_block(cd, jid, &f))
    return {"done", {send_action(jid, *blocked, delay)}, Json()};
  const Json* parent = faq_by_id(cd, rule_field(f, "parent"));
  // A missing submenu_stay counts as true. Only an explicit false, or a rule without a parent,
  // sends the customer back to the top level.
  const bool stay = parent && parent->value("submenu_stay", Json(true)) != Json(false);
  set_ctx(jid, stay ? rule_field(*parent, "id") : "", "answer");

  if (rule_asks(f)) {
    const double at = now_s();
    // The wait keeps its own copy of the rule, so the later input is matched with the rule as it
    // was when asked.
    brain_.trackers([&](Trackers& t) { t.waiting_input[jid] = WaitingInput{Json(f), at}; });
    std::string prompt = fill(setting_text(cd, "input_prompt_msg"),
                              {FillArg("question", Json(rule_field(f, "question")))});
    if (truthy(f.value("sticky", Json()))) prompt += "\n\n" + setting_text(cd, "sticky_hint_msg");
    return {"done", {send_action(jid, prompt, delay)}, Json()};
  }
  const std::string src = rule_source(f);
  // Nothing is sent for a lookup: the caller gets the rule and has to fetch the answer. Without a
  // target_url the rule falls through to its written answer.
  if ((src == "api" || src == "get" || src == "post") && !rule_field(f, "target_url").empty())
    return {"lookup", {}, Json(f)};
  Actions acts = answer_actions(jid, f, rule_field(f, "answer"), delay);
  return {"done", brain_.parts().cart->order_offer(cd, jid, f, std::move(acts), channel), Json()};
}

Actions StandInMenus::answer_actions(const std::string& jid, const Json& faq,
                                     const std::string& answer, std::int64_t delay) {
  const std::string picture = media_path(rule_field(faq, "image"));
  // With a picture the answer travels in the same action, so there is still one message.
  if (!picture.empty()) return {image_action(jid, picture, answer, delay)};
  return {send_action(jid, answer, delay)};
}

ReplyResult StandInMenus::otp_flow(Json& d, const std::string& jid, const std::string&,
                                   const std::string&, std::int64_t delay) {
  return reply(false, {send_action(jid, setting_text(d, "otp_request_msg"), delay)});
}

ReplyResult StandInMenus::with_nav(const Json&, const std::string&, ReplyResult result) {
  return result;
}

}  // namespace qv
