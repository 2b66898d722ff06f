// The rule record: cleaning of any input, ids and the repair of the rule tree.
#include "records/faq_record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/unicode.hpp"

namespace {

using qv::clean_faq_input;
using qv::Json;

// Every field is present even for empty input, so code that reads a cleaned rule need not test for
// missing keys. The keys are compared as a list, which makes their order part of the contract.
TEST(CleanFaqInput, EmptyInputGivesTheDefaultsInFieldOrder) {
  Json r = clean_faq_input(Json::object());
  std::vector<std::string> keys;
  for (const auto& [k, v] : r.items()) keys.push_back(k);
  EXPECT_EQ(keys, std::vector<std::string>(qv::FAQ_FIELDS.begin(), qv::FAQ_FIELDS.end()));
  EXPECT_EQ(r, Json::parse(R"({
    "emoji": "📌", "question": "", "answer": "", "target_url": "", "json_key": "", "keywords": "",
    "image": "", "source": "text", "mysql_db": "", "mysql_table": "", "mysql_column": "",
    "mysql_match": "exact", "mysql_show": "", "mysql_skip": "", "mysql_limit": 5,
    "mysql_counter": false, "mysql_counter_text": "", "sticky": false, "credit_on": false,
    "credit_cost": 1, "credit_match": "", "http_headers": {}, "http_custom_headers": "",
    "http_body": "", "http_body_type": "json", "http_mode": "full", "http_match": "", "id": "",
    "parent": "", "submenu_stay": true, "orderable": false, "order_hours_on": false,
    "order_hours_from": "09:00", "order_hours_to": "22:00", "order_hours_days": "0123456",
    "order_hours_tz": "", "price_on": false, "price": 0.0, "currency": "", "qty_ask": false,
    "qty_max": 20})"));
  // Input that is no object at all is treated like an empty one and does not raise an error.
  EXPECT_EQ(clean_faq_input(Json("not an object")), r);
}

TEST(CleanFaqInput, SourceDecidesWhatIsKept) {
  // An unknown source is replaced according to the address: with a non-blank target_url the rule
  // becomes "api", otherwise "text". Three spaces count as blank because the address is trimmed
  // first.
  EXPECT_EQ(clean_faq_input({{"source", "ftp"}, {"target_url", "   "}})["source"], "text");
  EXPECT_EQ(clean_faq_input({{"source", "ftp"}, {"target_url", "http://x"}})["source"], "api");
  EXPECT_EQ(clean_faq_input({{"source", "Text"}})["source"], "text");

  // Fills the fields of all sources at once, so whatever is missing after cleaning was dropped
  // because of the source and not because it was absent.
  const Json full = {{"target_url", " http://x/{query} "},
                     {"json_key", "a.b"},
                     {"mysql_db", "db"},
                     {"mysql_table", "t"},
                     {"mysql_column", "c"},
                     {"mysql_match", "contains"},
                     {"mysql_show", "a"},
                     {"mysql_skip", "b"},
                     {"mysql_limit", "7"},
                     {"mysql_counter", 1},
                     {"credit_on", true},
                     {"credit_cost", 3},
                     {"credit_match", "ok"},
                     {"http_headers", {{"accept", "x"}}},
                     {"http_custom_headers", "X-A: 1"},
                     {"http_body", " b "},
                     {"http_body_type", "form"},
                     {"http_mode", "match"},
                     {"http_match", "yes"}};
  // Copies the full input and changes only the source, which keeps the results below comparable.
  auto with = [&](const char* source) {
    Json in = full;
    in["source"] = source;
    return clean_faq_input(in);
  };
  // For a text rule the fields that belong to other sources are emptied and their flags switched
  // off. Choices and numbers, such as mysql_match or credit_cost, keep their cleaned values, since
  // they do nothing while the rest is blank. The limit "7" also becomes a number.
  Json text = with("text");
  for (const char* k :
       {"target_url", "json_key", "mysql_db", "mysql_table", "mysql_column", "mysql_show",
        "mysql_skip", "credit_match", "http_custom_headers", "http_body", "http_match"})
    EXPECT_EQ(text[k], "") << k;
  EXPECT_EQ(text["http_headers"], Json::object());
  EXPECT_EQ(text["credit_on"], false);
  EXPECT_EQ(text["mysql_counter"], false);
  EXPECT_EQ(text["mysql_match"], "contains");
  EXPECT_EQ(text["mysql_limit"], 7);
  EXPECT_EQ(text["credit_cost"], 3);
  EXPECT_EQ(text["http_body_type"], "form");
  EXPECT_EQ(text["http_mode"], "match");

  // An api rule keeps its address, JSON key and credit settings, but loses the headers, body and
  // match text.
  Json api = with("api");
  EXPECT_EQ(api["target_url"], "http://x/{query}");
  EXPECT_EQ(api["json_key"], "a.b");
  EXPECT_EQ(api["http_headers"], Json::object());
  EXPECT_EQ(api["http_custom_headers"], "");
  EXPECT_EQ(api["http_body"], "");
  EXPECT_EQ(api["http_match"], "");
  EXPECT_EQ(api["credit_on"], true);

  // Both get and post rules go through the same cleaning, but only post keeps a body. That body
  // stays untrimmed as " b ", because its spaces may be part of what is sent.
  Json get = with("get");
  EXPECT_EQ(get["http_headers"], (Json{{"accept", "x"}}));
  EXPECT_EQ(get["http_match"], "yes");
  EXPECT_EQ(get["http_body"], "");
  EXPECT_EQ(with("post")["http_body"], " b ");

  Json mysql = with("mysql");
  EXPECT_EQ(mysql["mysql_db"], "db");
  EXPECT_EQ(mysql["mysql_counter"], true);
  EXPECT_EQ(mysql["target_url"], "");
}

TEST(CleanFaqInput, HeadersKeepOnlyKnownNonBlankFieldsInTableOrder) {
  // "x" is not a known header and the blank accept is dropped, so two remain. They come out as
  // cookie, then referer, although the input had them the other way round; dump() is compared so
  // that this order is checked too.
  Json r = clean_faq_input(
      {{"source", "get"},
       {"http_headers", {{"referer", "r"}, {"cookie", " a=1 "}, {"x", "y"}, {"accept", "   "}}}});
  EXPECT_EQ(r["http_headers"].dump(), R"({"cookie":"a=1","referer":"r"})");
  EXPECT_EQ(clean_faq_input({{"source", "get"}, {"http_headers", "a"}})["http_headers"],
            Json::object());
}

TEST(CleanFaqInput, StickyOnlyForRulesThatAskForAValue) {
  // This rule has no {query} in any part it sends, so there is no value to ask for and sticky is
  // switched off. A mysql rule keeps it without a placeholder, and a get rule keeps it once its
  // cookie header contains {query}.
  EXPECT_EQ(
      clean_faq_input({{"source", "get"}, {"target_url", "http://x"}, {"sticky", true}})["sticky"],
      false);
  EXPECT_EQ(clean_faq_input({{"source", "mysql"}, {"sticky", true}})["sticky"], true);
  EXPECT_EQ(clean_faq_input({{"source", "get"},
                             {"target_url", "http://x"},
                             {"http_headers", {{"cookie", "q={query}"}}},
                             {"sticky", "yes"}})["sticky"],
            true);
  EXPECT_EQ(clean_faq_input({{"source", "api"},
                             {"target_url", "http://x"},
                             {"http_body", "{query}"},
                             {"sticky", true}})["sticky"],
            false);  // an api rule sends no body
}

TEST(CleanFaqInput, TextsAreTrimmedCutAndFiltered) {
  // Characters other than letters and digits are removed from ids, and the rest is cut to 16. The
  // same filter applies to parent; otherwise a link could stop matching the id it points to.
  EXPECT_EQ(clean_faq_input({{"id", "ab-12_cd!"}})["id"], "ab12cd");
  EXPECT_EQ(clean_faq_input({{"id", std::string(20, 'a')}, {"parent", "x y"}})["id"],
            std::string(16, 'a'));
  EXPECT_EQ(clean_faq_input({{"parent", "x y"}})["parent"], "xy");
  EXPECT_EQ(clean_faq_input({{"emoji", "   "}})["emoji"], "📌");
  // Each of these emoji takes 4 bytes in UTF-8, so the limit of 16 must count characters. A byte
  // limit would keep only four of them.
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "😀";
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += "😀";
  EXPECT_EQ(clean_faq_input({{"emoji", twenty}})["emoji"], sixteen);
  // The answer keeps its outer spaces while the question is trimmed. The counter text loses only
  // the line breaks around it, so the indent before "Row" survives.
  Json r = clean_faq_input({{"answer", " hello "},
                            {"question", " hello "},
                            {"source", "mysql"},
                            {"mysql_counter_text", "\n  Row {n}\n"}});
  EXPECT_EQ(r["answer"], " hello ");
  EXPECT_EQ(r["question"], "hello");
  EXPECT_EQ(r["mysql_counter_text"], "  Row {n}");
  EXPECT_EQ(clean_faq_input({{"question", std::string(400, 'q')}})["question"],
            std::string(300, 'q'));
  // A ready rule's words in three scripts outgrow 16000 characters; 20000 are kept.
  std::string keywords;
  // Each repeat is 7 characters, so 3000 of them make 21000, enough to pass the limit of 20000.
  for (int i = 0; i < 3000; ++i) keywords += "کب کھ, ";
  EXPECT_EQ(qv::char_count(qv::text_of(clean_faq_input({{"keywords", keywords}})["keywords"])),
            20000u);
  // A numeric 0 counts as empty, but any other number is turned into its text.
  EXPECT_EQ(clean_faq_input({{"question", 0}})["question"], "");
  EXPECT_EQ(clean_faq_input({{"question", 12}})["question"], "12");
}

TEST(CleanFaqInput, NumbersFlagsAndChoices) {
  struct Case {
    const char* field;
    Json value;
    Json want;
  };
  // Numbers out of range are pulled to the nearest bound, as with 500 to 50, while text that is no
  // number gives the default. Prices drop commas, so "1,5" is 15 and not 1.5, and are rounded to
  // two places: 1.005 is stored slightly below its written value and gives 1.0. Flags follow
  // truthiness, so the non-empty string "false" is true. Day lists are reduced to the digits 0 to
  // 6, sorted without repeats, and fall back to the whole week if nothing is left.
  const Case cases[] = {
      {"mysql_limit", "7", 7},
      {"mysql_limit", "abc", 5},
      {"mysql_limit", 0, 1},
      {"mysql_limit", 500, 50},
      {"credit_cost", -3, 0},
      {"qty_max", 3.9, 3},
      {"currency", "usd", "USD"},
      {"currency", "XYZ", ""},
      {"currency", " usd", ""},
      {"http_body_type", "Form", "json"},
      {"orderable", "false", true},
      {"price", "1,250.50", 1250.5},
      {"price", "1,5", 15.0},
      {"price", -3, 0.0},
      {"price", "abc", 0.0},
      {"price", 2e9, 1e9},
      {"price", 12.345, 12.35},
      {"price", 1.005, 1.0},
      {"price", nullptr, 0.0},
      {"price", "\u0661\u0662", 12.0},
      {"price", "1_000", 0.0},
      {"image", "a b.png", ""},
      {"image", "menu_1-a.png", "menu_1-a.png"},
      {"image", std::string(121, 'a'), ""},
      {"order_hours_from", "7:05", "07:05"},
      {"order_hours_from", "24:00", "09:00"},
      {"order_hours_to", "23:60", "22:00"},
      {"order_hours_days", "6,1,1", "16"},
      {"order_hours_days", "789", "0123456"},
      {"order_hours_days", 42, "24"},
      {"order_hours_tz", "+05:15", ""},
      {"order_hours_tz", "-08:00", "-08:00"},
      {"order_hours_tz", "auto", "auto"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clean_faq_input({{c.field, c.value}})[c.field], c.want)
        << c.field << " = " << c.value.dump();
  // The mode is matched without regard to case, unlike http_body_type above, where "Form" falls
  // back. "json" also needs a json_key to read from; without one the mode becomes "full".
  EXPECT_EQ(clean_faq_input({{"http_mode", "JSON"}, {"json_key", " a "}})["http_mode"], "json");
  EXPECT_EQ(clean_faq_input({{"http_mode", "JSON"}})["http_mode"], "full");
  // A missing field takes the default, true, but an explicit null is a given value and counts as
  // false.
  EXPECT_EQ(clean_faq_input(Json::object())["submenu_stay"], true);
  EXPECT_EQ(clean_faq_input({{"submenu_stay", nullptr}})["submenu_stay"], false);
}

// Wraps the list in the document shape that ensure_rule_ids repairs in place, with the rules under
// "faqs".
Json rules(std::vector<Json> list) {
  Json faqs = Json::array();
  for (auto& f : list) faqs.push_back(std::move(f));
  return Json{{"faqs", faqs}};
}
// Includes parent and submenu_stay because a missing one is itself repaired and reported as a
// change. That way a true result in the tests comes from the ids or links given.
Json rule(const char* id, const char* parent) {
  return Json{{"id", id}, {"parent", parent}, {"submenu_stay", true}};
}

TEST(EnsureRuleIds, RepairsIdsAndLinks) {
  Json d = rules({});
  // The result says whether anything was changed. An empty list and a document without "faqs" both
  // need no repair.
  EXPECT_FALSE(qv::ensure_rule_ids(d));
  Json none = Json::object();
  EXPECT_FALSE(qv::ensure_rule_ids(none));

  // The first holder of a duplicate id keeps it, so links to "a" still have a target; the later
  // duplicate and the empty id each get a new id of 8 hex digits.
  d = rules({rule("a", ""), rule("a", ""), rule("", "")});
  EXPECT_TRUE(qv::ensure_rule_ids(d));
  EXPECT_EQ(d["faqs"][0]["id"], "a");
  std::set<std::string> ids;
  for (const auto& f : d["faqs"]) ids.insert(f["id"].get<std::string>());
  EXPECT_EQ(ids.size(), 3u);
  for (int i : {1, 2}) {
    std::string id = d["faqs"][i]["id"];
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  }

  // A rule that names itself or an unknown id as its parent moves to the top level.
  d = rules({rule("s", "s"), rule("o", "gone"), rule("k", "")});
  EXPECT_TRUE(qv::ensure_rule_ids(d));
  EXPECT_EQ(d["faqs"][0]["parent"], "");
  EXPECT_EQ(d["faqs"][1]["parent"], "");

  // A loop is cut at one link only: the rule that comes first in the list loses its parent and the
  // other keeps its own. The same pair in reverse order below shows that position decides, not the
  // id.
  d = rules({rule("A", "B"), rule("B", "A")});
  EXPECT_TRUE(qv::ensure_rule_ids(d));
  EXPECT_EQ(d["faqs"][0]["parent"], "");
  EXPECT_EQ(d["faqs"][1]["parent"], "A");
  d = rules({rule("B", "A"), rule("A", "B")});
  qv::ensure_rule_ids(d);
  EXPECT_EQ(d["faqs"][0]["parent"], "");
  EXPECT_EQ(d["faqs"][1]["parent"], "B");

  d = rules({rule("A", ""), rule("B", "A"), rule("C", "B")});
  // A healthy chain must come back unchanged and report false, so that a caller is not told of a
  // repair that did not happen.
  Json before = d;
  EXPECT_FALSE(qv::ensure_rule_ids(d));
  EXPECT_EQ(d, before);

  // The missing parent and submenu_stay are filled in as "" and true, while a stored false is left
  // alone.
  d = rules({Json{{"id", "x"}}, Json{{"id", "y"}, {"submenu_stay", false}}});
  EXPECT_TRUE(qv::ensure_rule_ids(d));
  EXPECT_EQ(d["faqs"][0]["parent"], "");
  EXPECT_EQ(d["faqs"][0]["submenu_stay"], true);
  EXPECT_EQ(d["faqs"][1]["submenu_stay"], false);

  d = rules({rule("ab12", ""), rule("c", "AB12")});  // ids are compared exactly
  EXPECT_TRUE(qv::ensure_rule_ids(d));
  EXPECT_EQ(d["faqs"][1]["parent"], "");
}

// Each new id joins the list before the next call, so the function has to avoid a growing set. The
// separate set catches a repeat independently of the list.
TEST(NewRuleId, NeverReturnsAnIdInUse) {
  Json faqs = Json::array();
  std::set<std::string> seen;
  for (int i = 0; i < 3000; ++i) {
    std::string id = qv::new_rule_id(faqs);
    ASSERT_TRUE(seen.insert(id).second) << id;
    faqs.push_back({{"id", id}});
  }
}

TEST(RuleLevels, AgreeWithTheAncestorWalkOfEveryRule) {
  // Chains, a stored cycle with a tail, a rule that is its own parent,
  // duplicate ids (the later one stands for the id), unknown parents, a number
  // id, a rule without an id and an item that is no rule.
  const Json faqs = Json::parse(R"([
    {"id": "a", "parent": ""}, {"id": "b", "parent": "a"}, {"id": "c", "parent": "b"},
    {"id": "p", "parent": "q"}, {"id": "q", "parent": "p"}, {"id": "t", "parent": "p"},
    {"id": "u", "parent": "t"}, {"id": "s", "parent": "s"},
    {"id": "x", "parent": ""}, {"id": "x", "parent": "c"}, {"id": "y", "parent": "x"},
    {"id": "z", "parent": "gone"}, {"id": 7, "parent": "a"}, {"id": "n", "parent": 7},
    {"parent": "a"}, {"id": "", "parent": "c"}, "not a rule"
  ])");
  // Besides real ids this asks about "" (no rule chosen), the number id as the text "7", "gone",
  // which appears only as a parent, and "zz", which appears nowhere.
  for (const char* me : {"", "a", "b", "c", "p", "q", "t", "s", "x", "7", "gone", "zz"}) {
    const qv::RuleLevels got = qv::rule_levels(faqs, me);
    const qv::RulesById by_id = qv::rules_by_id(faqs);
    ASSERT_EQ(got.depth.size(), faqs.size());
    ASSERT_EQ(got.under.size(), faqs.size());
    for (std::size_t i = 0; i < faqs.size(); ++i) {
      const Json& f = faqs[i];
      // Compares the levels computed for the whole list with a separate walk up from each rule.
      // Depth is the length of the chain that starts at the rule's parent, and the comparison also
      // covers cycles, where the walk has to end.
      EXPECT_EQ(got.depth[i], qv::rule_ancestors(by_id, qv::rule_field(f, "parent")).size())
          << "rule " << i;
      const auto up = qv::rule_ancestors(by_id, qv::rule_field(f, "id"));
      // The walk starts at the rule's own id, so a rule counts as being under itself. An empty me
      // puts no rule under it, even though some rules have an empty id.
      const bool under = *me && std::find(up.begin(), up.end(), me) != up.end();
      EXPECT_EQ(got.under[i] != 0, under) << "rule " << i << " under " << me;
    }
  }
  // A fixed value beside the comparison, in case both ways of counting were wrong together: c sits
  // below b, which sits below a, giving 2.
  EXPECT_EQ(qv::rule_levels(faqs, "").depth[2], 2u);
  EXPECT_TRUE(qv::rule_levels(Json::object(), "a").depth.empty());
}

}  // namespace
