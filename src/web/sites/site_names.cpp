#include "web/sites/site_names.hpp"

#include <cstdlib>
#include <map>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/context.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/random.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "net/http_client.hpp"
#include "net/http_download.hpp"
#include "records/secrets.hpp"
#include "records/settings_lookup.hpp"
#include "text/strings.hpp"
#include "web/front/tunnel.hpp"
#include "web/sites/website.hpp"

namespace qv {

namespace {

std::mutex g_limits_mu;
std::chrono::milliseconds g_timeout{15000};
std::size_t g_max_body = 1000000;

Json acc_setting(Account& acc, const char* key) {
  return acc.db().read([key](const Json& d) { return setting(d, key); });
}

// The website's port while it runs, else 0.
int running_port(Account& acc) {
  auto part = acc.part(AccountPart::website);
  if (!part) return 0;
  auto& site = static_cast<WebsitePart&>(*part).site;
  return site.running() ? site.port() : 0;
}

Json notice_item(const Json& n) {
  Json item = Json::object();
  const Json& id = member_or_null(n, "id");
  long long nid = 0;
  if (id.is_number_integer()) {
    nid = id.get<long long>();
  } else if (id.is_number_float()) {
    nid = static_cast<long long>(id.get<double>());
  } else {
    std::string t = trim(text_of(id));
    try {
      std::size_t used = 0;
      nid = std::stoll(t, &used);
      if (used != t.size()) nid = 0;
    } catch (const std::exception&) {
      nid = 0;  // an id that holds no number cannot be remembered as seen
    }
  }
  item["id"] = nid;
  item["title"] = cut_chars(text_or_empty(member_or_null(n, "title")), 160);
  item["body"] = cut_chars(text_or_empty(member_or_null(n, "body")), 4000);
  std::string level = text_or_empty(member_or_null(n, "level"));
  item["level"] = level == "info" || level == "warning" || level == "urgent" ? level : "info";
  item["time"] = text_or_empty(member_or_null(n, "time"));
  return item;
}

}  // namespace

void set_site_name_limits(std::chrono::milliseconds timeout, std::size_t max_body) {
  std::lock_guard lock(g_limits_mu);
  g_timeout = timeout;
  g_max_body = max_body;
}

std::string site_name_service_address() {
  if (const char* env = std::getenv("QV_SITE_NAME_SERVICE"); env && *env) return trim(env);
  if (app_cfg_ready()) return trim(text_or_empty(APP_CFG().get("site_name_service")));
  return {};
}

std::optional<Json> post_site_name_request(const Json& request) {
  std::string address = site_name_service_address();
  if (address.empty() || !download_address_allowed(address)) return std::nullopt;
  HttpLimits limits;
  {
    std::lock_guard lock(g_limits_mu);
    limits.timeout = g_timeout;
    limits.total = g_timeout;
    limits.max_body = g_max_body;
  }
  try {
    HttpReply r =
        http_send("POST", address, {{"Content-Type", "application/json"}}, request.dump(), limits);
    if (r.status < 200 || r.status >= 300 || r.capped) return std::nullopt;
    Json answer = Json::parse(r.body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) return std::nullopt;
    return answer;
  } catch (const std::exception& e) {
    add_log("tunnel", std::string("Website-name service not reachable: ") + e.what(), "warn");
    return std::nullopt;
  }
}

std::string installation_id() {
  static std::mutex mu;
  std::lock_guard lock(mu);
  const auto file = paths().BASE_DIR / ".sys" / "install-id";
  if (auto text = read_file_text(file)) {
    std::string id = trim(*text);
    if (id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) return id;
  }
  std::string id = random_hex(16);
  create_private_dirs(file.parent_path());
  write_file_atomic(file, id + "\n", 0600);
  return id;
}

// ---- the service ------------------------------------------------------------------

SiteNameService::SiteNameService() = default;

SiteNameService& SITE_NAMES() {
  static SiteNameService* s = new SiteNameService();  // request threads may run at exit
  return *s;
}

Json SiteNameService::payload() const {
  std::lock_guard lock(mu_);
  return payload_;
}

bool SiteNameService::sub_enabled() const {
  std::lock_guard lock(mu_);
  const Json& sub = member_or_null(payload_, "sub");
  return sub.is_object() && truthy(member_or_null(sub, "enabled"));
}

std::string SiteNameService::sub_base() const {
  std::lock_guard lock(mu_);
  const Json& sub = member_or_null(payload_, "sub");
  return sub.is_object() ? text_or_empty(member_or_null(sub, "base")) : std::string();
}

std::optional<Json> SiteNameService::sub_info(const std::string& acc_id) const {
  std::lock_guard lock(mu_);
  const Json& subs = member_or_null(payload_, "subdomains");
  if (!subs.is_array()) return std::nullopt;
  for (const auto& e : subs)
    if (e.is_object() && text_of(member_or_null(e, "acc_id")) == acc_id &&
        !member_or_null(e, "acc_id").is_null())
      return e;
  return std::nullopt;
}

Json SiteNameService::notices(const std::string& where) const {
  Json list;
  {
    std::lock_guard lock(mu_);
    list = member_or_null(payload_, "notices");
  }
  Json out = Json::array();
  if (!list.is_array()) return out;
  for (const auto& n : list) {
    if (!n.is_object() || !truthy(member_or_null(n, "id"))) continue;
    const Json& show = member_or_null(n, "show_on");
    std::string on = show.is_null() ? "both" : text_of(show);
    if (on != "both" && on != where) continue;
    out.push_back(notice_item(n));
  }
  return out;
}

std::optional<Json> SiteNameService::domain() const {
  std::lock_guard lock(mu_);
  const Json& d = member_or_null(payload_, "domain");
  if (!d.is_object()) return std::nullopt;
  return d;
}

void SiteNameService::set_transport(SiteNameTransport t) {
  std::lock_guard lock(mu_);
  transport_ = std::move(t);
}

void SiteNameService::reset() {
  std::lock_guard lock(mu_);
  payload_ = Json::object();
  answered_at_.reset();
}

bool SiteNameService::older_than(std::chrono::milliseconds age) const {
  std::lock_guard lock(mu_);
  return !answered_at_ || clock_now() - *answered_at_ > age;
}

Json SiteNameService::subdomain_report() const {
  Json out = Json::array();
  try {
    for (const auto& acc : ACCOUNTS().all()) {
      Json e = Json::object();
      e["acc_id"] = acc->id();
      e["acc_name"] = acc->name();
      e["port"] = running_port(*acc);
      out.push_back(std::move(e));
    }
  } catch (const std::exception&) {
    // the report gives what it has
  }
  return out;
}

std::optional<Json> SiteNameService::send(const std::string& action, const Json& fields) {
  Json req = Json::object();
  req["action"] = action;
  for (const auto& [k, v] : fields.items()) req[k] = v;
  req["subs"] = subdomain_report();
  try {
    req["install_id"] = installation_id();
  } catch (const std::exception&) {
    req["install_id"] = "";
  }
  req["app"] = APP_NAME;
  req["version"] = APP_VERSION;
  SiteNameTransport t;
  {
    std::lock_guard lock(mu_);
    t = transport_;
  }
  try {
    auto answer = t ? t(req) : post_site_name_request(req);
    if (answer && !answer->is_object()) return std::nullopt;
    return answer;
  } catch (const std::exception& e) {
    add_log("tunnel", std::string("Website-name request failed: ") + e.what(), "warn");
    return std::nullopt;
  }
}

SvcResult SiteNameService::sub_call(const std::string& action, Account& acc, const Json& extra) {
  Json fields = Json::object();
  fields["acc_id"] = acc.id();
  fields["acc_name"] = acc.name();
  fields["port"] = running_port(acc);
  if (extra.is_object())
    for (const auto& [k, v] : extra.items()) fields[k] = v;
  auto answer = send(action, fields);
  if (!answer) return {false, tr("m_sub_cf_error")};
  apply_subdomains(*answer);
  Json stored = *answer;
  Json subs = Json::array();
  const Json& given = member_or_null(*answer, "subdomains");
  if (given.is_array())
    for (const auto& e : given)
      if (e.is_object()) {
        Json copy = e;
        copy.erase("token");
        subs.push_back(std::move(copy));
      }
  stored["subdomains"] = std::move(subs);
  {
    std::lock_guard lock(mu_);
    payload_ = std::move(stored);
    answered_at_ = clock_now();
  }
  if (truthy(member_or_null(*answer, "sub_ok"))) return {true, ""};
  std::string code = text_or_empty(member_or_null(*answer, "sub_error"));
  std::string key = "m_sub_" + code;
  if (!code.empty() && STRINGS().contains(key)) return {false, tr(key)};
  const Json& msg = member_or_null(*answer, "sub_message");
  if (!msg.is_null()) return {false, text_or_empty(msg)};
  return {false, code};
}

SvcResult SiteNameService::request_domain(const Json& domain) {
  std::string d = cut_chars(trim(text_or_empty(domain)), 190);
  auto answer = send("domain_request", Json{{"domain", d}});
  if (!answer) return {false, tr("m_sub_cf_error")};
  {
    std::lock_guard lock(mu_);
    payload_ = *answer;
    answered_at_ = clock_now();
  }
  return {truthy(member_or_null(*answer, "request_ok")),
          text_or_empty(member_or_null(*answer, "message"))};
}

void SiteNameService::apply_subdomains(const Json& data) {
  if (!data.is_object()) return;
  const Json& subs = member_or_null(data, "subdomains");
  if (!subs.is_array()) return;
  std::map<std::string, Json> by_acc;
  for (const auto& e : subs)
    if (e.is_object()) by_acc[text_of(member_or_null(e, "acc_id"))] = e;
  for (const auto& acc : ACCOUNTS().all()) {
    try {
      auto it = by_acc.find(acc->id());
      const Json* entry = it == by_acc.end() ? nullptr : &it->second;
      std::string cur_host = text_or_empty(acc_setting(*acc, "web_sub_host"));
      std::string new_host = entry ? text_or_empty(member_or_null(*entry, "host")) : "";
      Json changes = Json::object();
      if (new_host != cur_host) changes["web_sub_host"] = new_host;
      Json stored_token = acc_setting(*acc, "web_sub_token");
      if (!entry) {
        if (!text_or_empty(stored_token).empty()) changes["web_sub_token"] = "";
      } else {
        const Json& tok = member_or_null(*entry, "token");
        std::string plain = text_or_empty(tok);
        if (!plain.empty() && plain != reveal_secret(stored_token))
          changes["web_sub_token"] = hide_secret(Json(plain));
      }
      if (!changes.empty()) {
        acc->db().tx([&](Json& d) {
          for (const auto& [k, v] : changes.items()) d["settings"][k] = v;
        });
        if (changes.contains("web_sub_host")) {
          using_account bind(acc.get());
          add_log("tunnel", "Website name: " + (cur_host.empty() ? "-" : cur_host) + " -> " +
                                (new_host.empty() ? "-" : new_host));
        }
      }
      TunnelManager* tunnel = tunnel_of(*acc);
      if (!tunnel) continue;
      std::string state = tunnel->state();
      bool live = state == "running" || state == "starting";
      std::string status = entry ? text_or_empty(member_or_null(*entry, "status")) : "";
      if (live && status != "active") {
        using_account bind(acc.get());
        std::string name = cur_host.empty() ? new_host : cur_host;
        add_log("tunnel",
                "Website name " + name + " is " + (status.empty() ? "removed" : status) +
                    " at the service: the website goes offline",
                "warn");
        tunnel->stop();
      } else if (!new_host.empty()) {
        tunnel->set_host(new_host);
      }
    } catch (const std::exception& e) {
      using_account bind(acc.get());
      add_log("tunnel", std::string("Website name update failed: ") + e.what(), "error");
    }
  }
}

// ---- the account's view and the owner's services ------------------------------------

Json sub_view(Account* acc) {
  Account& a = acc ? *acc : current_full_account();
  SiteNameService& s = SITE_NAMES();
  Json entry = s.sub_info(a.id()).value_or(Json::object());
  Json v = Json::object();
  v["enabled"] = s.sub_enabled();
  v["base"] = s.sub_base();
  std::string host = text_or_empty(acc_setting(a, "web_sub_host"));
  if (host.empty()) host = text_or_empty(member_or_null(entry, "host"));
  v["host"] = host;
  v["status"] = text_or_empty(member_or_null(entry, "status"));
  v["rename_allowed"] = truthy(member_or_null(entry, "rename_allowed"));
  v["request"] = member_or_null(entry, "request");
  return v;
}

bool sub_ready(Account* acc) {
  Account& a = acc ? *acc : current_full_account();
  return !reveal_secret(acc_setting(a, "web_sub_token")).empty() &&
         !text_or_empty(acc_setting(a, "web_sub_host")).empty();
}

std::string clean_site_name(const Json& name) {
  return cut_chars(to_lower(trim_unicode(text_or_empty(name))), 40);
}

SvcResult svc_sub_rename(const Json& name) {
  Account& acc = current_full_account();
  if (!truthy(sub_view(&acc)["rename_allowed"])) return {false, tr("m_sub_locked")};
  std::string nm = clean_site_name(name);
  SvcResult r = SITE_NAMES().sub_call("sub_claim", acc, Json{{"name", nm}});
  if (!r.ok) return {false, r.message};
  std::string host = text_or_empty(acc_setting(acc, "web_sub_host"));
  log_activity("Website name changed: " + host);
  return {true, tr("m_sub_renamed", {{"h", host}})};
}

SvcResult svc_sub_request(const Json& name, const Json& note) {
  Account& acc = current_full_account();
  if (text_or_empty(acc_setting(acc, "web_sub_host")).empty()) return {false, tr("m_sub_missing")};
  std::string nm = clean_site_name(name);
  if (nm.empty()) return {false, tr("m_sub_bad_name")};
  std::string nt = cut_chars(trim_unicode(text_or_empty(note)), 255);
  SvcResult r = SITE_NAMES().sub_call("sub_request", acc, Json{{"name", nm}, {"note", nt}});
  if (!r.ok) return {false, r.message};
  log_activity("Website name change requested: " + nm);
  return {true, tr("m_sub_requested", {{"n", nm}})};
}

void site_names_at_start() {
  AppConfig::set_notice_feed([](const std::string& where) { return SITE_NAMES().notices(where); });
  if (site_name_service_address().empty()) return;
  spawn(
      [] {
        Account& acc = current_full_account();
        (void)SITE_NAMES().sub_call("sub_get", acc);
      },
      "website names");
}

}  // namespace qv
