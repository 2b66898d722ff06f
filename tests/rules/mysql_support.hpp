#pragma once
// The MySQL service against the test program's MariaDB server, each test as a
// user of its own so the server's general log shows only that test's work.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.hpp"
#include "rules/mysql_service.hpp"
#include "support/mariadb_server.hpp"

namespace qvtest {

inline int open_fd_count() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

// A loopback port that takes connections and never says a word.
class SilentPort {
 public:
  SilentPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(fd_, 16) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("no listening port");
    port_ = ntohs(a.sin_port);
  }
  ~SilentPort() { close(fd_); }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

class MySqlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qv::MYSQL();  // the client library is set up before any other thread
    test_mariadb();
  }
  void SetUp() override {
    qv::MySQLService::set_driver_check({});
    user = new_mariadb_user();
    cfg = {"127.0.0.1", test_mariadb().port, user, kShopPassword};
    mark = qv::log_book().last_id();
  }
  void TearDown() override { qv::MySQLService::set_driver_check({}); }

  // The "mysql" error lines written since the test began.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& e : qv::log_book().entries_after("error", mark))
      if (e.source == "mysql" && e.level == "error") out.push_back(e.message);
    return out;
  }
  // The user's general log once every connection it opened has ended.
  std::vector<GeneralLogEntry> server_log() const {
    std::vector<GeneralLogEntry> log;
    wait_for([&] {
      log = general_log_of(user);
      int opened = 0, closed = 0;
      for (const auto& e : log) {
        opened += e.command == "Connect";
        closed += e.command == "Quit";
      }
      return opened == closed;
    });
    return log;
  }
  int connections() const {
    int n = 0;
    for (const auto& e : server_log()) n += e.command == "Connect";
    return n;
  }
  std::vector<std::string> prepared() const {
    std::vector<std::string> out;
    for (const auto& e : server_log())
      if (e.command == "Prepare") out.push_back(e.argument);
    return out;
  }
  std::vector<std::string> executed() const {
    std::vector<std::string> out;
    for (const auto& e : server_log())
      if (e.command == "Execute") out.push_back(e.argument);
    return out;
  }

  // The account document: switched on, this test's user, short texts.
  qv::Json doc() const {
    return {{"settings",
             {{"mysql_enabled", true},
              {"mysql_host", "127.0.0.1"},
              {"mysql_port", test_mariadb().port},
              {"mysql_user", user},
              {"mysql_password", kShopPassword},
              {"mysql_error_msg", "ERR"},
              {"mysql_not_found_msg", "none for *{value}*"}}}};
  }

  qv::MySQLService svc;
  std::string user;
  qv::MySqlConfig cfg;
  std::int64_t mark = 0;
};

}  // namespace qvtest
