// Values and words: a voice note too long to act on, a menu number with a value
// for a rule that asks for one, the answer to a rule that waits for a value, and
// the words that call the main menu.
#include <cmath>

#include "base/context.hpp"
#include "base/regex.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "bot/admin/wa_admins.hpp"
#include "bot/chain/chain.hpp"
#include "bot/menu/menu_nav.hpp"
#include "records/settings_lookup.hpp"
#include "rules/rule_tree.hpp"
#include "shop/complaints.hpp"
#include "shop/orders.hpp"
#include "shop/records.hpp"
#include "text/understand.hpp"

namespace qv {

// The tokens of the customer's current menu, numbered as menu_items numbers
// them: the level's rules, then at the top level the complaint, my-orders, cart
// and admin entries that apply. Built here from the level in hand because
// menu_items also works out each entry's sub-menu, a walk of every rule per
// entry that the matcher does not need.
MenuView menu_view(const Json& d, const std::string& ctx, const std::vector<const Json*>& level,
                   const std::string& jid, std::int64_t cart_pieces) {
  MenuView v;
  v.ctx = ctx;
  v.orders_on = orders_on(d);
  v.complaints_on = complaints_enabled(d);
  v.tokens.reserve(level.size() + 4);
  for (const Json* f : level) v.tokens.push_back("#r:" + rule_field(*f, "id"));
  if (!ctx.empty()) return v;
  if (v.complaints_on) v.tokens.emplace_back(TOKEN_COMPLAINT);
  if (v.orders_on) v.tokens.emplace_back(TOKEN_ORDERS);
  if (v.orders_on && !jid.empty() && cart_pieces != 0) v.tokens.emplace_back(TOKEN_CHECKOUT);
  if (!jid.empty() && cur_channel() != "web" && wa_admin_of(d, jid))
    v.tokens.emplace_back(TOKEN_ADMIN);
  return v;
}

Understanding understand_for(const Json& d, const std::string& text,
                             const std::vector<const Json*>& level, const std::string& ctx,
                             const std::string& jid, std::int64_t cart_pieces) {
  return understand(d, text, level, menu_view(d, ctx, level, jid, cart_pieces));
}

std::optional<std::pair<const Json*, std::string>> BotBrain::match_direct_value(
    const std::vector<const Json*>& faqs, std::string_view text) {
  static const Regex& re = Regex::cached(R"(^\s*(\d{1,3})[\s.:,)-]+(\S.*)$)", Regex::kDotAll);
  std::optional<RegexMatch> m = re.match(text);
  if (!m || m->end(0) != text.size()) return std::nullopt;
  const int n = digit_number(m->group(1));
  if (n < 1 || static_cast<std::size_t>(n) > faqs.size()) return std::nullopt;
  const Json* f = faqs[static_cast<std::size_t>(n - 1)];
  if (!rule_asks(*f)) return std::nullopt;
  return std::make_pair(f, trim(m->group(2)));
}

BotBrain::Step BotBrain::step_long_voice(Json& d, Turn& t) {
  const Json& cd = d;
  const std::int64_t limit = clamp_int(setting(cd, "voice_menu_max_seconds"), 15, 3, 120);
  if (t.audio.empty() || !(t.voice_secs > static_cast<double>(limit) + 0.5) || t.waiting)
    return std::nullopt;
  Understanding u = understand_for(cd, t.text, t.level(cd), t.ctx, t.jid, cart_count(t.jid));
  std::vector<Json> options = u.options;
  if (options.empty() && u.faq.is_object()) options.push_back(u.faq);
  const std::string listed = parts_.menus->options_list(cd, options, t.ctx, t.jid);
  const auto seconds = static_cast<std::int64_t>(std::nearbyint(t.voice_secs));  // ties to even
  std::string text = fill(setting_text(cd, "long_voice_msg"),
                          {FillArg("seconds", Json(seconds)), FillArg("max", Json(limit)),
                           FillArg("heard", Json(cut_chars(t.text, 300)))});
  if (!listed.empty()) text += "\n\n" + pick_option_text(cd, listed);
  bump_stat(d, "replies");
  return reply(t.mark_read, {send_action(t.jid, text, t.delay)});
}

void BotBrain::step_direct_value(Json& d, Turn& t) {
  if (t.is_menu_word()) return;
  auto dv = match_direct_value(t.level(d), t.text);
  if (!dv) return;
  // A waiting rule is left as it is: the direct value goes first.
  t.lookup_faq = rule_copy(*dv->first);
  t.lookup_query = std::move(dv->second);
}

void BotBrain::step_waiting_rule(Json&, Turn& t) {
  if (!t.waiting || t.is_menu_word()) return;
  const bool sticky = truthy(t.waiting->faq.value("sticky", Json()));
  trackers([&](Trackers& tr) {
    if (!sticky) {
      tr.waiting_input.erase(t.jid);
      return;
    }
    // A sticky rule keeps waiting; each value restarts its time.
    if (auto it = tr.waiting_input.find(t.jid); it != tr.waiting_input.end())
      it->second.since = t.now_s();
  });
  t.lookup_faq = std::move(t.waiting->faq);
  t.lookup_query = t.text;
}

BotBrain::Step BotBrain::step_menu_word(Json& d, Turn& t) {
  if (!t.is_menu_word()) return std::nullopt;
  return main_menu_reply(d, t);
}

BotBrain::Step BotBrain::main_menu_reply(Json& d, Turn& t) {
  trackers([&](Trackers& tr) {
    tr.waiting_input.erase(t.jid);
    tr.complaint_wait.erase(t.jid);
  });
  bump_stat(d, "replies");
  return reply(t.mark_read, parts_.menus->menu_actions(d, t.jid, t.delay));
}

}  // namespace qv
