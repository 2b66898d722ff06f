// The admin panel on a busy shop (store_document.hpp, plus 45 campaigns with 50,000
// recipients in all and full log rings): one GET /admin/api/state over loopback
// and one `backup` action, each against one snapshot plus one compact dump of the
// same document in the same run; one log_file answer for an 8,000,000-byte log
// against reading those bytes and writing them as a JSON string; and the bytes a
// poll that changes nothing writes to disk.
#include "web/admin/admin_api.hpp"

#include <benchmark/benchmark.h>
#include <time.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "accounts/account.hpp"
#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/context.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "collector.hpp"
#include "engine/engine_manager.hpp"
#include "panel_poll.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "store_document.hpp"
#include "support/raw_http.hpp"
#include "targets.hpp"
#include "text/strings.hpp"
#include "web/front/web_handler.hpp"
#include "web/sites/website.hpp"

namespace {

using namespace qvbench;

struct Shop {
  std::shared_ptr<qv::Account> acc;
  std::uint16_t port = 0;
  std::string token, csrf;
  std::string headers() const {
    return "Cookie: qel_admin=" + token + "\r\nX-CSRF-Token: " + csrf + "\r\n";
  }
};

Json shop_document() {
  Json d = document();
  d["campaigns"] = Json::array();
  for (int c = 0; c < 45; ++c) {
    Json rec = Json::array();
    for (int r = 0; r < 50000 / 45; ++r)
      rec.push_back({{"jid", "92300" + std::to_string(1000000 + r) + "@s.whatsapp.net"},
                     {"status", r % 3 ? "sent" : "pending"}});
    d["campaigns"].push_back({{"id", "c" + std::to_string(c)},
                              {"kind", "broadcast"},
                              {"name", "Offer " + std::to_string(c)},
                              {"state", "running"},
                              {"message", "Big sale"},
                              {"recipients", std::move(rec)}});
  }
  d["settings"]["web_enabled"] = true;
  d["settings"]["web_admin_enabled"] = true;
  d["settings"]["web_port"] = 0;
  // A shop that sells subscriptions: ended ones zero the credits (the poll's sweep),
  // the others end over the coming year.
  d["settings"]["subs_enabled"] = true;
  d["settings"]["subs_zero_credits"] = true;
  const std::int64_t now_s = std::time(nullptr);
  std::int64_t i = 0;
  for (auto& m : d["registered_users"]) m["sub_until"] = now_s + 86400 * (1 + i++ % 365);
  return d;
}

Shop& shop() {
  static Shop* s = [] {
    auto* out = new Shop;
    ::setenv("QEL_KEY_DIR", (bench_dir() / "keys").c_str(), 1);
    ::setenv("HOME", (bench_dir() / "home").c_str(), 1);
    qv::init_program_paths(bench_dir() / "app" / "quelvane");
    qv::init_texts();
    qv::register_engine_part();
    qv::register_website_part();
    qv::init_app_cfg(qv::paths().APP_CFG_FILE);
    qv::init_accounts();
    qv::ACCOUNTS().load();
    out->acc = qv::ACCOUNTS().get("a1");
    out->acc->db().replace_all(shop_document());
    open_admin_panel();
    for (auto kind : qv::LOG_KINDS)
      for (int i = 0; i < 1500; ++i)
        qv::add_log("bench", "A log line of the busy shop number " + std::to_string(i), "info",
                    kind);
    auto& site = static_cast<qv::WebsitePart&>(*out->acc->part(qv::AccountPart::website)).site;
    (void)site.start();
    out->port = static_cast<std::uint16_t>(site.port());
    auto [token, answer] = admin_sign_in(out->port);
    out->token = token;
    out->csrf = answer["csrf"];
    return out;
  }();
  return *s;
}

std::optional<qvtest::RawReply> call(const std::string& method, const std::string& path,
                                     const std::string& body = {}, const std::string& extra = {}) {
  Shop& s = shop();
  qvtest::RawHttpClient c(s.port);
  // Each request from an address of its own: the website's POST rate is not measured here.
  static std::atomic<unsigned> n{0};
  const unsigned k = ++n;
  std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + s.headers() +
                    "CF-Connecting-IP: 10." + std::to_string((k >> 16) & 255) + "." +
                    std::to_string((k >> 8) & 255) + "." + std::to_string(k & 255) + "\r\n" + extra;
  if (method == "POST")
    req +=
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  return c.request(req + "\r\n" + body);
}

// The first answer after the start builds the member rows every later one keeps:
// taken once, apart, and the benchmark measures the answers after it, as callers
// meet them.
double g_first_state_ms = 0;

void BM_State(benchmark::State& state) {
  if (g_first_state_ms == 0) {
    shop();
    const auto t0 = std::chrono::steady_clock::now();
    auto r = call("GET", "/admin/api/state");
    g_first_state_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!r || r->status != 200) state.SkipWithError("state failed");
  }
  for (auto _ : state) {
    auto r = call("GET", "/admin/api/state");
    if (!r || r->status != 200) state.SkipWithError("state failed");
    state.counters["bytes"] = r ? static_cast<double>(r->body.size()) : 0;
  }
}
BENCHMARK(BM_State)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same document built in the process, without HTTP or JSON text.
void BM_StateBuild(benchmark::State& state) {
  Shop& s = shop();
  const Json user = qv::VAULT().get("boss").value();
  qv::using_account bind(s.acc.get());
  for (auto _ : state) benchmark::DoNotOptimize(qv::admin_state(false, user));
}
BENCHMARK(BM_StateBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Backup(benchmark::State& state) {
  for (auto _ : state) {
    auto r = call("POST", "/admin/api/action", R"({"action": "backup"})");
    if (!r || r->status != 200) state.SkipWithError("backup failed");
  }
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SnapshotAndDump(benchmark::State& state) {
  Shop& s = shop();
  for (auto _ : state) {
    Json snap = s.acc->db().snapshot();
    std::string text = qv::to_json_text(snap, -1);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_SnapshotAndDump)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the panel's versioned poll, at 20,000 and 100,000 members ----------------

double clock_ms(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double cpu_ms() { return clock_ms(CLOCK_PROCESS_CPUTIME_ID); }
double thread_cpu_ms() { return clock_ms(CLOCK_THREAD_CPUTIME_ID); }

struct Poll {
  double cpu = 0;   // ms of the server's CPU: the process's, less the asking thread's
  double proc = 0;  // ms of the process's CPU, the asking side's included
  std::size_t wire = 0, plain = 0;
};

// The panel's connection: a browser keeps one open between polls (HTTP/1.1), so
// the polls of one panel share it; a new one when the server ended it.
std::optional<qvtest::RawReply> panel_get(const std::string& path, const std::string& extra) {
  Shop& s = shop();
  static std::unique_ptr<qvtest::RawHttpClient> c;
  const std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + s.headers() +
                          "CF-Connecting-IP: 10.200.0.1\r\n" + extra + "\r\n";
  for (int tries = 0; tries < 2; ++tries) {
    if (!c || !c->connected()) c = std::make_unique<qvtest::RawHttpClient>(s.port);
    if (auto r = c->request(req)) return r;
    c.reset();
  }
  return std::nullopt;
}

// One poll with gzip taken; the held versions brought up outside the measure.
Poll poll(Held& held) {
  const double c0 = cpu_ms(), t0 = thread_cpu_ms();
  auto r = panel_get("/admin/api/state", held.header() + "Accept-Encoding: gzip\r\n");
  Poll p;
  p.proc = cpu_ms() - c0;
  p.cpu = p.proc - (thread_cpu_ms() - t0);
  if (!r || r->status != 200) return p;
  p.wire = r->body.size();
  const std::string text = r->header("Content-Encoding") ? inflated(r->body) : r->body;
  p.plain = text.size();
  held.take(text);
  return p;
}

struct Figure {
  double cpu = 0, proc = 0, wire = 0, plain = 0, real = 0;
};
std::map<std::string, Figure>& figures() {
  static auto* f = new std::map<std::string, Figure>;
  return *f;
}
void keep(benchmark::State& state, const std::string& name, const std::vector<Poll>& polls) {
  Figure f;
  for (const auto& p : polls) {
    f.cpu += p.cpu;
    f.proc += p.proc;
    f.wire += static_cast<double>(p.wire);
    f.plain += static_cast<double>(p.plain);
  }
  const auto n = static_cast<double>(std::max<std::size_t>(polls.size(), 1));
  f.cpu /= n;
  f.proc /= n;
  f.wire /= n;
  f.plain /= n;
  state.counters["cpu_ms"] = f.cpu;
  state.counters["proc_cpu_ms"] = f.proc;
  state.counters["wire_bytes"] = f.wire;
  state.counters["plain_bytes"] = f.plain;
  figures()[name + "/" + std::to_string(state.range(0))] = f;
}

// The shop with `n` members (the records of the busy document, repeated with new ids).
void use_members(std::int64_t n) {
  shop();
  static std::int64_t now = 20000;
  if (now == n) return;
  Shop& s = shop();
  Json d = s.acc->db().snapshot();
  static const Json first = d["registered_users"];
  Json users = Json::array();
  for (std::int64_t i = 0; i < n; ++i) {
    Json m = first[static_cast<std::size_t>(i % 20000)];
    if (i >= 20000) m["jid"] = "92301" + std::to_string(1000000 + i) + "@s.whatsapp.net";
    users.push_back(std::move(m));
  }
  d["registered_users"] = std::move(users);
  s.acc->db().replace_all(std::move(d));
  now = n;
  Held warm;  // the member rows built once, as the first panel of the day does
  poll(warm);
}

void BM_PollFull(benchmark::State& state) {
  use_members(state.range(0));
  std::vector<Poll> polls;
  for (auto _ : state) {
    Held fresh;
    polls.push_back(poll(fresh));
  }
  keep(state, "full", polls);
}
BENCHMARK(BM_PollFull)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PollUnchanged(benchmark::State& state) {
  use_members(state.range(0));
  Held held;
  poll(held);
  poll(held);
  std::vector<Poll> polls;
  for (auto _ : state) polls.push_back(poll(held));
  keep(state, "unchanged", polls);
}
BENCHMARK(BM_PollUnchanged)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PollOneMemberChanged(benchmark::State& state) {
  use_members(state.range(0));
  Shop& s = shop();
  Held held;
  poll(held);
  poll(held);
  std::vector<Poll> polls;
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++k;
    s.acc->db().tx([&](Json& d) {
      d["registered_users"][static_cast<std::size_t>(k * 37 % 20000)]["credits"] = k;
    });
    // The store's own saving (a fold of the journal in the background) is not the
    // poll's cost: it is done before the poll is measured.
    s.acc->db().fold();
    state.ResumeTiming();
    polls.push_back(poll(held));
  }
  keep(state, "one member", polls);
}
BENCHMARK(BM_PollOneMemberChanged)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SnapshotAndDumpAt(benchmark::State& state) {
  use_members(state.range(0));
  Shop& s = shop();
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = cpu_ms();
    Json snap = s.acc->db().snapshot();
    std::string text = qv::to_json_text(snap, -1);
    benchmark::DoNotOptimize(text);
    cpu += cpu_ms() - c0;
  }
  Figure f;
  f.cpu = cpu / static_cast<double>(state.iterations());
  figures()["snapshot+dump/" + std::to_string(state.range(0))] = f;
}
BENCHMARK(BM_SnapshotAndDumpAt)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Five panels on the members page while nothing changes, one of them in the
// background (asking once in 20 polls, as shell.js does): the process's CPU over
// the time, as a share of one core.
void BM_FivePanelsIdle(benchmark::State& state) {
  use_members(20000);
  for (auto _ : state) {
    std::vector<Held> panels(5);
    for (auto& p : panels) poll(p);
    const double seconds = static_cast<double>(state.range(0));
    const auto start = std::chrono::steady_clock::now();
    const double c0 = cpu_ms();
    int tick = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
      ++tick;
      for (std::size_t i = 0; i < panels.size(); ++i)
        if (i < 4 || tick % 20 == 0) poll(panels[i]);
      std::this_thread::sleep_until(start + std::chrono::milliseconds(3000 * tick));
    }
    const double used = cpu_ms() - c0;
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["core_share_pct"] = 100.0 * used / wall;
    Figure f;
    f.cpu = 100.0 * used / wall;
    figures()["five panels"] = f;
  }
}
BENCHMARK(BM_FivePanelsIdle)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

fs::path big_log() {
  static const fs::path p = [] {
    fs::create_directories(bench_dir() / "logs");
    qv::log_book().open_files(bench_dir() / "logs");
    // The system log: the requests measured write their lines to the activity log,
    // so this file is not rotated away while it is read.
    fs::path f = qv::log_book().file_path("system");
    std::ofstream out(f, std::ios::binary | std::ios::trunc);
    std::string line = "03/03/2025 02:05:09 PM [info] bench: a line of the system log\n";
    for (std::size_t n = 0; n < 8000000; n += line.size()) out << line;
    return f;
  }();
  return p;
}

void BM_LogFile(benchmark::State& state) {
  call("POST", "/admin/api/action",
       R"({"action": "reveal", "username": "boss", "password": "Master-pw1"})");
  big_log();
  for (auto _ : state) {
    auto r = call("POST", "/admin/api/action", R"({"action": "log_file", "kind": "system"})");
    if (!r || r->status != 200 || r->body.size() < 8000000) state.SkipWithError("log_file failed");
  }
}
BENCHMARK(BM_LogFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAndWriteJsonString(benchmark::State& state) {
  const fs::path f = big_log();
  for (auto _ : state) {
    std::string bytes = qv::read_whole_file(f);
    std::string text = qv::to_json_text(Json(std::move(bytes)), -1);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ReadAndWriteJsonString)->Unit(benchmark::kMillisecond)->UseRealTime();

std::uintmax_t folder_bytes_and_times(const fs::path& dir) {
  std::uintmax_t sum = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) {
      sum += it->file_size(ec);
      sum += static_cast<std::uintmax_t>(it->last_write_time(ec).time_since_epoch().count());
    }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  const double state = qvbench::find(c.ns, "BM_State");
  const double backup = qvbench::find(c.ns, "BM_Backup");
  const double base = qvbench::find(c.ns, "BM_SnapshotAndDump");
  const double log = qvbench::find(c.ns, "BM_LogFile");
  const double read = qvbench::find(c.ns, "BM_ReadAndWriteJsonString");
  if (g_first_state_ms > 0)
    std::printf("first state answer after the start (member rows built): %.1f ms\n",
                g_first_state_ms);
  if (state > 0 && base > 0)
    qvbench::print_target("state poll / (snapshot + compact dump)", state / base, "<= 2",
                          state <= 2 * base);
  if (backup > 0 && base > 0)
    qvbench::print_target("backup answer / (snapshot + compact dump)", backup / base, "<= 2",
                          backup <= 2 * base);
  if (log > 0 && read > 0)
    qvbench::print_target("log_file answer / (read + JSON string)", log / read, "<= 2",
                          log <= 2 * read);
  auto& f = figures();
  for (const char* n : {"20000", "100000"}) {
    const std::string at = std::string("/") + n;
    const Figure full = f["full" + at], same = f["unchanged" + at], one = f["one member" + at],
                 base = f["snapshot+dump" + at];
    if (full.cpu <= 0) continue;
    std::printf(
        "%s members: full answer %.1f ms of the server's CPU (%.1f ms with the asking "
        "side), %.0f bytes (%.0f compressed); a poll where nothing moved %.3f ms (%.3f); "
        "one member changed %.3f ms (%.3f)\n",
        n, full.cpu, full.proc, full.plain, full.wire, same.cpu, same.proc, one.cpu, one.proc);
    const std::string m = std::string(" (") + n + " members)";
    qvbench::print_target(("unchanged poll CPU / full answer CPU" + m).c_str(), same.cpu / full.cpu,
                          "<= 0.01", same.cpu <= full.cpu / 100);
    qvbench::print_target(("unchanged poll bytes on the wire" + m).c_str(), same.wire, "< 2048",
                          same.wire < 2048);
    qvbench::print_target(("one member changed: bytes / full answer's bytes" + m).c_str(),
                          one.plain / full.plain, "<= 0.05", one.plain <= full.plain / 20);
    qvbench::print_target(("one member changed: CPU / full answer's CPU" + m).c_str(),
                          one.cpu / full.cpu, "<= 0.05", one.cpu <= full.cpu / 20);
    if (base.cpu > 0)
      qvbench::print_target(("full answer CPU / (snapshot + compact dump)" + m).c_str(),
                            full.cpu / base.cpu, "<= 2", full.cpu <= 2 * base.cpu);
  }
  if (f.count("five panels"))
    qvbench::print_target("five idle panels (one in the background), % of one core over 60 s",
                          f["five panels"].cpu, "< 2", f["five panels"].cpu < 2);
  // A poll that changes nothing: the account's folder stays byte for byte.
  const fs::path folder = qv::paths().ACCOUNTS_DIR;
  call("GET", "/admin/api/state");
  const auto before = folder_bytes_and_times(folder);
  for (int i = 0; i < 5; ++i) call("GET", "/admin/api/state");
  const auto after = folder_bytes_and_times(folder);
  qvbench::print_target("bytes written by 5 polls that change nothing", before == after ? 0.0 : 1.0,
                        "0", before == after);
  benchmark::Shutdown();
  return 0;
}
