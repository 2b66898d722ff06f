// Server mode's start-up installs, seen from outside: the engine of an account
// with a saved session starts while an optional install is still stuck, and a
// server whose public link is off fetches no tunnel client.
#include <gtest/gtest.h>
#include <signal.h>

#include "app/app_support.hpp"
#include "base/json.hpp"
#include "base/plugins.hpp"
#include "base/process.hpp"
#include "support/engine_stand_in.hpp"
#include "support/port_holder.hpp"
#include "support/test_support.hpp"
#include "web/stand_in_http.hpp"

namespace fs = std::filesystem;
using qv::Json;

namespace {

bool engine_started(const qvtest::StandIn& s) {
  for (const Json& e : s.events())
    if (e.value("ev", "") == "socket") return true;
  return false;
}

}  // namespace

TEST(ServerWalk, SavedSessionEngineStartsWhileThePluginIndexNeverAnswersAndNoTunnelIsFetched) {
  qvtest::TempDir tmp;
  const fs::path base = tmp / "app";
  auto exe = qvtest::install_copy(base);
  ASSERT_EQ(qvtest::install_engine_runtime(base), "");
  // A QR plug-in copy that does not load: the program leaves an installed copy
  // alone, so the walk fetches the plug-in from the index, which never answers.
  qvtest::write_file(base / "pylib" / qv::pylib_tag() / "qrcode" / ".qel-plugin.json", "{}");
  const fs::path acc = qvtest::write_one_account(base);
  qvtest::write_file(acc / "auth_info" / "creds.json", "{}");
  // The website is on, its public link is not.
  qvtest::write_file(acc / "bot_data.json", Json{{"settings", {{"web_enabled", true}}}}.dump());

  // A plug-in index that takes the connection and never answers, and a release
  // host for the tunnel client that records whatever reaches it.
  qvtest::PortHolder silent_index;
  ASSERT_NE(silent_index.port, 0);
  qvtest::StandInHttp release(
      [](const qvtest::StandInRequest&) { return qvtest::StandInHttp::answer(200, "client"); });

  qvtest::StandIn stand_in(tmp / "stand-in");
  qvtest::EngineReaper engines{stand_in, base / "whatsapp_bot.js"};
  auto server = qvtest::start_server(
      exe, stand_in,
      {{"QV_PLUGIN_INDEX_URL", "http://127.0.0.1:" + std::to_string(silent_index.port) + "/"},
       {"QV_CLOUDFLARED_BASE_URL", release.url("/dl/")}});
  ASSERT_TRUE(server);
  qvtest::Reaper reap{server->pid};

  bool started =
      qvtest::wait_for([&] { return engine_started(stand_in); }, std::chrono::seconds(20));
  std::string log = qvtest::read_file(base / "logs" / "system.log");
  ASSERT_TRUE(started) << log;
  // The QR plug-in is still being fetched when the engine is already up.
  EXPECT_NE(log.find("Server mode: installing qrcode..."), std::string::npos) << log;
  EXPECT_EQ(log.find("installing cloudflared"), std::string::npos) << log;
  EXPECT_TRUE(release.requests().empty());
  EXPECT_FALSE(fs::exists(base / "bin" / "cloudflared"));

  ASSERT_EQ(kill(server->pid, SIGTERM), 0);
  EXPECT_EQ(qv::wait_child(server->pid), 0);
}
