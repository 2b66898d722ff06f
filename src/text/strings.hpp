#pragma once
// The UI text table (every text the interfaces show, in five languages) and `tr`.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/values.hpp"

namespace qv {

// Base domain under which the website-name service gives names (NAME.<base>); the
// interface texts that explain website names show it.
inline constexpr const char* SITE_NAME_BASE = "quelvane.site";

// Texts of one key in column order: English, Roman Urdu, Urdu, Hindi, Arabic.
using TextRow = std::array<std::string, 5>;

// Key to row, in the order the main table defines its keys. Read-only once built.
class TextTable {
 public:
  using Entry = std::pair<std::string, TextRow>;

  const TextRow* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  size_t size() const { return rows_.size(); }
  auto begin() const { return rows_.begin(); }
  auto end() const { return rows_.end(); }

  // Adds a key at the end, or replaces the row of a key that exists (same place).
  void put(std::string key, TextRow row);

 private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
  };
  std::vector<Entry> rows_;
  std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> index_;
};

// One row of the main table: English, Roman Urdu, Urdu, Hindi.
using MainRow = std::pair<std::string, std::array<std::string, 4>>;
// One entry of the Hindi/Urdu fill table: key, (Hindi, Urdu).
using FillRow = std::pair<std::string, std::pair<std::string, std::string>>;

// Builds the five-column table from the main table, the fill table and the Arabic
// texts: a non-empty main cell always wins over the fill table, fill entries for
// keys the main table lacks are skipped, and a key without an Arabic text gets an
// empty fifth cell. Arabic texts of unknown keys are ignored.
TextTable assemble_strings(const std::vector<MainRow>& main, const std::vector<FillRow>& fill,
                           const std::unordered_map<std::string, std::string>& arabic);

// The built-in table, assembled once on first use from the compiled-in data.
const TextTable& STRINGS();

// Forces the built-in tables to load now (the start-up calls it before any
// thread exists).
void init_texts();

// A named value for `tr`: text as given, anything else in its text form.
struct TrArg {
  std::string name;
  std::string value;

  TrArg(std::string_view n, std::string_view v) : name(n), value(v) {}
  TrArg(std::string_view n, const std::string& v) : name(n), value(v) {}
  TrArg(std::string_view n, const char* v) : name(n), value(v ? v : "") {}
  TrArg(std::string_view n, const Json& v) : name(n), value(text_of(v)) {}
  template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
  TrArg(std::string_view n, T v) : name(n), value(text_of(Json(v))) {}
};

// The text of `key` in the current language with the values filled in. A key
// without a row comes back as the key itself, nothing filled. An empty cell (or a
// language without a column) reads the English text. Texts of "ex_" keys pass the
// topic example hook before the values go in. Each "{name}" of the text is
// replaced by the first value given under that name; placeholders without a value
// stay, and a value's own text is never searched for placeholders. Invalid UTF-8
// in a value is replaced by U+FFFD.
std::string tr(std::string_view key, std::initializer_list<TrArg> values = {});
std::string tr(std::string_view key, const std::vector<TrArg>& values);

// `tr` of a count, filled in as {n}: the key's "_one" row when `n` is 1 and the
// table has one ("1 member", not "1 members").
std::string tr_count(std::string_view key, long long n, std::initializer_list<TrArg> values = {});

// `tr` on a given table and language code (tests and tools; `tr` passes STRINGS()
// and the current language).
std::string tr_in(const TextTable& table, std::string_view lang, std::string_view key,
                  const TrArg* values, size_t count);

// Placeholder filling as `tr` does it, on any text.
std::string fill_placeholders(std::string_view text, const TrArg* values, size_t count);

// The rewrite of example texts for the current account's business topic. The
// topics module installs it; until then example texts stay as written. An empty
// function removes the hook. A hook that throws leaves the text unchanged.
using TopicExampleHook = std::function<std::string(const std::string& text)>;
void set_topic_example_hook(TopicExampleHook hook);

}  // namespace qv
