// The last check of the first phase: what the menu matcher understood of the
// message, and acting on it; then the AI fallback (phase 2) for a message that
// nothing placed.
#include <stdexcept>

#include "base/clock.hpp"
#include "base/template_fill.hpp"
#include "bot/chain/chain.hpp"
#include "bot/menu/menu_nav.hpp"
#include "records/settings_lookup.hpp"
#include "rules/rule_tree.hpp"
#include "shop/complaints.hpp"

namespace qv {

namespace {

// The rules of a level, then the complaint entry at the top level when it is on.
std::vector<Json> no_option_items(const Json& d, const std::vector<const Json*>& level,
                                  const std::string& ctx) {
  std::vector<Json> items;
  items.reserve(level.size() + 1);
  for (const Json* f : level) items.push_back(*f);
  if (ctx.empty() && complaints_enabled(d)) items.emplace_back("complaint");
  return items;
}

}  // namespace

Json lookup_view(const Database& db, const std::string& jid, bool with_rules) {
  return db.read([&](const Json& d) {
    Json v = Json::object();
    if (!d.is_object()) return v;
    for (const auto& [key, value] : d.items()) {
      if (key == "settings" || key == "app" || value.is_primitive()) v[key] = value;
      if (key == "faqs" && with_rules) v[key] = value;
    }
    v["registered_users"] = Json::array();
    if (auto it = d.find("registered_users"); it != d.end() && it->is_array())
      for (const Json& u : *it)
        if (u.is_object() && u.value("jid", Json()) == jid) {
          v["registered_users"].push_back(u);
          break;
        }
    return v;
  });
}

BotBrain::Step BotBrain::step_understand(Json& d, Turn& t) {
  const Json& cd = d;
  Understanding u = understand_for(cd, t.text, t.level(cd), t.ctx, t.jid, cart_count(t.jid));

  if (u.kind == "token") {
    bump_stat(d, "replies");
    return reply(t.mark_read, parts_.cart->extra_token(d, t.jid, u.token, t.delay, t.channel));
  }
  if (u.kind == "complaint_detail") {
    parts_.menus->set_ctx(t.jid, "");
    ReplyResult r =
        save_complaint_and_confirm(d, t.jid, t.channel, t.text, t.audio, t.push_name, t.delay);
    bump_stat(d, "replies");
    r.mark_read = t.mark_read;
    return r;
  }
  if (u.kind == "complaint") {
    parts_.menus->set_ctx(t.jid, "");  // before the tracker lock: it takes the lock itself
    trackers([&](Trackers& tr) { tr.complaint_wait[t.jid] = t.now_s(); });
    bump_stat(d, "replies");
    return reply(t.mark_read,
                 {send_action(t.jid, setting_text(cd, "complaint_prompt_msg"), t.delay)});
  }
  if (u.kind == "open") {
    if (!u.faq.is_object()) throw std::runtime_error("the menu matcher opened no rule");
    OpenResult opened = parts_.menus->open_rule(d, t.jid, u.faq, t.delay, t.channel);
    if (opened.kind == "lookup") {
      t.lookup_faq = std::move(opened.faq);
      t.lookup_query.reset();
      return std::nullopt;
    }
    bump_stat(d, "replies");
    return reply(t.mark_read, std::move(opened.actions));
  }
  if (u.kind == "ask") {
    bump_stat(d, "replies");
    const std::string listed = parts_.menus->options_list(cd, u.options, t.ctx, t.jid);
    return reply(t.mark_read, {send_action(t.jid, pick_option_text(cd, listed), t.delay)},
                 "Asked which option (request matched several)");
  }
  if (parts_.ai->enabled(cd)) {
    t.ai_text = t.text;
    return std::nullopt;
  }
  bump_stat(d, "replies");
  const std::string listed =
      parts_.menus->options_list(cd, no_option_items(cd, t.level(cd), t.ctx), t.ctx, t.jid);
  return reply(
      t.mark_read,
      {send_action(t.jid,
                   fill(setting_text(cd, "no_option_msg"), {FillArg("options", Json(listed))}),
                   t.delay)});
}

BotBrain::Step BotBrain::phase_ai(Turn& t) {
  // The router may wait many seconds on an outside service: no transaction is
  // open meanwhile, and it reads a copy of the settings and rules.
  const AiDecision dec = parts_.ai->decide(lookup_view(db_, t.jid, true), *t.ai_text);

  return run_tx([&](Json& d) -> Step {
    const Json& cd = d;
    bump_stat(d, "replies");
    bump_stat(d, "ai_answers");
    static const Json kNone = Json::array();
    auto fi = cd.find("faqs");
    const Json& faqs = fi != cd.end() && fi->is_array() ? *fi : kNone;
    const auto count = static_cast<long long>(faqs.size());

    if (dec.action == "rule" && dec.index >= 0 && dec.index < count) {
      OpenResult opened = parts_.menus->open_rule(
          d, t.jid, faqs[static_cast<std::size_t>(dec.index)], t.delay, t.channel);
      if (opened.kind == "lookup") {
        t.lookup_faq = std::move(opened.faq);
        t.lookup_query.reset();
        t.api_error_msg = setting_text(cd, "api_error_msg");
        return std::nullopt;
      }
      return reply(t.mark_read, std::move(opened.actions), "Smart assistant opened a rule");
    }
    if (dec.action == "suggest") {
      std::vector<Json> rules;
      for (int i : dec.indexes)
        if (i >= 0 && i < count) rules.push_back(faqs[static_cast<std::size_t>(i)]);
      const std::string listed =
          parts_.menus->options_list(cd, rules, parts_.menus->ctx(cd, t.jid), t.jid);
      return reply(t.mark_read, {send_action(t.jid, pick_option_text(cd, listed), t.delay)});
    }
    if (dec.action == "complaint" && complaints_enabled(cd)) {
      if (dec.details) {
        ReplyResult r = save_complaint_and_confirm(d, t.jid, t.channel, *t.ai_text, t.audio,
                                                   t.push_name, t.delay);
        r.mark_read = t.mark_read;
        return r;
      }
      const double now_s = static_cast<double>(now_ms()) / 1000.0;
      trackers([&](Trackers& tr) { tr.complaint_wait[t.jid] = now_s; });
      return reply(t.mark_read,
                   {send_action(t.jid, setting_text(cd, "complaint_prompt_msg"), t.delay)});
    }
    if (dec.action == "menu")
      return reply(t.mark_read, parts_.menus->menu_actions(d, t.jid, t.delay));
    if (dec.action == "thanks")
      return reply(t.mark_read, {send_action(t.jid, setting_text(cd, "thanks_msg"), t.delay)});

    const std::string ctx2 = parts_.menus->ctx(cd, t.jid);
    const std::string listed = parts_.menus->options_list(
        cd, no_option_items(cd, level_faqs(cd, ctx2), ctx2), ctx2, t.jid);
    return reply(
        t.mark_read,
        {send_action(t.jid,
                     fill(setting_text(cd, "no_option_msg"), {FillArg("options", Json(listed))}),
                     t.delay)});
  });
}

}  // namespace qv
