#pragma once
// The interface's example texts ("ex_" keys) rewritten into the words of the
// current account's business topic: "Zinger Burger" becomes the topic's first
// priced item, "Ali Snacks" a business name made from the topic's name, and so
// on. Each topic's substitutions are compiled once and kept in a process-wide
// cache that any thread may use while another clears it.
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/regex.hpp"

namespace qv {

// One topic's substitutions: one alternation whose group i holds pattern i, and
// the literal replacement of each group. The interface asks for the same few
// example texts again and again, so each set keeps the texts it has rewritten
// (a bounded number; the set goes with the cache's next clear).
struct TopicExampleSet {
  TopicExampleSet(Regex p, std::vector<std::string> r)
      : pattern(std::move(p)), replacements(std::move(r)) {}

  Regex pattern;
  std::vector<std::string> replacements;

  // `text` with the substitutions applied.
  std::string apply(const std::string& text) const;

 private:
  mutable std::shared_mutex done_mu_;
  mutable std::unordered_map<std::string, std::string> done_;
};

// `text` with the current account's topic substitutions applied; unchanged with
// no account, no topic, "own" or an unknown topic.
std::string topic_example(const std::string& text);

// The substitutions of a stored business_topic value, from the cache or built
// and cached; nullptr when the value has none.
std::shared_ptr<const TopicExampleSet> topic_example_set(const std::string& key);

// Empties the whole cache. Called after every done topic switch and after a
// change of the interface language. Texts being built meanwhile keep the
// substitutions they already hold.
void clear_topic_examples();

// How many values the cache holds (tests).
std::size_t topic_example_cache_size();

}  // namespace qv
