#pragma once
// The installers of the components this area owns. Each runs in the install
// job's thread, reports through ComponentManager::update_job and throws on failure.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/components.hpp"

namespace qv {

void install_node(ComponentManager& c);
void install_engine(ComponentManager& c);
void install_qrcode(ComponentManager& c);
void install_mysql(ComponentManager& c);

// The root requirement lines of a plug-in component ("qrcode", "mysql", "voice").
const std::vector<std::string>& plugin_roots(std::string_view key);
// Installs the plug-in packages of `key`, the job showing the installer's
// progress (texts cut to 60 characters); failures reach the caller.
bool install_plugin_packages(ComponentManager& c, const std::string& key);
// The MySQL driver counts as installed while its plug-in is found, and is loaded
// through the plug-in runtime before a connection is made (set at start-up).
void use_plugin_mysql_driver();

// The Node.js build name for a processor name (compared in lower case), or
// nothing when there is no build for it.
std::optional<std::string> node_arch_for(std::string_view machine);

// The Node.js release site's dist/ folder (ends with "/"); QV_NODE_DIST_URL
// overrides it.
std::string node_dist_url();

// Waits of the Node.js install and the processor name (empty: the system's);
// tests change them.
struct NodeInstallOptions {
  std::chrono::milliseconds index{30000};
  std::chrono::milliseconds download{60000};
  std::string machine = {};
};
void set_node_install_options(NodeInstallOptions t);

// The chosen release's version text from a release index, or nothing. Throws
// std::runtime_error for a record of the wrong shape.
std::optional<std::string> choose_node_release(const Json& index, std::string_view arch);

// How long npm may run for the engine's packages before it is stopped (tests
// shorten it).
inline constexpr std::chrono::minutes ENGINE_NPM_LIMIT{10};
void set_engine_npm_limit(std::chrono::milliseconds limit);

// The progress of the engine install for `n` package folders.
int engine_progress_for(std::int64_t n);

// Whether an npm output line is logged as an error.
bool npm_line_is_error(std::string_view line);

}  // namespace qv
