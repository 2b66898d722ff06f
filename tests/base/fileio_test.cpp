// Files written whole under a name no other file has.
#include "base/fileio.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

// Keeps the nine permission bits and drops the file type. A file that cannot be read by stat gives
// 0, which matches none of the expected modes.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Nothing but the named files is left in `dir` (no temp file).
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FileIo, WriteIfAbsentNeverReplacesAnotherFile) {
  qvtest::TempDir tmp;
  const fs::path key = tmp / "master.key";
  EXPECT_TRUE(qv::write_file_if_absent(key, "first", 0600));
  EXPECT_EQ(qvtest::read_file(key), "first");
  EXPECT_EQ(mode_of(key), 0600u);
  // An existing file is an ordinary answer, false, and its content stays. A missing parent
  // directory is an error and throws, as the last check shows; it is not created here.
  EXPECT_FALSE(qv::write_file_if_absent(key, "second", 0600));
  EXPECT_EQ(qvtest::read_file(key), "first");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"master.key"});
  EXPECT_THROW(qv::write_file_if_absent(tmp / "missing" / "k", "x"), std::system_error);
}

// The first file gets the plain name and the next one "-2", so numbering starts at 2. Unlike
// write_file_if_absent, this call creates the missing directories, here two levels.
TEST(FileIo, NewFileTakesTheFirstFreeName) {
  qvtest::TempDir tmp;
  const fs::path dir = tmp / "copies" / "inner";  // made privately
  EXPECT_EQ(qv::write_new_file(dir, "shop", ".json", "a"), dir / "shop.json");
  EXPECT_EQ(qv::write_new_file(dir, "shop", ".json", "b"), dir / "shop-2.json");
  EXPECT_EQ(qvtest::read_file(dir / "shop.json"), "a");
  EXPECT_EQ(qvtest::read_file(dir / "shop-2.json"), "b");
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / "shop-2.json"), 0600u);
  // '-' sorts before '.', so "shop-2.json" comes first.
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"shop-2.json", "shop.json"}));
}

}  // namespace
