/*
 * Exercises the media folder functions against a throwaway directory tree. Each folder test works
 * in acc/media below its own temporary root, so files placed in acc or src stand for data outside
 * the folder. Saving and importing return a bare file name, which the tests join to the folder or
 * look up again through the name rule. Several tests end by counting directory entries, which
 * shows that refused or failed calls left nothing behind. The content type check needs no folder
 * at all.
 */
#include "records/media.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "base/regex.hpp"
#include "support/test_support.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

class MediaTest : public ::testing::Test {
 protected:
  qvtest::TempDir tmp;
  // Only the path is built here; the folder does not exist until a test or a save creates it.
  fs::path dir = tmp / "acc" / "media";
};

TEST_F(MediaTest, NameRuleKeepsEveryNameInsideTheFolder) {
  fs::create_directories(dir);
  // 116 letters plus ".png" make 120 characters, the longest name accepted; the 121 letters below
  // are refused.
  std::string name120(116, 'a');
  name120 += ".png";
  qvtest::write_file(dir / name120, "x");
  qvtest::write_file(dir / "ok.png", "x");
  qvtest::write_file(tmp / "acc" / "secret.txt", "s");
  fs::create_directories(dir / "folder.png");
  fs::create_symlink(tmp / "acc" / "secret.txt", dir / "link.png");

  EXPECT_EQ(media_path_in(dir, "ok.png"), (dir / "ok.png").string());
  EXPECT_EQ(media_path_in(dir, name120), (dir / name120).string());
  // The explicit length 7 keeps the zero byte inside the string; without it the constructor would
  // stop at the zero and test plain "ok.png", which is valid.
  for (std::string bad :
       {std::string("../secret.txt"), std::string("a/b.png"), std::string("a\\b.png"),
        std::string(".ok.png"), std::string("."), std::string(".."), std::string(""),
        std::string(121, 'a'), std::string("ok.png\n"), std::string("ok .png"),
        std::string("ok.png\0", 7), std::string("ب.png"),
        std::string("missing.png"),  // safe but no file
        std::string("folder.png"),   // a folder is no file
        std::string("link.png")})    // a link is no file
    EXPECT_EQ(media_path_in(dir, bad), "") << bad;
  EXPECT_EQ(media_path_in(tmp / "nowhere", "ok.png"), "");
}

TEST_F(MediaTest, NewNamesHaveTheFixedForm) {
  // The form is prefix, 14 digits, 8 lowercase hex digits and a lowercase extension, so ".PNG"
  // must come out as ".png".
  static const Regex form(R"(logo_\d{14}_[0-9a-f]{8}\.png)");
  std::string name = save_media_bytes_in(dir, "PNGDATA", ".PNG", "logo");  // folder made too
  EXPECT_TRUE(form.matches(name)) << name;
  EXPECT_TRUE(is_safe_media_name(name));
  EXPECT_EQ(qvtest::read_file(dir / name), "PNGDATA");

  struct Case {
    const char* ext;
    const char* ends;
  } cases[] = {{".jpeg", ".jpeg"}, {".Opus", ".opus"}, {".exe", ".bin"},
               {"", ".bin"},       {"png", ".bin"},    {".wav", ".wav"}};
  // A known extension is lowercased, while an unknown, empty or dotless one becomes ".bin":
  // ".Opus" gives ".opus", but "png" gives ".bin".
  for (const auto& c : cases) {
    std::string n = save_media_bytes_in(dir, "", c.ext, "rule");
    EXPECT_TRUE(n.ends_with(c.ends)) << c.ext << " -> " << n;
  }
  // A prefix with unsafe characters or too long still gives a safe name.
  for (std::string prefix :
       {std::string("../../x"), std::string(200, 'p'), std::string(".hidden"), std::string("")}) {
    std::string n = save_media_bytes_in(dir, "d", ".jpeg", prefix);
    EXPECT_TRUE(is_safe_media_name(n)) << n;
    EXPECT_EQ(media_path_in(dir, n), (dir / n).string());
  }
}

TEST_F(MediaTest, SavesNeverOverwriteAndNeverFollowLinks) {
  // Many saves in the same second: every one is a separate, complete file.
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    std::string n = save_media_bytes_in(dir, "data" + std::to_string(i), ".ogg", "voice_web");
    // insert reports false for a name already in the set, so a repeated name fails here even if
    // its content were right.
    EXPECT_TRUE(names.insert(n).second);
    EXPECT_EQ(qvtest::read_file(dir / n), "data" + std::to_string(i));
  }
  // A read-only folder: the error goes to the caller and no file is left.
  chmod(dir.c_str(), 0500);
  if (::access(dir.c_str(), W_OK) != 0) {  // root may write anyway
    EXPECT_THROW(save_media_bytes_in(dir, "x", ".png", "rule"), std::system_error);
  }
  // Write permission comes back before the count, as entries cannot be removed from a folder
  // without it. Exactly 200 entries then means the failed save left no partial file.
  chmod(dir.c_str(), 0700);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 200);
}

TEST_F(MediaTest, DeleteOnlyRemovesFilesTheRuleFinds) {
  fs::create_directories(dir);
  qvtest::write_file(dir / "a.png", "x");
  qvtest::write_file(tmp / "acc" / "keep.png", "k");
  fs::create_symlink(tmp / "acc" / "keep.png", dir / "l.png");
  delete_media_in(dir, "../keep.png");
  delete_media_in(dir, "l.png");
  delete_media_in(dir, "missing.png");
  EXPECT_TRUE(fs::exists(tmp / "acc" / "keep.png"));
  // Both the link and its target must survive: the name rule finds no file for "l.png", so there
  // is nothing to delete.
  EXPECT_TRUE(fs::is_symlink(dir / "l.png"));
  delete_media_in(dir, "a.png");
  EXPECT_FALSE(fs::exists(dir / "a.png"));
  delete_media_in(dir, "a.png");  // twice: nothing happens
}

TEST_F(MediaTest, ImportPictureChecksTypeSizeAndReadability) {
  using E = PictureImport::Error;
  fs::path src = tmp / "src";
  qvtest::write_file(src / "photo.JPG", "jpg-bytes");
  auto ok = import_picture_in(dir, src / "photo.JPG", "rule");
  ASSERT_EQ(ok.error, E::none);
  EXPECT_TRUE(ok.name.starts_with("rule_") && ok.name.ends_with(".jpg")) << ok.name;
  EXPECT_EQ(qvtest::read_file(dir / ok.name), "jpg-bytes");

  // The type is refused without touching the file (here: none exists).
  EXPECT_EQ(import_picture_in(dir, src / "doc.pdf", "rule").error, E::type);
  EXPECT_EQ(import_picture_in(dir, src / "noext", "rule").error, E::type);
  EXPECT_EQ(import_picture_in(dir, src / "x.png.txt", "rule").error, E::type);

  // The size limit is inclusive: a picture of exactly MAX_PICTURE_BYTES is imported, and one byte
  // more is too_big.
  qvtest::write_file(src / "exact.png", std::string(MAX_PICTURE_BYTES, 'e'));
  qvtest::write_file(src / "big.png", std::string(MAX_PICTURE_BYTES + 1, 'b'));
  EXPECT_EQ(import_picture_in(dir, src / "exact.png", "logo").error, E::none);
  auto big = import_picture_in(dir, src / "big.png", "logo");
  EXPECT_EQ(big.error, E::too_big);

  auto missing = import_picture_in(dir, src / "missing.png", "logo");
  EXPECT_EQ(missing.error, E::read);
  // The detail carries the system's own error text, here the one for ENOENT.
  EXPECT_EQ(missing.detail, "No such file or directory");
  fs::create_directories(src / "dir.png");
  EXPECT_EQ(import_picture_in(dir, src / "dir.png", "logo").error, E::read);
  // A plain blocking open of a pipe for reading waits for a writer, and none exists here, so such
  // an open would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((src / "pipe.png").c_str(), 0600), 0);
  EXPECT_EQ(import_picture_in(dir, src / "pipe.png", "logo").error, E::read);  // never blocks
  // Only the two good pictures arrived.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST(MediaTypes, ContentTypeByExtension) {
  EXPECT_EQ(media_content_type("a.PNG"), "image/png");
  EXPECT_EQ(media_content_type("v.opus"), "audio/ogg");
  EXPECT_EQ(media_content_type("v.m4a"), "audio/mp4");
  EXPECT_EQ(media_content_type("x.bin"), "application/octet-stream");
  EXPECT_EQ(media_content_type("noext"), "application/octet-stream");
}

}  // namespace
}  // namespace qv
