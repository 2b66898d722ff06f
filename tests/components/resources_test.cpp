#include "components/resources.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "engine/engine_fixture.hpp"
#include "services/services_fixture.hpp"
#include "web/chat/web_chat.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- measurements ------------------------------------------------------------------

TEST(Measurements, MeminfoTotal) {
  struct Case {
    const char* text;
    std::uint64_t bytes;
  } cases[] = {
      {"MemTotal:        2048 kB\nMemFree: 10 kB\n", 2097152},
      {"MemFree: 10 kB\nMemTotal:\t4 kB", 4096},
      {"MemFree: 10 kB\n", 0},
      {"", 0},
      {"MemTotal: lots kB\n", 0},
      {"MemTotal:\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::meminfo_total_bytes(c.text), c.bytes) << c.text;
}

TEST(Measurements, ProcStatLines) {
  // Fields after the name: state, then 20 more; utime, stime are pieces 11 and 12, rss 21.
  auto line = [](const std::string& name, const std::string& tail = " 1000 0 0") {
    return "4242 (" + name + ") S 1 2 3 4 5 6 7 8 9 10 150 50 0 0 20 0 1 0 100 99999" + tail;
  };
  auto plain = qv::parse_proc_stat(line("node"), 100, 4096);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->mem_bytes, 4096000u);
  EXPECT_DOUBLE_EQ(plain->cpu_seconds, 2.0);
  auto odd = qv::parse_proc_stat(line("a) (b c"), 100, 4096);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->mem_bytes, plain->mem_bytes);
  EXPECT_DOUBLE_EQ(odd->cpu_seconds, plain->cpu_seconds);
  EXPECT_DOUBLE_EQ(qv::parse_proc_stat(line("x"), 1000, 4096)->cpu_seconds, 0.2);

  for (const std::string& bad : {line("node", ""), line("node", " x12"), std::string("4242 node S"),
                                 std::string(""), line("node", " -5 0 0")})
    EXPECT_FALSE(qv::parse_proc_stat(bad, 100, 4096)) << bad;
  EXPECT_FALSE(qv::parse_proc_stat(line("node"), 0, 4096));
}

TEST(Measurements, LiveProcesses) {
  auto self = qv::proc_usage(getpid());
  ASSERT_TRUE(self);
  EXPECT_GT(self->mem_bytes, 0u);
  EXPECT_GT(qv::total_ram_bytes(), 0u);
  // A child that has ended and been reaped has no stat file any more.
  pid_t child = fork();
  if (child == 0) ::_exit(0);
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(qv::proc_usage(child));
}

TEST(Measurements, FolderSizes) {
  qvtest::TempDir tmp;
  fs::path root = tmp / "root";
  qvtest::write_file(root / "a.bin", std::string(1000, 'a'));
  qvtest::write_file(root / "sub" / "b.bin", std::string(300, 'b'));
  qvtest::write_file(tmp / "outside" / "big.bin", std::string(5000, 'c'));
  qvtest::write_file(tmp / "target.bin", std::string(70, 'd'));
  fs::create_symlink(tmp / "target.bin", root / "to_file");        // counts the target
  fs::create_symlink(tmp / "missing.bin", root / "dangling");      // counts nothing
  fs::create_directory_symlink(tmp / "outside", root / "to_dir");  // not entered
  fs::create_directories(root / "locked");
  qvtest::write_file(root / "locked" / "hidden.bin", std::string(9, 'e'));
  fs::permissions(root / "locked", fs::perms::none);
  bool root_user = geteuid() == 0;

  EXPECT_EQ(qv::folder_size(root), root_user ? 1379u : 1370u);
  EXPECT_EQ(qv::folder_size(root / "a.bin"), 0u);  // a path naming a file
  EXPECT_EQ(qv::folder_size(tmp / "nowhere"), 0u);
  fs::create_directories(tmp / "empty");
  EXPECT_EQ(qv::folder_size(tmp / "empty"), 0u);
  // The starting path is entered even when it is a link.
  fs::create_directory_symlink(root / "sub", tmp / "link_root");
  EXPECT_EQ(qv::folder_size(tmp / "link_root"), 300u);
  fs::permissions(root / "locked", fs::perms::owner_all);
}

TEST(Measurements, RoundsLikePrintfOneDecimal) {
  struct Case {
    double in, out;
  } cases[] = {{0.04, 0.0},       {0.05, 0.1},  {0.25, 0.2},
               {0.35, 0.3},       {0.45, 0.5},  {2.5 / 5 / 4 * 100, 12.5},
               {1234.56, 1234.6}, {-0.04, -0.0}};
  for (auto c : cases) EXPECT_DOUBLE_EQ(qv::round1(c.in), c.out) << c.in;
}

// ---- the monitor with pinned clocks ----------------------------------------------------

struct FakeMachine {
  double mono = 1000.0, wall = 1'700'000'000.0;
  unsigned cpus = 4;
  std::optional<std::uint64_t> free = 10ull * 1073741824;
  std::map<pid_t, qv::ProcUsage> procs;
  bool fail = false;
  int cleanups = 0;

  qv::ResourceSystem system() {
    qv::ResourceSystem s;
    s.mono_seconds = [this] { return mono; };
    s.wall_seconds = [this] { return wall; };
    s.cpu_count = [this] { return cpus; };
    s.free_bytes = [this] { return free; };
    s.usage = [this](pid_t pid) -> std::optional<qv::ProcUsage> {
      if (fail) throw std::runtime_error("boom");
      auto it = procs.find(pid);
      if (it == procs.end()) return std::nullopt;
      return it->second;
    };
    s.total_ram = [] { return 16ull * 1073741824; };
    s.cleanups = [this] { ++cleanups; };
    s.pause = [] {};
    return s;
  }
};

class MonitorTest : public qvtest::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    m.procs[getpid()] = {200ull * 1048576, 10.0};
  }
  FakeMachine m;
};

TEST_F(MonitorTest, FiguresBeforeAndAfterPasses) {
  qv::ResourceMonitor mon(m.system());
  auto s0 = mon.snapshot();
  EXPECT_EQ(s0.to_json().dump(), R"({"ram_mb":0.0,"cpu":0.0,"engines":0,"disk_mb":0.0,"parts":{},)"
                                 R"("disk_free_gb":0.0,"total_ram_gb":16.0,"updated":""})");

  mon.sample();
  auto s1 = mon.snapshot();
  EXPECT_DOUBLE_EQ(s1.ram_mb, 200.0);
  EXPECT_DOUBLE_EQ(s1.cpu, 0.0);  // one reading is not a rate
  EXPECT_EQ(s1.engines, 0);
  EXPECT_FALSE(s1.updated.empty());
  std::vector<std::string> keys;
  for (const auto& [k, v] : s1.parts) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"accounts", "engine", "node", "voice_models", "logs",
                                            "backups", "tools"}));
  EXPECT_DOUBLE_EQ(s1.disk_free_gb, 10.0);

  // 2.5 processor seconds in 5 s on 4 processors.
  m.mono += 5;
  m.procs[getpid()].cpu_seconds += 2.5;
  mon.sample();
  EXPECT_DOUBLE_EQ(mon.snapshot().cpu, 12.5);
  // No cap: 10 s in 5 s on one processor.
  m.cpus = 1;
  m.mono += 5;
  m.procs[getpid()].cpu_seconds += 10;
  mon.sample();
  EXPECT_DOUBLE_EQ(mon.snapshot().cpu, 200.0);
  // A process with less time than before (id reused) counts 0.
  m.mono += 5;
  m.procs[getpid()].cpu_seconds = 1;
  mon.sample();
  EXPECT_DOUBLE_EQ(mon.snapshot().cpu, 0.0);
}

TEST_F(MonitorTest, DiskMeasuredOnlyAfterMoreThanAMinute) {
  qv::ResourceMonitor mon(m.system());
  const auto& p = qv::paths();
  qvtest::write_file(p.LOG_DIR / "big.log", std::string(3 * 1048576 / 2, 'x'));  // 1.5 MB
  mon.sample();
  auto part = [&](const std::string& key) {
    for (const auto& [k, v] : mon.snapshot().parts)
      if (k == key) return v;
    return -1.0;
  };
  EXPECT_DOUBLE_EQ(part("logs"), 1.5);
  double disk = mon.snapshot().disk_mb;
  EXPECT_GE(disk, 1.5);

  qvtest::write_file(p.LOG_DIR / "more.log", std::string(1048576, 'y'));
  m.wall += 60;  // exactly a minute: not yet
  mon.sample();
  EXPECT_DOUBLE_EQ(part("logs"), 1.5);
  m.wall += 0.5;
  m.free.reset();  // a failed free-space query keeps the old figure
  mon.sample();
  EXPECT_DOUBLE_EQ(part("logs"), 2.5);
  EXPECT_DOUBLE_EQ(mon.snapshot().disk_mb, qv::round1(disk + 1.0));
  EXPECT_DOUBLE_EQ(mon.snapshot().disk_free_gb, 10.0);
}

TEST_F(MonitorTest, FailingPassIsLoggedAndChangesNothing) {
  qv::ResourceMonitor mon(m.system());
  mon.run_pass(1);
  auto before = mon.snapshot().to_json();
  m.fail = true;
  m.mono += 5;
  m.wall += 100;
  mon.run_pass(2);
  EXPECT_EQ(mon.snapshot().to_json(), before);
  auto errs = lines("error");
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(errs.back(), "Usage monitor error: boom");
}

TEST_F(MonitorTest, CleanupsOnFirstPassAndEvery720th) {
  qv::ResourceMonitor mon(m.system());
  for (long n = 0; n <= 1439; ++n) mon.run_pass(n);
  EXPECT_EQ(m.cleanups, 2);  // passes 0 and 720
  mon.run_pass(1440);
  EXPECT_EQ(m.cleanups, 3);
}

TEST_F(MonitorTest, StartTwiceRunsOneThread) {
  // The thread lives as long as the process: the monitor is never destroyed.
  // Never destroyed either: the thread still waits on them at exit.
  static auto& mu = *new std::mutex;
  static auto& cv = *new std::condition_variable;
  static int passes = 0;
  auto sys = m.system();
  sys.cleanups = [] {};
  sys.pause = [] {
    std::unique_lock lk(mu);
    ++passes;
    cv.notify_all();
    cv.wait(lk, [] { return false; });
  };
  auto* mon = new qv::ResourceMonitor(sys);
  mon->start();
  mon->start();
  std::unique_lock lk(mu);
  ASSERT_TRUE(cv.wait_for(lk, 10s, [] { return passes >= 1; }));
  lk.unlock();
  EXPECT_FALSE(mon->snapshot().updated.empty());
  std::this_thread::sleep_for(50ms);  // a second thread would have counted by now
  lk.lock();
  EXPECT_EQ(passes, 1);
}

TEST_F(MonitorTest, EngineProcessesCountWhileTheyRun) {
  const fs::path bin = qvtest::install_fake_engine();
  auto& eng = static_cast<qv::EngineManager&>(*a1->part(qv::AccountPart::engine));

  qv::ResourceMonitor mon(qv::ResourceSystem::real());
  EXPECT_EQ(mon.pids(), std::vector<pid_t>{getpid()});
  ASSERT_EQ(eng.start_engine().status, "success");
  const pid_t pid = qvtest::first_fake_engine_pid(bin);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(mon.pids(), (std::vector<pid_t>{getpid(), pid}));
  // A tunnel client registered for the second account counts too.
  qv::set_tunnel_pid_reader([&](qv::Account& acc) -> std::optional<pid_t> {
    if (&acc == a2.get()) return pid;
    return std::nullopt;
  });
  mon.sample();
  EXPECT_EQ(mon.snapshot().engines, 2);
  qv::set_tunnel_pid_reader(nullptr);

  qvtest::write_file(bin / "exit_now", "0");
  ASSERT_TRUE(qvtest::wait_for([&] { return mon.pids().size() == 1; }));
  mon.sample();
  EXPECT_EQ(mon.snapshot().engines, 0);
  (void)eng.stop_engine();
}

// ---- clean-ups on real documents -------------------------------------------------------

class CleanupTest : public qvtest::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    qv::set_web_chats_purge_hook(qv::web_chats_purge);
  }
  // A media file last changed `age` ago.
  fs::path aged(qv::Account& acc, const std::string& name, std::chrono::seconds age) {
    fs::path p = acc.media_dir / name;
    qvtest::write_file(p, "ogg");
    auto t = std::chrono::system_clock::now() - age;
    fs::last_write_time(p, std::chrono::file_clock::from_sys(t));
    return p;
  }
  static constexpr auto DAY = std::chrono::seconds(86400);
};

TEST_F(CleanupTest, OldUnreferencedVoiceFilesGo) {
  auto old = aged(*a1, "voice_old.ogg", 7 * DAY + 1s);
  auto young = aged(*a1, "voice_young.ogg", 6 * DAY + 23h);
  auto capital = aged(*a1, "Voice_old.ogg", 30 * DAY);
  auto picture = aged(*a1, "img_old.jpg", 30 * DAY);
  auto by_complaint = aged(*a1, "voice_c.ogg", 30 * DAY);
  auto by_chat = aged(*a1, "voice_w.ogg", 30 * DAY);
  auto others_ref = aged(*a1, "voice_x.ogg", 30 * DAY);
  fs::create_directories(a1->media_dir / "voice_folder");
  fs::last_write_time(a1->media_dir / "voice_folder", std::chrono::file_clock::now() - 30 * DAY);
  a1->db().tx([](Json& d) {
    d["complaints"] = Json::array({Json{{"audio", "voice_c.ogg"}}, Json{{"audio", 7}}});
    d["web_chats"] =
        Json{{"c1", Json::array({Json{{"audio", "/api/media/voice_w.ogg"}, {"ts", qv::now_ms()}}})},
             {"c2", "not a list"}};
  });
  a2->db().tx([](Json& d) { d["complaints"] = Json::array({Json{{"audio", "voice_x.ogg"}}}); });

  qv::ResourceMonitor::cleanup_voice();
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(others_ref));  // another account's reference protects nothing
  for (const auto& p : {young, capital, picture, by_complaint, by_chat})
    EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::is_directory(a1->media_dir / "voice_folder"));
  EXPECT_TRUE(lines("error").empty());
}

TEST_F(CleanupTest, ChatPurgeFirstThenItsVoiceFile) {
  auto p = aged(*a1, "voice_chat.ogg", 40 * DAY);
  std::int64_t old_ts = qv::now_ms() - 40LL * 86400 * 1000;
  a1->db().tx([&](Json& d) {
    d["settings"]["web_chat_keep_days"] = 30;
    d["web_chats"] =
        Json{{"c1", Json::array({Json{{"audio", "/api/media/voice_chat.ogg"}, {"ts", old_ts}}})},
             {"c2", Json::array({Json{{"text", "old"}, {"ts", old_ts}},
                                 Json{{"text", "new"}, {"ts", qv::now_ms()}}})}};
  });
  auto p2 = aged(*a2, "voice_chat.ogg", 40 * DAY);
  a2->db().tx([&](Json& d) {
    d["settings"]["web_chat_keep_days"] = 0;  // keeps everything
    d["web_chats"] =
        Json{{"c1", Json::array({Json{{"audio", "/api/media/voice_chat.ogg"}, {"ts", old_ts}}})}};
  });

  qv::ResourceMonitor::cleanup_web_chats();
  qv::ResourceMonitor::cleanup_voice();
  auto d1 = a1->db().snapshot();
  EXPECT_FALSE(d1["web_chats"].contains("c1"));
  ASSERT_EQ(d1["web_chats"]["c2"].size(), 1u);
  EXPECT_EQ(d1["web_chats"]["c2"][0]["text"], "new");
  EXPECT_FALSE(fs::exists(p));
  EXPECT_TRUE(fs::exists(p2));
  EXPECT_EQ(a2->db().snapshot()["web_chats"]["c1"].size(), 1u);
}

TEST_F(CleanupTest, MissingMediaFolderWarnsOnceAndOthersAreCleaned) {
  fs::remove_all(a1->media_dir);
  auto p = aged(*a2, "voice_old.ogg", 8 * DAY);
  qv::ResourceMonitor::cleanup_voice();
  EXPECT_FALSE(fs::exists(p));
  auto errs = lines("error");
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_TRUE(errs[0].starts_with("Voice cleanup error: ")) << errs[0];
  fs::create_directories(a1->media_dir);
}

}  // namespace
