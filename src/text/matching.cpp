#include "text/matching.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "base/unicode.hpp"
#include "text/match_chars.hpp"

namespace qv {

using namespace std::string_view_literals;
using namespace matchchars;

// Arabic heh reads as the Urdu one and as the tied t it is often written for
// ("مده" for "مدة"), "إ" as "ا". The tanween marks and the hamza and madda
// written apart add no letter: "مجانًا" is one word, "mjana", as "مجانا" is.
// "ۓ" is "ئے" in one letter ("جاۓ"). No row: "ى", which stays as written
// ("مدى" is met whole, as a keyword of two Latin letters would not be, and
// "على" reads as "al", a stop word), and the stretching "ـ", which parts
// "الـRIB" as a space would.
const std::array<RomanRow, 65> URDU_ROMAN{{
    {U"\u0627"sv, "a"},  {U"\u0622"sv, "aa"}, {U"\u0623"sv, "a"},  {U"\u0628"sv, "b"},
    {U"\u067E"sv, "p"},  {U"\u062A"sv, "t"},  {U"\u0679"sv, "t"},  {U"\u062B"sv, "s"},
    {U"\u062C"sv, "j"},  {U"\u0686"sv, "ch"}, {U"\u062D"sv, "h"},  {U"\u062E"sv, "kh"},
    {U"\u062F"sv, "d"},  {U"\u0688"sv, "d"},  {U"\u0630"sv, "z"},  {U"\u0631"sv, "r"},
    {U"\u0691"sv, "r"},  {U"\u0632"sv, "z"},  {U"\u0698"sv, "zh"}, {U"\u0633"sv, "s"},
    {U"\u0634"sv, "sh"}, {U"\u0635"sv, "s"},  {U"\u0636"sv, "z"},  {U"\u0637"sv, "t"},
    {U"\u0638"sv, "z"},  {U"\u0639"sv, "a"},  {U"\u063A"sv, "gh"}, {U"\u0641"sv, "f"},
    {U"\u0642"sv, "q"},  {U"\u06A9"sv, "k"},  {U"\u0643"sv, "k"},  {U"\u06AF"sv, "g"},
    {U"\u0644"sv, "l"},  {U"\u0645"sv, "m"},  {U"\u0646"sv, "n"},  {U"\u06BA"sv, "n"},
    {U"\u0648"sv, "o"},  {U"\u06C1"sv, "h"},  {U"\u06BE"sv, "h"},  {U"\u0629"sv, "h"},
    {U"\u06CC"sv, "i"},  {U"\u064A"sv, "i"},  {U"\u06D2"sv, "e"},  {U"\u0626"sv, "i"},
    {U"\u0624"sv, "o"},  {U"\u0621"sv, ""},   {U"\u064E"sv, ""},   {U"\u0650"sv, ""},
    {U"\u064F"sv, ""},   {U"\u0651"sv, ""},   {U"\u0652"sv, ""},   {U"\u0670"sv, "a"},
    {U"\u0647"sv, "h"},  {U"\u0625"sv, "a"},  {U"\u064B"sv, ""},   {U"\u064C"sv, ""},
    {U"\u064D"sv, ""},   {U"\u0653"sv, ""},   {U"\u0654"sv, ""},   {U"\u0655"sv, ""},
    {U"\u0671"sv, "a"},  {U"\u06A4"sv, "v"},  {U"\u06C2"sv, "h"},  {U"\u06C3"sv, "h"},
    {U"\u06D3"sv, "ie"},
}};

// Every letter and sign of Hindi as typed: the open o and e of English words
// ("ऑर्डर", "ऑफर", "बॅंक"), the vocalic r ("कृपया"), and the nukta letters
// both as two code points and as one; a letter without a row would break
// the word or vanish from it.
const std::array<RomanRow, 79> DEVA_ROMAN{{
    {U"\u0905"sv, "a"},        {U"\u0906"sv, "aa"},       {U"\u0907"sv, "i"},
    {U"\u0908"sv, "ee"},       {U"\u0909"sv, "u"},        {U"\u090A"sv, "oo"},
    {U"\u090F"sv, "e"},        {U"\u0910"sv, "ai"},       {U"\u0913"sv, "o"},
    {U"\u0914"sv, "au"},       {U"\u0915"sv, "k"},        {U"\u0916"sv, "kh"},
    {U"\u0917"sv, "g"},        {U"\u0918"sv, "gh"},       {U"\u091A"sv, "ch"},
    {U"\u091B"sv, "chh"},      {U"\u091C"sv, "j"},        {U"\u091D"sv, "jh"},
    {U"\u091F"sv, "t"},        {U"\u0920"sv, "th"},       {U"\u0921"sv, "d"},
    {U"\u0922"sv, "dh"},       {U"\u0923"sv, "n"},        {U"\u0924"sv, "t"},
    {U"\u0925"sv, "th"},       {U"\u0926"sv, "d"},        {U"\u0927"sv, "dh"},
    {U"\u0928"sv, "n"},        {U"\u092A"sv, "p"},        {U"\u092B"sv, "f"},
    {U"\u092C"sv, "b"},        {U"\u092D"sv, "bh"},       {U"\u092E"sv, "m"},
    {U"\u092F"sv, "y"},        {U"\u0930"sv, "r"},        {U"\u0932"sv, "l"},
    {U"\u0935"sv, "v"},        {U"\u0936"sv, "sh"},       {U"\u0937"sv, "sh"},
    {U"\u0938"sv, "s"},        {U"\u0939"sv, "h"},        {U"\u093E"sv, "a"},
    {U"\u093F"sv, "i"},        {U"\u0940"sv, "ee"},       {U"\u0941"sv, "u"},
    {U"\u0942"sv, "oo"},       {U"\u0947"sv, "e"},        {U"\u0948"sv, "ai"},
    {U"\u094B"sv, "o"},        {U"\u094C"sv, "au"},       {U"\u0902"sv, "n"},
    {U"\u0901"sv, "n"},        {U"\u0903"sv, ""},         {U"\u094D"sv, ""},
    {U"\u093C"sv, ""},         {U"\u0949"sv, "o"},        {U"\u0915\u093C"sv, "q"},
    {U"\u0916\u093C"sv, "kh"}, {U"\u0917\u093C"sv, "gh"}, {U"\u091C\u093C"sv, "z"},
    {U"\u092B\u093C"sv, "f"},  {U"\u0921\u093C"sv, "r"},  {U"\u0922\u093C"sv, "rh"},
    {U"\u0911"sv, "o"},        {U"\u090D"sv, "e"},        {U"\u0945"sv, "e"},
    {U"\u090B"sv, "ri"},       {U"\u0943"sv, "ri"},       {U"\u0919"sv, "n"},
    {U"\u091E"sv, "n"},        {U"\u0933"sv, "l"},        {U"\u0958"sv, "q"},
    {U"\u0959"sv, "kh"},       {U"\u095A"sv, "gh"},       {U"\u095B"sv, "z"},
    {U"\u095C"sv, "r"},        {U"\u095D"sv, "rh"},       {U"\u095E"sv, "f"},
    {U"\u095F"sv, "y"},
}};

// Kept sorted. Among them how a customer addresses the shop's person ("ya
// akhi", "भैया", "bro"), no ask of its own; not "baji" or "uncle", as often the
// person asked about ("parlour wali baji").
const std::array<std::string_view, 166> STOP_WORDS{
    "a",        "aap",     "about",   "akhi",   "akhoi", "al",     "an",      "and",   "aor",
    "ap",       "apka",    "apke",    "apki",   "are",   "astaz",  "aur",     "azik",  "basha",
    "bata",     "bataein", "bataen",  "batao",  "be",    "bhae",   "bhaee",   "bhai",  "bhaii",
    "bhaijaan", "bhaijan", "bhaiya",  "bhee",   "bhi",   "bro",    "brother", "btao",  "can",
    "chahiye",  "chahta",  "chahti",  "chahye", "chaye", "de",     "dedo",    "dein",  "den",
    "dena",     "dikha",   "dikhado", "dikhao", "do",    "fi",     "for",     "g",     "ga",
    "ge",       "gee",     "gi",      "give",   "h",     "habibi", "hai",     "hain",  "hamara",
    "hamari",   "hbibi",   "he",      "hi",     "hin",   "ho",     "hon",     "hoon",  "hun",
    "i",        "ia",      "ih",      "is",     "iss",   "jara",   "jee",     "ji",    "ka",
    "kar",      "kardo",   "karein",  "karen",  "karna", "karo",   "ke",      "kee",   "khol",
    "kholdo",   "kholein", "kholna",  "kholo",  "ki",    "kia",    "kijiye",  "kijye", "kiya",
    "ko",       "koi",     "kr",      "krdo",   "kren",  "krin",   "krna",    "krnee", "krni",
    "kro",      "krta",    "krte",    "kuch",   "kya",   "l",      "lo",      "ma",    "madam",
    "mai",      "main",    "me",      "mein",   "men",   "mera",   "mere",    "meri",  "mjh",
    "mjhe",     "mjhy",    "mn",      "mujhe",  "mujhy", "my",     "na",      "nahi",  "ne",
    "need",     "nhi",     "of",      "open",   "or",    "please", "pls",     "plz",   "se",
    "show",     "sir",     "tell",    "tha",    "the",   "thee",   "thi",     "to",    "us",
    "uss",      "vh",      "want",    "wo",     "woh",   "yaar",   "yar",     "ye",    "yeh",
    "yh",       "you",     "za",      "zara",
};

bool is_stop_word(std::string_view w) {
  static const WordIds& words = *new WordIds(WordIds::of(STOP_WORDS));  // never destroyed
  return words.contains(w);
}

namespace {

// Direct lookup over the Arabic (U+06xx) and Devanagari (U+09xx) blocks; nullptr
// means "no row", "" means "removed".
struct RomanIndex {
  std::array<const char*, 256> urdu{};
  std::array<const char*, 128> deva{};
  std::array<const char*, 128> deva_nukta{};  // consonant followed by the nukta sign
  std::array<std::size_t, 256> urdu_len{};
  std::array<std::size_t, 128> deva_len{};
  std::array<std::size_t, 128> deva_nukta_len{};

  RomanIndex() {
    for (const auto& r : URDU_ROMAN) {
      urdu[r.key[0] - 0x0600] = r.latin.data();
      urdu_len[r.key[0] - 0x0600] = r.latin.size();
    }
    for (const auto& r : DEVA_ROMAN) {
      std::size_t at = r.key[0] - 0x0900;
      if (r.key.size() == 2) {
        deva_nukta[at] = r.latin.data();
        deva_nukta_len[at] = r.latin.size();
      } else {
        deva[at] = r.latin.data();
        deva_len[at] = r.latin.size();
      }
    }
  }
};

const RomanIndex& roman_index() {
  static const RomanIndex& index = *new RomanIndex();  // never destroyed
  return index;
}

constexpr char32_t kNukta = 0x093C;

}  // namespace

namespace {

// --- Ratcliff/Obershelp ------------------------------------------------------

// Characters of a long second text (200 characters or more) that occur too often
// to anchor a block.
template <class C>
class Popular {
 public:
  explicit Popular(std::basic_string_view<C> b) {
    std::size_t limit = b.size() / 100 + 1;
    if constexpr (sizeof(C) == 1) {
      std::array<std::size_t, 256> count{};
      for (C c : b) ++count[static_cast<unsigned char>(c)];
      for (std::size_t i = 0; i < 256; ++i) small_[i] = count[i] > limit;
    } else {
      std::basic_string<C> sorted(b);
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
        if (j - i > limit) big_.push_back(sorted[i]);
        i = j;
      }
    }
  }
  bool operator()(C c) const {
    if constexpr (sizeof(C) == 1) {
      return small_[static_cast<unsigned char>(c)];
    } else {
      return std::binary_search(big_.begin(), big_.end(), c);
    }
  }

 private:
  std::array<bool, 256> small_{};
  std::vector<C> big_;
};

struct Block {
  std::size_t i, j, k;
};

// The longest common run of a[alo,ahi) and b[blo,bhi) among characters that are
// not popular: earliest in a, then earliest in b; then grown at both ends over
// equal characters, popular or not. `prev` and `cur` hold bhi - blo + 1 cells.
template <class C>
Block longest_match(std::basic_string_view<C> a, std::basic_string_view<C> b, std::size_t alo,
                    std::size_t ahi, std::size_t blo, std::size_t bhi, const Popular<C>* popular,
                    std::uint32_t* prev, std::uint32_t* cur) {
  std::size_t besti = alo, bestj = blo, best = 0;
  const std::size_t width = bhi - blo;
  std::fill(prev, prev + width + 1, 0u);
  cur[0] = 0;
  for (std::size_t i = alo; i < ahi; ++i) {
    const C ai = a[i];
    if (popular && (*popular)(ai)) {
      std::fill(cur, cur + width + 1, 0u);
    } else {
      for (std::size_t j = 0; j < width; ++j) {
        std::uint32_t k = 0;
        if (b[blo + j] == ai) {
          k = prev[j] + 1;
          if (k > best) {
            best = k;
            besti = i + 1 - k;
            bestj = blo + j + 1 - k;
          }
        }
        cur[j + 1] = k;
      }
    }
    std::swap(prev, cur);
  }
  if (popular) {
    while (besti > alo && bestj > blo && a[besti - 1] == b[bestj - 1]) {
      --besti;
      --bestj;
      ++best;
    }
    while (besti + best < ahi && bestj + best < bhi && a[besti + best] == b[bestj + best]) ++best;
  }
  return {besti, bestj, best};
}

// Total length of the matching blocks of a and b.
template <class C>
std::size_t matching_total(std::basic_string_view<C> a, std::basic_string_view<C> b) {
  if (a.empty() || b.empty()) return 0;
  std::optional<Popular<C>> popular;
  if (b.size() >= 200) popular.emplace(b);

  // Words fit the stack; long texts take the heap.
  constexpr std::size_t kSmall = 32;
  struct Region {
    std::size_t alo, ahi, blo, bhi;
  };
  std::array<std::uint32_t, 2 * (kSmall + 1)> small_rows;
  std::array<Region, kSmall + 1> small_queue;
  std::vector<std::uint32_t> big_rows;
  std::vector<Region> big_queue;
  std::uint32_t* rows = small_rows.data();
  Region* queue = small_queue.data();
  if (b.size() > kSmall) {
    big_rows.resize(2 * (b.size() + 1));
    rows = big_rows.data();
  }
  if (std::min(a.size(), b.size()) > kSmall) {
    big_queue.resize(std::min(a.size(), b.size()) + 1);
    queue = big_queue.data();
  }
  std::uint32_t* prev = rows;
  std::uint32_t* cur = rows + (b.size() + 1);

  // Each block splits its region in two, so at most min(|a|, |b|) + 1 regions wait.
  std::size_t waiting = 0;
  queue[waiting++] = {0, a.size(), 0, b.size()};
  std::size_t total = 0;
  while (waiting) {
    Region r = queue[--waiting];
    Block m = longest_match<C>(a, b, r.alo, r.ahi, r.blo, r.bhi, popular ? &*popular : nullptr,
                               prev, cur);
    if (m.k == 0) continue;
    total += m.k;
    if (r.alo < m.i && r.blo < m.j) queue[waiting++] = {r.alo, m.i, r.blo, m.j};
    if (m.i + m.k < r.ahi && m.j + m.k < r.bhi)
      queue[waiting++] = {m.i + m.k, r.ahi, m.j + m.k, r.bhi};
  }
  return total;
}

double ratio_of(std::size_t matches, std::size_t length) {
  return length ? 2.0 * static_cast<double>(matches) / static_cast<double>(length) : 1.0;
}

// How many characters the two texts share as multisets: no block total exceeds it.
template <class C>
std::size_t shared_chars(std::basic_string_view<C> a, std::basic_string_view<C> b) {
  if (b.size() <= 64) {
    std::uint64_t used = 0;
    std::size_t n = 0;
    for (C c : a)
      for (std::size_t j = 0; j < b.size(); ++j)
        if (b[j] == c && !(used >> j & 1u)) {
          used |= std::uint64_t{1} << j;
          ++n;
          break;
        }
    return n;
  }
  std::basic_string<C> sa(a), sb(b);
  std::sort(sa.begin(), sa.end());
  std::sort(sb.begin(), sb.end());
  std::size_t n = 0;
  for (std::size_t i = 0, j = 0; i < sa.size() && j < sb.size();) {
    if (sa[i] == sb[j]) {
      ++n;
      ++i;
      ++j;
    } else if (sa[i] < sb[j]) {
      ++i;
    } else {
      ++j;
    }
  }
  return n;
}

template <class C>
bool ratio_at_least(std::basic_string_view<C> a, std::basic_string_view<C> b, double threshold) {
  const std::size_t length = a.size() + b.size();
  if (length == 0) return 1.0 >= threshold;
  if (!ratio_reaches(std::min(a.size(), b.size()), length, threshold)) return false;
  if (!ratio_reaches(shared_chars<C>(a, b), length, threshold)) return false;
  return ratio_reaches(matching_total<C>(a, b), length, threshold);
}

}  // namespace

std::string to_roman(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  const RomanIndex& ix = roman_index();
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++pos;
      continue;
    }
    char32_t c = next_code_point(text, pos);
    if (char d = digit_map(c)) {
      out += d;
      continue;
    }
    if (c >= 0x0900 && c < 0x0980) {
      std::size_t at = c - 0x0900;
      if (ix.deva_nukta[at] && pos < text.size()) {
        std::size_t next = pos;
        if (next_code_point(text, next) == kNukta) {
          out.append(ix.deva_nukta[at], ix.deva_nukta_len[at]);
          pos = next;
          continue;
        }
      }
      if (ix.deva[at]) {
        out.append(ix.deva[at], ix.deva_len[at]);
        continue;
      }
    } else if (c >= 0x0600 && c < 0x0700) {
      std::size_t at = c - 0x0600;
      if (ix.urdu[at]) {
        out.append(ix.urdu[at], ix.urdu_len[at]);
        continue;
      }
    }
    append_utf8(out, c);
  }
  return out;
}

namespace {

// ASCII letters lower-cased and digits; 0 for the rest (bytes past ASCII too).
constexpr std::array<char, 256> kAsciiWordChar = [] {
  std::array<char, 256> t{};
  for (int c = 0; c < 128; ++c)
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      t[c] = static_cast<char>(c);
    else if (c >= 'A' && c <= 'Z')
      t[c] = static_cast<char>(c + 32);
  return t;
}();

}  // namespace

void norm_words_into(std::string_view text, std::string& buf, std::vector<std::string_view>& out) {
  out.clear();
  std::string folded;
  if (!is_ascii(text)) {
    folded = to_lower(to_roman(text));
    text = folded;
  }
  // Words packed into buf one after another; buf is sized once, so views stay valid.
  buf.resize(text.size());
  char* const o = buf.data();
  std::size_t n = 0, start = 0;
  auto word_char = [&](std::size_t i) {
    return kAsciiWordChar[static_cast<unsigned char>(text[i])];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const char c = word_char(i)) {
      o[n++] = c;
      continue;
    }
    // "don't" (or "don’t") is one word, "dont", as people also type it: an
    // apostrophe between "n" and a last "t".
    if (n > start && o[n - 1] == 'n') {
      const std::size_t t = text[i] == '\''                       ? i + 1
                            : text.substr(i, 3) == "\xE2\x80\x99" ? i + 3
                                                                  : text.size();
      if (t < text.size() && word_char(t) == 't' && (t + 1 == text.size() || !word_char(t + 1))) {
        i = t - 1;
        continue;
      }
    }
    if (n > start) {
      out.emplace_back(o + start, n - start);
      start = n;
    }
  }
  if (n > start) out.emplace_back(o + start, n - start);
}

std::vector<std::string> norm_words(std::string_view text) {
  std::string buf;
  std::vector<std::string_view> views;
  norm_words_into(text, buf, views);
  return {views.begin(), views.end()};
}

namespace {

// The skeleton steps in one pass, written to `out` (room for w.size() bytes; the
// skeleton is never longer); returns its length. The digraphs never overlap
// (their second letter "h" starts none) and no step makes a new one, so folding
// them left to right at once equals folding them one kind after another. With
// `ascii`, w is ASCII: letters are lower-cased on the way and runs collapsed here
// (bytes are characters there); otherwise w must be lower-case already.
std::size_t skeleton_pass(std::string_view w, bool ascii, char* out) {
  auto at = [&](std::size_t i) { return ascii ? ascii_lower(w[i]) : w[i]; };
  std::size_t n = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    char c = at(i);
    if (i + 1 < w.size() && at(i + 1) == 'h') {
      switch (c) {
        case 'p':
          c = 'f';
          ++i;
          break;
        case 'k':
        case 'g':
        case 's':
        case 'c':
        case 't':
          ++i;
          break;
        default:
          break;
      }
    }
    switch (c) {
      case 'z':
      case 'j':
        c = 's';
        break;
      case 'q':
        c = 'k';
        break;
      case 'a':
      case 'e':
      case 'i':
      case 'o':
      case 'u':
      case 'y':
      case 'h':
      case 'w':
        continue;
      default:
        break;
    }
    if (!ascii || n == 0 || out[n - 1] != c) out[n++] = c;
  }
  return n;
}

}  // namespace

std::string skeleton(std::string_view w) {
  const bool ascii = is_ascii(w);
  // Bytes of multi-byte characters never equal the ASCII letters of the steps,
  // but runs must be collapsed by characters.
  const std::string lowered = ascii ? std::string() : to_lower(w);
  if (!ascii) w = lowered;
  std::string out(w.size(), '\0');
  out.resize(skeleton_pass(w, ascii, out.data()));
  return ascii ? out : collapse_runs(out);
}

namespace {

constexpr std::array<std::uint8_t, 128> kBucket = [] {
  std::array<std::uint8_t, 128> t{};
  for (int c = 0; c < 128; ++c)
    t[c] = c >= 'a' && c <= 'z'   ? static_cast<std::uint8_t>(c - 'a')
           : c >= '0' && c <= '9' ? static_cast<std::uint8_t>(26 + (c - '0') % 5)
                                  : 31;
  return t;
}();

}  // namespace

void RatioText::assign(std::string_view s) {
  text.assign(s);
  hist = {};
  counted = is_ascii(s) && s.size() < 256;
  if (counted) {
    // Letters get a bucket each; folding the other characters into a few buckets
    // keeps the bound an upper one.
    for (char c : s) ++hist[kBucket[static_cast<unsigned char>(c)]];
    chars = s.size();
  } else {
    chars = char_count(s);
  }
}

RatioText ratio_text(std::string_view s) {
  RatioText r;
  r.assign(s);
  return r;
}

LikeWord like_word(std::string_view w) {
  LikeWord lw;
  lw.word.assign(w);
  if (char buf[64]; w.size() <= sizeof buf && is_ascii(w))
    lw.skel.assign(std::string_view(buf, skeleton_pass(w, true, buf)));
  else
    lw.skel.assign(skeleton(w));
  return lw;
}

bool word_like(const LikeWord& a, const LikeWord& b) {
  const RatioText &wa = a.word, &wb = b.word;
  if (same_text(wa.text, wb.text)) return true;
  if (wa.chars >= 4 && wb.chars >= 4) {
    if (has_prefix(wa.text, wb.text) || has_prefix(wb.text, wa.text)) return true;
    if (ratio_can_reach(wa, wb, 0.8) && match_ratio(wa.text, wb.text) >= 0.8) return true;
  }
  const RatioText &sa = a.skel, &sb = b.skel;
  if (sa.chars < 2 || sb.chars < 2) return false;
  if (same_text(sa.text, sb.text)) return true;
  return std::min(sa.chars, sb.chars) >= 3 && ratio_can_reach(sa, sb, 0.85) &&
         match_ratio(sa.text, sb.text) >= 0.85;
}

bool word_like(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return word_like(like_word(a), like_word(b));
}

double match_ratio(std::string_view a, std::string_view b) {
  std::size_t total = 0, la = 0, lb = 0;
  if (is_ascii(a) && is_ascii(b)) {
    la = a.size();
    lb = b.size();
    total = matching_total<char>(a, b);
  } else {
    std::u32string ua = to_u32(a), ub = to_u32(b);
    la = ua.size();
    lb = ub.size();
    total = matching_total<char32_t>(ua, ub);
  }
  return ratio_of(total, la + lb);
}

bool match_ratio_at_least(std::string_view a, std::string_view b, double threshold) {
  if (is_ascii(a) && is_ascii(b)) return ratio_at_least<char>(a, b, threshold);
  std::u32string ua = to_u32(a), ub = to_u32(b);
  return ratio_at_least<char32_t>(ua, ub, threshold);
}

bool same_word(std::string_view m, std::string_view q) {
  if (m == q) return true;
  if (m.size() >= 4 && q.size() >= 4 && (m.starts_with(q) || q.starts_with(m))) return true;
  // A typo keeps most letters in place ("delivry") and its first letter: a
  // likeness of outlines alone ("adres" and "orders"), or another first letter
  // ("rates" and "dates", "price" and "rice"), is no shared word.
  return m.size() >= 4 && q.size() >= 4 && m[0] == q[0] && match_ratio_at_least(m, q, 0.8);
}

}  // namespace qv
