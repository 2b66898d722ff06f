// A new server gets its Node.js runtime and the engine packages by itself: server
// mode in a fresh data folder, with no Node.js on PATH, installs the runtime from
// a stand-in release site, the engine packages with that runtime's npm, and then
// starts the engine of an account with a saved session.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/utsname.h>

#include "app/app_support.hpp"
#include "base/digest.hpp"
#include "base/json.hpp"
#include "components/installers.hpp"
#include "support/archive_maker.hpp"
#include "support/engine_stand_in.hpp"
#include "support/file_site.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using qv::Json;

TEST(ServerInstall, NewServerInstallsNodeAndEngineThenStartsTheEngine) {
  fs::path node = qvtest::real_node();
  if (node.empty()) GTEST_SKIP() << "Node.js is not on PATH";
  const fs::path modules = qvtest::engine_js_dir() / "node_modules";
  ASSERT_TRUE(fs::exists(modules / "axios" / "package.json")) << "run scripts/deps";
  auto v = qvtest::run_to_end({node.string(), "-v"});
  std::string ver = v.out.substr(0, v.out.find('\n'));
  utsname u{};
  uname(&u);
  std::string arch = qv::node_arch_for(u.machine).value_or("x64");
  std::string top = "node-" + ver + "-linux-" + arch;

  // The release: a bin/node that runs the real Node.js, and an npm that links
  // the stand-in engine packages into the program folder.
  std::string bin_node =
      "#!/bin/sh\ncase \"$1\" in *npm-cli.js) exec /bin/sh \"$@\";; esac\nexec " + node.string() +
      " \"$@\"\n";
  std::string npm =
      "/bin/mkdir -p node_modules/@whiskeysockets\n"
      "/bin/ln -sfn " +
      (qvtest::engine_js_dir() / "stand-in" / "baileys").string() +
      " node_modules/@whiskeysockets/baileys\n"
      "/bin/ln -sfn " +
      (modules / "axios").string() +
      " node_modules/axios\n"
      "/bin/ln -sfn " +
      (modules / "pino").string() +
      " node_modules/pino\n"
      "echo added 3 packages\n";
  std::string archive = qvtest::tar_xz(
      {{top + "/bin/node", bin_node, 0755}, {top + "/lib/node_modules/npm/bin/npm-cli.js", npm}});
  qvtest::FileSite site;
  site.put("/dist/index.json",
           Json::array({{{"version", ver}, {"lts", "Iron"}, {"files", {"linux-" + arch}}}}).dump());
  site.put("/dist/" + ver + "/" + top + ".tar.xz", archive);
  site.put("/dist/" + ver + "/SHASUMS256.txt", qv::sha256_hex(archive) + "  " + top + ".tar.xz\n");

  qvtest::TempDir tmp;
  const fs::path base = tmp / "app";
  auto exe = qvtest::install_copy(base);
  const fs::path acc = qvtest::write_one_account(base);
  qvtest::write_file(acc / "auth_info" / "creds.json", "{}");
  qvtest::StandIn stand_in(tmp / "stand-in");
  qvtest::EngineReaper engines{stand_in, base / "whatsapp_bot.js"};
  auto server = qvtest::start_server(exe, stand_in, {{"QV_NODE_DIST_URL", site.url("/dist/")}});
  ASSERT_TRUE(server);
  qvtest::Reaper reap{server->pid};

  bool started = qvtest::wait_for(
      [&] {
        for (const Json& e : stand_in.events())
          if (e.value("ev", "") == "socket") return true;
        return false;
      },
      std::chrono::seconds(90));
  std::string log = qvtest::read_file(base / "logs" / "system.log");
  ASSERT_TRUE(started) << log << qvtest::read_file(base / "logs" / "errors.log");
  EXPECT_NE(log.find("Server mode: installing node..."), std::string::npos);
  EXPECT_NE(log.find("Node.js " + ver + " installed to " + (base / "runtime" / "node").string()),
            std::string::npos);
  EXPECT_NE(log.find("added 3 packages"), std::string::npos);
  EXPECT_NE(log.find("Engine installed ✔"), std::string::npos);
  EXPECT_EQ(access((base / "runtime" / "node" / "bin" / "node").c_str(), X_OK), 0);

  ASSERT_EQ(kill(server->pid, SIGTERM), 0);
  EXPECT_EQ(qv::wait_child(server->pid), 0);
}
