/*
 * Checks how rules stored in a document's faqs list are classified, looked up by id and arranged
 * into a tree through their parent ids. A level lists the direct children of one parent, while
 * ancestors and paths follow the parent links upward. Documents are built in memory, so returned
 * pointers can be compared with the stored records themselves. Missing parents, cycles, duplicate
 * ids and a faqs value of the wrong type must all give a defined result.
 */
#include "rules/rule_tree.hpp"

#include <gtest/gtest.h>

namespace {

using qv::Json;

Json doc_of(Json faqs) { return Json{{"faqs", std::move(faqs)}}; }

// Takes pointers to const, which is why callers pass std::as_const(d): a vector of Json* does not
// convert to this type.
std::vector<std::string> ids_of(const std::vector<const Json*>& rules) {
  std::vector<std::string> out;
  for (const Json* r : rules) out.push_back(qv::rule_field(*r, "id"));
  return out;
}

TEST(RuleSource, ClassifiesAndAsksByTable) {
  struct Case {
    const char* name;
    Json rule;
    const char* source;
    bool asks;
  };
  // For mysql and text the source alone decides whether a rule asks; for get, post and api the
  // rows make it depend on {query} in the url, a header or the body. A url turns an empty source
  // into api but does not do so for an unknown or upper-case one.
  const Case cases[] = {
      {"none", Json(), "text", false},
      {"empty rule", Json::object(), "text", false},
      {"mysql asks without {query}", {{"source", "mysql"}}, "mysql", true},
      {"text never asks", {{"source", "text"}, {"target_url", "http://x/{query}"}}, "text", false},
      {"empty source with url is api",
       {{"source", ""}, {"target_url", "http://x/?q={query}"}},
       "api",
       true},
      {"missing source without url", {{"question", "Q"}}, "text", false},
      {"upper-case API is text",
       {{"source", "API"}, {"target_url", "http://x/{query}"}},
       "text",
       false},
      {"unknown source is text",
       {{"source", "ftp"}, {"target_url", "http://x/{query}"}},
       "text",
       false},
      {"get without {query}", {{"source", "get"}, {"target_url", "http://x/"}}, "get", false},
      {"post asks through authorization header",
       {{"source", "post"},
        {"target_url", "http://x/"},
        {"http_headers", {{"authorization", "Bearer {query}"}}}},
       "post",
       true},
      {"post asks through body",
       {{"source", "post"}, {"http_body", "{\"q\":\"{query}\"}"}},
       "post",
       true},
      {"get asks through custom headers",
       {{"source", "get"}, {"http_custom_headers", "X-Q: {query}"}},
       "get",
       true},
      {"headers that are not a map add nothing",
       {{"source", "get"}, {"http_headers", "{query}"}},
       "get",
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv::rule_source(c.rule), c.source) << c.name;
    EXPECT_EQ(qv::rule_asks(c.rule), c.asks) << c.name;
  }
}

// A (top), B (child of A), C (parent names no rule).
class RuleTreeTest : public ::testing::Test {
 protected:
  Json d = doc_of({{{"id", "aaaaaaaa"}, {"parent", ""}, {"question", "A"}},
                   {{"id", "bbbbbbbb"}, {"parent", "aaaaaaaa"}, {"question", "B"}},
                   {{"id", "cccccccc"}, {"parent", "deadbeef"}, {"question", "C"}}});
};

TEST_F(RuleTreeTest, LevelsKeepOrphansAtTheTop) {
  EXPECT_EQ(ids_of(qv::level_faqs(std::as_const(d))),
            (std::vector<std::string>{"aaaaaaaa", "cccccccc"}));
  EXPECT_EQ(ids_of(qv::level_faqs(std::as_const(d), "aaaaaaaa")),
            std::vector<std::string>{"bbbbbbbb"});
  // C is already listed at the top because its parent does not exist, so it must not appear again
  // under that parent's id.
  EXPECT_TRUE(qv::level_faqs(std::as_const(d), "deadbeef").empty());
  EXPECT_TRUE(qv::level_faqs(std::as_const(d), "AAAAAAAA").empty()) << "ids are case-sensitive";
  EXPECT_TRUE(qv::has_children(d, "aaaaaaaa"));
  EXPECT_FALSE(qv::has_children(d, "bbbbbbbb"));
  // A stores "" as its parent, yet the empty id does not count as a rule with children.
  EXPECT_FALSE(qv::has_children(d, ""));
  EXPECT_TRUE(qv::level_faqs(Json::object()).empty());
  EXPECT_TRUE(qv::level_faqs(Json{{"faqs", "broken"}}).empty());
}

TEST_F(RuleTreeTest, LevelsHandOutTheStoredRecords) {
  auto level = qv::level_faqs(d, "aaaaaaaa");
  ASSERT_EQ(level.size(), 1u);
  (*level[0])["question"] = "B2";
  // The edit made through the returned pointer shows up in d, so a level holds no copies.
  EXPECT_EQ(d["faqs"][1]["question"], "B2");
  Json* found = qv::faq_by_id(d, "cccccccc");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, &d["faqs"][2]);
}

TEST_F(RuleTreeTest, AncestorsAndPaths) {
  // The list starts with the rule itself and goes upward; an id that names no rule gives an empty
  // list.
  EXPECT_EQ(qv::rule_ancestors(d["faqs"], "bbbbbbbb"),
            (std::vector<std::string>{"bbbbbbbb", "aaaaaaaa"}));
  EXPECT_TRUE(qv::rule_ancestors(d["faqs"], "").empty());
  EXPECT_TRUE(qv::rule_ancestors(d["faqs"], "deadbeef").empty());
  EXPECT_EQ(qv::rule_path(d, d["faqs"][1]), "A \u203a B");
  EXPECT_EQ(qv::rule_path(d, d["faqs"][2]), "C");
  EXPECT_EQ(qv::rule_path(d, d["faqs"][0]), "A");
}

TEST(RuleTree, CyclesEndTheWalk) {
  Json d = doc_of({{{"id", "p"}, {"parent", "q"}, {"question", "P"}},
                   {{"id", "q"}, {"parent", "p"}, {"question", "Q"}},
                   {{"id", "s"}, {"parent", "s"}, {"question", "S"}}});
  // The walk stops at the first id it has already seen: p, then q, then p again ends it.
  EXPECT_EQ(qv::rule_ancestors(d["faqs"], "p"), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(qv::rule_ancestors(d["faqs"], "s"), std::vector<std::string>{"s"});
  // The rule's own question always ends its path, even on a cycle.
  EXPECT_EQ(qv::rule_path(d, d["faqs"][0]), "P \u203a Q \u203a P");
  EXPECT_EQ(qv::rule_path(d, d["faqs"][2]), "S \u203a S");
}

TEST(RuleTree, LookupsByIdAndDuplicates) {
  // The two x rules differ in parent, so a lookup reveals which one it took: the first is at the
  // top, the second sits under "top".
  Json d = doc_of({{{"id", ""}, {"question", "no id"}},
                   {{"id", "x"}, {"parent", ""}, {"question", "first"}},
                   {{"id", "x"}, {"parent", "top"}, {"question", "second"}},
                   {{"id", "top"}, {"question", "Top"}},
                   "not a rule"});
  // A stored rule does have an empty id, but searching for "" must still find nothing.
  EXPECT_EQ(qv::faq_by_id(std::as_const(d), ""), nullptr);
  ASSERT_NE(qv::faq_by_id(std::as_const(d), "x"), nullptr);
  EXPECT_EQ((*qv::faq_by_id(std::as_const(d), "x"))["question"], "first");
  // For ancestors a later rule with the same id wins.
  EXPECT_EQ(qv::rule_ancestors(d["faqs"], "x"), (std::vector<std::string>{"x", "top"}));
  EXPECT_EQ(qv::faq_by_id(Json(), "x"), nullptr);
}

}  // namespace
