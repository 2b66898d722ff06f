#pragma once
// A program folder in a temporary folder with PATH cleared, and a fresh
// component manager, for the installer tests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "base/paths.hpp"
#include "components/components.hpp"
#include "components/installers.hpp"
#include "engine/engine_manager.hpp"
#include "support/test_support.hpp"

namespace qvtest {

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::init_program_paths(tmp.path() / "quelvane");
    std::filesystem::create_directories(qv::paths().BASE_DIR);
    const char* p = std::getenv("PATH");
    old_path = p ? p : "";
    std::filesystem::create_directories(tmp / "empty");
    setenv("PATH", (tmp / "empty").c_str(), 1);
    qv::tool_engine().reset_node_version();
  }
  void TearDown() override {
    qvtest::wait_for([&] { return !c.any_busy(); }, std::chrono::seconds(30));
    setenv("PATH", old_path.c_str(), 1);
    qv::tool_engine().reset_node_version();
  }
  static void write_exec(const std::filesystem::path& p, const std::string& text) {
    write_file(p, text);
    ::chmod(p.c_str(), 0755);
  }
  // Runs the install job of `key` to its end.
  void run_job(const std::string& key) {
    auto r = c.install(key);
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_TRUE(qvtest::wait_for([&] { return !c.job(key).busy; }, std::chrono::seconds(60)));
  }

  TempDir tmp;
  std::string old_path;
  qv::ComponentManager c;
};

// A Node.js stand-in: bin/node prints `version` for -v and otherwise runs its
// script argument with sh; lib/node_modules/npm/bin/npm-cli.js is a fake npm
// steered by environment variables (FAKE_NPM_WAIT: a file to wait for;
// FAKE_NPM_OUT: a file to print; FAKE_NPM_MAKE: create the engine packages;
// FAKE_NPM_EXIT: the exit code; FAKE_NPM_ENV: a file for its environment).
inline const char* FAKE_NODE =
    "#!/bin/sh\nif [ \"$1\" = \"-v\" ]; then echo @VERSION@; exit 0; fi\nexec /bin/sh \"$@\"\n";
inline const char* FAKE_NPM =
    "if [ -n \"$FAKE_NPM_WAIT\" ]; then while [ ! -e \"$FAKE_NPM_WAIT\" ]; do /bin/sleep 0.02; "
    "done; fi\n"
    "echo \"args: $*\"\n"
    "echo \"PATH=$PATH\"\n"
    "if [ -n \"$FAKE_NPM_OUT\" ]; then /bin/cat \"$FAKE_NPM_OUT\"; fi\n"
    "if [ -n \"$FAKE_NPM_ENV\" ]; then /usr/bin/env > \"$FAKE_NPM_ENV\"; fi\n"
    "if [ -n \"$FAKE_NPM_MAKE\" ]; then /bin/mkdir -p node_modules/@whiskeysockets/baileys "
    "node_modules/axios; echo {} > node_modules/@whiskeysockets/baileys/package.json; "
    "echo {} > node_modules/axios/package.json; fi\n"
    "exit ${FAKE_NPM_EXIT:-0}\n";

inline std::string fake_node(const std::string& version) {
  std::string s = FAKE_NODE;
  s.replace(s.find("@VERSION@"), 9, version);
  return s;
}

// Writes the stand-in runtime into `dir` (bin/node and npm's script).
inline void write_fake_runtime(const std::filesystem::path& dir, const std::string& version) {
  write_file(dir / "bin" / "node", fake_node(version));
  ::chmod((dir / "bin" / "node").c_str(), 0755);
  write_file(dir / "lib" / "node_modules" / "npm" / "bin" / "npm-cli.js", FAKE_NPM);
}

}  // namespace qvtest
