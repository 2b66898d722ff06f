#pragma once
// Answers a "get" or "post" rule from the owner's own HTTP API: builds the request
// with the customer's value in every "{query}" (encoded for its place), sends it,
// and turns the answer into the customer's reply. Stateless and thread-safe.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "net/http_client.hpp"

namespace qv {

// The server's final answer had a status outside 200-299.
class HttpStatusError : public std::runtime_error {
 public:
  explicit HttpStatusError(int status);
  int status() const { return status_; }

 private:
  int status_;
};

struct HttpRuleRequest {
  std::string url;
  HttpHeaders headers;
  std::optional<std::string> body;  // none: the request has no body
};

struct HttpRuleAnswer {
  int status = 0;    // 200-299
  std::string text;  // the body decoded by its charset
};

struct RuleLookup {
  std::string reply;
  bool found = false;
  std::string raw;  // the answer as decoded text; empty when the request failed
};

// Any other request failure is an HttpFailure (net/http_client.hpp). An answer
// longer than max_body is cut there and the rest dropped.
struct HttpRuleLimits : HttpLimits {
  int max_redirects = 10;
  // Tests: which addresses count as internal (empty: internal_address).
  std::function<bool(const std::string&)> internal;
  // Tests: the numeric addresses a host name has (empty: the system's resolver).
  std::function<std::vector<std::string>(const std::string& host)> resolve;
};

// A loopback, link-local, private (RFC 1918, unique local, shared 100.64/10),
// benchmarking (198.18/15), multicast, reserved or unspecified address, in numeric
// form; an IPv6 form that carries an IPv4 address (mapped, compatible, NAT64,
// 6to4) is judged by that IPv4 address.
// Text that is no address counts as internal.
bool internal_address(const std::string& ip);

class HttpRuleClient {
 public:
  explicit HttpRuleClient(HttpRuleLimits limits = {});

  // The request of a rule for the customer's value (none reads as empty).
  // Throws HttpFailure for a value or header that cannot be sent.
  HttpRuleRequest build(const Json& faq, const std::optional<std::string>& value) const;

  // Sends the rule's request and follows redirects. Throws HttpStatusError or
  // HttpFailure; nothing is retried.
  HttpRuleAnswer fetch(const Json& faq, const std::optional<std::string>& value) const;

  // The customer's reply for the rule. `d` is a snapshot of the account document,
  // read only for two bot texts. A failed request is logged and becomes a reply.
  RuleLookup rule_result(const Json& d, const Json& faq,
                         const std::optional<std::string>& value) const;

  const HttpRuleLimits& limits() const { return limits_; }

 private:
  HttpRuleLimits limits_;
};

// The one client of the program (made on first use, never destroyed).
HttpRuleClient& HTTP_RULES();

// An HTML answer as plain text; any other text only trimmed.
std::string html_to_text(std::string_view text);

// Encoders for the places "{query}" may stand in.
std::string url_quote(std::string_view v);           // RFC 3986 unreserved kept, %XX upper
std::string form_quote(std::string_view v);          // as url_quote, a blank as "+"
std::string json_string_inside(std::string_view v);  // a JSON string literal without quotes

}  // namespace qv
