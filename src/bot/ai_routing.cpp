/*
 * Chooses between Gemini and the built-in assistant for a customer message; Gemini is asked only
 * when it is the chosen engine and a key is stored, and any standard exception from it leads to
 * the built-in one.
 */
#include "bot/ai_routing.hpp"

#include <exception>

#include "bot/gemini_client.hpp"
#include "core/log.hpp"
#include "core/secrets.hpp"
#include "core/settings_lookup.hpp"
#include "core/values.hpp"
#include "shop/complaints.hpp"

namespace qv {

bool ai_enabled(const Json& d) { return truthy(setting(d, "ai_enabled")); }

AiDecision ai_decide(const Json& d, const std::string& text) {
  static const Json kNone = Json::array();
  // A missing or wrong-typed `faqs` becomes the static empty array, so both deciders receive a
  // list; `rules` is a reference and needs something lasting to refer to.
  auto it = d.is_object() ? d.find("faqs") : d.end();
  const Json& rules = d.is_object() && it != d.end() && it->is_array() ? *it : kNone;
  const bool complaints_on = complaints_enabled(d);

  // The choice is made on the stored form: the key is revealed only to be sent.
  const Json stored_key = setting(d, "gemini_key");
  const Json engine = setting(d, "ai_engine");
  if (engine.is_string() && engine.get_ref<const std::string&>() == "gemini" &&
      !trim(text_or_empty(stored_key)).empty()) {
    try {
      return GEMINI().decide(text, rules, complaints_on, text_or_empty(setting(d, "gemini_model")),
                             reveal_secret(stored_key));
    } catch (const std::exception& e) {
      add_log("ai",
              std::string("Gemini did not answer (") + e.what() +
                  "); the built-in assistant is used instead",
              "error");
    }
  }
  // Reached both when Gemini is not selected and after its failure was logged.
  return OFFLINE_AI().decide(text, rules, complaints_on);
}

}  // namespace qv
