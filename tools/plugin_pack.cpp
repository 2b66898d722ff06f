// Builds the project's plug-in packages and their static index, and puts a
// plug-in in place in a data folder from that index (the install step of
// scripts/run, so a new server draws QR codes before any index is reachable).
//
//   plugin_pack index <plugins folder> <index folder>
//   plugin_pack place <index folder> <plugin> <data folder>
#include "components/plugin_pack.hpp"

#include <iostream>
#include <stdexcept>

#include "base/digest.hpp"
#include "base/fileio.hpp"
#include "base/json.hpp"
#include "base/plugins.hpp"
#include "components/installers.hpp"
#include "components/pylib_installer.hpp"

namespace fs = std::filesystem;

namespace {

// Places `plugin` from the index folder unless the same packages are in place.
int place(const fs::path& index, const std::string& plugin, const fs::path& data) {
  std::vector<qv::LocalPackage> packages;
  std::vector<std::pair<std::string, std::string>> versions;
  for (const std::string& root : qv::plugin_roots(plugin)) {
    qv::Json page =
        qv::Json::parse(qv::read_whole_file(index / "simple" / qv::pkg_norm(root) / "index.html"));
    const qv::Json& file = page.at("files").at(0);
    const std::string name = file.at("filename").get<std::string>();
    const fs::path path = index / "files" / name;
    // The same check as a download: the file must be the one the page names.
    if (qv::sha256_hex(qv::read_whole_file(path)) !=
        file.at("hashes").at("sha256").get<std::string>())
      throw std::runtime_error("checksum mismatch (download damaged): " + name);
    std::string version = name.substr(name.find('-') + 1);
    version = version.substr(0, version.find('-'));
    packages.push_back({root, version, path});
    versions.emplace_back(root, version);
  }
  if (packages.empty()) throw std::runtime_error("no such plug-in: " + plugin);
  qv::PyLibInstaller installer;
  installer.pylib_dir = data / "pylib" / qv::pylib_tag();
  const fs::path marker = installer.pylib_dir / plugin / ".qel-plugin.json";
  std::error_code ec;
  if (fs::is_regular_file(marker, ec)) {
    qv::Json have = qv::Json::parse(qv::read_whole_file(marker), nullptr, false);
    qv::Json want = qv::Json::object();
    for (const auto& [n, v] : versions) want[n] = v;
    if (!have.is_discarded() && have.is_object() && have.value("packages", qv::Json()) == want) {
      std::cout << "Plug-in " << plugin << " is in place\n";
      return 0;
    }
  }
  installer.install_files(plugin, packages);
  std::cout << "Plug-in " << plugin << " placed in " << (installer.pylib_dir / plugin).string()
            << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "index" && argc == 4) {
      for (const auto& f : qv::write_plugin_index(argv[2], argv[3]))
        std::cout << f.string() << "\n";
      return 0;
    }
    if (cmd == "place" && argc == 5) return place(argv[2], argv[3], argv[4]);
    std::cerr << "usage: plugin_pack index <plugins folder> <index folder>\n"
                 "       plugin_pack place <index folder> <plugin> <data folder>\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "plugin_pack: " << e.what() << "\n";
    return 1;
  }
}
