// A busy shop whose disk fills for a while: a real server process with the
// account folder on a small tmpfs of its own (a private mount namespace), the
// real engine script on the stand-in WhatsApp library, several customers filing
// complaints while the disk fills and frees, then a clean stop. Every complaint
// whose number was sent back must be in the document exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "app/app_support.hpp"
#include "base/json.hpp"
#include "base/process.hpp"
#include "support/engine_stand_in.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using qv::Json;

namespace {

// Fills the file system `file` goes on, with that one file, until a write is refused.
void fill_up(const fs::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  std::string chunk(4096, 'x');
  while (::write(fd, chunk.data(), chunk.size()) > 0) {
  }
  ::close(fd);
}

}  // namespace

TEST(ServerFullDisk, EveryComplaintWhoseNumberWasSentIsStoredOnceAfterTheDiskFilledAndFreed) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root: the account folder goes on a small tmpfs in a private mount "
                    "namespace (unshare -m)";
  if (::unshare(CLONE_NEWNS) != 0)
    GTEST_SKIP() << "no private mount namespace here (unshare: " << std::strerror(errno) << ")";
  // Mounts made here stay in this process and its children.
  ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);

  qvtest::TempDir tmp;
  const fs::path base = tmp / "app";
  auto exe = qvtest::install_copy(base);
  ASSERT_EQ(qvtest::install_engine_runtime(base), "");
  const fs::path acc = qvtest::write_one_account(base);
  fs::create_directories(acc);
  ASSERT_EQ(::mount("tmpfs", acc.c_str(), "tmpfs", 0, "size=4m,mode=0700"), 0)
      << std::strerror(errno);
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{acc};

  std::vector<std::string> chats;
  for (int i = 1; i <= 8; ++i)
    chats.push_back("9230011100" + std::to_string(10 + i) + "@s.whatsapp.net");
  qvtest::write_file(acc / "auth_info" / "creds.json", "{}");
  Json users = Json::array();
  for (std::size_t i = 0; i < chats.size(); ++i)
    users.push_back({{"jid", chats[i]},
                     {"name", "Customer " + std::to_string(i)},
                     {"mobile_number", chats[i].substr(0, 12)}});
  // A shop that has been busy for a while: a long list of complaints already.
  std::map<std::string, std::string> acked;  // complaint number -> its text
  Json earlier = Json::array();
  for (int i = 1000; i >= 1; --i) {
    char id[16];
    std::snprintf(id, sizeof id, "C-%04d", i);
    const std::string text = "Earlier complaint " + std::to_string(i);
    earlier.push_back({{"id", id}, {"jid", chats[0]}, {"text", text}, {"status", "new"}});
    acked[id] = text;
  }
  Json doc = {{"delay_seconds", 0},
              {"spam_delay", 0},
              {"settings",
               {{"seen_delay_mode", "off"},
                {"complaints_enabled", true},
                {"complaint_received_msg", "Filed {id}."}}},
              {"registered_users", users},
              {"complaints", earlier},
              {"app", {{"complaint_seq", 1000}}}};
  qvtest::write_file(acc / "bot_data.json", doc.dump());

  qvtest::StandIn stand_in(tmp / "stand-in");
  qvtest::EngineReaper engines{stand_in, base / "whatsapp_bot.js"};
  auto server = qvtest::start_server(exe, stand_in);
  ASSERT_TRUE(server);
  qvtest::Reaper reap{server->pid};
  // Read all along: a full pipe would stall the server.
  std::string out;
  std::thread reader([&] { out = qvtest::drain(server->out_fd); });
  struct Join {  // a test ending early ends the server first, so the reader sees the end
    std::thread& t;
    pid_t pid;
    ~Join() {
      if (!t.joinable()) return;
      qv::kill_tree(pid, SIGKILL);
      t.join();
    }
  } join_reader{reader, server->pid};
  ASSERT_TRUE(qvtest::wait_for(
      [&] {
        for (const Json& e : stand_in.events())
          if (e.value("ev", "") == "socket") return true;
        return false;
      },
      std::chrono::seconds(30)))
      << "no engine started: " << qvtest::read_file(base / "logs" / "errors.log");
  stand_in.open({{"id", "923110000000:7@s.whatsapp.net"}, {"name", "Shop"}});
  ASSERT_TRUE(
      qvtest::wait_for([&] { return qvtest::read_file(acc / "qr_data.txt") == "CONNECTED"; }));

  // Each customer files complaints one after another, waiting for each answer.
  constexpr int kEach = 10;
  std::mutex mu;
  std::atomic<int> answered{0}, refused{0}, unanswered{0};
  std::atomic<int> next_id{0};
  const std::regex filed("^Filed (C-[0-9]+)\\.$");
  auto customer = [&](std::size_t c) {
    const std::string& chat = chats[c];
    auto say_and_wait = [&](const std::string& text) -> std::string {
      const std::size_t before = stand_in.texts_to(chat).size();
      stand_in.customer_says(chat, "IN" + std::to_string(++next_id), text);
      std::string answer;
      bool got = qvtest::wait_for(
          [&] {
            auto texts = stand_in.texts_to(chat);
            if (texts.size() <= before) return false;
            answer = texts.back();
            return true;
          },
          std::chrono::seconds(20));
      if (!got) ++unanswered;
      return answer;
    };
    for (int k = 0; k < kEach && unanswered == 0; ++k) {
      say_and_wait("#c");
      const std::string text =
          "Complaint " + std::to_string(k) + " of customer " + std::to_string(c);
      const std::string answer = say_and_wait(text);
      std::smatch m;
      if (std::regex_match(answer, m, filed)) {
        std::lock_guard lock(mu);
        acked[m[1]] = text;
        ++answered;
      } else {
        ++refused;
      }
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t c = 0; c < chats.size(); ++c) threads.emplace_back(customer, c);
  // Some complaints are filed, then the disk fills; once customers were refused
  // for a while, the space comes back.
  const fs::path filler = acc / "filler";
  // (No assertion before the customers are joined: a thread left running ends the test.)
  const bool filed_before =
      qvtest::wait_for([&] { return answered >= 16; }, std::chrono::seconds(60));
  fill_up(filler);
  const bool saw_refusals =
      qvtest::wait_for([&] { return refused >= 8; }, std::chrono::seconds(60));
  fs::remove(filler);
  for (auto& th : threads) th.join();
  EXPECT_TRUE(filed_before) << "complaints were not filed before the disk filled";
  EXPECT_TRUE(saw_refusals) << "no customer was refused while the disk was full";
  EXPECT_EQ(unanswered.load(), 0);
  EXPECT_GT(answered.load(), 16) << "complaints were filed again once there was room";

  ASSERT_EQ(kill(server->pid, SIGTERM), 0);
  EXPECT_EQ(qv::wait_child(server->pid), 0);
  reader.join();
  EXPECT_TRUE(out.find("start-up failed") == std::string::npos) << out;

  // The clean stop folded everything into the document.
  Json saved = Json::parse(qvtest::read_file(acc / "bot_data.json"), nullptr, false);
  ASSERT_FALSE(saved.is_discarded());
  std::map<std::string, int> stored;
  std::map<std::string, std::string> texts;
  for (const Json& c : saved["complaints"]) {
    ++stored[c.value("id", "")];
    texts[c.value("id", "")] = c.value("text", "");
  }
  int lost = 0, twice = 0, wrong = 0;
  for (const auto& [id, text] : acked) {
    if (!stored.count(id))
      ++lost;
    else if (stored[id] > 1)
      ++twice;
    else if (texts[id] != text)
      ++wrong;
  }
  EXPECT_EQ(lost, 0) << "of " << acked.size() << " acknowledged complaints";
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(wrong, 0);
  for (const auto& [id, n] : stored) EXPECT_EQ(n, 1) << id << " is stored " << n << " times";
  // One line for each spell of failed saves and one when it ended, not one per
  // refused message. A full disk can let a few saves through (pages freed by the
  // program's own clean-ups), so there may be several spells; each is two lines.
  std::string logs;
  for (const char* name : {"errors.log", "system.log", "activity.log"})
    logs += qvtest::read_file(base / "logs" / name);
  std::string spells;  // 'F' a spell's first failure, 'W' saving works again, in order
  {
    std::istringstream errors(qvtest::read_file(base / "logs" / "errors.log"));
    for (std::string line; std::getline(errors, line);) {
      if (line.find("Saving bot_data.json") == std::string::npos) continue;
      spells += line.find("works again") != std::string::npos ? 'W' : 'F';
    }
  }
  int reply_errors = 0;
  for (std::size_t at = 0; (at = logs.find("Reply error", at)) != std::string::npos; ++at)
    ++reply_errors;
  ::testing::Test::RecordProperty("acknowledged", static_cast<int>(acked.size()));
  ::testing::Test::RecordProperty("refused", refused.load());
  std::string alternating;
  for (std::size_t i = 0; i < spells.size() / 2; ++i) alternating += "FW";
  EXPECT_FALSE(spells.empty()) << logs;
  EXPECT_EQ(spells, alternating) << logs;
  EXPECT_LE(spells.size() / 2, static_cast<std::size_t>(refused.load())) << logs;
  EXPECT_EQ(reply_errors, 0) << logs;
}
