/*
 * Builds the replies of the rule menus and records in the brain's trackers which level each
 * customer is on. open_rule handles a chosen rule: one with children goes to submenu_actions,
 * while any other, unless a subscription notice stops it, first moves the customer to the parent's
 * level or the top and then gets its answer. The menu builders also store the level before they
 * build a message, so the next input is read against the menu being sent. options_list and
 * pick_option_text only produce text and leave the level alone.
 */
#include "bot/menu/menu_nav.hpp"

#include <exception>
#include <unordered_map>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "bot/answers/rule_answers.hpp"
#include "bot/chain/brain.hpp"
#include "bot/chain/polls.hpp"
#include "bot/menu/menu_util.hpp"
#include "records/media.hpp"
#include "rules/menus.hpp"
#include "rules/rule_tree.hpp"
#include "rules/subscriptions.hpp"

namespace qv {

namespace {

double now_seconds() { return static_cast<double>(now_ms()) / 1000.0; }

// A tap menu that cannot be built costs the customer nothing: the text menu goes.
std::optional<Actions> try_poll_menu(const Json& d, const std::string& jid, std::int64_t delay,
                                     const std::string& text, const std::string& picture,
                                     const std::string& level) {
  try {
    return poll_menu_actions(d, jid, delay, text, picture, level);
  } catch (const std::exception& e) {
    add_log("bot", std::string("Tap menu could not be prepared, text menu sent: ") + e.what(),
            "warn");
  } catch (...) {
    add_log("bot", "Tap menu could not be prepared, text menu sent: unknown failure", "warn");
  }
  return std::nullopt;
}

std::string numbered_line(const MenuItem& it) {
  return "*" + std::to_string(it.n) + ".* " + it.emoji + " " + it.question;
}

}  // namespace

// ---- menu context -----------------------------------------------------------

void set_menu_ctx(BotBrain& brain, const std::string& jid, const std::string& pid,
                  const std::string& shown) {
  if (pid.empty()) {
    brain.trackers([&](Trackers& t) { t.menu_ctx.erase(jid); });
    return;
  }
  // Built before the lock is taken, so the lock covers just the map write.
  MenuContext ctx{pid, now_seconds(), shown};
  brain.trackers([&](Trackers& t) { t.menu_ctx[jid] = std::move(ctx); });
}

bool menu_ctx_valid(const MenuContext& ctx, const Json& d, double now_s) {
  // An age of exactly MENU_TIMEOUT has already lapsed; the negated form also rejects a NaN time.
  if (!(now_s - ctx.since < BotBrain::MENU_TIMEOUT)) return false;
  return faq_by_id(d, ctx.pid) != nullptr && has_children(d, ctx.pid);
}

std::string menu_ctx_level(BotBrain& brain, const Json& d, const std::string& jid) {
  // The record is copied out under the lock, so the rule lookups in the document run without
  // holding it.
  std::optional<MenuContext> ctx = brain.trackers([&](Trackers& t) -> std::optional<MenuContext> {
    auto it = t.menu_ctx.find(jid);
    if (it == t.menu_ctx.end()) return std::nullopt;
    return it->second;
  });
  if (!ctx || !menu_ctx_valid(*ctx, d, now_seconds())) return "";
  return ctx->pid;
}

// ---- menu levels --------------------------------------------------------------

Actions menu_actions(BotBrain& brain, const Json& d, const std::string& jid, std::int64_t delay) {
  set_menu_ctx(brain, jid, "");
  const std::string text = menu_text(d, jid);
  const std::string logo = media_path(setting_str(d, "bot_logo"));
  // With no items there is nothing to tap, so an empty menu goes on to the logo or text form.
  if (truthy(setting(d, "menu_poll")) && !menu_items(d, "", jid).empty()) {
    if (auto polls = try_poll_menu(d, jid, delay, text, logo, "")) return std::move(*polls);
  }
  if (!logo.empty() && truthy(setting(d, "menu_with_logo")))
    return {image_action(jid, logo, text, delay, true)};
  Json a = send_action(jid, text, delay);
  a["menu"] = true;
  return {std::move(a)};
}

Actions submenu_actions(BotBrain& brain, const Json& d, const std::string& jid, const Json& f,
                        std::int64_t delay) {
  const std::string id = rule_field(f, "id");
  set_menu_ctx(brain, jid, id, "menu");
  const std::string text = submenu_text(d, f);
  const std::string picture = media_path(rule_field(f, "image"));
  if (truthy(setting(d, "menu_poll")) && !menu_items(d, id).empty()) {
    if (auto polls = try_poll_menu(d, jid, delay, text, picture, id)) return std::move(*polls);
  }
  // A text of 1000 characters still goes under the picture; at 1001 the text is sent alone and the
  // picture is dropped.
  Json a = !picture.empty() && char_count(text) <= SUBMENU_CAPTION_CHARS
               ? image_action(jid, picture, text, delay)
               : send_action(jid, text, delay);
  // with_nav returns a reply carrying this flag unchanged, so a menu gets no second navigation
  // below it.
  a["menu"] = true;
  a["menu_level"] = id;
  return {std::move(a)};
}

Actions level_menu_actions(BotBrain& brain, const Json& d, const std::string& jid,
                           const std::string& pid, std::int64_t delay) {
  if (const Json* f = faq_by_id(d, pid); f && has_children(d, pid))
    return submenu_actions(brain, d, jid, *f, delay);
  set_menu_ctx(brain, jid, "");
  return menu_actions(brain, d, jid, delay);
}

OpenResult open_rule(BotBrain& brain, const Json& d, const std::string& jid, const Json& f,
                     std::int64_t delay, const std::string& channel) {
  const std::string id = rule_field(f, "id");
  // Children are checked first, so a sub-menu opens without asking subs_block; the block applies
  // to the answers.
  if (has_children(d, id)) return {"done", submenu_actions(brain, d, jid, f, delay), Json()};
  // Returns before the level is written, so a blocked customer stays on the level they were on.
  if (std::optional<std::string> blocked = subs_block(d, jid, &f))
    return {"done", {send_action(jid, *blocked, delay)}, Json()};

  // After an answer the customer stays in the parent's sub-menu unless the owner
  // turned that off for it.
  const std::string parent = rule_field(f, "parent");
  const Json* p = faq_by_id(d, parent);
  // A missing submenu_stay counts as on. Without a parent rule p is null, stay is false and the
  // empty pid below clears the level.
  const bool stay = p && (!p->contains("submenu_stay") || truthy((*p)["submenu_stay"]));
  set_menu_ctx(brain, jid, stay ? parent : std::string(), "answer");

  OpenResult res = rule_reply(brain, d, jid, f, delay);
  // A pending lookup has no answer yet and an asking rule awaits the customer's reply, so neither
  // gets the order offer.
  if (res.kind != "done" || rule_asks(f)) return res;
  res.actions = brain.parts().cart->order_offer(d, jid, f, std::move(res.actions), channel);
  return res;
}

std::string options_list(const Json& d, const std::vector<Json>& entries, const std::string& level,
                         const std::string& jid) {
  // Keyed by token so each entry shows the very number its menu line has: rule id 7 is sought as
  // "#r:7", and if that item has n = 3 the line starts with "*3.*".
  std::unordered_map<std::string, MenuItem> by_token;
  for (MenuItem& it : menu_items(d, level, jid)) by_token.emplace(it.token, std::move(it));
  std::string out;
  auto add = [&](const std::string& line) { out += (out.empty() ? "" : "\n") + line; };
  for (const Json& e : entries) {
    if (e.is_string()) {
      // Other strings are skipped, and "complaint" yields no line when this level does not list
      // "#c".
      if (e.get_ref<const std::string&>() != "complaint") continue;
      if (auto it = by_token.find("#c"); it != by_token.end()) add(numbered_line(it->second));
      continue;
    }
    if (!e.is_object()) continue;
    if (auto it = by_token.find("#r:" + rule_field(e, "id")); it != by_token.end()) {
      add(numbered_line(it->second));
      continue;
    }
    std::string emoji = rule_field(e, "emoji");
    add("• " + (emoji.empty() ? std::string("📌") : emoji) + " " + rule_path(d, e));
  }
  return out;
}

std::string pick_option_text(const Json& d, const std::string& listed) {
  std::string tmpl = setting_str(d, "pick_option_msg");
  // Looks for a line beginning with "*", the mark numbered_line writes; lines of rules from other
  // levels begin with "•".
  const bool numbered = listed.starts_with("*") || listed.find("\n*") != std::string::npos;
  if (!numbered) {
    const std::size_t at = tmpl.find("{options}");
    // Keeps the template through the placeholder itself: "Which one?\n{options}\nSend its number"
    // becomes "Which one?\n{options}", which fill can still complete.
    if (at != std::string::npos) tmpl.resize(at + std::string_view("{options}").size());
  }
  return fill(tmpl, {FillArg("options", Json(listed))});
}

}  // namespace qv
