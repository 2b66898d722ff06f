/*
 * Checks how the plugin folder is named, cleaned and searched. Activating a folder removes its
 * leftovers and sets up state that the later search and lookup calls read without being given the
 * folder again, so activation has to come first.
 */
#include "core/plugins.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

TEST(Plugins, TagNamesInterfaceAndPlatform) {
  std::string tag = qv::pylib_tag();
  EXPECT_EQ(tag.rfind("cp310-linux_", 0), 0u) << tag;
  // Index 5 holds the hyphen after cp310, so searching from 6 proves the tag has no second one.
  EXPECT_EQ(tag.find('-', 6), std::string::npos);
}

TEST(Plugins, LeftoversAreRemovedAndTheRestSearchedLastNameFirst) {
  qvtest::TempDir tmp;
  auto dir = tmp / "pylib";
  // x.older is the near miss: it contains ".old" but does not end there, so it must survive.
  for (auto n : {"mysql", "qrcode.tmp", "voice", "voice.old-1700000000", "x.old", "x.older"})
    std::filesystem::create_directories(dir / n);
  qvtest::write_file(dir / "notes.txt", "keep");
  qv::pylib_activate(dir);
  EXPECT_FALSE(std::filesystem::exists(dir / "qrcode.tmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "voice.old-1700000000"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x.old"));
  EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));
  auto path = qv::plugin_search_path();
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path[0], dir / "x.older");
  EXPECT_EQ(path[1], dir / "voice");
  EXPECT_EQ(path[2], dir / "mysql");
  // Only known names are ever looked up.
  qvtest::write_file(dir / "voice" / "libvoice.so", "");
  qvtest::write_file(dir / "voice" / "libevil.so", "");
  EXPECT_EQ(qv::find_plugin("voice"), dir / "voice" / "libvoice.so");
  EXPECT_TRUE(qv::find_plugin("evil").empty());
}

TEST(Plugins, MissingFolderIsNormal) {
  qvtest::TempDir tmp;
  EXPECT_NO_THROW(qv::pylib_activate(tmp / "nothing"));
}
