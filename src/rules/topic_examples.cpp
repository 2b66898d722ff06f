#include "rules/topic_examples.hpp"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include "base/context.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "rules/topics.hpp"
#include "store/database.hpp"

namespace qv {

namespace {

// Value of business_topic -> its substitutions (nullptr: none). Entries are
// shared, so a clear never frees a set another thread is still scanning with.
struct ExampleCache {
  std::shared_mutex mu;
  std::unordered_map<std::string, std::shared_ptr<const TopicExampleSet>> sets;
};

ExampleCache& cache() {
  static auto* c = new ExampleCache();  // used by detached threads until exit
  return *c;
}

std::string before_bracket_or_slash(const std::string& name) {
  std::size_t cut = name.find_first_of("(/");
  return trim(cut == std::string::npos ? name : name.substr(0, cut));
}

std::shared_ptr<const TopicExampleSet> build_set(const TopicTemplate& t) {
  std::vector<std::vector<TopicItem>> lists;
  for (const auto& c : t.cats) lists.push_back(topic_category_items(c));
  std::vector<const TopicItem*> priced;
  for (const auto& l : lists)
    for (const auto& i : l)
      if (i.price > 0) priced.push_back(&i);
  if (priced.empty())
    for (const auto& l : lists)
      for (const auto& i : l) priced.push_back(&i);
  auto item = [&](long n) -> std::string {
    if (priced.empty()) return "Item";
    long size = static_cast<long>(priced.size());
    return priced[static_cast<std::size_t>(((n % size) + size) % size)]->name;
  };
  auto first_of = [&](std::size_t cat, long fallback) {
    if (lists.size() > cat && !lists[cat].empty()) return lists[cat][0].name;
    return item(fallback);
  };
  const std::string a = item(0), b = item(1), e = item(-1);
  const std::string c = first_of(1, 2), f = first_of(2, 3), g = first_of(3, 4);
  const std::string c0 = t.cats.empty() ? std::string() : t.cats[0].name;
  const std::string biz = "Ali " + before_bracket_or_slash(t.name);
  const std::string lc = to_lower(c);

  // Order matters: at one position the first pattern that matches wins.
  const std::vector<std::pair<std::string, std::string>> pairs{
      {"Ali Snacks", biz},
      {"Zinger Burger", a},
      {"Chicken burger", b},
      {R"(\bBurgers\b)", c0},
      {R"(\bZinger\b)", a},
      {"Samosa ki price", c + " ki price"},
      {"samose ka rate", lc + " ka rate"},
      {R"(\bsamos(?:a|ay|e|ay)\b)", lc},
      {R"(\bSamosa\b)", c},
      {R"(\bPepsi\b)", e},
      {R"(\b[Kk]abab\b)", f},
      {"Nashta deal", g},
      {"Breakfast deal", g},
      {"Halwa puri", g},
      {R"(\bBurger\b)", a},
      // "samose ki qeemat (kya hai)" and "samose ka rate" in Urdu script.
      {"\u0633\u0645\u0648\u0633[\u06D2\u06C1\u0627]? \u06A9[\u06CC\u0627] "
       "(?:\u0642\u06CC\u0645\u062A|\u0631\u06CC\u0679)(?: \u06A9\u06CC\u0627 \u06C1\u06D2)?",
       lc + " ki qeemat"},
      {"\u0633\u0645\u0648\u0633[\u06D2\u06C1\u0627]?", c},
  };
  std::string joined;
  std::vector<std::string> repl;
  for (const auto& [p, r] : pairs) {
    joined += (joined.empty() ? "(" : "|(") + p + ")";
    repl.push_back(r);
  }
  return std::make_shared<const TopicExampleSet>(Regex(joined), std::move(repl));
}

// The stored business_topic of the current account, read under its store's lock
// (re-entrant for a caller already inside a transaction); nullopt when no
// account can be reached.
std::optional<std::string> stored_topic() {
  try {
    return DB().read([](const Json& d) -> std::string {
      const Json& v = member_or_null(member_or_null(d, "settings"), "business_topic");
      return v.is_null() ? std::string() : text_of(v);
    });
  } catch (...) {
    return std::nullopt;
  }
}

// Texts remembered per set: the example texts of the table in every language
// fit many times over; other texts are rewritten each time once it is full.
constexpr std::size_t kRememberedTexts = 2048;

}  // namespace

std::string TopicExampleSet::apply(const std::string& text) const {
  {
    std::shared_lock lock(done_mu_);
    auto it = done_.find(text);
    if (it != done_.end()) return it->second;
  }
  std::string out = pattern.replace(text, [&](const RegexMatch& m) -> std::string {
    for (std::size_t g = 1; g < m.size(); ++g)
      if (m.matched(g)) return replacements[g - 1];
    return m.group(0);
  });
  std::unique_lock lock(done_mu_);
  if (done_.size() < kRememberedTexts) done_.emplace(text, out);
  return out;
}

std::shared_ptr<const TopicExampleSet> topic_example_set(const std::string& key) {
  ExampleCache& c = cache();
  {
    std::shared_lock lock(c.mu);
    auto it = c.sets.find(key);
    if (it != c.sets.end()) return it->second;
  }
  // Built outside the lock; two threads missing together build equal sets.
  const TopicTemplate* t = find_topic(key);
  std::shared_ptr<const TopicExampleSet> set = t ? build_set(*t) : nullptr;
  std::unique_lock lock(c.mu);
  c.sets[key] = set;
  return set;
}

std::string topic_example(const std::string& text) {
  auto key = stored_topic();
  if (!key) return text;
  auto set = topic_example_set(*key);
  if (!set) return text;
  return set->apply(text);
}

void clear_topic_examples() {
  std::unordered_map<std::string, std::shared_ptr<const TopicExampleSet>> old;
  {
    std::unique_lock lock(cache().mu);
    old.swap(cache().sets);
  }
  // The sets are released here, outside the lock; a thread still using one
  // holds its own reference.
}

std::size_t topic_example_cache_size() {
  std::shared_lock lock(cache().mu);
  return cache().sets.size();
}

}  // namespace qv
