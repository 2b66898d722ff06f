// Server mode seen from outside: a real process in its own data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app_support.hpp"
#include "base/json.hpp"
#include "base/process.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using qv::Json;

using qvtest::drain;

TEST(ServerMode, WritesPrivateServerInfoAndSetupCodeThenStopsCleanly) {
  qvtest::TempDir tmp;
  auto exe = qvtest::install_copy(tmp / "app");
  // A killed run left its server information behind; the new run replaces it.
  auto info_file = tmp / "app" / ".sys" / "server.json";
  fs::create_directories(info_file.parent_path());
  qvtest::write_file(info_file, R"({"pid": 999999, "stop": "stale", "ports": {"a1": 1}})");
  qv::SpawnOptions opt = qvtest::app_options();
  auto child = qv::spawn_process({exe.string(), "--server"}, opt);
  ASSERT_TRUE(child);
  qvtest::Reaper reap{child->pid};

  ASSERT_TRUE(qvtest::wait_for([&] {
    return qvtest::read_file(info_file).find("stale") == std::string::npos &&
           !qvtest::read_file(info_file).empty();
  }));
  std::string text = qvtest::read_file(info_file);
  Json info = Json::parse(text);
  EXPECT_EQ(info["pid"], child->pid);
  EXPECT_EQ(info["version"], "2.0.0");
  EXPECT_TRUE(info["ports"].is_object());
  ASSERT_TRUE(info["stop"].is_string());
  EXPECT_EQ(info["stop"].get<std::string>().size(), 32u);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.find("\"pid\": "), std::string::npos) << text;

  struct stat st {};
  ASSERT_EQ(stat(info_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto code_file = tmp / "app" / ".sys" / "setup-code.txt";
  ASSERT_EQ(stat(code_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string code = qvtest::read_file(code_file);
  ASSERT_EQ(code.size(), 7u);
  EXPECT_GE(std::stoi(code), 100000);

  // A second start while this one runs touches nothing of it.
  std::string before = qvtest::read_file(info_file);
  auto doc = tmp / "app" / "accounts" / "a1" / "bot_data.json";
  std::string doc_before = qvtest::read_file(doc);
  auto second = qv::spawn_process({exe.string(), "--server"}, opt);
  ASSERT_TRUE(second);
  std::string second_out = drain(second->out_fd);
  EXPECT_EQ(qv::wait_child(second->pid), 0);
  EXPECT_NE(second_out.find("already running"), std::string::npos) << second_out;
  EXPECT_EQ(qvtest::read_file(info_file), before);
  EXPECT_EQ(qvtest::read_file(code_file), code);
  EXPECT_EQ(qvtest::read_file(doc), doc_before);

  kill(child->pid, SIGTERM);
  EXPECT_EQ(qv::wait_child(child->pid), 0);
  std::string out = drain(child->out_fd);
  EXPECT_NE(out.find("  Setup code: " + code.substr(0, 6)), std::string::npos) << out;
  EXPECT_NE(out.find("Quelvane 2.0.0 - server mode"), std::string::npos) << out;
  // The document is whole after the stop.
  EXPECT_TRUE(Json::accept(qvtest::read_file(doc)));
  EXPECT_NE(qvtest::read_file(tmp / "app" / "logs" / "system.log").find("Shutting down..."),
            std::string::npos);
}
