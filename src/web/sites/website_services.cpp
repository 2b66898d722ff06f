#include "web/sites/website_services.hpp"

#include "accounts/account.hpp"
#include "base/log.hpp"
#include "base/values.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"
#include "web/front/tunnel.hpp"
#include "web/sites/site_names.hpp"
#include "web/sites/website.hpp"

namespace qv {

namespace {

void set_switch(bool on) {
  DB().tx([on](Json& d) { d["settings"]["web_enabled"] = on; });
}

}  // namespace

SvcResult svc_website_start() {
  set_switch(true);
  SvcResult r = WEBSITE().start();
  log_activity("Website turned on");
  return r;
}

SvcResult svc_website_stop() {
  (void)TUNNEL().stop();
  set_switch(false);
  (void)WEBSITE().stop();
  log_activity("Website turned off");
  return {true, tr("m_web_stopped")};
}

SvcResult svc_website_restart() {
  std::string state = TUNNEL().state();
  bool follow = state == "running" || state == "starting";
  (void)TUNNEL().stop();
  (void)WEBSITE().stop();
  SvcResult r = WEBSITE().start();
  if (follow) {
    SvcResult link = TUNNEL().start(WEBSITE().port());
    if (!link.ok) return link;
  }
  // The start falls back to a free port when the stored one is taken.
  const auto wanted =
      clamp_int(DB().read([](const Json& d) { return setting(d, "web_port"); }), 0, 0, 65535);
  if (wanted != 0 && wanted != WEBSITE().port())
    return {false, tr("m_web_port_busy",
                      {{"p", std::to_string(wanted)}, {"n", std::to_string(WEBSITE().port())}})};
  return {r.ok, ""};
}

TunnelStartResult svc_tunnel_start(const Json& name) {
  if (!WEBSITE().running()) (void)svc_website_start();
  Account& acc = current_full_account();
  SiteNameService& names = SITE_NAMES();
  if (!sub_ready(&acc)) (void)names.sub_call("sub_get", acc);
  if (!sub_ready(&acc)) {
    if (!names.sub_enabled()) return {false, tr("m_sub_off"), std::nullopt};
    std::string nm = clean_site_name(name);
    if (nm.empty())
      return {false, tr("m_sub_need_name"), Json{{"need_name", true}, {"base", names.sub_base()}}};
    SvcResult claim = names.sub_call("sub_claim", acc, Json{{"name", nm}});
    if (!claim.ok)
      return {false, claim.message,
              Json{{"need_name", true}, {"base", names.sub_base()}, {"name", nm}}};
    std::string host =
        acc.db().read([](const Json& d) { return text_or_empty(setting(d, "web_sub_host")); });
    log_activity("Website name made: " + host);
  }
  // A name the seller stopped may have been enabled again since: a stop older than a
  // minute is asked about anew instead of refusing from memory.
  if (auto info = names.sub_info(acc.id()); info &&
                                            text_is(member_or_null(*info, "status"), "disabled") &&
                                            names.older_than(SITE_NAME_STOP_RECHECK))
    (void)names.sub_call("sub_get", acc);
  if (!cloudflared_path()) {
    // Fetched only now that the owner asked for the link; it starts once it is there.
    fetch_cloudflared_then([] { (void)TUNNEL().start(WEBSITE().port()); });
    return {true, tr("m_install_started_generic"), std::nullopt};
  }
  SvcResult r = TUNNEL().start(WEBSITE().port());
  return {r.ok, r.message, std::nullopt};
}

SvcResult svc_tunnel_stop() { return TUNNEL().stop(); }

}  // namespace qv
