// Phase 3: a rule answered live (MySQL, the rule's HTTP request or its API
// address), with the member's subscription and credits checked before and the
// charge taken after. The lookup waits on the network, so it runs between
// transactions.
#include "base/log.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "bot/chain/chain.hpp"
#include "records/settings_lookup.hpp"
#include "rules/credits.hpp"
#include "rules/rule_tree.hpp"
#include "rules/subscriptions.hpp"

namespace qv {

ReplyResult BotBrain::phase_lookup(Turn& t) {
  const Json& faq = *t.lookup_faq;
  const Json snap = lookup_view(db_, t.jid, false);

  if (std::optional<std::string> blocked = subs_block(snap, t.jid, &faq)) {
    run_tx([&](Json& d) { bump_stat(d, "replies"); });
    return reply(t.mark_read, {send_action(t.jid, *blocked, t.delay)}, "Subscription ended");
  }

  // A negative cost would pay the member: costs are held at 0 and above.
  const std::int64_t cost = truthy(faq.value("credit_on", Json())) && credits_on(snap)
                                ? clamp_int(faq.value("credit_cost", Json()), 0, 0, MAX_CREDITS)
                                : 0;
  if (cost != 0 && member_credits(snap, t.jid) < cost) {
    run_tx([&](Json& d) { bump_stat(d, "replies"); });
    const std::string low =
        fill(setting_text(snap, "credit_low_msg"),
             {FillArg("cost", Json(cost)), FillArg("credits", Json(member_credits(snap, t.jid))),
              FillArg("label", Json(credit_label(snap)))});
    return reply(t.mark_read, {send_action(t.jid, low, t.delay)}, "Not enough credits");
  }

  RuleLookup found;
  const std::string src = rule_source(faq);
  if (src == "mysql") {
    found = parts_.lookups->mysql(snap, faq, t.lookup_query);
  } else if (src == "get" || src == "post") {
    found = parts_.lookups->http(snap, faq, t.lookup_query);
  } else {
    found.reply = parts_.lookups->api_reply(faq, t.lookup_query, t.api_error_msg);
    // The API answer carries no flag: it failed when it shows the error text.
    found.found = found.reply.find(t.api_error_msg) == std::string::npos;
    found.raw = found.reply;
  }

  // Counting, charging and building the answer happen in one transaction, so a
  // charge never stands without the answer it paid for: when building fails the
  // transaction is undone with the charge in it.
  ReplyResult out;
  bool answered = false;
  try {
    run_tx([&](Json& d) {
      const Json& cd = d;
      bump_stat(d, "replies");
      std::string text = found.reply;
      if (cost != 0 && found.found) {
        const std::string word = to_lower(trim(rule_field(faq, "credit_match")));
        const bool charge = word.empty() || to_lower(found.raw).find(word) != std::string::npos ||
                            to_lower(found.reply).find(word) != std::string::npos;
        if (charge) {
          const std::string reason =
              rule_field(faq, "question") + ": " + cut_chars(t.lookup_query.value_or(""), 60);
          if (std::optional<std::int64_t> left = credit_change(d, t.jid, -cost, reason)) {
            const std::string used =
                trim(fill(setting_text(cd, "credit_used_msg"),
                          {FillArg("cost", Json(cost)), FillArg("credits", Json(*left)),
                           FillArg("label", Json(credit_label(cd)))}));
            if (!used.empty()) text += "\n\n" + used;
          }
        }
      }
      Actions acts = parts_.menus->answer_actions(t.jid, faq, text, t.delay);
      out =
          reply(t.mark_read, parts_.cart->order_offer(cd, t.jid, faq, std::move(acts), t.channel));
      answered = true;
    });
  } catch (const std::exception& e) {
    if (!answered) throw;
    // Only the save failed: the charge is held in memory and reaches the file with
    // the next save, so the customer still gets what was paid for.
    add_log("bot", std::string("Lookup answered although the save failed: ") + e.what(), "error");
  }
  return out;
}

}  // namespace qv
