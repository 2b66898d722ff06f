/*
 * Runs the rule services for import, save, delete and move against a real store, and checks the
 * returned message, the stored rules and the activity log together. A test typically seeds the
 * list with set_faqs, calls a service and reads the document back through faqs(), so a right
 * answer with wrong data still fails. Positions passed to the services count from 0, while the
 * duplicate message counts from 1. The later tests change the list directly through DB().tx
 * between saves, so whatever a save keeps about the list has to be brought up to date; their
 * expected answers are worked out from the document itself. The last test does this with two
 * accounts on two threads.
 */
#include "rules/rule_services.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/faq_record.hpp"
#include "support/store_account.hpp"

namespace qv {
namespace {

// Going through clean_faq_input gives seeded rules and save forms the same shape. An empty parent
// means the main menu, and an empty id is used by forms that rely on the position instead.
Json rule(std::string id, std::string q, std::string parent = "", std::string answer = "A") {
  return clean_faq_input(Json{{"id", id}, {"question", q}, {"parent", parent}, {"answer", answer}});
}

std::vector<std::string> questions(const Json& faqs) {
  std::vector<std::string> out;
  for (const auto& f : faqs) out.push_back(f["question"].get<std::string>());
  return out;
}

// A drawn id is a string of eight lowercase hex digits. The ids written by hand here, such as "a1"
// or "free1", do not fit that, so this tells a fresh id from one that was kept.
bool is_new_id(const Json& v) {
  static const Regex kHex("[0-9a-f]{8}");
  return v.is_string() && kHex.matches(v.get<std::string>());
}

// A newly opened store already holds one sample rule. Tests that do not call set_faqs therefore
// count from 1 and find their first added rule at position 1.
class RuleServicesTest : public ::testing::Test, protected qvtest::StoreTest {
 protected:
  void SetUp() override { open_store(); }
  void TearDown() override { close_store(); }
};

// ---- import -----------------------------------------------------------------

TEST_F(RuleServicesTest, ImportRefusesShapesWithoutARuleList) {
  // The whole document is compared as text, so a refused import may not change anything, not even
  // outside the rule list. The key counts as well: {"rules": []} holds a list but is refused.
  const std::string before = doc().dump();
  for (const Json& bad :
       {Json(), Json(7), Json("faqs"), Json::object(), Json{{"faqs", Json::object()}},
        Json{{"faqs", "x"}}, Json{{"faqs", 3}}, Json{{"rules", Json::array()}}}) {
    SvcResult r = svc_import_faqs(bad);
    EXPECT_FALSE(r.ok) << bad.dump();
    EXPECT_EQ(r.message,
              "Wrong JSON format. The file must contain a list of rules or {\"faqs\": [...]}.");
  }
  EXPECT_EQ(doc().dump(), before);
  EXPECT_TRUE(activity().empty());
}

TEST_F(RuleServicesTest, ImportCountsAndMessages) {
  struct Case {
    Json data;
    std::string message;
    std::string line;
  };
  const Json ok_rule{{"question", "Fresh one"}, {"answer", "yes"}};
  // The cases share one store and depend on their order: the third adds "Fresh one" and the fourth
  // finds it again and updates it. The message mentions skipped items only when there are some,
  // while the log line gives the count even when it is 0.
  std::vector<Case> cases{
      {Json::array(), "Import finished: 0 new, 0 updated.",
       "Rules imported: 0 new, 0 updated, 0 skipped"},
      {Json{{"faqs", Json::array()}, {"other", 1}}, "Import finished: 0 new, 0 updated.",
       "Rules imported: 0 new, 0 updated, 0 skipped"},
      {Json::array({3, "s", ok_rule}),
       "Import finished: 1 new, 0 updated. 2 skipped (empty question or answer).",
       "Rules imported: 1 new, 0 updated, 2 skipped"},
      // The same file again updates the rule it added.
      {Json{{"faqs", Json::array({ok_rule})}}, "Import finished: 0 new, 1 updated.",
       "Rules imported: 0 new, 1 updated, 0 skipped"},
  };
  for (const auto& c : cases) {
    // Marking the log first limits activity() to the line written by this import, so exactly one
    // line is expected.
    mark_log();
    SvcResult r = svc_import_faqs(c.data);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, c.message) << c.data.dump();
    EXPECT_EQ(activity(), std::vector<std::string>{c.line});
  }
}

TEST_F(RuleServicesTest, ImportMatchesQuestionsPerMenuAndKeepsOrRedrawsIds) {
  set_faqs(Json::array({rule("a1", "  Hello  "), rule("m1", "Menu")}));
  // Items are matched by trimmed question, ignoring case, within one parent. "HELLO" therefore
  // updates the stored rule in the main menu, while "Hello" under m1 is added. Items also match
  // rules added earlier in the same import, as "twice " does.
  Json items = Json::array({
      Json{{"question", "HELLO"}, {"answer", "new answer"}, {"id", "zz9"}},  // updates a1 in place
      Json{{"question", "Hello"}, {"answer", "x"}, {"parent", "m1"}},        // other menu: new
      Json{{"question", "Twice"}, {"answer", "1"}},                          // new
      Json{{"question", "twice "}, {"answer", "2"}},                    // updates the line above
      Json{{"question", "Free id"}, {"answer", "x"}, {"id", "free1"}},  // keeps its id
      Json{{"question", "Taken id"}, {"answer", "x"}, {"id", "a1"}},    // fresh id
      Json{{"question", "Under free"}, {"answer", "x"}, {"parent", "free1"}},  // stays under free1
      Json{{"question", "Under a1"}, {"answer", "x"}, {"parent", "a1"}},       // the stored a1
      Json{{"question", "Lost"}, {"answer", "x"}, {"parent", "nope"}},         // main menu
      Json{{"question", "Post"}, {"source", "post"}, {"target_url", "https://x.test/{query}"}},
      Json{{"question", "Get"}, {"source", "get"}, {"target_url", "https://x.test/"}},
      Json{{"question", "Text no answer"}, {"answer", "  "}},  // skipped
      Json{{"question", "  "}, {"answer", "x"}},               // skipped
      Json{{"question", 12}, {"answer", Json::array({1})}, {"parent", Json::object()}},
  });
  SvcResult r = svc_import_faqs(items);
  // The 14 items split into 10 new, 2 updated and 2 skipped, and the 2 seeded rules plus 10 new
  // ones give the 12 checked below.
  EXPECT_EQ(r.message, "Import finished: 10 new, 2 updated. 2 skipped (empty question or answer).");
  Json f = faqs();
  ASSERT_EQ(f.size(), 12u);
  EXPECT_EQ(f[0]["id"], "a1");
  EXPECT_EQ(f[0]["question"], "HELLO");
  // The update replaces question and answer but leaves the id at a1; the zz9 sent with the item is
  // dropped, so rules that name a1 as their parent stay attached.
  EXPECT_EQ(f[0]["answer"], "new answer");
  EXPECT_EQ(questions(f),
            (std::vector<std::string>{"HELLO", "Menu", "Hello", "twice", "Free id", "Taken id",
                                      "Under free", "Under a1", "Lost", "Post", "Get", "12"}));
  EXPECT_EQ(f[2]["parent"], "m1");
  EXPECT_EQ(f[3]["answer"], "2");
  EXPECT_EQ(f[4]["id"], "free1");
  // a1 already belongs to a stored rule, so this item gets a drawn id. "Under a1" below still
  // means the stored rule and not this one.
  EXPECT_TRUE(is_new_id(f[5]["id"]));
  EXPECT_EQ(f[6]["parent"], "free1");
  EXPECT_EQ(f[7]["parent"], "a1");
  EXPECT_EQ(f[8]["parent"], "");
  // The post and get rules were taken without an answer, where a text rule with a blank one was
  // skipped.
  EXPECT_EQ(f[9]["answer"], "");
  EXPECT_EQ(f[10]["answer"], "");
  // Values that are not text are stored as their JSON text: the question 12 becomes "12" and the
  // answer [1] becomes "[1]".
  EXPECT_EQ(f[11]["answer"], "[1]");
}

TEST_F(RuleServicesTest, ImportOfManyItemsWithWrongTypes) {
  Json items = Json::array();
  for (int i = 0; i < 20000; ++i) {
    // Every group of four gives one new rule, two skipped items and one update. For i = 3 the
    // question is "Q" + (3 - 3), the "Q0" added at i = 0. Wrong types in the other fields must not
    // cause a skip, so 20000 items give 5000 new, 5000 updated and 10000 skipped.
    switch (i % 4) {
      case 0:
        items.push_back(Json{{"question", "Q" + std::to_string(i)}, {"answer", i + 1}});
        break;
      case 1:
        items.push_back(Json{{"question", Json::array()}, {"answer", "x"}});
        break;
      case 2:
        items.push_back(nullptr);
        break;
      default:
        items.push_back(Json{{"question", "Q" + std::to_string(i - 3)},
                             {"answer", true},
                             {"mysql_limit", "abc"},
                             {"http_headers", 5},
                             {"id", Json::object()}});
    }
  }
  SvcResult r = svc_import_faqs(Json{{"faqs", items}});
  EXPECT_EQ(r.message,
            "Import finished: 5000 new, 5000 updated. 10000 skipped (empty question or answer).");
  EXPECT_EQ(faqs().size(), 5001u);  // and the sample rule
}

// ---- save -------------------------------------------------------------------

TEST_F(RuleServicesTest, SaveRefusalsInOrder) {
  // Several cases break two requirements at once to fix which message wins. A mysql rule with
  // neither answer nor table gets the answer message, and an api rule with an answer but a blank
  // URL gets the URL message. A get or post rule needs no answer and goes straight to the URL
  // check.
  struct Case {
    Json data;
    std::string message;
  };
  const std::string qa = "Question and answer are both required.";
  const std::string url = "The API URL must start with http:// or https://";
  const std::string my = "Choose database, table and search column.";
  std::vector<Case> cases{
      {Json{{"question", "   "}, {"answer", "x"}}, qa},
      {Json{{"question", "q"}, {"answer", "   "}}, qa},
      {Json{{"question", "q"}, {"source", "api"}, {"target_url", "https://x.test"}}, qa},
      {Json{{"question", "q"}, {"source", "mysql"}}, qa},
      // the answer check comes before the URL check
      {Json{{"question", "q"}, {"source", "text"}, {"target_url", "ftp://x"}}, qa},
      {Json{{"question", "q"}, {"source", "get"}, {"target_url", "x.test/a"}}, url},
      {Json{{"question", "q"}, {"source", "get"}, {"target_url", "ftp://x.test"}}, url},
      {Json{{"question", "q"}, {"source", "post"}}, url},
      {Json{{"question", "q"}, {"answer", "a"}, {"source", "api"}, {"target_url", " "}}, url},
      {Json{{"question", "q"},
            {"answer", "a"},
            {"source", "mysql"},
            {"mysql_db", "d"},
            {"mysql_table", "t"}},
       my},
      {Json{{"question", "q"},
            {"answer", "a"},
            {"source", "mysql"},
            {"mysql_db", "d"},
            {"mysql_column", "c"}},
       my},
      {Json{{"question", "q"}, {"answer", "a"}, {"parent", "nope"}},
       "This rule cannot be put inside that menu (it would be inside itself)."},
  };
  for (const auto& c : cases) {
    SvcResult r = svc_save_faq(c.data);
    EXPECT_FALSE(r.ok) << c.data.dump();
    EXPECT_EQ(r.message, c.message) << c.data.dump();
  }
  // The sample rule is still alone and nothing was logged, so none of the refusals left a trace.
  EXPECT_EQ(faqs().size(), 1u);
  EXPECT_TRUE(activity().empty());
  // What passes: GET without answer, an upper-case scheme.
  EXPECT_TRUE(
      svc_save_faq(Json{{"question", "g"}, {"source", "get"}, {"target_url", "HTTPS://x.test"}})
          .ok);
  EXPECT_TRUE(svc_save_faq(Json{{"question", "m"},
                                {"answer", "a"},
                                {"source", "mysql"},
                                {"mysql_db", "d"},
                                {"mysql_table", "t"},
                                {"mysql_column", "c"}})
                  .ok);
}

TEST_F(RuleServicesTest, SaveEditsMergesAndAddsByIndexValue) {
  set_faqs(Json::array({rule("a", "One"), rule("b", "Two"), rule("c", "Sub", "b")}));
  // Among these indexes, the integer 1 edits and the rest add: -1, null, the text "0", the float
  // 2.0, 1e20 and true. When 8 is tried the list holds 8 rules, so it points one past the end and
  // adds as well. Delete and move are looser and accept "1" or 0.9.
  struct Case {
    Json index;
    std::string question;
    std::string message;
    std::size_t size;
  };
  std::vector<Case> cases{
      {1, "Two edited", "Rule updated.", 3},   {-1, "New A", "New rule saved.", 4},
      {Json(), "New B", "New rule saved.", 5}, {"0", "New C", "New rule saved.", 6},
      {2.0, "New D", "New rule saved.", 7},    {Json(1e20), "New E", "New rule saved.", 8},
      {8, "New F", "New rule saved.", 9},      {true, "New G", "New rule saved.", 10},
  };
  for (const auto& c : cases) {
    // Each form sends the id "b". For the edit that is the rule's own id; for the additions it is
    // taken, so they must draw new ones.
    Json form{{"question", c.question}, {"answer", "ans"}, {"id", "b"}};
    SvcResult r = svc_save_faq(form, c.index);
    EXPECT_TRUE(r.ok) << c.index.dump();
    EXPECT_EQ(r.message, c.message) << c.index.dump();
    EXPECT_EQ(faqs().size(), c.size) << c.index.dump();
  }
  Json f = faqs();
  // The edit kept b's id and its sub-rule; added rules got ids of their own.
  EXPECT_EQ(f[1]["id"], "b");
  EXPECT_EQ(f[1]["question"], "Two edited");
  EXPECT_EQ(f[2]["parent"], "b");
  // Positions 0 to 2 are the seeded rules, so the additions start at 3.
  for (std::size_t i = 3; i < f.size(); ++i) EXPECT_TRUE(is_new_id(f[i]["id"])) << i;
}

TEST_F(RuleServicesTest, SaveDuplicateNamesTheOtherRuleAndStoresTheRepair) {
  Json list = Json::array();
  for (int i = 0; i < 8; ++i)
    list.push_back(rule("r" + std::to_string(i), "Q" + std::to_string(i)));
  // These fields are changed after rule() has built the entries, so the stored list really holds
  // the outer spaces and, for r3, no id.
  list[7]["question"] = "  Çay Menu ";
  list[5]["parent"] = "r0";
  list[5]["question"] = "Çay menu";  // same question in another menu is no duplicate
  list[3].erase("id");
  set_faqs(list);
  mark_log();
  // Editing position 2 collides with position 7 once both questions are trimmed and lower-cased, Ç
  // included. Position 7 is reported as rule 8. Position 5 has the same words but lies under r0,
  // so it is passed over.
  SvcResult r = svc_save_faq(Json{{"question", "çay MENU"}, {"answer", "x"}}, 2);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "This question already exists as rule 8.");
  Json f = faqs();
  EXPECT_EQ(f[2]["question"], "Q2");
  EXPECT_TRUE(is_new_id(f[3]["id"]));  // the repair was saved with the refusal
  EXPECT_TRUE(activity().empty());

  // Editing a rule without changing its question, and the merge of an addition.
  EXPECT_EQ(svc_save_faq(Json{{"question", "Çay Menu"}, {"answer", "new"}}, 7).message,
            "Rule updated.");
  // Without an index a repeated question is merged into the stored rule and not refused. The rule
  // keeps its id r0 and the zz that was sent is ignored.
  EXPECT_EQ(svc_save_faq(Json{{"question", "q0"}, {"answer", "merged"}, {"id", "zz"}}).message,
            "This question already existed; its answer was updated.");
  f = faqs();
  EXPECT_EQ(f[0]["id"], "r0");
  EXPECT_EQ(f[0]["answer"], "merged");
  EXPECT_EQ(f[5]["parent"], "r0");
  // One line since mark_log: the edit was logged under its question, while the refusal and the
  // merge wrote none.
  EXPECT_EQ(activity(), std::vector<std::string>{"Rule updated: Çay Menu"});
}

TEST_F(RuleServicesTest, SaveRefusesParentsInsideTheRule) {
  // a > b > c
  set_faqs(Json::array({rule("a", "A"), rule("b", "B", "a"), rule("c", "C", "b"), rule("d", "D")}));
  // In turn these are the rule itself, its child, its grandchild and an id that does not exist.
  // The first three would close a loop; the unknown id gets the same message.
  for (const char* parent : {"a", "b", "c", "zz"}) {
    SvcResult r = svc_save_faq(Json{{"question", "A"}, {"answer", "x"}, {"parent", parent}}, 0);
    EXPECT_EQ(r.message, "This rule cannot be put inside that menu (it would be inside itself).")
        << parent;
  }
  EXPECT_EQ(svc_save_faq(Json{{"question", "A"}, {"answer", "x"}, {"parent", "d"}}, 0).message,
            "Rule updated.");
  EXPECT_EQ(faqs()[0]["parent"], "d");
  // A new rule whose sent id is taken gets a fresh one; a free sent id stays.
  EXPECT_TRUE(svc_save_faq(Json{{"question", "N1"}, {"answer", "x"}, {"id", "c"}}).ok);
  EXPECT_TRUE(svc_save_faq(Json{{"question", "N2"}, {"answer", "x"}, {"id", "free"}}).ok);
  Json f = faqs();
  // The four seeded rules fill positions 0 to 3, so N1 is at 4 and N2 at 5.
  EXPECT_TRUE(is_new_id(f[4]["id"]));
  EXPECT_EQ(f[5]["id"], "free");
}

TEST_F(RuleServicesTest, SaveReplacesInvalidUtf8) {
  // The bytes FF and FE cannot occur in UTF-8. Each is replaced by its own U+FFFD (EF BF BD), so
  // two appear in a row in the stored question. The lone C3 in emoji starts a sequence that is not
  // finished.
  std::string bad = "Tea \xff\xfe price";
  SvcResult r = svc_save_faq(Json{{"question", bad}, {"answer", bad}, {"emoji", "\xc3"}});
  ASSERT_TRUE(r.ok);
  Json f = faqs();
  EXPECT_EQ(f[1]["question"], "Tea \xEF\xBF\xBD\xEF\xBF\xBD price");
  // The document reloads whole from its file.
  Database again(tmp / "acc" / "bot_data.json");
  // A second Database reads the file afresh, so this compares what was written to disk and not the
  // copy in memory.
  EXPECT_EQ(again.snapshot()["faqs"][1]["question"], f[1]["question"]);
}

// ---- delete and move --------------------------------------------------------

TEST_F(RuleServicesTest, DeleteLiftsChildrenOneLevel) {
  // top > mid > (c1, c2 > g), other
  set_faqs(Json::array({rule("top", "Top"), rule("mid", "Mid", "top"), rule("c1", "C1", "mid"),
                        rule("other", "Other"), rule("c2", "C2", "mid"), rule("g", "G", "c2"),
                        rule("lost", "Lost", "nobody")}));
  // The list has 7 rules, so 7 is one past the end. The refused values are negative, too large,
  // not a number or of the wrong type.
  for (const Json& bad : {Json(-1), Json(7), Json("x"), Json(), Json::array(), Json(1e20)}) {
    SvcResult r = svc_delete_faq(bad);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "?");
  }
  EXPECT_EQ(faqs()[6]["parent"], "nobody");  // a refused delete repairs nothing
  EXPECT_TRUE(activity().empty());

  // The text "1" is accepted as a position here, although save takes "0" as a request to add.
  SvcResult r = svc_delete_faq("1");  // Mid
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Rule deleted.");
  Json f = faqs();
  EXPECT_EQ(questions(f), (std::vector<std::string>{"Top", "C1", "Other", "C2", "G", "Lost"}));
  // Mid was under top, so C1 and C2 move up to top. G keeps its parent c2, because only direct
  // children of the deleted rule are lifted.
  EXPECT_EQ(f[1]["parent"], "top");
  EXPECT_EQ(f[3]["parent"], "top");
  EXPECT_EQ(f[4]["parent"], "c2");
  EXPECT_EQ(f[5]["parent"], "");  // repaired before the removal
  EXPECT_EQ(activity(), std::vector<std::string>{"Rule deleted: Mid"});

  // 0.9 is cut down to 0, which is Top. C1 then stands first, and with no level left above it its
  // parent becomes empty.
  EXPECT_TRUE(svc_delete_faq(0.9).ok);  // Top: its children go to the main menu
  EXPECT_EQ(faqs()[0]["parent"], "");
  set_faqs(Json::array({rule("x", "Only")}));
  EXPECT_EQ(svc_delete_faq(0).message, "Rule deleted.");
  EXPECT_TRUE(faqs().empty());
}

TEST_F(RuleServicesTest, MoveSwapsOnlyTwoSiblings) {
  // Menu m holds s1, s2, s3 with rules of other menus between them.
  set_faqs(Json::array({rule("m", "M"), rule("s1", "S1", "m"), rule("t1", "T1"),
                        rule("s2", "S2", "m"), rule("u", "U", "t1"), rule("t2", "T2"),
                        rule("s3", "S3", "m"), rule("o", "O", "ghost"), rule("p", "P", "ghost")}));
  // The cases run on one list, so each order starts from the one before. A move swaps a rule with
  // its nearest sibling and leaves the rules between them in place. Only the sign of the direction
  // counts: 5 moves one sibling down, 0 and -0.5 move up. With -0.5, T2 at 5 passes U and S2 and
  // trades places with T1 at 2.
  struct Case {
    Json index, direction;
    bool moved;
    std::vector<std::string> order;
  };
  std::vector<Case> cases{
      {1, 1, true, {"M", "S2", "T1", "S1", "U", "T2", "S3", "O", "P"}},
      {3, 5, true, {"M", "S2", "T1", "S3", "U", "T2", "S1", "O", "P"}},
      {6, 1, false, {"M", "S2", "T1", "S3", "U", "T2", "S1", "O", "P"}},   // last one down
      {1, -1, false, {"M", "S2", "T1", "S3", "U", "T2", "S1", "O", "P"}},  // first one up
      {"3", 0, true, {"M", "S3", "T1", "S2", "U", "T2", "S1", "O", "P"}},  // 0 moves up
      {5, -0.5, true, {"M", "S3", "T2", "S2", "U", "T1", "S1", "O", "P"}},
      {8, -1, true, {"M", "S3", "T2", "S2", "U", "T1", "S1", "P", "O"}},  // no repair: own siblings
      {9, 1, false, {"M", "S3", "T2", "S2", "U", "T1", "S1", "P", "O"}},
      {Json(), 1, false, {"M", "S3", "T2", "S2", "U", "T1", "S1", "P", "O"}},
  };
  for (const auto& c : cases) {
    SvcResult r = svc_move_faq(c.index, c.direction);
    EXPECT_EQ(r.ok, c.moved) << c.index.dump() << " " << c.direction.dump();
    // A refused move is told by ok alone; the message is empty either way.
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(questions(faqs()), c.order) << c.index.dump() << " " << c.direction.dump();
  }
  // O and P name a parent that does not exist. They still count as siblings of each other, and
  // moving them leaves that parent as it was.
  EXPECT_EQ(faqs()[7]["parent"], "ghost");
  EXPECT_TRUE(activity().empty());
}

TEST_F(RuleServicesTest, ExpectedIdRefusesWhenTheRuleAtThePositionChanged) {
  const Json start = Json::array({rule("a", "A"), rule("b", "B"), rule("c", "C")});
  const std::string changed =
      "This rule was changed elsewhere in the meantime. The list has been "
      "reloaded; please check it and try again.";
  struct Case {
    const char* what;
    std::function<SvcResult()> call;
    bool ok;
  };
  // With an expected id, a position past the end is reported as a change too. Without the id, a
  // save at 5 would add a rule and a delete at 3 would answer "?".
  const std::vector<Case> cases = {
      {"save, right id", [] { return svc_save_faq(rule("", "B2"), 1, "b"); }, true},
      {"save, other id", [] { return svc_save_faq(rule("", "B2"), 1, "c"); }, false},
      {"save, gone", [] { return svc_save_faq(rule("", "B2"), 5, "b"); }, false},
      {"delete, right id", [] { return svc_delete_faq(1, "b"); }, true},
      {"delete, other id", [] { return svc_delete_faq(1, "a"); }, false},
      {"delete, gone", [] { return svc_delete_faq(3, "a"); }, false},
      {"move, right id", [] { return svc_move_faq(1, 1, "b"); }, true},
      {"move, other id", [] { return svc_move_faq(1, 1, "c"); }, false},
  };
  for (const auto& c : cases) {
    // The list is put back before each case, so position 1 holds b again and one accepted call
    // cannot affect the next.
    set_faqs(start);
    SvcResult r = c.call();
    EXPECT_EQ(r.ok, c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(r.message, changed) << c.what;
      EXPECT_EQ(faqs(), start) << c.what;
    } else {
      // An accepted call must have changed the list; an ok answer alone would not show that.
      EXPECT_NE(faqs(), start) << c.what;
    }
  }
}

// Rules put at the head of a long list one by one, the last one taken out (the
// count stays), with saves between: each save reads again what moved, so an edit
// aimed at a rule by its place and id finds it.
TEST_F(RuleServicesTest, SavesAfterRulesWentToTheHeadFindRulesByTheirPlace) {
  Json start = Json::array();
  for (int i = 0; i < 300; ++i)
    start.push_back(rule("r" + std::to_string(i), "Rule " + std::to_string(i)));
  set_faqs(start);
  for (int round = 0; round < 4; ++round) {
    // The list is changed through the database and not through a service, so a save gets no notice
    // of it. One rule in and one out keeps the length at 300 while the rest move down by one: in
    // round 0, place 100 goes from r100 to r99. The length alone cannot reveal this.
    DB().tx([&](Json& d) {
      Json& list = d["faqs"];
      list.insert(list.begin(), rule("h" + std::to_string(round), "Head " + std::to_string(round)));
      list.erase(list.end() - 1);
    });
    // One place near the head, one further in and one near the end, each with the id read from the
    // document as it now stands.
    for (std::size_t at : {std::size_t{1}, std::size_t{100}, std::size_t{290}}) {
      const std::string id = faqs()[at]["id"].get<std::string>();
      const SvcResult r = svc_save_faq(rule("", "Edited " + id), static_cast<std::int64_t>(at), id);
      ASSERT_TRUE(r.ok) << "round " << round << ", rule " << at << ": " << r.message;
      ASSERT_EQ(faqs()[at]["id"], id);
    }
  }
}

// Rules put at the head in several sizes at once, some cut from the end, with
// saves between: the facts a save keeps must be those of a walk of the list as
// it is, so a save names the rule whose question it repeats by its place and
// finds the rule it edits by its place and id.
TEST_F(RuleServicesTest, SavesAfterRulesWentToTheHeadInSeveralSizesAnswerAsAWalk) {
  Json start = Json::array();
  // From 10 on, each fifth rule goes under r0 or r5: 25 under r5, 30 under r0. Both of those are
  // in the main menu, so the menus are one level deep.
  for (int i = 0; i < 600; ++i)
    start.push_back(rule("r" + std::to_string(i), "Rule " + std::to_string(i),
                         i >= 10 && i % 5 == 0 ? "r" + std::to_string(i % 10) : ""));
  set_faqs(start);
  struct Step {
    int put, cut;
  };
  int round = 0;
  // Each step puts `put` rules at the head and then cuts `cut` from the end. The length goes from
  // 600 to 601, stays there for the second step, rises to 632 and falls to 625 after 33 in and 40
  // out. Both a changed and an unchanged length are therefore covered.
  for (const Step st : {Step{1, 0}, Step{3, 3}, Step{31, 0}, Step{33, 40}, Step{64, 0}, Step{2, 2},
                        Step{100, 0}, Step{5, 0}}) {
    ++round;
    const std::string what = "round " + std::to_string(round);
    DB().tx([&](Json& d) {
      Json& list = d["faqs"];
      for (int i = 0; i < st.put; ++i) {
        const std::string id = "h" + std::to_string(round) + "x" + std::to_string(i);
        // Each rule is inserted in front of the one before it, so the last of the step ends up at
        // place 0.
        list.insert(list.begin(), rule(id, "Head " + id));
      }
      for (int i = 0; i < st.cut; ++i) list.erase(list.end() - 1);
    });
    const Json list = faqs();
    const std::size_t n = list.size();
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, n / 2, n - 1}) {
      // Another rule of the main menu, whose question the save repeats.
      std::size_t other = (at + n / 3) % n;
      while (list[other]["parent"] != "" || other == at) other = (other + 1) % n;
      const std::string id = list[at]["id"].get<std::string>();
      const auto place = static_cast<std::int64_t>(at);
      const SvcResult dup =
          svc_save_faq(rule("", list[other]["question"].get<std::string>()), place, id);
      EXPECT_FALSE(dup.ok) << what << ", rule " << at;
      EXPECT_EQ(dup.message,
                "This question already exists as rule " + std::to_string(other + 1) + ".")
          << what << ", rule " << at;
      // The new question contains the rule's id, so it repeats no other rule's question, and the
      // rule's own parent is sent so that the save does not move it. This must succeed right after
      // the refusal at the same place.
      const SvcResult r =
          svc_save_faq(rule("", "Edited " + id, list[at]["parent"].get<std::string>()), place, id);
      ASSERT_TRUE(r.ok) << what << ", rule " << at << ": " << r.message;
      ASSERT_EQ(faqs()[at]["id"], id) << what;
    }
  }
}

// Saves keep what they read of every rule between them: whatever changed the
// list in between (a rule's question, parent or id, a rule added at the head or
// removed, a restore, a change earlier in the same transaction, another
// account's saves) must show in the next save's answer as a plain walk of the
// document gives it.
TEST_F(RuleServicesTest, SavesSeeEveryChangeMadeToTheRulesBetweenThem) {
  qvtest::StoreAccount other(tmp / "acc2");
  // The seed is fixed, so the random sequence can be repeated when a round fails.
  std::mt19937 rng(58);
  // Returns 0 to n - 1. n must not be 0, because n - 1 would wrap round to the largest size.
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  auto pool_question = [&] {
    // Twelve numbers in four spellings make collisions frequent. "Q7", "q7" and "  Q7 " count as
    // the same question, and "Rule 7" also meets a question from the starting list.
    static const char* forms[] = {"Q%d", "q%d", "  Q%d ", "Rule %d"};
    char buf[32];
    std::snprintf(buf, sizeof buf, forms[pick(4)], static_cast<int>(pick(12)));
    return std::string(buf);
  };
  // 300 rules: two blocks of the saved list; one level of menus under r0..r9.
  auto start = [] {
    Json list = Json::array();
    // From 10 on, each third rule goes under r0 to r9 by its last digit: 12 goes under r2, 15
    // under r5.
    for (int i = 0; i < 300; ++i)
      list.push_back(rule("r" + std::to_string(i), "Rule " + std::to_string(i),
                          i >= 10 && i % 3 == 0 ? "r" + std::to_string(i % 10) : ""));
    return list;
  }();
  set_faqs(start);
  {
    // Both accounts start with the same ids and questions, so the lists drift apart only through
    // the changes below. An answer drawn from the other account's list then shows up as a wrong
    // one.
    using_account b(&other);
    set_faqs(start);
  }
  auto with = [&](int which, const std::function<void()>& fn) {
    // 0 runs fn in the fixture's account and 1 in the other one, which stays selected until b goes
    // out of scope.
    if (which == 0) return fn();
    using_account b(&other);
    fn();
  };
  auto has_children = [](const Json& list, const Json& id) {
    // Used to hold back random changes that would leave rules pointing at an id that is gone, or
    // close a loop of parents. expected() makes no allowance for repairs to such a list.
    for (const Json& f : list)
      if (f["parent"] == id) return true;
    return false;
  };
  auto top_ids = [](const Json& list) {
    std::vector<std::string> out;
    for (const Json& f : list)
      if (f["parent"] == "") out.push_back(f["id"].get<std::string>());
    return out;
  };
  // The answer of saving `q` under `parent` at `at`, by a walk of `list`.
  auto expected = [](const Json& list, std::size_t at, const std::string& q,
                     const std::string& parent) {
    const std::string id = list[at]["id"].get<std::string>();
    // Walks up from the wanted parent. Meeting the edited rule means it would end up inside
    // itself; a parent that is not found leaves known false. Both give "inside", as the service
    // has one message for them. With "ghost" the first lookup fails and the loop ends at once.
    if (!parent.empty()) {
      std::string cur = parent;
      bool known = false;
      // The step limit ends the walk even if the parents form a loop.
      for (std::size_t steps = 0; !cur.empty() && steps <= list.size(); ++steps) {
        if (cur == id) return std::string("inside");
        const Json* up = nullptr;
        for (const Json& f : list)
          if (f["id"] == cur) up = &f;
        if (!up) break;
        if (cur == parent) known = true;
        cur = (*up)["parent"].get<std::string>();
      }
      if (!known) return std::string("inside");
    }
    // The first match in the same menu decides. If that is the edited rule itself, the answer is
    // "updated" even when a later rule has the same question, which the direct changes can bring
    // about. A match at position 7 gives "dup 8".
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i]["parent"] == parent &&
          to_lower(trim(list[i]["question"].get<std::string>())) == to_lower(trim(q)))
        return i == at ? std::string("updated") : "dup " + std::to_string(i + 1);
    return std::string("updated");
  };
  auto answer_of = [](const SvcResult& r) {
    // Brings the service's messages into the short forms of expected(). A message that fits none
    // is returned whole, so it appears in the failure text.
    if (r.message == "Rule updated.") return std::string("updated");
    if (r.message == "This rule cannot be put inside that menu (it would be inside itself).")
      return std::string("inside");
    static const Regex kDup("^This question already exists as rule (\\d+)\\.$");
    if (auto m = kDup.match(r.message)) return "dup " + m->group(1);
    return r.message;
  };

  for (int round = 0; round < 300; ++round) {
    const int which = static_cast<int>(pick(2));
    with(which, [&] {
      Json list = faqs();
      const std::size_t k = pick(list.size());
      // Where the changed rule stands after the change: still k, or 0 when a rule is put at the
      // head.
      std::size_t touched = k;
      switch (pick(7)) {
        case 0:
          DB().tx([&](Json& d) { d["faqs"][k]["question"] = pool_question(); });
          break;
        case 1: {
          auto tops = top_ids(list);
          // One time in three the main menu, otherwise a rule of the main menu. The check after it
          // stops a rule from going under itself and a menu with children from going under another
          // rule, which could close a loop.
          std::string p = pick(3) == 0 ? "" : tops[pick(tops.size())];
          if (p != list[k]["id"] && !(p != "" && has_children(list, list[k]["id"])))
            DB().tx([&](Json& d) { d["faqs"][k]["parent"] = p; });
          break;
        }
        case 2:
          // Children name their parent by id, so a rule that has some keeps its id.
          if (!has_children(list, list[k]["id"]))
            DB().tx([&](Json& d) { d["faqs"][k]["id"] = "n" + std::to_string(round); });
          break;
        case 3:
          DB().tx([&](Json& d) {
            d["faqs"].insert(d["faqs"].begin(), rule("h" + std::to_string(round), pool_question()));
          });
          touched = 0;
          break;
        case 4:
          // A menu with children stays, so no child loses its parent, and the limit keeps the
          // random removals from wearing the list down.
          if (!has_children(list, list[k]["id"]) && list.size() > 250)
            DB().tx([&](Json& d) {
              d["faqs"].erase(d["faqs"].begin() + static_cast<std::ptrdiff_t>(k));
            });
          break;
        case 5: {
          // Replaces the whole document, as a restore does, with one question changed and the
          // length as before.
          Json whole = doc();
          whole["faqs"][k]["question"] = pool_question();
          DB().replace_all(whole);
          break;
        }
        default:
          break;  // another save right after the last
      }
      // The save aims at the rule just changed half of the time: its question
      // old or new, under its parent, or its id old or new as the parent.
      const Json was = list[k];
      list = faqs();
      // Removing the last rule leaves k one past the end: with 300 rules and k = 299 the new size
      // is 299, so 298 is used.
      const std::size_t focus = std::min(touched, list.size() - 1);
      const Json& now = list[focus];
      const std::size_t at = pick(2) ? focus : pick(list.size());
      std::string q = pool_question();
      // Upper case and the trailing space must make no difference to the comparison. The old
      // question matters because a save working from stale facts would still find it in the list.
      if (const std::size_t r = pick(4); r == 1)
        q = to_upper(now["question"].get<std::string>());
      else if (r == 2)
        q = was["question"].get<std::string>() + " ";
      auto tops = top_ids(list);
      std::string parent;
      // 0 falls to the default and leaves the main menu. now's id is the edited rule's own when
      // `at` is the focus, and was's id no longer exists after a rename; both should end as
      // "inside".
      switch (pick(7)) {
        case 1:
          parent = tops[pick(tops.size())];
          break;
        case 2:
          parent = list[pick(list.size())]["id"].get<std::string>();
          break;
        case 3:
          parent = "ghost";
          break;
        case 4:
          parent = now["parent"].get<std::string>();
          break;
        case 5:
          parent = now["id"].get<std::string>();
          break;
        case 6:
          parent = was["id"].get<std::string>();
          break;
        default:
          break;
      }
      const Json form{{"question", q}, {"answer", "x"}, {"parent", parent}};
      std::string want, got;
      if (pick(5) == 0) {
        // A change earlier in the same transaction counts too.
        const std::size_t m = pick(list.size());
        const std::string moved = pool_question();
        // The same change is made to the local copy, so expected() sees the list as the save
        // inside the transaction must see it, before that transaction has ended.
        list[m]["question"] = moved;
        want = expected(list, at, q, parent);
        DB().tx([&](Json& d) {
          d["faqs"][m]["question"] = moved;
          got = answer_of(svc_save_faq(form, static_cast<std::int64_t>(at)));
        });
      } else {
        want = expected(list, at, q, parent);
        got = answer_of(svc_save_faq(form, static_cast<std::int64_t>(at)));
      }
      ASSERT_EQ(got, want) << "round " << round << ", account " << which << ", rule " << at << " '"
                           << q << "' under '" << parent << "'";
      if (want == "updated") {
        // The saved question is the trimmed one, with its case left as it was sent.
        EXPECT_EQ(faqs()[at]["question"], trim(q)) << "round " << round;
      }
    });
  }
}

// Two accounts saving rules at once: what one save keeps of its account's rules
// is never taken for the other's.
TEST_F(RuleServicesTest, SavesOfTwoAccountsAtOnceSeeTheirOwnRules) {
  qvtest::StoreAccount second(tmp / "acc2");
  // The tag goes into both ids and questions, so the two accounts have no question in common and a
  // mix-up changes the answer.
  auto list_of = [](const std::string& tag) {
    Json list = Json::array();
    for (int i = 0; i < 300; ++i)
      list.push_back(rule(tag + std::to_string(i), tag + " question " + std::to_string(i)));
    return list;
  };
  set_faqs(list_of("a"));
  {
    using_account b(&second);
    set_faqs(list_of("b"));
  }
  // Both threads count wrong answers here, and the total is checked once they have been joined.
  std::atomic<int> wrong{0};
  auto work = [&](AccountCore* acc, const std::string& mine, const std::string& theirs) {
    // The account is selected inside the thread that works on it, and stays selected for all of
    // its rounds.
    using_account b(acc);
    for (int round = 0; round < 150; ++round) {
      // With 150 rounds k runs from 5 to 154. That keeps it clear of places 0 and 1, which the
      // saves below aim at.
      const int k = round % 290 + 5;
      // A question only this account has, at another place: refused as a duplicate of it.
      SvcResult dup = svc_save_faq(
          Json{{"question", mine + " question " + std::to_string(k)}, {"answer", "x"}}, 0);
      // In round 0, k is 5, so the answer must name rule 6.
      if (dup.message != "This question already exists as rule " + std::to_string(k + 1) + ".")
        ++wrong;
      // A question only the other account has: this account's rule takes it.
      SvcResult own = svc_save_faq(
          Json{{"question", theirs + " question " + std::to_string(k)}, {"answer", "x"}}, 1);
      // This question exists in the other account. A refusal as a duplicate here would mean that
      // the other account's rules had been consulted.
      if (own.message != "Rule updated.") ++wrong;
      // And gives it back, so the next round finds the list as it began.
      SvcResult back = svc_save_faq(Json{{"question", mine + " question 1"}, {"answer", "x"}}, 1);
      if (back.message != "Rule updated.") ++wrong;
    }
  };
  std::thread one(work, acc.get(), "a", "b");
  std::thread two(work, &second, "b", "a");
  one.join();
  two.join();
  EXPECT_EQ(wrong.load(), 0);
  // After an even exchange in each round, both accounts must have their own question back at place
  // 1. The first check runs in the fixture's account, the second after switching to the other.
  EXPECT_EQ(faqs()[1]["question"], "a question 1");
  using_account b(&second);
  EXPECT_EQ(faqs()[1]["question"], "b question 1");
}

}  // namespace
}  // namespace qv
