/*
 * Checks how optional modules are found on disk and loaded: folders go onto a search path, a
 * lookup walks that path through cached listings, and a load reads the manifest of the folder
 * found. Path, listings and loaded modules belong to the whole process, so the runtime tests reset
 * them at the start and at the end.
 */
#include "base/plugins.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

TEST(Plugins, TagNamesInterfaceAndPlatform) {
  std::string tag = qv::pylib_tag();
  EXPECT_EQ(tag.rfind("cp310-linux_", 0), 0u) << tag;
  // "cp310-" fills positions 0 to 5, so the search starts right behind its hyphen: the platform
  // part must not contain another one.
  EXPECT_EQ(tag.find('-', 6), std::string::npos);
}

// Names ending in ".tmp" or ".old", or in ".old-" and a number, count as leftovers. "x.older" only
// looks like one and must survive, which a plain search for ".old" would get wrong.
TEST(Plugins, LeftoversAreRemovedAndTheRestSearchedLastNameFirst) {
  qvtest::TempDir tmp;
  auto dir = tmp / "pylib";
  for (auto n : {"mysql", "qrcode.tmp", "voice", "voice.old-1700000000", "x.old", "x.older"})
    std::filesystem::create_directories(dir / n);
  qvtest::write_file(dir / "notes.txt", "keep");
  qv::pylib_activate(dir);
  EXPECT_FALSE(std::filesystem::exists(dir / "qrcode.tmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "voice.old-1700000000"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x.old"));
  EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));
  auto path = qv::plugin_search_path();
  // The path may hold more entries than these three, so only its front is compared, and the length
  // is asserted before indexing.
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path[0], dir / "x.older");
  EXPECT_EQ(path[1], dir / "voice");
  EXPECT_EQ(path[2], dir / "mysql");
}

TEST(Plugins, MissingFolderIsNormal) {
  qvtest::TempDir tmp;
  EXPECT_NO_THROW(qv::pylib_activate(tmp / "nothing"));
}

namespace {

// The tests do not create the module folder first, so write_file has to make the missing parents.
void manifest(const std::filesystem::path& root, const std::string& module,
              const std::string& text) {
  qvtest::write_file(root / module / "plugin.json", text);
}

// Turns the outcome into text for the checks. A load that wrongly succeeds gives "loaded", which
// contains none of the expected messages, and an exception of another type passes through and
// fails the test.
std::string load_error(const std::string& module) {
  try {
    qv::plugin_load(module);
  } catch (const qv::PluginError& e) {
    return e.what();
  }
  return "loaded";
}

}  // namespace

TEST(PluginRuntime, FindsAfterCacheDropAndLoadsOnce) {
  qv::plugin_runtime_reset_for_tests();
  qvtest::TempDir tmp;
  auto a = tmp / "a", b = tmp / "b";
  std::filesystem::create_directories(a);
  std::filesystem::create_directories(b);
  qv::plugin_path_prepend(a);
  qv::plugin_path_prepend(b);  // b is searched first
  // This miss also fills the cached listings, which is what keeps the plug-in written next out of
  // sight.
  EXPECT_FALSE(qv::plugin_find("qrcode"));
  // Added after the lookup: unseen until the cached listings are dropped.
  manifest(a, "qrcode", R"({"module": "qrcode", "format": "3.10"})");
  EXPECT_FALSE(qv::plugin_find("qrcode"));
  qv::plugin_invalidate_caches();
  EXPECT_EQ(qv::plugin_find("qrcode"), a / "qrcode");
  // Finding reads no manifest: a damaged one is found, and only the load fails.
  manifest(b, "pymysql", "{not json");
  qv::plugin_invalidate_caches();
  EXPECT_EQ(qv::plugin_find("pymysql"), b / "pymysql");
  EXPECT_NE(load_error("pymysql").find("not a JSON object"), std::string::npos);

  auto first = qv::plugin_load("qrcode");
  EXPECT_EQ(first->name, "qrcode");
  EXPECT_EQ(first->folder, a / "qrcode");
  // A newer manifest in front does not replace a module already loaded.
  manifest(b, "qrcode", R"({"module": "qrcode", "format": "3.10"})");
  qv::plugin_invalidate_caches();
  // Folder b is searched before a, so a fresh lookup would now find the new manifest; getting the
  // same object back shows that the load did not search again.
  EXPECT_EQ(qv::plugin_load("qrcode"), first);
  qv::plugin_runtime_reset_for_tests();
}

TEST(PluginRuntime, BadPluginsAreRefusedClearly) {
  qv::plugin_runtime_reset_for_tests();
  qvtest::TempDir tmp;
  auto r = tmp / "r";
  std::filesystem::create_directories(r);
  qv::plugin_path_prepend(r);
  manifest(r, "pymysql", R"({"module": "qrcode", "format": "3.10"})");
  manifest(r, "faster_whisper", R"({"module": "faster_whisper", "format": "3.9"})");
  // The manifest behind the link is valid, so the link itself is the only reason left for the
  // refusal. The same goes for "evil", where only the name is wrong.
  manifest(tmp / "elsewhere", "qrcode", R"({"module": "qrcode", "format": "3.10"})");
  std::filesystem::create_directory_symlink(tmp / "elsewhere" / "qrcode", r / "qrcode");
  manifest(r, "evil", R"({"module": "evil", "format": "3.10"})");
  qv::plugin_invalidate_caches();
  struct Case {
    const char* module;
    const char* error;
  } cases[] = {
      {"pymysql", "names another module"},
      {"faster_whisper", "not plug-in format 3.10"},
      {"qrcode", "No module named 'qrcode'"},  // a linked folder is never followed
      {"evil", "No module named 'evil'"},      // only the program's own modules exist
  };
  for (auto& cs : cases) {
    SCOPED_TRACE(cs.module);
    EXPECT_NE(load_error(cs.module).find(cs.error), std::string::npos) << load_error(cs.module);
  }
  // The link is already passed over in the lookup, not just refused at the load.
  EXPECT_FALSE(qv::plugin_find("qrcode"));
  qv::plugin_runtime_reset_for_tests();
}
