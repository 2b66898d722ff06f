/*
 * Matches cart phrases by exact comparison and folds white space; lower-casing is left to the
 * caller.
 */
#include "bot/chain/words.hpp"

#include "base/unicode.hpp"

namespace qv {

std::optional<std::string_view> cart_word_token(std::string_view phrase) {
  for (const auto& [p, tok] : CART_WORDS)
    if (p == phrase) return tok;
  return std::nullopt;
}

std::string fold_spaces(std::string_view s) {
  std::string out;
  bool gap = false;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t start = pos;
    char32_t cp = next_code_point(s, pos);
    if (is_space(cp)) {
      gap = true;
      continue;
    }
    // The blank is written only once another visible character follows, so leading and trailing
    // space disappears.
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out.append(s.substr(start, pos - start));
  }
  return out;
}

}  // namespace qv
