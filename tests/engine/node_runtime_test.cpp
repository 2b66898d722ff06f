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

// Gives 0 when the file can't be read by stat. The tests compare the number before and after a
// write to tell a replaced file from an untouched one.
ino_t inode_of(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST_F(RuntimeTest, PackageDescriptionAndLockAreWrittenByteExactWithTheScript) {
  qv::write_engine_files();
  const fs::path src = fs::path(QV_SOURCE_DIR) / "engine";
  for (const char* name : {"whatsapp_bot.js", "package.json", "package-lock.json"}) {
    std::string want = read_file(src / name);
    // An empty source text would let two empty reads pass as equal.
    ASSERT_FALSE(want.empty()) << name;
    EXPECT_EQ(read_file(qv::paths().BASE_DIR / name), want) << name;
  }
  EXPECT_EQ(qv::node_bot_script(), read_file(src / "whatsapp_bot.js"));
  EXPECT_EQ(qv::paths().PACKAGE_LOCK, qv::paths().BASE_DIR / "package-lock.json");
}

TEST_F(RuntimeTest, PackageListPinsExactVersionsThatTheLockHolds) {
  Json pkg = qv::node_package_json();
  EXPECT_EQ(pkg.dump(2) + "\n", qv::node_package_json_text());  // 2-space text, one line feed
  std::vector<std::string> keys;
  for (auto it = pkg.begin(); it != pkg.end(); ++it) keys.push_back(it.key());
  // The order of the keys is part of the check, since it decides the text that gets written.
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "version", "private", "description", "main",
                                            "dependencies", "overrides"}));
  EXPECT_EQ(pkg["name"], "quelvane-engine");
  EXPECT_EQ(pkg["version"], qv::APP_VERSION);
  EXPECT_EQ(pkg["description"], std::string("WhatsApp transport engine for ") + qv::APP_NAME);
  EXPECT_EQ(pkg["main"], "whatsapp_bot.js");
  EXPECT_EQ(pkg["dependencies"]["@whiskeysockets/baileys"], "6.7.24");
  // The library's git-hosted dependency comes from the registry instead.
  EXPECT_EQ(pkg["overrides"], (Json{{"libsignal", "npm:libsignal@6.0.0"}}));

  Json lock = Json::parse(qv::node_package_lock_text());
  // npm ci refuses to install when the package description and its lock disagree, so the two must
  // change together.
  EXPECT_EQ(lock["packages"][""]["dependencies"], pkg["dependencies"]);
  for (auto& [name, version] : pkg["dependencies"].items()) {
    std::string v = version.get<std::string>();
    // Digits and dots alone rule out ranges such as ^6.7.24, which could install another version
    // later.
    EXPECT_EQ(v.find_first_not_of("0123456789."), std::string::npos) << name << " " << v;
    EXPECT_EQ(lock["packages"]["node_modules/" + name]["version"], v) << name;
  }
  EXPECT_EQ(lock["packages"]["node_modules/libsignal"]["version"], "6.0.0");
  for (auto& [path, entry] : lock["packages"].items()) {
    // The empty path is the lock's entry for the project itself, which has no download and so no
    // checksum.
    if (path.empty()) continue;
    EXPECT_TRUE(entry.value("integrity", "").starts_with("sha512-")) << path;
    std::string resolved = entry.value("resolved", "");
    // An entry may leave out its download address, but it still needs the checksum tested above.
    EXPECT_TRUE(resolved.empty() || resolved.starts_with("https://registry.npmjs.org/")) << path;
  }
}

// Support starts at 20.19 within major 20, at 22.12 within major 22, and holds for the 23 and 24
// versions listed. One minimum version can't express this: v21.7.3 is newer than v20.19.0 and
// still fails. Empty or unreadable versions count as unsupported.
TEST(NodeVersion, OnlyARuntimeThatLoadsAnEsModuleByRequireRunsTheEngine) {
  struct Case {
    const char* version;
    bool loads;
  } cases[] = {{"v18.20.4", false}, {"v20.0.0", false}, {"v20.18.3", false}, {"v20.19.0", true},
               {"v20.20.2", true},  {"v21.7.3", false}, {"v22.11.0", false}, {"v22.12.0", true},
               {"v23.0.0", true},   {"v24.1.0", true},  {"", false},         {"junk", false}};
  for (const auto& c : cases) EXPECT_EQ(qv::node_loads_engine(c.version), c.loads) << c.version;
}

// Line ends are evened out before comparing, so a file that differs just in CR LF or lone CR keeps
// its bytes. Cut, invalid UTF-8 or different content is replaced, and none of these cases logs an
// error.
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
  // The parent folders don't exist, which makes the write fail whatever rights the test runs with.
  fs::path p = tmp / "no/such/folder/x.js";
  EXPECT_NO_THROW(qv::write_text_if_changed(p, "x"));
  auto errs = logs("error");
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].source, "app");
  // Finding the text at position 0 is a prefix check; the system's reason after it is left open.
  EXPECT_EQ(errs[0].message.rfind("File write error " + p.string() + ": ", 0), 0u)
      << errs[0].message;
}

TEST_F(RuntimeTest, NodeLookupPrefersTheOwnRuntimeThenPath) {
  fs::path pathdir = tmp / "pathbin";
  write_file(pathdir / "node", "#!/bin/sh\n");
  fs::permissions(pathdir / "node", fs::perms::owner_all);
  {
    qvtest::ScopedEnv env("PATH", (tmp / "empty").string() + ":" + pathdir.string());
    // The engine's own runtime wins although PATH offers a node too; PATH counts once the own one
    // is removed.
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
  // The engine's own node is present, but without an npm script beside it and with no npm on PATH
  // there is nothing to run.
  EXPECT_EQ(qv::find_npm_command(), std::nullopt);
  fs::path pathdir = tmp / "pathbin";
  write_file(pathdir / "npm", "#!/bin/sh\n");
  fs::permissions(pathdir / "npm", fs::perms::owner_all);
  qvtest::ScopedEnv env2("PATH", pathdir.string());
  // An npm from PATH runs by itself, while the npm-cli.js cases below need two parts: the node
  // program and then the script as its argument.
  EXPECT_EQ(qv::find_npm_command(), (std::vector<std::string>{(pathdir / "npm").string()}));
  fs::path cli = qv::paths().RUNTIME_NODE_DIR / "lib/node_modules/npm/bin/npm-cli.js";
  write_file(cli, "");
  // The script in the runtime's lib folder now beats the npm still on PATH, and the one next to
  // node beats both.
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
  // The fake node adds a line for each start. Three calls made one line, so node_major() reads the
  // cached version as well.
  EXPECT_EQ(read_file(bin() / "version_runs"), "run\n");  // cached
  eng->reset_node_version();
  set_version("");
  EXPECT_EQ(eng->node_version(), std::nullopt);  // silent Node: nothing cached
  EXPECT_EQ(eng->node_major(), 0);
  // After the reset, node_version() and node_major() each start Node again because an empty answer
  // isn't kept: one earlier run plus two makes three.
  EXPECT_EQ(read_file(bin() / "version_runs"), "run\nrun\nrun\n");
  EXPECT_TRUE(logs("error").empty());

  struct {
    const char* text;
    int major;
  } majors[] = {{"v22.3.0", 22}, {"18.19.0", 18}, {"v20", 20}, {"", 0}, {"node v20", 0}, {"v", 0}};
  // The leading v is optional, but the number must come at the start, so "node v20" gives 0 like
  // an empty text.
  for (const auto& m : majors) EXPECT_EQ(qv::node_major_of(m.text), m.major) << m.text;
}

TEST_F(RuntimeTest, HangingNodeIsKilledAndReported) {
  auto t = qv::EngineTimings{};
  // A short limit keeps the test quick, as the fake node would otherwise hang for the full default
  // time.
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
  // Put back so that the next failure comes from the missing library alone.
  write_file(nm / "axios/package.json", "{}");
  fs::remove_all(nm / "@whiskeysockets");
  EXPECT_FALSE(qv::engine_deps_ok());
  fs::create_directories(nm / "@whiskeysockets/baileys/package.json");  // a folder is no file
  EXPECT_FALSE(qv::engine_deps_ok());
}

TEST_F(RuntimeTest, SessionIsTheCredentialsFile) {
  EXPECT_FALSE(eng->has_session());
  fs::create_directories(acc->auth_dir);
  // The folder alone is not a session; the file in it is, even when empty, because its content
  // isn't checked.
  EXPECT_FALSE(eng->has_session());
  write_file(acc->auth_dir / "creds.json", "");
  EXPECT_TRUE(eng->has_session());
}

TEST_F(RuntimeTest, QrMatrixHasAQuietZoneAndFailsCleanly) {
  auto m = qv::qr_matrix("abc");
  ASSERT_TRUE(m);
  // A version 1 code has 21 modules a side, and a border of 2 on both sides makes 25. The border
  // is therefore rows and columns 0, 1, 23 and 24.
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

  // Empty text gives no matrix and no log line, since it is not treated as an error.
  EXPECT_EQ(qv::qr_matrix(""), std::nullopt);
  EXPECT_TRUE(logs("error").empty());
  // These 4001 bytes exceed the 2953 that the largest QR code can hold, so encoding fails and is
  // logged once.
  EXPECT_EQ(qv::qr_matrix(std::string(4000, 'x') + "\x01"), std::nullopt);
  auto errs = logs("error");
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].message.rfind("QR error: ", 0), 0u);
}

TEST_F(RuntimeTest, QrFileFollowsTheEngine) {
  EXPECT_EQ(qr_file(), "DISCONNECTED");  // written by the new manager
  eng->update_status(Json{{"state", "qr"}, {"qr", "2@abc,def"}});
  // While a code waits to be scanned, the file holds its raw text; in the other states checked
  // here it holds a status word.
  EXPECT_EQ(qr_file(), "2@abc,def");
  ASSERT_TRUE(eng->qr_image());
  eng->update_status(Json{{"state", "connected"}});
  EXPECT_EQ(qr_file(), "CONNECTED");
  // Leaving the qr state drops the image, so an old code can't be shown after linking.
  EXPECT_FALSE(eng->qr_image());
  // A removed account folder: no file, no log line, no error.
  fs::remove_all(acc->dir);
  // Creating the missing folder for this write would bring a removed account back on disk.
  eng->update_status(Json{{"state", "error"}});
  EXPECT_FALSE(fs::exists(acc->qr_file));
}
