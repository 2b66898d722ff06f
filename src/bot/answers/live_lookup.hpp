#pragma once
// Live answers of rules. A rule of source "api" fetches its address with GET (the
// customer's value percent-encoded into every "{query}") and fills its answer
// with the reply or with one value found in a JSON reply; it never fails: a
// failed request gives the answer followed by the account's API error text and
// one warning in the log. Rules of the sources "get" and "post" go through the
// HTTP rule client as they are.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "bot/chain/neighbours.hpp"
#include "rules/http_rules.hpp"

namespace qv {

// What one API lookup may cost: 12 s for connecting and for each wait for data,
// 2,000,000 bytes of reply read, 10 redirects followed.
HttpRuleLimits api_lookup_limits();

// Longest value taken from a reply, in characters.
inline constexpr std::size_t API_VALUE_CHARS = 1500;
// JSON replies nested deeper than this are read as text.
inline constexpr int API_JSON_DEPTH = 200;

class ApiLookup {
 public:
  explicit ApiLookup(HttpRuleLimits limits = api_lookup_limits());

  // The customer's answer for rule `faq` (fields answer, target_url, json_key,
  // question) and value `query` (none: "{query}" is sent as written). Stateless;
  // any number of chats may call it at once.
  std::string reply(const Json& faq, const std::optional<std::string>& query,
                    const std::string& api_error_msg) const;

 private:
  HttpRuleClient client_;
};

// The chain's live lookups: "api" rules through ApiLookup, "get"/"post" rules
// through the program's HTTP rule client, MySQL rules through the program's
// MySQL service.
class BotLiveLookups : public LiveLookups {
 public:
  explicit BotLiveLookups(HttpRuleClient* http = nullptr,
                          HttpRuleLimits api_limits = api_lookup_limits());

  RuleLookup mysql(const Json& snapshot, const Json& faq,
                   const std::optional<std::string>& value) override;
  RuleLookup http(const Json& snapshot, const Json& faq,
                  const std::optional<std::string>& value) override;
  std::string api_reply(const Json& faq, const std::optional<std::string>& query,
                        const std::string& api_error_msg) override;

 private:
  HttpRuleClient* http_;  // nullptr: HTTP_RULES()
  ApiLookup api_;
};

}  // namespace qv
