#pragma once
// The menu matcher's word tools: one Latin alphabet for Urdu, Devanagari and
// foreign digits, lower-case words, consonant skeletons, word likeness and the
// Ratcliff/Obershelp similarity ratio. Pure functions over read-only tables, safe
// from any thread.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

// Whole lower-cased messages that call the main menu (joined with `menu_keywords`).
inline constexpr std::array<std::string_view, 8> EXIT_WORDS{
    "menu", "home", "back", "exit", "cancel", "wapas", "wapis", "main menu"};

// Whole lower-cased messages that go back one menu level.
inline constexpr std::array<std::string_view, 11> BACK_WORDS{
    "0",      "back",        "wapas",   "wapis",     "peeche", "piche",
    "pichla", "pichla menu", "go back", "wapas jao", "#b"};

// A letter-table row: the character(s) and their Latin text ("" removes them).
struct RomanRow {
  std::u32string_view key;
  std::string_view latin;
};

// Urdu/Arabic letters and signs to Latin.
extern const std::array<RomanRow, 65> URDU_ROMAN;
// Devanagari letters and signs to Latin; 7 keys are a consonant + nukta.
extern const std::array<RomanRow, 79> DEVA_ROMAN;

// The ASCII digit ('0'..'9') of an Urdu, Arabic-Indic or Devanagari digit, else 0.
constexpr char digit_map(char32_t c) {
  if (c >= 0x06F0 && c <= 0x06F9) return static_cast<char>('0' + (c - 0x06F0));
  if (c >= 0x0660 && c <= 0x0669) return static_cast<char>('0' + (c - 0x0660));
  if (c >= 0x0966 && c <= 0x096F) return static_cast<char>('0' + (c - 0x0966));
  return 0;
}

// Filler words that never count as content of a rule question (sorted).
extern const std::array<std::string_view, 166> STOP_WORDS;
bool is_stop_word(std::string_view w);

// The text with Urdu/Arabic-Indic/Devanagari digits as ASCII digits and Urdu and
// Devanagari letters as Latin letters. Case and everything else stay.
std::string to_roman(std::string_view text);

// The lower-case Latin words (runs of a-z and 0-9) of the folded text, in order;
// "n't" joins its word ("don't", "don’t" -> "dont").
std::vector<std::string> norm_words(std::string_view text);
// The same into caller-owned storage for hot loops: `out` views `buf`; both are
// overwritten.
void norm_words_into(std::string_view text, std::string& buf, std::vector<std::string_view>& out);

// The consonant outline of a word ("shikayat" -> "skt"); may be empty.
std::string skeleton(std::string_view w);

// Whether two words are the same word written differently. Order matters only
// through the similarity ratio.
bool word_like(std::string_view a, std::string_view b);

// A text prepared for many similarity checks: its length in characters and a
// histogram of its characters, which bound the ratio without the full search.
struct RatioText {
  std::string text;
  std::size_t chars = 0;
  bool counted = false;                 // hist is usable (ASCII text of modest length)
  std::array<std::uint8_t, 32> hist{};  // a-z and the rest folded into 32 buckets

  void assign(std::string_view s);  // becomes ratio_text(s), reusing its storage
};
RatioText ratio_text(std::string_view s);

// The similarity ratio 2 * matches / length reaches the threshold (1.0 for length
// 0). The division is done only when the two sides are too close for the
// products to tell (they are exact to far better than 1e-9).
inline bool ratio_reaches(std::size_t matches, std::size_t length, double threshold) {
  if (length == 0) return 1.0 >= threshold;
  const double twice = 2.0 * static_cast<double>(matches);
  const double bar = threshold * static_cast<double>(length);
  if (twice > bar + std::abs(bar) * 1e-9) return true;
  if (twice < bar - std::abs(bar) * 1e-9) return false;
  return twice / static_cast<double>(length) >= threshold;
}

// False only when match_ratio of the two (in either order) is surely below the
// threshold: from the lengths and the characters they can share. Inline: it
// runs for most pairs of words compared.
inline bool ratio_can_reach(const RatioText& a, const RatioText& b, double threshold) {
  const std::size_t length = a.chars + b.chars;
  if (length == 0) return 1.0 >= threshold;
  // The shared count never exceeds the shorter length, so it alone decides when
  // both are counted.
  if (!a.counted || !b.counted) return ratio_reaches(std::min(a.chars, b.chars), length, threshold);
  // Each histogram sums to its length, so the shared count is (|a| + |b| - the
  // sum of the bucket differences) / 2.
  std::size_t differ = 0;
#if defined(__SSE2__)
  for (std::size_t i = 0; i < 32; i += 16) {
    __m128i va, vb;
    std::memcpy(&va, a.hist.data() + i, 16);
    std::memcpy(&vb, b.hist.data() + i, 16);
    const __m128i sad = _mm_sad_epu8(va, vb);
    differ += static_cast<std::size_t>(_mm_cvtsi128_si32(sad)) +
              static_cast<std::size_t>(_mm_extract_epi16(sad, 4));
  }
#else
  for (std::size_t i = 0; i < 32; ++i)
    differ += a.hist[i] > b.hist[i] ? a.hist[i] - b.hist[i] : b.hist[i] - a.hist[i];
#endif
  return ratio_reaches((length - differ) / 2, length, threshold);
}

// A word prepared once for many likeness checks against other words.
struct LikeWord {
  RatioText word;
  RatioText skel;  // skeleton(word)
};
LikeWord like_word(std::string_view w);
bool word_like(const LikeWord& a, const LikeWord& b);

// Ratcliff/Obershelp similarity of two texts over characters: 2*M / (|a| + |b|),
// 1.0 for two empty texts. Argument order matters through the tie-breaks and the
// popular characters of a long second text.
double match_ratio(std::string_view a, std::string_view b);

// Same as match_ratio(a, b) >= threshold, but settles cheaply from upper bounds
// (lengths, shared characters) when the ratio cannot reach the threshold.
bool match_ratio_at_least(std::string_view a, std::string_view b, double threshold);

// Message word m and rule word q are one word: the same, the same with an ending
// ("timing" / "timings"), or a typo of it. A likeness of outlines alone is not.
bool same_word(std::string_view m, std::string_view q);

}  // namespace qv
