// Stands in for the program and its engine in the campaign crash test: one
// account on the data folder given, its campaign sender with no safety gaps, and
// an engine loop that takes the queue through the bridge's own poll, "sends"
// each message by appending its chat id to a record file, and reports the result
// through the bridge's own result handling. It kills itself with SIGKILL at the
// moment its second argument names, so the test sees exactly that crash:
//   setup               members and one send-to-all campaign, then exit
//   setup-broadcast     a broadcast campaign to a list, then exit
//   run                 send until no campaign is left running, then exit 0
//   queued:N            die when the N-th message is seen waiting in the queue
//   taken:N             die right after the engine took the N-th message
//   held:N              die after sending the N-th message, before its result
//   save:N              die in the middle of the N-th save of the document
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/paths.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"
#include "services/campaign_runner.hpp"
#include "services/campaigns.hpp"
#include "store/database.hpp"

using qv::Json;

namespace {

void die() { ::raise(SIGKILL); }

void record(const std::string& path, const std::string& line) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) std::exit(3);
  std::string l = line + "\n";
  if (::write(fd, l.data(), l.size()) != static_cast<ssize_t>(l.size())) std::exit(3);
  ::close(fd);
}

bool still_running(qv::Database& db) {
  return db.read([](const Json& d) {
    for (const Json& c : d["campaigns"]) {
      const std::string s = c.value("state", "");
      if (s == "running" || s == "limit") return true;
    }
    return false;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string base = argv[1];
  const std::string mode = argv[2];
  const auto colon = mode.find(':');
  const std::string point = mode.substr(0, colon);
  const int at = colon == std::string::npos ? 0 : std::atoi(mode.c_str() + colon + 1);

  qv::init_program_paths(std::filesystem::path(base) / "quelvane");
  qv::register_engine_part();
  qv::init_app_cfg(qv::paths().APP_CFG_FILE);
  qv::init_accounts();
  qv::ACCOUNTS().load();
  auto acc = qv::ACCOUNTS().get("a1");
  if (!acc) return 2;
  qv::using_account bind(acc.get());
  qv::Database& db = acc->db();

  if (point == "setup" || point == "setup-broadcast") {
    db.tx([](Json& d) {
      // No pause between batches: the run after the crashes would sit out the
      // default minute's pause and end only by giving up and starting again.
      d["settings"]["bc_batch_size"] = 0;
      for (int i = 1; i <= 40; ++i)
        d["registered_users"].push_back(
            {{"jid", "9230000000" + std::to_string(10 + i) + "@s.whatsapp.net"},
             {"name", "M" + std::to_string(i)},
             {"wa_name", ""}});
      d["wa_broadcast_lists"] = Json::array(
          {{{"jid", "99@broadcast"},
            {"name", "VIP"},
            {"recipients", {"923000000001@s.whatsapp.net", "923000000002@s.whatsapp.net"}}}});
    });
    auto r = point == "setup" ? qv::svc_create_campaign("Crash", "all", "Hi {name}", "send_all")
                              : qv::svc_create_campaign("", "99@broadcast", "Hi all", "broadcast");
    return r.ok ? 0 : 1;
  }

  int saves = 0;
  if (point == "save")
    qv::Database::set_save_step_hook([&](std::string_view step) {
      if ((step == "appended" || step == "written") && ++saves == at) die();
    });
  qv::set_campaign_result_handler([](Json& d, const std::string& id, bool ok,
                                     const std::string& wa_id,
                                     const std::optional<std::string>& late) {
    return qv::CampaignRunner::on_result(d, Json(id), ok, wa_id, late);
  });

  const std::string sent_file = base + "/sent.txt";
  auto runner = std::make_shared<qv::CampaignRunner>(db, [] { return std::string("connected"); });
  runner->set_timings(
      {std::chrono::milliseconds(2), std::chrono::minutes(10), std::chrono::minutes(1)});
  runner->set_uniform([](double, double) { return 0.0; });
  runner->start();

  int seen = 0, taken = 0, held = 0;
  std::set<std::string> seen_ids;
  // Notes a message seen for the first time; true when it is the N-th and the
  // crash point is "queued".
  auto first_sight = [&](const std::string& id, bool& fresh) {
    if (!seen_ids.insert(id).second) return false;
    fresh = true;
    return point == "queued" && ++seen == at;
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (still_running(db)) {
    if (std::chrono::steady_clock::now() > give_up) return 4;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::vector<std::string> waiting = db.read([](const Json& d) {
      std::vector<std::string> ids;
      for (const Json& m : d["pending_outgoing_messages"]) ids.push_back(m.value("id", ""));
      return ids;
    });
    // The engine polls only a queue it has looked at before, so a message is
    // seen waiting before it is taken (a lone list message always is).
    bool fresh = waiting.empty();
    for (const std::string& id : waiting)
      if (first_sight(id, fresh)) die();
    if (fresh) continue;
    Json batch = qv::pop_outgoing(true);
    for (const Json& m : batch["messages"]) {
      // One queued and taken between the look and the poll counts now: the
      // crash then comes just after it was taken.
      bool unused = false;
      if (first_sight(m.value("id", ""), unused)) die();
      if (point == "taken" && ++taken == at) die();
      record(sent_file, m.value("jid", ""));
      if (point == "held" && ++held == at) die();
      qv::outgoing_result({{"id", m["id"]}, {"ok", true}, {"wa_id", "W" + m.value("id", "")}});
    }
  }
  runner->stop();
  return 0;
}
