#include "bot/answers/live_lookup.hpp"

#include <exception>
#include <utility>

#include "base/json_path.hpp"
#include "base/log.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/settings_lookup.hpp"
#include "rules/mysql_service.hpp"
#include "rules/rule_tree.hpp"

namespace qv {

namespace {

struct TooDeep {};

// The reply as JSON, or nullopt when it is none (or nested beyond reason: what
// an outside server sends must not drive a recursion without bound).
std::optional<Json> parse_reply(const std::string& text) {
  Json::parser_callback_t guard = [](int depth, Json::parse_event_t, Json&) {
    if (depth > API_JSON_DEPTH) throw TooDeep{};
    return true;
  };
  try {
    Json v = Json::parse(text, guard, false);
    if (v.is_discarded()) return std::nullopt;
    return v;
  } catch (const TooDeep&) {
    return std::nullopt;
  }
}

// The one value a reply gives for the rule, if any.
std::optional<std::string> reply_value(const std::string& text, const std::string& json_key) {
  if (std::optional<Json> payload = parse_reply(text)) {
    if (!json_key.empty()) return format_api_value(resolve_json_path(*payload, json_key));
    if (payload->is_object() || payload->is_array()) return std::nullopt;
    return format_api_value(*payload);
  }
  if (!json_key.empty()) return std::nullopt;
  std::string plain = cut_chars(trim(text), API_VALUE_CHARS);
  if (plain.empty()) return std::nullopt;
  return plain;
}

// The HTTP rule client fills "{query}" in an address itself. Each "{query}" still
// in ours is written "{{query}query}", which its one filling pass with the empty
// value turns back into "{query}": the address goes out exactly as built here.
std::string keep_placeholders(const std::string& url) {
  return fill(url, {{"query", "{{query}query}"}});
}

std::string failure_text(const std::string& answer, const std::string& api_error_msg) {
  return trim(trim(fill(answer, {{"result", ""}})) + "\n\n" + api_error_msg);
}

}  // namespace

HttpRuleLimits api_lookup_limits() {
  HttpRuleLimits limits;
  limits.timeout = std::chrono::milliseconds(12000);
  limits.max_body = 2000000;
  limits.max_redirects = 10;
  return limits;
}

ApiLookup::ApiLookup(HttpRuleLimits limits) : client_(std::move(limits)) {}

std::string ApiLookup::reply(const Json& faq, const std::optional<std::string>& query,
                             const std::string& api_error_msg) const {
  const std::string answer = rule_field(faq, "answer");
  const std::string json_key = rule_field(faq, "json_key");
  std::string url = rule_field(faq, "target_url");
  if (query) url = fill(url, {{"query", url_quote(*query)}});

  std::optional<std::string> value;
  try {
    const Json request{{"source", "get"}, {"target_url", keep_placeholders(url)}};
    value = reply_value(client_.fetch(request, std::nullopt).text, json_key);
  } catch (const std::exception& e) {
    add_log("bot", "API error for rule '" + rule_field(faq, "question") + "': " + e.what(), "warn");
    return failure_text(answer, api_error_msg);
  }

  if (!value) {
    // A path that finds nothing is a failed lookup; a reply with nothing to show
    // for a rule without a path leaves the answer alone.
    if (!json_key.empty()) return failure_text(answer, api_error_msg);
    return fill(answer, {{"result", ""}});
  }
  if (answer.find("{result}") != std::string::npos) return fill(answer, {{"result", *value}});
  return trim(answer + "\n\n*Live Result:* " + *value);
}

BotLiveLookups::BotLiveLookups(HttpRuleClient* http, HttpRuleLimits api_limits)
    : http_(http), api_(std::move(api_limits)) {}

RuleLookup BotLiveLookups::mysql(const Json& snapshot, const Json& faq,
                                 const std::optional<std::string>& value) {
  return MYSQL().rule_result(snapshot, faq, value);
}

RuleLookup BotLiveLookups::http(const Json& snapshot, const Json& faq,
                                const std::optional<std::string>& value) {
  return (http_ ? *http_ : HTTP_RULES()).rule_result(snapshot, faq, value);
}

std::string BotLiveLookups::api_reply(const Json& faq, const std::optional<std::string>& query,
                                      const std::string& api_error_msg) {
  return api_.reply(faq, query, api_error_msg);
}

}  // namespace qv
