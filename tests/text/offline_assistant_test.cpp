/*
 * Checks how a message becomes an action: its text is normalised, cut into content words, mapped
 * to concept bits and scored against the rules of a shop, and the scores lead to rule, suggest,
 * complaint, menu, thanks or none. The early tests pin the word-level steps and the later ones the
 * scores and decisions built on them, so a change to a word table can also move results further
 * down. Decisions are mostly compared as JSON through the decide helper, with positions in the
 * rule list as indexes. Random inputs come from fixed seeds, so a failure can be repeated.
 */
#include "text/offline_assistant.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "text/matching_steps.hpp"
#include "text/offline_model.hpp"

namespace qv {
namespace {

using Words = std::vector<std::string>;
using namespace qv::offline;

// --- text model ---

TEST(OfflineModel, TablesAreComplete) {
  std::set<char32_t> keys;
  for (const auto& r : UR_MAP) keys.insert(r.code);
  for (const auto& r : HI_MAP) keys.insert(r.code);
  EXPECT_EQ(keys.size(), 79u + 70u);  // no character in both tables, none twice
  EXPECT_EQ(CONCEPTS.back().id, "status");
  // Both stop lists go into one set, so a word repeated within a list or present in both would
  // lower the sum.
  std::set<std::string_view> stop(STOP_LATIN.begin(), STOP_LATIN.end());
  stop.insert(STOP_SCRIPT.begin(), STOP_SCRIPT.end());
  EXPECT_EQ(stop.size(), 131u + 46u);
}

// Runs are cut to two characters, not two bytes: "Helloooo" keeps two o's and "ééé" keeps two
// whole letters. Punctuation turns into blanks, and blanks are then merged and trimmed.
TEST(OfflineModel, NormalisesText) {
  const std::pair<std::string, std::string> cases[] = {
      {"Helloooo!!! KYA   haal hai?", "helloo kya haal hai"},
      {"1000 rupay", "100 rupay"},  // repeats are cut in digits too
      {"قیمت کیا ہے؟", "qimt kia he"},
      {"कीमत क्या है", "kimt kya hai"},
      {"میں، اور۔ पर।", "min aor pr"},
      {"ऑर्डर", "ऑrdr"},  // a letter without a row stays a letter
      {"  \t ", ""},
      {"a_b—c", "a_b c"},  // the underscore is a word character
      {"ééé!", "éé"},
      {"ok \xff ok", "ok ok"},  // a bad byte reads as a symbol: a blank
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(norm_text(in), out) << in;
}

// Repeated words stay in the list, unlike in rule_tokens. A lone digit is kept while the lone
// letter x is dropped, and a message made only of stop words gives an empty list.
TEST(OfflineModel, ContentWords) {
  const std::pair<std::string, Words> cases[] = {
      {"Helloooo!!! KYA   haal hai?", {"helloo", "haal"}},
      {"قیمت کیا ہے؟", {"qimt"}},
      {"कीमत क्या है", {"kimt"}},
      {"میں اور में", {}},
      {"ok", {}},
      {"hi hello", {}},
      {"   ", {}},
      {"7 x pizza pizza", {"7", "pizza", "pizza"}},
      {"٣ ۲", {"3", "2"}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(tokens(in), out) << in;
}

// Example: "whatsapp" becomes "vhatsapp", loses the h after v and then its vowels, and "vtspp"
// collapses to "vtsp". In "hey" only an h is left, and a trailing h is dropped, so the skeleton is
// empty.
TEST(OfflineModel, Skeletons) {
  const std::pair<std::string, std::string> cases[] = {
      {"khana", "kn"},       {"shikayat", "skt"}, {"chahiye", "c"},  {"whatsapp", "vtsp"},
      {"phone", "fn"},       {"quality", "klt"},  {"chhota", "cht"}, {"hey", ""},
      {"complain", "kmpln"}, {"box", "bks"},      {"order", "rdr"},  {"rider", "rdr"},
      {"ऑऑrder", "ऑrdr"},  // runs collapse by characters in any script
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(offline::skeleton(in), out) << in;
}

// The skeleton steps exactly as written, to check the fast version on many words.
std::string skeleton_by_steps(std::string s) {
  // The order matters: "ch" is parked as \x01 while every other c turns into k, and is then put
  // back. Without the parking "chahiye" would end as "k" instead of "c".
  for (auto [from, to] : {std::pair{"ph", "f"},
                          {"ch", "\x01"},
                          {"c", "k"},
                          {"\x01", "ch"},
                          {"q", "k"},
                          {"w", "v"},
                          {"x", "ks"}})
    s = qvtest::replace_all(s, from, to);
  std::string no_h, no_vowels, out;
  // The test looks at the previous character of s, not of no_h. In "chhota" the first h follows c
  // and goes, the second follows an h and stays, which gives "cht".
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == 'h' && i > 0 &&
          std::string_view("bcdfgjklmnprstvz").find(s[i - 1]) != std::string_view::npos))
      no_h += s[i];
  for (char c : no_h)
    if (std::string_view("aeiouy").find(c) == std::string_view::npos) no_vowels += c;
  // Runs collapse after the vowels are gone, so consonants parted only by vowels merge: "papa"
  // gives "pp", then "p". This works on bytes, which equals working on characters only for ASCII
  // words.
  for (char c : no_vowels)
    if (out.empty() || out.back() != c) out += c;
  while (!out.empty() && out.back() == 'h') out.pop_back();
  return out;
}

TEST(OfflineModel, SkeletonEqualsItsStepsOnManyWords) {
  std::mt19937 rng(5);
  // \x01 is among the letters because the steps use it as their placeholder: one already in the
  // word comes out as "ch", and the fast version must agree.
  const std::string letters = std::string("phcqwxkstbaeiouyhz") + '\x01';
  for (int n = 0; n < 5000; ++n) {
    std::string w;
    // The length is drawn once, from 0 to 11, so empty words are tested too.
    for (std::size_t len = rng() % 12; len > 0; --len) w += letters[rng() % letters.size()];
    ASSERT_EQ(offline::skeleton(w), skeleton_by_steps(w)) << w;
  }
}

TEST(OfflineModel, Concepts) {
  // concepts_of returns a set of bits, since one word can carry several concepts; names turns it
  // into a list that is compared in order.
  auto names = [](std::string_view w) { return concept_names(concepts_of(w)); };
  EXPECT_EQ(names("kab"), (Words{"time", "status"}));
  EXPECT_EQ(names("kahan"), (Words{"location", "status"}));
  EXPECT_EQ(names("hey"), Words{"greeting"});      // by its form; its skeleton is empty
  EXPECT_EQ(names("delivry"), Words{"delivery"});  // by its skeleton "dlvr"
  EXPECT_EQ(names("dilivery"), Words{"delivery"});
  EXPECT_EQ(names("nahi"), Words{"complaint"});
  EXPECT_EQ(names("qimt"), Words{"price"});                 // Urdu synonyms enter in Latin form
  // A new synonym whose skeleton equals that of a word under another concept can give words both
  // concepts in this way.
  EXPECT_EQ(names("order"), (Words{"delivery", "order"}));  // shares "rdr" with "rider"
  EXPECT_EQ(names("zzz"), Words{});
}

TEST(OfflineModel, WordLikeness) {
  struct Case {
    const char* a;
    const char* b;
    double want;
  };
  // Likeness comes in grades. "order" and "ordr" share the skeleton "rdr" and get 0.9, while
  // "menu" and "menuu" share only the two-letter "mn" and get 0.85. Short words get no credit for
  // being close: "bil" begins "bill" and still scores 0.0. The words go in as they stand; in a
  // message, norm_text would already have cut 1000 to 100.
  const Case cases[] = {
      {"shikayat", "shikayet", 0.9}, {"order", "ordr", 0.9},        {"timing", "timings", 0.85},
      {"menu", "menuu", 0.85},       {"mangwani", "manguana", 0.8}, {"bill", "bil", 0.0},
      {"100", "1000", 0.0},          {"100", "100", 1.0},           {"kab", "kub", 0.0},
      {"tide", "diet", 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(word_match(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(OfflineModel, StrongComplaintWords) {
  // Spelling may vary as long as the consonants hold: "shkyt" and "shikayat" both have the
  // skeleton "skt".
  for (const char* w : {"complaint", "shikayat", "shkyt", "complainttt", "kmplnts", "شکایت"})
    EXPECT_TRUE(is_strong_complaint(w)) << w;
  for (const char* w : {"issue", "problem", "late"}) EXPECT_FALSE(is_strong_complaint(w)) << w;
}

// --- scoring and decision ---

Json rule(const std::string& question, const std::string& keywords = "") {
  return {{"question", question}, {"keywords", keywords}};
}

// The order is part of the tests: positions 0, 1 and 2 are the indexes expected below. The first
// rule has no keywords, so it can be met only through its question.
const Json kShopRules = Json::array({rule("Price list"), rule("Home delivery", "delivery, ghar"),
                                     rule("Opening hours", "timing, waqt")});

// Comparing the whole JSON also catches a field that should not be there. Complaints are off by
// default, so tests of rules are not diverted by complaint words.
Json decide(const std::string& text, const Json& faqs, bool complaints_on = false) {
  return OFFLINE_AI().decide(text, faqs, complaints_on).to_json();
}

TEST(OfflineAssistant, RuleTokensAreUnique) {
  // Words of the question come first, then those of the keywords; the second "home" adds nothing,
  // and a comma parts words without a blank after it.
  EXPECT_EQ(OFFLINE_AI().rule_tokens(rule("Home delivery", "delivery, ghar,home")),
            (Words{"home", "delivery", "ghar"}));
  EXPECT_TRUE(OFFLINE_AI().rule_tokens(Json::object()).empty());
}

TEST(OfflineAssistant, Scores) {
  const OfflineAssistant& ai = OFFLINE_AI();
  // score takes the words and their joined concepts separately, so both must be built from the
  // same text, as here.
  auto score = [&](const std::string& text, const Json& f) {
    Words toks = tokens(text);
    ConceptSet c = 0;
    for (const auto& t : toks) c |= concepts_of(t);
    return ai.score(toks, c, f);
  };
  EXPECT_DOUBLE_EQ(score("rate kya hai", kShopRules[0]), 0.5);  // concept credit both sides
  EXPECT_DOUBLE_EQ(score("delivery ka time kya hai", kShopRules[0]), 0.0);
  // The lead over the next rule is 0.625 - 0.5 = 0.125, just enough to open rule 1 in the
  // Decisions test: a lead of 0.12 opens a rule, one of 0.11 only suggests.
  EXPECT_DOUBLE_EQ(score("delivery ka time kya hai", kShopRules[1]), 0.625);
  EXPECT_DOUBLE_EQ(score("delivery ka time kya hai", kShopRules[2]), 0.5);
  EXPECT_NEAR(score("timing", kShopRules[2]), 0.8966, 1e-4);
  EXPECT_DOUBLE_EQ(score("kab", kShopRules[2]), 0.75);
  // With no content words on one side, message or rule, the score is a plain 0.0.
  EXPECT_EQ(score("", kShopRules[2]), 0.0);
  EXPECT_EQ(score("timing", rule("ok, hi")), 0.0);  // a rule without content words
}

TEST(OfflineAssistant, Decisions) {
  struct Case {
    const char* text;
    bool complaints_on;
    const char* want;
  };
  const Json two_same = Json::array({rule("Pizza deal"), rule("Pizza deal")});
  // A complaint word outranks a rule the message also touches, as in "shikayat hai delivery late",
  // but only with complaints on. A message without content words, such as "ok", leads to the menu;
  // one whose words match nothing, such as "zzzz", leads to none.
  const Case cases[] = {
      {"rate kya hai", false, R"({"action": "rule", "index": 0})"},
      {"delivery ka time kya hai", false, R"({"action": "rule", "index": 1})"},
      {"timing", false, R"({"action": "rule", "index": 2})"},
      {"kab", false, R"({"action": "rule", "index": 2})"},
      {"mera order abhi tak nahi aaya", true, R"({"action": "complaint", "details": true})"},
      {"mera order abhi tak nahi aaya", false, R"({"action": "none"})"},
      {"shikayat hai delivery late", true, R"({"action": "complaint", "details": false})"},
      {"shkyt", true, R"({"action": "complaint", "details": false})"},
      {"complaint", true, R"({"action": "complaint", "details": false})"},
      {"complaint", false, R"({"action": "none"})"},
      {"", false, R"({"action": "menu"})"},
      {"hi", true, R"({"action": "menu"})"},
      {"ok", false, R"({"action": "menu"})"},
      {"mujhe batao please", false, R"({"action": "menu"})"},
      {"salam", false, R"({"action": "menu"})"},
      {"shukriya bhai", false, R"({"action": "thanks"})"},
      {"🙂🙂🙂", false, R"({"action": "menu"})"},
      {"\xff\xfe zzzz", false, R"({"action": "none"})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decide(c.text, kShopRules, c.complaints_on), Json::parse(c.want)) << c.text;

  // Equal scores: the later rule first, and no margin: suggestions.
  EXPECT_EQ(decide("pizza deal chahiye", two_same),
            Json::parse(R"({"action": "suggest", "indexes": [1, 0]})"));
  // Without rules only complaint, menu, thanks and none remain.
  EXPECT_EQ(decide("hi", Json::array()), Json::parse(R"({"action": "menu"})"));
  // A rule list that is not an array is read as an empty one.
  EXPECT_EQ(decide("hi", Json("broken")), Json::parse(R"({"action": "menu"})"));
  EXPECT_EQ(decide("timing", Json::array()), Json::parse(R"({"action": "none"})"));
}

// A rule met only through likeness ("ours" and "hours") is offered, not opened;
// the same word, one with an ending, or a word of the same meaning opens it.
TEST(OfflineAssistant, ALikenessAloneIsOfferedNotOpened) {
  // With a single rule there is no rival to narrow the lead, so a suggestion here comes from the
  // kind of match alone.
  const Json rules = Json::array({rule("Opening hours")});
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"ours", R"({"action": "suggest", "indexes": [0]})"},
      {"hour", R"({"action": "rule", "index": 0})"},
      {"openin", R"({"action": "rule", "index": 0})"},
      {"timng", R"({"action": "rule", "index": 0})"},
  };
  for (const auto& c : cases) EXPECT_EQ(decide(c.text, rules), Json::parse(c.want)) << c.text;
}

TEST(OfflineAssistant, MarginAndSuggestionLimits) {
  auto choose = [](std::vector<double> scores) {
    // Two words, no concepts and complaints off: the result then depends on the scores alone.
    return OfflineAssistant::choose(scores, 2, 0, false).to_json();
  };
  EXPECT_EQ(choose({0.5, 0.38}), Json::parse(R"({"action": "rule", "index": 0})"));
  EXPECT_EQ(choose({0.38, 0.5}), Json::parse(R"({"action": "rule", "index": 1})"));
  EXPECT_EQ(choose({0.5, 0.39}), Json::parse(R"({"action": "suggest", "indexes": [0, 1]})"));
  EXPECT_EQ(choose({0.49}), Json::parse(R"({"action": "suggest", "indexes": [0]})"));
  // Suggestions run from the best score down and stop at three: 0.45, 0.42 and 0.4 are positions
  // 2, 3 and 1.
  EXPECT_EQ(choose({0.3, 0.4, 0.45, 0.42, 0.29}),
            Json::parse(R"({"action": "suggest", "indexes": [2, 3, 1]})"));
  EXPECT_EQ(choose({0.29, 0.0}), Json::parse(R"({"action": "none"})"));
  // A complaint concept after no suggestion: more than 4 tokens explain it.
  EXPECT_EQ(OfflineAssistant::choose({}, 5, concept_bit("complaint"), true).to_json(),
            Json::parse(R"({"action": "complaint", "details": true})"));
  EXPECT_EQ(OfflineAssistant::choose({}, 4, concept_bit("complaint"), true).to_json(),
            Json::parse(R"({"action": "complaint", "details": false})"));
}

TEST(OfflineAssistant, AnyBytesGiveADecision) {
  // "\xe0\xa4" is the start of a three-byte character, so joining pieces puts broken sequences in
  // the middle of a text as well as at its end.
  const char* const pieces[] = {"timing", " ",   "ڈیلیوری", "क़ीमत", "۳", "😀", "\xff", "\xe0\xa4",
                                "\x01",   "!!!", "shkyt",   "ـ",    "ऑ", "İ", "____", "1000"};
  const std::set<std::string> actions{"rule", "suggest", "complaint", "menu", "thanks", "none"};
  std::mt19937 rng(9);
  for (int n = 0; n < 2000; ++n) {
    std::string text;
    for (std::size_t k = rng() % 8; k > 0; --k) text += pieces[rng() % std::size(pieces)];
    AiDecision d = OFFLINE_AI().decide(text, kShopRules, n % 2 == 0);
    ASSERT_TRUE(actions.count(d.action)) << text;
    // An index must point into kShopRules, which has three rules.
    if (d.action == "rule") {
      ASSERT_TRUE(d.index >= 0 && d.index < 3) << text;
    }
    if (d.action == "suggest") {
      ASSERT_TRUE(!d.indexes.empty() && d.indexes.size() <= 3) << text;
    }
  }
}

// The chooser keeps what it read of a rule list between messages: a rule edited
// in place, a list copied or grown, and lists read on several threads at once
// are each read as they are now.
TEST(OfflineAssistant, EditedCopiedAndSharedRuleListsAreReadAsTheyAreNow) {
  Json rules = Json::array({rule("Pizza deal"), rule("Burger box"), rule("Samosa plate")});
  EXPECT_EQ(decide("burger", rules), Json::parse(R"({"action": "rule", "index": 1})"));
  // get_ref changes the string inside the list, so neither its address nor its length tells the
  // edit. A check on those alone would still open rule 1 for "burger".
  rules[1]["question"].get_ref<std::string&>() = "Kebabs box";  // same place, same length
  rules[2]["keywords"] = "burger";
  EXPECT_EQ(decide("burger", rules), Json::parse(R"({"action": "rule", "index": 2})"));
  EXPECT_EQ(decide("kebabs", rules), Json::parse(R"({"action": "rule", "index": 1})"));

  Json copy = Json::array({rule("Burger box"), rule("Pizza deal"), rule("Samosa plate")});
  EXPECT_EQ(decide("burger", copy), Json::parse(R"({"action": "rule", "index": 0})"));
  // The new rule ties with rule 0, and on equal scores the later one comes first, hence 3 before
  // 0.
  copy.push_back(rule("Burger box"));
  EXPECT_EQ(decide("burger", copy), Json::parse(R"({"action": "suggest", "indexes": [3, 0]})"));

  // Lists of several shops on several threads, each thread over all of them.
  std::vector<Json> shops;
  // The expected answers are worked out on one thread, before the others start.
  std::vector<std::string> wants;
  for (int i = 0; i < 6; ++i) {
    Json list = Json::array();
    // Shop i has its "timing" rule at position i * 5, from 0 to 25, so an answer taken from
    // another shop's list shows as a wrong index.
    for (int r = 0; r < 40; ++r)
      list.push_back(rule("Dish " + std::to_string(i * 100 + r), r == i * 5 ? "timing" : ""));
    // This must come before the move below, which takes the rules out of list.
    wants.push_back(decide("timing", list).dump());
    shops.push_back(std::move(list));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // t is copied because the loop changes it while the threads run; the rest is shared by reference
  // and outlives them thanks to the join.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int n = 0; n < 300; ++n) {
        // Each thread moves to another shop at every step, and threads 0 and 6 start on the same
        // one, so lists are both switched and shared.
        const std::size_t i = static_cast<std::size_t>(n + t) % shops.size();
        if (decide("timing", shops[i]).dump() != wants[i]) ++wrong;
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  // Checks the reference itself, since the threads only prove agreement with it: shop 3 has its
  // rule at 3 * 5 = 15.
  EXPECT_EQ(wants[3], R"({"action":"rule","index":15})");
}

TEST(OfflineAssistant, LongMessageIsDecided) {
  std::string text;
  while (text.size() < 10000) text += "delivery ghar kab 😀 ڈیلیوری ";
  Json d = decide(text, kShopRules);
  // "kab" alone would open rule 2; here "delivery" and "ghar" must keep rule 1 ahead however often
  // the words repeat.
  EXPECT_EQ(d["action"], "rule");
  EXPECT_EQ(d["index"], 1);
}

}  // namespace
}  // namespace qv
