// The program's own QR plug-in: made from the sources compiled in, the same bytes
// as the build's index, and put in place only where none is installed.
#include <gtest/gtest.h>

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

}  // namespace
