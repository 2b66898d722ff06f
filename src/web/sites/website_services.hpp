#pragma once
// The website's switch services and the public link's services, for the current
// account. The window and the admin panel call the same functions.
#include <chrono>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

// Switches the website on and starts it. (true, m_web_started), or (true, "")
// when it already ran. A start failure (bad web_port) throws; the switch stays on.
SvcResult svc_website_start();
// Stops the public link and the website and switches it off.
SvcResult svc_website_stop();
// Stops and starts the website (a new web_port takes effect); a running or
// starting public link follows it to the new port. Throws when the start fails.
// Not ok, saying what did not happen, when the stored port was busy (the
// website then runs on another one) or the public link did not come back.
SvcResult svc_website_restart();

// What svc_tunnel_start answers; `prompt` ({need_name, base[, name]}) when the
// user has to choose a website name and call again with it.
struct TunnelStartResult {
  bool ok = false;
  std::string message;
  std::optional<Json> prompt;
};
// A stopped name in the service's last answer is asked about again when that answer
// is older than this.
inline constexpr std::chrono::milliseconds SITE_NAME_STOP_RECHECK{std::chrono::minutes(1)};
TunnelStartResult svc_tunnel_start(const Json& name = Json());
SvcResult svc_tunnel_stop();

}  // namespace qv
