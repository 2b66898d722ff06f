/*
 * Tests the Node.js installer against a local release site that serves an index, an archive and a
 * list of checksums. The installer finds the site through QV_NODE_DIST_URL, chooses a release,
 * downloads it, compares the digest and unpacks it over the runtime folder. Each site test starts
 * from the default files and then changes what it needs, since publish() rewrites both the archive
 * and its checksum line. The result is read from the job record, the log and the version the
 * runtime on disk reports.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <random>

#include "base/digest.hpp"
#include "components/installer_fixture.hpp"
#include "components/log_capture.hpp"
#include "support/archive_maker.hpp"
#include "support/file_site.hpp"
#include "text/strings.hpp"

namespace {

namespace fs = std::filesystem;

using qvtest::tar_xz;

std::string machine_arch() {
  utsname u{};
  uname(&u);
  return qv::node_arch_for(u.machine).value_or("none");
}

// The release site stand-in: one release with a build for this processor.
class NodeSite : public qvtest::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    setenv("QV_NODE_DIST_URL", site.url("/dist/").c_str(), 1);
    // Two seconds each, so that the stalled download below ends soon.
    qv::set_node_install_options(
        {.index = std::chrono::milliseconds(2000), .download = std::chrono::milliseconds(2000)});
    // Order matters: file is built from top, top from arch, and default_files() uses all three. On
    // x86_64 top is node-v22.12.0-linux-x64 and file adds .tar.xz.
    arch = machine_arch();
    top = "node-" + ver + "-linux-" + arch;
    file = top + ".tar.xz";
    default_files();
  }
  void default_files() {
    // The first entry is newer but not LTS, so the choice has to pass over it and take ver.
    qv::Json index = qv::Json::array(
        {{{"version", "v23.0.0"}, {"lts", false}, {"files", {"linux-" + arch}}},
         {{"version", ver}, {"lts", "Jod"}, {"files", {"linux-" + arch, "win-x64-zip"}}}});
    site.put("/dist/index.json", index.dump());
    // bin/node is stored with a leading slash and mode 0777. The install must still place it in
    // the runtime folder, and with 0755.
    publish(tar_xz({{top + "/", ""},
                    {"/" + top + "/bin/node", qvtest::fake_node(ver), 0777},
                    {top + "/lib/node_modules/npm/bin/npm-cli.js", qvtest::FAKE_NPM}}));
  }
  void TearDown() override {
    InstallerTest::TearDown();
    unsetenv("QV_NODE_DIST_URL");
    qv::set_node_install_options({});
  }
  // Serves `archive` as the build, listed with its true digest (or `sum`).
  void publish(const std::string& archive, std::string sum = {}) {
    site.put("/dist/" + ver + "/" + file, archive);
    if (sum.empty()) sum = qv::sha256_hex(archive);
    // The list opens with a line for another file, so the digest has to be looked up by file name.
    site.put("/dist/" + ver + "/SHASUMS256.txt",
             std::string(64, '0') + "  node-" + ver + "-win-x64.zip\n" + sum + "  " + file + "\n");
  }
  fs::path old_runtime() {
    auto rt = qv::paths().RUNTIME_NODE_DIR;
    // v20.0.0 differs from ver, so the version read afterwards tells which runtime is in place.
    qvtest::write_fake_runtime(rt, "v20.0.0");
    return rt;
  }

  qvtest::FileSite site;
  std::string ver = "v22.12.0", arch, top, file;
};

}  // namespace

TEST(NodeInstaller, ProcessorTable) {
  struct Case {
    const char* machine;
    std::optional<std::string> arch;
  } cases[] = {{"x86_64", "x64"},  {"AMD64", "x64"},     {"aarch64", "arm64"},
               {"arm64", "arm64"}, {"armv7l", "armv7l"}, {"i686", std::nullopt}};
  for (auto& cs : cases) EXPECT_EQ(qv::node_arch_for(cs.machine), cs.arch) << cs.machine;
}

TEST(NodeInstaller, ReleaseChoice) {
  using qv::Json;
  // The first case walks down the list: v23.1.0 is not LTS, 18 is passed over despite its LTS name
  // and matching build, v22.1.0 has a build for arm64 only, which leaves 20.5.0. The version comes
  // back as written, without a v added.
  struct Case {
    const char* name;
    Json index;
    std::optional<std::string> want;
  } cases[] = {
      {"newest is current, then LTS 18, then LTS 22 without the build, then LTS 20",
       Json::parse(R"([{"version":"v23.1.0","lts":false,"files":["linux-x64"]},
                       {"version":"v18.20.0","lts":"Hydrogen","files":["linux-x64"]},
                       {"version":"v22.1.0","lts":"Jod","files":["linux-arm64"]},
                       {"version":"20.5.0","lts":"Iron","files":["linux-x64"]}])"),
       "20.5.0"},
      {"lts null, empty or missing is not LTS",
       Json::parse(R"([{"version":"v22.0.0","lts":null,"files":["linux-x64"]},
                       {"version":"v22.0.0","lts":"","files":["linux-x64"]},
                       {"version":"v22.0.0","files":["linux-x64"]},
                       {"version":"v22.0.0","lts":"Jod"}])"),
       std::nullopt},
  };
  for (auto& cs : cases) EXPECT_EQ(qv::choose_node_release(cs.index, "x64"), cs.want) << cs.name;
  // Records of the wrong shape fail the run.
  for (const char* bad : {R"({"version":"v22"})", R"([{"lts":"Jod","files":[]}])",
                          R"([{"version":"vX.1","lts":"Jod","files":["linux-x64"]}])", R"([3])"}) {
    // The four are an object in place of the list, a record without a version, a version that is
    // not a number and an entry that is not an object.
    EXPECT_THROW(qv::choose_node_release(Json::parse(bad), "x64"), std::runtime_error) << bad;
  }
}

TEST_F(NodeSite, InstallsTheRuntimeAndReplacesTheOldOne) {
  auto rt = old_runtime();
  // Leftovers of a failed run are cleaned by the next.
  qvtest::write_file(rt.parent_path() / "_node_extract" / "junk" / "x", "old");
  qvtest::write_file(rt.parent_path() / "node.tar.xz.part", "partial");
  qvtest::LogCapture log;
  run_job("node");
  EXPECT_EQ(c.job("node"), (qv::ComponentJob{false, 100, qv::tr("prog_done"), true}));
  EXPECT_EQ(qv::tool_engine().node_version(), ver);
  auto st = fs::status(rt / "bin" / "node");
  // The archive says 0777, so the write bits for group and others have been dropped.
  EXPECT_EQ(st.permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_FALSE(fs::exists(rt.parent_path() / "_node_extract"));
  EXPECT_FALSE(fs::exists(rt.parent_path() / "node.tar.xz.part"));
  EXPECT_EQ(fs::directory_iterator(rt.parent_path())->path().filename(),
            "node");  // nothing beside it
  auto lines = log.lines("installer");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "info installer: Downloading " + site.url("/dist/" + ver + "/" + file),
                       "info installer: Node.js " + ver + " installed to " + rt.string()}));
}

TEST_F(NodeSite, ProgressForAKnownLengthAndADamagedArchive) {
  auto rt = old_runtime();
  // Random bytes are no archive, but they are published with their true digest, so the download
  // passes the checksum and fails at unpacking. The fixed seed gives the same bytes in each run.
  std::string body(4 * 262144, '\0');
  std::mt19937 rng(7);
  for (auto& ch : body) ch = static_cast<char>(rng());
  publish(body);
  std::vector<std::pair<int, std::string>> seen;
  std::mutex mu;
  c.set_listener([&](std::string_view key, const qv::ComponentJob& j) {
    std::lock_guard lock(mu);
    if (key == "node") seen.emplace_back(j.progress, j.text);
  });
  qvtest::LogCapture log;
  run_job("node");
  // The job reads as ended before the worker tells the listener so: wait for
  // that last call before the listener goes.
  qvtest::wait_for(
      [&] {
        std::lock_guard lock(mu);
        return !seen.empty() && seen.back().second == qv::tr("prog_failed");
      },
      std::chrono::seconds(10));
  c.set_listener({});
  auto dl = [](int p) { return qv::tr("prog_downloading", {{"p", std::to_string(p)}}); };
  // The body is four times 262144 bytes, and a report is expected at each quarter. The download
  // fills the range up to 80, so 25% shows as 20 and 50% as 40; the failure keeps the 82 reached
  // at unpacking.
  std::vector<std::pair<int, std::string>> want = {{2, qv::tr("prog_checking")},
                                                   {20, dl(25)},
                                                   {40, dl(50)},
                                                   {60, dl(75)},
                                                   {80, dl(100)},
                                                   {82, qv::tr("prog_extracting")},
                                                   {82, qv::tr("prog_failed")}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(qv::tool_engine().node_version(), "v20.0.0");  // the old runtime stays
  EXPECT_EQ(log.lines("plugins").size(), 1u);              // one failure, one line
}

TEST_F(NodeSite, UnknownProcessorFailsBeforeAnyRequest) {
  // This option overrides the real processor. The progress of 0 checked below shows that the job
  // failed before the checking step, which would have set 2.
  qv::set_node_install_options({.machine = "i686"});
  qvtest::LogCapture log;
  run_job("node");
  EXPECT_EQ(c.job("node"), (qv::ComponentJob{false, 0, qv::tr("prog_failed"), false}));
  EXPECT_EQ(log.lines("plugins")[0],
            "error plugins: Install of node failed: No Node.js build for this processor (i686)");
  EXPECT_TRUE(site.requests().empty());
  EXPECT_FALSE(fs::exists(qv::paths().RUNTIME_NODE_DIR.parent_path()));
}

TEST_F(NodeSite, NoProgressWithoutALength) {
  qvtest::SiteFile f{tar_xz({{top + "/bin/node", qvtest::fake_node(ver), 0755}})};
  // publish() goes first for the checksum line; the same body is then served again without a
  // length. With no total there is no percentage to give, so the values go from 2 straight to 82.
  publish(f.body);
  f.no_length = true;
  site.put("/dist/" + ver + "/" + file, f);
  std::vector<int> seen;
  std::mutex mu;
  c.set_listener([&](std::string_view key, const qv::ComponentJob& j) {
    std::lock_guard lock(mu);
    if (key == "node") seen.push_back(j.progress);
  });
  run_job("node");
  qvtest::wait_for(
      [&] {
        std::lock_guard lock(mu);
        return !seen.empty() && seen.back() == 100;
      },
      std::chrono::seconds(10));
  // The listener refers to seen and mu, which go out of scope before c does.
  c.set_listener({});
  EXPECT_EQ(seen, (std::vector<int>{2, 82, 100}));
}

TEST_F(NodeSite, RefusedDownloadsLeaveTheOldRuntime) {
  // setup alters the default site for one case, and log is a part of the single line expected
  // under plugins.
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::string log;
  };
  std::vector<Case> cases = {
      {"climbs out",
       [&] {
         // The second name comes down to ../escape, one level above the folder being filled.
         publish(tar_xz({{top + "/bin/node", "x", 0755}, {top + "/../../escape", "x"}}));
       },
       "unsafe member"},
      {"link out",
       [&] {
         publish(tar_xz({{top + "/bin/node", "x", 0755}, {top + "/up", "", 0, "../../.."}}));
       },
       "unsafe member"},
      {"checksum mismatch",
       [&] {
         publish(tar_xz({{top + "/bin/node", "x"}}), std::string(64, 'a'));
       },
       "checksum mismatch (download damaged): "},
      {"no checksum line",
       [&] {
         publish(tar_xz({{top + "/bin/node", "x"}}));
         site.put("/dist/" + ver + "/SHASUMS256.txt", "");
       },
       "no checksum listed for "},
      {"wrong top folder",
       [&] {
         // The digest is right, so this archive gets past the checksum and fails on the folder
         // name.
         publish(tar_xz({{"node-other/bin/node", "x", 0755}}));
       },
       "the archive has no folder"},
      {"http error",
       [&] {
         site.put("/dist/" + ver + "/" + file, qvtest::SiteFile{"gone", 500});
       },
       "HTTP 500"},
      {"short body",
       [&] {
         qvtest::SiteFile f{tar_xz({{top + "/bin/node", std::string(100000, 'n')}})};
         publish(f.body);
         f.short_by = 5000;
         site.put("/dist/" + ver + "/" + file, f);
       },
       "failed:"},
      {"stall",
       [&] {
         qvtest::SiteFile f{"x"};
         // Ended by the two-second download limit.
         f.stall = true;
         site.put("/dist/" + ver + "/" + file, f);
       },
       "failed:"},
      {"no release", [&] { site.put("/dist/index.json", "[]"); },
       "No suitable Node.js release found"},
      {"redirect to plain http elsewhere",
       [&] {
         qvtest::SiteFile f{"", 302};
         f.location = "http://example.com/node.tar.xz";
         site.put("/dist/" + ver + "/" + file, f);
       },
       "refused (not https): http://example.com/node.tar.xz"},
  };
  fs::path rt;
  for (auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    // Site and runtime are rebuilt for each case, because an earlier one may have emptied the
    // index or swapped the checksum list.
    default_files();
    rt = old_runtime();
    cs.setup();
    qvtest::LogCapture log;
    run_job("node");
    EXPECT_EQ(c.job("node").ok, std::optional<bool>(false));
    auto lines = log.lines("plugins");
    ASSERT_EQ(lines.size(), 1u);  // one failure, one line
    EXPECT_NE(lines[0].find(cs.log), std::string::npos) << lines[0];
    // Forgets the remembered version, so the next call has to ask the runtime on disk.
    qv::tool_engine().reset_node_version();
    EXPECT_EQ(qv::tool_engine().node_version(), "v20.0.0");
    EXPECT_FALSE(fs::exists(tmp / "escape"));
    EXPECT_FALSE(fs::exists(qv::paths().BASE_DIR / "escape"));
  }
}
