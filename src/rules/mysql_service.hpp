#pragma once
// Rules that answer from the owner's own MySQL or MariaDB database: the driver
// check, the local server probe, the connection values of an account, one
// statement per fresh connection, the schema lists, the rule lookup and the
// customer's reply. Every statement is prepared: names pass `backtick_name`, the customer's
// value is only ever a bound parameter. No state besides one per-thread flag.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "rules/http_rules.hpp"  // RuleLookup

struct st_mysql;

namespace qv {

// Refused before any connection is opened: a bad name, port or rule column.
class MySqlValueError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// What the driver or the server reported, as the driver words it.
class MySqlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Connection values. Holds the password in clear: never log or show it.
struct MySqlConfig {
  std::string host;
  std::int64_t port = 3306;
  std::string user;
  std::string password;
};

struct MySqlServerInfo {
  std::string service;  // always empty here: no service manager is asked
  bool running = false;
  bool port_open = false;
  bool installed = false;
  Json to_json() const;  // keys in the order above
};

// One cell of a result row: the column's label and its value in the server's
// text form (a byte string that is not UTF-8 as "0x" and upper-case hex), or
// nullopt for NULL.
struct MySqlCell {
  std::string label;
  std::optional<std::string> value;
};
using MySqlRow = std::vector<MySqlCell>;

// Driver time-outs in whole seconds.
struct MySqlTimeouts {
  unsigned connect = 5;
  unsigned read = 10;
  unsigned write = 10;
};

inline constexpr std::array<std::string_view, 4> SYSTEM_DBS{"information_schema", "mysql",
                                                            "performance_schema", "sys"};

// The counter label of a rule whose own label text is empty.
inline constexpr std::string_view DEFAULT_COUNTER_TEXT = "       *( Result {n} )*";

// The name between backticks. Throws MySqlValueError ("invalid name: " and the
// name between single quotes) unless it is 1 to 64 characters, each an ASCII
// letter or digit, "_", "$", "-" or a blank.
std::string backtick_name(std::string_view name);

// An open connection, closed when the object goes.
class MySqlConnection {
 public:
  explicit MySqlConnection(st_mysql* handle) : h_(handle) {}
  MySqlConnection(MySqlConnection&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  MySqlConnection& operator=(MySqlConnection&&) = delete;
  MySqlConnection(const MySqlConnection&) = delete;
  ~MySqlConnection();
  st_mysql* get() const { return h_; }

 private:
  st_mysql* h_;
};

class MySQLService {
 public:
  // Sets up the client library once; call first on the main thread, before any
  // other thread may connect.
  MySQLService();
  explicit MySQLService(MySqlTimeouts t);

  // Whether the driver is available: the installed check, else true (the
  // client library is linked in). A check that throws counts as false.
  static bool driver_ok();
  // Set at start-up, before other threads use the service.
  static void set_driver_check(std::function<bool()> check);
  // Loads the driver before a connection is made (the plug-in runtime's load);
  // a load that throws gives the driver-missing error. Set at start-up.
  static void set_driver_loader(std::function<void()> load);

  // Probes a TCP connection to the local server's usual address.
  static MySqlServerInfo detect_server(
      const std::string& host = "127.0.0.1", int port = 3306,
      std::chrono::milliseconds timeout = std::chrono::milliseconds(1500));

  // An account's connection values. Throws MySqlValueError for a port of letters.
  static MySqlConfig config(const Json& d);

  MySqlConnection connect(const MySqlConfig& cfg) const;
  // One prepared statement on a fresh connection; each "?" takes the next value.
  std::vector<MySqlRow> run_statement(const MySqlConfig& cfg, const std::string& sql,
                                      const std::vector<std::string>& args = {}) const;
  // (ok, text in the interface language); one error-log line on failure.
  std::pair<bool, std::string> test(const MySqlConfig& cfg) const;

  std::vector<std::string> databases(const MySqlConfig& cfg) const;
  std::vector<std::string> tables(const MySqlConfig& cfg, const std::string& db) const;
  std::vector<std::string> columns(const MySqlConfig& cfg, const std::string& db,
                                   const std::string& table) const;
  // The character set of a table's column ("latin1"; "" for a column without
  // one or not found), asked once and then kept a few minutes.
  std::string key_charset(const MySqlConfig& cfg, const std::string& db, const std::string& table,
                          const std::string& column) const;

  // The rows of a rule's table that match the customer's value. A value typed as
  // a number has its digits as ASCII; a value the key column's character set
  // cannot hold matches nothing.
  std::vector<MySqlRow> lookup(const MySqlConfig& cfg, const Json& faq,
                               const std::string& value) const;

  // The reply to a customer's value; `found` is true only when rows were found.
  RuleLookup rule_result(const Json& d, const Json& faq,
                         const std::optional<std::string>& value) const;
  std::string rule_reply(const Json& d, const Json& faq,
                         const std::optional<std::string>& value) const;
  // The reply text; sets the calling thread's flag read by rule_result.
  std::string rule_reply_text(const Json& d, const Json& faq,
                              const std::optional<std::string>& value) const;

  const MySqlTimeouts& timeouts() const { return timeouts_; }

 private:
  static std::string stored_password(const Json& d);

  MySqlTimeouts timeouts_;
};

// The program's one service (made on first use, never destroyed).
MySQLService& MYSQL();

// A server check as the settings pages show it: whether one runs, and the line.
std::pair<bool, std::string> server_check_text(const MySqlServerInfo& info);

struct MySqlTestOutcome {
  bool ok = false;
  std::string message;
  std::vector<std::string> databases;  // only after a connection that worked
};
// The connection test of the settings pages: `test`, then the database names.
// A list that fails after a good test leaves the names empty (logged).
MySqlTestOutcome test_connection(const MySqlConfig& cfg);

}  // namespace qv
