/*
 * Tests the engine installer: first its two pure helpers, for progress and for log levels, then
 * whole install jobs against a fake npm. Environment variables set before the job starts steer
 * that npm: they can hold it back, feed it output or make it fail. The tests then read the job
 * record, the log lines and node_modules to see how exit code, time limit and presence check lead
 * to the outcome.
 */
#include <gtest/gtest.h>

#include "components/installer_fixture.hpp"
#include "components/log_capture.hpp"
#include "text/strings.hpp"

namespace {

using qvtest::InstallerTest;

// Sets a variable for one scope. The destructor unsets it and does not bring back an earlier
// value; name is kept as a bare pointer, so the string must outlive the object, as literals do.
struct EnvVar {
  const char* name;
  EnvVar(const char* n, const std::string& v) : name(n) { setenv(n, v.c_str(), 1); }
  ~EnvVar() { unsetenv(name); }
};

}  // namespace

// The points fit 3 + 92 * n / 110 rounded down: 55 gives 3 + 46 = 49 and 109 gives 3 + 91 = 94.
// From 110 on the value stays at 95, which leaves 100 for the finished job.
TEST(EngineInstaller, ProgressFollowsTheFolderCount) {
  struct Case {
    std::int64_t n;
    int want;
  } cases[] = {{0, 3}, {55, 49}, {109, 94}, {110, 95}, {200, 95}};
  for (auto cs : cases) EXPECT_EQ(qv::engine_progress_for(cs.n), cs.want) << cs.n;
}

// ERR! marks an error, and so does the word error in lower case standing alone: "3 errors" and
// "xerror" do not count.
TEST(EngineInstaller, LineLevels) {
  struct Case {
    const char* line;
    bool error;
  } cases[] = {
      {"npm ERR! code E404", true}, {"ERR!", true},      {"an error happened", true},
      {"Error: capital", false},    {"3 errors", false}, {"ERROR loud", false},
      {"added 12 packages", false}, {"xerror", false},
  };
  for (auto cs : cases) EXPECT_EQ(qv::npm_line_is_error(cs.line), cs.error) << cs.line;
}

TEST_F(InstallerTest, EngineInstallCountsFoldersLogsLinesAndSucceeds) {
  auto rt = qv::paths().RUNTIME_NODE_DIR;
  qvtest::write_fake_runtime(rt, "v22.1.0");
  auto nm = qv::paths().NODE_MODULES;
  // 54 folders and one plain file make 55, which engine_progress_for() turns into 49. The fake npm
  // waits for the flag file, so the count holds still until the test has seen it.
  for (int i = 0; i < 54; ++i)
    std::filesystem::create_directories(nm / ("pkg" + std::to_string(i)));
  qvtest::write_file(nm / "a-file", "");             // counts
  std::filesystem::create_directories(nm / ".bin");  // hidden: does not count
  qvtest::write_file(nm / ".package-lock.json", "");
  auto flag = tmp / "go";
  auto out = tmp / "npm-out";
  // Lines end here in \r\n, a lone \r, \n and nothing at all, and each must come out as one log
  // line, the very long one included. The stray \xff is not valid UTF-8 and is logged as U+FFFD.
  qvtest::write_file(out,
                     std::string("npm ERR! first\r\nplain\rError: capital\r\nbad \xff byte\n") +
                         std::string(100000, 'x') + "\nno end");
  EnvVar w("FAKE_NPM_WAIT", flag.string()), o("FAKE_NPM_OUT", out.string()),
      m("FAKE_NPM_MAKE", "1");
  // npm goes online: it gets the registry settings, not the rest of ours.
  const auto npm_env = tmp / "npm-env";
  EnvVar e("FAKE_NPM_ENV", npm_env.string()), reg("npm_config_registry", "http://127.0.0.1:9/"),
      secret("QV_UNRELATED_SECRET", "s3cret");
  qvtest::LogCapture log;
  ASSERT_TRUE(c.install("engine").ok());
  ASSERT_TRUE(
      qvtest::wait_for([&] { return c.job("engine").progress == 49; }, std::chrono::seconds(10)));
  EXPECT_EQ(c.job("engine").text, qv::tr("prog_packages", {{"n", "55"}}));
  qvtest::write_file(flag, "");
  ASSERT_TRUE(qvtest::wait_for([&] { return !c.job("engine").busy; }, std::chrono::seconds(30)));
  EXPECT_EQ(c.job("engine"), (qv::ComponentJob{false, 100, qv::tr("prog_done"), true}));
  auto lines = log.lines("installer");
  // The fake npm echoes its arguments, and that line is logged as an error because
  // --loglevel=error contains the word error.
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "info installer: npm ci started...");
  // Exactly the locked tree, and no package's own scripts.
  EXPECT_EQ(lines[1],
            "error installer: args: ci --ignore-scripts --no-audit --no-fund --no-update-notifier "
            "--loglevel=error");
  EXPECT_EQ(
      lines[2].rfind(
          "info installer: PATH=" + (rt / "bin").string() + ":" + (tmp / "empty").string(), 0),
      0u)
      << lines[2];
  EXPECT_EQ(lines[3], "error installer: npm ERR! first");
  EXPECT_EQ(lines[4], "info installer: plain");
  EXPECT_EQ(lines[5], "info installer: Error: capital");
  EXPECT_EQ(lines[6], "info installer: bad \xEF\xBF\xBD byte");
  EXPECT_EQ(lines[7].substr(0, 20), "info installer: xxxx");
  EXPECT_EQ(lines[8], "info installer: no end");
  EXPECT_EQ(lines.back(), "info installer: Engine installed ✔");
  const std::string env = qvtest::read_file(npm_env);
  EXPECT_NE(env.find("npm_config_registry=http://127.0.0.1:9/\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("QV_UNRELATED_SECRET"), std::string::npos) << env;
  EXPECT_EQ(env.find("QEL_KEY_DIR"), std::string::npos) << env;
}

TEST_F(InstallerTest, FailingNpmGivesTheErrorOutcomeAndAFailedJob) {
  write_exec(tmp / "empty" / "npm", std::string("#!/bin/sh\n") + qvtest::FAKE_NPM);
  EnvVar e("FAKE_NPM_EXIT", "1");
  qvtest::LogCapture log;
  run_job("engine");
  auto job = c.job("engine");
  EXPECT_EQ(job.ok, std::optional<bool>(false));
  EXPECT_EQ(job.text, qv::tr("prog_failed"));
  auto lines = log.lines("installer");
  // Without a Node.js runtime npm gets the environment unchanged.
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "info installer: PATH=" + (tmp / "empty").string()),
      lines.end());
  EXPECT_EQ(lines.back(), "error installer: npm ci exited with code 1");
  // The exit code does not throw: the installer returns, and the job fails because the packages
  // are not found, hence this message and not "Install of".
  EXPECT_EQ(log.lines("plugins"),
            std::vector<std::string>{"error plugins: Plugin install failed: engine"});
}

TEST_F(InstallerTest, NpmPastItsTimeLimitIsStoppedAndLeavesNoHalfTree) {
  qvtest::write_fake_runtime(qv::paths().RUNTIME_NODE_DIR, "v22.1.0");
  // What a cut-off npm ci may leave: enough for the presence check to pass.
  auto nm = qv::paths().NODE_MODULES;
  qvtest::write_file(nm / "@whiskeysockets" / "baileys" / "package.json", "{}");
  qvtest::write_file(nm / "axios" / "package.json", "{}");
  EnvVar w("FAKE_NPM_WAIT", (tmp / "never").string());  // npm waits for good
  qv::set_engine_npm_limit(std::chrono::milliseconds(300));
  qvtest::LogCapture log;
  run_job("engine");
  // The limit is not part of the fixture, so it is put back before the checks, whichever way they
  // turn out.
  qv::set_engine_npm_limit(qv::ENGINE_NPM_LIMIT);
  EXPECT_EQ(c.job("engine").ok, std::optional<bool>(false));
  EXPECT_EQ(c.failure("engine"), "npm ci stopped: still running after 1 s");
  EXPECT_FALSE(std::filesystem::exists(nm));
  auto lines = log.lines("plugins");
  EXPECT_NE(
      std::find(lines.begin(), lines.end(),
                "error plugins: Install of engine failed: npm ci stopped: still running after 1 s"),
      lines.end())
      << ::testing::PrintToString(lines);
}
