#pragma once
// The catalogue of business topics: 106 kinds of business, each with 7 groups of
// example items and prices. An owner picks one; its example rules replace the
// account's rules (saved per topic, so switching back restores them) and the
// interface's example texts speak of it.
//
// The catalogue lives in src/rules/data (topics.tsv and topic_cats.tsv), compiled
// in at build time, read once on first use and never changed afterwards, so any
// thread may read the tables without a lock.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

// One group of a topic: emoji, English name, and the item text
// "Name:price, Name:price, ..." (whole PKR; 0 = no fixed price).
struct TopicCategory {
  std::string emoji;
  std::string name;
  std::string items;
};

struct TopicTemplate {
  std::string key;    // lower-case words joined by "_"
  std::string icon;   // one emoji
  std::string name;   // English
  std::string ur;     // Urdu script
  std::string words;  // lower-case Latin search words, single blanks
  std::string note;   // one Roman Urdu line closing item answers
  std::vector<TopicCategory> cats;
};

struct TopicItem {
  std::string name;
  double price = 0;  // PKR; 0 = no fixed price
};

// The key of the owner's own rule set (rules made without or before a topic).
inline constexpr std::string_view TOPIC_OWN = "own";

// The catalogue rows as data: [key, icon, name, ur, words, note, [[emoji, name,
// items], ...]], in picker order.
const Json& TOPIC_DATA();
// The same rows as records, and the records by key (pointers into TOPICS()).
const std::vector<TopicTemplate>& TOPICS();
const std::unordered_map<std::string, const TopicTemplate*>& TOPIC_BY_KEY();
// The template of `key`, or nullptr ("own" and unknown keys).
const TopicTemplate* find_topic(std::string_view key);
// PKR per unit of each shop currency.
const std::unordered_map<std::string, double>& EX_RATE();

// Loads the catalogue and installs the topic example rewrite into `tr`. The
// start-up calls it before any thread exists.
void init_topics();

// The catalogue read from its two data files. Problems name the file, line, row
// key and field ("topic_cats.tsv:12: pizza_3: items: ..."); rows with a problem
// are left out. The built-in data is checked by the tests through this.
struct TopicCatalogue {
  std::vector<TopicTemplate> topics;
  std::vector<std::string> problems;
};
TopicCatalogue read_topic_catalogue(std::string_view topics_tsv, std::string_view cats_tsv);
// The two compiled-in files.
std::string_view topic_data_file(std::string_view name);

// "<icon> <name>" (the Urdu name in an Urdu interface); empty for nullptr.
std::string topic_label(const TopicTemplate* t);
// The account's topic key, "own", or "" when none (or an unknown value) is stored.
std::string current_topic(const Json& d);
// The picker rows [key, icon, name, ur, search text, saved flag], with the own
// set's row first when the account has one saved.
Json topic_choices(const Json& d);
// The rows whose names and search text contain every word of `q` (any case);
// all rows for an empty query.
Json topic_search(const Json& q, const Json& choices);
// The items of a category's item text, in order; never fails.
std::vector<TopicItem> topic_category_items(const TopicCategory& cat);
// A template price in the shop's currency, rounded in steps (0 for no price).
double topic_price(const Json& d, double pkr);

// The information menus every example tree ends with: (emoji, title key,
// [(emoji, question key, answer key, keywords)]). The keywords are the words
// customers type for the entry: `latin` in English and Roman Urdu for every set,
// and the words of the set's own script (Urdu, Hindi, Arabic) for that set.
struct TopicInfoEntry {
  std::string_view emoji, question, answer;
  std::string_view latin, ur, hi, ar;
};
// The keywords of an entry in the rules of interface language `lang`.
std::string topic_info_keywords(const TopicInfoEntry& e, std::string_view lang);
struct TopicInfoMenu {
  std::string_view emoji, title;
  std::vector<TopicInfoEntry> entries;
};
const std::vector<TopicInfoMenu>& TOPIC_INFO();

// The example rule tree of topic `key` for document `d` (read only for its shop
// currency), with texts in the interface language. Throws for an unknown key.
Json build_topic_rules(const Json& d, std::string_view key);

// Makes `key` (any value; trimmed text) the current account's topic: the live
// rules are saved under the old topic (or "own"), and the new topic's saved set
// comes back or its example tree is built.
[[nodiscard]] SvcResult svc_set_topic(const Json& key);

}  // namespace qv
