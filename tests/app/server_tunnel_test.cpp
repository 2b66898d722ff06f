// Server mode puts every account with a website name online through the tunnel
// client found in bin, and ends the clients when it stops.
#include <gtest/gtest.h>
#include <signal.h>

#include "app/app_support.hpp"
#include "base/json.hpp"
#include "support/raw_http.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;

TEST(ServerTunnel, EveryAccountWithANameGoesOnlineAndItsClientEndsWithTheServer) {
  qvtest::TempDir tmp;
  const fs::path base = tmp / "app";
  auto exe = qvtest::install_copy(base);
  const std::string marker = "srv-MARKER-81d2";
  qvtest::write_file(
      base / "app_settings.json",
      R"({"accounts":[{"id":"a1","name":"One"},{"id":"a2","name":"Two"}],"selected":"a1"})");
  for (std::string id : {"a1", "a2"}) {
    Json doc = {{"settings",
                 {{"web_port", 0},
                  {"web_sub_host", id + ".names.test"},
                  {"web_sub_token", marker + id + "|ready_after=50"}}}};
    qvtest::write_file(base / "accounts" / id / "bot_data.json", doc.dump());
  }
  fs::create_directories(base / "bin");
  fs::copy_file(QV_FAKE_CLOUDFLARED, base / "bin" / "cloudflared");

  auto server = qv::spawn_process({exe.string(), "--server"}, qvtest::app_options());
  ASSERT_TRUE(server);
  qvtest::Reaper reap{server->pid};
  std::string out;
  auto log_text = [&] { return qvtest::read_file(base / "logs" / "system.log"); };
  ASSERT_TRUE(qvtest::wait_for(
      [&] {
        std::string l = log_text();
        return l.find("Public website address: https://a1.names.test") != std::string::npos &&
               l.find("Public website address: https://a2.names.test") != std::string::npos;
      },
      std::chrono::seconds(30)))
      << log_text();
  std::vector<pid_t> clients;
  for (const auto& f : fs::directory_iterator(base / "bin"))
    if (f.path().filename().string().starts_with("record-"))
      clients.push_back(std::stoi(f.path().stem().string().substr(7)));
  EXPECT_EQ(clients.size(), 2u);

  Json info = Json::parse(qvtest::read_file(base / ".sys" / "server.json"), nullptr, false);
  ASSERT_TRUE(info.is_object());
  qvtest::RawHttpClient c(static_cast<std::uint16_t>(info["ports"]["a1"].get<int>()));
  std::string body = R"({"token":")" + info["stop"].get<std::string>() + "\"}";
  auto r = c.request(
      "POST /setup/stop HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body);
  ASSERT_TRUE(r && r->status == 200);
  out = qvtest::drain(server->out_fd);
  qv::wait_child(server->pid);
  for (pid_t p : clients) EXPECT_TRUE(qvtest::wait_for([p] { return ::kill(p, 0) != 0; })) << p;

  for (const auto& f : fs::recursive_directory_iterator(base)) {
    if (!f.is_regular_file() || f.path().parent_path() == base / "bin" ||
        f.path().filename() == "bot_data.json" || f.path().filename() == "bot_data.json.bak")
      continue;
    EXPECT_EQ(qvtest::read_file(f.path()).find(marker), std::string::npos) << f.path();
  }
  EXPECT_EQ(out.find(marker), std::string::npos);
}

}  // namespace
