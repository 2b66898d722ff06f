// The admin panel on a busy shop (store_document.hpp, plus 45 campaigns with 50,000
// recipients in all and full log rings): one GET /admin/api/state over loopback
// and one `backup` action, each against one snapshot plus one compact dump of the
// same document in the same run; one log_file answer for an 8,000,000-byte log
// against reading those bytes and writing them as a JSON string; and the bytes a
// poll that changes nothing writes to disk.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "accounts/account.hpp"
#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "collector.hpp"
#include "core/context.hpp"
#include "core/fileio.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/settings_lookup.hpp"
#include "engine/engine_manager.hpp"
#include "store/database.hpp"
#include "store_document.hpp"
#include "support/raw_http.hpp"
#include "targets.hpp"
#include "text/strings.hpp"
#include "web/admin_api.hpp"
#include "web/web_handler.hpp"
#include "web/website.hpp"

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
    d["campaigns"].push_back({{"id", "c" + std::to_string(c)}, {"kind", "broadcast"},
                              {"name", "Offer " + std::to_string(c)}, {"state", "running"},
                              {"message", "Big sale"}, {"recipients", std::move(rec)}});
  }
  d["settings"]["web_enabled"] = true;
  d["settings"]["web_admin_enabled"] = true;
  d["settings"]["web_port"] = 0;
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
    qv::PasswordVault::set_iter(1000);
    auto* vault = new qv::PasswordVault();
    qv::set_vault(vault);
    (void)vault->setup_master("boss", "Master-pw1", "Master-pw1");
    qv::web_register_server_mode({[] { return true; }, [] { return std::string(); },
                                  [] { return false; }, [] { return true; }});
    qv::admin_register();
    for (auto kind : qv::LOG_KINDS)
      for (int i = 0; i < 1500; ++i)
        qv::add_log("bench", "A log line of the busy shop number " + std::to_string(i), "info",
                    kind);
    auto& site = static_cast<qv::WebsitePart&>(*out->acc->part(qv::AccountPart::website)).site;
    (void)site.start();
    out->port = static_cast<std::uint16_t>(site.port());
    qvtest::RawHttpClient c(out->port);
    const std::string body = R"({"username": "boss", "password": "Master-pw1"})";
    auto r = c.request("POST /admin/api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                       "application/json\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body);
    auto cookie = r->header("Set-Cookie").value_or("");
    out->token = cookie.substr(cookie.find('=') + 1, cookie.find(';') - cookie.find('=') - 1);
    out->csrf = r->json()["csrf"];
    return out;
  }();
  return *s;
}

std::optional<qvtest::RawReply> call(const std::string& method, const std::string& path,
                                     const std::string& body = {}) {
  Shop& s = shop();
  qvtest::RawHttpClient c(s.port);
  // Each request from an address of its own: the website's POST rate is not measured here.
  static std::atomic<unsigned> n{0};
  const unsigned k = ++n;
  std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + s.headers() +
                    "CF-Connecting-IP: 10." + std::to_string((k >> 16) & 255) + "." +
                    std::to_string((k >> 8) & 255) + "." + std::to_string(k & 255) + "\r\n";
  if (method == "POST")
    req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n";
  return c.request(req + "\r\n" + body);
}

void BM_State(benchmark::State& state) {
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
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
       it.increment(ec))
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
  if (state > 0 && base > 0)
    qvbench::print_target("state poll / (snapshot + compact dump)", state / base, "<= 2",
                          state <= 2 * base);
  if (backup > 0 && base > 0)
    qvbench::print_target("backup answer / (snapshot + compact dump)", backup / base, "<= 2",
                          backup <= 2 * base);
  if (log > 0 && read > 0)
    qvbench::print_target("log_file answer / (read + JSON string)", log / read, "<= 2",
                          log <= 2 * read);
  // A poll that changes nothing: the account's folder stays byte for byte.
  const fs::path folder = qv::paths().ACCOUNTS_DIR;
  call("GET", "/admin/api/state");
  const auto before = folder_bytes_and_times(folder);
  for (int i = 0; i < 5; ++i) call("GET", "/admin/api/state");
  const auto after = folder_bytes_and_times(folder);
  qvbench::print_target("bytes written by 5 polls that change nothing",
                        before == after ? 0.0 : 1.0, "0", before == after);
  benchmark::Shutdown();
  return 0;
}
