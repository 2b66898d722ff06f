#pragma once
// What the Overview and Connection pages show, worked out from copies of the
// records they read (resource sample, dashboard summary, engine status, job
// records, website status, account list) without any widget: the pages only
// copy these texts, tones and switches onto their labels and buttons.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "components/component_status.hpp"
#include "components/components.hpp"
#include "components/resources.hpp"
#include "engine/engine_manager.hpp"

namespace qv {

// ---- Overview ---------------------------------------------------------------

struct UsageTexts {
  std::string ram, ram_caption, cpu, cpu_caption, disk, disk_caption;
};
UsageTexts usage_texts(const ResourceSnapshot& u);

inline constexpr std::array<const char*, 8> TILE_KEYS = {
    "members", "incoming", "replies", "reg_today", "rules", "pending", "spam", "blocked"};

struct DashboardView {
  std::array<long long, 8> values{};  // in TILE_KEYS order
  std::string spam_tone;              // "bad" while spam_24h is above 0, else ""
  std::string pending_tone;           // "wait" while pending is above 0, else ""
  Json week = Json::array();          // the summary's days, "Today" in the interface language
  std::vector<std::string> recent;    // member lines, or the one empty-list text
};
DashboardView dashboard_view(const Json& d);
// "number   name   (registered_at)"; a missing field is empty.
std::string member_line(const Json& m);

// ---- Connection: card and QR panel -------------------------------------------

// The QR panel's message when no code is drawn; empty when the code is drawn.
std::string qr_message(const EngineStatus& e, bool has_matrix);

// ---- Connection: components --------------------------------------------------

struct ComponentRowView {
  Toned status;
  bool bar_visible = false;
  int bar_max = 100;  // 0: the moving busy bar
  int bar_value = 0;
  std::optional<std::string> note;  // a new note text; none leaves the note as it is
  std::string button;               // "Install" or "Reinstall"
  bool button_enabled = false;
};
// `installed`: the row counts as installed (node: a Node.js the engine runs on, else the
// manager's check); `failure`: why its last job failed, when known; `present_at_end`:
// whether it was there when that job ended.
ComponentRowView component_row(std::string_view key, const ComponentFacts& f,
                               const ComponentJob& job, bool installed, bool any_busy,
                               const std::string& failure = {}, bool present_at_end = false);
Toned session_view(bool has_session);

// ---- Connection: website group ------------------------------------------------

struct WebsiteView {
  Toned server;
  std::string web_button;
  std::string local;
  bool local_open = false;
  Toned pub;
  std::string tunnel_button;
  bool tunnel_enabled = false;
  Toned sub;
  std::string sub_button;
  bool sub_enabled = false;
  bool pub_buttons = false;  // Copy and Open of the public line
  Toned admin;
  bool admin_open = false;
  std::string domain_info;
  std::optional<std::string> domain_field;  // what an empty, unfocused field takes
};
// `status`: the website status record; `domain`: the custom-domain state (null or
// empty when there is none).
WebsiteView website_view(const Json& status, const Json& domain);

// ---- Connection: actions -------------------------------------------------------

// A background result as a service pair: a failure map {status: "error", message}
// becomes (false, message); [ok, message, ...] as it is.
std::pair<bool, std::string> result_pair(const Json& r);
// The third element of a tunnel start's result when it is a map, else {}.
Json result_extra(const Json& r);
// Only http and https addresses are ever handed to the browser.
bool openable_url(const std::string& url);
// The name hint's base: "..." when the service gave none.
std::string name_base(const Json& base);

// ---- Connection: numbers --------------------------------------------------------

struct AccountRowView {
  std::string id;
  std::string name;  // "▶ " in front for the shown account
  std::string number;
  Toned state;
  std::string website;
};
// "+" and the id up to its first ":" and "@"; "-" without an id.
std::string own_number(const Json& me);
AccountRowView account_row(const std::string& id, const std::string& name, bool shown,
                           const EngineStatus& e, std::optional<std::string> local_url);

}  // namespace qv
