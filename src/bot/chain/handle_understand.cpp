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
#include "text/spoken_numbers.hpp"

namespace qv {

namespace {

// The rules of a level, then the complaint entry at the top level when it is on.
std::vector<Json> no_option_items(const Json& d, const std::vector<const Json*>& level,
                                  const std::string& ctx) {
  std::vector<Json> items;
  items.reserve(level.size() + 1);
  for (const Json* f : level) items.push_back(*f);
  // options_list takes the bare text "complaint" as an entry beside rule objects. It goes after
  // the level's rules because menu_view puts the complaint token there too: with three rules at
  // the top level the complaint is entry 4.
  if (ctx.empty() && complaints_enabled(d)) items.emplace_back("complaint");
  return items;
}

// The option lines numbered 1..n in order when some line has no menu number
// (a rule of another level): the customer can then answer every line with its
// digit. `numbered` tells whether the lines were renumbered.
std::string number_every_line(const std::string& listed, bool& numbered) {
  // A list whose lines all carry menu numbers comes back untouched, since those digits already
  // work on the current menu. One bullet line is enough to renumber the whole list, so that old
  // and new numbers never mix.
  numbered = false;
  if (listed.empty() || (!listed.starts_with("• ") && listed.find("\n• ") == std::string::npos))
    return listed;
  std::string out;
  std::size_t start = 0;
  for (int n = 1; start <= listed.size(); ++n) {
    std::size_t end = listed.find('\n', start);
    if (end == std::string::npos) end = listed.size();
    std::string_view line = std::string_view(listed).substr(start, end - start);
    // The old mark is cut off before the new number goes on. "*4.* Fees" followed by "• Hostel"
    // becomes "*1.* Fees" and "*2.* Hostel". The cut is three characters past the find because ".*
    // " is three long; a line starting with "*" but without that mark keeps its text whole.
    if (line.starts_with("• ")) {
      line.remove_prefix(std::string_view("• ").size());
    } else if (line.starts_with("*")) {
      if (std::size_t cut = line.find(".* "); cut != std::string_view::npos)
        line.remove_prefix(cut + 3);
    }
    if (!out.empty()) out += '\n';
    out += "*" + std::to_string(n) + ".* " + std::string(line);
    start = end + 1;
  }
  numbered = true;
  return out;
}

}  // namespace

Json lookup_view(const Database& db, const std::string& jid, bool with_rules) {
  // The copy is built inside the read and returned by value, so phase_lookup and phase_ai can wait
  // on the network without holding the document.
  return db.read([&](const Json& d) {
    Json v = Json::object();
    if (!d.is_object()) return v;
    for (const auto& [key, value] : d.items()) {
      // Besides settings and app, only plain values (text, numbers, booleans, null) are copied.
      // Other lists and objects stay out, which keeps the copy small on a large account; the rules
      // come along only when asked for.
      if (key == "settings" || key == "app" || value.is_primitive()) v[key] = value;
      if (key == "faqs" && with_rules) v[key] = value;
    }
    // Set after the loop so that it replaces whatever was copied under this key. The list stays
    // empty for a sender who is no member, and with duplicate records the first match is the one
    // used.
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
  // The answer to an ambiguity reply: its number opens the rule offered under it.
  const std::optional<PickWait>& pick = t.pick;
  Understanding u;
  // With three ids on offer, "2" opens ids[1]. An expired offer, a number out of range or a rule
  // that no longer exists leaves the kind unset, and the message goes to the matcher below like
  // any other.
  if (pick && t.now_s() - pick->since <= INPUT_TIMEOUT) {
    const int count = static_cast<int>(pick->ids.size());
    if (auto n = spoken_number(t.text, count); n && *n >= 1 && *n <= count)
      if (const Json* f = faq_by_id(cd, pick->ids[static_cast<std::size_t>(*n - 1)])) {
        u.kind = "open";
        u.faq = *f;
      }
  }
  if (u.kind != "open")
    u = understand_for(cd, t.text, t.level(cd), t.ctx, t.jid, cart_count(t.jid));

  // main_menu_reply counts the reply itself, so nothing is counted here.
  if (u.kind == "menu") return main_menu_reply(d, t);
  if (u.kind == "token") {
    bump_stat(d, "replies");
    return reply(t.mark_read, parts_.cart->extra_token(d, t.jid, u.token, t.delay, t.channel));
  }
  if (u.kind == "complaint_detail") {
    parts_.menus->set_ctx(t.jid, "");
    ReplyResult r =
        save_complaint_and_confirm(d, t.jid, t.channel, t.text, t.audio, t.push_name, t.delay);
    bump_stat(d, "replies");
    // save_complaint_and_confirm returns its reply with mark_read false, so the turn's own flag
    // has to be put in.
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
      // Returning no reply with lookup_faq set hands the rule to phase_lookup, which counts the
      // reply. The query is cleared because the message chose the rule and gave no value for it.
      t.lookup_faq = std::move(opened.faq);
      t.lookup_query.reset();
      return std::nullopt;
    }
    bump_stat(d, "replies");
    return reply(t.mark_read, std::move(opened.actions));
  }
  if (u.kind == "ask") {
    bump_stat(d, "replies");
    bool renumbered = false;
    const std::string listed =
        number_every_line(parts_.menus->options_list(cd, u.options, t.ctx, t.jid), renumbered);
    // Renumbered digits no longer agree with the menu: 1 may now be a rule of another level. The
    // ids are therefore kept in the order of the lines, so that the next message's number n finds
    // ids[n - 1]. Without renumbering the menu's own numbers serve and no wait is stored.
    if (renumbered) {
      PickWait w;
      w.since = t.now_s();
      for (const Json& o : u.options) w.ids.push_back(rule_field(o, "id"));
      trackers([&](Trackers& tr) { tr.pick_wait[t.jid] = std::move(w); });
    }
    return reply(t.mark_read, {send_action(t.jid, pick_option_text(cd, listed), t.delay)},
                 "Asked which option (request matched several)");
  }
  // No reply and no lookup_faq, but ai_text set: the message is left for phase_ai, which reads its
  // text from there.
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
    // Static so that the reference below can bind to an empty list without copying the rules. A
    // missing or malformed faqs gives a count of 0, and every index then fails its range check.
    static const Json kNone = Json::array();
    auto fi = cd.find("faqs");
    const Json& faqs = fi != cd.end() && fi->is_array() ? *fi : kNone;
    const auto count = static_cast<long long>(faqs.size());

    // The index comes from the router's answer, so it is checked against the list in this
    // transaction before use. One out of range falls through to the "no option" reply at the end.
    if (dec.action == "rule" && dec.index >= 0 && dec.index < count) {
      OpenResult opened = parts_.menus->open_rule(
          d, t.jid, faqs[static_cast<std::size_t>(dec.index)], t.delay, t.channel);
      if (opened.kind == "lookup") {
        t.lookup_faq = std::move(opened.faq);
        t.lookup_query.reset();
        // phase_lookup needs this text twice: it passes it to the API lookup and then searches the
        // answer for it to tell a failure, which must not be charged.
        t.api_error_msg = setting_text(cd, "api_error_msg");
        return std::nullopt;
      }
      return reply(t.mark_read, std::move(opened.actions), "Smart assistant opened a rule");
    }
    if (dec.action == "suggest") {
      std::vector<Json> rules;
      // Indexes out of range are dropped one by one; the remaining suggestions are still offered.
      for (int i : dec.indexes)
        if (i >= 0 && i < count) rules.push_back(faqs[static_cast<std::size_t>(i)]);
      const std::string listed =
          parts_.menus->options_list(cd, rules, parts_.menus->ctx(cd, t.jid), t.jid);
      return reply(t.mark_read, {send_action(t.jid, pick_option_text(cd, listed), t.delay)});
    }
    if (dec.action == "complaint" && complaints_enabled(cd)) {
      // With details the message already is the complaint and is saved as written. Otherwise the
      // customer is asked for it, and step_complaint takes the next message.
      if (dec.details) {
        ReplyResult r = save_complaint_and_confirm(d, t.jid, t.channel, *t.ai_text, t.audio,
                                                   t.push_name, t.delay);
        r.mark_read = t.mark_read;
        return r;
      }
      // The clock is read after the router has answered, so its waiting time does not eat into the
      // customer's time to write. Tracker times are in seconds: 1500 ms gives 1.5.
      const double now_s = static_cast<double>(now_ms()) / 1000.0;
      trackers([&](Trackers& tr) { tr.complaint_wait[t.jid] = now_s; });
      return reply(t.mark_read,
                   {send_action(t.jid, setting_text(cd, "complaint_prompt_msg"), t.delay)});
    }
    if (dec.action == "menu")
      return reply(t.mark_read, parts_.menus->menu_actions(d, t.jid, t.delay));
    if (dec.action == "thanks")
      return reply(t.mark_read, {send_action(t.jid, setting_text(cd, "thanks_msg"), t.delay)});

    // Reached by every decision not handled above, including an unknown action, a rule index out
    // of range and a complaint while complaints are off.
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
