/*
 * Answers rules from a MySQL table and gives the connection test and the lists of databases,
 * tables and columns. Queries go through run_statement, which opens a connection with connect,
 * reads the whole result as text and closes it again, so calls share no connection. For a rule,
 * rule_result calls rule_reply_text, which calls lookup and renders its rows. Names enter the SQL
 * through backtick_name, while the customer's value travels as a bound parameter. Failures are
 * thrown; test, rule_reply_text and test_connection turn them into log lines and, where needed,
 * texts for the user.
 */
#include "rules/mysql_service.hpp"

#include <arpa/inet.h>
#include <mysql.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>

#include "base/json_path.hpp"
#include "base/log.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "records/faq_record.hpp"
#include "records/secrets.hpp"
#include "records/settings_lookup.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

// Read by rule_result right after rule_reply_text on the same thread.
thread_local bool t_rows_found = false;

// Allocated once and never freed, so it can still be called while other statics are being
// destroyed at exit. It is read without a lock: install the check before other threads use the
// service.
std::function<bool()>& driver_check() {
  static auto* f = new std::function<bool()>();
  return *f;
}

// Kept like the check above; connect runs it before each connection, so it must bear being called
// repeatedly.
std::function<void()>& driver_loader() {
  static auto* f = new std::function<void()>();
  return *f;
}

// The backtick is not in the set, so an accepted name cannot end the quoting that backtick_name
// puts around it. Letters beyond ASCII are refused too.
bool ident_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '-' || c == ' ';
}

// A rejected name as it shows in the error: quotes, backslashes and control
// characters escaped so a log line stays one line.
std::string quoted_for_message(std::string_view name) {
  std::string out = "'";
  static const char* hex = "0123456789abcdef";
  for (unsigned char c : sanitize_utf8(name)) {
    switch (c) {
      case '\'':
        out += "\\'";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Byte 0x1b becomes \x1b: the high half gives 1, the low half 11, which is b. Bytes from
        // 0x80 up pass as they are, since the text was made valid UTF-8 first.
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "'";
}

// The bytes FF 00 give "0xFF00"; run_statement shows cells this way when they are not valid UTF-8.
std::string hex_text(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "0x";
  out.reserve(2 + bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

struct StmtCloser {
  void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};
using Stmt = std::unique_ptr<MYSQL_STMT, StmtCloser>;

// The message is read while the statement is still open; the unwinding that follows closes it.
[[noreturn]] void stmt_failed(MYSQL_STMT* s) { throw MySqlError(mysql_stmt_error(s)); }

// Names written in a rule's shown or skip list: split at commas, trimmed, empty
// pieces dropped, in the order written.
std::vector<std::string> name_list(const Json& faq, std::string_view key) {
  std::vector<std::string> out;
  const std::string text = rule_field(faq, key);
  std::size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop. "id, name,," gives "id" and
  // "name"; the two empty pieces are dropped.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string piece = trim(std::string_view(text).substr(start, comma - start));
    if (!piece.empty()) out.push_back(std::move(piece));
    start = comma + 1;
  }
  return out;
}

// Compares exactly, upper and lower case included, so names in a rule must be spelled as the
// server reports them.
bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// The customer's value inside a LIKE pattern with '!' as the escape character,
// so "%" and "_" match only themselves.
std::string like_escaped(std::string_view v) {
  std::string out;
  out.reserve(v.size() + 2);
  for (char c : v) {
    // The escape character has to be escaped as well: "5%!" becomes "5!%!!".
    if (c == '!' || c == '%' || c == '_') out += '!';
    out += c;
  }
  return out;
}

std::string setting_str(const Json& d, std::string_view key) { return text_of(setting(d, key)); }

// The character set of a column's collation ("latin1_swedish_ci" gives
// "latin1"); "" for a column without one (numbers, dates).
std::string charset_of(std::string_view collation) {
  // A collation without an underscore, such as "binary", is kept whole, because substr then runs
  // to the end.
  return std::string(collation.substr(0, collation.find('_')));
}

// Whether the server's character set `cs` can hold `value`. A set this program
// does not know counts as able: the server then decides, as before.
bool charset_holds(const std::string& cs, const std::string& value) {
  if (cs.empty() || cs == "utf8mb4" || cs == "binary") return true;
  // A lead byte of 0xF0 or more starts a four-byte character, as most emoji are, so one such byte
  // settles it.
  if (cs == "utf8" || cs == "utf8mb3") {
    // Three bytes at most: no character beyond the first plane.
    for (unsigned char c : value)
      if (c >= 0xF0) return false;
    return true;
  }
  // The server's "latin1" is really the Windows code page, which has the euro sign; mapping it to
  // ISO-8859-1 would turn away values the column can hold.
  static const std::pair<std::string_view, const char*> kIcuNames[] = {
      {"latin1", "windows-1252"}, {"latin2", "ISO-8859-2"},
      {"ascii", "US-ASCII"},      {"cp1250", "windows-1250"},
      {"cp1251", "windows-1251"}, {"cp1256", "windows-1256"},
      {"cp1257", "windows-1257"}, {"greek", "ISO-8859-7"},
      {"hebrew", "ISO-8859-8"},   {"latin5", "ISO-8859-9"},
      {"latin7", "ISO-8859-13"},  {"koi8r", "KOI8-R"},
      {"koi8u", "KOI8-U"},        {"sjis", "Shift_JIS"},
      {"ujis", "EUC-JP"},         {"gbk", "GBK"},
      {"gb2312", "GB2312"},       {"big5", "Big5"},
      {"euckr", "EUC-KR"},        {"tis620", "TIS-620"},
      {"ucs2", "UTF-16BE"}};
  std::string name = cs;
  for (const auto& [mysql, icu] : kIcuNames)
    if (cs == mysql) name = icu;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open(name.c_str(), &status),
                                                          ucnv_close);
  if (U_FAILURE(status) || !conv) return true;
  // By default ICU writes a substitute for a character it cannot map and reports success. Stopping
  // instead makes such a character show up as an error status.
  ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(value);
  // ICU functions do nothing when handed a failed status, so it is cleared before the conversion.
  status = U_ZERO_ERROR;
  // With no output buffer this only measures. A buffer overflow therefore means every character
  // could be converted, and an empty text gives the not-terminated warning; an unmappable
  // character gives another error.
  ucnv_fromUChars(conv.get(), nullptr, 0, text.getBuffer(), text.length(), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING ||
         U_SUCCESS(status);
}

// A value typed as a number (digits of any script, with blanks and the marks
// of a phone number) with its digits as ASCII, as shops store them; any other
// value as it is.
std::string number_folded(const std::string& value) {
  const std::string folded = ascii_digits(value);
  bool digit = false;
  for (char c : folded) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (!(c == ' ' || c == '+' || c == '-' || c == '(' || c == ')' || c == '.' || c == '/'))
      return value;
  }
  // Blanks and marks are kept, only the digits change: Arabic-Indic digits for "012 34" come out
  // as "012 34" in ASCII. A value with any letter was returned untouched above, and one of marks
  // alone is not a number.
  return digit ? folded : value;
}

// NULL shows as a dash, which tells it from an empty string in the column.
std::string cell_text(const MySqlCell& c) {
  if (!c.value) return "-";
  return format_api_value(Json(*c.value)).value_or("");
}

}  // namespace

// ---- identifiers ------------------------------------------------------------

std::string backtick_name(std::string_view name) {
  // The limit is the server's 64 characters. Counting bytes is enough, as every accepted character
  // is a single byte.
  const bool ok = !name.empty() && name.size() <= 64 &&
                  std::all_of(name.begin(), name.end(),
                              [](char c) { return ident_char(static_cast<unsigned char>(c)); });
  if (!ok) throw MySqlValueError("invalid name: " + quoted_for_message(name));
  return "`" + std::string(name) + "`";
}

// ---- records ----------------------------------------------------------------

Json MySqlServerInfo::to_json() const {
  Json j = Json::object();
  j["service"] = service;
  j["running"] = running;
  j["port_open"] = port_open;
  j["installed"] = installed;
  return j;
}

// The handle is null when mysql_init had no memory, and connect then throws with this object
// already built.
MySqlConnection::~MySqlConnection() {
  if (h_) mysql_close(h_);
}

// ---- the service ------------------------------------------------------------

MySQLService::MySQLService() : MySQLService(MySqlTimeouts{}) {}

MySQLService::MySQLService(MySqlTimeouts t) : timeouts_(t) {
  // Not thread-safe in the library: done once, before connections are made.
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

void MySQLService::set_driver_check(std::function<bool()> check) {
  driver_check() = std::move(check);
}

void MySQLService::set_driver_loader(std::function<void()> load) {
  driver_loader() = std::move(load);
}

// Without an installed check the driver counts as present; a check that throws counts as a missing
// driver.
bool MySQLService::driver_ok() {
  try {
    const auto& f = driver_check();
    return !f || f();
  } catch (...) {
    return false;
  }
}

// Only tries to open a TCP connection and speaks no MySQL, so an open port says that something
// listens there. The host must be an IPv4 address in digits: "localhost" is not resolved and reads
// as closed. The socket is non-blocking so that the timeout, not the system's own, limits the
// wait.
MySqlServerInfo MySQLService::detect_server(const std::string& host, int port,
                                            std::chrono::milliseconds timeout) {
  MySqlServerInfo info;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (port > 0 && port < 65536 && inet_pton(AF_INET, host.c_str(), &addr.sin_addr) == 1) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
      int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      if (rc == 0) {
        info.port_open = true;
      } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        // The socket turns writable when the attempt ends, whether it succeeded or not, so
        // SO_ERROR has to tell which. A timeout or a failed poll leaves the port marked closed.
        if (poll(&p, 1, static_cast<int>(timeout.count())) == 1) {
          int err = 0;
          socklen_t len = sizeof err;
          info.port_open = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
      }
      close(fd);
    }
  }
  info.installed = !info.service.empty() || info.port_open;
  return info;
}

MySqlConfig MySQLService::config(const Json& d) {
  MySqlConfig c;
  c.host = setting_str(d, "mysql_host");
  if (c.host.empty()) c.host = "127.0.0.1";
  const Json port = setting(d, "mysql_port");
  // A blank port keeps the default of the record, and a number 0 becomes 3306. Text that is no
  // whole number throws. The range is left to connect, so 70000 passes here and is refused there.
  if (truthy(port)) {
    std::optional<std::int64_t> n = whole_number(port);
    if (!n) throw MySqlValueError("invalid port: " + quoted_for_message(text_of(port)));
    c.port = *n == 0 ? 3306 : *n;
  }
  c.user = setting_str(d, "mysql_user");
  c.password = stored_password(d);
  return c;
}

// Stored sealed; opened only here, to connect.
std::string MySQLService::stored_password(const Json& d) {
  return reveal_secret(setting(d, "mysql_password"));
}

// Checks that need no network come first: driver, loader, port range. The returned object owns the
// open connection and closes it when it goes.
MySqlConnection MySQLService::connect(const MySqlConfig& cfg) const {
  if (!driver_ok()) throw MySqlError("the MySQL driver is not installed");
  if (const auto& load = driver_loader()) {
    try {
      load();
    } catch (const std::exception&) {
      throw MySqlError("the MySQL driver is not installed");
    }
  }
  // Tested before the cast to unsigned int below, which would turn a negative or oversized number
  // into some other port.
  if (cfg.port < 1 || cfg.port > 65535)
    throw MySqlValueError("invalid port: " + std::to_string(cfg.port));
  // Owned from the start, so each throw below also frees the handle. The error text is read from
  // it before that happens.
  MySqlConnection conn(mysql_init(nullptr));
  st_mysql* m = conn.get();
  if (!m) throw MySqlError("out of memory");
  // The options must be set before mysql_real_connect, which is where they are used. They are
  // passed by address, hence the local variables.
  unsigned int tcp = MYSQL_PROTOCOL_TCP;
  unsigned int connect_s = timeouts_.connect, read_s = timeouts_.read, write_s = timeouts_.write;
  unsigned int no_local_files = 0;
  // TCP also for "localhost" (the library would take the local socket), and no
  // LOCAL INFILE: a server must never be able to ask this machine for a file.
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &tcp);
  mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &connect_s);
  mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &read_s);
  mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &write_s);
  mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &no_local_files);
  // Makes both directions UTF-8 with four-byte characters, which the validity test on cells and
  // the customer's typed text rely on.
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // No default database is chosen, so statements have to name theirs, as "`db`.`table`" does.
  if (!mysql_real_connect(m, cfg.host.c_str(), cfg.user.c_str(), cfg.password.c_str(), nullptr,
                          static_cast<unsigned int>(cfg.port), nullptr, 0))
    throw MySqlError(mysql_error(m));
  // Autocommit on; most servers start so, which saves a round trip.
  if (!(m->server_status & SERVER_STATUS_AUTOCOMMIT) && mysql_autocommit(m, 1) != 0)
    throw MySqlError(mysql_error(m));
  return conn;
}

// Prepares, binds, executes and collects all rows in memory, one connection for each call.
// Limiting the number of rows is up to the SQL text.
std::vector<MySqlRow> MySQLService::run_statement(const MySqlConfig& cfg, const std::string& sql,
                                                  const std::vector<std::string>& args) const {
  MySqlConnection conn = connect(cfg);
  // Declared after the connection and so destroyed before it: a statement has to be closed while
  // its connection still exists.
  Stmt stmt(mysql_stmt_init(conn.get()));
  if (!stmt) throw MySqlError(mysql_error(conn.get()));
  MYSQL_STMT* s = stmt.get();
  if (mysql_stmt_prepare(s, sql.data(), sql.size()) != 0) stmt_failed(s);
  // The library reads as many bindings as the statement has placeholders, so with too few values
  // it would read past the end of the array.
  if (mysql_stmt_param_count(s) != args.size())
    throw MySqlError("the statement takes " + std::to_string(mysql_stmt_param_count(s)) +
                     " values, " + std::to_string(args.size()) + " given");

  // The bindings hold pointers into args and param_lens, so both are sized beforehand and must not
  // move until the statement has run.
  std::vector<MYSQL_BIND> params(args.size());
  std::vector<unsigned long> param_lens(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    param_lens[i] = args[i].size();
    params[i].buffer_type = MYSQL_TYPE_STRING;
    params[i].buffer = const_cast<char*>(args[i].data());
    params[i].buffer_length = args[i].size();
    params[i].length = &param_lens[i];
  }
  if (!params.empty() && mysql_stmt_bind_param(s, params.data())) stmt_failed(s);
  if (mysql_stmt_execute(s) != 0) stmt_failed(s);

  std::vector<MySqlRow> rows;
  const unsigned int n = mysql_stmt_field_count(s);
  // A statement without a result set has no columns, and asking for its metadata would give null.
  if (n == 0) return rows;
  MYSQL_RES* meta = mysql_stmt_result_metadata(s);
  if (!meta) stmt_failed(s);
  std::vector<std::string> labels(n);
  {
    MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    // With "id" selected from tables a and b, the labels are "id" and "b.id". They are copied out
    // because the field records go with the metadata freed below.
    std::set<std::string> seen;
    for (unsigned int i = 0; i < n; ++i) {
      std::string label(fields[i].name, fields[i].name_length);
      // A label seen before is told apart by its table, as rows are keyed by label.
      if (!seen.insert(label).second)
        label = std::string(fields[i].table, fields[i].table_length) + "." + label;
      labels[i] = std::move(label);
    }
    mysql_free_result(meta);
  }

  // Every column is read as text: the server's and the driver's own text form of
  // numbers, decimals and dates. Long cells are fetched again whole.
  constexpr unsigned long kInline = 256;
  // These vectors get their full size here and are not resized afterwards, since the bindings
  // point into them and each fetch writes there.
  std::vector<std::array<char, kInline>> bufs(n);
  // Receives the full length of a cell even when only its first 256 bytes fitted, which is how a
  // long one is noticed.
  std::vector<unsigned long> lens(n);
  std::vector<my_bool> nulls(n), errs(n);
  std::vector<MYSQL_BIND> out(n);
  for (unsigned int i = 0; i < n; ++i) {
    out[i].buffer_type = MYSQL_TYPE_STRING;
    out[i].buffer = bufs[i].data();
    out[i].buffer_length = kInline;
    out[i].length = &lens[i];
    out[i].is_null = &nulls[i];
    out[i].error = &errs[i];
  }
  if (mysql_stmt_bind_result(s, out.data())) stmt_failed(s);
  for (;;) {
    // Only 1 is an error. A cell cut at the buffer's end makes the call return the truncation
    // code, which is a normal row here and is handled by the length test.
    const int rc = mysql_stmt_fetch(s);
    if (rc == MYSQL_NO_DATA) break;
    if (rc == 1) stmt_failed(s);
    MySqlRow row;
    row.reserve(n);
    for (unsigned int i = 0; i < n; ++i) {
      MySqlCell cell{labels[i], std::nullopt};
      if (!nulls[i]) {
        std::string v;
        // A cell of exactly 256 bytes still fits, as no terminator is needed. One of 300 bytes is
        // fetched again from offset 0 into a string of its own size.
        if (lens[i] <= kInline) {
          v.assign(bufs[i].data(), lens[i]);
        } else {
          v.resize(lens[i]);
          MYSQL_BIND whole{};
          unsigned long got = 0;
          whole.buffer_type = MYSQL_TYPE_STRING;
          whole.buffer = v.data();
          whole.buffer_length = v.size();
          whole.length = &got;
          if (mysql_stmt_fetch_column(s, &whole, i, 0) != 0) stmt_failed(s);
          v.resize(std::min<unsigned long>(got, v.size()));
        }
        // What leaves here is always valid UTF-8, so later steps can put it into JSON and
        // messages.
        cell.value = is_valid_utf8(v) ? std::move(v) : hex_text(v);
      }
      row.push_back(std::move(cell));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Does not throw for a failed connection: the reason goes to the log and into the returned text. A
// missing driver has its own text and is not logged.
std::pair<bool, std::string> MySQLService::test(const MySqlConfig& cfg) const {
  if (!driver_ok()) return {false, tr("m_mysql_driver")};
  try {
    std::vector<MySqlRow> rows = run_statement(cfg, "SELECT VERSION() AS v");
    // Thrown inside the try block so that an empty answer is reported like any other failure.
    if (rows.empty()) throw MySqlError("the server sent no version");
    std::string version;
    for (const MySqlCell& c : rows.front())
      if (c.label == "v") version = c.value.value_or("");
    return {true, tr("m_mysql_ok", {{"v", version}})};
  } catch (const std::exception& e) {
    add_log("mysql", std::string("MySQL connection failed: ") + e.what(), "error");
    return {false, tr("m_mysql_fail", {{"e", e.what()}})};
  }
}

std::vector<std::string> MySQLService::databases(const MySqlConfig& cfg) const {
  std::vector<std::string> out;
  for (const MySqlRow& row : run_statement(cfg, "SHOW DATABASES")) {
    if (row.empty()) continue;
    std::string name = row.front().value.value_or("");
    if (std::find(SYSTEM_DBS.begin(), SYSTEM_DBS.end(), name) == SYSTEM_DBS.end())
      out.push_back(std::move(name));
  }
  return out;
}

std::vector<std::string> MySQLService::tables(const MySqlConfig& cfg, const std::string& db) const {
  // Built before connecting, so a bad name throws without any network traffic.
  const std::string sql = "SHOW TABLES FROM " + backtick_name(db);
  std::vector<std::string> out;
  for (const MySqlRow& row : run_statement(cfg, sql))
    if (!row.empty()) out.push_back(row.front().value.value_or(""));
  return out;
}

std::vector<std::string> MySQLService::columns(const MySqlConfig& cfg, const std::string& db,
                                               const std::string& table) const {
  // The database name is tested first.
  const std::string qdb = backtick_name(db);
  const std::string sql = "SHOW COLUMNS FROM " + qdb + "." + backtick_name(table);
  std::vector<std::string> out;
  for (const MySqlRow& row : run_statement(cfg, sql))
    for (const MySqlCell& c : row)
      if (c.label == "Field") out.push_back(c.value.value_or(""));
  return out;
}

std::string MySQLService::key_charset(const MySqlConfig& cfg, const std::string& db,
                                      const std::string& table, const std::string& column) const {
  // Asked once per rule column and kept for a few minutes: a lookup stays two
  // statements, and a table the owner converts is seen soon after.
  using Clock = std::chrono::steady_clock;
  static std::mutex mu;
  static std::unordered_map<std::string, std::pair<std::string, Clock::time_point>> known;
  // The line feeds keep the parts apart, so that "ab" with "c" and "a" with "bc" do not share an
  // entry.
  const std::string id = cfg.host + "\n" + std::to_string(cfg.port) + "\n" + cfg.user + "\n" + db +
                         "\n" + table + "\n" + column;
  {
    // The lock is not held during the query, so lookups do not wait for each other's server. Two
    // threads may then ask for the same column, and the later answer stays.
    std::lock_guard lock(mu);
    auto it = known.find(id);
    if (it != known.end() && Clock::now() - it->second.second < std::chrono::minutes(5))
      return it->second.first;
  }
  // Stays empty for a column without a collation, such as a number; charset_holds takes that as
  // able to hold any value.
  std::string charset;
  const std::string sql =
      "SHOW FULL COLUMNS FROM " + backtick_name(db) + "." + backtick_name(table);
  for (const MySqlRow& row : run_statement(cfg, sql)) {
    std::string field, collation;
    for (const MySqlCell& c : row) {
      if (c.label == "Field") field = c.value.value_or("");
      if (c.label == "Collation") collation = c.value.value_or("");
    }
    if (field == column) charset = charset_of(collation);
  }
  std::lock_guard lock(mu);
  // Keeps the cache bounded: past 1000 entries it is emptied whole, and the columns in use are
  // simply asked for again.
  if (known.size() > 1000) known.clear();
  known[id] = {charset, Clock::now()};
  return charset;
}

// Finds the rows of one rule. The column list is read first, so that the key and the shown columns
// are checked against the real table before they enter the SELECT.
std::vector<MySqlRow> MySQLService::lookup(const MySqlConfig& cfg, const Json& faq,
                                           const std::string& value) const {
  const std::string db = rule_field(faq, "mysql_db");
  const std::string table = rule_field(faq, "mysql_table");
  const std::string key = rule_field(faq, "mysql_column");
  const bool like = rule_field(faq, "mysql_match") == "contains";
  // A blank value would match every row: nobody lists other customers' records.
  if (like && trim(value).empty()) return {};

  const std::vector<std::string> shown = name_list(faq, "mysql_show");
  const std::vector<std::string> cols = columns(cfg, db, table);
  // Checked here so that the error names column and table, instead of the server's message about
  // the composed statement.
  if (!contains(cols, key))
    throw MySqlValueError("column " + key + " not found in " + db + "." + table);
  // A value the column cannot hold is in no row; the server would refuse the
  // comparison ("Illegal mix of collations") instead of saying so. Every
  // character set holds ASCII, so only other values need the column's set.
  const std::string wanted = number_folded(value);
  const bool ascii = std::all_of(wanted.begin(), wanted.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii && !charset_holds(key_charset(cfg, db, table, key), wanted)) return {};
  const std::vector<std::string> skip = name_list(faq, "mysql_skip");

  // With columns id, name, phone, shown "phone, name, fax" and skipped "name", only phone is read.
  // Shown columns keep the order written in the rule. If none of them remains, the table's other
  // columns are taken, less the skipped ones.
  std::vector<std::string> selected;
  if (shown.empty()) {
    for (const auto& c : cols)
      if (!contains(skip, c)) selected.push_back(c);
  } else {
    for (const auto& c : shown)
      if (contains(cols, c) && !contains(skip, c)) selected.push_back(c);
    if (selected.empty())
      for (const auto& c : cols)
        if (!contains(skip, c)) selected.push_back(c);
  }
  // SELECT needs at least one column, so a skip list that names them all has no effect.
  if (selected.empty()) selected = cols;

  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < selected.size(); ++i)
    sql += (i ? ", " : "") + backtick_name(selected[i]);
  sql += " FROM " + backtick_name(db);
  sql += "." + backtick_name(table);
  sql += " WHERE " + backtick_name(key);
  // The limit goes into the SQL as text, not as a parameter, so it is first made an integer from 1
  // to 50, with 5 as the fallback.
  const std::int64_t limit =
      clamp_int(faq.is_object() ? faq.value("mysql_limit", Json()) : Json(), 5, 1, 50);
  // For "contains" the value "50%" is sent as the pattern "%50!%%": the outer signs are wildcards,
  // the inner one is literal. "!" is used because the meaning of a backslash depends on the
  // server's SQL mode.
  sql += (like ? " LIKE ? ESCAPE '!' LIMIT " : " = ? LIMIT ") + std::to_string(limit);
  return run_statement(cfg, sql, {like ? "%" + like_escaped(wanted) + "%" : wanted});
}

std::string MySQLService::rule_reply_text(const Json& d, const Json& faq,
                                          const std::optional<std::string>& value) const {
  // Cleared first, since the early returns below would otherwise leave the result of an earlier
  // call on this thread.
  t_rows_found = false;
  const std::string answer = rule_field(faq, "answer");
  const std::string question = rule_field(faq, "question");
  if (!truthy(setting(d, "mysql_enabled"))) {
    add_log("mysql",
            "Database rule '" + question +
                "' used, but 'Use MySQL in rules' is off (Settings > Database (MySQL): tick it "
                "and press Save settings)",
            "error");
    return setting_str(d, "mysql_error_msg");
  }

  const std::string typed = sanitize_utf8(value.value_or(""));
  std::vector<MySqlRow> rows;
  try {
    // config is inside the try block as well, so an invalid port gives the customer the same error
    // message as a server that is down. Only the first 200 characters are searched for, while the
    // not-found text quotes the value as typed.
    rows = lookup(config(d), faq, cut_chars(trim(typed), 200));
  } catch (const std::exception& e) {
    add_log("mysql", "MySQL lookup failed for rule '" + question + "': " + e.what(), "error");
    return setting_str(d, "mysql_error_msg");
  }
  if (rows.empty()) return fill(setting_str(d, "mysql_not_found_msg"), {{"value", typed}});
  t_rows_found = true;

  // Chooses how the answer is used. If it names a column, as in "{price}", it is filled once for
  // each row; otherwise it is used once around all rows. The first row is enough to tell, because
  // all rows carry the same labels.
  bool per_row = false;
  for (const MySqlCell& c : rows.front())
    if (answer.find("{" + c.label + "}") != std::string::npos) per_row = true;

  std::vector<std::string> blocks;
  blocks.reserve(rows.size());
  for (const MySqlRow& row : rows) {
    std::string plain;
    std::vector<FillArg> cells;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const MySqlCell& c = row[i];
      std::string text = cell_text(c);
      // A row reads "*id:* 7" and "*name:* Ana" on two lines, the labels in bold for the chat.
      plain += (i ? "\n*" : "*") + c.label + ":* " + text;
      cells.emplace_back(c.label, Json(std::move(text)));
    }
    if (per_row) {
      // An answer filled for each row can still use {result}, which then stands for that row
      // alone.
      cells.insert(cells.begin(), FillArg("result", Json(plain)));
      blocks.push_back(trim(fill(answer, cells)));
    } else {
      blocks.push_back(std::move(plain));
    }
  }

  // A single row gets no counter, whatever the rule says.
  if (blocks.size() >= 2 && truthy(faq.is_object() ? faq.value("mysql_counter", Json()) : Json())) {
    // Line feeds around the label go; blanks stay.
    std::string label = rule_field(faq, "mysql_counter_text");
    const auto first = label.find_first_not_of('\n');
    // An empty label, or one of line feeds only, gives the default text.
    label = first == std::string::npos
                ? std::string(DEFAULT_COUNTER_TEXT)
                : label.substr(first, label.find_last_not_of('\n') - first + 1);
    const std::size_t total = blocks.size();
    // With three rows the label "{n} of {total}" puts "1 of 3" on a line above the first block.
    for (std::size_t i = 0; i < total; ++i)
      blocks[i] = fill(label, {{"n", Json(i + 1)}, {"total", Json(total)}}) + "\n" + blocks[i];
  }

  std::string joined;
  for (std::size_t i = 0; i < blocks.size(); ++i) joined += (i ? "\n\n" : "") + blocks[i];
  // The answer is already inside each block. Filling it again would treat braces that came from
  // the database as placeholders.
  if (per_row) return joined;
  if (answer.find("{result}") != std::string::npos) return fill(answer, {{"result", Json(joined)}});
  // An answer without any placeholder becomes the heading above the rows; trimming removes the
  // blank lines when it is empty.
  return trim(answer + "\n\n" + joined);
}

RuleLookup MySQLService::rule_result(const Json& d, const Json& faq,
                                     const std::optional<std::string>& value) const {
  RuleLookup r;
  r.reply = rule_reply_text(d, faq, value);
  // Has to be read right after the call above and on the same thread, because the next lookup
  // overwrites it. It tells found rows from the not-found and error texts, which are replies as
  // well.
  r.found = t_rows_found;
  r.raw = r.reply;
  return r;
}

std::string MySQLService::rule_reply(const Json& d, const Json& faq,
                                     const std::optional<std::string>& value) const {
  return rule_result(d, faq, value).reply;
}

// Created on first use, which the language makes thread-safe, and never destroyed, so it outlasts
// every other static object.
MySQLService& MYSQL() {
  static auto* s = new MySQLService();
  return *s;
}

std::pair<bool, std::string> server_check_text(const MySqlServerInfo& info) {
  // An open port is enough, even when no service name is known; the text then says "MySQL".
  if (info.running || info.port_open)
    return {true, tr("mysql_running", {{"s", info.service.empty() ? "MySQL" : info.service}})};
  if (info.installed) return {false, tr("mysql_stopped", {{"s", info.service}})};
  return {false, tr("mysql_not_found")};
}

// The outcome follows the connection test alone. If listing the databases fails afterwards, it
// stays a success with an empty list and a warning in the log.
MySqlTestOutcome test_connection(const MySqlConfig& cfg) {
  MySqlTestOutcome out;
  std::tie(out.ok, out.message) = MYSQL().test(cfg);
  if (!out.ok) return out;
  try {
    out.databases = MYSQL().databases(cfg);
  } catch (const std::exception& e) {
    add_log("mysql", std::string("Could not list databases: ") + e.what(), "warn");
  }
  return out;
}

}  // namespace qv
