#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "components/components.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "support/test_support.hpp"

namespace {

// PATH pointed at an empty folder: no Node.js, npm or tunnel client to find.
class NoToolsOnPath : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::init_program_paths(tmp.path() / "quelvane");
    const char* p = std::getenv("PATH");
    old_path = p ? p : "";
    std::filesystem::create_directories(tmp / "empty");
    setenv("PATH", (tmp / "empty").c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path.c_str(), 1); }

  std::vector<std::string> installer_lines(std::int64_t after) {
    std::vector<std::string> out;
    for (const char* kind : {"system", "error"})
      for (const auto& e : qv::log_book().entries_after(kind, after))
        if (e.source == "installer") out.push_back(e.level + " " + e.message);
    std::sort(out.begin(), out.end());
    return out;
  }

  qvtest::TempDir tmp;
  std::string old_path;
};

}  // namespace

TEST_F(NoToolsOnPath, InstalledChecks) {
  auto& c = qv::COMPONENTS();
  EXPECT_FALSE(c.installed("node"));
  EXPECT_FALSE(c.installed("engine"));
  EXPECT_FALSE(c.installed("cloudflared"));
  EXPECT_TRUE(c.installed("qrcode"));
  EXPECT_FALSE(c.installed("nonsense"));
  qvtest::write_file(tmp / "bin" / "cloudflared", "");
  EXPECT_TRUE(c.installed("cloudflared"));
}

TEST_F(NoToolsOnPath, ServerInstallSkipsEnginePackagesWithoutNodeAndReportsRefusals) {
  std::int64_t before = 0;
  for (const char* kind : {"system", "error"})
    for (const auto& e : qv::log_book().entries_after(kind, 0)) before = std::max(before, e.id);
  qv::server_auto_install(0.0, 3);
  auto lines = installer_lines(before);
  std::vector<std::string> want = {
      "info Server mode: installing cloudflared...",
      "info Server mode: installing node...",
      "warn cloudflared: Automatic download of cloudflared is not available in this build",
      "warn node: Automatic download of node is not available in this build",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(qv::COMPONENTS().any_busy());
}
