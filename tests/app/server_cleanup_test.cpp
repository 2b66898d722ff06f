// Server mode's first monitor pass cleans the prepared data folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "app/app_support.hpp"
#include "base/json.hpp"
#include "base/process.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using qv::Json;

// Seeds an account folder with one expired and one current chat plus three back-dated media files,
// then runs a real server on it until both voice files are gone. After a SIGTERM stop, the saved
// document must have lost only the expired chat.
TEST(ServerCleanup, FirstPassRemovesExpiredChatsAndOldVoiceFiles) {
  qvtest::TempDir tmp;
  auto exe = qvtest::install_copy(tmp / "app");
  fs::path acc = tmp / "app" / "accounts" / "a1";
  using namespace std::chrono;
  auto now_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // 40 days is 3,456,000,000 ms, too big for a 32-bit int, hence the LL; it lies 10 days beyond
  // the 30 kept below.
  std::int64_t old_ts = now_ms - 40LL * 86400 * 1000;
  Json doc = {{"settings", {{"web_chat_keep_days", 30}}},
              {"web_chats",
               {{"old", Json::array({{{"role", "user"},
                                      {"text", "hi"},
                                      {"ts", old_ts},
                                      {"audio", "/api/media/voice_chat.ogg"}}})},
                {"new", Json::array({{{"role", "user"}, {"text", "hello"}, {"ts", now_ms}}})}}}};
  qvtest::write_file(acc / "bot_data.json", doc.dump());
  qvtest::write_file(tmp / "app" / "app_settings.json",
                     Json{{"accounts", Json::array({{{"id", "a1"}, {"name", "Shop"}}})}}.dump());
  auto old_file = [&](const std::string& name) {
    fs::path p = acc / "media" / name;
    qvtest::write_file(p, "ogg");
    // Set after the write, which would otherwise reset the file's time to now.
    fs::last_write_time(p, file_clock::from_sys(system_clock::now() - hours(24 * 9)));
    return p;
  };
  fs::path chat_voice = old_file("voice_chat.ogg");
  fs::path lone_voice = old_file("voice_lone.ogg");
  fs::path picture = old_file("picture.jpg");

  auto child = qv::spawn_process({exe.string(), "--server"}, qvtest::app_options());
  ASSERT_TRUE(child);
  qvtest::Reaper reap{child->pid};
  EXPECT_TRUE(qvtest::wait_for([&] { return !fs::exists(chat_voice) && !fs::exists(lone_voice); },
                               std::chrono::seconds(30)));
  // As old as the voice files, so age alone must not remove it; checked once they are gone, when
  // the clean-up has demonstrably run.
  EXPECT_TRUE(fs::exists(picture));
  kill(child->pid, SIGTERM);
  EXPECT_EQ(qv::wait_child(child->pid), 0);
  close(child->out_fd);
  // Read after the exit, when the server can no longer be rewriting it.
  Json after = Json::parse(qvtest::read_file(acc / "bot_data.json"));
  EXPECT_FALSE(after["web_chats"].contains("old"));
  EXPECT_TRUE(after["web_chats"].contains("new"));
}
