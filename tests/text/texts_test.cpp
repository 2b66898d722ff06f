// The built-in text tables and the language helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/paths.hpp"
#include "base/values.hpp"
#include "records/settings_table.hpp"
#include "text/bot_msgs.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"
#include "text/text_data.hpp"

namespace qv {
namespace {

// Every test starts and ends in English with no topic hook.
class Texts : public ::testing::Test {
 protected:
  // The current language and the topic hook are global state shared by all tests, so a test that
  // switches either one needs no cleanup of its own, even when it stops early on an ASSERT.
  void SetUp() override {
    set_current_lang("en");
    set_topic_example_hook(nullptr);
  }
  void TearDown() override {
    set_current_lang("en");
    // A hook may capture a test's local variables by reference. Clearing it here keeps later
    // lookups from calling into variables that are gone.
    set_topic_example_hook(nullptr);
  }
};

// Collects each {name} with its braces. Repeats are kept, so "{n}+{n}={m}" gives {n} twice and {m}
// once, and callers choose whether to compare counts or only names.
std::multiset<std::string> placeholders(const std::string& s) {
  std::multiset<std::string> out;
  size_t i = 0;
  while ((i = s.find('{', i)) != std::string::npos) {
    size_t j = i + 1;
    while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
    // A name needs at least one character, must not start with a digit and must be closed right
    // after its last character. Literal braces as in {"faqs": [...]} or {0} are therefore not
    // placeholders.
    if (j < s.size() && s[j] == '}' && j > i + 1 &&
        !std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      out.insert(s.substr(i, j - i + 1));
    }
    // The search goes on from the character that stopped the scan, not past it, so "{a{b}" still
    // yields {b}.
    i = j;
  }
  return out;
}

// Works on its own copy. The placeholders are collected once before anything is erased, and the
// inner loop removes all occurrences of a name, so a repeated name simply finds nothing the second
// time.
std::string without_placeholders(std::string s) {
  for (const auto& p : placeholders(s)) {
    size_t at;
    while ((at = s.find(p)) != std::string::npos) s.erase(at, p.size());
  }
  return s;
}

size_t count_of(const std::string& s, char c) { return std::count(s.begin(), s.end(), c); }

// The emoji or symbol a text starts with ("" when it starts with a letter, digit or mark).
std::string leading_symbol(const std::string& s) {
  // In UTF-8 the Latin, Arabic and Devanagari letters start with a byte below 0xE2, while emoji
  // and general symbols start at 0xE2 or above. The cast matters because a signed char would make
  // these bytes negative.
  if (s.empty() || static_cast<unsigned char>(s[0]) < 0xE2) return "";
  size_t sp = s.find(' ');
  // Without a space, find gives npos and the whole text is returned.
  return s.substr(0, sp);
}

// Names for failure messages, in the column order of a table row. This is not the order of LANGS,
// which lists "ur" before "ro".
const char* const kColumn[] = {"en", "ro", "ur", "hi", "ar"};

// Each problem becomes a failure of its own, so one run lists them all instead of stopping at the
// first.
TEST_F(Texts, BuiltInDataLoadsWithoutProblems) {
  init_texts();
  for (const auto& p : text_data_problems()) ADD_FAILURE() << p;
}

TEST_F(Texts, TableHoldsExactlyTheFamiliesOfKeys) {
  const std::map<std::string, int> families{
      {"menu", 6},  {"act", 14},   {"tray", 2},  {"tab", 11},   {"set", 12},    {"area", 11},
      {"perm", 3},  {"role", 2},   {"log", 3},   {"lbl", 161},  {"btn", 96},    {"col", 47},
      {"grp", 44},  {"hint", 70},  {"ex", 75},   {"q", 42},     {"opt", 38},    {"tip", 15},
      {"ph", 9},    {"empty", 17}, {"st", 21},   {"sub", 22},   {"stat", 8},    {"use", 5},
      {"cs", 6},    {"cst", 3},    {"ost", 3},   {"dst", 4},    {"closure", 5}, {"notice", 3},
      {"comp", 6},  {"chk", 17},   {"prog", 10}, {"qr", 5},     {"tun", 3},     {"wsub", 4},
      {"step", 2},  {"dlg", 65},   {"dsc", 58},  {"topic", 10}, {"ti", 19},     {"ta", 16},
      {"cat", 12},  {"src", 12},   {"http", 3},  {"body", 3},   {"match", 2},   {"mode", 2},
      {"api", 2},   {"ai", 8},     {"voice", 2}, {"vm", 3},     {"vl", 4},      {"hours", 7},
      {"day", 7},   {"tz", 3},     {"clock", 1}, {"unit", 3},   {"seen", 3},    {"lock", 2},
      {"login", 1}, {"pw", 2},     {"sb", 2},    {"ttl", 2},    {"about", 6},   {"mysql", 3},
      {"main", 1},  {"bc", 1},     {"cf", 1},    {"of", 1},     {"ch", 1},      {"install", 1},
      {"web", 50},  {"setup", 10}, {"cli", 17},  {"admin", 3},  {"adm", 1},     {"m", 215},
      {"srv", 4}};
  std::map<std::string, int> found;
  // The family is the part before the first underscore, so "closure_state_off" counts under
  // "closure". Comparing whole maps then reports a missing family, an unexpected one and a wrong
  // count alike.
  for (const auto& [key, row] : STRINGS()) found[key.substr(0, key.find('_'))]++;
  EXPECT_EQ(found, families);
  // The family counts above add up to this total, so adding or removing a key means changing both
  // its family's number and this one.
  EXPECT_EQ(STRINGS().size(), 1374u);  // with the "_one" forms of three counts
}

// These keys are put together at run time, so a search for the full key may not show where it is
// used. Since tr returns an unknown key as it is, a lost row would show the user something like
// "st_queued". The check goes one way: extra keys under a prefix are not reported here.
TEST_F(Texts, KeysThatCodeBuildsFromAPrefixExist) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> built{
      {"st_",
       {"connected", "qr", "starting", "reconnecting", "stopped", "logged_out", "conflict", "error",
        "queued", "sending", "sent", "delivered", "seen", "failed", "skipped", "unknown"}},
      {"sub_",
       {"connected", "qr", "starting", "reconnecting", "stopped", "logged_out", "conflict",
        "error"}},
      {"cs_", {"running", "limit", "paused", "done", "cancelled"}},
      {"cst_", {"new", "in_progress", "resolved"}},
      {"ost_", {"pending", "completed", "cancelled"}},
      {"dst_", {"pending", "nameservers_sent", "connected", "rejected"}},
      {"closure_state_", {"off", "active", "waiting", "ended"}},
      {"notice_", {"info", "warning", "urgent"}},
      {"stat_",
       {"members", "incoming", "replies", "reg_today", "rules", "pending", "spam", "blocked"}},
      {"use_", {"ram", "cpu", "disk", "cpu_n", "disk_free"}},
      {"comp_", {"node", "engine", "qrcode", "cloudflared", "voice", "mysql"}},
      {"log_", {"activity", "error", "system"}},
      {"hint_log_", {"activity", "error", "system"}},
      {"role_", {"master", "employee"}},
      {"perm_", {"0", "1", "2"}},
      {"area_",
       {"overview", "connection", "members", "broadcast", "rules", "settings", "spam", "complaints",
        "logs", "orders", "backup"}},
      {"day_", {"0", "1", "2", "3", "4", "5", "6"}},
      {"seen_mode_", {"off", "fixed", "random"}},
      {"opt_",
       {"bot_enabled", "otp_enabled", "mark_as_read", "auto_start_bot", "auto_restart_engine",
        "minimize_to_tray", "start_with_os"}},
      {"tip_",
       {"bot_enabled", "otp_enabled", "mark_as_read", "auto_start_bot", "auto_restart_engine",
        "minimize_to_tray", "start_with_os"}},
      {"src_", {"text", "api", "mysql", "get", "post"}},
      {"ex_src_", {"text", "api", "mysql", "get", "post"}},
      {"http_", {"full", "json", "match"}},
      {"body_", {"json", "form", "raw"}},
      {"match_", {"exact", "contains"}},
      {"vm_", {"base", "small", "medium"}},
      {"vl_", {"ur", "auto", "hi", "en"}},
      {"ai_res_", {"rule", "suggest", "menu", "complaint", "thanks", "none"}},
      {"q_campaign_", {"cancel", "delete"}},
      {"m_campaign_", {"pause", "resume", "cancel", "delete", "missing"}},
      {"m_sub_",
       {"need_name", "off", "bad_name", "blocked", "taken", "locked", "missing", "disabled",
        "cf_error", "pending"}},
  };
  for (const auto& [prefix, words] : built) {
    for (const auto& w : words) EXPECT_TRUE(STRINGS().contains(prefix + w)) << prefix + w;
  }
  // Each dialog key needs two rows, one under each prefix.
  for (auto key : DIALOG_KEYS) {
    EXPECT_TRUE(STRINGS().contains("dlg_" + std::string(key))) << key;
    EXPECT_TRUE(STRINGS().contains("dsc_" + std::string(key))) << key;
  }
}

TEST_F(Texts, EveryCellIsFilledAndKeepsTheEnglishPlaceholders) {
  // Descriptions of bot messages may name fewer of the message's placeholders.
  auto may_name_fewer = [](const std::string& key) {
    // Searching backwards from position 0 can only match at the start, so this is a plain
    // starts-with test.
    return key.rfind("dsc_", 0) == 0 || key == "ex_closure";
  };
  for (const auto& [key, row] : STRINGS()) {
    auto want = placeholders(row[0]);
    for (int c = 0; c < 5; ++c) {
      EXPECT_FALSE(row[c].empty()) << key << " " << kColumn[c];
      // An empty cell has just been reported, and comparing it further would only add noise.
      // Column 0 is the English text that the others are measured against.
      if (row[c].empty() || c == 0) continue;
      auto got = placeholders(row[c]);
      if (may_name_fewer(key)) {
        // std::includes needs sorted ranges, which a multiset gives. It also respects repeats: a
        // description may drop a placeholder, but may not add one or use it more often than the
        // English text.
        EXPECT_TRUE(std::includes(want.begin(), want.end(), got.begin(), got.end()))
            << key << " " << kColumn[c] << ": " << row[c];
      } else {
        // Turning both sides into sets ignores repeats. A translation may need {n} twice where
        // English has it once, but the names must be the same.
        EXPECT_EQ(std::set<std::string>(got.begin(), got.end()),
                  std::set<std::string>(want.begin(), want.end()))
            << key << " " << kColumn[c] << ": " << row[c];
      }
      // Line breaks shape the layout, so each translation must have as many as the English text.
      EXPECT_EQ(count_of(row[c], '\n'), count_of(row[0], '\n')) << key << " " << kColumn[c];
    }
  }
}

TEST_F(Texts, MenuShortcutMarksSurviveInEveryLanguage) {
  for (const auto& [key, row] : STRINGS()) {
    bool menu = key.rfind("menu_", 0) == 0;
    for (int c = 0; c < 5; ++c) {
      if (menu) {
        EXPECT_EQ(row[c][0], '&') << key << " " << kColumn[c];
      }
      // "&&" stands for a visible ampersand, as opposed to the single "&" that marks a shortcut.
      // Only its presence is compared with the English cell, not how often it occurs.
      EXPECT_EQ(row[c].find("&&") != std::string::npos, row[0].find("&&") != std::string::npos)
          << key << " " << kColumn[c];
    }
  }
}

// Checks finished rows of the real table, whose cells run en, ro, ur, hi, ar. A lookup gives a
// null pointer for a missing key, hence the ASSERT before each use.
TEST_F(Texts, AssembledRowsTakeFillAndArabicTexts) {
  const TextRow* hours = STRINGS().find("ti_hours");
  ASSERT_NE(hours, nullptr);
  EXPECT_EQ(*hours,
            (TextRow{"Our timing", "Hamari timing", "ہماری ٹائمنگ", "हमारी टाइमिंग", "مواعيدنا"}));
  const TextRow* change = STRINGS().find("q_topic_change");
  ASSERT_NE(change, nullptr);
  EXPECT_EQ((*change)[2],
            "قسم {t} کریں؟ ابھی والے رولز محفوظ رہیں گے اور اس قسم پر واپس آنے سے مل جائیں گے۔");
  EXPECT_EQ((*change)[3],
            "टॉपिक {t} करें? अभी वाले रूल्स सुरक्षित रहेंगे और इस टॉपिक पर वापस आने से मिल "
            "जाएंगे।");
  // Topic answers start with their emoji in every language but English.
  for (auto key :
       {"ta_hours", "ta_address", "ta_map", "ta_branches", "ta_phone", "ta_delivery", "ta_time",
        "ta_advance", "ta_cash", "ta_wallet", "ta_bank", "ta_card", "ta_receipt", "ta_talk"}) {
    const TextRow* row = STRINGS().find(key);
    ASSERT_NE(row, nullptr) << key;
    // Column 1 supplies the emoji that columns 2 to 4 must repeat, while the English cell must
    // start without one.
    std::string emoji = leading_symbol((*row)[1]);
    EXPECT_FALSE(emoji.empty()) << key;
    EXPECT_EQ(leading_symbol((*row)[0]), "") << key;
    for (int c = 2; c < 5; ++c) EXPECT_EQ(leading_symbol((*row)[c]), emoji) << key << c;
  }
  const TextRow* file = STRINGS().find("menu_file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(*file, (TextRow{"&File", "&File", "&فائل", "&फ़ाइल", "&ملف"}));
}

TEST_F(Texts, AlreadyOpenMessageStartsWithTheApplicationName) {
  const TextRow* row = STRINGS().find("m_already_open");
  ASSERT_NE(row, nullptr);
  for (int c = 0; c < 5; ++c) EXPECT_EQ((*row)[c].rfind(APP_NAME, 0), 0u) << (*row)[c];
  EXPECT_EQ((*row)[0], std::string(APP_NAME) +
                           " is already running. Look for its icon in the taskbar or tray.");
  // The marks stand for values put in when the table is built. One left in any cell would reach
  // the user as raw text, so every row and language is searched.
  for (const auto& [key, r] : STRINGS()) {
    for (const auto& cell : r) {
      for (auto mark : {"@APP_NAME@", "@app_name@", "@SITE_BASE@"}) {
        EXPECT_EQ(cell.find(mark), std::string::npos) << key << ": " << cell;
      }
    }
  }
}

TEST(TextAssembly, FillNeverOverwritesAndUnknownKeysAreIgnored) {
  // The two sources order their cells differently: main rows hold en, ro, ur, hi, while fill rows
  // hold hi before ur. Swapping them would put a text in the wrong language without any error.
  std::vector<MainRow> main{{"a", {"A", "a-ro", "", ""}},
                            {"b", {"B", "b-ro", "b-ur", "b-hi"}},
                            {"c", {"C", "c-ro", "c-ur", ""}}};
  std::vector<FillRow> fill{{"zz", {"zz-hi", "zz-ur"}},
                            {"a", {"a-hi", "a-ur"}},
                            {"b", {"other-hi", "other-ur"}},
                            {"c", {"c-hi", ""}}};
  std::unordered_map<std::string, std::string> ar{{"a", "a-ar"}, {"nope", "x"}};
  TextTable t = assemble_strings(main, fill, ar);
  ASSERT_EQ(t.size(), 3u);
  std::vector<std::string> order;
  for (const auto& [k, row] : t) order.push_back(k);
  // The order comes from the main rows alone, although the fill list starts with another key.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  // "a" has two empty cells and takes both fill texts. "b" has none and keeps its own. "c" takes
  // only the missing hi text, and its ur text survives the empty fill cell. Without an Arabic text
  // the last cell stays empty.
  EXPECT_EQ(*t.find("a"), (TextRow{"A", "a-ro", "a-ur", "a-hi", "a-ar"}));
  EXPECT_EQ(*t.find("b"), (TextRow{"B", "b-ro", "b-ur", "b-hi", ""}));
  EXPECT_EQ(*t.find("c"), (TextRow{"C", "c-ro", "c-ur", "c-hi", ""}));
  EXPECT_FALSE(t.contains("zz"));
  EXPECT_FALSE(t.contains("nope"));
}

TEST(TextData, MalformedRowsAreReportedAndLeftOut) {
  std::vector<std::string> problems;
  TsvTable t = parse_tsv("t.tsv",
                         "# note\nkey\ten\tro\nok\tline\\nbreak\tx\\\\y\nshort\tonly\n"
                         "Bad-Key\ta\tb\nok\tagain\tx\nesc\t\\q\tz\r\n",
                         problems);
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"ok", "line\nbreak", "x\\y"}));
  EXPECT_EQ(t.rows[1].cells, (std::vector<std::string>{"esc", "\\q", "z"}));
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_NE(problems[0].find("t.tsv:4"), std::string::npos);
}

TEST_F(Texts, TrLooksUpTheCurrentLanguageColumn) {
  EXPECT_EQ(tr("m_member_missing"), "Member not found.");
  // "xx" comes right after "ar", so the English answer shows that an unknown code does not leave
  // the previous language in place.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"en", "Member not found."}, {"ro", "Member nahi mila."}, {"ur", "ممبر نہیں ملا۔"},
      {"hi", "सदस्य नहीं मिला।"},    {"ar", "العضو غير موجود."},  {"xx", "Member not found."},
      {"", "Member not found."}};
  for (const auto& [lang, want] : cases) {
    set_current_lang(lang);
    EXPECT_EQ(tr("m_member_missing"), want) << lang;
  }
}

TEST_F(Texts, EmptyCellOrUnknownLanguageReadsEnglish) {
  TextTable t;
  // Only en and ro are filled. "hi" and "ar" then meet an empty cell and "de" has no column at
  // all; all three must read the English text, with {n} still replaced.
  t.put("k", TextRow{"Hello {n}", "Salam {n}", "", "", ""});
  auto look = [&](std::string_view lang) {
    TrArg n{"n", 3};
    return tr_in(t, lang, "k", &n, 1);
  };
  EXPECT_EQ(look("ro"), "Salam 3");
  EXPECT_EQ(look("hi"), "Hello 3");
  EXPECT_EQ(look("ar"), "Hello 3");
  EXPECT_EQ(look("de"), "Hello 3");
  EXPECT_EQ(tr_in(t, "ro", "missing", nullptr, 0), "missing");
}

TEST_F(Texts, TrFillsValuesAndKeepsWhatIsNotGiven) {
  EXPECT_EQ(tr("no_such_key", {{"n", 5}}), "no_such_key");
  EXPECT_EQ(tr("lbl_selected"), "{n} selected");
  EXPECT_EQ(tr("lbl_selected", {{"n", 5}}), "5 selected");
  EXPECT_EQ(tr("lbl_selected", {{"unused", "x"}}), "{n} selected");
  // No value is given for {d}, so it stays visible while its neighbours are filled.
  EXPECT_EQ(tr("lbl_progress", {{"s", 3}, {"f", 1}, {"t", 9}}), "3 sent, 1 failed ({d}/9)");
  set_current_lang("ur");
  EXPECT_EQ(tr("m_credit_done", {{"n", 7}, {"label", "Coin"}}), "اب بیلنس 7 Coin ہے۔");
  set_current_lang("en");
  // The temporary vector lives until the end of the full expression, so the pointer from data()
  // stays valid during the call.
  EXPECT_EQ(fill_placeholders("{n}+{n}={m}", std::vector<TrArg>{{"n", 2}, {"m", 4.5}}.data(), 2),
            "2+2=4.5");
  // The braces here are part of the message and must pass through unchanged.
  EXPECT_EQ(tr("m_import_bad"),
            "Wrong JSON format. The file must contain a list of rules or {\"faqs\": [...]}.");
}

TEST_F(Texts, ValuesAreNeverFilledAgain) {
  // A customer's text that holds a placeholder name stays as it was typed.
  EXPECT_EQ(tr("lbl_progress", {{"s", "{f}"}, {"f", "2"}, {"d", "{d}"}, {"t", "4"}}),
            "{f} sent, 2 failed ({d}/4)");
  std::string bad = "bad\xff\xfe value";
  // Each of the two bytes that are not valid UTF-8 turns into one replacement character, and the
  // text around them is kept.
  EXPECT_EQ(tr("lbl_selected", {{"n", bad}}), "bad\uFFFD\uFFFD value selected");
}

TEST_F(Texts, ExampleTextsPassTheTopicHook) {
  std::atomic<int> calls{0};
  set_topic_example_hook([&](const std::string& t) {
    ++calls;
    std::string s = t;
    // The loop ends because the replacement does not contain the searched name; 10 is the length
    // of "Ali Snacks".
    for (size_t p; (p = s.find("Ali Snacks")) != std::string::npos;) s.replace(p, 10, "Ali Cafe");
    return s;
  });
  EXPECT_NE(tr("ex_web_business").find("Ali Cafe"), std::string::npos);
  EXPECT_EQ(calls, 1);
  // Only the first lookup, with its "ex_" key, went through the hook. The "lbl_" and "hint_" keys
  // skip it, so the counter stays at 1.
  EXPECT_EQ(tr("lbl_example"), "Example");
  EXPECT_EQ(tr("hint_cart").find("Ali Cafe"), std::string::npos);
  EXPECT_EQ(calls, 1);
  // The hook sees the text before values go in, so a value is never rewritten.
  EXPECT_EQ(tr("ex_web_business", {{"site", "Ali Snacks"}}).find("Ali Snacks"),
            tr("ex_web_business", {{"site", "Ali Snacks"}}).rfind("Ali Snacks"));
  // A hook that throws must not break the lookup: tr falls back to the text as the table holds it.
  set_topic_example_hook([](const std::string&) -> std::string { throw std::runtime_error("x"); });
  EXPECT_NE(tr("ex_web_business").find("Ali Snacks"), std::string::npos);
}

TEST_F(Texts, RightToLeftOnlyForUrduAndArabic) {
  for (auto code : LANG_CODES) EXPECT_EQ(lang_rtl(code), code == "ur" || code == "ar") << code;
  EXPECT_FALSE(lang_rtl("xx"));
  set_current_lang("ar");
  EXPECT_TRUE(lang_rtl());
  // An empty code means the current language, while a given code wins over it, as the "ur" check
  // under "ro" shows.
  EXPECT_TRUE(lang_rtl(""));
  set_current_lang("ro");
  EXPECT_FALSE(lang_rtl());
  EXPECT_TRUE(lang_rtl("ur"));
}

// One thread switches the language 20000 times while three others read it. A half-written code, or
// a text from no expected language, counts as bad.
TEST_F(Texts, LanguageCellIsSeenWholeByEveryThread) {
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) set_current_lang(i % 2 ? "hi" : "ar");
    stop = true;
  });
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop) {
        std::string l = current_lang();
        // "en" is allowed because a reader may run before the first switch. The code and the text
        // are checked apart, since the language can change between the two calls.
        if (l != "en" && l != "hi" && l != "ar") ++bad;
        std::string t = tr("btn_yes");
        if (t != "Yes" && t != "हाँ" && t != "نعم") ++bad;
      }
    });
  }
  // The writer sets stop as its last step, so it is joined first and the readers then leave their
  // loops. All threads must end before the captured locals go out of scope.
  writer.join();
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad, 0);
}

TEST(LanguageCodes, TableOrderAndColumns) {
  std::vector<std::string> codes;
  for (const auto& l : LANGS) codes.emplace_back(l.code);
  // The listing order differs from the column order: "ur" is second here but has column 2, after
  // "ro". A position in LANGS must not be used as a column; lang_col does that mapping.
  EXPECT_EQ(codes, (std::vector<std::string>{"en", "ur", "ro", "hi", "ar"}));
  EXPECT_EQ(lang_col("en"), 0);
  EXPECT_EQ(lang_col("ro"), 1);
  EXPECT_EQ(lang_col("ur"), 2);
  EXPECT_EQ(lang_col("hi"), 3);
  EXPECT_EQ(lang_col("ar"), 4);
  // Codes are case-sensitive, and -1 marks an unknown one, so the result needs a check before it
  // is used as an index.
  EXPECT_EQ(lang_col("EN"), -1);
  EXPECT_FALSE(is_lang_code(""));
}

// ---- bot message defaults ----

class BotTexts : public Texts {};

TEST_F(BotTexts, FourLanguagesWithTheSameSixtyThreeKeys) {
  const auto& m = BOT_MSGS();
  ASSERT_EQ(m.langs.size(), 4u);
  std::vector<std::string> codes;
  for (const auto& l : m.langs) codes.push_back(l.code);
  // "ro" is absent on purpose of this check: its texts are read from DEFAULT_SETTINGS in the tests
  // below.
  EXPECT_EQ(codes, (std::vector<std::string>{"en", "ur", "hi", "ar"}));
  ASSERT_EQ(LANG_MSG_KEYS().size(), 63u);
  for (const auto& l : m.langs) {
    ASSERT_EQ(l.texts.size(), 63u) << l.code;
    for (size_t i = 0; i < 63; ++i) {
      // Keys are compared by position, so each language must list them in the same order, not
      // merely hold the same ones.
      EXPECT_EQ(l.texts[i].first, LANG_MSG_KEYS()[i]);
      EXPECT_FALSE(l.texts[i].second.empty()) << l.code << " " << l.texts[i].first;
    }
  }
  EXPECT_EQ(LANG_MSG_KEYS().front(), "order_cancelled_msg");
  EXPECT_EQ(LANG_MSG_KEYS().back(), "customer_prefix");
  for (auto key : DIALOG_KEYS) {
    EXPECT_NE(std::find(LANG_MSG_KEYS().begin(), LANG_MSG_KEYS().end(), key), LANG_MSG_KEYS().end())
        << key;
  }
}

TEST_F(BotTexts, EveryLanguageKeepsPlaceholdersLinesAndMarkup) {
  for (const auto& key : LANG_MSG_KEYS()) {
    const std::string& en = *BOT_MSGS().lang("en")->find(key);
    std::vector<std::pair<std::string, std::string>> others;
    for (const auto& l : BOT_MSGS().langs) others.emplace_back(l.code, *l.find(key));
    auto ro = DEFAULT_SETTINGS.find(key);
    ASSERT_NE(ro, DEFAULT_SETTINGS.end()) << key;
    // The default settings supply the fifth language, held to the same rules as the other four.
    others.emplace_back("ro", text_of(*ro));
    for (const auto& [code, text] : others) {
      // Stricter than the check on the text tables: repeats count here, so a placeholder used
      // twice in English must appear twice in each language.
      EXPECT_EQ(placeholders(text), placeholders(en)) << key << " " << code;
      EXPECT_EQ(count_of(text, '\n'), count_of(en, '\n')) << key << " " << code;
      EXPECT_EQ(count_of(text, '*'), count_of(en, '*')) << key << " " << code;
      // Placeholders are cut out first, so underscores inside their names do not count as markup.
      EXPECT_EQ(count_of(without_placeholders(text), '_'), count_of(without_placeholders(en), '_'))
          << key << " " << code;
      EXPECT_EQ(leading_symbol(text), leading_symbol(en)) << key << " " << code;
    }
  }
}

TEST_F(BotTexts, DefaultOfAKeyFollowsTheLanguage) {
  const std::string ro_text = text_of(DEFAULT_SETTINGS["order_cancelled_msg"]);
  set_current_lang("ro");
  EXPECT_EQ(lang_default("order_cancelled_msg"), ro_text);
  set_current_lang("ur");
  EXPECT_EQ(lang_default("order_cancelled_msg"),
            "❌ معذرت، آپ کا آرڈر *{id}* ({item}) کینسل کر دیا گیا ہے۔ کسی سوال کے لیے ہمیں میسج "
            "کریں۔");
  // An unknown code falls back to the "ro" text from the default settings, not to the current
  // language, which is "ur" at this point.
  EXPECT_EQ(lang_default("order_cancelled_msg", "xx"), ro_text);
  EXPECT_EQ(lang_default("order_cancelled_msg", "en"),
            "❌ Sorry, your order *{id}* ({item}) has been cancelled. Message us if you have any "
            "question.");
  // An unknown key gives no value at all, which differs from a setting whose default happens to be
  // empty.
  EXPECT_EQ(lang_default("no_such_setting", "en"), std::nullopt);
  EXPECT_EQ(lang_default("delivery_charge", "ur"), text_of(DEFAULT_SETTINGS["delivery_charge"]));
}

// A text counts as untouched when it is null, blank, or equal to a default of any language or an
// older default, ignoring spaces around it. One changed letter makes it the owner's own, and so
// does a value that is not a text.
TEST_F(BotTexts, WhatCountsAsAnUntouchedText) {
  const std::string en = *lang_default("welcome_msg", "en");
  const std::string ur = *lang_default("welcome_msg", "ur");
  EXPECT_TRUE(lang_is_default("welcome_msg", Json()));
  EXPECT_TRUE(lang_is_default("welcome_msg", "  \n "));
  EXPECT_TRUE(lang_is_default("welcome_msg", trim(en)));
  EXPECT_TRUE(lang_is_default("welcome_msg", "  " + en + " "));
  EXPECT_TRUE(lang_is_default("welcome_msg", ur));
  EXPECT_TRUE(lang_is_default("order_note_msg", OLD_DEFAULTS().at("order_note_msg")[0]));
  EXPECT_TRUE(lang_is_default("order_note_msg", OLD_DEFAULTS().at("order_note_msg")[1]));
  std::string changed = en;
  changed.replace(changed.find("Welcome"), 7, "Welcone");
  EXPECT_FALSE(lang_is_default("welcome_msg", changed));
  EXPECT_FALSE(lang_is_default("welcome_msg", 5));
}

TEST_F(BotTexts, LanguageSwitchMovesOnlyUntouchedTexts) {
  Json doc = Json::object();
  EXPECT_TRUE(apply_lang_messages(doc, "en"));
  ASSERT_TRUE(doc["settings"].is_object());
  EXPECT_EQ(doc["settings"].size(), 63u);
  for (const auto& key : LANG_MSG_KEYS()) EXPECT_EQ(doc["settings"][key], *lang_default(key, "en"));
  // The result tells whether anything changed, so repeating the same language gives false.
  EXPECT_FALSE(apply_lang_messages(doc, "en"));

  // A reference into the document, so the checks below see what each later call changes in place.
  auto& s = doc["settings"];
  // This is the one bot text the owner really wrote, and it must survive every switch below. The
  // next five are untouched in different ways: another language's default, an old default, extra
  // spaces, a missing key and an empty text.
  s["thanks_msg"] = "Bohat shukriya, phir aayiye!";
  s["not_found_msg"] = *lang_default("not_found_msg", "hi");
  s["order_note_msg"] = OLD_DEFAULTS().at("order_note_msg")[0];
  s["welcome_msg"] = "  " + trim(*lang_default("welcome_msg", "en"));
  s.erase("otp_reset_msg");
  s["api_error_msg"] = "";
  s["bot_enabled"] = true;  // not a bot text: never touched

  EXPECT_TRUE(apply_lang_messages(doc, "ar"));
  EXPECT_EQ(s["thanks_msg"], "Bohat shukriya, phir aayiye!");
  for (auto key : {"not_found_msg", "order_note_msg", "welcome_msg", "otp_reset_msg",
                   "api_error_msg", "order_cancelled_msg"}) {
    EXPECT_EQ(s[key], *lang_default(key, "ar")) << key;
  }
  EXPECT_EQ(s["customer_prefix"], "Customer");
  EXPECT_EQ(s["bot_enabled"], true);

  EXPECT_TRUE(apply_lang_messages(doc, "ro"));
  EXPECT_EQ(s["order_cancelled_msg"], DEFAULT_SETTINGS["order_cancelled_msg"]);
  EXPECT_TRUE(apply_lang_messages(doc, "en"));
  // The old wording went in, but after ar and ro the switch back to English gives the present
  // default, so older texts are renewed on the way.
  EXPECT_EQ(s["order_note_msg"],
            "📝 Anything else to tell us (quantity / address / time)? Write it, or type or tap "
            "*skip*.");
  EXPECT_EQ(s["thanks_msg"], "Bohat shukriya, phir aayiye!");
}

TEST_F(BotTexts, SettingsThatAreNotAMapAreLeftAlone) {
  Json doc = {{"settings", "broken"}};
  // A value of the wrong type is neither replaced nor reported as changed, whereas null counts as
  // missing and is filled with the defaults.
  EXPECT_FALSE(apply_lang_messages(doc, "en"));
  EXPECT_EQ(doc["settings"], "broken");
  Json null_settings = {{"settings", nullptr}};
  EXPECT_TRUE(apply_lang_messages(null_settings, "hi"));
  EXPECT_EQ(null_settings["settings"]["customer_prefix"], "Customer");
}

}  // namespace
}  // namespace qv
