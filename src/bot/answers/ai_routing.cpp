/*
 * Routes a customer message to Gemini or to the offline assistant and words the decision for the
 * interface. ai_decide asks ai_key for the opened key; without one, or when the call throws, the
 * offline assistant decides over the same rules. Keys that cannot be opened are remembered in a
 * process-wide set behind a mutex, so that repeated messages do not repeat the log line.
 */
#include "bot/answers/ai_routing.hpp"

#include <exception>
#include <mutex>
#include <set>

#include "base/log.hpp"
#include "base/values.hpp"
#include "bot/answers/gemini_client.hpp"
#include "records/secrets.hpp"
#include "records/settings_lookup.hpp"
#include "shop/complaints.hpp"
#include "text/strings.hpp"

namespace qv {

bool ai_enabled(const Json& d) { return truthy(setting(d, "ai_enabled")); }

namespace {

// Sealed keys already reported as unreadable; a key that opens again ends its spell.
std::mutex& unreadable_mu() {
  // Allocated and not destroyed, so threads still running at process exit can lock it; the set
  // below is kept the same way.
  static auto* m = new std::mutex();
  return *m;
}
std::set<std::string>& unreadable_keys() {
  static auto* s = new std::set<std::string>();
  return *s;
}

}  // namespace

std::optional<std::string> ai_key(const Json& d) {
  const Json stored = setting(d, "gemini_key");
  if (trim(text_or_empty(stored)).empty()) return std::nullopt;
  std::string plain = reveal_secret(stored);
  const bool sealed =
      stored.is_string() && stored.get_ref<const std::string&>().starts_with(SECRET_PREFIX);
  // An empty result counts as a failure only for a sealed key; a key stored in plain form is
  // passed on as it came.
  if (!sealed || !plain.empty()) {
    if (sealed) {
      std::lock_guard lk(unreadable_mu());
      // Forgetting the key here lets a later failure of the same key be logged again.
      unreadable_keys().erase(stored.get_ref<const std::string&>());
    }
    return plain;
  }
  bool first = false;
  {
    std::lock_guard lk(unreadable_mu());
    // insert().second is true only for the caller that added the key, so of several threads at
    // once one logs, and it does so after the lock is released.
    first = unreadable_keys().insert(stored.get_ref<const std::string&>()).second;
  }
  // The start-up line about the lost key file already said it.
  if (first && !lost_key_announced())
    add_log("ai",
            "The stored AI key (setting gemini_key) cannot be opened: its key file is missing or "
            "comes from another computer. Enter the key again in the AI settings; until then "
            "nothing is sent to the AI service",
            "error");
  return std::nullopt;
}

AiDecision ai_decide(const Json& d, const std::string& text) {
  static const Json kNone = Json::array();
  auto it = d.is_object() ? d.find("faqs") : d.end();
  const Json& rules = d.is_object() && it != d.end() && it->is_array() ? *it : kNone;
  const bool complaints_on = complaints_enabled(d);

  const Json engine = setting(d, "ai_engine");
  if (engine.is_string() && engine.get_ref<const std::string&>() == "gemini") {
    try {
      // Without a key this falls through to the offline assistant with no log line here, as ai_key
      // handles that report.
      if (auto key = ai_key(d))
        return GEMINI().decide(text, rules, complaints_on,
                               text_or_empty(setting(d, "gemini_model")), *key);
    } catch (const std::exception& e) {
      add_log("ai",
              std::string("Gemini did not answer (") + e.what() +
                  "); the built-in assistant is used instead",
              "error");
    }
  }
  return OFFLINE_AI().decide(text, rules, complaints_on);
}

namespace {

std::string rule_question(const Json& faqs, int i) {
  // A position outside the list gives an empty question instead of an out-of-range read, for
  // instance when `faqs` is shorter than the one decided on.
  if (!faqs.is_array() || i < 0 || static_cast<std::size_t>(i) >= faqs.size()) return "";
  return text_of(member_or_null(faqs[static_cast<std::size_t>(i)], "question"));
}

}  // namespace

// Positions in a decision count from 0 and the text shown counts from 1, so index 2 is shown as
// rule 3.
std::string ai_verdict(const Json& d, const AiDecision& decision) {
  const Json& faqs = member_or_null(d, "faqs");
  if (decision.action == "rule")
    return tr("ai_res_rule",
              {{"n", decision.index + 1}, {"q", rule_question(faqs, decision.index)}});
  if (decision.action == "suggest") {
    std::string q;
    for (std::size_t k = 0; k < decision.indexes.size(); ++k)
      q += (k ? ", " : "") + rule_question(faqs, decision.indexes[k]);
    return tr("ai_res_suggest", {{"q", q}});
  }
  // The other actions select their text by name: "menu" reads "ai_res_menu", so a new action needs
  // a text under such a key.
  return tr("ai_res_" + decision.action);
}

}  // namespace qv
