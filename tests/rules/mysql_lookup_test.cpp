// A MySQL rule's lookup and its reply, read from what reached the server.
#include <atomic>
#include <thread>

#include "mysql_support.hpp"

namespace {

using qv::Json;
using qvtest::MySqlTest;

// A complete rule on the shop's customers, searched by exact phone. Keys in extra replace the
// defaults, so a test names only what differs.
Json rule(Json extra = Json::object()) {
  Json r = {{"question", "Track"},        {"answer", ""},
            {"source", "mysql"},          {"mysql_db", "shop"},
            {"mysql_table", "customers"}, {"mysql_column", "phone"},
            {"mysql_match", "exact"},     {"mysql_show", ""},
            {"mysql_skip", ""},           {"mysql_limit", 5},
            {"mysql_counter", false},     {"mysql_counter_text", ""}};
  for (auto& [k, v] : extra.items()) r[k] = v;
  return r;
}

// Reads the labels off the first row. No rows gives an empty list, so a caller must use a value
// that is found.
std::vector<std::string> labels(const std::vector<qv::MySqlRow>& rows) {
  std::vector<std::string> out;
  if (!rows.empty())
    for (const auto& c : rows.front()) out.push_back(c.label);
  return out;
}

using MySqlLookupTest = MySqlTest;

TEST_F(MySqlLookupTest, ExactAndContainsStatementsCarryTheValueOnlyAsParameter) {
  // The shown columns are selected in the order of this list; the rules below without one select
  // every column.
  const Json exact = rule({{"mysql_show", "name, phone"}});
  auto rows = svc.lookup(cfg, exact, "03001234567");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].label, "name");
  EXPECT_EQ(rows[0][0].value, "Ali Khan");

  const Json contains = rule({{"mysql_show", "name, phone"}, {"mysql_match", "contains"}});
  EXPECT_EQ(svc.lookup(cfg, contains, "1234").size(), 1u);
  // The quote, semicolon, backtick and line feed are ordinary characters of the value: one text
  // finds its row, the other none.
  EXPECT_EQ(svc.lookup(cfg, rule({{"mysql_column", "name"}}), "O'Brien; DROP").size(), 1u);
  EXPECT_EQ(svc.lookup(cfg, rule({{"mysql_column", "name"}}), "a`b\n;' --").size(), 0u);

  const std::string cols = "SHOW COLUMNS FROM `shop`.`customers`";
  const std::string by_phone = "SELECT `name`, `phone` FROM `shop`.`customers` WHERE `phone`";
  const std::string by_name =
      "SELECT `id`, `name`, `phone`, `status`, `total`, `order items`, `placed`, `note` FROM "
      "`shop`.`customers` WHERE `name` = ? LIMIT 5";
  // Each lookup prepares two statements, first the table's columns and then the SELECT. The value
  // appears in neither, only its placeholder.
  EXPECT_EQ(prepared(), (std::vector<std::string>{cols, by_phone + " = ? LIMIT 5", cols,
                                                  by_phone + " LIKE ? ESCAPE '!' LIMIT 5", cols,
                                                  by_name, cols, by_name}));
  const auto ex = executed();
  ASSERT_EQ(ex.size(), 8u);
  // The executed text has the parameter filled in; for a contains match the percent signs are part
  // of the parameter.
  EXPECT_EQ(ex[1], by_phone + " = '03001234567' LIMIT 5");
  EXPECT_EQ(ex[3], by_phone + " LIKE '%1234%' ESCAPE '!' LIMIT 5");
  // Only part of the name is checked, so the test does not depend on how the quote before it is
  // written.
  EXPECT_NE(ex[5].find("Brien"), std::string::npos) << ex[5];
  // Four lookups with two statements each, and one connection for each statement.
  EXPECT_EQ(connections(), 8);
}

TEST_F(MySqlLookupTest, WildcardsMatchOnlyThemselvesAndABlankValueSendsNothing) {
  const Json by_name =
      rule({{"mysql_column", "name"}, {"mysql_match", "contains"}, {"mysql_show", "name"}});
  // Without escaping, "100%" would search for '%100%%' and find "1000 Cotton" too, and the
  // underscore in "a_b" would match any character. A bare "!" is the escape sign itself and would
  // turn the closing percent sign into a plain one.
  struct Case {
    std::string value;
    std::vector<std::string> names;
  } cases[] = {
      {"100%", {"100% Cotton"}},
      {"a_b", {"a_b"}},
      {"Cotton", {"100% Cotton", "1000 Cotton"}},
      {"!", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    // The name is the only column shown, so it is cell 0. The value is dereferenced, so a NULL
    // name must not be among the rows.
    for (const auto& row : svc.lookup(cfg, by_name, c.value)) names.push_back(*row[0].value);
    EXPECT_EQ(names, c.names) << c.value;
  }
  const int before = connections();
  // A value of blanks returns before a connection is opened.
  EXPECT_TRUE(svc.lookup(cfg, by_name, "  ").empty());
  EXPECT_EQ(connections(), before);
}

TEST_F(MySqlLookupTest, SelectedColumnsFollowShownThenSkippedThenAll) {
  const std::vector<std::string> all = {"id",    "name",        "phone",  "status",
                                        "total", "order items", "placed", "note"};
  // Parts of a list are trimmed and empty ones dropped. Columns in show are taken in its order,
  // less those in skip. If show names no real column, as with "nope, Name", all columns less skip
  // are used; if that leaves nothing, all are. Names are case-sensitive.
  struct Case {
    std::string show, skip;
    std::vector<std::string> selected;
  } cases[] = {
      {"", "id, note", {"name", "phone", "status", "total", "order items", "placed"}},
      {" phone ,name,, ", "", {"phone", "name"}},
      {"nope, Name", "id,name,phone,status,total", {"order items", "placed", "note"}},
      {"name, status", "status", {"name"}},
      {"", "id,name,phone,status,total,order items,placed,note", all},
      {"order items", "", {"order items"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.show + " | " + c.skip);
    EXPECT_EQ(labels(svc.lookup(cfg, rule({{"mysql_show", c.show}, {"mysql_skip", c.skip}}),
                                "03001234567")),
              c.selected);
  }
}

TEST_F(MySqlLookupTest, LimitsAndFailingNames) {
  // A number is brought into the range 1 to 50, so 0 gives 1 and 80 gives 50. Text that is no
  // number and a missing key both give 5. The null here stands for the missing key.
  for (Json limit : {Json(0), Json(80), Json("abc"), Json()}) {
    Json r = rule({{"mysql_match", "contains"}, {"mysql_show", "id"}});
    if (limit.is_null())
      r.erase("mysql_limit");
    else
      r["mysql_limit"] = limit;
    // The rows do not matter; the limit is read from the prepared statement below.
    svc.lookup(cfg, r, "0");
  }
  std::vector<std::string> ends;
  for (const auto& p : prepared())
    if (p.starts_with("SELECT")) ends.push_back(p.substr(p.rfind("LIMIT")));
  EXPECT_EQ(ends, (std::vector<std::string>{"LIMIT 1", "LIMIT 50", "LIMIT 5", "LIMIT 5"}));

  // One statement means the column list was asked for and the SELECT never prepared. A bad
  // database name is refused before even that. The table "odd" fails without a show list because
  // all its columns, "a.b" included, would be selected.
  struct Case {
    Json fields;
    std::string message;
    int statements;  // reached the server
  } cases[] = {
      {{{"mysql_column", "Phone"}}, "column Phone not found in shop.customers", 1},
      {{{"mysql_column", ""}}, "column  not found in shop.customers", 1},
      {{{"mysql_table", "odd"}}, "invalid name: 'a.b'", 1},
      {{{"mysql_table", "odd"}, {"mysql_show", "id, qīmat"}}, "invalid name: 'qīmat'", 1},
      {{{"mysql_db", "shop;"}}, "invalid name: 'shop;'", 0},
      {{{"mysql_table", "nope"}}, "Table 'shop.nope' doesn't exist", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields.dump());
    const std::size_t before = prepared().size();
    try {
      svc.lookup(cfg, rule(c.fields), "0300");
      // Reached only if the lookup did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(prepared().size() - before, static_cast<std::size_t>(c.statements));
  }
  // A list that leaves the odd columns out works; BLOB bytes show as text or hex.
  auto rows = svc.lookup(
      cfg, rule({{"mysql_table", "odd"}, {"mysql_skip", "a.b, qīmat"}, {"mysql_column", "id"}}),
      "1");
  ASSERT_EQ(rows.size(), 1u);
  // The bytes FF 00 FE are not valid UTF-8 and so come out as hex.
  EXPECT_EQ(rows[0][2].value, "0xFF00FE");
}

TEST_F(MySqlLookupTest, RepliesAsTheRuleFormatsThem) {
  const Json two = {{"mysql_column", "name"},
                    {"mysql_match", "contains"},
                    {"mysql_show", "status, total"}};  // "Ali": two rows
  // Lays more keys over the two-row rule, so each case states only its answer and counter.
  auto with = [&](Json extra) {
    Json r = rule(two);
    for (auto& [k, v] : extra.items()) r[k] = v;
    return r;
  };
  // One row as a block, with a line for each column. These two are the rows every "Ali" case
  // expects.
  const std::string b1 = "*status:* shipped\n*total:* 1250.50";
  const std::string b2 = "*status:* pending\n*total:* 0.00";
  const std::string dflt = "       *( Result ";
  // An answer that names a selected column is filled in once for each row; otherwise it stands
  // above the blocks. A counter label appears only with two or more rows, and its {total} is the
  // number of rows, not the column of that name. Line feeds around an own label are dropped but
  // its blanks stay. With an empty answer the reply starts at the first label, which loses its
  // leading blanks while the second keeps them. A NULL cell shows as "-".
  struct Case {
    std::string name;
    Json rule;
    std::string value, reply;
    bool found;
  } cases[] = {
      {"default counter", with({{"answer", "Orders:"}, {"mysql_counter", true}}), "Ali",
       "Orders:\n\n" + dflt + "1 )*\n" + b1 + "\n\n" + dflt + "2 )*\n" + b2, true},
      {"empty answer trims the first label", with({{"mysql_counter", true}}), "Ali",
       "*( Result 1 )*\n" + b1 + "\n\n" + dflt + "2 )*\n" + b2, true},
      {"line feeds only",
       with({{"answer", "A"}, {"mysql_counter", true}, {"mysql_counter_text", "\n\n"}}), "Ali",
       "A\n\n" + dflt + "1 )*\n" + b1 + "\n\n" + dflt + "2 )*\n" + b2, true},
      {"own label",
       with({{"answer", "A"},
             {"mysql_counter", true},
             {"mysql_counter_text", "\n Record {n} of {total}\n"}}),
       "Ali", "A\n\n Record 1 of 2\n" + b1 + "\n\n Record 2 of 2\n" + b2, true},
      {"one row has no label", with({{"answer", "A"}, {"mysql_counter", true}}), "Ali Khan",
       "A\n\n" + b1, true},
      {"per row", with({{"answer", " {status}: {total} "}, {"mysql_counter", false}}), "Ali",
       "shipped: 1250.50\n\npending: 0.00", true},
      {"per row with result", with({{"answer", "{result} / {status}"}}), "Ali Khan",
       b1 + " / shipped", true},
      {"unselected column stays", with({{"answer", "See {note}"}}), "Ali Khan",
       "See {note}\n\n" + b1, true},
      {"result twice", with({{"answer", "[{result}] [{result}]"}}), "Ali Khan",
       "[" + b1 + "] [" + b1 + "]", true},
      {"cell names a later column", rule({{"mysql_show", "note, status"}, {"answer", "{note}"}}),
       "03111111111", "says pending", true},
      {"null and long cells", rule({{"mysql_show", "status, note"}}), "03007654321",
       "*status:* -\n*note:* " + std::string(1500, 'x'), true},
      {"not found keeps the value as typed", rule(), "  0399 \n", "none for *  0399 \n*", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qv::RuleLookup r = svc.rule_result(doc(), c.rule, c.value);
    EXPECT_EQ(r.reply, c.reply);
    EXPECT_EQ(r.found, c.found);
    EXPECT_EQ(r.raw, r.reply);
  }
  // Finding no row is an ordinary answer and leaves no error line.
  EXPECT_TRUE(errors().empty());
  // The last case searched for the trimmed value, although its reply repeats the blanks and the
  // line feed.
  EXPECT_EQ(executed().back(),
            "SELECT `id`, `name`, `phone`, `status`, `total`, `order items`, `placed`, `note` "
            "FROM `shop`.`customers` WHERE `phone` = '0399' LIMIT 5");
}

// Many older shop databases keep latin1 tables: a value such a column cannot
// hold is simply in no row, and numbers typed on an Urdu, Arabic or Hindi
// keyboard find the rows stored with ASCII digits, in either kind of table.
TEST_F(MySqlLookupTest, ValuesTheColumnCannotHoldAreNotFoundAndOtherScriptsDigitsMatch) {
  // The tables come with the server (database "legacy"): a latin1 one and a utf8mb4 one.
  const Json d = doc();
  // Digits are turned into ASCII before the search, so "۰۳۰۰۱۲۳۴۵۶۷" looks for 03001234567.
  // Letters stay as they are: the Urdu name is found in the utf8mb4 table and is simply absent
  // from the latin1 one.
  struct Case {
    const char* table;
    const char* column;
    const char* match;
    std::string value;
    std::optional<std::string> found;  // the name of the one row found
  } cases[] = {
      {"latin_people", "name", "exact", "علی", std::nullopt},
      {"latin_people", "name", "contains", "علی", std::nullopt},
      {"latin_people", "name", "exact", "😀", std::nullopt},
      {"latin_people", "name", "exact", "José", "José"},
      {"latin_people", "phone", "exact", "۰۳۰۰۱۲۳۴۵۶۷", "José"},
      {"latin_people", "phone", "exact", "٠٣٠٠-٧٦٥٤٣٢١", "Ali"},
      {"latin_people", "phone", "contains", "۷۶۵۴۳۲۱", "Ali"},
      {"latin_people", "phone", "exact", "०३००१२३४५६७", "José"},
      {"utf_people", "name", "exact", "علی", "علی"},
      {"utf_people", "name", "exact", "😀", std::nullopt},
      {"utf_people", "phone", "exact", "۰۳۰۰۱۲۳۴۵۶۷", "علی"},
      {"utf_people", "phone", "contains", "٧٦٥٤٣٢١", "José"},
  };
  for (const auto& c : cases) {
    const Json r = rule({{"mysql_db", "legacy"},
                         {"mysql_table", c.table},
                         {"mysql_column", c.column},
                         {"mysql_match", c.match},
                         {"mysql_show", "name"}});
    const std::string where = std::string(c.table) + "." + c.column + " " + c.match + " " + c.value;
    const qv::RuleLookup got = svc.rule_result(d, r, c.value);
    EXPECT_EQ(got.found, c.found.has_value()) << where << ": " << got.reply;
    // The not-found text repeats the value exactly as it was typed.
    EXPECT_EQ(got.reply, c.found ? "*name:* " + *c.found : "none for *" + c.value + "*") << where;
  }
  // A value the column cannot hold must not be logged as a failed lookup either.
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(MySqlLookupTest, FailuresAnswerWithTheErrorTextAndNeverFindRows) {
  const std::string off_line =
      "Database rule 'Track' used, but 'Use MySQL in rules' is off (Settings > Database (MySQL): "
      "tick it and press Save settings)";
  // Each copy differs from the working document in one setting, so every failure has a single
  // cause.
  Json on = doc();
  Json off = doc();
  off["settings"]["mysql_enabled"] = false;
  Json stopped = doc();
  // A port that was just free has no server behind it, so the connection is refused.
  stopped["settings"]["mysql_port"] = qvtest::free_loopback_port();
  Json letters = doc();
  letters["settings"]["mysql_port"] = "abc";

  // A found row first, so a stale flag would show.
  EXPECT_TRUE(svc.rule_result(on, rule(), "03001234567").found);
  const int before = connections();
  qv::RuleLookup r = svc.rule_result(off, rule(), "03001234567");
  EXPECT_EQ(r.reply, "ERR");
  EXPECT_FALSE(r.found);
  // The switch is checked before anything is sent.
  EXPECT_EQ(connections(), before);

  EXPECT_EQ(svc.rule_reply(stopped, rule(), "03001234567"), "ERR");
  EXPECT_EQ(svc.rule_reply(letters, rule(), "03001234567"), "ERR");
  EXPECT_FALSE(svc.rule_result(on, rule({{"mysql_column", "Phone"}}), "1").found);
  // The check is static and so shared by all services; it is reset right after its one use, or
  // later lookups would fail as well.
  qv::MySQLService::set_driver_check([] { return false; });
  EXPECT_EQ(svc.rule_reply(on, rule(), "03001234567"), "ERR");
  qv::MySQLService::set_driver_check({});

  const auto lines = errors();
  // One line for each failure, in the order of the calls; the successful lookup adds none. The
  // reply is just "ERR", and the cause is found only in the log.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], off_line);
  EXPECT_TRUE(lines[1].starts_with("MySQL lookup failed for rule 'Track': Can't connect"))
      << lines[1];
  EXPECT_EQ(lines[2], "MySQL lookup failed for rule 'Track': invalid port: 'abc'");
  EXPECT_EQ(lines[3],
            "MySQL lookup failed for rule 'Track': column Phone not found in shop.customers");
  EXPECT_TRUE(lines[4].starts_with("MySQL lookup failed for rule 'Track': ")) << lines[4];
  // The password must not appear in any line, whatever the cause.
  for (const auto& l : lines) EXPECT_EQ(l.find(qvtest::kShopPassword), std::string::npos);

  // Long, broken and NUL-holding values: the first 200 characters are searched,
  // the not-found text shows the value whole.
  const std::string long_value = std::string(10000, '7');
  EXPECT_EQ(svc.rule_reply(on, rule(), long_value), "none for *" + long_value + "*");
  // The quotes on both sides prove that exactly 200 characters were searched.
  EXPECT_NE(executed().back().find("'" + std::string(200, '7') + "'"), std::string::npos);
  // The lengths are given because a NUL would end the literal early. The byte FF becomes the
  // three-byte replacement character and the NUL is kept: 10 + 2 + 3 + 1 + 1 = 17 bytes.
  EXPECT_EQ(svc.rule_reply(on, rule(), std::string("03\xff\x00", 4)),
            std::string("none for *03\xef\xbf\xbd\x00*", 17));
}

}  // namespace

namespace {

// Each thread reads its own found flag while others look up at the same time.
TEST_F(MySqlLookupTest, ConcurrentLookupsKeepTheirOwnFoundFlag) {
  // Shared by all threads and only read.
  const Json d = doc();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // The thread number is captured by value because the loop goes on changing it; the rest is
      // captured by reference and lives until the joins.
      for (int i = 0; i < 10; ++i) {
        // Neighbouring threads differ at the same step: thread 0 starts with a hit, thread 1 with
        // a miss. A flag shared between them would soon be wrong.
        const bool hit = (t + i) % 2 == 0;
        qv::RuleLookup r = svc.rule_result(d, rule(), hit ? "03001234567" : "0399");
        if (r.found != hit) ++wrong;
      }
    });
  // All threads must have ended before the counter is read and the locals they refer to go away.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  // Eight threads with ten lookups each and two connections for each lookup, 160 in all, so a miss
  // costs as many as a hit.
  EXPECT_EQ(connections(), 8 * 10 * 2);
}

}  // namespace
