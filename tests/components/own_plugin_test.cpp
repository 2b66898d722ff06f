// The program's own QR plug-in: made from the sources compiled in, the same bytes
// as the build's index, and put in place only where none is installed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/paths.hpp"
#include "base/plugins.hpp"
#include "components/installer_fixture.hpp"
#include "components/plugin_pack.hpp"

namespace {

namespace fs = std::filesystem;

class OwnPlugin : public qvtest::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    qv::plugin_runtime_reset_for_tests();
  }
  void TearDown() override {
    InstallerTest::TearDown();
    qv::plugin_runtime_reset_for_tests();
  }
};

TEST_F(OwnPlugin, TheProgramsQrPackageIsTheOneTheBuildsIndexHolds) {
  const qv::PluginPackage pkg = qv::own_plugin_package("qrcode");
  EXPECT_EQ(pkg.name, "qrcode-1.0.0-py3-none-any.whl");
  EXPECT_EQ(pkg.wheel, qvtest::read_file(fs::path(QV_PLUGIN_INDEX_DIR) / "files" / pkg.name));
  EXPECT_THROW(qv::own_plugin_package("no-such-project"), std::runtime_error);
}

TEST_F(OwnPlugin, IsPlacedWhereNoneIsInstalledAndLoads) {
  const fs::path folder = qv::paths().PYLIB_DIR / "qrcode";
  ASSERT_TRUE(qv::place_own_plugin("qrcode"));
  qv::Json marker = qv::Json::parse(qvtest::read_file(folder / ".qel-plugin.json"));
  EXPECT_EQ(marker["packages"], (qv::Json{{"qrcode", "1.0.0"}}));
  EXPECT_NO_THROW((void)qv::plugin_load("qrcode"));
  // An installed copy, whatever its version, is left as it is.
  const std::string before = qvtest::read_file(folder / ".qel-plugin.json");
  EXPECT_FALSE(qv::place_own_plugin("qrcode"));
  EXPECT_EQ(qvtest::read_file(folder / ".qel-plugin.json"), before);
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(folder.parent_path())) entries += e.exists();
  EXPECT_EQ(entries, 1u);  // nothing moved aside, no temporary folder left
}

// The data folder holds customers' data and the owner's keys: what a plug-in puts
// there is private like the rest, whatever the process's umask lets through.
TEST_F(OwnPlugin, EveryFolderAndFileItPlacesIsPrivate) {
  const mode_t was = ::umask(022);
  const fs::path pylib = qv::paths().PYLIB_DIR.parent_path();
  bool placed = false;
  try {
    placed = qv::place_own_plugin("qrcode");
  } catch (...) {
    ::umask(was);
    throw;
  }
  ::umask(was);
  ASSERT_TRUE(placed);
  std::vector<fs::path> all{pylib};
  for (const auto& e : fs::recursive_directory_iterator(pylib)) all.push_back(e.path());
  std::size_t dirs = 0, files = 0;
  for (const auto& p : all) {
    const auto st = fs::symlink_status(p);
    const bool dir = st.type() == fs::file_type::directory;
    (dir ? dirs : files) += 1;
    EXPECT_EQ(static_cast<unsigned>(st.permissions()) & 077u, 0u)
        << std::oct << static_cast<unsigned>(st.permissions()) << " "
        << fs::relative(p, pylib.parent_path()).string();
  }
  EXPECT_GE(dirs, 4u);  // pylib, its interpreter folder, the plug-in, its package
  EXPECT_GE(files, 2u);
}

}  // namespace
