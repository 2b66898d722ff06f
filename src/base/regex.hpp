#pragma once
// Regular expressions: one PCRE2 wrapper for the whole program (never std::regex).
//
// Patterns use Perl syntax with inline flags ("(?i)", "(?s)", ...). UTF and Unicode
// properties are always on, so \d matches any Unicode decimal digit, \s any Unicode
// white space, \w any letter or digit, and case-insensitive matching folds Unicode.
// Invalid UTF-8 in a subject never throws: such bytes simply match nothing.
//
// Compile once: fixed patterns as a static reference to the process-wide cached
// copy (a static Regex object would be destroyed at exit while detached workers
// may still match with it),
//     static const Regex& kTime = Regex::cached(R"((\d{1,2}):(\d{2}))");
// and patterns built at run time the same way:
//     const Regex& re = Regex::cached(pattern, Regex::kCaseless);
// A Regex is immutable after construction and safe to use from many threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// A pattern that does not compile; what() reads "bad pattern at offset N: reason".
class RegexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Regex;

// One successful match. Holds copies of the group texts, so it stays valid after
// the subject is gone. Offsets are byte offsets into the subject.
class RegexMatch {
 public:
  // Group 0 is the whole match. An unset or unknown group gives "".
  std::string group(std::size_t i = 0) const;
  std::string group(std::string_view name) const;
  // Whether the group took part in the match.
  bool matched(std::size_t i) const;
  bool matched(std::string_view name) const;
  // Byte offsets of a group; npos for an unset group.
  std::size_t start(std::size_t i = 0) const;
  std::size_t end(std::size_t i = 0) const;
  // Number of groups including group 0.
  std::size_t size() const { return spans_.size(); }
  std::string operator[](std::size_t i) const { return group(i); }

 private:
  friend class Regex;
  struct Span {
    std::size_t begin = std::string::npos, end = std::string::npos;
  };
  std::vector<Span> spans_;
  std::vector<std::string> texts_;
  // The pattern's group names (shared with the pattern, kept alive by the match).
  std::shared_ptr<const std::vector<std::pair<std::string, int>>> names_;
  int index_of(std::string_view name) const;
};

class Regex {
 public:
  // Compile options, OR-ed; the same as the inline flags (?i) (?m) (?s) (?x).
  enum Flags : std::uint32_t {
    kNone = 0,
    kCaseless = 1u << 0,   // (?i)
    kMultiline = 1u << 1,  // (?m): ^ and $ at line breaks
    kDotAll = 1u << 2,     // (?s): . matches a newline
    kExtended = 1u << 3,   // (?x): blanks and # comments in the pattern ignored
  };

  // Throws RegexError when the pattern does not compile.
  explicit Regex(std::string_view pattern, std::uint32_t flags = kNone);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // A compiled pattern from a process-wide cache (compiled on first use, kept for
  // the life of the process). Throws RegexError for a bad pattern (not cached).
  static const Regex& cached(std::string_view pattern, std::uint32_t flags = kNone);

  // The pattern must match the whole subject.
  std::optional<RegexMatch> full_match(std::string_view subject) const;
  bool matches(std::string_view subject) const { return full_match(subject).has_value(); }
  // The pattern must match at the start of the subject (from `pos`).
  std::optional<RegexMatch> match(std::string_view subject, std::size_t pos = 0) const;
  // The first match anywhere from byte offset `pos`.
  std::optional<RegexMatch> search(std::string_view subject, std::size_t pos = 0) const;
  bool found_in(std::string_view subject) const { return search(subject).has_value(); }
  // Every non-overlapping match, left to right (an empty match advances one character).
  std::vector<RegexMatch> find_all(std::string_view subject) const;

  // Replaces matches (all when count is 0) with `replacement`, in which "$1" or
  // "${1}" or "${name}" insert a group and "$$" a dollar sign; anything else is literal.
  std::string replace(std::string_view subject, std::string_view replacement,
                      std::size_t count = 0) const;
  // Replaces matches with what `fn` returns for each.
  std::string replace(std::string_view subject,
                      const std::function<std::string(const RegexMatch&)>& fn,
                      std::size_t count = 0) const;
  // Splits at the matches (at most `maxsplit` times when not 0). Like Python's
  // re.split: texts of the pattern's groups are put between the parts.
  std::vector<std::string> split(std::string_view subject, std::size_t maxsplit = 0) const;

  const std::string& pattern() const;
  // Number of capture groups (without group 0).
  std::size_t group_count() const;

  // The text with every pattern metacharacter escaped, to match it literally.
  static std::string escape(std::string_view text);

 private:
  struct Impl;
  std::shared_ptr<const Impl> impl_;
  std::optional<RegexMatch> run(std::string_view subject, std::size_t pos,
                                std::uint32_t options) const;
  void for_each_match(std::string_view subject, std::size_t limit,
                      const std::function<void(const RegexMatch&)>& fn) const;
};

}  // namespace qv
