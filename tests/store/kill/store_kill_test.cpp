// A writer of one-field transactions on a 20,000-member document, killed with
// SIGKILL at random moments: during appends, during whole saves of the
// document and during the rename. After every kill the document loads and
// holds every transaction whose tx had returned. QV_KILL_ROUNDS sets the count
// (the soak script under bench/ runs 1,000).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "base/log.hpp"
#include "base/paths.hpp"
#include "store/database.hpp"
#include "support/test_support.hpp"

namespace {

using qv::Database;
using qv::Json;
namespace fs = std::filesystem;

constexpr int kMembers = 20000;

int rounds() {
  const char* env = std::getenv("QV_KILL_ROUNDS");
  return env ? std::max(1, std::atoi(env)) : 100;
}

// The writer: reports each transaction once its tx has returned.
[[noreturn]] void writer(const fs::path& doc, int ack_fd) {
  // Small bounds: whole saves come often, so kills land in them too.
  Database::set_journal_bounds(256 * 1024, 40);
  Database db(doc);
  std::int64_t n = db.read([](const Json& d) { return d.value("n", std::int64_t{0}); });
  for (;;) {
    ++n;
    db.tx([&](Json& d) {
      d["n"] = n;
      d["registered_users"][static_cast<std::size_t>(n % kMembers)]["credits"] = n;
    });
    if (::write(ack_fd, &n, sizeof n) != sizeof n) ::_exit(9);
  }
}

TEST(StoreKill, EveryReturnedTransactionSurvivesSigkill) {
  qvtest::TempDir tmp;
  qv::init_program_paths(tmp / "quelvane");
  const fs::path doc = tmp / "acc" / "bot_data.json";
  {
    Json d = qv::default_db();
    Json& users = d["registered_users"];
    for (int i = 0; i < kMembers; ++i)
      users.push_back({{"jid", "92300" + std::to_string(1000000 + i) + "@s.whatsapp.net"},
                       {"wa_name", "Ali Khan " + std::to_string(i)},
                       {"name", "Customer " + std::to_string(i + 1)},
                       {"credits", 0},
                       {"verified", true}});
    d["n"] = 0;
    Database db(doc);
    db.replace_all(d);
  }
  std::mt19937 rng(std::random_device{}());
  const int total = rounds();
  int kills = 0;
  std::int64_t acknowledged = 0;
  for (int round = 0; round < total; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      writer(doc, fds[1]);
    }
    ::close(fds[1]);
    // Kill at a random moment after the writer's first acknowledged change.
    std::int64_t last = acknowledged;
    auto read_acks = [&](int timeout_ms) {
      pollfd p{fds[0], POLLIN, 0};
      while (::poll(&p, 1, timeout_ms) > 0) {
        std::int64_t v;
        ssize_t r = ::read(fds[0], &v, sizeof v);
        if (r != sizeof v) return false;
        last = std::max(last, v);
        timeout_ms = 0;
      }
      return true;
    };
    auto started = std::chrono::steady_clock::now();
    while (last == acknowledged &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(60))
      if (!read_acks(50)) break;
    ASSERT_GT(last, acknowledged) << "round " << round << ": the writer did not start";
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(rng() % 150000);
    while (std::chrono::steady_clock::now() < until) read_acks(1);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    read_acks(0);  // every change acknowledged before the kill
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the writer ended by itself";
    ++kills;

    auto saved = Database::saved_state(doc);
    ASSERT_TRUE(saved) << "round " << round;
    const std::int64_t n = saved->value("n", std::int64_t{0});
    ASSERT_GE(n, last) << "round " << round << ": an acknowledged transaction was lost";
    const Json& users = (*saved)["registered_users"];
    ASSERT_EQ(users.size(), static_cast<std::size_t>(kMembers));
    // Every change up to n is there, in order: the last 20,000 are all visible.
    for (std::int64_t k = std::max<std::int64_t>(1, n - kMembers + 1); k <= n; ++k)
      ASSERT_EQ(users[static_cast<std::size_t>(k % kMembers)]["credits"], k)
          << "round " << round << ": change " << k << " of " << n;
    acknowledged = n;
  }
  // The store itself loads what the kills left, and folds it in.
  { Database db(doc); }
  EXPECT_EQ(Database::saved_state(doc)->value("n", std::int64_t{0}), acknowledged);
  std::printf(
      "store kill test: %d writers killed with SIGKILL, %lld transactions acknowledged, "
      "none lost\n",
      kills, static_cast<long long>(acknowledged));
  RecordProperty("kills", kills);
}

}  // namespace
