#pragma once
// A website with the tunnel client's stand-in in bin, website-name credentials
// whose token carries the stand-in's script, and shortened tunnel waits.
#include <signal.h>

#include <atomic>
#include <fstream>
#include <map>

#include "records/secrets.hpp"
#include "web/front/tunnel.hpp"
#include "web/sites/site_names.hpp"
#include "web/web_fixture.hpp"

namespace qvtest {

// A steady clock the test moves by hand.
inline std::atomic<double>& fake_seconds() {
  static std::atomic<double> s{0};
  return s;
}

// Counts reads of the fake clock, so a test can wait until the watch has looked at it before
// moving the time.
inline std::atomic<int>& clock_reads() {
  static std::atomic<int> n{0};
  return n;
}

class TunnelFixture : public WebFixture {
 protected:
  static constexpr const char* MARKER = "tok-MARKER-5f3a9c";

  void SetUp() override {
    qv::register_tunnel_part();
    WebFixture::SetUp();
    qv::SITE_NAMES().reset();
    qv::SITE_NAMES().set_transport(nullptr);
    qv::TunnelTimings t;
    t.poll_interval = std::chrono::milliseconds(40);
    t.poll_timeout = std::chrono::milliseconds(500);
    t.restart_delay = std::chrono::milliseconds(300);
    t.kill = {std::chrono::milliseconds(400), std::chrono::milliseconds(2000)};
    // Both values are statics that outlive a test, so they are zeroed before the new timings can
    // read them.
    fake_seconds() = 0;
    clock_reads() = 0;
    t.now = [] {
      ++clock_reads();
      return fake_seconds().load();
    };
    qv::set_tunnel_timings(t);
    install_fake();
  }
  void TearDown() override {
    tunnel().stop();
    WebFixture::TearDown();
    qv::set_tunnel_timings({});
  }

  qv::TunnelManager& tunnel() { return *qv::tunnel_of(*acc); }
  fs::path bin() const { return qv::paths().BIN_DIR; }
  void install_fake() {
    fs::create_directories(bin());
    fs::copy_file(QV_FAKE_CLOUDFLARED, bin() / "cloudflared", fs::copy_options::overwrite_existing);
  }
  // Website-name credentials; the stand-in reads its script from the token.
  void creds(const std::string& script, const std::string& host = "shop.names.test") {
    set({{"web_sub_host", host},
         {"web_sub_token", qv::hide_secret(qv::Json(std::string(MARKER) + "|" + script))}});
  }
  // What the last launched stand-in recorded: "arg", "env", "cwd", "stdin_null", "fd" lines.
  std::multimap<std::string, std::string> record(pid_t pid = -1) {
    std::multimap<std::string, std::string> out;
    // Without a pid, the file naming the latest launch tells which record to open.
    if (pid < 0) pid = std::stoi(read_file(bin() / "last-record.txt"));
    std::ifstream in(bin() / ("record-" + std::to_string(pid) + ".txt"));
    std::string l;
    while (std::getline(in, l)) {
      // The key ends at the first space, so "env A=b c" gives "env" and "A=b c"; a line without a
      // space gets an empty value.
      auto sp = l.find(' ');
      out.emplace(l.substr(0, sp), sp == std::string::npos ? "" : l.substr(sp + 1));
    }
    return out;
  }
  bool state_is(const std::string& s, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    return wait_for([&] { return tunnel().state() == s; }, wait);
  }
  std::size_t count(std::string_view source, std::string_view level, std::string_view text) {
    std::size_t n = 0;
    for (const auto& m : lines(source, level))
      if (m.find(text) != std::string::npos) ++n;
    return n;
  }
  std::size_t activity(std::string_view text) {
    std::size_t n = 0;
    for (const auto& e : qv::log_book().entries_after("activity", mark))
      if (e.message.find(text) != std::string::npos) ++n;
    return n;
  }
  // Running, and not a zombie waiting to be reaped.
  static bool alive(pid_t pid) {
    // Signal 0 delivers nothing and only tests that the process exists, which is also true of a
    // zombie.
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The command name in brackets may hold spaces or brackets, so the search is for the last one.
    // In "7 (a b) S" it is at 6 and the state letter at 8.
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
  }
};

}  // namespace qvtest
