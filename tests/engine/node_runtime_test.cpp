// Engine files, Node.js and npm lookups, the package check and QR matrices.
#include "engine/node_runtime.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine_fixture.hpp"

namespace fs = std::filesystem;
using qv::Json;
using qvtest::read_file;
using qvtest::write_file;

namespace {

class RuntimeTest : public qvtest::EngineFixture {};

ino_t inode_of(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST_F(RuntimeTest, PackageDescriptionIsWrittenByteExactWithTheScript) {
  const char* expected = R"({
  "name": "quelvane-engine",
  "version": "2.0.0",
  "private": true,
  "description": "WhatsApp transport engine for Quelvane",
  "main": "whatsapp_bot.js",
  "dependencies": {
    "@whiskeysockets/baileys": "^6.7.18",
    "axios": "^1.12.0",
    "pino": "^9.6.0"
  }
}
)";
  qv::write_engine_files();
  EXPECT_EQ(read_file(qv::paths().PACKAGE_JSON), expected);
  std::string script = read_file(fs::path(QV_SOURCE_DIR) / "engine/whatsapp_bot.js");
  ASSERT_FALSE(script.empty());
  EXPECT_EQ(read_file(qv::paths().NODE_SCRIPT), script);
  EXPECT_EQ(qv::node_bot_script(), script);
}

TEST_F(RuntimeTest, EngineFilesAreRewrittenOnlyWhenTheyDiffer) {
  const fs::path p = qv::paths().NODE_SCRIPT;
  const std::string text = "line one\nline two\n";
  struct Case {
    const char* what;
    std::string on_disk;
    bool rewritten;
  } cases[] = {
      {"same text", text, false},
      {"CR LF line ends", "line one\r\nline two\r\n", false},
      {"lone CR line ends", "line one\rline two\r", false},
      {"cut short", "line one\nli", true},
      {"not UTF-8", "line one\n\xff\xfeline two\n", true},
      {"other text", "something else", true},
  };
  for (const auto& c : cases) {
    write_file(p, c.on_disk);
    ino_t before = inode_of(p);
    qv::write_text_if_changed(p, text);
    if (c.rewritten) {
      EXPECT_EQ(read_file(p), text) << c.what;
      // Replaced through a new file, never rewritten in place.
      EXPECT_NE(inode_of(p), before) << c.what;
    } else {
      EXPECT_EQ(read_file(p), c.on_disk) << c.what;
      EXPECT_EQ(inode_of(p), before) << c.what;
    }
  }
  EXPECT_TRUE(logs("error").empty());
}

TEST_F(RuntimeTest, WriteErrorIsLoggedAndNotRaised) {
  fs::path p = tmp / "no/such/folder/x.js";
  EXPECT_NO_THROW(qv::write_text_if_changed(p, "x"));
  auto errs = logs("error");
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].source, "app");
  EXPECT_EQ(errs[0].message.rfind("File write error " + p.string() + ": ", 0), 0u)
      << errs[0].message;
}

TEST_F(RuntimeTest, NodeLookupPrefersTheOwnRuntimeThenPath) {
  fs::path pathdir = tmp / "pathbin";
  write_file(pathdir / "node", "#!/bin/sh\n");
  fs::permissions(pathdir / "node", fs::perms::owner_all);
  {
    qvtest::ScopedEnv env("PATH", (tmp / "empty").string() + ":" + pathdir.string());
    EXPECT_EQ(qv::find_node(), bin() / "node");
    fs::remove(bin() / "node");
    EXPECT_EQ(qv::find_node(), pathdir / "node");
    fs::permissions(pathdir / "node", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(qv::find_node(), std::nullopt);  // not executable on PATH
  }
  {
    // A node outside PATH is not looked for.
    qvtest::ScopedEnv env("PATH", (tmp / "empty").string());
    EXPECT_EQ(qv::find_node(), std::nullopt);
  }
}

TEST_F(RuntimeTest, NpmRunsBesideTheChosenNodeElseFromPath) {
  qvtest::ScopedEnv env("PATH", (tmp / "empty").string());
  EXPECT_EQ(qv::find_npm_command(), std::nullopt);
  fs::path pathdir = tmp / "pathbin";
  write_file(pathdir / "npm", "#!/bin/sh\n");
  fs::permissions(pathdir / "npm", fs::perms::owner_all);
  qvtest::ScopedEnv env2("PATH", pathdir.string());
  EXPECT_EQ(qv::find_npm_command(), (std::vector<std::string>{(pathdir / "npm").string()}));
  fs::path cli = qv::paths().RUNTIME_NODE_DIR / "lib/node_modules/npm/bin/npm-cli.js";
  write_file(cli, "");
  EXPECT_EQ(qv::find_npm_command(),
            (std::vector<std::string>{(bin() / "node").string(), cli.string()}));
  fs::path beside = bin() / "node_modules/npm/bin/npm-cli.js";
  write_file(beside, "");
  EXPECT_EQ(qv::find_npm_command(),
            (std::vector<std::string>{(bin() / "node").string(), beside.string()}));
}

TEST_F(RuntimeTest, NodeVersionIsReadOnceAndItsMajorParsed) {
  set_version("v20.11.1\n");
  EXPECT_EQ(eng->node_version(), "v20.11.1");
  EXPECT_EQ(eng->node_major(), 20);
  EXPECT_EQ(eng->node_version(), "v20.11.1");
  EXPECT_EQ(read_file(bin() / "version_runs"), "run\n");  // cached
  eng->reset_node_version();
  set_version("");
  EXPECT_EQ(eng->node_version(), std::nullopt);  // silent Node: nothing cached
  EXPECT_EQ(eng->node_major(), 0);
  EXPECT_EQ(read_file(bin() / "version_runs"), "run\nrun\nrun\n");
  EXPECT_TRUE(logs("error").empty());

  struct {
    const char* text;
    int major;
  } majors[] = {{"v22.3.0", 22}, {"18.19.0", 18}, {"v20", 20}, {"", 0}, {"node v20", 0}, {"v", 0}};
  for (const auto& m : majors) EXPECT_EQ(qv::node_major_of(m.text), m.major) << m.text;
}

TEST_F(RuntimeTest, HangingNodeIsKilledAndReported) {
  auto t = qv::EngineTimings{};
  t.version_timeout = std::chrono::milliseconds(300);
  eng->set_timings(t);
  write_file(bin() / "version_hang", "");
  EXPECT_EQ(eng->node_version(), std::nullopt);
  auto errs = logs("error");
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].source, "installer");
  EXPECT_EQ(errs[0].message.rfind("Could not run " + (bin() / "node").string() + ": ", 0), 0u);
}

TEST_F(RuntimeTest, PackageCheckNeedsTheLibraryAndTheHttpClient) {
  const fs::path nm = qv::paths().NODE_MODULES;
  EXPECT_TRUE(qv::engine_deps_ok());  // pino is not looked at
  fs::remove(nm / "axios/package.json");
  EXPECT_FALSE(qv::engine_deps_ok());
  write_file(nm / "axios/package.json", "{}");
  fs::remove_all(nm / "@whiskeysockets");
  EXPECT_FALSE(qv::engine_deps_ok());
  fs::create_directories(nm / "@whiskeysockets/baileys/package.json");  // a folder is no file
  EXPECT_FALSE(qv::engine_deps_ok());
}

TEST_F(RuntimeTest, SessionIsTheCredentialsFile) {
  EXPECT_FALSE(eng->has_session());
  fs::create_directories(acc->auth_dir);
  EXPECT_FALSE(eng->has_session());
  write_file(acc->auth_dir / "creds.json", "");
  EXPECT_TRUE(eng->has_session());
}

TEST_F(RuntimeTest, QrMatrixHasAQuietZoneAndFailsCleanly) {
  auto m = qv::qr_matrix("abc");
  ASSERT_TRUE(m);
  ASSERT_EQ(m->size(), 25u);  // version 1
  int dark = 0;
  for (size_t y = 0; y < 25; ++y) {
    ASSERT_EQ((*m)[y].size(), 25u);
    for (size_t x = 0; x < 25; ++x) {
      bool edge = y < 2 || y > 22 || x < 2 || x > 22;
      if (edge) {
        EXPECT_FALSE((*m)[y][x]) << y << "," << x;
      }
      dark += (*m)[y][x];
    }
  }
  EXPECT_TRUE((*m)[2][2]);  // corner of the finder pattern
  EXPECT_GT(dark, 100);
  EXPECT_EQ(qv::qr_matrix_json(*m).size(), 25u);

  EXPECT_EQ(qv::qr_matrix(""), std::nullopt);
  EXPECT_TRUE(logs("error").empty());
  EXPECT_EQ(qv::qr_matrix(std::string(4000, 'x') + "\x01"), std::nullopt);
  auto errs = logs("error");
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].message.rfind("QR error: ", 0), 0u);
}

TEST_F(RuntimeTest, QrFileFollowsTheEngine) {
  EXPECT_EQ(qr_file(), "DISCONNECTED");  // written by the new manager
  eng->update_status(Json{{"state", "qr"}, {"qr", "2@abc,def"}});
  EXPECT_EQ(qr_file(), "2@abc,def");
  ASSERT_TRUE(eng->qr_image());
  eng->update_status(Json{{"state", "connected"}});
  EXPECT_EQ(qr_file(), "CONNECTED");
  EXPECT_FALSE(eng->qr_image());
  // A removed account folder: no file, no log line, no error.
  fs::remove_all(acc->dir);
  eng->update_status(Json{{"state", "error"}});
  EXPECT_FALSE(fs::exists(acc->qr_file));
}
