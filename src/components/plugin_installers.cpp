// The plug-in components: their packages come from the project's package index
// through PyLibInstaller; the job shows the installer's progress.
#include <stdexcept>

#include "base/log.hpp"
#include "base/plugins.hpp"
#include "base/unicode.hpp"
#include "components/installers.hpp"
#include "components/pylib_installer.hpp"
#include "rules/mysql_service.hpp"
#include "text/strings.hpp"

namespace qv {

const std::vector<std::string>& plugin_roots(std::string_view key) {
  static const std::vector<std::string> qr{"qrcode"}, mysql{"PyMySQL"}, voice{"faster-whisper"},
      none;
  if (key == "qrcode") return qr;
  if (key == "mysql") return mysql;
  if (key == "voice") return voice;
  return none;
}

bool install_plugin_packages(ComponentManager& c, const std::string& key) {
  const auto& roots = plugin_roots(key);
  auto report = [&c, key](int pct, const std::string& text) {
    c.update_job(key, {.progress = pct, .text = cut_chars(text, 60)});
  };
  std::string joined;
  for (const auto& r : roots) joined += (joined.empty() ? "" : ", ") + r;
  add_log("installer", "Downloading plugin libraries: " + joined + " ...");
  PyLibInstaller installer(report);
  auto versions = installer.install(key, roots);
  std::string done;
  for (const auto& [name, ver] : versions) done += (done.empty() ? "" : ", ") + name + " " + ver;
  add_log("installer", "Installed: " + done);
  return true;
}

void install_qrcode(ComponentManager& c) {
  c.update_job("qrcode", {.progress = -1, .text = tr("prog_installing")});
  install_plugin_packages(c, "qrcode");
  try {
    set_qrcode_handle(plugin_load("qrcode"));
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("still not importable: ") + e.what());
  }
}

void use_plugin_mysql_driver() {
  MySQLService::set_driver_check([] { return plugin_find("pymysql").has_value(); });
  MySQLService::set_driver_loader([] { plugin_load("pymysql"); });
}

void install_mysql(ComponentManager& c) {
  c.update_job("mysql", {.progress = -1, .text = tr("prog_installing")});
  install_plugin_packages(c, "mysql");
}

}  // namespace qv
