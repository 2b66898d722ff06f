#pragma once
// The client of the website-name service: each account's public website name and
// tunnel token, the vendor's notices and the custom-domain request. The service's
// last answer lives in memory only; names and tokens go into the accounts'
// settings (the token hidden) and nowhere else.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "accounts/account.hpp"
#include "base/clock.hpp"
#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

// Sends one request object; the answer object, or nothing when the service
// cannot be reached or refuses the request as a whole.
using SiteNameTransport = std::function<std::optional<Json>(const Json& request)>;

// The service address: QV_SITE_NAME_SERVICE, else the app setting
// "site_name_service"; "" when neither is set (no requests are made).
std::string site_name_service_address();

// The real transport: an HTTPS POST of the request as JSON to the address (http
// only to a loopback host), TLS verified, bounded in time and size; an answer
// counts only with a 2xx status and a JSON object body.
std::optional<Json> post_site_name_request(const Json& request);
// The real transport's time limit (no data for this long) and answer size cap.
void set_site_name_limits(std::chrono::milliseconds timeout, std::size_t max_body);

class SiteNameService {
 public:
  SiteNameService();

  // ---- reads of the last answer
  Json payload() const;
  bool sub_enabled() const;
  std::string sub_base() const;
  std::optional<Json> sub_info(const std::string& acc_id) const;
  // [{id, title, body, level, time}] for "software" or "panel".
  Json notices(const std::string& where) const;
  // The custom-domain state: a copy of the stored "domain" when it is a map.
  std::optional<Json> domain() const;
  // True when the last answer is older than `age` by the business clock, or there is none.
  bool older_than(std::chrono::milliseconds age) const;

  // ---- requests
  SvcResult sub_call(const std::string& action, Account& acc, const Json& extra = Json::object());
  SvcResult request_domain(const Json& domain);
  void apply_subdomains(const Json& data);
  Json subdomain_report() const;

  // Replaces how requests travel (tests); nullptr restores the real one.
  void set_transport(SiteNameTransport t);
  void reset();  // forgets the last answer (tests)

 private:
  std::optional<Json> send(const std::string& action, const Json& fields);

  mutable std::recursive_mutex mu_;
  Json payload_ = Json::object();
  std::optional<SysTime> answered_at_;  // when payload_ last came from the service
  SiteNameTransport transport_;
};

SiteNameService& SITE_NAMES();

// The account's website-name view {enabled, base, host, status, rename_allowed,
// request}; the current account when `acc` is null.
Json sub_view(Account* acc = nullptr);
// Whether the account has both its website name and its tunnel token.
bool sub_ready(Account* acc = nullptr);

// The owner's services on the current account's name.
SvcResult svc_sub_rename(const Json& name);
SvcResult svc_sub_request(const Json& name, const Json& note = Json());

// A name as the service takes it: text, trimmed, lower-cased, first 40 characters.
std::string clean_site_name(const Json& name);

// The installation's id for the service: made once, kept owner-only in .sys.
std::string installation_id();

// Installs the notices feed into the app settings and, when a service address is
// set, fetches the names and notices once in a background thread.
void site_names_at_start();

}  // namespace qv
