// Campaigns survive SIGKILL at the worst moments: a helper program (the sender
// and an engine loop over the bridge's own poll and result handling) kills itself
// at a chosen moment and is started again on the same data folder until the
// campaign is done. Every recipient is reached once, or at most once when its
// fate could not be known.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "support/test_support.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;

// Runs the helper; "killed" when it died of SIGKILL, else its exit code.
std::string run_helper(const fs::path& base, const std::string& mode) {
  pid_t pid = fork();
  if (pid == 0) {
    execl(QV_CRASH_HELPER, QV_CRASH_HELPER, base.c_str(), mode.c_str(), (char*)nullptr);
    ::_exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL ? "killed" : "signal";
  return std::to_string(WEXITSTATUS(status));
}

std::map<std::string, int> reached(const fs::path& base) {
  std::map<std::string, int> out;
  std::istringstream in(qvtest::read_file(base / "sent.txt"));
  for (std::string line; std::getline(in, line);) ++out[line];
  return out;
}

Json final_campaign(const fs::path& base) {
  qv::Database db(base / "accounts" / "a1" / "bot_data.json");
  return db.snapshot()["campaigns"][0];
}

void finish(const fs::path& base) {
  for (int i = 0; i < 3; ++i)
    if (run_helper(base, "run") == "0") return;
  FAIL() << "the campaign did not finish";
}

TEST(CampaignCrash, SendToAllReachesEveryoneOnceAcrossKills) {
  qvtest::TempDir tmp;
  const fs::path base = tmp / "q";
  ASSERT_EQ(run_helper(base, "setup"), "0");
  for (const char* mode : {"queued:1", "taken:1", "held:1", "save:3", "held:1", "queued:2"}) {
    const std::string how = run_helper(base, mode);
    EXPECT_EQ(how, "killed") << mode;
  }
  finish(base);

  const Json camp = final_campaign(base);
  EXPECT_EQ(camp["state"], "done");
  const auto counts = reached(base);
  std::map<std::string, int> by_status;
  for (const Json& r : camp["recipients"]) {
    const std::string status = r["status"];
    ++by_status[status];
    const auto it = counts.find(r["jid"].get<std::string>());
    const int times = it == counts.end() ? 0 : it->second;
    if (status == "unknown")
      EXPECT_LE(times, 1) << r.dump();
    else
      EXPECT_EQ(times, 1) << r.dump();
    EXPECT_TRUE(status == "sent" || status == "unknown") << r.dump();
  }
  EXPECT_EQ(by_status["sent"] + by_status["failed"] + by_status["skipped"] + by_status["unknown"],
            static_cast<int>(camp["recipients"].size()));
  EXPECT_EQ(camp["sent"], by_status["sent"]);
}

TEST(CampaignCrash, ABroadcastWaitingInTheQueueGoesOnceAfterARestart) {
  qvtest::TempDir tmp;
  const fs::path base = tmp / "q";
  ASSERT_EQ(run_helper(base, "setup-broadcast"), "0");
  ASSERT_EQ(run_helper(base, "queued:1"), "killed");
  finish(base);
  const Json camp = final_campaign(base);
  EXPECT_EQ(camp["state"], "done");
  EXPECT_EQ(camp["sent"], 2);
  EXPECT_EQ(reached(base), (std::map<std::string, int>{{"99@broadcast", 1}}));
}

}  // namespace
