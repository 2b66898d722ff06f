#pragma once
// A real MariaDB server for tests: made in a folder with mariadb-install-db,
// run as mariadbd on a free loopback port with its general log on, and seeded
// with a shop database. One per test program: CTest starts it before the
// program's tests and stops it after them (support/mariadb_fixture.cpp, the
// folder named by QV_TEST_MARIADB); a program run by hand starts its own on
// first use and stops it at exit.
//
// Tests read the general log to see which statements and values reached the
// server and over how many connections; each test makes its own user, so tests
// running side by side never read each other's lines.
#include <arpa/inet.h>
#include <mysql.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace qvtest {

inline const char* const kShopPassword = "Sh0p-p4ss";

inline int free_loopback_port() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("no free port");
  close(fd);
  return ntohs(a.sin_port);
}

// A root session over the server's local socket, for seeding and checks.
class MariaDbRoot {
 public:
  explicit MariaDbRoot(const fs::path& socket_path) : m_(mysql_init(nullptr)) {
    unsigned int sock = MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(m_, MYSQL_OPT_PROTOCOL, &sock);
    mysql_optionsv(m_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m_, "localhost", "root", "", nullptr, 0, socket_path.c_str(),
                            CLIENT_MULTI_STATEMENTS)) {
      std::string e = mysql_error(m_);
      mysql_close(m_);
      throw std::runtime_error("root session: " + e);
    }
  }
  ~MariaDbRoot() { mysql_close(m_); }
  MariaDbRoot(const MariaDbRoot&) = delete;
  MariaDbRoot& operator=(const MariaDbRoot&) = delete;

  // Runs statements (several separated by ";"); the first column of the last
  // result's rows.
  std::vector<std::string> sql(const std::string& text) {
    if (mysql_real_query(m_, text.data(), text.size()) != 0)
      throw std::runtime_error("sql: " + std::string(mysql_error(m_)) + " in " + text);
    std::vector<std::string> out;
    do {
      if (MYSQL_RES* r = mysql_store_result(m_)) {
        out.clear();
        while (MYSQL_ROW row = mysql_fetch_row(r)) out.push_back(row[0] ? row[0] : "NULL");
        mysql_free_result(r);
      }
    } while (mysql_next_result(m_) == 0);
    if (mysql_errno(m_)) throw std::runtime_error("sql: " + std::string(mysql_error(m_)));
    return out;
  }

 private:
  MYSQL* m_;
};

// The shop data every test program starts with.
inline const char* const kShopSeed = R"SQL(
CREATE USER 'shop'@'127.0.0.1' IDENTIFIED BY 'Sh0p-p4ss';
GRANT ALL PRIVILEGES ON *.* TO 'shop'@'127.0.0.1';
CREATE DATABASE shop CHARACTER SET utf8mb4;
CREATE DATABASE `Mysql`;
CREATE TABLE shop.customers (
  id INT PRIMARY KEY AUTO_INCREMENT,
  name VARCHAR(100),
  phone VARCHAR(30),
  status VARCHAR(20) NULL,
  total DECIMAL(10,2),
  `order items` TEXT,
  placed DATE,
  note TEXT,
  KEY (phone)
) DEFAULT CHARSET=utf8mb4;
INSERT INTO shop.customers (id, name, phone, status, total, `order items`, placed, note) VALUES
  (1, 'Ali Khan', '03001234567', 'shipped', 1250.50, '2x tea', '2026-12-01', 'first'),
  (2, 'Sara', '03007654321', NULL, 99.00, NULL, '2026-11-30', REPEAT('x', 2000)),
  (3, 'Ali Raza', '03111111111', 'pending', 0.00, '1x cake', '2026-12-02', 'says {status}'),
  (4, '100% Cotton', '0400', 'new', 5.00, NULL, NULL, NULL),
  (5, '1000 Cotton', '0401', 'new', 6.00, NULL, NULL, NULL),
  (6, 'a_b', '0402', 'new', 7.00, NULL, NULL, NULL),
  (7, 'axb', '0403', 'new', 8.00, NULL, NULL, NULL),
  (8, 'O''Brien; DROP', '0404', 'new', 9.00, NULL, NULL, NULL);
CREATE TABLE shop.odd (
  id INT,
  phone VARCHAR(30),
  `a.b` VARCHAR(10),
  `qīmat` VARCHAR(10),
  data BLOB
) DEFAULT CHARSET=utf8mb4;
INSERT INTO shop.odd VALUES (1, '0300', 'dot', '120', X'FF00FE'), (2, '0301', 'dot2', '130', 'plain');
CREATE DATABASE legacy CHARACTER SET latin1;
CREATE TABLE legacy.latin_people (id INT PRIMARY KEY, name VARCHAR(50), phone VARCHAR(30), KEY (phone))
  DEFAULT CHARSET=latin1;
INSERT INTO legacy.latin_people VALUES (1, 'José', '03001234567'), (2, 'Ali', '0300-7654321');
CREATE TABLE legacy.utf_people (id INT PRIMARY KEY, name VARCHAR(50), phone VARCHAR(30), KEY (phone))
  DEFAULT CHARSET=utf8mb4;
INSERT INTO legacy.utf_people VALUES (1, 'علی', '03001234567'), (2, 'José', '0300-7654321');
)SQL";

struct MariaDb {
  fs::path dir;
  int port = 0;
  fs::path socket() const { return dir / "sock"; }
  fs::path general_log() const { return dir / "general.log"; }
};

// The server started in `dir`, or 0: a stale pid that now belongs to another
// process is never taken for it.
inline pid_t read_pid(const fs::path& dir) {
  std::ifstream in(dir / "server.pid");
  pid_t pid = 0;
  in >> pid;
  if (pid <= 0) return 0;
  const std::string cmdline = read_file("/proc/" + std::to_string(pid) + "/cmdline");
  return cmdline.find((dir / "data").string()) != std::string::npos ? pid : 0;
}

inline bool mariadb_answers(const fs::path& socket_path) {
  try {
    MariaDbRoot r(socket_path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Stops the server of `dir` (when running) and removes the folder.
inline void stop_mariadb(const fs::path& dir) {
  pid_t pid = read_pid(dir);
  if (pid > 0 && kill(pid, SIGTERM) == 0) {
    bool gone = wait_for(
        [&] {
          waitpid(pid, nullptr, WNOHANG);  // reaps it when it is our own child
          return kill(pid, 0) != 0;
        },
        std::chrono::seconds(30));
    if (!gone) kill(pid, SIGKILL);
    waitpid(pid, nullptr, WNOHANG);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Makes, starts and seeds a server in `dir` (emptied first).
inline MariaDb start_mariadb(const fs::path& dir) {
  stop_mariadb(dir);
  fs::create_directories(dir);
  MariaDb db{dir, 0};
  // Temporary tables in a folder of its own: servers set up side by side never
  // meet in /tmp.
  fs::create_directories(dir / "tmp");
  const std::string install =
      "TMPDIR='" + (dir / "tmp").string() +
      "' mariadb-install-db --no-defaults --auth-root-authentication-method=normal"
      " --skip-test-db --datadir='" +
      (dir / "data").string() + "' > '" + (dir / "install.log").string() + "' 2>&1";
  if (std::system(install.c_str()) != 0)
    throw std::runtime_error("mariadb-install-db failed: " + read_file(dir / "install.log"));
  // The free port is chosen just before the server binds it, and chosen again when
  // something else took it meanwhile (many tests pick free ports at once).
  for (int attempt = 1;; ++attempt) {
    db.port = free_loopback_port();
    const std::vector<std::string> args = {"/usr/sbin/mariadbd",
                                           "--no-defaults",
                                           "--datadir=" + (dir / "data").string(),
                                           "--port=" + std::to_string(db.port),
                                           "--bind-address=127.0.0.1",
                                           "--socket=" + db.socket().string(),
                                           "--tmpdir=" + (dir / "tmp").string(),
                                           "--user=root",
                                           "--skip-name-resolve",
                                           "--general-log=1",
                                           "--general-log-file=" + db.general_log().string(),
                                           "--innodb-buffer-pool-size=32M",
                                           "--max-connections=1000",
                                           "--max-connect-errors=100000"};
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      setsid();
      FILE* log = std::fopen((dir / "server.log").c_str(), "w");
      if (log) {
        dup2(fileno(log), 1);
        dup2(fileno(log), 2);
      }
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      ::_exit(127);
    }
    write_file(dir / "server.pid", std::to_string(pid));
    bool ended = false;
    const bool up = wait_for(
        [&] {
          if (waitpid(pid, nullptr, WNOHANG) == pid) ended = true;
          return ended || mariadb_answers(db.socket());
        },
        std::chrono::seconds(60));
    if (up && !ended) break;
    const std::string log = read_file(dir / "server.log");
    if (!up) kill(pid, SIGKILL);
    if (!ended || attempt == 5 || log.find("already in use") == std::string::npos)
      throw std::runtime_error("mariadbd did not start: " + log);
  }
  MariaDbRoot(db.socket()).sql(kShopSeed);
  write_file(dir / "port", std::to_string(db.port));
  return db;
}

namespace detail {
struct OwnServer {
  TempDir tmp;
  MariaDb db;
  OwnServer() : db(start_mariadb(tmp / "mariadb")) {}
  ~OwnServer() { stop_mariadb(db.dir); }
};
}  // namespace detail

// The server of this test program.
inline const MariaDb& test_mariadb() {
  static const MariaDb shared = [] {
    if (const char* dir = std::getenv("QV_TEST_MARIADB"); dir && *dir) {
      MariaDb db{dir, std::atoi(read_file(fs::path(dir) / "port").c_str())};
      if (db.port <= 0) throw std::runtime_error("no MariaDB server in " + std::string(dir));
      return db;
    }
    static detail::OwnServer own;
    return own.db;
  }();
  return shared;
}

// A user of its own for one test, with every right; its name.
inline std::string new_mariadb_user(const std::string& password = kShopPassword) {
  static std::atomic<int> n{0};
  const std::string name = "u" + std::to_string(getpid()) + "_" + std::to_string(++n);
  MariaDbRoot(test_mariadb().socket())
      .sql("CREATE USER '" + name + "'@'127.0.0.1' IDENTIFIED BY '" + password +
           "'; GRANT ALL PRIVILEGES ON *.* TO '" + name + "'@'127.0.0.1'");
  return name;
}

// One entry of the general log.
struct GeneralLogEntry {
  long id = 0;
  std::string command;   // "Connect", "Prepare", "Execute", "Close stmt", "Quit", ...
  std::string argument;  // continuation lines joined with "\n"
};

// The entries of the connections that `user` opened, in log order.
inline std::vector<GeneralLogEntry> general_log_of(const std::string& user) {
  std::ifstream in(test_mariadb().general_log());
  std::vector<GeneralLogEntry> all;
  std::string line;
  while (std::getline(in, line)) {
    // "[yymmdd hh:mm:ss]\t<blanks><id> <command>\t<argument>"; other lines continue
    // the argument before them.
    std::optional<GeneralLogEntry> e;
    std::size_t p = line.find('\t');
    if (p != std::string::npos && (p == 0 || std::isdigit(static_cast<unsigned char>(line[0])))) {
      std::size_t i = line.find_first_not_of(" \t", p);
      std::size_t j = i == std::string::npos ? i : line.find_first_not_of("0123456789", i);
      std::size_t tab = j == std::string::npos ? j : line.find('\t', j);
      if (j != std::string::npos && j > i && line[j] == ' ' && tab != std::string::npos)
        e = GeneralLogEntry{std::stol(line.substr(i, j - i)), line.substr(j + 1, tab - j - 1),
                            line.substr(tab + 1)};
    }
    if (e) {
      all.push_back(std::move(*e));
    } else if (!all.empty()) {
      all.back().argument += "\n" + line;
    }
  }
  std::map<long, bool> mine;
  for (const auto& e : all)
    if (e.command == "Connect" && !mine.count(e.id))
      mine[e.id] = e.argument.starts_with(user + "@");
  std::vector<GeneralLogEntry> out;
  for (const auto& e : all)
    if (mine.count(e.id) && mine[e.id]) out.push_back(e);
  return out;
}

// The arguments of one command in the user's entries.
inline std::vector<std::string> logged(const std::string& user, const std::string& command) {
  std::vector<std::string> out;
  for (const auto& e : general_log_of(user))
    if (e.command == command) out.push_back(e.argument);
  return out;
}

}  // namespace qvtest
