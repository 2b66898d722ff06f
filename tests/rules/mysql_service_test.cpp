// The MySQL gateway: connection values, the driver check, the connection test,
// the local server probe, statements on their own connections, and the schema
// lists with the identifier rule.
#include "mysql_support.hpp"

namespace {

using qv::Json;
using qv::MySqlConfig;
using qv::MySQLService;
using qv::MySqlValueError;
using qvtest::MySqlTest;

TEST(MySqlConfigTest, ReadsTheAccountsSettings) {
  struct Case {
    Json settings;
    std::string host;
    std::int64_t port;
    std::string user;
  } cases[] = {
      {Json::object(), "127.0.0.1", 3306, "root"},
      {{{"mysql_host", ""}, {"mysql_port", ""}}, "127.0.0.1", 3306, "root"},
      {{{"mysql_port", 0}, {"mysql_user", ""}}, "127.0.0.1", 3306, ""},
      {{{"mysql_host", " db.local "}, {"mysql_port", " 3307 "}, {"mysql_user", "shop"}},
       " db.local ",
       3307,
       "shop"},
      {{{"mysql_port", 70000}}, "127.0.0.1", 70000, "root"},  // refused by connect
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.dump());
    MySqlConfig cfg = MySQLService::config({{"settings", c.settings}});
    EXPECT_EQ(cfg.host, c.host);
    EXPECT_EQ(cfg.port, c.port);
    EXPECT_EQ(cfg.user, c.user);
  }
  EXPECT_EQ(MySQLService::config({{"settings", {{"mysql_password", "s3cret"}}}}).password,
            "s3cret");
  // Text that is not a whole number throws instead of falling back to 3306, so a mistyped port is
  // reported and not silently replaced.
  EXPECT_THROW(MySQLService::config({{"settings", {{"mysql_port", "abc"}}}}), MySqlValueError);
  EXPECT_THROW(MySQLService::config({{"settings", {{"mysql_port", "33.5"}}}}), MySqlValueError);
}

TEST(MySqlServerInfoTest, ProbesTheLoopbackPort) {
  const int closed = qvtest::free_loopback_port();
  // With nothing listening, the four values are empty or false. The silent listener below turns
  // port_open and installed to true although it sends no greeting; service and running stay as
  // they were.
  qv::MySqlServerInfo none = MySQLService::detect_server("127.0.0.1", closed);
  EXPECT_EQ(none.to_json().dump(),
            R"({"service":"","running":false,"port_open":false,"installed":false})");

  qvtest::SilentPort listening;
  qv::MySqlServerInfo open = MySQLService::detect_server("127.0.0.1", listening.port());
  EXPECT_EQ(open.to_json().dump(),
            R"({"service":"","running":false,"port_open":true,"installed":true})");
}

TEST(MySqlQuoteTest, AcceptsOnlyPlainNames) {
  // The length limit is 64: a name of 64 letters passes and one of 65 is refused. Spaces, $, - and
  // _ pass; the dot, quote, backtick, semicolon, newline, tab and the non-ASCII ī do not.
  struct Case {
    std::string name;
    std::string result;  // the quoted name, or the error message
  } cases[] = {
      {"order items", "`order items`"},
      {"a$b-c_9", "`a$b-c_9`"},
      {std::string(64, 'n'), "`" + std::string(64, 'n') + "`"},
      {std::string(65, 'n'), "invalid name: '" + std::string(65, 'n') + "'"},
      {"", "invalid name: ''"},
      {"a.b", "invalid name: 'a.b'"},
      {"a`b", "invalid name: 'a`b'"},
      {"it's", "invalid name: 'it\\'s'"},
      {"a;b", "invalid name: 'a;b'"},
      {"qīmat", "invalid name: 'qīmat'"},
      {"name\n", "invalid name: 'name\\n'"},
      {"tab\there", "invalid name: 'tab\\there'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Both outcomes are compared with the same column: a returned name here, a thrown message in
      // the handler. The message escapes what it quotes, so a newline shows up as a backslash and
      // an n.
      EXPECT_EQ(qv::backtick_name(c.name), c.result);
    } catch (const MySqlValueError& e) {
      EXPECT_EQ(e.what(), c.result);
    }
  }
}

TEST_F(MySqlTest, ConnectionTestReportsVersionDriverAndFailures) {
  // The version is read as root, so the expected text follows whatever server is running and this
  // query stays out of the test user's own log.
  const std::string version =
      qvtest::MariaDbRoot(qvtest::test_mariadb().socket()).sql("SELECT VERSION()").at(0);
  auto [ok, text] = svc.test(cfg);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text, "Connected to MySQL " + version + ".");
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(prepared(), std::vector<std::string>{"SELECT VERSION() AS v"});

  // Without the driver nothing is tried and nothing logged.
  const int before = connections();
  // The second check throws, and driver_ok must turn that into a plain false.
  for (auto check : {std::function<bool()>([] { return false; }),
                     std::function<bool()>([]() -> bool { throw std::runtime_error("x"); })}) {
    MySQLService::set_driver_check(check);
    EXPECT_FALSE(MySQLService::driver_ok());
    EXPECT_EQ(svc.test(cfg),
              std::make_pair(false, std::string("Install the 'MySQL connector' plugin first "
                                                "(Connection > Components (plugins)).")));
  }
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(connections(), before);
  // An empty function puts the default check back. The setter is static, so without this the
  // wrong-password case below would stop at the plugin message and not reach the server.
  MySQLService::set_driver_check({});

  // A wrong password: the driver's words, one log line, the password nowhere.
  cfg.password = "Wr0ng-pass";
  auto [bad, why] = svc.test(cfg);
  EXPECT_FALSE(bad);
  EXPECT_TRUE(why.starts_with("MySQL connection failed: Access denied for user '" + user + "'"))
      << why;
  // This is an ASSERT because errors()[0] below needs the entry to exist.
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0], why);
  EXPECT_EQ(why.find("Wr0ng"), std::string::npos);

  // A driver that is found but does not load connects nowhere either.
  MySQLService::set_driver_loader([] { throw std::runtime_error("bad plug-in manifest"); });
  auto [loaded, load_text] = svc.test(cfg);
  EXPECT_FALSE(loaded);
  EXPECT_NE(load_text.find("the MySQL driver is not installed"), std::string::npos) << load_text;
  // TearDown resets the driver check but not the loader, so the loader is put back here for the
  // tests that follow.
  MySQLService::set_driver_loader({});
}

TEST_F(MySqlTest, EveryStatementHasItsOwnConnectionClosedOnEveryWayOut) {
  // The three calls end in three ways: with a row, with an error from the server, and with a ?
  // that has no value. One Connect and one Quit are expected for each, hence 3 and 3 below.
  MySqlConfig by_name = cfg;
  by_name.host = "localhost";  // over TCP as well, never the library's local socket
  EXPECT_EQ(svc.run_statement(by_name, "SELECT 1 AS one").size(), 1u);
  try {
    svc.run_statement(cfg, "SELECT * FROM `shop`.`nope`");
    ADD_FAILURE() << "no error";
  } catch (const qv::MySqlError& e) {
    EXPECT_NE(std::string(e.what()).find("doesn't exist"), std::string::npos) << e.what();
  }
  EXPECT_THROW(svc.run_statement(cfg, "SELECT ? AS v", {}), qv::MySqlError);  // values missing
  const auto log = server_log();
  int connects = 0, quits = 0;
  for (const auto& e : log) {
    connects += e.command == "Connect";
    quits += e.command == "Quit";
  }
  EXPECT_EQ(connects, 3);
  EXPECT_EQ(quits, 3);
}

TEST_F(MySqlTest, RefusedServersAndBadPortsFailCleanly) {
  // A server that accepts and never answers: the time-outs end the wait.
  qvtest::SilentPort never_answers;
  // Small time-outs go to a separate service, so the silent server ends quickly while svc keeps
  // its own settings for the other cases.
  qv::MySQLService quick(qv::MySqlTimeouts{1, 1, 1});
  MySqlConfig silent = cfg;
  silent.port = never_answers.port();

  MySqlConfig refused = cfg;
  refused.port = qvtest::free_loopback_port();
  MySqlConfig wrong = cfg;
  wrong.password = "nope";

  // The count is taken once the silent port is open, so its descriptor is on both sides of the
  // comparison. After it come 1 + 150 + 50 + 4 = 205 failing calls, and one leaked descriptor in
  // any of them would change the total.
  const int fds = qvtest::open_fd_count();
  EXPECT_THROW(quick.run_statement(silent, "SELECT 1"), qv::MySqlError);
  for (int i = 0; i < 150; ++i)
    EXPECT_THROW(svc.run_statement(refused, "SELECT 1"), qv::MySqlError);
  for (int i = 0; i < 50; ++i) EXPECT_THROW(svc.run_statement(wrong, "SELECT 1"), qv::MySqlError);
  // These ports sit outside 1 to 65535 and raise MySqlValueError, not the MySqlError of a failed
  // connection. config() lets 70000 through, so this is where it is stopped.
  for (std::int64_t port : {0, -1, 65536, 70000}) {
    MySqlConfig p = cfg;
    p.port = port;
    EXPECT_THROW(svc.run_statement(p, "SELECT 1"), MySqlValueError) << port;
  }
  EXPECT_EQ(qvtest::open_fd_count(), fds);
}

TEST_F(MySqlTest, SchemaListsAndRejectedNames) {
  std::vector<std::string> all =
      qvtest::MariaDbRoot(qvtest::test_mariadb().socket()).sql("SHOW DATABASES");
  std::vector<std::string> want;
  for (const auto& n : all)
    if (n != "information_schema" && n != "mysql" && n != "performance_schema" && n != "sys")
      want.push_back(n);
  // The size check shows that the filter dropped exactly the four system schemas. "Mysql" must
  // still be listed, so the exclusion is case-sensitive.
  EXPECT_EQ(all.size(), want.size() + 4);
  std::vector<std::string> dbs = svc.databases(cfg);
  EXPECT_EQ(dbs, want);
  EXPECT_NE(std::find(dbs.begin(), dbs.end(), "Mysql"), dbs.end());

  EXPECT_EQ(svc.tables(cfg, "shop"), (std::vector<std::string>{"customers", "odd"}));
  EXPECT_EQ(svc.columns(cfg, "shop", "customers"),
            (std::vector<std::string>{"id", "name", "phone", "status", "total", "order items",
                                      "placed", "note"}));
  // "a.b" and "qīmat" are listed although backtick_name refuses them: the identifier rule applies
  // to names passed in, not to names read back.
  EXPECT_EQ(svc.columns(cfg, "shop", "odd"),
            (std::vector<std::string>{"id", "phone", "a.b", "qīmat", "data"}));
  const int before = connections();
  // One call to databases, one to tables and two to columns make four connections.
  EXPECT_EQ(before, 4);

  // In the second case both names are bad, and the database is the one reported. The unchanged
  // connection count at the end shows that names are checked before a connection is opened.
  struct Case {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { svc.tables(cfg, "sh.op"); }, "invalid name: 'sh.op'"},
      {[&] { svc.columns(cfg, "bad`db", "x.y"); }, "invalid name: 'bad`db'"},
      {[&] { svc.columns(cfg, "shop", ""); }, "invalid name: ''"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const MySqlValueError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(connections(), before);
}

}  // namespace
