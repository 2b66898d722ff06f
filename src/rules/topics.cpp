/*
 * Turns two embedded tables into business topics and switches an account's rules between them. The
 * tables are read and checked once, on first use, and a topic that fails a check is reported and
 * left out; the lookups, picker rows and rule builder then share that one unchanging list.
 * Choosing a topic runs in one transaction: the present rules are stored under the old topic, then
 * the new topic's saved rules come back or an example tree is built from its categories and the
 * common info menus. Prices are converted from rupees to the shop's currency on the way.
 */
#include "rules/topics.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_set>

#include "base/context.hpp"
#include "base/embedded.hpp"
#include "base/log.hpp"
#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/faq_record.hpp"
#include "records/price.hpp"
#include "records/settings_lookup.hpp"
#include "rules/rule_tree.hpp"
#include "rules/topic_examples.hpp"
#include "shop/money.hpp"
#include "store/database.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"
#include "text/text_data.hpp"

namespace qv {

// The files built into the program, each a name with its data. topic_data_file searches them by
// exact name, so the two names asked for in load_builtin have to match the entries here letter for
// letter.
std::span<const EmbeddedFile> embedded_rules_data();

namespace {

// A category row's number has to lie between 1 and this value, and a topic needs exactly this many
// categories to be accepted. The key message in read_topic_catalogue spells the range out as 1..7,
// so it has to change together with this constant. build_topic_rules has no limit of its own: it
// makes one menu for each category it finds.
constexpr int kCategories = 7;

// The four ranges are whole Unicode blocks: Arabic, Arabic Supplement and the two blocks of Arabic
// presentation forms. Because whole blocks are taken, the Arabic comma and the Arabic-script
// digits count as letters too, and so does text in another language written in this script. The
// test tells the script, not the language.
bool is_urdu_letter(char32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Urdu script with blanks and a little punctuation between the words.
bool is_urdu_text(std::string_view s) {
  // Broken UTF-8 is refused before the walk, so the tests below judge real code points and not the
  // leftovers of a damaged sequence.
  if (!is_valid_utf8(s)) return false;
  // Two separate facts are collected: whether a letter was seen, and whether nothing foreign was
  // seen. Both are needed, because a cell holding just " - " contains no forbidden character and
  // would pass on the second fact alone. An empty cell leaves letter false and fails in the same
  // way. The code point 0x200C allowed below is the zero-width non-joiner, which Urdu writing uses
  // to keep two letters from joining.
  bool letter = false, ok = true;
  for_each_code_point(s, [&](char32_t c) {
    if (is_urdu_letter(c))
      letter = true;
    else if (!(c == ' ' || c == '/' || c == '&' || c == '-' || c == 0x200C))
      ok = false;
  });
  return ok && letter;
}

// These words end up in the search column of topic_choices, where topic_search looks for
// lower-cased query words. The pattern has room for runs of a-z and 0-9 joined by one blank:
// "pizza fast food" fits it, while a capital, a comma, a doubled blank or a blank at either end
// has no place in it.
bool is_search_words(std::string_view s) {
  // The reference is bound on the first call, an initialisation that C++ guards between threads;
  // later calls go straight to the compiled pattern.
  static const Regex& kWords = Regex::cached("[a-z0-9]+(?: [a-z0-9]+)*");
  return kWords.matches(s);
}

// A topic key consists of lower-case words joined by single underscores and holds no digits. That
// keeps category keys unambiguous: in "fast_food_3" the part after the last underscore is the
// number and the rest is the topic. The same keys name the saved rule sets under topic_rules in
// the account document and the stored business_topic setting, so renaming one in the table cuts
// accounts off from what they saved under the old name.
bool is_topic_key(std::string_view s) {
  static const Regex& kKey = Regex::cached("[a-z]+(?:_[a-z]+)*");
  return kKey.matches(s);
}

// A mark shown beside a name: present, one line, no letters or digits of ASCII.
bool is_emoji(std::string_view s) {
  // An empty cell has to fail here, because the loop below finds nothing to object to in it and
  // would let it pass.
  if (s.empty() || !is_valid_utf8(s)) return false;
  // The loop goes byte by byte, which is enough because letters, digits and the blank are single
  // bytes in UTF-8 and the bytes of an emoji all lie above 127. The cast to unsigned char is
  // needed: isalnum has undefined behaviour for a negative char, which is what those high bytes
  // are where char is signed. A word such as "car" in the emoji column is caught at its first
  // letter.
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ') return false;
  return true;
}

// A piece's price text read as a decimal number, blanks around it allowed.
std::optional<double> read_number(std::string_view t) {
  // The trimmed text is held in a local string because the view made from it, and the pointers
  // given to from_chars, have to stay valid until the function returns.
  std::string s = trim(t);
  std::string_view v = s;
  // from_chars does not accept a leading plus sign, so it is taken off by hand: "+50" is read as
  // 50. A lone "+" leaves nothing and is answered as no number by the next line.
  if (!v.empty() && v[0] == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  double out = 0;
  // from_chars ignores the locale, so the point is the decimal sign on any machine. It also stops
  // quietly at the first character it can't use: "50x" reads 50 and leaves the pointer on the x,
  // which is why the end pointer is compared with the end of the text. The finite test is there
  // because the general format also reads the words "inf" and "nan".
  auto r = std::from_chars(v.data(), v.data() + v.size(), out, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(out))
    return std::nullopt;
  return out;
}

// Cuts at a comma followed by a blank, the separator of the item column. A comma without a blank
// does not cut: "Tea:50,Milk:60" stays one piece. The pieces are views into the given text, so
// they must not outlive it. The result holds at least one piece, since an empty text gives a
// single empty one.
std::vector<std::string_view> split_items(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    // Each search begins just after the previous separator, so "Tea:50, Milk:60" is found to break
    // at position 6 and the next search starts at 8.
    std::size_t p = text.find(", ", start);
    if (p == std::string_view::npos) {
      // What follows the last separator is a piece as well, even when it is empty. A text ending
      // in ", " therefore yields an empty last piece, which item_text_problem counts and refuses
      // instead of passing over it.
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, p - start));
    start = p + 2;
  }
}

// What is wrong with a category's item text, or "" when it is sound.
std::string item_text_problem(std::string_view text) {
  // The count comes first, so a badly split cell is reported as such: an empty cell gives "1
  // items, expected 5 or 6". The limits here also set the size of a built topic, seven menus with
  // five or six entries below each.
  auto pieces = split_items(text);
  if (pieces.size() < 5 || pieces.size() > 6)
    return std::to_string(pieces.size()) + " items, expected 5 or 6";
  // The names seen so far, as views into the cell text. Nothing is copied, which works because the
  // set dies with this call while the text belongs to the caller.
  std::unordered_set<std::string_view> names;
  for (std::string_view piece : pieces) {
    // The checks below run in an order that lets each rely on the one before: first that a colon
    // exists with something in front of it, then that it is the only one. After that the name and
    // the price can be cut out without further tests. The first fault found ends the check, so a
    // cell reports one problem at a time.
    std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos || colon == 0)
      return "item '" + std::string(piece) + "' is not Name:price";
    // Both signs have a meaning in the column. topic_category_items splits a piece at its last
    // colon, so in "Tea:large:50" the colon inside the name would be easy to misread. A comma
    // still present in a piece had no blank after it, as in "Tea:50,Milk:60", and shows that two
    // items were run together.
    if (piece.find(':', colon + 1) != std::string_view::npos ||
        piece.find(',') != std::string_view::npos)
      return "item '" + std::string(piece) + "' has ':' or ',' in its name";
    std::string_view name = piece.substr(0, colon), price = piece.substr(colon + 1);
    // The name is compared with its trimmed form, so "Tea :50" is refused. It becomes both the
    // question of a rule and, in lower case, that rule's keyword.
    if (trim(name) != name) return "item '" + std::string(piece) + "' has blanks around its name";
    // Only digits are allowed, which shuts out signs, decimals and blanks. A leading zero is
    // refused when more digits follow, so "050" fails while a plain "0" passes. Zero has a use:
    // topic_price answers 0 for it, and build_topic_rules then makes an entry that offers to ask
    // for the rate instead of one that can be ordered.
    if (price.empty() || price.find_first_not_of("0123456789") != std::string_view::npos ||
        (price.size() > 1 && price[0] == '0'))
      return "item '" + std::string(piece) + "' has no whole-rupee price";
    // insert tells in its second result whether the name was new. The comparison is exact, so
    // "Tea" and "tea" count as two names although both would get the keyword "tea".
    if (!names.insert(name).second) return "item name '" + std::string(name) + "' repeats";
  }
  return {};
}

// Problems in the tables are reported through note_text_data_problem and do not stop the program.
// The catalogue keeps the topics that passed, so one faulty row costs its own topic at most.
TopicCatalogue load_builtin() {
  TopicCatalogue c =
      read_topic_catalogue(topic_data_file("topics.tsv"), topic_data_file("topic_cats.tsv"));
  for (const auto& p : c.problems) note_text_data_problem(p);
  return c;
}

// The first call reads and checks the tables; later calls return the same list. Nothing adds to it
// or reorders it afterwards, and the rest of the code depends on that: TOPIC_BY_KEY and find_topic
// hand out plain pointers to its elements, which a growing vector would leave dangling.
const std::vector<TopicTemplate>& topics_store() {
  // Never destroyed: detached workers may read it while the process exits.
  static const std::vector<TopicTemplate>& topics =
      *new std::vector<TopicTemplate>(load_builtin().topics);
  return topics;
}

}  // namespace

// A plain walk through the embedded files, compared by full name. A name that isn't there gives an
// empty view and not an error, so a misspelt name shows up through the header checks of the reader
// that receives the text.
std::string_view topic_data_file(std::string_view name) {
  for (const auto& f : embedded_rules_data())
    if (f.name == name) return f.data;
  return {};
}

// Reads both tables and gathers everything it can object to, instead of stopping at the first
// fault. It works in three passes: the category rows are checked and grouped by topic, then each
// topic row is checked and takes its group, and last come the category rows whose topic does not
// exist. The texts are arguments, so any pair of tables can be checked without touching the
// embedded ones. A topic in the result has passed all its own checks and has its categories in
// order.
TopicCatalogue read_topic_catalogue(std::string_view topics_tsv, std::string_view cats_tsv) {
  TopicCatalogue out;
  auto& problems = out.problems;
  // parse_tsv adds what it finds to the same list, so faults of the file format and faults of the
  // content come out together, the format ones first.
  TsvTable tt = parse_tsv("topics.tsv", topics_tsv, problems);
  TsvTable ct = parse_tsv("topic_cats.tsv", cats_tsv, problems);
  // The cells below are read by position, c[0] to c[5] here and c[0] to c[3] for the categories. A
  // column that is added, dropped or moved has to be changed in these lists and in the indexes
  // together.
  const std::vector<std::string> thead{"key", "icon", "name", "ur", "words", "note"};
  const std::vector<std::string> chead{"key", "emoji", "name", "items"};
  if (tt.header != thead) problems.push_back("topics.tsv: unexpected header");
  if (ct.header != chead) problems.push_back("topic_cats.tsv: unexpected header");
  // Only an unexpected header ends the reading. With other columns each index would point at the
  // wrong cell and the rows would bring a flood of meaningless messages. A problem that parse_tsv
  // reported while both headers are right does not stop anything, and the rows it handed over are
  // still checked.
  if (!problems.empty() && (tt.header != thead || ct.header != chead)) return out;

  auto bad = [&](std::string_view file, int line, std::string_view key, std::string_view field,
                 std::string_view what) {
    problems.push_back(std::string(file) + ":" + std::to_string(line) + ": " + std::string(key) +
                       ": " + std::string(field) + ": " + std::string(what));
  };

  // Categories by topic key, numbered 1..7 in the row key ("pizza_3").
  struct CatRow {
    // The number from the row's key. It is kept beside the category so that the topic pass can
    // compare it with the row's place in the list.
    int n;
    // Kept because an order fault is found later, while topic rows are being read, and the message
    // has to point back into topic_cats.tsv.
    int line;
    TopicCategory cat;
  };
  // Sound category rows by topic key, in file order within each topic. The rows are not sorted by
  // their number: a wrong order is to be reported, not put right silently. Rows that fail a check
  // never get in, so a topic can find a gap here.
  std::unordered_map<std::string, std::vector<CatRow>> cats;
  for (const auto& r : ct.rows) {
    const auto& c = r.cells;
    // The last underscore separates topic and number, because topic keys may hold underscores
    // themselves: "fast_food_3" gives "fast_food" and 3. Without any underscore n stays 0, the
    // range check below refuses the row, and the substr that uses this position further down is
    // not reached.
    std::size_t us = c[0].rfind('_');
    int n = 0;
    if (us != std::string::npos) {
      std::string_view num = std::string_view(c[0]).substr(us + 1);
      // The result is not looked at here. When no digits are found from_chars leaves n at its
      // starting value 0, which the range check refuses; when only the beginning is a number, the
      // next line notices.
      std::from_chars(num.data(), num.data() + num.size(), n);
      // Writing the number back and comparing it demands the one plain spelling. "03" and "3x" are
      // both read as 3, but "3" differs from either, so n goes back to 0 and the row is refused.
      if (std::to_string(n) != num) n = 0;
    }
    // The checks of a row don't end at the first fault. Each clears this flag and the next one
    // still runs, so a single reading lists the wrong number, the missing emoji and the bad items
    // of the same row together.
    bool ok = true;
    if (n < 1 || n > kCategories) {
      bad("topic_cats.tsv", r.line, c[0], "key", "not <topic>_<1..7>");
      ok = false;
    }
    if (!is_emoji(c[1])) {
      bad("topic_cats.tsv", r.line, c[0], "emoji", "missing or not an emoji");
      ok = false;
    }
    // The trimmed comparison refuses blanks at either end. The name becomes the title of a menu
    // and, through topic_search, never takes part in finding the topic, so nothing else would
    // bring such a blank to light.
    if (c[2].empty() || trim(c[2]) != c[2] || c[2].find(':') != std::string::npos) {
      bad("topic_cats.tsv", r.line, c[0], "name", "empty, untrimmed or holding ':'");
      ok = false;
    }
    // item_text_problem returns its finding as text, and an empty text means sound; that text goes
    // into the message unchanged.
    std::string why = item_text_problem(c[3]);
    if (!why.empty()) {
      bad("topic_cats.tsv", r.line, c[0], "items", why);
      ok = false;
    }
    // A refused row leaves a hole that the topic pass will report as well. If pizza_3 is faulty,
    // pizza_4 to pizza_7 move up one place and are each called out of order, and the topic then
    // has 6 categories where 7 are expected. The first message in the list is therefore the one to
    // look at; the others usually go away with it.
    if (ok) cats[c[0].substr(0, us)].push_back({n, r.line, {c[1], c[2], c[3]}});
  }

  std::unordered_set<std::string> keys;
  for (const auto& r : tt.rows) {
    const auto& c = r.cells;
    bool ok = true;
    // Takes the finished result of a test and records a fault when it is false. As each test is
    // evaluated on its own line, one failure does not hide the next, and each leads to ok being
    // false at the end.
    auto check = [&](bool good, std::string_view field, std::string_view what) {
      if (!good) {
        bad("topics.tsv", r.line, c[0], field, what);
        ok = false;
      }
    };
    check(is_topic_key(c[0]), "key", "not lower-case words joined by '_'");
    check(is_emoji(c[1]), "icon", "missing or not an emoji");
    check(!c[2].empty() && trim(c[2]) == c[2], "name", "empty or untrimmed");
    // The Urdu name is what topic_label shows when the interface language is "ur", and
    // topic_search looks in it for queries typed in that script.
    check(is_urdu_text(c[3]), "ur", "not Urdu script");
    check(is_search_words(c[4]), "words", "not lower-case Latin words with single blanks");
    // The note has to stay on one line because build_topic_rules puts it on a line of its own
    // under the item's name, after a single line break.
    check(!c[5].empty() && trim(c[5]) == c[5] && c[5].find('\n') == std::string::npos, "note",
          "empty, untrimmed or more than one line");
    // An account's own rules are stored in topic_rules under this key, next to the sets of the
    // listed topics. A topic with the same key would share that place, and switching to it would
    // bring back the owner's rules instead of building the examples.
    check(c[0] != TOPIC_OWN, "key", "the own rule set's key");
    // Indexing creates an empty group for a topic without any sound category row. The loop below
    // then does nothing, and the count check reports "0 categories, expected 7", so this case
    // needs no branch.
    auto& mine = cats[c[0]];
    std::vector<TopicCategory> list;
    for (std::size_t i = 0; i < mine.size(); ++i) {
      // Position 0 has to hold number 1, position 1 number 2 and so on. That one comparison finds
      // a swap, a gap and a repeat alike: with the numbers 1, 2, 2 the third row has 2 where 3 is
      // due. The message goes to the category row's own line, with its key put together again from
      // topic and number.
      if (mine[i].n != static_cast<int>(i) + 1) {
        bad("topic_cats.tsv", mine[i].line, c[0] + "_" + std::to_string(mine[i].n), "key",
            "categories out of order");
        ok = false;
      }
      // The category is copied out of the group and also added when it is out of order. The count
      // below then speaks about missing rows only and does not repeat an order fault as a
      // shortage.
      list.push_back(mine[i].cat);
    }
    check(list.size() == kCategories, "cats",
          std::to_string(list.size()) + " categories, expected " + std::to_string(kCategories));
    // A topic with any fault is dropped whole and not offered in part. Code that works from the
    // list may therefore count on seven categories with five or six items each, a non-empty name
    // and an icon for a topic that came through here.
    if (!ok) continue;
    keys.insert(c[0]);
    // The values are given by position, in the order of the table's columns with the categories
    // last. A new field in the middle of TopicTemplate would shift them without any message if the
    // types still fit.
    out.topics.push_back({c[0], c[1], c[2], c[3], c[4], c[5], std::move(list)});
  }
  // Looks for category rows that no topic will ever pick up, typically because of a misspelt key.
  // The comparison is with the rows of topics.tsv and not with the accepted topics, so the
  // categories of a topic that failed its own checks are not reported a second time here.
  for (const auto& r : ct.rows) {
    // The row's key is cut again because this pass also visits rows that were refused above and
    // are in no group. Without an underscore the position is npos, and substr then returns the
    // whole key, so such a row is compared by its full text.
    std::size_t us = r.cells[0].rfind('_');
    std::string topic = r.cells[0].substr(0, us);
    bool listed = false;
    for (const auto& t : tt.rows) listed = listed || t.cells[0] == topic;
    if (!listed) bad("topic_cats.tsv", r.line, r.cells[0], "key", "no such topic in topics.tsv");
  }
  return out;
}

// The topics in the order of topics.tsv. topic_choices keeps that order, so the order of the rows
// in the table is the order of the picker.
const std::vector<TopicTemplate>& TOPICS() { return topics_store(); }

// An index over TOPICS() that stores addresses of its elements, not copies. Building it calls
// TOPICS(), so a first use from anywhere loads the tables as well, and no order of calls is needed
// between the two.
const std::unordered_map<std::string, const TopicTemplate*>& TOPIC_BY_KEY() {
  static const std::unordered_map<std::string, const TopicTemplate*>& by_key =
      *new std::unordered_map<std::string, const TopicTemplate*>([] {
        std::unordered_map<std::string, const TopicTemplate*> m;
        // emplace leaves an existing entry alone, so if a key came twice the first topic in table
        // order would be the one found.
        for (const auto& t : TOPICS()) m.emplace(t.key, &t);
        return m;
      }());  // never destroyed: detached workers may read it while the process exits
  return by_key;
}

// Answers nullptr for a key that no topic has, and that includes the empty key and the own rule
// set's key, which the reader refuses as a topic. Code that also accepts the own set has to test
// for it separately, as current_topic and svc_set_topic do. The pointer stays valid as long as the
// program runs.
const TopicTemplate* find_topic(std::string_view key) {
  const auto& m = TOPIC_BY_KEY();
  // The map is keyed by std::string and has the standard hash, which offers no lookup by view, so
  // a string is made for the search.
  auto it = m.find(std::string(key));
  return it == m.end() ? nullptr : it->second;
}

// The catalogue as plain JSON rows, built once. A row is key, icon, name, Urdu name, search words,
// note and the categories; a category is emoji, name and the raw item text. Readers depend on
// these positions, so a new value belongs at the end. The item text is passed on unsplit, in its
// Name:price form.
const Json& TOPIC_DATA() {
  static const Json rows = [] {
    Json out = Json::array();
    for (const auto& t : TOPICS()) {
      Json cats = Json::array();
      for (const auto& c : t.cats) cats.push_back(Json::array({c.emoji, c.name, c.items}));
      out.push_back(Json::array({t.key, t.icon, t.name, t.ur, t.words, t.note, std::move(cats)}));
    }
    return out;
  }();
  return rows;
}

// How many rupees one unit of each currency counts for, with PKR itself at 1. topic_price divides
// by it: an item listed at 560 rupees becomes 560 / 280 = 2 in USD. The figures are fixed in the
// code and serve to give example prices a plausible size; a currency that isn't listed is treated
// as if its rate were 1.
const std::unordered_map<std::string, double>& EX_RATE() {
  static const std::unordered_map<std::string, double>& rates =
      *new std::unordered_map<std::string, double>{
          {"PKR", 1},   {"INR", 3.3}, {"USD", 280}, {"AED", 76},  {"SAR", 74}, {"QAR", 77},
          {"KWD", 910}, {"OMR", 725}, {"BHD", 740}, {"BDT", 2.3}, {"AFN", 4},  {"NPR", 2.1},
          {"GBP", 360}, {"EUR", 305}, {"CAD", 205}, {"AUD", 185}, {"MYR", 62}, {"SGD", 215},
          {"CNY", 39},  {"TRY", 8.5}, {"JPY", 1.9}};
  return rates;
}

// Touches the lazily built tables once, so their cost and their problem messages come at the time
// of this call and not during someone's first request. Without it they would still be built at
// first use. What does depend on this call is the hook in its last line.
void init_topics() {
  TOPIC_BY_KEY();
  TOPIC_DATA();
  EX_RATE();
  // Hands over topic_example as the function that puts example texts into the words of the current
  // topic. It comes after the tables are loaded, since topic_example looks topics up through
  // find_topic.
  set_topic_example_hook(topic_example);
}

// ---- picker -----------------------------------------------------------------

std::string topic_label(const TopicTemplate* t) {
  // A null topic gives an empty label. svc_set_topic relies on this: it asks for the label before
  // looking at the outcome, and for an unknown key find_topic has returned nullptr.
  if (!t) return {};
  // Only the language "ur" gets the name in Urdu script; each other language is shown the name
  // column.
  return t->icon + " " + (current_lang() == "ur" ? t->ur : t->name);
}

// The stored setting counts only while it names something that exists, so the result is the own
// key, the key of a listed topic, or empty. When a topic disappears from the tables, accounts that
// had chosen it read as having none, and the next switch then treats their rules as their own set
// and not as that topic's.
std::string current_topic(const Json& d) {
  Json v = setting(d, "business_topic");
  // A missing setting becomes an empty text here. Any other kind of value goes through text_of, so
  // a damaged setting such as a number turns into a key that no topic has and ends as empty too.
  std::string key = v.is_null() ? std::string() : text_of(v);
  if (key == TOPIC_OWN || find_topic(key)) return key;
  return {};
}

// One row per choice: key, icon, name, Urdu name, search words and a flag. topic_search reads
// positions 2 to 4 and passes whole rows on, so the order matters to it. The flag says whether
// rules are stored for that key, which is the same question svc_set_topic asks when it decides
// between bringing rules back and building new ones.
Json topic_choices(const Json& d) {
  const Json& saved = member_or_null(d, "topic_rules");
  // The document may lack topic_rules or hold something else under that name; the object test
  // makes the answer no in both cases, and nothing is created in the document just by listing the
  // choices.
  auto has = [&](const std::string& k) { return saved.is_object() && saved.contains(k); };
  Json rows = Json::array();
  // The own set is offered only when one was stored, because svc_set_topic refuses its key
  // otherwise. It comes first, ahead of the topics, and an account that never left its own rules
  // doesn't see it.
  if (has(std::string(TOPIC_OWN))) {
    // The own set has no entry in the tables, so its name comes from the interface texts. The same
    // text fills both name columns, and the flag at the end is true because the row exists only
    // for a stored set.
    std::string own = tr("topic_own");
    rows.push_back(Json::array({TOPIC_OWN, "🗂️", own, own, "own old purane mere apne", true}));
  }
  for (const auto& t : TOPICS()) {
    // The key joins the search words with its underscores turned into blanks, so fast_food
    // contributes "fast food". A topic can then be found by its key even if the words column does
    // not repeat it.
    std::string search = t.key;
    for (char& ch : search)
      if (ch == '_') ch = ' ';
    rows.push_back(Json::array({t.key, t.icon, t.name, t.ur, search + " " + t.words, has(t.key)}));
  }
  return rows;
}

// Keeps the rows in which each word of the query occurs somewhere, in any order and also in the
// middle of a word. "burg fast" finds a row whose search words are "fast food burger". The rows
// keep their order and are not ranked. choices is expected in the shape topic_choices gives.
Json topic_search(const Json& q, const Json& choices) {
  // The query may arrive as null or as a number and is made text first. Query and row text are
  // both lower-cased, so "PIZZA" and "pizza" find the same rows.
  std::string query = to_lower(trim(q.is_null() ? std::string() : text_of(q)));
  // An empty or blank query is no filter: the choices are returned just as they came, without the
  // shape checks made below.
  if (query.empty()) return choices;
  std::vector<std::string> words;
  std::string cur;
  // The walk goes by code point because blanks outside ASCII take several bytes, and cutting at
  // single bytes could split an Urdu letter. Characters that aren't blanks are written back as
  // UTF-8 into the current word.
  for_each_code_point(query, [&](char32_t c) {
    if (is_space(c)) {
      // Several blanks in a row would otherwise add empty words. After the move the string's
      // content is unspecified, so the clear on the next line is what makes it empty again for the
      // following word.
      if (!cur.empty()) words.push_back(std::move(cur));
      cur.clear();
    } else {
      append_utf8(cur, c);
    }
  });
  // A word is stored when a blank follows it, and the last one has none after it, because the
  // query was trimmed; it is added here.
  if (!cur.empty()) words.push_back(std::move(cur));
  Json out = Json::array();
  // Anything but a list gives an empty list, so the caller can go through the result without
  // testing its type.
  if (!choices.is_array()) return out;
  for (const Json& row : choices) {
    // Positions 2 to 4 are read below, so a row needs at least five values. Shorter ones are left
    // out of the result and not treated as an error.
    if (!row.is_array() || row.size() < 5) continue;
    // The three columns are joined with blanks. As a query word contains no blank, it can't match
    // across the seam between the end of one column and the start of the next. Key and icon are
    // not searched directly; for a topic the key is already among the words of position 4.
    std::string hay = to_lower(text_of(row[2]) + " " + text_of(row[3]) + " " + text_of(row[4]));
    bool all = true;
    // All words have to be found. Once one is missing, the left side of the and is false and the
    // remaining words are not searched for.
    for (const auto& w : words) all = all && hay.find(w) != std::string::npos;
    if (all) out.push_back(row);
  }
  return out;
}

// ---- items and prices -------------------------------------------------------

std::vector<TopicItem> topic_category_items(const TopicCategory& cat) {
  // Reads an item text without ever refusing it; anything it can't make sense of becomes an item
  // with price 0, which later means that the customer is told to ask. The strict form is demanded
  // by item_text_problem when the tables are read. Here the text may come from any TopicCategory,
  // so the result can have more or fewer items than the tables allow.
  std::vector<TopicItem> out;
  for (std::string_view piece : split_items(cat.items)) {
    // The last colon separates name and price, so a name may hold a colon: "Tea:large:50" gives
    // "Tea:large" at 50.
    std::size_t colon = piece.rfind(':');
    // Without a colon, or with nothing in front of it, the piece is no pair of name and price. It
    // is kept word for word as a name, so ":50" stays visible as an odd item and doesn't turn into
    // one without a name.
    if (colon == std::string_view::npos || colon == 0) {
      out.push_back({std::string(piece), 0});
      continue;
    }
    // read_number is looser than the table check and takes decimals, a plus sign and blanks around
    // the number, so "Tea: 12.5" gives 12.5.
    auto price = read_number(piece.substr(colon + 1));
    // When the price can't be read, the colon and what follows stay in the name: "Tea:ask" becomes
    // an item called "Tea:ask" with price 0. No part of the text is lost that way.
    if (price)
      out.push_back({trim(piece.substr(0, colon)), *price});
    else
      out.push_back({trim(piece), 0});
  }
  return out;
}

// Converts a rupee price and rounds it to a figure that looks like a shop price, in coarser steps
// the larger it is. The result 0 means that there is no price, and a positive rupee price never
// becomes 0. For 1500 rupees a shop in PKR gets 1500, one in SAR 1500 / 74 = 20.27 and so 20, and
// one in USD 5.36 and so 5.4.
double topic_price(const Json& d, double pkr) {
  // Written as a negated comparison so that a value that is not a number is caught along with zero
  // and negative ones; pkr <= 0 would be false for it.
  if (!(pkr > 0)) return 0;
  auto it = EX_RATE().find(shop_currency(d));
  // An unlisted currency is divided by 1, so the rupee figure is used unchanged. From 1000 on the
  // result goes to the nearest 50: 1275 / 50 = 25.5 goes to the even 26 and gives 1300, while 1225
  // / 50 = 24.5 goes to 24 and gives 1200.
  double v = pkr / (it == EX_RATE().end() ? 1.0 : it->second);
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  if (v >= 1000) return std::nearbyint(v / 50) * 50;
  // From 100 up to 1000 prices go to the nearest 5. 1500 rupees in INR are 1500 / 3.3 = 454.5, a
  // fifth of that is 90.9, rounded 91, and the price is 455. The limits are tested from the top
  // down, so each line needs only its lower one.
  if (v >= 100) return std::nearbyint(v / 5) * 5;
  if (v >= 10) return std::nearbyint(v);
  // Below 10 one decimal is kept, and nothing is cheaper than 0.5. 50 rupees in KWD would be
  // 0.055, which one decimal would turn into 0.1 and a smaller amount into 0.0; the lower limit
  // makes it 0.5. That matters beyond looks, because build_topic_rules takes 0 to mean an item
  // without a price.
  return round_decimals(std::max(v, 0.5), 1);
}

// ---- example rule tree ------------------------------------------------------

// A menu's title shares no word with its entries' questions and keywords: a
// customer's word then opens the entry, not the menu above it. The keywords are
// the words customers write for each entry (misspellings and Roman Urdu among
// them), none shared by two entries: a longer hit ("cash on delivery") wins
// over its parts ("delivery").
const std::vector<TopicInfoMenu>& TOPIC_INFO() {
  // A menu has an emoji, a title text key and entries; an entry has an emoji, the text keys of
  // question and answer, then its keywords in Latin letters, Urdu, Hindi and Arabic.
  // topic_info_keywords cuts these lists at a comma and a blank and drops from the end when space
  // runs out, so important words belong at the front. Neighbouring literals are joined without
  // anything between them: a line that ends without its blank would fuse two words. A script's
  // slot may also hold Latin words, as the Hindi wallet list does with "upi".
  static const std::vector<TopicInfoMenu>& menus = *new std::vector<TopicInfoMenu>{
      {"ℹ️",
       "ti_timing",
       {{"🕒", "ti_hours", "ta_hours",
         "timing, timings, timming, hours, opening hours, business hours, working hours, what "
         "time, till what time, open, opening, opning, open now, open today, are you open, close, "
         "closed, closing time, khula, khuli, khulta, khulte, khulti, khulega, khulla, khulli, kab "
         "khulte, kab tak, kab band, band kab, band hota, band karte, band hoti, baje, bje, bajy, "
         "kitne baje, auqat, shop timing, wht time, which time, r u open, u open, close time, "
         "timmings, kab khulta, kab khulti, kab khulega, khulne ka time, subah kitne, raat kitne, "
         "time kya hai, kya time hai, timing kya, opening time, open hours, shop hours, store "
         "hours, khultay, khulta hai, khulti hai, band hoti hai, chutti, chhutti, off day, "
         "holiday, 24 hours, 24 hrs, 24/7, auqaat, kitne bje, kitny baje, kis waqt khul, khule, "
         "khule ho, khule hain, public holiday, public holidays, business hrs, ur hrs, your hrs, "
         "working hrs, kholne, kholte, kholta, kholti, kholne ka waqt, kab kholte, dukaan kholte, "
         "shop kholte, closed today, opening late, open late, band kyun, band kyu, off hota, din "
         "off, kab tak khula, khula hota, khula rehta, open rehte, fate7, fat7in, bteftaho, "
         "btefta7o, mawa3id, baithte, bethte, baithtay, baje tak aa sakta, baje tak aa sakti, baje "
         "tak aa sakte, baje aa sakta, baje aa sakti, kb tk khula, kb tak khula, kb khulta, kb "
         "band, shop ka time, dukan ka time, dukaan ka time, shop ka waqt, dukan ka waqt, dukaan "
         "ka waqt, latest i can come, how late can i come, till when can i come, band to nahi, "
         "band toh nahi, dawam, el dawam, wa2t el dawam, byefta7, btefta7, yefta7, byeftah, wat "
         "time, wot time, wat tym, what tym, taking orders, orders till, last order, bt2felo, "
         "bt2fel, btsakro, bti2falo, fat7een, tak khuli, der tak khuli, tak khula, der tak khula, "
         "khuli rehti, tak khuli rehti, tak khula rehta, shut the kitchen, kitchen close, kitchen "
         "closes, still come at, can i still come, workng hrs, wrking hrs, opening hrs, closing "
         "kab, band ho gaye, band ho gaya, half day, chalu rehta, chalu rehti, chalu hota, bt2flo, "
         "bt2flu, kado khulde, khulde, band rehta, lunch break, break hota, break time, fo9ach, "
         "kat7ello, kat7lo, c'est ouvert, vous ouvrez, horaires, heures d'ouverture, khulay hotay, "
         "khulay, ke baad b khulay, ke baad bhi khule, tym, days you guys are off, which days you, "
         "days off, opn, are you opn, kab khulty, khulty, band kb, band kb karte, kis time aate, "
         "ko kaam karti, ko kaam karte, aaj band hai, band hai kya, tiftahoon, bey2fel, taraweeh, "
         "tarawih, after taraweeh, taraweeh ke baad, ramzan timing, ramzan timings, ramadan "
         "timing, ramadan timings, ramzan mein khul, ramzan me khul, namaz break, namaz ka waqfa, "
         "namaz ke waqt band, prayer break, abhi khuli, abhi khula, abhi khule, abhi open, "
         "beyeftah, baje tak aa jaun, tak aa jaun, tak aa jaoon, tak aa jaon, mein aa sakta hu, "
         "mein aa sakta hoon, mein aa sakti hoon, mein aa sakti hu, aji ba3d, tefta7on, mata "
         "tefta7on, m7lolin, 3amlin l7ad, l7ad emta, latest i can drop by, drop by today, kon se "
         "din band, din band rehte, kinne vaje, vaje band, bye2fel, ye2fel, kis din band, late tk "
         "open, late tak open, fat7a bokra, btft7o, gym ka time, workshop ka time, kb tak khule, "
         "kb tk khule, kb tak open, kb tk open, will the shutter be up, shutter up, shutter khula, "
         "will somebody be around, somebody be around, someone be around, will i still catch you, "
         "will you be there, will you be working, working on eid, working on saturdays, shop "
         "working, r u guys there, till when r u, after jummah, after maghrib, kitne din band, "
         "band hone se pehle, chutiyon mein, chhutiyon mein, chuttiyon mein, kaam chal raha hoga, "
         "koi hoga dukan, sat sunday ko bhi, 7allin, after midnight, that late, itni raat, itni "
         "late, ayamta, tsakro, imta tsakro, konse din band, band hote ho, kitne din khule, kab se "
         "miloge, band rehte, can i come by, come by at, can i come at, can i drop by, drop by at, "
         "drop in at, actually open, you open now, wa9tech, t7ellou, t7ello, wa9tach t7ello, aaj "
         "off, taking customers, customer le rahe, says closed, jaldi band, khuloge, ko off, hours "
         "kya hain, ke hours kya, hours kya hai, bajay, bajey, tftahoon, btfta7o, how late is "
         "your, "
         "how late are you, how late do you, latest i can walk, latest i can drop, too late for "
         "you, your working days, the working days, working days and, openin, closin, today off "
         "for you, is today off, opening ours, working ours, closing ours, office ours, shop ours",
         "ٹائمنگ, اوقات, کب کھلتے, کھلا, کھلی, کھلتا, کھلتے, کھلتی, کھلے گا, بند, بجے, کب تک, "
         "کھلتی ہے, کھلے, کھلی ہے, کب کھلے گی, کب کھلیں, بند ہوتی, بند ہوتے, چھٹی, اوقات کار, ٹائم "
         "کیا, کتنے بجے, چوبیس گھنٹے, 24 گھنٹے, کھولتے, کھلنے کا وقت, کھلنے, کھلنے کا ٹائم, بند "
         "کیوں, کس دن بند, کھلی رہے, کھلا رہتا, کھلے رہتے, کھلی رہتی, بند ہوتا, بند کب, کس دن بند "
         "ہوتا, بیٹھتے, بیٹھتی, بجے تک آ سکتا, بجے تک آ سکتی, بجے آ سکتا, دکان کا وقت, دکان کا "
         "ٹائم, شاپ کا ٹائم, بند تو نہیں, اوپن ہوگی, اوپن ہو گی, شاپ اوپن, دکان اوپن, چھٹی کس دن, "
         "تک کھلی, دیر تک کھلی, تک کھلا, دیر تک کھلا, کس وقت ہوتی, کس وقت ہوتے, کس وقت ہوتا, اوپن "
         "کب, کب اوپن, ہاف ڈے, بریک ہوتا, لنچ بریک, بریک ٹائم, کو کام کرتی, کو کام کرتے, تراویح, "
         "تراویح کے بعد, رمضان میں کھل, رمضان ٹائمنگ, نماز کا وقفہ, نماز کے وقت بند, ابھی کھلی, "
         "ابھی کھلا, ابھی کھلے, اپنے اوقات, اوقات بتا دیں, اوقات بتائیں, عصر کے بعد, مغرب کے بعد, "
         "بجے تک آ جاؤں, تک آ جاؤں, کس وقت سے کام, کام شروع ہوتا, اوپن ہو, اوپن ہے, شٹر کب, "
         "کھلےہیں, آدھا دن, جم کا وقت, ورکشاپ کا وقت, کتنے دن بند, نماز کے بعد کوئی, کوئی موجود "
         "ہوگا, چھٹیوں میں, ہفتہ اتوار کو بھی, کب سے ملو گے, بند رہتے, گاہک لے رہے, ٹائم نہیں "
         "لکھا, کلوزڈ, جلدی بند",
         "टाइमिंग, समय क्या, खुली, खुलता, खुलते, खुलती, खुलेगा, बंद, बजे, कब तक, खुलेगी, खुले, खुला है, खुलती है, कब "
         "खुलते, छुट्टी, बंद रहती, बंद होती, टाइम क्या, कितने बजे, 24 घंटे, चौबीस घंटे, ओपन, टाइमिंग्स, दुकान का "
         "टाइम, खुलने का समय, खुलने, खुलने का टाइम, कब बंद, बंद रहता, छुट्टी रहती, खुले रहोगे, खुले हो, खुली रहेगी, "
         "खुला रहेगा, ओपन हो, बंद होता, किस दिन बंद, किस दिन छुट्टी, बैठते, बैठती, बजे तक आ सकता, बजे तक आ "
         "सकती, बजे आ सकता, बंद तो नहीं, अवकाश, साप्ताहिक छुट्टी, छुट्टी किस दिन, ओपन होगी, दुकान ओपन, तक "
         "खुली, देर तक खुली, तक खुला, देर तक खुला, खुली रहती, खुला रहता, दुकान का समय, हाफ डे, लंच ब्रेक, ब्रेक "
         "होता, ब्रेक टाइम, टाईम क्या, को काम करता, को काम करती, तरावीह, रमज़ान टाइमिंग, रमजान टाइमिंग, "
         "नमाज़ ब्रेक, नमाज ब्रेक, अभी खुली, अभी खुला, अभी खुले, का समय, समय, बजे तक आ जाऊँ, बजे तक आ जाऊं, तक "
         "आ जाऊँ, तक आ जाऊं, छुट्टी होती, की छुट्टी, आधा दिन, जिम का टाइम, जिम का समय, कब तक खाना मिलता, "
         "काम चालू रहेगा, कितने दिन बंद, त्योहार पर, शनिवार रविवार को भी, कब से मिलोगे, बंद रहते, कब से खुले, "
         "कस्टमर ले रहे, टाइम लिखा ही नहीं, जल्दी बंद",
         "مواعيد, مواعيدكم, ساعات العمل, الدوام, دوام, وقت الدوام, تفتحون, تفتح, يفتح, مفتوح, "
         "مفتوحين, مفتوحون, مفتوحة, فاتحين, فاتح, تسكرون, تقفلون, تغلقون, متى تفتحون, لين متى, "
         "مفتوح طول الليل, مفتوحة طول الليل, فاتحين طول الليل, أيام العمل, ايام العمل, مفتوح يوم, "
         "مفتوحة يوم, فاتح يوم, فاتحين يوم, ساعات الدوام, اوقات العمل, أوقات العمل, أوقات الدوام, "
         "اوقات الدوام, متى تسكرون, متى تقفلون, مفتوح الحين, فاتحين الحين, فاتحين اليوم, تفتحوا, "
         "بتفتحوا, امتى تفتحوا, إمتى بتفتحوا, امتى بتقفلوا, عطلة, إجازة, اجازة, 24 ساعة, مواعيد "
         "العمل, مواعيد الفتح, المواعيد, العطل, العطل الرسمية, الإجازات, كم يوم تفتحون, في "
         "الأسبوع, أيام الأسبوع, ايام الاسبوع, مقفول, مسكر, يسكر, تسكروا, بتسكروا, تقفلوا, "
         "بتقفلوا, كتحلو, فوقاش, تشتغلون, بتضلوا, فاتحة, تفتحو, بتفتحو, يفتح الجمعة, شغالين, "
         "تشتغل, الاجازة الرسمية, الإجازة الرسمية, يداوم, تداومون, يداوموا, بيداوم, فاتحين بدري, "
         "مسكرين, تكونون مسكرين, بيفتح امتى, بيفتح إمتى, بتفتحوا امتى, ايام الاجازة, أيام الإجازة, "
         "بيقفل, يقفل الساعة, شغال اليوم, شغالين اليوم, حالين, واش حالين, دوامكم, بعد التراويح, "
         "وقتاش, تسكرو, محلول, المحل محلول, الساعة كام, تحلو, وقت للسيدات, للسيدات, يفتح الساعة "
         "كم, الساعة كم الصبح, بمواعيد العمل, تسكر الساعة كم, تسكر الساعة, بريك الضهر, بريك, "
         "الدوام تبعكن, بتفتحون, متى يكون موجود, يكون موجود, التراويح, قبل التراويح, مواعيد رمضان, "
         "دوام رمضان, اوقات رمضان, أوقات رمضان, وقت الصلاة تسكرون, تسكرون وقت الصلاة, تفتحون متى, "
         "بعد العشاء, بعد المغرب, بعد العشا, لسه فاتح, لسا فاتح, لسه فاتحين, العيادة المسائية, "
         "الفترة المسائية, الفترة الصباحية, يداوم العصر, تفتح يوم الجمعة, تفتحون الجمعة, أجي "
         "الساعة, اجي الساعة, ممكن أجي, لحد كم الساعة, بيفتح متين, فاتحة بكرة, فاتحين بكرة, "
         "عطلتكم, يوم عطلتكم, متى يقفل, متى تقفل, متى تسكر, fat7en, fat7in, fat7een, sa3at el "
         "3amal, sa3at 3amal, tiftaho, tiftahu, tefta7o, تفتحون ولا, ولا اجازة, ولا إجازة, فاتحين "
         "ولا, ألگى أحد, الگى احد, القى احد, ألقى أحد, موجود بالمحل, احد بالمحل, أحد بالمحل, "
         "سكّرين, سكرين, تخدمو, أيام العيد, ايام العيد, هل تعملون, بتكونون فاتحين, تكونون فاتحين, "
         "بتكونوا فاتحين, تغلقون مبكرا, تغلقون مبكرًا, تسكرون بدري, تسكروا بدري, آخر موعد, اخر "
         "موعد, ألقاكم, القاكم, ألحقكم, الحقكم, هسي فاتحين, هسه فاتحين, الحين فاتحين, فاتحين هسه, "
         "أيام العطلة, ايام العطلة, يوم العطلة, بفتح متين, متين, تسدون, بتسدون, تسدون المحل, يسد "
         "المحل, maftoo7in, maftoo7een, mafto7in, maftu7in, msakrin, msakreen, m2afleen, msakker, "
         "btefta7o, btifta7o, btsakro, bitsakro, bt2flo, bt2falo, t2flo, dawamkom, mawa3id, "
         "mawa3eed, mawa3edkom, مناوبة, مناوبين, الصيدلية مناوبة, tftahoon, btfta7o"},
        {"📍", "ti_address", "ta_address",
         "address, adress, addres, adres, adddress, addrs, location, locatoin, located, where is, "
         "where are you, where r u, where is your shop, where is the shop, where is ur shop, wher "
         "is, where can i find you, how do i reach, reach your shop, which area are you, kahan, "
         "kahaan, kahan ho, kahan hai, kidhar, kidhar hai, kidr, kis area, kis jagah, pata, pata "
         "kya, shop kahan, dukaan kahan, dukan kahan, exact location, location pin, pin location, "
         "send location, share location, directions, landmark, nishani, pohanch, pohanchna, "
         "pohnchna, kaise aayen, kaise pohanch, kidhar hai, shop address, store address, where "
         "exactly, which area, kis taraf, rasta, rasta bata, rasta bataen, kis market, kis "
         "building, kis gali, kis ilake, kis ilaqe, kis mohalle, kaise aana, kaise aaun, kaise "
         "ayen, kaise pohanchun, kaise pohnchun, kaise pahunchu, kaise pahunchun, kaise pohnchein, "
         "physical shop, physical store, walk in, visit your shop, visit your store, visit the "
         "shop, come to your shop, come to the shop, come to your store, which street, which road, "
         "which building, which market, which plaza, which mall, find your shop, find your store, "
         "find the shop, can't find you, cant find you, get to your shop, get to your store, get "
         "to you, shop nahi mil, dukan nahi mil, dukaan nahi mil, directions to, your outlet, "
         "outlet kahan, where's the shop, where's your shop, where's the store, where's your "
         "store, wheres the shop, wheres your shop, come to your place, how to come, dukan hai "
         "jahan, shop hai jahan, which floor, kis floor, kaun si manzil, which way, how far, kitna "
         "door, kitni door, kitna dur, main road, next to the, address of, ka pata, andar ho ya "
         "bahar, pin drop, drop pin, send pin, kaun si gali, kon si gali, murna, 3enwan, "
         "3enwankom, wen el ma7al, fen el ma7al, branch ka pata, branch ka address, branch "
         "address, kahan pe, kahan par, kis sheher, kis shehar, kis city, which city, what street, "
         "what road, how do i get to, how do i get there, konse shehar, kaunse shehar, me ho ya, "
         "mein ho ya, main ho ya, is your shop in, are you in, is the shop in, intu fi, entu fi, "
         "wher r u, wher are u, wher are you, wer r u, wer are you, kis side, building kaun, kaun "
         "si building, konsi building, pahunch gaya, pohanch gaya, pohnch gaya, mawqe3kom, mawqe3, "
         "mawq3kom, mawqa3kom, wain mawqe3, wen mawqe3, wein mawqe3, konsi floor, kon si floor, "
         "konsi manzil, kaunsi floor, best way to reach, street name, coming from the airport, "
         "loc, jagah batao, jagah bata, ke paas ho, kese pohnchun, pickup ke liye, pick up ke "
         "liye, ma7alkom, 3nwankom, where's the hotel, wheres the hotel, kis jaga, kis jaga pe, "
         "which gate, can't find the building, cant find the building, are you near, is it near, "
         "near which, kithay, kithe, tuhadi dukaan, petrol pump ke paas, aas paas ho, ke aas paas, "
         "andar hai ya bahar, ghar mein hai ya market, maw9i3kom, maw9i3, adresse, votre adresse, "
         "is your office in, is your clinic in, raasta, raasta samjha, rasta samjha, raasta bata, "
         "raasta batao, near the bank, as the bank, bank ke paas, bank ke saath, close to the, "
         "close to, konsi dukaan, kon si dukaan, market mein konsi, wer is ur shop, wer is, guide "
         "me how to reach, how to reach, where the shop is, inside the mall, which shop number, "
         "lokeshan, kon si manzil, kis ilaky, kis cheez ke pas, purani jaga, pin bhejo, konsi "
         "market, konsa area, ground floor pe, hospital ke saamne, ke saamne hi, shop kaha, kaha "
         "hai, fein el, fein, far3 fi, far3, plaza, plaza ka naam, lokation, lokation send, "
         "lokation bhejo, locaton, loction, wen bil zabt, wein bil zabt, fr3, kif bousal, bousal "
         "la 3andkon, wein el ma7al, el ma7al wein, which side is your shop, kis road, kis road "
         "par, old place, did you shift, shift ho gaye, me bhi dukaan, mein bhi dukaan, a store "
         "in, kaunsi building, wing bata, nearest metro, exactly where, where your shop is, ur "
         "store in, your store in, kis markaz, where's your office, ke peeche wali, whr is ur "
         "shop, whr is ur store, whr is ur office, kaunsi market, kaunsi manzil, hw to reach, "
         "masjid ke paas, is side hai ya us side, which side of the road, opposite the mosque, "
         "drop off my, how do i find the place, find the place, which exit, where do i park, which "
         "side of, exact spot, uske peeche, makankom, wein makan, and street, street address, all "
         "the way to, drop a pin, direction, any shop in, have any shop, kaise pahuchu, "
         "localisation, pin bhej, l7anout, fen l7anout, fen lma7al, fin lma7al, mawjoodin, wen "
         "mawjoodin, wein mawjoodin, pata likh ke, exact address, manzil pe, which chowk, closest "
         "chowk, konsa chowk, kaunsa chowk, building name, building ka naam, where u r based, "
         "where you are based, where r u based, cant find ur shop, can't find your shop, cant find "
         "the shop, on this street, sahi pin, pin dobara, bilkul exact, exact kahan, driver ko "
         "kya, ay mante2a, kaunsa area, kis chowk, kis sarak, kis sadak, kis manzil, jagah bataen, "
         "jagah bataiye, jagah bata dein, send the location, send your location, send ur location, "
         "send me the location, send me location, send me your location, the a dress, a dress of, "
         "a dress kya, send the a dress, add rest, ad rest, addrest, adrest",
         "پتا, پتہ, ایڈریس, ایڈرس, لوکیشن, کہاں, کدھر, کس علاقے, کس جگہ, ایڈریس کیا, نشانی, لینڈ "
         "مارک, کیسے پہنچیں, کیسے پہنچوں, پہنچنا, لوکیشن بھیجیں, لوکیشن پن, کس طرف, دکان کدھر, "
         "راستہ, راستہ بتائیں, کس گلی, کس مارکیٹ, کس بلڈنگ, کس محلے, کیسے آنا, کیسے آؤں, کیسے "
         "آئیں, دکان نہیں مل, شاپ نہیں مل, آؤٹ لیٹ, دکان ہے جہاں, جہاں آ سکیں, مین روڈ, گلی میں, "
         "کس منزل, کون سی منزل, منزل پر, کتنی دور, کتنا دور, اندر ہیں یا باہر, کس بازار, پن بھیج, "
         "کون سی گلی, مڑنا, واقع, جگہ کہاں, کی جگہ کہاں, برانچ کا پتہ, برانچ کا پتا, کوئی دکان ہے, "
         "کون سے شہر, کس شہر, میں ہو یا, میں ہیں یا, کس سائیڈ, کون سی بلڈنگ, پہنچ گیا ہوں, پہنچ "
         "گئی ہوں, کونسی منزل, جگہ بتا, مشہور جگہ, سیکٹر, مارکیٹ کے پاس, اڈریس, کس ایریا, کس فلور, "
         "پیٹرول پمپ کے قریب, اندر ہے یا باہر, گھر میں ہے یا مارکیٹ, کے آس پاس, بینک کے پاس, بینک "
         "کے ساتھ, کونسی دکان, کون سی دکان, کس چیز کے پاس, کس علاکے, کونسی مارکیٹ, پرانی جگہ, "
         "ہسپتال کے سامنے, کے سامنے ہی, کونسے ایریا, گراؤنڈ فلور, پلازہ, پلازے, نقشے پر پن, پن "
         "ڈراپ, کون سی مارکیٹ, نقشے کا لنک, کس مرکز, کے پیچھے والی, مسجد کے پاس, منتقل ہو گئے, "
         "کہیں منتقل, ٹھیک جگہ بتائیں, دکان ملی نہیں, سڑک پر ہیں, کون سا چوک, چوک سب سے قریب, "
         "بلڈنگ کا نام, ٹھیک پتہ, ایڈریس کہیں نہیں, ایڈریس نہیں ملا, ڈرائیور کو کیا, کون سا علاقہ, "
         "کس روڈ, کس چوک, کس سڑک, کس عمارت, کس پلازہ, عمارت کا نام, پلازہ کا نام, جگہ بتائیں, "
         "مقام, کدھر ہو, ایڈ ریسٹ, ایڈریسٹ",
         "पता, एड्रेस, लोकेशन, कहाँ, कहां, किस एरिया, किस जगह, पता क्या, लैंडमार्क, निशानी, कैसे पहुंचे, कैसे पहुँचें, "
         "पहुँचना, पहुंचना, लोकेशन भेजो, लोकेशन पिन, किधर, कहाँ है, दुकान कहाँ, एड्रेस भेजो, रास्ता, रास्ता बताइए, "
         "किस गली, किस इलाके, किस मार्केट, किस बिल्डिंग, कैसे पहुँचूँ, कैसे पहुंचूं, कैसे आना, कैसे आऊं, कैसे आएं, दुकान नहीं "
         "मिल, शॉप नहीं मिल, किस मोहल्ले, मेन रोड, गली में, कौन सी मंज़िल, मंज़िल पर, मंजिल, कितना दूर, कितनी "
         "दूर, अंदर हो या बाहर, बगल वाली, के बगल, स्थित, पिन भेज, आने का रास्ता, किस कटरे, ब्रांच का पता, "
         "कोई दुकान है, कौन से शहर, किस शहर, में हो या, में हैं या, कौन से फ्लोर, फ्लोर पर, कौन सी मंजिल, किस "
         "साइड, किस तरफ, कौन सी बिल्डिंग, पहुँच गया हूँ, पहुंच गया हूं, पहुँच गई हूँ, जगह बताओ, जगह बता, के पास "
         "हो, मार्केट के पास, बिल्डिंग कौन सी, पेट्रोल पंप के पास, अंदर है या बाहर, घर में है या मार्केट, बैंक के "
         "पास, बैंक के साथ, पुरानी जगह, शिफ्ट हो गए, दुकान कहा, कहा है, कौन से मार्केट, किसके पास, अस्पताल के "
         "सामने, के सामने ही, मॉल के अंदर, कौन सा आउटलेट, किस बाज़ार, कौन से एरिया, प्लाज़ा, प्लाजा, कौन सी "
         "मार्केट, के पीछे वाली, मस्जिद के पास, सही जगह बताइए, दुकान मिली ही नहीं, दुकान मिली नहीं, सड़क पर "
         "हो, कौन सा चौक, चौक सबसे नज़दीक, ऑटो वाले को क्या, क्यां छे, किस रोड, किस सड़क, किस फ्लोर, किस "
         "मंजिल, बिल्डिंग का नाम, जगह बताइए, किस चौक, ऐड रेस्ट, एड रेस्ट, ऐडरेस्ट",
         "العنوان, عنوان, عنوانكم, الموقع, موقع, موقعكم, لوكيشن, اللوكيشن, وين, وينكم, فين, اين, "
         "أين, مكانكم, كيف اوصل, وين محلكم, وين المحل, وين مكانكم, فين المحل, فين مكانكم, اين "
         "المحل, أين المحل, اين تقع, أين تقع, ارسل الموقع, ارسل اللوكيشن, كيف اجيكم, كيف أوصل لكم, "
         "كيف اوصلكم, معلم, الوصف, أي حي, اي حي, في أي حي, أي عمارة, اي عمارة, أي مول, اي مول, "
         "معرض, معرضكم, محلكم فين, المحل فين, المحل وين, محلكم وين, عنوان المحل, كيف أجيكم, "
         "ازوركم, أزوركم, أجيكم, أوصل للمحل, اوصل للمحل, للمحل بالسيارة, بأي طابق, اي طابق, أي "
         "طابق, طابق, الطابق, ازاي اوصلكم, ازاي اوصل, إزاي أوصل, منين, وين بالضبط, وين المكان, فين "
         "جات, اونلاين بس, أونلاين بس, العنوان بالتفصيل, اسم الشارع, بأي حي, أنتم في, انتم في, "
         "انتو في, إنتو في, انتوا في, أي شارع, اي شارع, بأي شارع, باي شارع, أي مدينة, اي مدينة, أي "
         "دور, اي دور, وصلت وين, وصلت فين, وصفلي الطريق, وصف الطريق, في أي منطقة, قريبة من ايش, "
         "قريب من ايش, قريبين من ايش, قريبة من وين, قريب من وين, كيفاش نوصل, كيف بوصل, لعندكم, "
         "لادريسة, الادريسة, أنهي شارع, انهي شارع, بأي منطقة, باي منطقة, رقم المحل كم, جنب البنك, "
         "بجانب البنك, ما لقيتكم, وين انتم بالضبط, طريق قاعة, أعرف طريق, داخل المول, بعيد عن "
         "الحرم, بعيد عن, مقابل المستشفى, مقابل, ورا, وراء, على الشارع العام, داخل الحي, عطني "
         "علامة, علامة مميزة, نقلتوا المحل, نقلتوا, انتقلتوا, انتقلتو, الدور الكام, شارع ايه, "
         "الدور الكم, أي مخرج, اي مخرج, maw9e3kom, maw9e3, mawqi3, al mawqi3, دلني, علامه قريبه, "
         "علامة قريبة, جنب ايش, جنب شو, شلون أوصل, شلون اوصل, كيف أوصل, أنهي فيهم, بيا منطقة, "
         "موقعك, قوقل ماب, محلكم قريب, المحل قريب, تشرحولي الطريق, الطريق من, اي منطقة, أي منطقة, "
         "3nwan, el3nwan, el 3nwan, al3nwan, el 3enwan, 3onwan, fein el ma7al, feen el ma7al, wen "
         "el m7al, wein el m7al, fin el m7al, الشارع العام, الشارع الرئيسي, جوا السوق, داخل السوق, "
         "بأي دور, جوجل ماب, لينك الخريطة, ترسلون اللوكيشن, ترسلون الموقع, ترسل اللوكيشن, ترسلي "
         "اللوكيشن, ارسلي اللوكيشن, أرسل لي الموقع, ارسل لي الموقع, ارسلي الموقع, دزلي اللوكيشن, "
         "دزلي الموقع, ابعتلي اللوكيشن, ابعتلي الموقع, ابعت اللوكيشن, ابعت الموقع, ترسلون موقع, "
         "موقع المحل, لوكيشن المحل, خرائط جوجل, على الخريطة, بالخريطة, اللوكيشن الصحيح, وين أدخل, "
         "وين ادخل, وين أروح, وين اروح, فين أدخل, فين اروح, أوصلكم إزاي, اوصلكم ازاي, أوصل لكم "
         "إزاي, اوصل لكم ازاي, أوصلكم كيف, اوصلكم كيف, أوصل لكم كيف, اوصل لكم كيف, أوصلكم شلون, "
         "اوصلكم شلون, أجيكم إزاي, اجيكم ازاي, أجي لكم إزاي, اجي لكم ازاي, el pin, ib3atli el "
         "location, بأي سوق, باي سوق, بأي مول, باي مول, في أي سوق, في اي سوق, لو كيشن"},
        {"🗺️", "ti_map", "ta_map",
         "map, google map, maps, google maps, live location, pin share, pin share karo",
         "نقشہ, میپ", "मैप, नक्शा, लाइव लोकेशन, मैप पिन",
         "خريطة, الخريطة, اللوكاليزاسيون, لوكاليزاسيون"},
        {"🏢", "ti_branches", "ta_branches", "branch, branches, outlet, outlets", "برانچ, شاخ",
         "ब्रांच, शाखा", "فرع, الفروع"},
        {"📞", "ti_phone", "ta_phone",
         "phone, phone number, phone no, fone number, contact, contact number, contact no, contact "
         "details, call, call number, whatsapp number, whatsapp no, mobile number, mobile no, cell "
         "number, landline, helpline, your number, apna number, shop ka number, rabta, rabta "
         "number, phone no., call karna, call kar sakta, phone karna, mobile, cell no, contact "
         "info, reach you, get in touch, whatsapp no., ptcl, customer care number, helpline "
         "number, customer care no, care number, another number, other number, number nahi lag, "
         "not reachable, correct number, right number, nobody picked up, phone nahi lag, nahi lag "
         "raha, call nahi lag, branch ka number, branch number, branch ka no, branch ka contact, "
         "outlet ka number, outlet number, outlet ka no, ph no, ph number, email, email address, "
         "e-mail, email id, mail id, official email, instagram, insta page, insta id, facebook "
         "page, fb page, social media, customer care ka number, number of your, koi aur number, "
         "call nahi uthata, pick up calls, telegram, toll free, raqam, rakam, email id kya, ra2am, "
         "ra2amkon, ra2amkom, ra2mkom, ra2m, ra2am el, nimrt, nomrtk, visiting card pe, visiting "
         "card par, visiting card wala, card pe jo number, card par jo number, kis number pe, kis "
         "number par, number pe call, number par call, kis number pr, raabta kaise, rabta kaise, "
         "raabta karun, rabta karun, raabta karoon, whatsapp for business, business whatsapp, your "
         "whatsapp, ur whatsapp, by phone, wtsp number, wtsp, watsap number, number nahi lagta, "
         "you by phone, ra8am, ra8am el jawal, raqam el jawal, reach you by phone, reach you on "
         "phone, reach you by call, customer service number, number chahiye shop ka, ra2mkon, "
         "ra9m, ra9m el jawal, votre numéro, numéro de téléphone, reception ka number, reception "
         "number, reception's number, call pe baat, separate number, alag number, office ka "
         "number, ragamkom, raqamkom, call kaise, call kaise karun, call kaise "
         "karoon, rqmkom, rqmkom kam, number of the branch, number of your branch, number for "
         "your, number mil sakta, manager ka number, owner ka number, malik ka number, alternate "
         "number, alternative number, number should i ring, number should i call, which number "
         "should i, number i can reach, number i can call, koi dusra number, number band, customer "
         "care helpline, numéro dyal, 3tini numéro, nmra dyalkom, 3tini nmra, nmra, shu raqmak, "
         "raqmak, 2ettesil, another no, calls r not going, calls not going, apna no, the number "
         "for the, number for the, rabte ka, ra8mkm, ka number de dein, ka number de do, ka number "
         "dein, numbr is not working, aap ka number, apka number, ap ka number, aapka number, "
         "ra9mkom, ra9mkum, ra8mkom, ra8m el ma7al, ra9m el ma7al, nemretko, nemretkom, nemrtko, "
         "ur number, rather talk than type, ra8mkum, nemra, a9dar at9il, direct line, direct "
         "number, seedha number, numero, numero dyalkom, 3tini numero, sahi number, sahi no, asal "
         "number, durust number, office number, office no, office ka no, customer care ka no, "
         "customer care ki no, helpline ka no",
         "فون, فون نمبر, رابطہ, رابطہ نمبر, واٹس ایپ نمبر, موبائل نمبر, کانٹیکٹ, ہیلپ لائن, آپ کا "
         "نمبر, اپنا نمبر, دکان کا نمبر, کال, کال کر, فون کر, موبائل, رابطہ کیسے, نمبر نہیں لگ, "
         "کسٹمر کیئر نمبر, فون نہیں لگ, کسٹمر کیئر کا نمبر, نمبر نہیں لگ رہا, برانچ کا نمبر, برانچ "
         "نمبر, آؤٹ لیٹ کا نمبر, آؤٹ لیٹ نمبر, ای میل, ایمیل, انسٹا, فیس بک, فیس بک پیج, کوئی اور "
         "نمبر, ہیلپ لائن نمبر, سیل نمبر, پی ٹی سی ایل, لینڈ لائن, کال نہیں اٹھاتا, نمبر دیں, نمبر "
         "دے دو, وزٹنگ کارڈ پر, کارڈ پر جو نمبر, کس نمبر پر, کس نمبر پہ, نمبر پر کال, ریسیپشن کا "
         "نمبر, الگ نمبر, والا نمبر ہے, کال کیسے, کال کیسے کروں, نمبر مل سکتا, مینیجر کا نمبر, "
         "مالک کا نمبر, متبادل نمبر, کوئی دوسرا نمبر, نمبر بند, کا نمبر دے دیں, کا نمبر دے دو, "
         "سیدھا نمبر, صحیح نمبر, درست نمبر, اصل نمبر, آفس نمبر, آفس کا نمبر",
         "फ़ोन, फोन, फोन नंबर, फ़ोन नंबर, संपर्क, व्हाट्सएप नंबर, मोबाइल नंबर, कॉन्टैक्ट, हेल्पलाइन, आपका नंबर, "
         "अपना नंबर, दुकान का नंबर, कॉल, कॉल कर, फोन कर, मोबाइल, संपर्क कैसे, नंबर नहीं लग, कस्टमर केयर नंबर, "
         "ब्रांच का नंबर, ब्रांच नंबर, कस्टमर केयर का नंबर, आउटलेट का नंबर, ईमेल, ई-मेल, मेल भेजना, इंस्टा, फेसबुक, "
         "फेसबुक पेज, टेलीग्राम, टोल फ्री, लैंडलाइन, किस नंबर, कोई नंबर, विज़िटिंग कार्ड पर, विजिटिंग कार्ड पर, "
         "कार्ड पर जो नंबर, किस नंबर पर, किस नंबर पे, नंबर पर कॉल, रिसेप्शन का नंबर, अलग नंबर, वाला नंबर है, "
         "कॉल कैसे, कॉल कैसे करूँ, कॉल कैसे करूं, नंबर मिल सकता, मैनेजर का नंबर, मालिक का नंबर, कोई दूसरा नंबर, नंबर "
         "बंद, वाला नंबर, डायरेक्ट नंबर, सीधा नंबर, और नंबर भी है, कोई और नंबर, सही नंबर, असली नंबर, ऑफिस "
         "नंबर, "
         "ऑफिस का नंबर",
         "هاتف, الهاتف, اتصال, رقم خدمة العملاء, رقم الجوال, رقم التواصل, رقمكم, رقم الهاتف, رقم "
         "الواتساب, اتواصل, التواصل, رقم التلفون, الرقم, رقم المحل, جوال المحل, رقم للتواصل, "
         "اكلمكم, رقم جوالكم, الجوال, جوال, الموبايل, موبايل, اتصل, أتصل, اتصل عليكم, كيف اتواصل, "
         "كيف أتواصل, تلفون, التلفون, خط ساخن, الخط الساخن, رقم ساخن, رقم فرع, رقم الفرع, الإيميل, "
         "الايميل, ايميل, إيميل, البريد الإلكتروني, انستقرام, انستغرام, الانستقرام, فيسبوك, فيس "
         "بوك, رقم تاني, رقم ثاني, رقم آخر, رقم اخر, النمرة, نمرة, التيليفون, التليفون, تليفون, "
         "معلومات الاتصال, وسائل التواصل, رقمكون, النيمرو, نيمرو, عندكم واتساب, رقم مختلف, رقم "
         "طوارئ, نمرتكم, نمبر, رقم خدمة, رقم خدمة المختبر, كيف اتصل, كيف أتصل, كم رقمكم, رقمكم "
         "كم, أي رقم أكلم, اي رقم اكلم, رقم أكلم, رقم اكلم, شو رقمكن, رقمكن, أنهي رقم, انهي رقم, "
         "ابعتلي رقمك, رقمك, النيميرو, نيميرو, telefonkon, telefonkom, ra2em telefonkon, ra2em el "
         "telefon, ra2am el telefon, kif atasal, atasal fikom, atasal bikom, الرقم الصحيح, رقمكم "
         "الصحيح, رقم أرضي, رقم ارضي, الرقم الأرضي, الرقم الارضي"}}},
      {"🚚",
       "ti_order",
       {{"📲", "ti_how", "ta_how",
         "how to order, how can i order, how do i order, order kaise, order kese, place order, "
         "place an order, ordering, booking, book, how to book, booking kaise, order karna, order "
         "dena, order krna, order lagana, mangwana, mangwaun, how to buy, how do i buy, kharidna, "
         "khareedun, order process, process to order, steps to order, order procedure, ordering "
         "process, how to purchase, how can i buy, how do i purchase, order online, online order, "
         "order on whatsapp, whatsapp order, order kaise karein, order kaise karun, order kesy, "
         "kaise order, kese order, order ka tareeqa, order karne ka tareeqa, mangwane ka tareeqa, "
         "order procedure, how does it work, how it works, want to order, i want to order, can i "
         "order, order ka process, process kya hai, kya process hai, ordering ka tareeqa, order "
         "kaise hota, khareedna hai, khareedna, kharidna hai, want to buy, i want to buy, process "
         "to buy, buy something, kya karna hoga, kaise khareed, kaise kharid, make an order, make "
         "order, make a booking, mangwane ka tareeka, tareeka kya, order ka tareeka kya, "
         "screenshot bhej kar order, screenshot se order, screenshot bhej, ezay atlob, azay atlob, "
         "register, sign up, signup, create account, create an account, need an account, account "
         "banana, as guest, without login, download the app, app download, download, order form, "
         "add to cart, cart, checkout, take orders, orders on call, order on call, order by phone, "
         "order on phone, call pe order, phone pe order, enroll, enrol, admission kaise, order le "
         "lete, yahan order, what info, first time ordering, pehli dafa order, chat pe order, "
         "whatsapp pe order, order lagta, kaise dalun, a3mel order, kif batlob, karne ka process, "
         "kharidne ka tarika, kharidne ka tareeqa, kharidne ka tariqa, kharidne ka tareeka, kya "
         "procedure, procedure kya, procedure, join karna, join kaise, kaise join, kaise lun, "
         "kaise loon, kese lun, kya process, mangwane ka tarika, mangwane ka tariqa, mangane ka "
         "tarika, order kahan dun, order kahan du, order kahan karun, mangwani hai, mangwana hai, "
         "order kahan se, kahan se order, order dene ka tarika, website se order, pre-order, pre "
         "order, process to reserve, reserve a table, reserve, reservation, how to reserve, how "
         "can i reserve, make a reservation, how can i purchase, wanna order, wana order, take my "
         "order, admission ka tareeqa, admission, appointment leni, appointment chahiye, do i need "
         "an appointment, comment passer commande, passer commande, email the file, file email, "
         "file kahan bhejun, file kahan bhejni, file bhejun, apoitment, apoitment leni, what do i "
         "need to send, kya bhejna hoga, silwane ke liye, nuskha bhej, nuskha, ezay a7gez, a7gez, "
         "kaif a7jez, ezay, at6lob, al6reqa, hw do i order, hw to order, hw 2 order, hw can i "
         "order, kaise mangwaon, kaise mangwaun, kese mangwaun, kaise mangwaen, kifach ndir "
         "commande, ndir commande, kifach ncommandi, order through, order de doon, order de dun, "
         "call kar ke order, ya message pe, el 5atawat, shu lazem a3mel, lazem a3mel, n3mel "
         "commande, kifach n3mel, appointment lena, kaise milega, send you a list, send you the "
         "list, list bhej dun, form fill, direct message karun, slot reserve, appointment lene ka, "
         "lene ka kya tareeqa, step by step, banwane ka tareeqa, list bhejni hai, yahin bhej dun, "
         "form bharna, fill any form, fill a form, a3ml order, appointment ka tareeqa, steps to "
         "schedule, slot book, slot 3al whatsapp, a7jez slot, tari2a lal 7ajz, time lene ka "
         "tareeqa, order kaise dun, order kaise doon, how do i proceed, how to proceed, how can i "
         "proceed, what do i do now, ready to buy, what's the process, whats the process, is there "
         "a form, do i message here, ab kya karna hai, ab kya karun, ab kya karu, aage kya karun, "
         "process samjha, process bata, poora process, schedule karne ka tareeqa, idhar message "
         "karun, yahan message karun, message karun ya, kif a6lob, kif atlob, kif ba3mel order, "
         "keef atlob, kif a3mel order, ndir talab, order ka tarika, order karne ka tarika, yahin "
         "pe likh dun, yahan likh dun, order likh dun, comment commander, what do you need from "
         "me, kya kya bhejna, send my address and, address aur list, proper way, the proper way, "
         "a7jez, keef a7jez, kif a7jez, wesh asawi, abi atlob, nkomandi, kifesh nkomandi, kifach "
         "nkomandi, shlon a6lub, a6lub, shlon atlub, chat se appointment, is chat se, whatsapp pe "
         "hi order, order ho jata, seedha order, order hota hai, order ka tareeka, ka tareeka, ka "
         "tarika, send a list, list yahan bhej, app hai ya, aap ke paas app, website se ya, "
         "website walla, rendez-vous, appointment kaise milegi, appointment kaise milega, "
         "appointment kaise, order dene ka tareeqa, kese kharidun, kaise kharidun, reservation "
         "kaise, kya bhejun, kya bhejoon, kya details bhejun, order ho jayega, order ho jaega, "
         "book ho jayegi, book ho jayega, pehle time lena, appointment lena padta, what do i send, "
         "what details do i send, do i need to book first, need to book first",
         "آرڈر کیسے کروں, کیسے آرڈر, آرڈر کرنا, آرڈر دینا, بکنگ, بکنگ کیسے, منگوانا, منگواؤں, "
         "خریدنا, خریدوں, آرڈر کیسے کریں, آرڈر کیسے کرنا, آڈر کیسے, آرڈر کیسے پلیس, آرڈر کا طریقہ, "
         "منگوانے کا طریقہ, آرڈر کرنے کا طریقہ, آن لائن آرڈر, واٹس ایپ پر آرڈر, کیسے منگوا, کیسے "
         "خرید, طریقہ کار, آرڈر کا پروسیس, آرڈر کیسے ہوتا, رجسٹر, سائن اپ, اکاؤنٹ بنانا, ایپ ڈاؤن "
         "لوڈ, ڈاؤن لوڈ, آرڈر فارم, کارٹ, فون پر آرڈر, کال پر آرڈر, یہاں آرڈر, کیا تفصیلات, "
         "تفصیلات چاہئیں, داخلہ کیسے, اپوائنٹمنٹ کیسے, کیسے بک, آرڈر کیسے لگتا, چیٹ پر آرڈر, پہلی "
         "بار آرڈر, خریدنے کا طریقہ, کیسے لوں, جوائن کرنا, جوائن کیسے, کیا پروسیس, منگانے کا "
         "طریقہ, کہاں لکھواؤں, لکھواؤں, منگوانی ہے, منگوانا ہے, ویب سائٹ سے آرڈر, آرڈر کے لیے کیا "
         "بھیجوں, بک کرنا ہے, کیا کرنا ہوگا, لینا ہے کیا کرنا, داخلے کا طریقہ, داخلہ, اپائنٹمنٹ "
         "لینی, اپائنٹمنٹ چاہیے, بک کروانا ہے, اپوئنٹمنٹ, نسخہ بھیج, کیا بھیجنا ہو گا, جوائن کرنے "
         "کا, بک کرنے کا طریقہ, لسٹ بھیج دوں, قدم بہ قدم, فارم بھرنا, اپائنٹمنٹ لینے کا, لسٹ "
         "بھیجنی ہے, یہیں بھیج دوں, بنوانے کا طریقہ, اپوائنٹمنٹ کا طریقہ, سلاٹ بک, وقت لینے کا "
         "طریقہ, آرڈر کیسے, آرڈر کیسے دوں, اب کیا کرنا ہے, اب کیا کروں, آگے کیا کروں, کیسے آگے "
         "بڑھیں, یہاں پیغام کروں, طے کرنے کا طریقہ, آرڈر دینے آنا, یہیں ہو جائے گا, دینے کا طریقہ, "
         "آرڈر دینے کا طریقہ, وقت لینا ہو, وقت لینا ہے, لسٹ یہاں بھیج, ایپ ہے یا, طریقہ نہیں پتا, "
         "اپائنٹمنٹ کیسے, ریزرویشن, ریزرویشن کیسے, آرڈر بک, کیا بھیجوں, کیا تفصیل بھیجوں, کون سی "
         "تفصیل بھیجوں, آرڈر ہو جائے گا, آرڈر ہو جائے گی, بک ہو جائے گی, بک ہو جائے گا, بک ہو سکتی "
         "ہے, پہلے وقت لینا, وقت لینا پڑتا, وقت کیسے لیتے, وقت کیسے لوں, واٹس ایپ پر ہوتا ہے, ویب "
         "سائٹ پر ہوتا ہے, یہاں لکھ دوں",
         "ऑर्डर कैसे करूं, कैसे ऑर्डर, ऑर्डर करना, ऑर्डर देना, बुकिंग, बुकिंग कैसे, मंगवाना, मंगवाऊं, खरीदना, खरीदूं, "
         "ऑर्डर कैसे करें, ऑर्डर कैसे करना, ऑर्डर कैसे प्लेस, ऑर्डर का तरीका, ऑर्डर करने का तरीका, मँगवाने का तरीका, "
         "मंगवाने का तरीका, ऑनलाइन ऑर्डर, व्हाट्सएप पर ऑर्डर, कैसे मँगवा, कैसे मंगवा, कैसे खरीद, आर्डर कैसे, ऑर्डर "
         "का प्रोसेस, ऑर्डर कैसे होता, प्रोसेस क्या, साइन अप, लॉगिन, रजिस्टर, ऐप डाउनलोड, डाउनलोड, ऑर्डर "
         "फॉर्म, चेकआउट, कार्ट, एडमिशन कैसे, अपॉइंटमेंट कैसे, कैसे बुक, फोन करके ऑर्डर, ऑर्डर लिखवा, यहीं से ऑर्डर, "
         "ऑर्डर ले लोगे, कैसे लगाऊं, कैसे मंगाऊं, कैसे मंगा, क्या करना होगा, ऑर्डर की प्रक्रिया, आर्डर की प्रक्रिया, "
         "खरीदने का तरीका, कैसे लूँ, कैसे लूं, क्या प्रोसेस, जॉइन करना, जॉइन कैसे, ऑर्डर हो जाता, मँगाने का तरीका, "
         "मंगाने का तरीका, बुक करना है, प्रोसेस समझा, प्रक्रिया, मंगवानी है, मंगवाना है, ऑर्डर करने का प्रोसेस, ऐप "
         "से ऑर्डर, ऑर्डर के लिए क्या भेजूँ, अपॉइंटमेंट लेनी, अपॉइंटमेंट चाहिए, पर्ची भेजकर, जॉइन करने का, बुक करने का "
         "तरीका, लिस्ट भेज दूँ, लिस्ट भेज दूं, स्टेप बाय स्टेप, फॉर्म भरना, अपॉइंटमेंट लेने का, अपोइंटमेंट लेना, अपॉइंटमेंट "
         "लेना, स्लॉट बुक, टाइम लेने का, ऑर्डर कैसे, ऑर्डर कैसे दूँ, ऑर्डर कैसे दूं, अब क्या करना है, आगे क्या करूँ, कैसे आगे "
         "बढ़ें, यहाँ मैसेज करूँ, ऑर्डर देने आना, यहीं हो जाएगा, देने का तरीका, ऑर्डर देने का तरीका, क्या प्रोसेस है, "
         "स्लॉट लेना, ऑर्डर देने का प्रोसेस, विज़िट बुक करनी, फ़ोन पर ऑर्डर लेते, फोन पर ऑर्डर लेते, यहाँ ऑर्डर दूँ, "
         "का स्लॉट चाहिए, लिस्ट यहाँ भेज, ऐप है या, रिज़र्वेशन, रिजर्वेशन, अपॉइंटमेंट कैसे, ऑर्डर बुक, क्या भेजूं, क्या "
         "भेजूँ, क्या डिटेल भेजूं, ऑर्डर हो जाएगा, बुक हो जाएगी, बुक हो जाएगा, पहले टाइम लेना, पहले अपॉइंटमेंट लेना, "
         "अपॉइंटमेंट लेना पड़ता, यहाँ लिख दूं, यहां लिख दूं",
         "اطلب, احجز, كيف اطلب, طريقة الطلب, ابي اطلب, ابغى اطلب, اسوي طلب, الطلب كيف, كيف الطلب, "
         "خطوات الطلب, طريقة الحجز, اشتري, كيف أطلب, كيف اطلب منكم, طريقة الشراء, كيف اشتري, كيف "
         "أشتري, أبي أطلب, أبغى أطلب, اطلب اونلاين, الطلب اونلاين, ازاي اطلب, إزاي أطلب, ازاي "
         "اشتري, شلون اطلب, خطوات الشراء, الطريقة للطلب, طريقة الطلب ايش, أعمل أوردر, اعمل اوردر, "
         "إزاي أعمل, ازاي اعمل, من الموقع, الطلب من الموقع, كيف بشتري, بشتري, اعمل ايه, بتاخدوا "
         "طلبات, تاخدوا طلبات, كيفاش نطلب, اسجل, التسجيل, بدون حساب, اسوي حساب, السلة, للسلة, انزل "
         "التطبيق, احجز موعد, كيف احجز, اطلبه, اطلب بالتليفون, أحط الأوردر, احط الاوردر, أحط "
         "الطلب, احط الطلب, إيه الخطوات, ايه الخطوات, الخطوات, أشترك, اشترك, وش أسوي, وش اسوي, ايش "
         "اسوي, إيش أسوي, شو لازم اعمل, شو بعمل, طريقة حجز, نعمل كوموند, كوموند, كيفاش نسجل, نسجل, "
         "ناخد موعد, ناخذ موعد, تطبيق أو موقع للطلب, موقع للطلب, تطبيق للطلب, عشان تفصلون, تفصلون, "
         "تجهزونها, كيف نحجز, نحجز, أرسل الوصفة, الوصفة وأطلب, طريقة طلب, كيف الطريقة, الحجز ازاي, "
         "ازاي, كيف نطلب, اسجل في الموقع, الطلب عن طريق, عن طريق الواتساب, اطلب عن طريق, وين اطلب, "
         "من وين اطلب, فين اطلب, منين اطلب, وش الطريقة, شو الطريقة, ارسل القائمة هنا, ارسلها هنا, "
         "أرسل لكم القائمة, ارسل لكم القائمة, وتجهزونها, أعبي نموذج, اعبي نموذج, الحجز أونلاين, "
         "الحجز اونلاين, خطوات حجز, خطوات الحجز, ابي موعد, أبي موعد, ابغى موعد, أبغى موعد, إبعتلك "
         "الليستة, ابعتلك الليستة, خطوات تقديم, خطوات تقديم الطلب, كيف أؤكد الطلب, كيف اؤكد الطلب, "
         "شو الخطوة الجاي, الخطوة الجاية, الخطوة التالية, كيف بحجز, كيف احجز موعد, كيف أحجز موعد, "
         "نكوموندي, عن طريق الواتس, بالتلفون ولا بالواتساب, بالواتساب ولا بالتلفون, أوردرات, "
         "اوردرات, آلية الحجز, الإجراءات, الاجراءات, الطلب عبر الواتساب, اطلب عبر الواتساب, الطلب "
         "عبر, بطلب كيف, كيفاش ندير الطلب, تعرف الطريقة, خطوة خطوة, عندكم تطبيق, استمارة, كيف "
         "بطلب, كيف بدي اطلب, كيف أقدم الطلب, كيف اقدم الطلب, يتم الشراء, طريقة الشراء, كيف أشتري, "
         "كيف اشتري, رابط الطلب, طلب اونلاين, طلب أونلاين, كيف آخذ موعد, كيف اخذ موعد, ندير "
         "الكوموند, كيفاش ندير, kif otlob, kif b2dar otlob, kif fini otlob, kef a6lob, keef "
         "ashtari, 3ayez atlob, bde otlob, bade otlob, bedi otlob, ncommandi, kifash ncommandi, "
         "tare2et el talab, tari2et el talab, kif ba3mel talab, طريقة الأوردر, طريقة الاوردر, "
         "الأوردر ازاي, الاوردر ازاي, اعمل اوردر ازاي"},
        {"🚚", "ti_delivery", "ta_delivery",
         "delivery, deliver, home delivery, delivery charges, delivery charge, delivery fee, "
         "delivery cost, free delivery, delivery area, delivery areas, areas, shipping, delivry, "
         "delivary, dilevery, delivery ke paise, delivery kitne, delivery ka kitna, ghar tak, ghar "
         "pe delivery, delivery fees, delivery price, delivery rate, delivery charjes, delivery ka "
         "kiraya, deliver to, delivery to, ship to, shipping to, courier, tcs, leopard, delivery "
         "milegi, delivery hoti, delivery available, delivery service, deliver karte, outside "
         "city, other city, shehar se bahar, delivery charges kitne, charges kitne, rider charges, "
         "rider ke charges, shipping charges, shipping cost, shipping fee, courier charges, free "
         "shipping, send it home, send orders home, send the order home, send to my home, send it "
         "to my, send the order to, deliver to "
         "my, ghar pe bhej, ghar bhej, ghar par bhej, ghar tak bhej, doosre shehar, dusre shehar, "
         "rider fee, rider ki fee, rider ke paise, rider charge, ship all over, all over pakistan, "
         "deliver all over, mohalle mein aata, rider aata, ghar baithe, twasloon, twaslon, "
         "btwasloon, twasilo, pohncha dein, pahuncha dein, pohncha denge, office pohncha, office "
         "deliver, rider bhejte, bhejte ho, bahar mulk, dusre mulk, abroad, ship abroad, "
         "nationwide, ship nationwide, international shipping, other country, other countries, "
         "sent to my home, be sent to, internationally, ship internationally, pickup only, only "
         "pickup, pickup hi, takeaway only, only takeaway, cover my area, area cover, cover hota, "
         "how much extra, delivery ke extra, bhej bhi dete, bhej dete, bhejwa, bhijwa, ghar pe "
         "mil, tak aata, dc kitna, upar free, above how much, free above, shipping kitna, bhejne "
         "ka, courier kharcha, delivery kharcha, ordering from, bhejte hain, bhi bhejte, free "
         "delivery kab, order bhej doge, order bhej denge, order bhijwa doge, saman bhej doge, "
         "samaan bhej doge, rider jata, rider jaata, rider bhej, rider bhejo, bt wasslo, "
         "bitwasslo, twasslo, btwaslo, 3al bet, twaslo, can you ship, do you ship, you ship, wahan "
         "aate, udhar aate, wahan aata, ghr pe bhj, ghr bhej, to my home, to my house, deliver to "
         "my home, home pe bhej, ghar pohancha, ghar pahuncha, pohncha doge, pahuncha doge, "
         "tewsalon, btwasslo, btwasel, ghar pe mangwa, ghar mangwa, ghar par mangwa, ghr pe "
         "mangwa, ghar pe samaan bhej, ghar pe saman bhej, ghar par samaan bhej, ghar par saman "
         "bhej, alag se kitne paise, rider ko kitne paise, alag se paise, rider ko alag se, riders "
         "who go, rider go to, rider come to, ur rider come, your rider come, send my medicines "
         "home, send medicines home, medicines home, send home, ghar pe chahiye, rider ke kitne "
         "paise, tak bhej do ge, tak bhej doge, tak bhejoge, upar ka order, se upar ka order, cant "
         "come to the shop, can't come to the shop, cannot come to the shop, deliver ho jaegi, "
         "deliver ho jayegi, ghar aa ke, ghar aa kar, ghar pe service, ghar par service, home "
         "service, home visit, home tuition, come to our house, come to my house, send someone "
         "home, sample collection, home sample, ghar se pick, pick kar lo, pickup and drop, pick "
         "and drop, pick up and drop, vous livrez, livrez, livraison, tawsil, 3andkom tawsil, with "
         "a rider, rider se, wapis bhej do ge, visit fees, visit fee, home visit fee, combien la "
         "livraison, frais de livraison, ghar pe deliver, drop it at, drop it at my house, at my "
         "house, rider separately, pay the rider separately, charges for express, extra charges "
         "for, pe deliver ho jayega, tawsloon, have riders, have a rider, rider hai, riders, ghr "
         "tak, ghar tak dete, bhej do ge ghar, ghar se kapre, ghar se sample, sample lete, kapre "
         "utha, utha lete, shipping for, how much is shipping, bhejne ke kitne, kitne extra, "
         "pickup from home, rusoom shi7n, shi7n, lel bait, delivery lel bait, pahuncha sakte, "
         "wahan pohncha, pure pakistan, poore pakistan, alag paise, pickup drop free, pick and "
         "drop free, pickup free, pick drop free, dlvry chrg, dlvry charges, dlvry charge, del "
         "charges, delivery chrg, dlvry fee, delivery free, dlvry free, charges, charge, tak ka "
         "kiraya, tak ke kiraye, tak kiraya, rider ka kiraya, rider kiraya, kiraya, extra charge, "
         "extra charges, kitne dene, delivery ke kitne, ghar mangwana, ghar pe mangwana, ghar "
         "aayega, ghar aaye ga, pohancha de, pohncha de, drop it home, order ghar aayega, order "
         "ghar aaye ga, order ghar aa jayega, send a driver, betwasalo, katlivriw, katwasslo, "
         "livraison l, el mandoob ya5od, tewaslo, parcel jata hai, tak parcel jata, ship karte, "
         "cover karte ho, cover karte, parcel bhej sakte, counter pickup, sirf pickup, cost to "
         "send, send to another city, el tawseel bkam, tawseel bkam, tak kitna loge, bhej do gy, "
         "bhej do ge, extra kitne, extra kitna, extra kam, wapas de jayen, rider ke kitne, add for "
         "delivery, how much will you add, ghar pe de jate, ghar de jate, ghar par de jate, drop "
         "at home, home drop, ghar chhor, ghar chod, online mangwa, visiting charge, visiting "
         "charges, visit charge, visit charges, visiting fee, free ya paid, free hai ya paid, muft "
         "bhej, order pe free, order par free, ghar aa sakte, ghar aa sakta, ghar aa sakti, ghar "
         "aata, ghar aate, ghar visit, ghar se pickup, ghar se le lete, ghar se utha, ghar par ho "
         "sakta, ghar pe ho sakta, pick n drop, yiji el bait, yigi el bait, yeji lbait, pick up my "
         "car from home, aane ka kitna, ghar aane ka, aane jane ka, for coming home, se pick kar, "
         "office se pick, bring it over, bring our order over, come to the house, reach here, will "
         "you reach, come this far, this far, without coming in, send it to her house, de jaoge, "
         "wahan de, itni door aa, yahan tak aa, baghair aaye, pohcha sakte, jaata hai banda, chhor "
         "jaoge, mein bhi dete ho, doorstep service, on top for, how much on top, for bringing it, "
         "pay the rider anything, rider anything extra, ghar bhejan, ghar bhejne ke, door ke "
         "hisab, distance ke hisab, same rate hai ya, mein dete ho, me dete ho, mein dete hain, "
         "mai dete ho, ghar pohanch jaye, ghar pe de jao, door step delivery, doorstep delivery, "
         "delivery dete, much does the rider take, rider kitna leta, "
         "rider kitne leta, tak free hai, km "
         "tak free, bahar bhi aate, ke bahar bhi aate, ghar aa k, delivery mehngi, send stuff, to "
         "my flat, ghar pe de ja, tak aate ho, courier karte, katwslo, khedmet el beit, twasloun, "
         "how much if you send, how much to send, bhejo to kitna, bhejen to kitna, mein aate ho, "
         "tak aate, aa jaoge, aajaoge, bhijwaoge, within your area, ghar bhijwane, dont deliver "
         "to, you dont deliver, u dont deliver, don't deliver to, you don't deliver, u don't "
         "deliver, come to my location, come to our location, meri location pe aa, meri location "
         "par aa, location pe aa sakta, location par aa sakta",
         "ڈیلیوری, ڈلیوری, ہوم ڈیلیوری, گھر منگوا, ڈیلیوری چارجز, ڈیلیوری چارج, ڈیلیوری فیس, "
         "ڈیلیوری کے پیسے, مفت ڈیلیوری, ڈیلیوری فری, ڈیلیوری کا خرچہ, ڈیلیوری کا کرایہ, ڈیلیوری کا "
         "ریٹ, ڈیلیوری کتنے, گھر تک, ڈیلیوری کرتے, ڈیلیوری ہوتی, ڈیلیوری ملے, ڈیلیوری دیتے, بھیجتے "
         "ہیں, کوریئر, کورئیر, ٹی سی ایس, شپنگ, شپنگ چارجز, چارجز, چارجز کتنے, رائیڈر کے چارجز, "
         "شہر سے باہر, دوسرے شہر, گھر پر منگوا, گھر بھیج, گھر پر بھیج, گھر پہ بھیج, رائیڈر کے "
         "پیسے, رائیڈر کی فیس, گھر بیٹھے, گھر بیٹھے منگوا, رائیڈر آتا, پہنچا دیں, دفتر پہنچا, "
         "پہنچا دیں گے, آفس پہنچا, بیرون ملک, باہر ملک, دوسرے ملک, بھجوا, گھر بھجوا, بھیج دیتے, "
         "بھیج بھی دیتے, خود لینے, کور ہوتا, علاقہ کور, تک آتا, اوپر فری, فری ڈیلیوری, کتنا اضافی, "
         "اضافی لگے, بھیجنے کا, کتنا چارج, فری ڈیلیوری کب, گھر پر مل, گھر پہنچا, تک سامان پہنچا, "
         "پہنچا سکتے, پہنچا دو گے, گھر پر سامان بھیج, رائیڈر کو کتنے پیسے, ترسیل کے اخراجات, پارسل "
         "جا سکتا, پارسل بھیج سکتے, پارسل بھیجتے, پارسل جاتا, بھیجنے کے کتنے, ترسیل کی فیس, ترسیل, "
         "گھر آ کر, گھر آ کے, گھر پر سروس, گھر سے اٹھا, یہاں آتے ہیں, میرا ایریا, پک اینڈ ڈراپ, "
         "وزٹ فیس, ڈیلیوری کے اضافی, ہوم سروس کے اضافی, ہوم سروس, کوریر کرتے, رائڈر ہے, رائیڈر ہے, "
         "گھر سے نمونہ, نمونہ لیتے, تحفہ بھیجنا, پہنچانے کا خرچہ, فی کلومیٹر, پورے پاکستان, "
         "پاکستان بھر, ڈیلیور ہوگا, ڈیلیور ہو, الگ سے پیسے, الگ پیسے, ڈلیوری فری, تک کا کرایہ, "
         "رائیڈر کا "
         "کرایہ, کرایہ, کتنے دینے, ڈیلیوری کے کتنے, گھر منگوانا, گھر آئے گا, آرڈر گھر آئے گا, تک "
         "بھیج دو گے, بھیج دو گے, آپ بھیج دیں گے, پھر بھی فیس, فیس لگے گی, آرڈر پر بھی چارج, تک "
         "آتے ہیں, آپ کا رائیڈر, تک کتنا لیں گے, واپس دے جائیں, رائیڈر کے کتنے, اضافی کتنے, گھر پر "
         "دے جاتے, گھر چھوڑ, آن لائن منگوا, وزٹنگ چارج, وزٹ چارج, فری یا پیڈ, مفت بھیج, آرڈر پر "
         "فری, گھر آ سکتے, گھر آسکتے, گھر آسکتا, گھر آ سکتا, گھر آتے, گھر آکر, گھر سے لے لیتے, گھر "
         "پر ہو سکتا, گھر آنے کا, آنے کا کتنا, گھر سے اٹھاتے, دفتر سے اٹھا, یہاں تک آ جائیں گے, "
         "اتنی دور آ, بغیر آئے, دے جائیں گے, وہاں دے, سب علاقوں میں, گھر آتا ہے, میں بھی دیتے, الگ "
         "سے کچھ دینا, فاصلے کے حساب, ہر علاقے کا, گھر آنے کی فیس, میں دیتے ہو, میں دیتے ہیں, گھر "
         "پر دے جائے, اپنے رائیڈر, ڈی سی, بھیجیں تو کتنا, میں آتے ہو, تک آتے, آ جاؤ گے, تک "
         "پہنچاتے, گھر منگوانے, ڈیلیور کرتے, ڈیلیور کریں, ڈیلیور کر دیں, ڈیلیور کرو, ڈلیور کرتے, "
         "ڈلیور کریں, پہنچاتے ہیں, گھر پہنچاتے, تک آئیں گے, میری جگہ پر آ, جگہ پر آ, گیٹ تک, وہاں "
         "بھیج, علاقے میں آتے, ٹاؤن میں آتے, کالونی میں آتے, سیکٹر میں آتے, بھی آتے ہیں, ادھر آتے, "
         "ادھر بھی آتے, ایریا میں آتے",
         "डिलीवरी, डिलिवरी, होम डिलीवरी, डिलीवरी चार्ज, डिलीवरी चार्जेस, डिलीवरी फीस, डिलीवरी के पैसे, "
         "फ्री डिलीवरी, डिलीवरी शुल्क, डिलीवरी का खर्चा, डिलीवरी का रेट, डिलीवरी कितने, घर तक, डिलीवरी "
         "करते, डिलीवरी होती, डिलीवरी मिलेगी, डिलीवरी देते, कूरियर, कुरियर, शिपिंग, शिपिंग चार्ज, चार्ज, "
         "चार्ज कितने, चार्जेस, शहर के बाहर, दूसरे शहर, घर पर मंगवा, घर भेज, घर पे भेज, घर पर भेज, राइडर के पैसे, "
         "राइडर की फीस, पहुंचा देंगे, पहुँचा दोगे, पहुंचा दो, ऑफिस पहुंचा, घर मंगवा, मंगवा सकते, विदेश, दूसरे देश, "
         "भेजने के पैसे, भेजने के कितने, कितने पैसे लगेंगे, डिलीवर करते, डिलीवर, भेज दोगे, भेजते हो, पहुंचाते, पहुंचा सकते, "
         "घर बैठे, डिलीवरी एरिया, भिजवाना, भिजवा, डोर स्टेप, कितना लोगे, एक्स्ट्रा चार्ज, ऊपर फ्री, मुफ्त, भेजने "
         "का, खर्चा, शिपिंग जुड़ी, ऊपर से देना, कूरियर का पैसा, सर्विस वहाँ तक, वहाँ आते, वहां आते, शिप करते, शिप "
         "करोगे, घर पर मिल, घर पहुँचा, घर पहुंचा, पहुँचा सकते, घर पर सामान भेज, एरिया में आते, घर आकर, घर आ "
         "कर, घर आ सकता, घर से पिकअप, पिकअप कर, मेरा एरिया, यहाँ आते हो, पिक एंड ड्रॉप, विज़िट फीस, विजिट "
         "फीस, डिलीवरी के एक्स्ट्रा, होम सर्विस के एक्स्ट्रा, होम सर्विस, पार्सल भेज सकते, घर से सैंपल, सैंपल लेते, "
         "पिकअप और ड्रॉप, कैटरिंग पहुँचाने, प्रति किलोमीटर, अलग से पैसे, पिकअप ड्रॉप फ्री, पिकअप फ्री, डिलेवरी "
         "फ्री, डिलीवरी फ्री, डिलिवरी फ्री, तक का किराया, घर आएगा, कितने देने, ऑर्डर घर आएगा, तक कितना "
         "लोगे, फिर भी फीस, फीस लगेगी, वापस दे जाएंगे, अलग पैसे, घर पर दे जाते, घर छोड़, ऑनलाइन मंगा, घरपोच, "
         "विज़िटिंग चार्ज, विजिटिंग चार्ज, विज़िट चार्ज, फ्री या पेड, मुफ्त भेज, ऑर्डर पर फ्री, घर आ सकते, घर आ "
         "सकती, घर आते, घर से ले लेते, घर से ले जाते, घर पर हो सकता, घर आने का, यहाँ तक आ जाओगे, इतनी दूर आ, "
         "बिना आए, दे जाओगे, वहाँ दे, सब एरिया में, घर आता है, में भी देते, दूरी के हिसाब, हर एरिया का, घर आने "
         "की फीस, में देते हो, में देते हैं, एरिया में देते, ऑफिस में मँगवा, के बाहर भी आते, एक्सप्रेस के एक्स्ट्रा, एक्स्ट्रा "
         "कितने, घर पे दे जाएगा, अपने राइडर, में आते हो, तक आते, आ जाओगे, तक पहुँचाते, तक पहुंचाते",
         "توصيل, التوصيل, توصلون, توصل, يوصل, يوصل البيت, دليفري, الدليفري, رسوم التوصيل, سعر "
         "التوصيل, تكلفة التوصيل, التوصيل مجاني, توصيل مجاني, اجرة التوصيل, قيمة التوصيل, مناطق "
         "التوصيل, التوصيل بكم, كم التوصيل, توصلوا, بتوصلوا, فيه توصيل, في توصيل, عندكم توصيل, "
         "ترسلون, ترسلوا, شحن, الشحن, الشحن بكم, رسوم الشحن, سعر الشحن, تكلفة الشحن, المندوب بكم, "
         "توصيل للبيت, خارج المدينة, ديليفري, tawseel, twseel, btwasslo, بتبعتوا, تبعتوا, على "
         "البيت, عالبيت, بتوصلو, توصلو, حق المندوب, حق التوصيل, على المشوار, المشوار بكم, بتشحنوا, "
         "تشحنوا, تشحنون, للمحافظات, دولي, شحن دولي, استلم بنفسي, اجي استلم, للبيت, التوصيل متوفر, "
         "كتوصلو, رسوم إضافية, رسوم اضافية, للتوصيل, بتوصلوا على البيت, توصلولي, بتوصلولي, لحد "
         "البيت, كلفة الديليفري, الديليفري بكام, الديليفري, أجرة المندوب, اجرة المندوب, كم أدفع "
         "للمندوب, كم ادفع للمندوب, المندوب ياخذ كم, ييجي البيت, يجي البيت, يجي للدار, للدار, "
         "تبعثو, تبعثوا, من البيت, بالبيت, زيارة منزلية, الزيارة المنزلية, الكشف المنزلي, "
         "الليفريزون, ليفريزون, مصاريف الشحن, فيه مندوب, فى دليفرى, دليفرى, فلوس زيادة على "
         "التوصيل, زيادة على التوصيل, كم زيادة, رسوم على الاستلام, زيادة على الخدمة المنزلية, على "
         "الكيلو, رسوم توصيل, عندكم مندوب, خدمة منزلية, الخدمة المنزلية, شركة شحن, ارامكس, سمسا, "
         "يتوصل, توصيل للمنزل, هتبعتوا, هتبعتوه, لكل السعودية, لكل المدن, تقدرون توصلون, تاخذ "
         "الثياب, وترجعها, الشحن مجاني, شحن بكم, ياخذ فلوس, حد يجيبلي, يجيبلي الحاجة, مجاني ولا "
         "بفلوس, مجاني ولا, تجي البيت, يجي للبيت, إلى المنزل, الى المنزل, للمنزل, تستلموا الطرد, "
         "رسوم الزيارة, رسوم زيارة, رسوم مواصلات, المندوب كم, استلام وتسليم, بييجي البيت, للمندوب "
         "شي زيادة, شي زيادة, الترحيل, الترحيل بكم, مناديب, لمكتبنا, تزيدون, كم الزيادة, توصلون "
         "حي, توصلون للدوام, دليڤري, ywaslo, btwslo, taw9eel, livriw, tlivriw, لين البيت, لباب "
         "البيت, يجيب الأغراض, يجيب الاغراض, خدمة منازل, خدمه منازل, خدمة المنازل, دلفري, للمدن, "
         "المدن الثانية, المدن التانية, المدن التانيه, tewasalo, tewasslo, twasalo, bitwasalo, "
         "btewasalo, tewaslo, للخدمة المنزلية, للزيارة المنزلية, سعر الزيارة, tewsalo, twsalo, "
         "btewsalo, lel beit, lal beit, تكلفة الزيارة, الزيارة بكم, زيارة الفني, زيارة الكهربائي, "
         "زيارة السباك"},
        {"⏱️", "ti_time", "ta_time",
         "delivery time, how long, how long for, how much time, kitne din, same day, next day, kal "
         "tak, kab tak mil, jaldi mil, how soon, how fast, how quickly, eta, kitna time, kitni "
         "der, kitna waqt, kab tak aayega, kab tak ayega, kab tak aa, kab aayega, kab milega, kab "
         "pohnch, kab pahunch, delivery kab, delivery ka time, delivery ka waqt, delivery mein "
         "der, time kitna, order kab, when will my order, where is my order, when will you "
         "deliver, how many minutes, kitne minute, kitni jaldi, kitni dair, kab aaye, kab hogi, "
         "kab tak pohnchega, kitna lagay, intezar, when will it, delivery timing, deleviry time, "
         "how many days, how many hours, kitne dino, kitne ghante, today delivery, aaj delivery, "
         "by tonight, deliver tonight, aaj raat tak, when will i get, when will i receive, when "
         "will it arrive, when will it reach, will it arrive, kab tak milega, kab milay ga, kab "
         "pohanch, kab tak pohanch, jaldi milega, fast delivery, express delivery, quick delivery, "
         "when can you deliver, time lagega, kitna time lagega, kitna time lagta, din lagte, din "
         "lagenge, kab tak pohnche, kab tak pohanche, kab tak pahunche, kab tak aaye, kab tak "
         "aaega, kitne roz, kitne din mein, estimated time, estimated delivery, delivery duration, "
         "delivery time kya, delivery time kya hai, delivery ka time kya, how many days will, how "
         "long will, how long does, how long it take, when will the rider, when will rider, rider "
         "kab, kab tak deliver, by when, receive it, get it today, today mil, aaj mil, aaj hi mil, "
         "kitne roz mein, kab tak aye, before the weekend, weekend se pehle, ek ghante mein, "
         "within an hour, in one hour, order reach, will the order reach, will my order reach, "
         "order will reach, "
         "reach me, delivered today, be delivered today, will you deliver it, wen will, shaam tak, "
         "shaam tak deliver, kam youm, kam yom, kam yoom, byakhod, beyakhod, kitne time mein, "
         "kitne time me, before iftar, iftar se pehle, kam yakhid, kam yakhod, kab deliver, "
         "deliver kab, kab deliver hoga, kab deliver hogi, kab deliver karenge, days or more, se "
         "pehle mil, pehle mil jayega, before saturday, before friday, before sunday, by saturday, "
         "by friday, by tomorrow, ghanta lagega, ghante lagenge, aadha ghanta, dispatch, dispatch "
         "kab, get it by, will i get it, when will my, parcel reach, my parcel, reach by, arrive "
         "by, working days, does it take, take to deliver, today or tomorrow, take to reach, after "
         "ordering, how many mins, many mins, kitne mins, will it come, more days, how many more, "
         "should i wait, delivered within, deliver within, parso tak, parson tak, subah mil, pehle "
         "pohanch, pohanch jaye, baje tak aa, bje tak aa, jaldi bhej, ghante mein, hywsal, yewsal, "
         "same day delivery, next day delivery, bya5od, kb tk hogi, kb tk milega, kb tk aayega, "
         "kab tk hogi, kb tak hogi, kb milega, order kb tk, order kab tk, kb aayega, kb ayega, kb "
         "pohnchega, kitny ghanty, ghanty, ghante lagen, ghanty lagen, expect the delivery, tak "
         "mil jaye, tak mil jaye ga, tak mil jayega, tak mil jaega, tak mil jayegi, tak mil jaye "
         "gi, me aa sakta, mein aa sakta, ghante me aa, ghante mein aa, tak pohanch, tak pahunch "
         "jaye, 2adesh byekhod, adesh byekhod, 2adeh byakhod, ade eh byakhod, time batao delivery, "
         "delivery ka time batao, delivery time batao, will rider reach, rider reach, what time "
         "will rider, what time will it reach, will it reach, when is it coming, is it coming, "
         "order status, my order status, mins delivery, min delivery, minutes delivery, or longer, "
         "kab deliver ho ga, deliver kab hoga, pehle deliver ho, deliver ho jaega, how much "
         "longer, how long more, by what time will, what time will my, will my order come, order "
         "come by, delivery coming, delivery date, expected delivery, should i expect, expect it, "
         "get delivered, kitna tym, kitna tyme, tym lagega, din mein aa, din me aa, dino mein aa, "
         "mata yosal, yosal talabi, kal subah tak, kb tak pohnche, pohnche ga, pohnch jaye ga, "
         "pohnch jayega, pohncha sakte, receive ho jaye, receive ho jayega, agle din delivery, is "
         "delivery within, delivery within, deliver it by, get here by, deliver it by then, "
         "deliver by then, there by then, tab tak aa jaye, tab tak aa jayega, tab tak pohnch, "
         "wapis milen ge, kab tak wapis, kinne din, lag jande, time pe mil jaye, time pe mil "
         "jayega, subah mil jayega, delivered back, hayewsal, ch7al men nhar, combien de jours, "
         "eta for delivery, eta for, delivered before, be delivered before, how many working days, "
         "courier take, time pe aa jayega, time pe aa jaye, kayakhod, kaya5od, kayakhd, delivery "
         "in 30, in 30 min, in 20 min, in 45 min, 30 min, within 30, tiem, lagta hai delivery, "
         "deliverry time, delivry time, delvery time, same-day, same-day delivery, next-day, "
         "ghante ke andar, tak deliver ho jayega, tak order pohanch, order pohanch jayega, pohanch "
         "jayega, wapis kab tak, kab tak milenge, how quick, kitna wait, wait karna parega, kitny "
         "din, aj mil jaye, aaj mil jaye, aj mil jayega, aaj mil jayega, aaj hi aa jayega, kal "
         "subha mil, kal subah mil, minute mein ajaye, will they come today, come today, tym pe "
         "ajaye, yoosal, mata yoosal, yoosal alyom, byakhod ad eh, bya5od ad eh, ad eh, within 1 "
         "hour, within 2 hours, within one hour, when will the clothes, hw many days, hw fast, hw "
         "long, days to ship, days to deliver, days 2 deliver, when delivery arrive, when will "
         "delivery arrive, delivery arrive, kitne din lagenge, tak pohnch jayega, lwa9t, bach "
         "tleh9, bach yleh9, jaldi aa jayega, jaldi aa jaye ga, baje tak aye ga, baje tak aayega, "
         "baje tak ayega, kab tak mile ga, kab mile ga, tak mile ga, milne ki umeed, kab tak "
         "reach, reach karega, deliver today, delivered by, rider kab aayega, rider kab ayega, "
         "jaldi kab tak, nahi aya kab, nahi aaya kab, still not here when, aaj hi deliver, aaj hi "
         "deliver ho, today deliver ho, tak nahi aaya kab, tak nahi aya kab, mawsalsh, imta ywsal, "
         "ywsal, kam sa3a ya5od, ch7al d lwe9t, bach ywsal, when it'll arrive, when it will "
         "arrive, kam wa2t el tawseel, wa2t el tawseel, minute mein aa jayega, express option, kal "
         "morning tak, aaj hi bhej, kab receive hoga, receive hoga, pahunch jayega, dliverytime, "
         "hw many hrs, how many hrs, aj hi mil, when will they reach, will they reach, wapas kab "
         "milen, how many dayz, express or normal, when it will come, kab nikle, kitne dinan, "
         "dinan vich, pohncha dende, kitni dair aur, pehle pohncha, kab tak ghar, kab tak ready, "
         "kb tak ready, kab ready, report kab, aaj ayega ya kal, aaj aayega ya kal, se pehle aa "
         "jayega, kb hogi, kb hoga, kb milegi, can it come before, get it to me before, need the "
         "thing by, shipping time, kal aa jayega, time pe ayega, time pe aayega, se pehle chahiye, "
         "us se pehle, kinni der, der lagni, raat tak har haal, weekend pe zyada time, ch7al "
         "kayakhod, kayakhod tawsil, combien de temps, delai de livraison, délai de livraison, "
         "ghanton mein, subah tak aa, fauran bhej, foran bhej, tracking, ch7al dial, bach ywsel, "
         "kam sa3a, el yom wala bokra, yousal, kitne time, late hoti, take longer, takes longer, "
         "by lunch, dopehar tak, din mein aaye, shaam ko aaye, kab tak le aayega, le aayega, le "
         "ayega, delivery come in the evening, delivery in the evening or, hyewsal emta, ade2 "
         "bya5od, fastest kitna, kitne mint, mint mein pohnch, pohnchay ga, kab ayega mera, kab "
         "aayega mera, kitna der lagega, kitni der lagegi, 30 mins, within 24 hours, need it "
         "within, express shipping, dispatch today, aaj dispatch, dispatch kar doge, hope u r "
         "faster, arrive in time, din laga diye, aaj raat koi chance, pohnch jata, kab tak pahuch, "
         "pahuchega, time pe aane, khilal sa3a, byosal, kitne ghantay, ghantay lagte, ghantay "
         "lagenge, kitne ghantey, ghantay lagein ge, jaldi chahiye, jaldi chaiye, delivered in, "
         "dlvry tym, dlvry time, delivery tym, dlvry ka tym, delivery ka tym",
         "کتنی دیر, آرڈر کب, کب تک آئے گا, کب تک پہنچے, کتنا ٹائم, کتنا وقت, کتنے منٹ, کب تک آ, کب "
         "آئے, کب ملے گا, کب پہنچے, کب پہنچیں, ڈیلیوری کا وقت, ڈیلیوری کا ٹائم, ڈیلیوری ٹائم, "
         "ڈیلیوری کب, "
         "انتظار, کتنے دن, کتنے دنوں, کتنے گھنٹے, اسی دن, آج ہی, آج ڈیلیوری, کل تک, رات تک, جلدی "
         "مل, کب تک مل, کب ملے, کب تک پہنچے گا, کب پہنچے گا, کتنا ٹائم لگے, کتنا وقت لگے, ٹائم لگے "
         "گا, دن لگتے, دن لگیں, کتنے روز, ڈیلیوری ٹائم کیا, ڈیلیوری کا ٹائم کیا, کب تک ملے گا, "
         "رائیڈر کب, ایک گھنٹے میں, کتنی جلدی, ویک اینڈ سے پہلے, ڈلیوری کب, ڈلیوری کب ہوگی, کب تک "
         "پہنچا, افطار سے پہلے, افطاری سے پہلے, سے پہلے مل, ڈسپیچ, ملے گا کب, پرسوں تک, آج ملے, "
         "صبح مل, پہلے پہنچ, اگلے دن, ورکنگ ڈیز, گھنٹے میں, ملے گا یا کل, اگلے دن ڈیلیوری, تک پہنچ "
         "جائے, پہنچ جائے گا, پہنچ جائے گی, سیم ڈے, گھنٹے لگیں, بجے سے پہلے ڈیلیور, تک مل جائے, تک "
         "مل جائے گا, تک مل جائے گی, تک مل جاۓ گا, میں آ سکتا, ڈیلیوری کا ٹائم بتائیں, ایک ہی دن, "
         "ایک دن میں, آرڈر اسٹیٹس, کب ڈیلیور ہوگا, کب ڈیلیور, آدھا گھنٹہ لگے گا, گھنٹہ لگے گا, دن "
         "میں آ جائے, متوقع تاریخ, تاریخ ترسیل, آج مل جائے, صبح تک, بجے تک پہنچا, بجے تک پہنچا "
         "دیں, کب تک واپس, نیکسٹ ڈے, نیکسٹ ڈے ڈیلیوری, کب تک ڈیلیور, تک ڈیلیور ہو, دن میں آتے, "
         "ٹائم پر مل جائے, کب تک آۓ, گھنٹے کے اندر, کے اندر ڈیلیوری, ڈلیوری کا ٹایم, کتنے دن لگتے, "
         "آج مل جاۓ, شام تک مل, واپس کب ملیں, کب ملیں گے, تک پہنچ جائے گا, بجے تک آئے گا, کتنے بجے "
         "تک آئے گا, نہیں آیا کب, تک نہیں آیا کب, کب روانہ, کب نکلے, پہلے پہنچا, کب تک گھر, کب تک "
         "تیار, رپورٹ کب, آج آئے گا یا کل, سے پہلے آجائے, سے پہلے آ جائے, کل آ جائے گا, اس سے "
         "پہلے, سے پہلے دے, زیادہ وقت لگتا, ٹائم پر آئے گا, گھنٹوں میں, کتنے ٹائم, کتنے ٹائم میں, "
         "کتنے وقت میں, دیر سے ہوتی, دوپہر تک, دن میں آئے, شام کو آئے, کب تک لے آئے گا, لے آئے گا, "
         "اتنی جلدی, آج روانہ, دن لگا دیے, جلدی بھیجیں گے, آج رات کوئی چانس, ٹائم پر آ, جلدی "
         "چاہیے, ڈلیوری ٹائم, ڈلیوری کا ٹائم, ڈلیوری کا وقت, کتنے دنوں میں ڈیلیور, کتنے دن میں "
         "ڈیلیور, کتنے روز میں ڈیلیور, کتنے دن میں پہنچاتے, کتنے دنوں میں پہنچاتے, کتنے دن میں آتے",
         "कितना समय, ऑर्डर कब, कब तक आएगा, डिलीवरी टाइम, कब तक पहुंच, कब पहुँचेंगे, कब पहुंचेंगे, कितनी देर, "
         "कितना टाइम, कितना "
         "वक्त, कितने मिनट, कब तक आ, कब आएगा, कब मिलेगा, कब पहुंच, डिलीवरी का समय, डिलीवरी का टाइम, "
         "डिलीवरी कब, इंतज़ार, कितने दिन, कितने दिनों, कितने घंटे, उसी दिन, सेम डे, आज ही, आज डिलीवरी, कल "
         "तक, रात तक, जल्दी मिल, कब तक मिल, कब तक पहुँचेगा, कब पहुँचेगा, कितना टाइम लगेगा, कितना समय लगेगा, "
         "टाइम लगेगा, दिन लगते, दिन लगेंगे, कितने रोज़, डिलीवरी टाइम क्या, कब तक मिलेगा, राइडर कब, कितने दिन "
         "में, एक घंटे में, कितनी जल्दी, वीकेंड से पहले, डिलिवरी कब, डिलिवरी कब होगी, डिलीवरी कब होगी, इफ्तार "
         "से पहले, कितने टाइम में, से पहले मिल, डिस्पैच, मिलेगा कब, कब तक डिलीवर, बजे तक आ, घंटे में, मिनट में, "
         "हफ्ता लगेगा, और लगेगा, टाइम पर आ, तक पहुंच, सुबह तक आ, परसों तक, कितनी जल्दी पहुंचा, बजे तक आएगा, "
         "अगले दिन, घंटे लगेंगे, बजे से पहले डिलीवर, तक मिल जाएगा, तक मिल जाएगी, तक मिल जायेगा, में आ सकता, तक "
         "पहुँच जाएगा, डिलीवरी का टाइम बताओ, एक ही दिन, एक दिन में, ऑर्डर स्टेटस, कब डिलीवर होगा, कब "
         "डिलीवर, डिलीवर कब होगा, आधा घंटा लगेगा, घंटा लगेगा, दिन में आ जाएगा, दिन में आ, डिलीवरी डेट, "
         "एक्सपेक्टेड डिलीवरी, कब तक पहुंचेगा, सुबह तक, बजे तक पहुँचा, पहुँच जाएगा, पहुंच जाएगा, वर्किंग डेज़, वर्किंग "
         "डेज, कब तक वापस, वापस मिलेंगे, नेक्स्ट डे, सुबह मिल जाएगा, टाइम पर मिल जाएगा, से पहले डिलीवरी हो, "
         "पहले डिलीवरी हो जाएगी, टाइम पर मिल जाए, घंटे के अंदर, के अंदर डिलीवरी, डिलीवरी का टाईम, आज मिल "
         "जाएगा, शाम तक मिल, कितना वेट, वेट करना, वापस कब मिलेंगे, कब मिलेंगे, तक पहुंच जाएगा, कितने दिनों में, "
         "नहीं आया कब, तक नहीं आया कब, पहले पहुँचा, पहले पहुंचा, कब तक घर, कब तक तैयार, रिपोर्ट कब, आज आएगा "
         "या कल, से पहले आ जाएगा, से पहले आ जायेगा, कल आ जाएगा, उससे पहले, पहले दे जाओगे, टाइम पर आएगा, "
         "ज़्यादा टाइम लगता, कितने टाइम, कितने समय में, लेट होती, दोपहर तक, दिन में आएगी, शाम को आएगी, कब "
         "तक ले आएगा, ले आएगा, इतनी जल्दी, आज डिस्पैच, दिन लगा दिए, जल्दी भेजोगे, कोई चांस है, टाइम पे आ, घंटे "
         "भर में, कब ले पहुँची, जल्दी चाहिए, डिलिवरी टाइम, डिलिवरी का टाइम, डिलिवरी का समय, डिलिवरी टाइम "
         "क्या",
         "مدة التوصيل, كم الوقت, وقت التوصيل, كم ساعة, ساعة التوصيل, متى يوصل, كم ياخذ, كم يبي له, "
         "كم يبيله, كم يبي لها, كم يبغى له, كم يبغاله, كم دقيقة, "
         "كتاخد الليفريزون, كياخد الليفريزون, بتاخد قد ايه, تاخد قد ايه, كم يستغرق, متى بيوصل, كم "
         "المدة, متى يجي, سرعة التوصيل, سريع, كم تاخذون وقت, بعد كم, كم يحتاج, كم باقي, كم يوم, كم "
         "ساعة يوصل, بنفس اليوم, نفس اليوم, مستعجل, بسرعة, متى أستلم, متى استلم, متى يوصل الطلب, "
         "امتى يوصل, إمتى يوصل, امتى بيوصل, إمتى بيوصل, امتى هيوصل, مدة الشحن, الشحن كم يوم, كم "
         "يوم الشحن, يوصل اليوم, توصل اليوم, كم يوم يوصل, متى يوصلني, المندوب متى, متى المندوب, "
         "ياخد قد ايه, بياخد قد ايه, كام يوم, هيوصل امتى, يوصل امتى, الطلب هيوصل, قبل الويكند, "
         "بيوصل قبل, خلال ساعة, المدة, المدة المتوقعة, مدة الوصول, لوصول, مدة وصول, قديش بياخد, "
         "بياخد قد إيه, قبل المغرب, قبل العشاء, قبل الفطور, قبل الإفطار, قبل الافطار, تاني يوم, "
         "ثاني يوم, اليوم التالي, شحال ديال الوقت, ديال الوقت, يوصل الصبح, لسه كام يوم, خلال "
         "ساعتين, متى بتوصل, هتوصل, يوصلني قبل, بياخد وقت, لين يوصل, توصيل تاني يوم, توصيل ثاني "
         "يوم, بكم دقيقة, بكم ساعة, بكم يوم, في كم دقيقة, في كم يوم, خلال كم, بيوصل إمتى, بيوصل "
         "امتى, إيمتى بيوصل, ايمتى بيوصل, الأوردر هيوصل, الاوردر هيوصل, هيوصل, بيوصل, إمتى هيوصل, "
         "يوصل قبل, توصل قبل, يوم ولا يومين, ساعة ولا ساعتين, نص ساعة ولا, متى توصل, ومتى توصل, "
         "متى تطلع, امتى يوصلني, إمتى يوصلني, قبل الخميس, قبل الجمعة, قبل السبت, قبل الأحد, قبل "
         "الاحد, قبل الاثنين, قبل الإثنين, قبل الثلاثاء, قبل الأربعاء, قبل الاربعاء, امتى الطلب, "
         "امتى يجي, يجيلي, لازم استنى, كياخد, شحال كياخد, متى تشحنون, متى تشحنوا, امتى تشحنوا, "
         "هتاخد قد ايه, بيلحق يوصل, يلحق يوصل, قداش يلزم, يلزم باش توصل, ياخو, قداش ياخو, كام "
         "دقيقة, بياخد كام دقيقة, فوقاش يوصل, فوقاش توصل, توصل بالوقت, بالوقت, خلال نص ساعة, بعد "
         "قد إيه, بعد قد ايه, بمدة التوصيل, مدة التوصيل المتوقعة, توصل بكرة, توصيل في نفس اليوم, "
         "كم يوم عمل, يوم عمل, متى تجهز, متى ترجع, يوصل بعد كم, ياخذ كم وقت, كم وقت, يوصل بكره, كم "
         "يوم ياخذ, كم يوم بياخد, بياخد الشحن, خلال يومين, خلال يوم, خلال ساعه, خلال كم يوم, لين "
         "توصل, لحد ما يوصل, على ما يوصل, لين تجي, بكرة يوصل, بعد بكرة, بكره يوصل, بسرعة يوصل, قد "
         "ايش بسرعة, يوصلني, توصلني الخميس, لسه ما وصلت, ما وصلت, باقي كثير, المندوب طلع, شكد "
         "يطول, يطول التوصيل, وين وصل ومتى, توصلونه قبل, متى تخلص, متى يخلص, بيجي اليوم ولا بكرا, "
         "اليوم ولا بكرا, قداش ياخذ, قداش يطول, متى يجيني, ya5ith el tawseel, ya5od el tawseel, "
         "kam ya5od, byeta5ar, adesh byaakhod, sa3a wala yomen, هييجي الساعة كام, هيوصل الساعة "
         "كام, شوكت يوصل, إيمتى رح يوصل, ايمتى يوصل, لازم يوصل قبل, يوصل قبلها, يمديكم, اليوم ولا "
         "بكرة, اليوم ولا بكره, يجي بكرة, يجي بكره, يوصل الليلة, يوصل الليله, يوصل غدا, توصل "
         "الليلة, يجي غدا, بيتأخر, قديش بدو, بدو وقت, بيلحق, يكون عندي, يوصل ولا بكرة, وقتاش توصل, "
         "وقتاش يوصل, وقتاش تجي, وقتاش يجي, يشتي وقت, بيصل متين, متين يوصل, قدامه قد إيه, ترسلونه "
         "اليوم, انتو أسرع, توصل امتى, يوصل بالوقت, ba3d 2addesh, ba3d adesh, bya5od 2ad eh, adesh "
         "byeta5ar, emta yewsal, emta yousal, emta byousal, imta byousal, 2addesh byousal, wa9t el "
         "tawsil, wa9t tawsil, shal wa9t, kam da2i2a, kam de2i2a, كم يتأخر, كم بيتأخر, قديش "
         "بيتأخر, قديش رح يتأخر, كم راح يتأخر, شحال غادي ياخد, غادي ياخد, شحال د الوقت, kam wa2t, "
         "kam wa2et, متى يقدر يجي, متى بيجي, امتى ييجي, إمتى ييجي, ايمتى بيطلع, ايمتى يطلع, متى "
         "بيطلع المندوب, بيطلع المندوب, ساعة ولا أكثر, ساعة ولا اكثر, ساعة ولا أكتر, الساعة كم "
         "يوصل, يوصل الساعة كم, المندوب قريب, mandoub 2arib, el mandoub 2arib, متى يرجع, emta "
         "bywsal, emta byewsal, emta hywsal"},
        {"📅", "ti_advance", "ta_advance",
         "advance booking, book in advance, booking in advance, advance mein book, pehle se book, "
         "pehle se booking",
         "ایڈوانس بکنگ, پہلے سے بکنگ", "एडवांस बुकिंग, पहले से बुकिंग", "حجز مسبق, مسبق"},
        {"❌", "ti_cancel", "ta_cancel",
         "cancel, cancle, booking cancel, cancel booking, cancel my booking, booking badalni, "
         "booking kaise cancel, kaise cancel, order cancel kaise, cancel kaise, order edit, edit "
         "karna, cancel order, order cancel, cancel my order, change order, order change, change "
         "my order, modify order, edit order, edit my order, update my order, remove my order, "
         "stop my order, dont send, order badalna, badalni, radd, order rok, order khatam, order "
         "wapas, mat bhejna, how to cancel, cancel karna, cancel karni, cancel kar do, cancel "
         "krdo, cancel ho sakta, cancel kar sakte, cancellation, order cancel karna, booking "
         "cancel karni, galti se order, by mistake, order hatao, nahi chahiye, call off, call off "
         "my order, call it off, ki jagah, ke bajaye, ki bajaye, address change, change address, "
         "change the address, address badal, address badalna, change quantity, quantity change, "
         "quantity badal, change the delivery address, change delivery address, remove one of "
         "them, remove one, remove one item, remove item, remove from my order, hold my order, "
         "hold the order, don't dispatch, dont dispatch, don't send, change the colour, change the "
         "color, change the size, items to the order, items to my order, add to my order, modify "
         "my order, cancel it, don't deliver, dont deliver, cancel the booking, order se nikal, "
         "nikal dein, nikal do, aur add, add kr dein, add kar dein, deliver na karein, dispatch "
         "na, rok lein, kaise cancel hota, cancel hota hai, appointment cancel, alghi, membership "
         "khatam, membership cancel, membership band, khatam karni, khatam karna, a2lghy, alghy, "
         "2alghy, elghy, a3ayar, a3'ayar, aghayar, ghayer el order, ghayyer el order, bde ghayer, "
         "baddi ghayer, el8y, el8i, quantity kar do, reschedule, postpone, change my booking, "
         "change my appointment, change the time, time badal, shift kar do, shift kar dein, "
         "booking change, appointment change, tuition band karni, annuler, je veux annuler, wala "
         "time, baje kar do, aage kar sakte, din aage, postpone my booking, booking postpone, "
         "postpone ho sakti, postpone my, saturday pe kar, sunday pe kar, monday pe kar, friday pe "
         "kar, kal pe kar, agle hafte pe, reschedule my, reschedule my booking, booking khatam, "
         "hatado, hata do, booking agle hafte, agle hafte kr do, date badal, change the date, date "
         "change, booking ki date, shift ho sakti, modify my, modify, swap the, swap, badal sakte, "
         "tabdeeli, order mein tabdeeli, canasl, move my, another day, kisi aur din, date aage, "
         "aage kr do, shift kar sakte, time change ho sakta, booking canasl, booking cancle, order "
         "cancle, a8ayar el maw3ed, a8ayar, algi el talab, algi, nahi mangwana, ab nahi mangwana, "
         "nahi mangwani, nahi chahiye ab, ab nahi chahiye, cancl, cncl, cncel, cansel, canceel, "
         "cncl krdo, cancl plz, el3'i, al3'i, mat bhejiye, mat bhejo, na bhejein, hata dein, ek "
         "hata, booking radd, radd kar, cancel hoga, phir bhi cancel, elgho, elghih, elghi, "
         "nannuler, annuler la commande, telghi, tlghi, reservation khatam, dont want it anymore, "
         "don't want it anymore, i dont want it, agle mahine se band, booking cancal, cancal, drop "
         "the room booking, drop the booking, order kaise cancel, don't need the service, no "
         "longer need, don't need it anymore, dont need it anymore, free up the slot, don't "
         "process, dont process, drop the reservation, scrap the order, scrap my order, booked "
         "twice, zaroorat nahi rahi, zarurat nahi rahi, kisi aur ko de dein, khatam kar dein, "
         "khatam kar do, process mat karna, process mat karo, chhor rahe hain, nannuli, mansookh, "
         "mansukh, cancellation charges, cancellation charge, changed my mind, irada badal, order "
         "rehne do, rehne do, aage kar do, booking mansookh, order mansookh, appointment mansookh, "
         "mansookh kar, mansookh kardo, mansookh karna, mansookh kar den, laghi, bade laghi, bdi "
         "laghi, ghalti se order ho gaya, ghalti se book, alghooh, 2elghy, 2alghi, algy, al8y, "
         "tlghou, tilghou, kainsal, kensal, cancil, can sell kar, order can sell, can sell my "
         "order, scratch that, scrap the booking, scrap my booking, scrap tomorrow, pull out of, "
         "withdraw my, withdraw the booking, withdraw our, annul, annulled, take our name off, "
         "take "
         "my name off, peeche hatna, peechay hatna, piche hatna, item kam kar, cheez kam kar",
         "منسوخ, کینسل, بکنگ کینسل, بکنگ کیسے کینسل, کیسے کینسل, بکنگ بدلنی, آرڈر کینسل, کینسل "
         "کیسے, تبدیل, تبدیلی, بدلنا, بدلنی, چینج, آرڈر روک, آرڈر ختم, مت بھیجنا, واپس لے, کینسل "
         "کرنا, کینسل کرنی, کینسل کر دیں, منسوخ کرنی, منسوخ کر دیں, غلطی سے آرڈر, نہیں چاہیے, کی "
         "جگہ, کے بجائے, کی بجائے, ایڈریس بدل, پتا بدل, نکال دیں, سے نکال, شامل کر دیں, اور شامل, "
         "پتہ بدل, ڈیلیوری نہ کریں, روانہ نہ, بکنگ منسوخ, کینسل ہوتا, کینسل ہو جائے گا, کینسل ہو "
         "سکتا, کینسل کریں, ممبرشپ ختم, ممبرشپ کینسل, ختم کرنی, ختم کرنا, آرڈر رد, رد کر دیں, شفٹ "
         "کر دیں, والا ٹائم, بجے کر دیں, آگے کر سکتے, دن آگے, اگلے ہفتے کر, ہفتے کر سکتے, ہفتے پر "
         "کر, اتوار پر کر, پیر پر کر, جمعہ پر کر, کل پر کر, ہٹا دو, ہٹا دیں, تاریخ بدل, تاریخ "
         "تبدیل, شفٹ ہو سکتی, بکنگ ختم, تاریخ آگے, کسی اور دن, منتقل ہو سکتا, نہیں منگوانا, اب "
         "نہیں منگوانا, اب نہیں چاہیے, کینسل کرو, کینسل کردو, کینسل کردیں, کینسل ہی, کینسل کرکے, "
         "ایک کینسل, اگلے مہینے سے بند, آرڈر کیسے کینسل, ضرورت نہیں رہی, اب ضرورت نہیں, کسی اور کو "
         "دے دیں, ختم کر دیں, رہنے دیں, آگے مت بڑھائیں, مت بھیجیے, مت بھیجیں, ارادہ بدل, کینسلیشن "
         "چارجز, کینسلیشن, ارادہ بدل گیا, آگے کر دیں, پیچھے ہٹنا, پیک نہ کریں, ایک چیز کم کر",
         "रद्द, कैंसिल, बुकिंग कैंसिल, बुकिंग कैसे कैंसिल, कैसे कैंसिल, ऑर्डर कैंसिल, कैंसिल कैसे, कैंसल, बदलना, बदलनी, "
         "बदलाव, चेंज, ऑर्डर रोक, ऑर्डर खत्म, मत भेजना, वापस ले, कैंसिल करना, कैंसिल करनी, कैंसिल कर दो, रद्द "
         "करनी, रद्द कर दो, गलती से ऑर्डर, नहीं चाहिए, कैंसिल हो जाएगा, कैंसिल हो सकता, की जगह, के बजाय, की "
         "बजाय, पता बदल, एड्रेस बदल, हटा दो, से हटा, और जोड़, पता ठीक, होल्ड, होल्ड पर, डिस्पैच मत, "
         "डिलीवरी मत, साइज बदल, कैंसल हो जाएगा, कैंसल हो सकता, कैंसल हो जायेगा, कैंसल कर दो, कैंसल करो, "
         "मेंबरशिप बंद, मेंबरशिप खत्म, मेंबरशिप कैंसल, बंद करनी है, खत्म करनी, बुकिंग कैंसल, बुकिंग रद्द, कैंसल करनी, "
         "कैंसल करना, शिफ्ट कर दो, वाला टाइम, बजे कर दो, आगे कर सकते, दिन आगे, शनिवार पर कर, रविवार पर "
         "कर, सोमवार पर कर, शुक्रवार पर कर, कल पर कर, तारीख बदल, शिफ्ट हो सकता, शिफ्ट हो सकती, केंसल, "
         "किसी और दिन, अगले हफ्ते कर सकते, नहीं मंगवाना, अब नहीं मंगवाना, नहीं मंगाना, अब नहीं चाहिए, कैंसिल "
         "करो, एक कैंसिल, मत भेजीं, मत भेजो, अगले महीने से बंद, ऑर्डर कैसे कैंसिल, ज़रूरत नहीं रही, जरूरत नहीं रही, "
         "अब ज़रूरत नहीं, किसी और को दे दो, आगे मत बढ़ाना, हटा दीजिए, मत भेजिए, कैंसिल करवाना, कैंसलेशन चार्ज, "
         "कैंसलेशन, मन बदल गया, ऑर्डर रहने दो, रहने दो, आगे कर दो, रद्द कर दीजिए, कैंसिल कर सकता, बुकिंग खत्म, "
         "खत्म कर दो, खत्म कर दीजिए, निरस्त, पीछे हटना, पैक मत करो, पैक न करें, एक चीज़ कम कर",
         "إلغاء, الغاء, الغي, كنسل, اكنسل, أتراجع, اتراجع, ما يحتاج ترسلون, لا تجهزونها, لا "
         "تجهزون, تعديل, اعدل, تغيير, اغير, لا ترسلون, وقفوا, ألغي, الغي "
         "الطلب, إلغاء الطلب, الغاء الطلب, تلغون, تلغوا, تلغونه, كنسلوا, بالغلط, طلبت بالغلط, ما "
         "ابيه, ما أبيه, مش عايز, مش عايزه, مش عاوز, ما بدي ياه, غيرلي, غير لي, بدلي, بدل لي, ابي "
         "اغير, أبغى أغير, غير العنوان, تغيروه, تغيروا, غيروا, غيروه, شيلوا, ضيفوا, زودوا, الغوه, "
         "الغوها, الغوا, لغيت, نلغي, الكوموند, وقفوا الشحنة, لا ترسلوها, لا تبعتوا, ملغي, غيرت "
         "رأيي, ما تجيبوه, الإلغاء, تلغولي, تلغولي موعد, الغي الموعد, الغاء الموعد, الغاء موعد, "
         "غير اللون, اغير اللون, فالغوا, فالغي, خلي الكمية, غير الكمية, عدل الكمية, لغيلي, الغيلي, "
         "إلغيلي, ألغيلي, الغي الحجز, لغي الحجز, غير المقاس, اغير المقاس, أغير المقاس, بدي غير, "
         "الغولي, كنسلوه, كنسلو, ما عاد أبيه, ما عاد ابيه, نانولي, الريزرفاسيون, نبدل الموعد, "
         "أأجل, أجل الموعد, غيّر الموعد, غير الموعد, أغير العنوان, اغير العنوان, الغو الموعد, الغوا "
         "الموعد, نغير تاريخ, تاريخ حجز, للأسبوع الجاي, أعدل على طلبي, أعدل, تتنقل ليوم, ليوم "
         "ثاني, أغير لون, أضيف شي على الطلب, أضيف, أغير عنوان التوصيل, يلغي موعد, يلغي, الغ, ألغ, "
         "ألغوا, الغ الحجز, الغ حجز, الغوا التوصيل, لو ألغيت, لو الغيت, إذا ألغيت, اذا الغيت, لو "
         "لغيت, اذا لغيت, لو كنسلت, اذا كنسلت, ابي الغي, أبي ألغي, ابغى الغي, لا توصلون, وقف "
         "الطلب, mesh 3ayez el 7agat, بدي وقف, وقف الدروس, تكنسلوا, تكنسل, ما عاد بدي, ما عدت "
         "ابغى, بلاش الطلب, إلغاء الحجز, الغاء الحجز, إلغاء الموعد, كنسل موعدي, الغي واحد, متبعتوش "
         "الطلب, بلاش الاوردر, بلاش الأوردر, أجلوا الموعد, أجّلوا الموعد, اجلوا الموعد, تأجيل "
         "الموعد, تاجيل الموعد, لغي, فيني لغي, فيني الغي, في حال الإلغاء, حال الالغاء, لغولي, نبطل "
         "الطلبية, نبطل الطلب, بطل الطلب, ما ابيه خلاص, تغيرونه, تاجلونه, عايزه خلاص, عايزاه خلاص, "
         "عايز خلاص, tlghy, tlghi, tilghi, talghy, elghy, el8y el talab, ألغوه, ألغيه, الغيه, "
         "ألغوها, ألغولي, ما ابي الطلب, مابي الطلب, ما أبي الطلب, ما أبغى الطلب, ما ابغى الطلب, "
         "الغو الطلب, توقفون الطلب, لغوا, لغوا الطلب"}}},
      {"💳",
       "ti_pay",
       {{"💵", "ti_cash", "ta_cash",
         "cash, cash on delivery, cash on delivry, cash on dilevery, cod, naqad, naqd, nakad, pay "
         "on delivery, payment on delivery, pay cash, cash payment, paise delivery pe, delivery pe "
         "payment, delivery par paise, delivery pe paise, pay at door, pay at doorstep, pay when "
         "it arrives, cash de, pay at delivery, pay the rider, pay to rider, pay when i receive, "
         "cash to rider, cash on arrival, cash at delivery, pay cash at, pay in cash, cash accept, "
         "cash chalega, cash lete, pay after delivery, pay on receiving, milne pe payment, milne "
         "par payment, order milne pe, paise baad mein, rider ko paise, delivery boy ko paise, ko "
         "paise, cash to delivery, cod available, order aane par paise, aane par paise, aane pe "
         "paise, milne par paise, cod kar, cod chalega, delivery pe dena, delivery pe pay, pay at "
         "the door, ya delivery pe, ya delivery par, pay after receiving, after receiving the "
         "order, receive karke, milne ke baad paise, milne ke baad payment, cod option, aake "
         "paise, aa kar paise, paise le lenge, dekh kar paise, dekh ke paise, kash on delivery, "
         "kash on delivry, cash bhi, ya cash, or cash, cash also, delivery boy paise, rider paise "
         "le, paise le lega, cod ya, ya cod, aane pe de, aane par de, saman aane, pay after "
         "checking, after checking, check karke paise, no online banking, don't have online "
         "banking, dont have online banking, online banking nahi, at my door, pay after i check, "
         "time of delivery, at the time of delivery, when it's delivered, when its delivered, cash "
         "when, don't have a card, dont have a card, card nahi hai, delivery boy ko, boy ko "
         "payment, rider ko payment, receive karne pe, receive karne par, phir paise, exact "
         "change, cod milti, adfa3 cash, bhi cod, cod bhi, cod hai, haath me, haath mein, hath me, "
         "paise haath, rider ko dene, khulle paise, khule paise, change hoga, chutte, milne pe "
         "paise, saman milne pe, milne pe pay, milne par pay, naqad adaigi, naqad adaygi, adaigi "
         "delivery pe, naqad delivery pe, delivery pe naqad, cash adaigi, payment delivery ke "
         "time, delivery ke time payment, delivery ke waqt payment, milne ke bad payment, check "
         "kar ke payment, check karke payment, delivery pe paisay, delivery pe paise de, delivery "
         "par paise de, delivery pe paise dun, pay on delivery, pay on arrival, on arrival, "
         "delivery pe doon, "
         "delivery pe dun, ghar pe paise, receive kar ke payment, kya cod, 3nd el estlam, el "
         "estlam, cod hai ya nahi, cod milega ya nahi, cod hoga ya nahi, advance nahi dena, chutte "
         "paise, chutta, when the order reaches, pay after the service, after the service is done, "
         "kaam hone ke baad, baad mein de dun, baad ch de, paise baad, baad me de du, aaye to "
         "paise, paiement à la livraison, paiement a la livraison, daf3 3end el estelam, 3end el "
         "estelam, pe bhi cod, bhi cod hai, orders pe cod, orders pe bhi cod, online payment nahi, "
         "is dafa cod, cod chahiye, pohanch ke payment, pahunch ke payment, aa ke payment, naqad "
         "de dun, pay wen recieve, wen recieve, pay when i get it, when i get it, ghar pe dun, "
         "paise ghar pe, pesy dunga, mil jaye to pesy, mil jaye to paise, delivery ke waqt dun, "
         "pesy delivery ke waqt, check kr ke payment, parcel check kr, after the parcel reaches, "
         "daf3 3and el istilam, 3and el istilam, 3ind el istilam, payment delivery pe, delivery "
         "par payment, paisay delivery pe, delivery pe de, have change for, ka khula hoga, khula "
         "hoga rider, payment cash, cash me ho, cash mein ho, advance dena zaroori, advance "
         "zaroori, bina advance, no advance, chutta hoga, chutte honge, paiement 3and, cash 3and "
         "livraison, adfa3 mo2adam, mo2adam, 3and el estilam, 3and el 2estilam, el daf3 3and, "
         "fakka, ma3ah fakka, pay when the order arrives, when the order arrives, jab saman aaye, "
         "jab saman aayega, pehle payment karni, order aane pe, aane pe hi payment, ghar pe hi "
         "paise, kash on, cash in hand, money in hand, pay when the parcel, pay when it comes, "
         "saman milne par, samaan milne pe, dekh ke paisa, change le kar, change le ke, change "
         "leke, pay in hand, in hand, hath mein paise, aane pe, milne pe dunga, milne pe dun, "
         "pehle dekh lun, pehle cheez dekh, payer cash, a la livraison, rider ko de dun, cash pe "
         "bhejo, cash me payment, cash mein payment, bhi cash on delivery, dekh lun phir paise, "
         "dekh ke paise dun, check kar ke paise, nkhalas cash, cash mli, saman aan te, aan te "
         "dewan, carry change, cod karwa, darwaze pe payment, darwaze pe paise, nkhalas fach, fach "
         "ywsal, delivery wale ko paise, delivery wale ko de dun, rider ko paise de dun, paise "
         "delivery wale, paise rider ko, cash pe order, cash par order, cash pr order, pay cache, "
         "cache on delivery, in cache, cache payment",
         "نقد, نقدی, کیش, کیش دے, پیسے ڈیلیوری پر, ڈیلیوری پر دوں, پے آن ڈیلیوری, کیش آن ڈیلیوری, "
         "سی او ڈی, "
         "ڈیلیوری پر پیسے, ڈیلیوری پر ادائیگی, نقد ادائیگی, کیش آن ڈلیوری, ڈیلیوری پر کیش, کیش پر, "
         "کیش قبول, کیش چلے گا, ملنے پر ادائیگی, ملنے پر پیمنٹ, وصول کر کے, رائیڈر کو پیسے, بوائے "
         "کو پیسے, کو پیسے, نقد پیسے, آنے پر پیسے, ملنے پر پیسے, پیسے ڈلیوری پر, ڈلیوری پر دے, "
         "ڈلیوری پر, یا ڈیلیوری پر, وصولی پر, ملنے کے بعد پیسے, آ کر پیسے, دیکھ کر پیسے, آکر پیسے, "
         "کیش بھی, یا کیش, بوائے پیسے, پیسے لے لے گا, پیسے لے لیں گے, ڈیلیوری کے وقت, وقت ادائیگی, "
         "کے وقت ادائیگی, آن لائن بینکنگ نہیں, کارڈ نہیں ہے, پھر پیسے, پہنچنے پر پیسے, وصول کرنے "
         "پر, ڈیلیوری بوائے کو, بوائے کو, کو ہی پیمنٹ, کھلے پیسے, ہاتھ میں, ڈیلیوری بوائے کو پیسے, "
         "ملنے پہ پیسے, ادائیگی ڈیلیوری پر, ڈیلیوری پر نقد, ڈیلیوری کے وقت ادائیگی, ڈیلیوری کے وقت "
         "پیمنٹ, ملنے کے بعد پیمنٹ, ملنے کے بعد ادائیگی, چیک کر کے پیمنٹ, پہنچنے پر ادائیگی, کو "
         "کیش, وصول کرنے کے بعد, پارسل وصول, کیش دے دوں, کو کیش دے, پیسے ڈیلیوری والے, ڈیلیوری "
         "والے لڑکے, پیمنٹ ڈیلیوری پر, آنے پر ادائیگی, پارسل آنے پر, آئیں تو پیسے, ملنے پر دوں, "
         "مال ملنے پر, وصول ہونے پر, پر رقم ادا, چھٹے پیسے, کو کیش دے دوں, والے کو کیش, ڈیلیوری پر "
         "پیمنٹ, کام ہونے کے بعد, ہونے کے بعد پیسے, بعد میں دے دوں, لیتے وقت پیسے, بعد میں پیسے, "
         "پیسے گھر پہ, گھر پہ دوں, مل جاۓ تو پیسے, مل جائے تو پیسے, پہنچ کر ادائیگی, ڈیلیوری پہ "
         "پیمنٹ, گھر پہ پیمنٹ, گھر پر پیمنٹ, ایڈوانس دینا ضروری, بغیر ایڈوانس, ڈیلیوری پر دینی, "
         "ڈیلیوری پر دے, ادائیگی نقد, چھٹا ہوگا, چھٹے ہوں گے, کا کھلا ہوگا, گھر پر ہی پیسے, جب "
         "سامان آئے, سامان ملنے پر, ملنے پر دیں, ملنے پر دے, گھر پر دینے, کیشان, چینج لے کر, کیشان "
         "ڈیلیوری, کیشآن ڈیلیوری, کیشآن, پہلے دیکھ لوں, ملنے پر دوں گا, رائیڈر کو دے دوں, کیش پہ, "
         "بھی کیش آن ڈیلیوری, دیکھ لوں پھر پیسے, پھر رائیڈر کو پیسے, نوٹ کا کھلا, دروازے پر پیسے, "
         "کیش پر کر دیں, کیش پر آرڈر, کیش پہ آرڈر",
         "नकद, कैश, कैश दे, पैसे डिलीवरी पर, डिलीवरी पर दूंगा, कैश ऑन डिलीवरी, कैश ऑन डिलिवरी, सीओडी, "
         "डिलीवरी पर पैसे, डिलीवरी पर भुगतान, कैश पर, कैश चलेगा, कैश लेते, नकद लेते, मिलने पर पेमेंट, मिलने पर "
         "भुगतान, लेकर पेमेंट, को पैसे, को कैश, कैश में, आने पर पैसे, ऑर्डर आने पर, मिलने पर पैसे, या डिलीवरी पर, "
         "डिलीवरी पर दे, लेते समय पेमेंट, लेते समय पैसे, पार्सल लेते, लेने पर पेमेंट, डिलीवरी के समय पेमेंट, कैश पेमेंट, के "
         "टाइम कैश, कैश भी, या कैश, बॉय पैसे, पैसे ले लेगा, पैसे ले लेंगे, घर पर पैसे, पैसे दे देंगे, ऑनलाइन कुछ नहीं, घर "
         "आने के बाद, के टाइम पेमेंट, टाइम पेमेंट, छुट्टे पैसे, छुट्टे, रिसीव करने के बाद, रिसीव करने, फिर पैसे, कार्ड "
         "नहीं है, भी cod, cod भी, खुले पैसे, हाथ में, पैसे हाथ, डिलीवरी वाले को पैसे, मिलने पे पैसे, नकद भुगतान, "
         "डिलीवरी पर नकद, नगद भुगतान, भुगतान डिलीवरी के समय, डिलीवरी के समय भुगतान, मिलने के बाद पेमेंट, "
         "मिलने के बाद भुगतान, चेक करके पेमेंट, खुल्ले, देखकर पैसे, पैसे बाद में, जब सामान आएगा, डिलीवरी पर दूँ, "
         "डिलीवरी पर पेमेंट, पहुँचने पर भुगतान, पहुंचने पर भुगतान, रिसीव करके पेमेंट, रिसीव करके, पे ऑन डिलीवरी, चेक "
         "करके पैसे, खोल कर चेक, खोलकर चेक, खुल्ले पैसे, काम होने के बाद, होने के बाद पैसे, बाद में दे दूँ, बाद में पैसे, "
         "मिलने के बाद पैसे, भी सीओडी, कैश दे सकती, कैश दे सकता, गेट पर ही पैसे, वाले को गेट पर, डिलीवरी पे पेमेंट, "
         "मिल जाए तो पैसे, पैसे घर पे, घर पे दूंगा, कैस पे, पहुँचकर पेमेंट, नगद में भुगतान, नगद, कैश लेगा, कैश लेंगे, कैश दे "
         "दूँ, कैश दे दूं, कैश दूँ, कॅश ऑन डिलिवरी, डिलिवरी पर पेमेंट, एडवांस देना ज़रूरी, एडवांस देना जरूरी, बिना "
         "एडवांस, डिलीवरी पर देना, छुट्टा होगा, छुट्टे होंगे, सामान मिलने पर, मिलने पर दे, देख के पैसा, देख कर "
         "पैसा, घर पर देने, मिलला पर, चेंज लेकर, चेंज ले कर, कैशऑन डिलीवरी, कैशऑन, डिलीवरी पर कैश, डिलीवरी के "
         "वक्त पेमेंट, मिलने पर दूँ, मिलने पर दूंगा, पहले देख लूँ, डिलीवरी वाले को दे दूँ, कैश पे, रोकडा, रोकड़ा, रोकड, "
         "रोख, रोख पैसे, रोकड़, भी कैश ऑन डिलीवरी, देख लूँ फिर पैसे, देख लूं फिर पैसे, या आने पर, दरवाज़े पे पैसे, "
         "दरवाजे पे पैसे, सिर्फ कैश, आवे पर, वाले को पैसा, डिलीवरी पर पैसा, डिलीवरी पे पैसा, पैसा देने का ऑप्शन, "
         "कैश पे ऑर्डर, कैश पर ऑर्डर",
         "نقد, نقدا, نقدي, كاش عند التوصيل, النقدي, كاش, الدفع عند الاستلام, دفع عند الاستلام, عند "
         "الاستلام, الدفع عند التوصيل, ادفع للمندوب, عند الباب, لما يوصل, الدفع كاش, ادفع كاش, "
         "أدفع كاش, كاش عند, عند التسليم, الدفع عند التسليم, ادفع عند التسليم, أدفع لما يوصل, لما "
         "يوصل الطلب, كاش للمندوب, ادفع نقدا, الدفع نقدا, نقداً, لما يوصل ادفع, دفع عند التوصيل, "
         "فيه دفع عند, كاش لما يوصل, ما عندي بطاقة, ماعنديش كارط, كارط, ادفع وقت, وقت ما يوصل, "
         "وبعدين ادفع, بعدين ادفع, الخلاص عند, نخلص كاش, كاش للدليفري, كاش للشوفير, للشوفير, "
         "أدفعها للمندوب, ادفعها للمندوب, أدفع للمندوب, للمندوب, معه صرف, معاه فكة, فكة, صرف, كاش "
         "وقت التوصيل, كاش لما توصل, كاش عند الاستلام, ادفع كاش وقت, أدفع حقها كاش, بس يوصلني, لما "
         "يجي الطلب, بدفع لما, الدفع بعد الاستلام, بعد الاستلام, ادفع لما استلم, لما استلم, أدفع "
         "لما, ادفع لما, بعد ما يخلص, بعد ما تخلص, نخلص من بعد, من بعد الخدمة, بعد الخدمة, كي "
         "توصل, نخلص كي, بعد ما يصلح, ادفع كاش عندكم, ما ادفع اونلاين, ينفع كاش, كاش ولا بطاقة, "
         "بعد ما أستلم, بعد ما استلم, عند الوصول, ندفع لهم نقدا, هدفع كاش, حدفع كاش, ادفعلكم كاش, "
         "ادفع نقد, ادفع كاش في, اخلص كاش, كاش ملي, للدليفري كاش, تقبلوا كاش, بتقبلوا كاش, تقبلون "
         "كاش, أدفع مقدم, ادفع مقدم, الدفع مقدم, دفع مقدم, قبل ما أدفع, قبل ما ادفع, يسلمها "
         "للسواق, الفلوس للسواق, يد بيد, للمندوب بيدي, ملي يوصلني, لما يوصلني, أول ولا عند "
         "التوصيل, اول ولا عند التوصيل, الكاش ماشي, الكاش, بالكاش, 3and el estelam, 3nd el "
         "estelam, واعطيه الفلوس, اعطيه الفلوس, أدفع من يوصل, ادفع لما يوصل, وقت الاستلام, بدفع "
         "وقت, نقدًا, السداد نقدا, عالباب, مصاري عالباب, الخلاص عند الاستلام, بالدراهم, نخلص "
         "الليفرور, أسلم الفلوس, اسلم الفلوس, الفلوس للسايق, الفلوس للمندوب, كاش بيدي, الفلوس "
         "بيدي, كاش ماشي, الكاش عند التوصيل, الكاش عند الاستلام, الكاش وقت التوصيل"},
        {"📱", "ti_wallet", "ta_wallet",
         "jazzcash, jazz cash, jazcash, easypaisa, easy paisa, easypesa, easypaise, wallet, mobile "
         "wallet, jazzcash number, easypaisa number, jazzcash account, easypaisa account, sadapay, "
         "sada pay, nayapay, naya pay, raast, jazzcash payment, easypaisa payment, jazzcash pe, "
         "easypaisa pe, mobile account, wallet payment, e-wallet, ewallet, upi, upi payment, "
         "paytm, gpay, google pay, phonepe, qr code, stc pay, stcpay, apple pay, mada, benefit "
         "pay, benefitpay, urpay, fawry, vodafone cash, instapay, jaz cash, jazz, mobile accounts, "
         "mobile wallets, wallets, sadapay pe, nayapay pe, easypaisa par, jazzcash par, via "
         "sadapay, via nayapay, via jazzcash, via easypaisa, through jazzcash, through easypaisa, "
         "through sadapay, from sadapay, from jazzcash, from easypaisa, from nayapay, sadapay se, "
         "jazzcash se, easypaisa se, nayapay se, mobile account mein, mobile account me, raast se, "
         "mobile account ka number, mobile account ki details, wallet ka number, "
         "raast transfer, raast pe, jazzcash transfer, easypaisa transfer, sadapay transfer, "
         "nayapay transfer, raast id, raast account, raast se transfer, jazzcash se transfer, "
         "easypaisa se transfer, sadapay se transfer, scan qr, qr scan, scan and pay, scan karke, "
         "through upi, via upi, upi se, upaisa, u paisa, amazon pay, mobikwik, orange money, "
         "etisalat cash, zain cash, bank account nahi, don't have a bank account, dont have a bank "
         "account, no bank account, nayapay pe transfer kar, sadapay pe transfer kar, jazzcash pe "
         "transfer kar, easypaisa pe transfer kar, raast pe transfer kar, raast se transfer kar, "
         "nayapay se transfer kar, sadapay se transfer kar, jazzcash se transfer kar, easypaisa se "
         "transfer kar, jc no, jc number, jc account, jc pe, jc par, ep no, ep number, ep account, "
         "ep pe, ep par, tabby, tamara, insta pay, sadapay card, sadapay card se, nayapay card, "
         "nayapay card se, sadapay ka card, qr code bhej, scanner bhej, thru app, through app, "
         "through an app, via app, by app, app se payment, app se pay, app se paise, app payment, "
         "payment app, ez paisa, ezpaisa, jc or ep, through raast, raast kar dun, raast kar du, pe "
         "raast, par raast, jazzcash account number, easypaisa account number, jazzcash acc "
         "number, pay through raast, raast using, jaaz cash, raast pe kis number, raast pe kis, "
         "instapay address, yourpay, jc, jc nmbr, wallet number, wallet no, bhim app, jaz kesh, "
         "jazz kesh, mobile app, mobile se payment, scan kar ke, scanner, which app, konsa app, "
         "kaunsa app, jas cash, jass cash, easy pesa, easy pisa, gpay number, google pay number, "
         "phonepe number, paytm number, upi number, gpay wala number, paytm wala number, phonepe "
         "wala number",
         "جاز کیش, جازکیش, ایزی پیسہ, ایزی پیسے, والیٹ, ایزی پیسہ سے, جاز کیش سے, جاز کیش نمبر, "
         "ایزی پیسہ نمبر, جاز کیش پر, ایزی پیسہ پر, موبائل اکاؤنٹ, موبائل والٹ, سادہ پے, نیا پے, "
         "صدا پے, سادا پے, راست آئی ڈی, راست پر, راست سے, کیو آر, اسکین, والٹ, یوپیسہ, ایزی پیسے "
         "پر, بینک اکاؤنٹ نہیں, ایزی پیسہ نمبر دیں, جاز کیش نمبر دیں, ایزی پیسہ نمبر دے دو, جاز "
         "کیش نمبر دے دو, جیز کیش, جیزکیش, نیاپے, سدا پے, کیو آر کوڈ, qr کوڈ, ایپ سے ادائیگی, ایپ "
         "سے پیمنٹ, ایپ کے ذریعے, راست کے ذریعے, راست والا, راست نمبر, پر راست کر, راست کر دوں, "
         "jazzcash اکاؤنٹ نمبر, جاز کیش اکاؤنٹ نمبر, ایزی پیسہ اکاؤنٹ نمبر, راست پر کس نمبر, راست "
         "پر کس, ایزی پیسا اکاؤنٹ, ایزی پیسہ اکاؤنٹ, ایزیپیسہ, والٹ نمبر, صداپے, یو پیسہ, ایس ٹی "
         "سی پے, موبائل سے ادائیگی, ایپ سے پیسے, کونسی ایپ, کون سی ایپ",
         "upi, upi id, paytm, gpay, g pay, google pay, phonepe, phone pe, bhim, qr code, यूपीआई, "
         "पेटीएम, गूगल पे, फोनपे, फोन पे, जीपे, भीम, क्यूआर, वॉलेट, यूपीआई से, यूपीआई आईडी, पेटीएम से, गूगल पे से, "
         "फोनपे से, क्यूआर कोड, स्कैन, वॉलेट से, मोबाइल वॉलेट, स्कैनर, मोबिक्विक, अमेज़न पे, अमेजन पे, qr कोड, स्कैनर "
         "भेज, ऐप से पेमेंट, ऐप से भुगतान, ऑनलाइन ऐप, गूगल पे किस नंबर, पे किस नंबर पर, यू पी आई, यू पी आई आईडी, "
         "जी पे किस नाम, वॉलेट नंबर, गुगल पे, मोबाइल से पेमेंट, पेमेंट ऐप, कौन सा ऐप, कौनसा ऐप, गूगल पे वाला "
         "नंबर, गूगल पे नंबर, फोनपे नंबर, फ़ोनपे नंबर, पेटीएम नंबर, यूपीआई नंबर, पेटीएम वाला नंबर, फोनपे वाला नंबर",
         "stc pay, stcpay, apple pay, mada, اس تي سي باي, اس تي سي, ابل باي, أبل باي, مدى, بمدى, "
         "محفظة, stc, المحفظة, المحفظة الإلكترونية, محفظة إلكترونية, بنفت, بنفت باي, رقم بنفت, يور "
         "باي, فوري, فودافون كاش, انستا باي, إنستاباي, آبل باي, شبكة مدى, انستاباي, الانستاباي, "
         "انستا, instapay, vodafone cash, فودافون, محافظ, urpay, يورباي, عنوان انستاباي, انستاباي "
         "بتاعكم, بمحفظة, محفظة الجوال, بمحفظة الجوال, اتصالات كاش, زين كاش, اورنج موني, أورنج "
         "موني, بأورنج موني, بفودافون كاش, بفودافون, باس تي سي, باس تي سي باي, بجوجل باي, جوجل "
         "باي, بأبل باي, بابل باي, محفظة رقمية, ما عندي حساب بنكي, البنفت, بالبنفت, بنفت حقكم, "
         "بالمحفظة, بالمحفظة الإلكترونية, المحفظة الالكترونية, إس تي سي باي, إس تي سي, بتابي, "
         "تابي, تمارا, بتمارا, تقسيط, إنستا باي, على المحفظة, من تطبيق, بالتطبيق, تطبيق على "
         "الجوال, المحافظ, بالمحافظ, المحافظ الالكترونية, المحافظ الإلكترونية, محافظ الكترونية, "
         "بينفت, بينفت باي, اورنج كاش, orange cash, بفوري, fawry, tabby, tamara, "
         "أورانج موني, اورانج موني, عالمحفظة, بحوّل عالمحفظة, على urpay, عبر urpay, ببنفت باي, بيور "
         "باي, بإنستاباي, حساب إنستاباي, للانستاباي, بالانستاباي, بطاقة مدى, بآبل باي, يقبل مدى, "
         "تقبلون مدى, أي تطبيق, اي تطبيق, ادفع من الجوال, أدفع من الجوال, بالابل, بنكك, الدفع "
         "بالجوال, بالجوال, يوربي, بأورانج موني, الاس تي سي, بالتيليفون, من الموبايل, ادفع من "
         "الموبايل, يو آر باي, يو ار باي, بإنستا باي, بانستا باي, بالاس تي سي, cliq, كليك, بكليك, "
         "على "
         "كليك"},
        {"🏦", "ti_bank", "ta_bank",
         "bank, bank transfer, bank tranfer, account number, acount number, akount nmbr, account "
         "no, acc no, "
         "account details, account title, bank details, bank detail, iban, ibft, online transfer, "
         "transfer, meezan, hbl, ifsc, neft, imps, net banking, bank account, bank account number, "
         "acc number, a/c, iban number, transfer karun, transfer kar dun, online payment, online "
         "banking, bank me, bank mein, deposit, meezan bank, ubl, mcb, sbi, hdfc, icici, rtgs, "
         "account detail, acc detail, account details bhej, kis account mein, jama karwaun, jama "
         "karwa, jama karana, kis account, account me paise, account mein paise, which account, "
         "send the payment to, bank deposit, deposit kar, swift code, el 7esab, 7esab, branch ja "
         "ke, branch ja kar, kis naam pe, kis naam par, kis naam se, account kis naam, account "
         "title kya, acc num, account num, acc details, akaunt number, akaunt no, akount number, "
         "acount no, wire the money, wire money, wire it, account mein bhej, account me bhej, "
         "account holder, account holder ka naam, rib, branch code, account kis ke naam, kis ke "
         "naam pe, account mein dalna, owner's name, ra2am el hesab, el hesab, hesab banky, acc "
         "title, title and number, account title and number, akount, acount, raqam al7sab, al7sab, "
         "whose name, whose name is the account, और ifsc, ifsc भेज, 7sab, el 7sab, rqm el 7sab, "
         "ra2m el 7esab, mobile banking, aapke account, account do, account de do, numéro dyal l "
         "compte, l compte, virement bancaire, virement, ac no, a/c no, ac number, emirates nbd, "
         "wire, wire the advance, acct details, acct, beneficiary, beneficiary details, l7sab, "
         "ra9m l7sab, company ka account, transfer kar ke, account ka number, account ka no, "
         "acc ka number, account ki details, account ki detail, khata number, khate ka number, "
         "account mein dalne, account me dalne, account mein daal, account me daal, i ban, i ban "
         "number, accnt number, accnt no, accnt details, acnt number, acnt no",
         "بینک, ٹرانسفر, اکاؤنٹ نمبر, اکاؤنٹ, آئی بی این, آئی بی ایف ٹی, بینک اکاؤنٹ, اکاؤنٹ "
         "ڈیٹیلز, آئی بان, آئبان, جمع کروا, میزان, آن لائن ٹرانسفر, آن لائن پیمنٹ, بینک میں, آئی "
         "بین, کس اکاؤنٹ, بینک میں جمع, آن لائن بینکنگ, بینک ڈپازٹ, ڈپازٹ, اکاؤنٹ ہولڈر, اکاؤنٹ "
         "ٹائٹل, سوئفٹ, برانچ جا کر, اکاؤنٹ نمبر دیں, اکاؤنٹ نمبر دے دو, آئی بی اے این, کس نام پر, "
         "کس نام پہ, ایچ بی ایل, یو بی ایل, میزان بینک, الائیڈ بینک, ایم سی بی, بینک الفلاح, برانچ "
         "کوڈ, کس کے نام, اکونٹ نمبر, اکونٹ",
         "बैंक, ट्रांसफ़र, ट्रांसफर, अकाउंट नंबर, अकाउंट, आईएफएससी, एनईएफटी, आईएमपीएस, नेट बैंकिंग, बैंक अकाउंट, "
         "अकाउंट डिटेल, खाता, खाता नंबर, खाते में, जमा करवा, ऑनलाइन ट्रांसफर, ऑनलाइन पेमेंट, बैंक में, किस खाते, "
         "खाते में जमा, खाता संख्या, बैंक डिटेल्स, बैंक डिटेल, स्विफ्ट कोड, करंट अकाउंट, ब्रांच में जाकर, किस नाम पर, "
         "किस नाम से, आईबैन, एसबीआई, एचडीएफसी, आईसीआईसीआई, ब्रांच कोड, किसके नाम, ब्रांच का नाम भी, अकॉउंट "
         "नंबर, अकाउंट नंबर क्या, ifsc, नेफ्ट, अकाउंट होल्डर, खाते का नंबर, खाते की डिटेल, खाते की "
         "जानकारी, अकाउंट का नंबर",
         "بنك, البنك, البنكي, بنكي, بنكية, تحويل, التحويل, احول, الايبان, ايبان, رقم الحساب, "
         "الحساب, حسابكم, الراجحي, الآيبان, آيبان, الأيبان, أيبان, رقم الآيبان, رقم الايبان, حساب "
         "بنكي, الحساب البنكي, رقم حسابكم, عالحساب, على الحساب, الأهلي, الاهلي, الإنماء, حوالة, "
         "حوالة بنكية, أحول, احوّل, أحوّل, احول لكم, اسم صاحب الحساب, صاحب الحساب, الحساب على اسم, "
         "بيانات الحساب, نصيفط الفلوس, اودع, أودع, ايداع, إيداع, بالتحويل, بالتحويل البنكي, الـ "
         "RIB, على أي حساب, على اي حساب, حوّل عالبنك, حول عالبنك, أحوّل عالحساب, احول عالحساب, أحول "
         "عالحساب, فالبنكة, البنكة, نحول ليكم, بتحويل بنكي, تحويل بنكي, الحساب باسم مين, باسم مين, "
         "من حسابه, أي حساب, اي حساب, سويفت كود, سويفت, الرافدين, el account, بالراجحي, الـrib, "
         "فيرمون, فيرمون بنكي, أودع بالحساب, اودع بالحساب, الصراف, 7isab, el 7isab, 7sabkom, "
         "7esabkom, 7isabkom, ra2am el 7esab, ra2em el 7isab, ta7weel bank, 7awala, بحسابكم, "
         "لحسابكم, بحسابك, رقم حسابك, أحول على حسابكم, احول على حسابكم, أحوّل على حسابكم, "
         "احوّل على حسابكم, حول على حسابكم, نحول على حسابكم, آي بان, اي بان"},
        // Paying by card, not a card alone: a printer's customers order visiting
        // and wedding cards, a mobile shop's buy SIM and memory cards.
        {"💳", "ti_card", "ta_card",
         "card payment, card se, card pe, card par, card chalega, card chalta, card accept, "
         "accept card, accept cards, card lete, by card, with card, pay by card, pay with card, "
         "card machine, card swipe, swipe card, debit card, credit card, atm card, visa, "
         "mastercard, master card",
         "کارڈ سے, کارڈ پر, کارڈ چلے گا, کارڈ چلتا, کارڈ پیمنٹ, کارڈ قبول, کارڈ لیتے, ڈیبٹ کارڈ, "
         "کریڈٹ کارڈ, اے ٹی ایم کارڈ, کارڈ مشین",
         "कार्ड से, कार्ड पर, कार्ड चलेगा, कार्ड चलता, कार्ड पेमेंट, कार्ड लेते, कार्ड स्वाइप, डेबिट कार्ड, क्रेडिट "
         "कार्ड, एटीएम कार्ड, कार्ड मशीन",
         "بطاقة, بالبطاقة, البطاقة, بطاقة ائتمان, بطاقة بنكية, فيزا, بالفيزا, ماستر كارد, الدفع "
         "بالبطاقة"},
        {"🧾", "ti_receipt", "ta_receipt", "receipt, payment proof, screenshot, raseed", "رسید",
         "रसीद", "إيصال, ايصال"},
        {"💬", "ti_talk", "ta_talk",
         "talk, talk to, staff, agent, help, human, person, someone, manager, owner, customer "
         "care, customer service, complaint, complain, problem, issue, call me, baat, baat karni, "
         "madad, banda, bande, koi hai, malik, shikayat, masla, masla hai, kharab, nahi mila, nahi "
         "aya, late, wrong order, wrong item, bad service, not received, not happy, refund, rude, "
         "kisi se rabta, rabta karwa, call karo, badtameezi, somebody, anyone, customer support, "
         "support team, representative, insaan, insan, shikayt, order late, order galat, order was "
         "late, still not here, bad order, order mein masla, real person, human agent, live agent, "
         "live chat, talk to someone, speak to, speak with, connect me, team member, your team, "
         "kisi se baat, bande se baat, owner se baat, manager se baat, not a bot, bot nahi, call "
         "back, callback, complaint against, complain against, khilaf, ke khilaf, bad experience, "
         "worst, pathetic, disappointed, missing, items missing, damaged, broken, expired, stale, "
         "basi, cold food, thanda, wrong delivery, refund chahiye, paise wapas, money back, never "
         "arrived, delivery boy ne, rider ne, rider was rude, galat cheez, galat item, galat "
         "saman, ghalat, toota hua, toota, tuta hua, tooti hui, double paise, extra paise, zyada "
         "paise, paise kaat, bakwas, bakwas service, ghatiya, fazool, dhoka, cheating, cheated, "
         "fraud, wapas karo, refund karo, packet khula, khula hua tha, open packet, seal toot, "
         "spoiled, rotten, smells bad, not fresh, not what i ordered, wrong size, wrong colour, "
         "wrong color, someone else's order, kisi aur ka, overcharged, charged extra, charged me, "
         "terrible, horrible, unacceptable, ridiculous, very bad, bohat bura, bura haal, akalem, "
         "modeer, mowazaf, badtameez, badtameezi ki, abhi tak nahi aaya, abhi tak nahi aya, ghante "
         "ho gaye, charged twice, charged me twice, deducted twice, packet was open, was open "
         "when, kam aaye, kam aaya, kam aayi, items kam, defective, return this, kuch aur tha, "
         "mila kuch aur, not working, real human, human kahan, saman kam, cheezein kam, cheezen "
         "kam, not satisfied, kaisi service, zyada le liye, paise zyada, khula hua, paise kat "
         "gaye, paise kaat liye, aaya hi nahi, twice, do dafa, do baar, very rude, was rude, so "
         "rude, mujhe call, call kare, call karein, call karo mujhe, hi nahi tha, kaat liye, kat "
         "gaye, dafa kaat, charge twice, charges twice, jala hua, jal gaya, burnt, different from, "
         "totally different, se alag, was opened, box was open, opened when, was cold, size galat, "
         "galat size, bot, chatbot, robot, automatic replies, automatic reply, auto reply, "
         "automatic jawab, transfer me, shopkeeper, dukandar, dukaan wale, sales wale, admi se, "
         "chat with, never came, not acceptable, poor quality, stopped working, replace karo, came "
         "cold, a mess, soggy, extra money, wapis chahiye, acha nahi, expire tha, baal tha, afsos, "
         "jala diye, chota bhej, galat bhej, se intezar, bilkul alag, murjhaye, murjhaya, murjha, "
         "hair in it, hair in the, dead when, flat tyre, flat tire, was not working, wasnt "
         "working, wasn't working, paise zaya, paise barbaad, paise barbad, dabil, dabel, etasel "
         "3alaya, ettasel 3alaya, kalemni, kallemni, e7ki ma3i, bared, metakhar, mit2akhar, "
         "mt2akhr, shakwa, shakwah, 3andi shakwa, ashtki, no delivery yet, and no delivery, still "
         "no delivery, ye kya tareeqa, yeh kya tareeqa, ye kia tareeqa, connect karo, connect "
         "karein, connect kar do, wapas call karo, wapas call, delivery nahi hui, abhi tak "
         "delivery nahi, saman kam tha, kam tha, rang utar, pehli dhulai, dhulai me, dhulai mein, "
         "kaam nahi kar raha, tyre flat, flat tha, intezar karaya, intezar karwaya, intezaar "
         "karwaya, expire thi, bad tameezi, bad tameez, kacha tha, kachi thi, raw from inside, "
         "unhygienic, totally wrong, stitching is wrong, sleeves are short, colour faded, color "
         "faded, faded after, after one wash, never showed up, didnt show up, did not show up, "
         "blurry, too salty, quantity was less, very unhappy, unhappy with, but got, please fix "
         "this, fix this, phata hua, phati hui, ghayab hai, gayab hai, kuch aur bhej, different "
         "phone, sent me a different, wrong phone, kan wa7esh, 7ke ma3, a7ki ma3, akalim shakhs, "
         "shakhs 7a8i8i, arrived cold, different size, different item, very poor, was ruined, very "
         "upset, wilted, khush nahi, item kam, ganda tha, bekar tha, sales team, scratch, galat "
         "order, put me through, receptionist, got a rash, rash, with stains, stains, daag, "
         "nothing like what was promised, same noise, awaaz aa rahi, ruined my, report is wrong, "
         "pucha hi nahi, waisi nahi thi, koi farq nahi, farq nahi para, daane nikal, never comes "
         "on time, time pe nahi aate, didn't agree, still not delivered, not delivered, was not "
         "found, service nul, pas content, automatic message, khud mujhe reply, manager khud, been "
         "waiting, intezar kar raha, waiting 3 days, waiting for days, to human, transfer to "
         "agent, representative contact, se call karwa, call karwa dein, mujhe call kar, koi mujhe "
         "call, nothing came, not fair, hasn't arrived, has not arrived, nobody is picking, is "
         "poor, quality is poor, still not recieved, not recieved, didnt get what i ordered, bad "
         "experince, haircut is bad, with a stain, stain, was shouting, shouting, allergic "
         "reaction, allergy, seems incorrect, incharge, ye wo nahi, wo nahi jo, cheez nahi di, "
         "pese le liye, daagh, khrab nikli, bekar service, expire hai, leak kar raha, namak zyada, "
         "bura experience, fi 7ad hena, 7ad hena, sayi2a, tajruba, weqe7, wesel 8alat, 8alat, real "
         "agent, asli agent, forward me to, forward kar dein, forward kar do, transfer me to, "
         "wrong, theek nahi hua, thik nahi hua, theek nahi hui, abhi bhi awaz, ab bhi kharab, "
         "charge nahi ho raha, charge nahi hota, charge nahi horaha, jal gya, bura tajurba, "
         "bnadem, chi bnadem, nhder m3ah, mesh ma2bool, ma2bool, m3ttla, ye galat hai, yeh galat "
         "hai, never ordering again, never order again, so slow, poocha tak nahi, gaali di, "
         "unprofessional, threw the parcel, phenk diya, na2sa, sayyi2a, mkharba, ghalta, mesh "
         "ma2boul, zift, khayba, khayb, 7a2i2i, y7ki ma3i, overcharge, bill doesn't match, "
         "packaging was torn, was torn, spilled, unhappy, kaam adhoora, adhoora chhod, ziada paise "
         "le liye, zyada paise le liye, sharam karo, not recommended, achi nahi thi, kya mazaq "
         "hai, phenk ke, update nahi ho rahi, duplicate bheja, original nahi hai, leaking, ruined, "
         "zyada laga diye, expiry wali, very unprofessional, fee twice, again not, its been, it's "
         "been, operator, kisi se chat, manejar, menejar, maneger, manajer, put me thru, boss se "
         "milwao, supervisor ko bulao, nakli maal, nakli hai, fake product, product is fake, not "
         "original, bad quality, shame on, ka wada tha, was promised, really unhappy, zyada kaat, "
         "double charge, tameez nahi, adhoora aaya, 2alil adab, khedma zeft, ma3jbnich, msh zay el "
         "sora, poor service, quality was bad, bekaar service, bakwaas service, toot kar aayi, "
         "toot ke aayi, cheez kam thi, cheezen kam thi, yeh woh nahi, ye woh nahi, was squashed, "
         "manga tha, packing itni buri, pasand nahi aaya, chilla raha, broke again, wesel "
         "metkasar, metkasar, mbahdal, na2es 7agat, i was charged, ganda chor gaya, ganda chhod "
         "gaya, khedma kteer se2a, se2a, khedmet el 3omala zeft, met2akher, zahe2t, bara "
         "technician khud, nobody came, no one came, nobody called, no one called, weren't there, "
         "were not there, wasnt there, stopped charging, not charging, shrank, shrunk, cracked, "
         "crushed, billed me for, told to come tomorrow, sat waiting, kept me waiting, made me "
         "wait, shouted, yelled, screamed, na aaya na call, na aya na call, thi hi nahi, tha hi "
         "nahi, the hi nahi, chhoti ho gayi, choti ho gayi, chota ho gaya, charge hi nahi, tutta "
         "phutta, toota phoota, tuta phuta, cheekha, chillaya, bithaye rakha, bitha ke rakha, late "
         "aaya, late aya, expiry guzar, ye koi tareeqa hai, yeh koi tareeqa hai, someone else's, "
         "somebody else's, half the things, aadhi cheezen, aadha saman, ma jawbni, nag9, take over "
         "this chat, with the boss, wohi options, same options, message parhe, koi mera message, "
         "akalim mowathaf, nhder m3a, m3a chi wa7ed, mouchkil, mochkil, mochkla, moshkla, "
         "mushkila, nhdar, achi nahi, achhi nahi, quelqu'un, c'est nul, cassé, disgusting, no one "
         "attended, nobody attended, not came, wa2e7, wa2i7, khayeb, ykalemni, ykallemni, never "
         "pick up, don't pick up, dont pick up, not picking up, nobody picks up, no one picks up, "
         "phone hi nahi uthate, phone nahi uthate, call nahi uthate, uthate hi nahi, hair in my, a "
         "hair in, took extra, extra le liye, itna bura, bura khana, kya bhej diya, what did you "
         "send, call karwa do, fed up, tang aa gaya, tang aa gayi, zinda insaan, get me a manager, "
         "waited an hour, waited for an hour, i waited, waited 2 hours, waiting for 2 hours, din "
         "mein band ho gaya, din mein band, 5ayba, 5ayeb, seth se milao, seth se baat, ghanta "
         "intezar, accha nahi laga, galat kaat diye, nobody replies, no one replies, nobody "
         "apologised, nobody apologized, really upset, still nothing, treated me like, ye theek "
         "nahi, zyada charge kiya, kuch na kuch kam, phenk ke chala, ghante se wait, ba2ali "
         "sa3teen, mestani, khadhaltoni, bayez, messages parh, 7ada yerod, and then took, bill "
         "alag, jo liya wo alag, even apologised, even apologized, ma zabatet, khaarap, is bad, "
         "half the items, half of the items, "
         "terible, horible, jo maine order ki, jo maine order kiya, wo cheez nahi, woh cheez nahi, "
         "aadhi cheezein, koi nahi aaya, koi nahi aya, proprietor, the "
         "proprietor, wada kiya tha, waada kiya tha, wada kia tha, promise kiya tha, you promised, "
         "expiry guzri, expire cheez, expired cheez, toot ke aaya, toot kar aaya, toot ke aya, "
         "tuta hua aaya, toota hua aaya, rukha jawab, rookha jawab, seal khuli, pani mila hua, "
         "ghayab tha, gayab tha, tede kaat, tedha kaat, zyada le gaya, zyada paise le, ganda "
         "service, gandi service, dheemi service, boti hi nahi, wo nahi tha jo, galat naam, ghalat "
         "chhap, galat chhap, phenk kar, phaink diya, phaink ke, mujhe phone kar, mujhe phone "
         "karo, mujhe phone karein, mujhe phone kare, koi mujhe phone, mujhe phone kar sakta, "
         "phone me back, call me back, phir band ho gaya, phir se band ho gaya, dobara band ho "
         "gaya, phir kharab ho gaya, phir se kharab ho gaya, dobara kharab ho gaya, stopped "
         "working again, broke down again, aap ki taraf se call, taaza nahi, taza nahi, tazi nahi, "
         "taaza nahin, boo aa rahi, bu aa rahi, smell aa rahi, half empty, aadha "
         "khali, adha khali, bimar ho gaya, bimar ho gaye, bemar ho gaye, food poisoning",
         "بات, مدد, رابطہ کروا, کسی سے رابطہ, مجھے کال, بدتمیزی, اسٹاف, انسان, مینیجر, مالک, کسٹمر "
         "کیئر, بندہ, بندے, کوئی ہے, نمائندے, شکایت, کمپلینٹ, مسئلہ, غلط, خراب, بری سروس, نہیں "
         "ملا, نہیں آیا, ٹھنڈا, ہیلپ, انسان سے, رائیڈر نے, ڈیلیوری بوائے نے, کسی سے بات, بندے سے "
         "بات, مینیجر سے بات, مالک سے بات, بات کروائیں, بات کرنی, خلاف, کے خلاف, بدتمیزی, بیکار, "
         "گھٹیا, خراب آیا, ٹوٹا, ایکسپائر, باسی, کم ہیں, پیسے واپس, ریفنڈ, غلط چیز, ٹوٹا ہوا, ٹوٹی "
         "ہوئی, ڈبل پیسے, زیادہ پیسے, پیسے کاٹ, بکواس, فضول, دھوکہ, دھوکا, کھلا ہوا تھا, کھلا ہوا, "
         "پیکٹ کھلا, ایجنٹ, نمائندہ, گندا, بدبو, واپس کریں, ایجنٹ سے, کم آئی, کم آئے, کم آیا, ابھی "
         "تک نہیں آیا, دو بار پیسے, سامان کم, کیسی سروس, زیادہ لے لیے, پیسے زیادہ, دو دفعہ, دو "
         "بار, ہی نہیں تھا, بدتمیز تھا, چیز کم, ایک چیز کم, جلا ہوا, زائد المیعاد, مختلف ہے, سے "
         "الگ, بوٹ, روبوٹ, خودکار جواب, دکاندار, اصلی بندہ, آدمی سے, عملے, سیلز والے, لیٹ ہے, آرڈر "
         "لیٹ, ایکسپائر تھا, بال تھا, افسوس, جلا دیے, اچھے نہیں, ٹھنڈا آیا, آیا ہی نہیں, خراب ہو "
         "گیا, چھوٹا بھیج, غلط بھیج, پیسے مانگ, سے انتظار, منگوایا تھا, پسند نہیں آئے, پسند نہیں "
         "آیا, پسند نہیں آئی, غائب, واپس کال, انتظار کروایا, کچا تھا, کچی تھی, مرجھائے, مرجھا, "
         "پیسے ضائع, پیسے برباد, اضافی پیسے, یہ کیا طریقہ, کسٹمر سروس, کنیکٹ کریں, کنیکٹ کرو, واپس "
         "کال کریں, ڈیلیوری نہیں ہوئی, ابھی تک ڈیلیوری نہیں, گھنٹے ہو گئے, سامان کم تھا, کم تھا, "
         "رنگ اتر, پہلی دھلائی, گڑبڑ, تاریخ گزر, غائب ہے, پھٹا ہوا, سیلز ٹیم, ٹیم سے جوڑ, نمائندے "
         "سے رابطہ, خوش نہیں, داغ, آواز آ رہی, ایکسٹرا پیسے ڈال, پوچھا ہی نہیں, فرق نہیں پڑا, دانے "
         "نکل, ویسی نہیں, ریڈی میڈ جواب, خود مجھے جواب, منیجر خود, سے کال کروا, کال کروا دیں, اونر "
         "کو بلاؤ, اونر, انچارج, کام اچھا نہیں, اچھا نہیں ہوا, چلا رہا تھا, چیز نہیں دی, الرجی, "
         "لیک کر رہا, اصلی ایجنٹ, اصل ایجنٹ, فارورڈ کر دیں, بکواس سروس, ٹھیک نہیں ہوا, ٹھیک نہیں "
         "ہوئی, ابھی بھی آواز, اب بھی خراب, چارج نہیں ہو رہا, چارج نہیں ہوتا, جل گیا, برا تجربہ, "
         "یہ غلط ہے, گالی دی, کسی نے پوچھا تک نہیں, پھینک دیا, پیکنگ پھٹی, پھٹی ہوئی, سب گر گیا, "
         "آپریٹر, لیٹ, منیجر, سپروائزر, نقلی مال, نقلی ہے, شرم کرو, کا وعدہ تھا, زیادہ کاٹ, ڈبل "
         "چارج, تمیز نہیں, کوالٹی بالکل اچھی نہیں, اچھی نہیں تھی, چیزیں کم تھیں, چیز کم تھی, ٹوٹ "
         "کر آئی, منگایا تھا, رنگ بالکل الگ, سکریچ آگیا, سکریچ آ گیا, ذمہ دار کون, گندا چھوڑ گیا, "
         "مالکن, مشین سے چیٹ, عملے میں سے کوئی, نہ آیا نہ فون, تھیں ہی نہیں, تھا ہی نہیں, تھی ہی "
         "نہیں, چھوٹی ہو گئی, چھوٹا ہو گیا, چارج ہی نہیں, چیخا, بٹھائے رکھا, دیر سے آیا, دیر سے "
         "آئی, کسی اور کا آرڈر, کسی اور کا سامان, آدھی چیزیں, آدھا سامان, یہ کوئی طریقہ ہے, رسید "
         "بھی نہیں, ایکسپائر تھی, وہی آپشن, میرا پیغام پڑھے, آئٹم کم, ایک آئٹم کم, فون ہی نہیں "
         "اٹھاتے, فون نہیں اٹھاتے, اٹھاتے ہی نہیں, اتنا برا, کیا بھیج دیا, تنگ آ گیا, تنگ آ گئی, "
         "دن میں بند, یہ ٹھیک نہیں, پوری قیمت لے لی, زیادہ چارج کیا, کچھ نہ کچھ کم, پھینک کر چلا "
         "گیا, میسج پڑھ, میعاد ختم, جو میں نے آرڈر کی, جو میں نے آرڈر کیا, آدھی چیزیں, آدھا سامان, "
         "کوئی نہیں آیا, ذمہ دار, ذمہ دار شخص, رابطہ کروائیں, رابطہ کروا دیں, کمپلین, کمپلین کرنی, "
         "وعدہ کیا تھا, وعدہ کیا, ایکسپائری گزر, ٹوٹ کر آیا, ٹوٹا ہوا آیا, روکھا جواب, سیل کھلی, "
         "پانی ملا ہوا, غائب تھا, پھینک کر, پھینک کے, مجھے فون کر, مجھے فون کریں, مجھے فون کرے, "
         "کوئی مجھے فون, کال بیک, پھر بند ہو گیا, پھر سے بند ہو گیا, دوبارہ بند ہو گیا, پھر خراب "
         "ہو گیا, پھر سے خراب ہو گیا, دوبارہ خراب ہو گیا, غلط چھپ, غلط چھاپ, غلط پرنٹ, آپ کی طرف "
         "سے "
         "کال, تازہ نہیں, بو آ رہی, آدھا خالی, بیمار ہو گیا, بیمار ہو گئے, باسی تھی, باسی تھا",
         "बात, मदद, संपर्क करवा, किसी से संपर्क, मुझे कॉल, बदतमीजी, स्टाफ, इंसान, मैनेजर, मालिक, कस्टमर केयर, "
         "बंदा, बंदे, कोई है, एजेंट, शिकायत, कंप्लेंट, प्रॉब्लम, गलत, खराब, बुरी सर्विस, नहीं मिला, नहीं आया, ठंडा, "
         "इंसान से, डिलीवरी बॉय ने, राइडर ने, किसी से बात, मैनेजर से बात, मालिक से बात, बात कराओ, बात "
         "करवाइए, बात करनी, खिलाफ, के खिलाफ, बदतमीज़ी, बेकार, घटिया, टूटा, एक्सपायर, बासी, कम है, पैसे "
         "वापस, रिफंड, लेट आया, गलत चीज़, गलत सामान, टूटा हुआ, टूटी हुई, डबल पैसे, ज़्यादा पैसे, पैसे काट, बकवास, "
         "फालतू, धोखा, खुला हुआ था, खुला हुआ, पैकेट खुला, बदतमीज़, बदतमीज, बदबू, सड़ा, वापस करो, एजेंट से, कम "
         "आए, कम आई, कम आया, अभी तक नहीं आया, दो बार पैसे, पैसे कट गए, आया ही नहीं, दो बार, दो दफा, ही "
         "नहीं था, बहुत रूड, चीज़ कम, एक चीज़ कम, जला हुआ, से अलग, बॉट, रोबोट, ऑटो रिप्लाई, असली आदमी, "
         "असली बंदा, आदमी चाहिए, कोई ऑनलाइन, ज़िम्मेदार व्यक्ति, व्यक्ति से, सेठ जी, ओनर, हैंग, रिप्लेस, कीड़ा, "
         "फटा हुआ, दबा हुआ, रेगुलर भेज, गलत भेज, ज़्यादा जोड़, ज्यादा जोड़, रंग छोड़, लेट आते, मांग रहा, सील टूटी, "
         "पुराना माल, ठीक से नहीं, मशीन से, से जोड़ दो, मशीन ही, कोई रिप्लाई, से इंतज़ार, कम हैं, आइटम कम, "
         "बिलकुल अलग, बिल्कुल अलग, मँगाया था, गायब, मुरझा, मुरझाए, पैसे बर्बाद, पैसे बरबाद, ये क्या तरीका, यह "
         "क्या तरीका, एक्स्ट्रा पैसे, कस्टमर सर्विस, कनेक्ट करो, कनेक्ट करें, कनेक्ट कर दो, से कनेक्ट, वापस कॉल, वापस "
         "कॉल करो, कॉल बैक, डिलीवरी नहीं हुई, अभी तक डिलीवरी नहीं, घंटे हो गए, सामान कम था, कम था, रंग "
         "उतर, पहली धुलाई, इंतज़ार करवाया, इंतजार करवाया, गायब है, सेल्स टीम, टीम से जोड़, खट्टा था, वही "
         "आवाज़, आवाज़ आ रही, सड़ी हुई, खुश नहीं, दाग, पूछा ही नहीं, फ़र्क नहीं पड़ा, फर्क नहीं पड़ा, दाने निकल, "
         "सर्विस के बाद भी, रेडीमेड जवाब, खुद मुझे रिप्लाई, मैनेजर खुद, से कॉल करवा, कॉल करवा दीजिए, स्क्रीन में "
         "दिक्कत, दिक्कत है, इंचार्ज, इंचार्ज से, सामान नहीं दिया, काम अच्छा नहीं, अच्छा नहीं हुआ, चिल्ला रहा, "
         "कमपलेंट, ऑर्डर लेट, लेट है, नमक ज़्यादा, अच्छे नहीं कटे, एलर्जी, लीक कर रहा, असली एजेंट, फॉरवर्ड कर "
         "दीजिए, फॉरवर्ड कर दो, बेकार सर्विस, ठीक नहीं हुआ, ठीक नहीं हुई, अभी भी आवाज़, अभी भी आवाज, चार्ज "
         "नहीं हो रहा, चार्ज नहीं होता, जल गया, बुरा अनुभव, ये गलत है, यह गलत है, गाली दी, किसी ने पूछा तक "
         "नहीं, फेंक दिया, में ही खराब, पैकिंग फटी, फटी हुई, बिखर गया, ऑपरेटर, लेट, मेनेजर, सुपरवाइजर, नकली "
         "माल, नकली है, शर्म करो, का वादा था, ज़्यादा काट, ज्यादा काट, डबल चार्ज, तमीज़ नहीं, तमीज नहीं, "
         "क्वालिटी बिल्कुल अच्छी नहीं, अच्छी नहीं थी, अंदर से कच्चा, कच्चा था, चीज़ें कम थीं, चीजें कम थीं, टूट कर "
         "आई, टूटकर आई, पसंद नहीं आया, गंदा छोड़ गया, गंदा था, नहीं चल रहा था, स्क्रैच आ गया, ज़िम्मेदार कौन, "
         "जिम्मेदार कौन, मालकिन, न आया न फोन, था ही नहीं, थी ही नहीं, थे ही नहीं, छोटी हो गई, छोटा हो "
         "गया, चार्ज ही नहीं, चिल्लाया, चिल्लाए, बिठाए रखा, देर से आया, किसी और का ऑर्डर, किसी और का "
         "सामान, आधा सामान, ये कोई तरीका है, यह कोई तरीका है, फोन ही नहीं उठाते, फोन नहीं उठाते, उठाते ही "
         "नहीं, बाल था, ज़्यादा ले लिए, इतना बुरा, क्या भेज दिया, तंग आ गया, तंग आ गई, दिन में बंद, घंटा इंतज़ार, "
         "कोई इंसान जवाब दे, जवाब नहीं चाहिए, ये ठीक नहीं, पूरे पैसे ले लिए, ज़्यादा चार्ज किया, ज्यादा चार्ज "
         "किया, कुछ न कुछ कम, फेंक के चला गया, माणसाशी, पढ़ भी रहा, पैसे घेतले, खाराप, बिल अलग, एक्सपायर थी, "
         "जो मैंने ऑर्डर की, जो मैंने ऑर्डर किया, आधी चीज़ें, आधी चीजें, आधा सामान, कोई नहीं आया, कंप्लेन, कम्प्लेन, "
         "कम्प्लेंट, वादा किया था, वादा किया, एक्सपायरी निकल, एक्सपायरी खत्म, टूट कर आया, टूटा हुआ आया, रूखा "
         "जवाब, सील खुली, पानी मिला हुआ, गायब था, फेंक कर, फेंक के, मुझे फ़ोन कर, मुझे फोन कर, मुझे फ़ोन करो, मुझे "
         "फोन करो, मुझे फ़ोन करें, मुझे फोन करें, कोई मुझे फ़ोन, कोई मुझे फोन, फिर बंद हो गया, फिर से बंद हो गया, "
         "दोबारा बंद हो गया, फिर खराब हो गया, फिर ख़राब हो गया, फिर से खराब हो गया, दोबारा खराब हो "
         "गया, ग़लत छप, गलत छप, ग़लत छाप, गलत छाप, ग़लत प्रिंट, गलत प्रिंट, आपकी तरफ़ से कॉल, आपकी "
         "तरफ से कॉल, ताज़ा नहीं, ताजा नहीं, बदबू, आधा खाली, बीमार हो गया, बीमार हो गए, बासी थी",
         "تحدث, التحدث, لموظف, تحويل لموظف, مساعدة, موظف, اكلم, اتكلم, المدير, المسؤول, خدمة "
         "العملاء, احد, شكوى, اشتكي, مشكلة, تأخر, غلط, سيئة, بارد, خربان, ما وصل, يكلمني, كلموني, "
         "اتصلوا, شخص, المندوب كان, انسان, إنسان, موظف خدمة, أكلم موظف, ابي اكلم, أبي أكلم, وكيل, "
         "ممثل, مو آلي, مو بوت, شكوى على, وقح, سيء, زفت, ناقص, ناقصة, مكسور, منتهي, منتهية "
         "الصلاحية, بايت, استرجاع, استرداد, تأخير, مدير, المالك, صاحب المحل, صاحب الشغل, حد حقيقي, "
         "حدا حقيقي, في حد, فيه حد, أتواصل مع المسؤول, اتواصل مع المسؤول, أتواصل مع فريق, "
         "اتواصل مع فريق, فريق المبيعات, قسم المبيعات, أحكي مع, احكي مع, بدي "
         "احكي, عايز أكلم, عايز اكلم, وصلني, مفتوح لما وصل, كان مفتوح, الكيس كان, خربانة, بايظ, "
         "بايظة, فلوسي, رجعولي, ارجعوا, نصب, غالي زيادة, زيادة في الفاتورة, تالف, وصل تالف, فلوس "
         "زيادة, طلب فلوس, مرتين, انخصم, الباقي, ناقص الطلب, أوردر حد تاني, اوردر حد تاني, طلب حد "
         "ثاني, طلب شخص ثاني, وصل مفتوح, الكيس مفتوح, الكيس وصل, بني آدم, بني ادم, ردود آلية, ردود "
         "الية, ما استلمت, ما وصلني, ما وصلني شي, ما استلمت شي, وصلت مفتوحة, وصلتني مفتوحة, العلبة "
         "مفتوحة, مع موظف, مع مسؤول, بوت, البوت, روبوت, الروبوت, رد آلي, الرد الآلي, حد يرد, نهضر, "
         "حرقت, مقرف, شعرة, مستعمل, متأخر, باظ, انفتقت, رديئة, وصلني غلط, الكرتونة مفتوحة, "
         "والكرتونة مفتوحة, يحكي معي, يحكي معاي, حدا موجود, حد موجود, احكي معي, اتصل علي, اتصلوا "
         "علي, مالح, الكمية قليلة, كمية قليلة, ذابل, ذابلة, خرب, خربت, تعطل, تعطلت, وتعطلت, خرب "
         "بعد, أسوأ, اسوأ, أسوء, اسوء, بايتة, كانت مفتوحة, مش مقبول, غير مقبول, نيء, ني من جوا, "
         "قليل أدب, قليل ادب, ما عجبتني, ما عجبني, مو عاجبني, زعلان, وأرسلتوا, ارسلتوا غلط, راح من "
         "أول غسلة, كانت وقحة, وخرب, وخربت, وتعطل, مندوب خدمة, حد من الستاف, الستاف, شي ثاني, "
         "مقطوع, سجل شكوتي, شكوتي, اتأخر, مش معقول, حدا يرد, يرد علي, حد من الفريق, أكلمها, كلموني "
         "على, كلمني على, اتصلوا بي, حدا من الفريق, كلم حدا, موصلش, ما وصلش, شكاية, عندي شكاية, "
         "نفس الصوت, نفس المشكلة, مهرسة, ماشي مزيانة, موسخين, بوظ, ba2ez, ما وصلتش, لسا فيها, لسه "
         "فيه, نتكلم معاه, شي واحد, نهدر مع, مول المحل, حدا يتصل, يتصل فيي, عيط لي, بنادم, ماشي "
         "روبو, روبو, مش عايز اتكلم مع مكنه, مكنه, مكينة, حد من الموظفين, رجع ما يبرد, محد يرد, "
         "شاشته فيها مشكلة, فيها مشكلة, ما ابي رد الي, رد الي, فيها بقعه, بقعه, بقعة, يصارخ, مو "
         "زين, الشغل مو زين, mota2a5er, khidma sy2a, sy2a, الكاشير كان, كان يصارخ, أحد من فريقكم, "
         "من فريقكم, صاحبة البوتيك, تحويلي إلى المدير, تحويلي, حولني, حولني لخدمة العملاء, رجع "
         "يخر, يخر, حساسية, مو راضي, راضي عن, تجربه سيئه, طلع لون ثاني, لون ثاني غير, جوده زفت, مو "
         "زي الصوره, خدمة سيئة, ما يشحن, مو شغال, ما يشتغل, ما تصلح, ما انصلح, ما اتصلح, ما تصلحت, "
         "لسه بايظ, لسا خربان, تجربة سيئة, وصلت باردة, وصل بارد, باردة, ناقصها, ناقصه, احترق, "
         "احترقت, قلة ذوق, بقلة ذوق, ما يبرد, زعلت, ما وصل للحين, مش عاجبني, مش عاجبنى, رمى الطلب, "
         "رمى, عبرني, مش متل الصورة, مش مثل الصورة, خايبة, خايب, وقحة, حسبتوا علي زيادة, سيء جدا, "
         "تقليد, مو أصلية, مو اصلية, مش أصلي, مش اصلي, خدمتكم خايسة, خايسة, وعدتوني, حاسبتوني "
         "زيادة, نفس العطل, المعلم موجود, مسؤول, موظفة لو, ابي اكلمه, الجودة مو زينة, مو زينة, "
         "بأسلوب سيء, أسلوب سيء, وحشة جدا, وحشة جداً, مش اللي طلبتها, مو اللي طلبته, مش اللي طلبته, "
         "عن الصورة, وجتني صغيرة, محروقة, مستاء, وقحين, صرخت, غلطتو فالحساب, غلطتوا في الحساب, كثر "
         "من اللازم, مش راضية, مش راضي, ما استفاد, الفني ما جا, ما جا, انتظرته, وسخ, رغم إن عندي "
         "موعد, استنيت, ابي المشرف, المشرف, صاحبة الصالون, صاحب المحل موجود, erja3 masari, masari, "
         "mosh sha8al, msh sha8al, mish sha8al, خصمتوا زيادة, ضيعتوا, ma wasal lel7een, فيها غلط, "
         "ابي الموظف, الإدارة, الادارة, بشري, e7ki ma3, a7ki ma3, ما حد رد, محد رد, ما جاوبني, مش "
         "موجودة, مو موجودة, انكمش, مبقاش بيشحن, ما بيشحن, صرخ, صرّخ, زعق, تعرضت للغش, الغش, ماشي "
         "ديالي, مش طلبي, مو طلبي, وصل متأخر, انكسر, عطلان, نص الأغراض, نفس الخيارات, يقرا رسالتي, "
         "يقرأ رسالتي, أحد المسؤولين, التواصل مع أحد, عطل, فيه عطل, مغشوش, مغشوشة, محروق, ثالث "
         "مرة, تالت مرة, تاني مرة, كل مرة نفس, ما حدا سأل, ما حد سأل, حدا يحكيني, يحكيني, حد "
         "يكلمني, كلمني حد, كلمني, ما جا ولا اتصل, ما اجا ولا اتصل, ما إجا ولا اتصل, ما جاء ولا "
         "اتصل, لا جا ولا اتصل, وما جا ولا اتصل, وما اجا ولا اتصل, جا ولا اتصل, بقالي ساعتين, "
         "مستني الدليفري, مش احترام, مكسرة, جات مكسرة, ماشي مليحة, وانكسر, انكسر كل, ووصل متأخر, "
         "وصلت متأخرة, مش مبسوط, مو مبسوط, انتظرت ساعة, انتظرت ساعتين, استنيت ساعة, انخصم مني, "
         "خدوا مني, صار أصغر, قليل الأدب, قليل الادب, أشتي حل, الردود الآلية, شخص من الإدارة, شخص "
         "من الادارة, قليلين أدب, قليلين ادب, مش كويس, رمى الكرتون, حسبتوا علي, زودتوا علي, مو "
         "معقول, ممزق, ما ينقبل, أقدر أكلمه, أخذتوا مني, اخذتوا مني, خدتوا مني, تحلوا الموضوع, ما "
         "زبطت, مو راضية, مو حلوة, لسه فيها صوت, محد جا, ما حد جا, ماحد جا, ما جا احد, akalim, "
         "akallem, akalmak, akalmkom, mudeer, el mudeer, el modeer, mas2ool, el mas2ool, baddi "
         "a7ki, wa7sha, maksoor, maksour, mkasar, m2akhar, mt2akher, غلطتوا, غلطتو, خربتو, خربتوا, "
         "تأخرتوا, تأخرتو, خامجة, جات خامجة, معفنة, متعفنة, معفن, متعفن, m3afana, zeft, mhersa, "
         "مضروبة, وصلت مضروبة, جات مضروبة, بقع, تتقشر, يتقشر, بيزعق, يزعق, رفع صوته, بالغصب, قليل "
         "ذوق, قليل الذوق, قليلين ذوق, حسبتوا, حسبتو, خصمتوا, خصمتو, 5asamtu, akhadtu, مش مستوية, "
         "ما كانت مستوية, مو مستوية, مش مستوي, مو مستوي, عوج, معوج, جات ناقصة, وصلت ناقصة, وصل "
         "ناقص, وصلني ناقص, وصلت مكسورة, جات مكسورة, وصل مكسور, جا مكسور, خربت بعد, تعطل بعد, "
         "تعطلت بعد, الجودة نزلت, نزلت الجودة, الجودة قلت, الجودة تعبانة, الخدمة تعبانة, خدمة "
         "تعبانة, مستوى الخدمة تعبان, مستوى الخدمة نزل, المستوى نزل, الطعم تغير, تغير الطعم, مو "
         "نفس الجودة, مش نفس الجودة, مو زي قبل, مش زي الأول, مش زي الاول, انصدمت, خيبتوا ظني, خيبة "
         "أمل, مو طبيعية, مو طبيعي, مش طبيعي, مش طبيعية, ريحته غريبة, ريحة غريبة, طعمه غريب, طعم "
         "غريب, فاسد, ما رضى, ما رضي, رفض يطلع, خلاني أنزل, خلاني انزل, رفع صوتو, ما عطاني وجه, "
         "تجاهلني, طنشني, سكر الخط, سكر بوجهي, قفل الخط, قفل السكة, ما طلبتها, ما طلبته, ما "
         "طلبناه, مش طالبها, غير اللي اتفقنا, مو اللي اتفقنا, أكثر من اللي اتفقنا, دفعت زيادة, "
         "فلوس زايدة, فلوس زايده, اخذتو مني, ترمش, يرمش, بتنقط, يسرب, التغليف مقطع, الكيس مقطع, "
         "متبهدلة, مبهدلة, مطعوج, مفعوص, المقاس صغير, المقاس كبير, ماشي هو اللي, ماشي اللي بغيت, "
         "كل مرة يتأخر, دايما متأخرين, كل مرة متأخرين, ثاني مرة يتأخر, أغلى من اللي اتفقنا, ضعف "
         "اللي اتفقنا, نصها فاضي, نصه فاضي, مو طازج, مش طازة, مو طازة"}}},
  };  // never destroyed: detached workers may read it while the process exits
  // The same list is returned on each call and depends on no language: titles, questions and
  // answers are stored as text keys, which build_topic_rules looks up when it makes the rules. The
  // menus and entries become rules in the order written above, so moving one here moves it in
  // newly built trees, while rule sets already stored in an account keep their order.
  return menus;
}

// Joins the keywords for one interface language: the list in that language's script, when there is
// one, followed by the Latin list, which is used for all languages. If the whole is too long, it
// keeps as many words from the front as fit and never half a word.
std::string topic_info_keywords(const TopicInfoEntry& e, std::string_view lang) {
  // The set's own script first: what does not fit a rule's keywords is left out
  // at a comma.
  constexpr std::size_t kKeep = KEYWORDS_MAX;
  // Three languages have a list of their own. Any other, such as "ro", falls through to the empty
  // text and gets the Latin words alone.
  const std::string_view own = lang == "ur" ? e.ur : lang == "hi" ? e.hi : lang == "ar" ? e.ar : "";
  std::string out(own);
  // The separator is added only after a non-empty list; otherwise the result would begin with a
  // comma and so with an empty keyword.
  if (!out.empty()) out += ", ";
  out += e.latin;
  // The limit is compared in characters and not in bytes. An Urdu or Arabic letter takes two bytes
  // and a Hindi one three, so counting bytes would drop a large part of these lists although they
  // fit. A list within the limit is returned as it is, without being taken apart.
  if (char_count(out) <= kKeep) return out;
  // The words that fit so far. It is always a valid list in itself, with no separator at its end,
  // so the loop can stop after any word.
  std::string kept;
  std::size_t start = 0;
  while (start < out.size()) {
    // Finds the end of the word that begins at start. The last word has no separator after it, and
    // the end of the text takes its place.
    std::size_t comma = out.find(", ", start);
    if (comma == std::string::npos) comma = out.size();
    // The next word is tried on a copy, together with its separator, so the comparison sees the
    // exact length the result would have. With a limit of 10 the list "ab, cdef, ghijk" grows to
    // "ab" with 2 characters and "ab, cdef" with 8; the next step would need 15, and "ab, cdef" is
    // the answer.
    std::string next = kept + (kept.empty() ? "" : ", ") + out.substr(start, comma - start);
    // Stops at the first word that doesn't fit and does not look for a shorter one further on.
    // What is kept is therefore the beginning of the list, and the order in TOPIC_INFO decides
    // what is lost.
    if (char_count(next) > kKeep) break;
    kept = std::move(next);
    // Steps over the comma and the blank. After the last word this lands behind the end of the
    // text, which is what ends the loop.
    start = comma + 2;
  }
  // Reached when words had to be dropped. If the very first word were longer than the limit, the
  // result would be empty.
  return kept;
}

// Makes a complete rule list for a topic: one top-level menu per category with an entry for each
// item, then the info menus with theirs. With seven categories of five or six items, three info
// menus and their sixteen entries this comes to 61 to 68 rules, ten of them at the top level. The
// document is only read, for the shop's currency; storing the list is the caller's part. Texts are
// taken in the interface language of the moment and stay in it when the language changes later.
Json build_topic_rules(const Json& d, std::string_view key) {
  const TopicTemplate* t = find_topic(key);
  // An unknown key is a mistake of the caller and not a case to answer politely. svc_set_topic
  // tests the key before it gets here, and it never asks for the own set, which has no template to
  // build from.
  if (!t) throw std::out_of_range("unknown business topic: " + std::string(key));
  Json rules = Json::array();
  // The ids given out during this build. new_rule_id receives them, so that the new rules differ
  // from each other; ids in the account's present rules play no part, because the new list
  // replaces them.
  std::unordered_set<std::string> ids;
  // Appends one rule and returns its id. A menu has to be added before its entries, since they
  // need the returned id as their parent; an empty parent puts a rule at the top level. Fields
  // beyond the common ones come in through more, which is empty for menus.
  auto add = [&](std::string_view emoji, const std::string& question, const std::string& answer,
                 const std::string& parent, Json more = Json::object()) {
    Json r = Json::object();
    r["emoji"] = emoji;
    r["question"] = question;
    r["answer"] = answer;
    r["parent"] = parent;
    r["submenu_stay"] = true;
    // Extra fields are written after the common ones, so a field named in both takes the value
    // from more. The id is set after this loop and can't be replaced that way.
    for (auto& [k, v] : more.items()) r[k] = v;
    r["id"] = new_rule_id(ids);
    // The record goes through clean_faq_input, and what comes back is the rule that is stored.
    // From here on the code reads that result and not r, because an id taken from r might differ
    // from the one in the list, and entries would then hang below a parent that doesn't exist.
    Json clean = clean_faq_input(r);
    // An id has to be present whatever the step above left, as it is about to be returned as a
    // parent. An empty one would make the entries of a menu look like top-level rules.
    if (rule_field(clean, "id").empty()) clean["id"] = new_rule_id(ids);
    std::string id = clean["id"].get<std::string>();
    // Noted before the next call, so the following rule can't receive the same id.
    ids.insert(id);
    // The id was copied out first because the record is moved into the list here and can't be read
    // through this variable any more.
    rules.push_back(std::move(clean));
    return id;
  };  // never destroyed: detached workers may read it while the process exits
  // The line that invites the customer to choose is the same for all menus, so it is looked up
  // once, before the loops begin.
  const std::string pick = tr("topic_pick_below");
  // The table has one note per topic and no translations of it, and the note is added only when
  // the interface language is "ro". In other languages it stays empty and the answer ends after
  // the item's name. The line break belongs to the note, so its absence leaves no empty line.
  const std::string note = current_lang() == "ro" ? "\n" + t->note : std::string();
  // Read once for all items. topic_price asks for the shop's currency in the same way, so the
  // number and the currency written into a rule belong together.
  const std::string currency = shop_currency(d);
  for (const auto& cat : t->cats) {
    // The category's own rule has an empty parent and is a menu simply because other rules name it
    // as their parent. Its answer shows the emoji and the title with the invitation below. The id
    // it returns is used for each of the category's items.
    std::string menu = add(cat.emoji, cat.name, cat.emoji + " *" + cat.name + "*\n" + pick, "");
    for (const auto& item : topic_category_items(cat)) {
      // The rupee price becomes the shop's price here and is stored as a plain number. Rules
      // already built don't follow when the shop changes its currency later; they keep the price
      // and currency of this moment.
      double price = topic_price(d, item.price);
      std::string answer = "*" + item.name + "*" + note;
      // A price of 0 means that the table gives none, so the item must not be offered for ordering
      // at nothing. Such items take the other branch.
      if (price != 0) {
        // A priced item can be ordered straight away: it shows its price, asks for a quantity and
        // takes up to 20. The item's lower-cased name is its only keyword, so "Chicken Burger"
        // answers to "chicken burger".
        add(cat.emoji, item.name, answer, menu,
            Json{{"orderable", true},
                 {"price_on", true},
                 {"price", price},
                 {"currency", currency},
                 {"qty_ask", true},
                 {"qty_max", 20},
                 {"keywords", to_lower(item.name)}});
      } else {
        // An item without a price gets no order fields at all; its answer carries an extra line
        // that tells the customer to ask for the rate. The keyword is the same as for a priced
        // item, so it is found in the same way.
        add(cat.emoji, item.name, answer + "\n" + tr("topic_ask_rate"), menu,
            Json{{"keywords", to_lower(item.name)}});
      }
    }
  }
  // The info menus are the same for each topic and come after the categories, so customers see the
  // goods first and then hours, ordering and payment.
  for (const auto& m : TOPIC_INFO()) {
    std::string title = tr(m.title);
    // The title is translated once and used as both the question and the heading of the answer, so
    // the two can't differ. As with the categories, the parent is empty and the id is kept for the
    // entries.
    std::string menu = add(m.emoji, title, std::string(m.emoji) + " *" + title + "*\n" + pick, "");
    for (const auto& e : m.entries)
      add(e.emoji, tr(e.question), tr(e.answer), menu,
          Json{{"keywords", topic_info_keywords(e, current_lang())}});
  }
  // The list is in reading order, each menu directly followed by its entries. level_faqs keeps
  // list order within a level, so this is also the order in which the menus appear.
  return rules;
}

// ---- switching --------------------------------------------------------------

SvcResult svc_set_topic(const Json& key_value) {
  // The key may come from outside as null or with blanks around it. Null becomes the empty key,
  // which no topic has, and so ends as an unknown topic and not as an error.
  const std::string key = trim(key_value.is_null() ? std::string() : text_of(key_value));
  // The four ways a switch can end: the key is unknown, the topic is already the current one, an
  // example tree was built, or stored rules came back. Only the last two change which rules are in
  // force, and the code after the transaction follows that division.
  enum class Done { bad, same, built, back };
  struct Outcome {
    Done done;
    // Counts for the message to the user: n is the number of top-level rules and a the number of
    // all rules after the switch. They stay 0 for the two outcomes that change no rules and are
    // not shown there.
    std::int64_t n = 0, a = 0;
  };
  // Storing the old rules, putting the new ones in place and writing the setting happen in one
  // transaction. If these were separate steps, a reader in between could see one topic's rules
  // under another topic's name. Only the small outcome leaves the lambda; texts, cache and log are
  // dealt with after it.
  Outcome out = DB().tx([&](Json& d) -> Outcome {
    Json& saved = d["topic_rules"];
    if (!saved.is_object()) saved = Json::object();
    // Tested before any rules are touched. The own set is a valid target only when one has been
    // stored, since there is nothing it could be built from; this is the same condition under
    // which topic_choices offers it.
    if (!find_topic(key) && !(key == TOPIC_OWN && saved.contains(key))) return {Done::bad};
    // current_topic gives an empty text both for an account that never chose and for one whose
    // topic no longer exists. Either way the present rules belong to no listed topic and are
    // handled below as the owner's.
    const std::string old = current_topic(d);
    // Choosing the current topic again has to end here. Going on would store the live rules under
    // that key and at once read them back, a change to the document with nothing gained.
    if (old == key) return {Done::same};
    // Works on a copy of the present rules, because the list in the document is about to be
    // replaced. A missing or damaged list counts as empty.
    Json live = d.contains("faqs") && d["faqs"].is_array() ? d["faqs"] : Json::array();
    // Tells rules worth keeping from the untouched placeholder. One rule that differs from the
    // sample in its question or its answer is enough; an empty list and a list of nothing but
    // samples both leave this false. It matters only when no topic was set before.
    bool own_rules = false;
    for (const Json& f : live)
      if (!(rule_field(f, "question") == "Sample Question" &&
            rule_field(f, "answer") == "Sample Answer"))
        own_rules = true;
    // Where the old rules go. With a known topic they are stored under its key, replacing what was
    // stored there earlier, and even an empty list is stored, so a topic whose rules were all
    // deleted comes back empty. Without one they become the own set, unless there was nothing but
    // the sample. Going from pizza to own stores the pizza rules under pizza and brings back those
    // under own.
    if (!old.empty())
      saved[old] = std::move(live);
    else if (own_rules)
      saved[std::string(TOPIC_OWN)] = std::move(live);
    Outcome o{Done::built};
    // A stored set is preferred to a new build, so changes the owner made to a topic's rules are
    // there again after switching away and back. The stored entry is not removed when it is used;
    // it keeps the older state until the next switch away overwrites it.
    if (saved.contains(key)) {
      d["faqs"] = saved[key];
      o.done = Done::back;
    } else {
      // The key is a listed topic here: the own key passed the first test only with a stored set
      // and so took the other branch. build_topic_rules therefore finds its template and does not
      // throw.
      d["faqs"] = build_topic_rules(d, key);
    }
    // Runs for both branches, after the new list is in place and before the rules are counted. The
    // level count depends on ids and parents, so it has to see the list in its final state.
    ensure_rule_ids(d);
    Json& settings = d["settings"];
    // An account without settings, or with something else under that name, gets an empty object,
    // as the assignment below needs one.
    if (!settings.is_object()) settings = Json::object();
    // From this moment current_topic reports the new key. It is written after the old value was
    // used to decide where the old rules are stored; setting it earlier would file them under the
    // wrong topic.
    settings["business_topic"] = key;
    // The cast picks the read-only overload of level_faqs, as the rules are only counted. The
    // empty id asks for the top level, which also includes rules whose parent does not exist. A
    // freshly built topic gives 10: seven categories and three info menus.
    o.n = static_cast<std::int64_t>(level_faqs(static_cast<const Json&>(d), "").size());
    o.a = static_cast<std::int64_t>(d["faqs"].size());
    return o;
  });
  // Made for all outcomes before the switch. The own set has no template, so its name comes from
  // the interface texts; for an unknown key the label is empty, and the message for that case
  // doesn't use it.
  const std::string label = key == TOPIC_OWN ? tr("topic_own") : topic_label(find_topic(key));
  // The two outcomes without new rules return from inside the switch. They skip the clearing of
  // the cache and the log entry, which are meant for a change that really took place.
  switch (out.done) {
    case Done::bad:
      return {false, tr("m_topic_bad")};
    case Done::same:
      // Asking for the current topic counts as success, with a message that says nothing had to be
      // changed.
      return {true, tr("m_topic_same", {{"t", label}})};
    case Done::built:
    case Done::back:
      break;
  }
  // Example texts are put into a topic's words and remembered, so a done switch empties that
  // memory. The call comes after the transaction and not within it, when the new setting is in
  // place and texts asked for from now on are made with it.
  clear_topic_examples();
  const bool built = out.done == Done::built;
  // The log names the key and not the translated label, so entries read the same whatever the
  // interface language was.
  log_activity("Business topic: " + key + (built ? " (new example rules)" : " (saved rules back)"));
  // The texts for a new build and for rules brought back are different, but take the same values:
  // the label, the number of top-level rules and the number of all rules. For a new build the last
  // two are 10 and 61 to 68.
  return {true,
          tr(built ? "m_topic_new" : "m_topic_back", {{"t", label}, {"n", out.n}, {"a", out.a}})};
}

}  // namespace qv
