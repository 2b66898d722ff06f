#pragma once
// The campaign sender of one account: a thread that, about once a second, turns
// the oldest running campaign into at most one message of the outgoing queue,
// with random safety gaps, batch pauses and the daily cap, and finishes campaigns
// once nothing is left to send or wait for. The engine's send results come back
// through on_result, inside the bridge's transaction.
//
// A step that cannot send (engine not connected, or before next_at) reads no
// document and takes no store lock. A message the engine took and never answered
// for (a crash, a lost poll answer) turns its recipient "unknown" after
// RunnerTimings::result_bound of connected time, so a campaign never waits forever.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "accounts/account.hpp"
#include "base/json.hpp"

namespace qv {

class Database;
class EngineManager;

struct RunnerTimings {
  std::chrono::milliseconds tick{1000};  // the wait between steps
  std::chrono::milliseconds result_bound{std::chrono::minutes(10)};
  std::chrono::milliseconds error_repeat{std::chrono::minutes(1)};  // same error logged again
};

class CampaignRunner : public AccountService {
 public:
  // The gap after a broadcast step, seconds (spaces list messages).
  static constexpr std::pair<double, double> BROADCAST_GAP{2.0, 4.0};

  // The engine's state ("connected" while it can send).
  using EngineState = std::function<std::string()>;
  // A uniformly distributed number in [lo, hi].
  using Uniform = std::function<double(double lo, double hi)>;

  CampaignRunner(Database& db, std::shared_ptr<EngineManager> engine);
  CampaignRunner(Database& db, EngineState engine_state);
  // Waits for a step that is running to end: the thread never outlives the runner.
  ~CampaignRunner() override;
  CampaignRunner(const CampaignRunner&) = delete;
  CampaignRunner& operator=(const CampaignRunner&) = delete;

  void start() override;
  void stop() override;  // final; returns at once
  void send_loop();
  void send_step();

  // Applies one send result of a campaign message; false when msg_id is no
  // campaign message ("bc-..."), true otherwise (also when nothing holds it).
  static bool on_result(Json& d, const Json& msg_id, bool ok, const std::string& wa_id,
                        const std::optional<std::string>& late_status);
  // The same for recipient r of campaign c, found to carry the message.
  static bool recipient_result(Json& d, std::size_t c, std::size_t r, bool ok,
                               const std::string& wa_id,
                               const std::optional<std::string>& late_status);

  void set_timings(RunnerTimings t) { timings_ = t; }
  void set_uniform(Uniform u) { uniform_ = std::move(u); }
  double next_at() const { return next_at_; }
  std::int64_t sent_in_batch() const { return sent_in_batch_; }
  bool started() const;

 private:
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    bool stop = false;
    bool thread_set = false;
    bool thread_alive = false;
  };

  // What the step inside the transaction did, for the pacing after it.
  struct StepOutcome {
    bool queued_personal = false;
    bool queued_list = false;
    std::int64_t gap_min = 0, gap_max = 0, batch = 0, pause = 0;
  };
  struct StepNotes {
    std::vector<std::string> warnings, activity;
  };
  StepOutcome step_in(Json& d, double now_s, StepNotes& notes);
  // After a restart or a lost connection: true while a campaign message left in
  // the outgoing queue still waits for the engine, whose hand-over then starts
  // the gap.
  bool held_for_handover();
  // Turns queued recipients whose message left the queue long ago "unknown";
  // true when one changed.
  bool expire_lost(Json& d, std::size_t camp_at, double now_s, std::vector<std::string>& warnings);
  void log_error(const std::string& what);
  // At the link after a time without one: an activity line for each send that
  // waited for it and starts now.
  void say_waiting_starts();

  Database& db_;
  std::shared_ptr<EngineManager> engine_;
  EngineState engine_state_;
  Uniform uniform_;
  RunnerTimings timings_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();

  // Sender thread only.
  double next_at_ = 0;
  std::int64_t sent_in_batch_ = 0;
  // The first connected step (after a restart or a lost connection) looks for a
  // message queued before it.
  enum class Resume { unchecked, waiting, done } resume_ = Resume::unchecked;
  bool resume_list_ = false;                           // the message waited for is a list message
  std::unordered_map<std::string, double> out_since_;  // msg_id -> first seen out of the queue
  std::unordered_map<std::string, std::size_t> pending_hint_;  // campaign id -> first pending
  bool linked_ = true;  // the last step saw WhatsApp linked (none yet: nothing waited)
  std::string last_error_;
  std::int64_t last_error_at_ = 0;
};

// Registers the runner as every account's campaigns part, installs on_result as
// the bridge's campaign result handler and gives the bot its send-to-all.
void register_campaigns_part();

}  // namespace qv
