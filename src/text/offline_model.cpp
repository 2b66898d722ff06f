/*
 * Turns chat text into comparable Latin words and measures how those words relate. Text is
 * lower-cased, its Arabic and Devanagari letters are replaced through row tables, and the result
 * is split into words; stop words and lone non-digit characters then drop out. The remaining words
 * are looked up in a concept index or compared in pairs, by their spelling and by a consonant
 * skeleton that absorbs spelling variants. The lookup tables are built on first use from the
 * constant lists, with the same normalisation and skeleton code that messages go through, so both
 * sides must change together.
 */
#include "text/offline_model.hpp"

#include <algorithm>
#include <cstring>

#include "base/unicode.hpp"
#include "text/match_chars.hpp"
#include "text/matching.hpp"

namespace qv::offline {

using namespace matchchars;

// Example: the code points 0642, 06CC, 0645, 062A give "q", "i", "m", "t", so the Urdu word for
// price becomes "qimt". Its skeleton "kmt" equals that of the Latin spelling "qeemat", which is
// how the two scripts meet. tables() subtracts 0x0600 from each code and indexes 256 slots, so a
// new row must lie in U+0600 to U+06FF.
const std::array<TranslitRow, 79> UR_MAP{{
    {0x0627, "a"},  {0x0622, "a"}, {0x0623, "a"},  {0x0628, "b"},  {0x067E, "p"}, {0x062A, "t"},
    {0x0679, "t"},  {0x062B, "s"}, {0x062C, "j"},  {0x0686, "ch"}, {0x062D, "h"}, {0x062E, "kh"},
    {0x062F, "d"},  {0x0688, "d"}, {0x0630, "z"},  {0x0631, "r"},  {0x0691, "r"}, {0x0632, "z"},
    {0x0698, "zh"}, {0x0633, "s"}, {0x0634, "sh"}, {0x0635, "s"},  {0x0636, "z"}, {0x0637, "t"},
    {0x0638, "z"},  {0x0639, "a"}, {0x063A, "gh"}, {0x0641, "f"},  {0x0642, "q"}, {0x06A9, "k"},
    {0x0643, "k"},  {0x06AF, "g"}, {0x0644, "l"},  {0x0645, "m"},  {0x0646, "n"}, {0x06BA, "n"},
    {0x0648, "o"},  {0x0624, "o"}, {0x06C1, "h"},  {0x06C2, "h"},  {0x06BE, "h"}, {0x0629, "h"},
    {0x0621, ""},   {0x06CC, "i"}, {0x064A, "i"},  {0x0626, "i"},  {0x06D2, "e"}, {0x06D3, "e"},
    {0x0649, "i"},  {0x064E, "a"}, {0x0650, "i"},  {0x064F, "u"},  {0x0651, ""},  {0x0652, ""},
    {0x0670, "a"},  {0x064B, ""},  {0x06D4, " "},  {0x060C, " "},  {0x061F, " "}, {0x06F0, "0"},
    {0x06F1, "1"},  {0x06F2, "2"}, {0x06F3, "3"},  {0x06F4, "4"},  {0x06F5, "5"}, {0x06F6, "6"},
    {0x06F7, "7"},  {0x06F8, "8"}, {0x06F9, "9"},  {0x0660, "0"},  {0x0661, "1"}, {0x0662, "2"},
    {0x0663, "3"},  {0x0664, "4"}, {0x0665, "5"},  {0x0666, "6"},  {0x0667, "7"}, {0x0668, "8"},
    {0x0669, "9"},
}};

// tables() indexes 128 slots with the code minus 0x0900, so a row here must lie in U+0900 to
// U+097F.
const std::array<TranslitRow, 70> HI_MAP{{
    {0x0905, "a"},  {0x0906, "a"},  {0x0907, "i"},  {0x0908, "i"},  {0x0909, "u"},  {0x090A, "u"},
    {0x090F, "e"},  {0x0910, "ai"}, {0x0913, "o"},  {0x0914, "au"}, {0x090B, "ri"}, {0x0915, "k"},
    {0x0916, "kh"}, {0x0917, "g"},  {0x0918, "gh"}, {0x0919, "n"},  {0x091A, "ch"}, {0x091B, "chh"},
    {0x091C, "j"},  {0x091D, "jh"}, {0x091E, "n"},  {0x091F, "t"},  {0x0920, "th"}, {0x0921, "d"},
    {0x0922, "dh"}, {0x0923, "n"},  {0x0924, "t"},  {0x0925, "th"}, {0x0926, "d"},  {0x0927, "dh"},
    {0x0928, "n"},  {0x092A, "p"},  {0x092B, "f"},  {0x092C, "b"},  {0x092D, "bh"}, {0x092E, "m"},
    {0x092F, "y"},  {0x0930, "r"},  {0x0932, "l"},  {0x0935, "v"},  {0x0936, "sh"}, {0x0937, "sh"},
    {0x0938, "s"},  {0x0939, "h"},  {0x093E, "a"},  {0x093F, "i"},  {0x0940, "i"},  {0x0941, "u"},
    {0x0942, "u"},  {0x0947, "e"},  {0x0948, "ai"}, {0x094B, "o"},  {0x094C, "au"}, {0x0943, "ri"},
    {0x0902, "n"},  {0x0901, "n"},  {0x0903, "h"},  {0x094D, ""},   {0x093C, ""},   {0x0964, " "},
    {0x0966, "0"},  {0x0967, "1"},  {0x0968, "2"},  {0x0969, "3"},  {0x096A, "4"},  {0x096B, "5"},
    {0x096C, "6"},  {0x096D, "7"},  {0x096E, "8"},  {0x096F, "9"},
}};

// An entry's position is its bit number, so reordering changes the value of existing masks, and a
// 16-bit ConceptSet has room for 16 entries. A word may stand under several concepts ("kahan" is
// in location and status). The adjacent string pieces are joined into one, so each piece but the
// last must end in a blank or two words would fuse.
const std::array<Concept, 12> CONCEPTS{{
    {"price",
     "price prices rate rates qeemat qimat keemat kimat kitne kitna kitni kitnay cost costs "
     "charges charge paisay paise paisa dam daam fee fees bill amount قیمت ریٹ کتنے کتنا کتنی دام "
     "کرایہ कीमत दाम रेट कितने कितना कितनी"},
    {"time",
     "time timing timings waqt wakt kab khulta khulti khulega band close closed open opening "
     "hours schedule today aaj وقت ٹائم کب کھلتا کھلے بند समय टाइम कब खुलता बंद"},
    {"location",
     "address location kahan kidhar jagah pata shop branch map located area رستہ پتہ پتا کہاں جگہ "
     "ایڈریس लोकेशन पता कहाँ कहां जगह"},
    {"delivery",
     "delivery deliver deliveries ghar home bhejo bhej bhejna shipping courier rider ڈیلیوری گھر "
     "بھیجو डिलीवरी घर भेजो"},
    {"order",
     "order orders booking book mangwana mangwani chahiye chahye buy kharidna khareedna purchase "
     "آرڈر بکنگ چاہیے ऑर्डर बुकिंग चाहिए"},
    {"menu",
     "menu list options option sab dikhao dikhaye show catalog catalogue items services مینو لسٹ "
     "فہرست मेन्यू मेनू सूची"},
    {"complaint",
     "complaint complain complaints shikayat shikayet shikait masla masala problem issue kharab "
     "ganda late galat ghalat refund wapis nahi nhi naraz شکایت مسئلہ خراب غلط शिकायत समस्या "
     "खराब गलत"},
    {"greeting",
     "hi hello hey salam salaam assalam assalamualaikum aoa slam hy helo سلام ہیلو नमस्ते हेलो "
     "हाय"},
    {"thanks", "thanks thank shukriya shukria thx tnx meharbani شکریہ مہربانی धन्यवाद शुक्रिया"},
    {"contact",
     "contact number phone call raabta rabta mobile whatsapp email رابطہ نمبر فون संपर्क नंबर "
     "फोन"},
    {"payment", "payment pay jazzcash easypaisa bank account transfer ادائیگی پیمنٹ भुगतान पेमेंट"},
    {"status",
     "status track tracking pohncha pahuncha kahan kab aayega ayega aaye اسٹیٹس ٹریک स्टेटस "
     "ट्रैक"},
}};

// Some of these are concept synonyms too: "hi", "hello" and "hy" also stand under greeting.
// tokens() removes them, while concepts_of() still finds the concept when it is given the word
// directly.
const std::array<std::string_view, 131> STOP_LATIN{
    "a",    "aap",   "acha",  "achha",  "am",    "an",      "and",    "ap",      "apka",  "apke",
    "apki", "are",   "at",    "aur",    "bata",  "bataein", "batao",  "batayen", "be",    "bhai",
    "bhi",  "btaen", "btao",  "but",    "by",    "chahta",  "chahti", "de",      "dein",  "den",
    "dena", "did",   "do",    "does",   "for",   "from",    "ha",     "hai",     "hain",  "ham",
    "he",   "hello", "hi",    "ho",     "hoga",  "hogi",    "hum",    "hy",      "i",     "in",
    "is",   "iss",   "it",    "jee",    "ji",    "ka",      "kaisay", "kaise",   "kar",   "karna",
    "karo", "ke",    "ki",    "kia",    "ko",    "koi",     "krna",   "kro",     "kuch",  "ky",
    "kya",  "kyun",  "madam", "mai",    "main",  "me",      "mein",   "mera",    "mere",  "meri",
    "mjhe", "muje",  "mujhe", "mujhko", "my",    "na",      "nahin",  "of",      "ok",    "okay",
    "on",   "or",    "our",   "par",    "pe",    "please",  "pls",    "plz",     "sakta", "sakti",
    "se",   "she",   "sir",   "tera",   "tha",   "that",    "the",    "theek",   "them",  "these",
    "they", "thi",   "thik",  "this",   "those", "to",      "tu",     "tum",     "us",    "uss",
    "was",  "we",    "with",  "wo",     "woh",   "yaar",    "yar",    "ye",      "yeh",   "you",
    "your",
};

// These are compared after normalisation, so they act on Latin spelling as well: the Urdu entry
// that folds to "pr" also makes a typed "pr" a stop word.
const std::array<std::string_view, 46> STOP_SCRIPT{
    "آپ",   "اور", "بتائیں", "بھی", "تھا", "تھی", "سے",   "مجھ", "مجھے", "میں", "وہ", "پر",
    "کا",   "کرو", "کریں",   "کو",  "کی",  "کیا", "کیوں", "کے",  "ہم",   "ہیں", "ہے", "یہ",
    "आप",   "और",  "करें",     "करो", "का",  "की",  "के",    "को",  "क्या",  "था",  "थी", "पर",
    "बताएं", "भी",  "मुझे",     "में",   "यह",  "वह",  "से",    "हम",  "है",    "हैं",
};

// Through their skeletons these also cover unlisted spellings. "shikayat", "shikait" and the two
// script forms all reduce to "skt", so "shikayaat" is caught too.
const std::array<std::string_view, 9> STRONG_COMPLAINT{"complain",   "shikayet", "complaint",
                                                       "complaints", "شکایت",    "shikayat",
                                                       "shikait",    "शिकायत",   "shikaayat"};

namespace {

// Transliteration over the Arabic (U+06xx) and Devanagari (U+09xx) blocks;
// nullptr = not a key.
struct Tables {
  // Indexed by the code point minus the start of its block; the sizes must match the ranges that
  // translit() tests.
  std::array<const TranslitRow*, 256> arabic{};
  std::array<const TranslitRow*, 128> deva{};
};

// Built once, on the first call. The slots point at rows of the constant tables, which live as
// long as the program, so no text is copied.
const Tables& tables() {
  static const Tables t = [] {
    Tables out;
    for (const auto& r : UR_MAP) out.arabic[r.code - 0x0600] = &r;
    for (const auto& r : HI_MAP) out.deva[r.code - 0x0900] = &r;
    return out;
  }();
  return t;
}

const TranslitRow* translit(char32_t c, const Tables& t) {
  if (c >= 0x0600 && c < 0x0700) return t.arabic[c - 0x0600];
  if (c >= 0x0900 && c < 0x0980) return t.deva[c - 0x0900];
  return nullptr;
}

// The normalised words of a text, split at its single blanks.
std::vector<std::string> norm_split(std::string_view text) {
  // The words are copied out because the normalised text is local. It has no leading, trailing or
  // double blanks, so no empty word can arise; an empty text gives an empty list.
  std::vector<std::string> out;
  std::string norm = norm_text(text);
  std::size_t start = 0;
  while (start < norm.size()) {
    std::size_t sp = norm.find(' ', start);
    if (sp == std::string::npos) sp = norm.size();
    out.emplace_back(norm, start, sp - start);
    start = sp + 1;
  }
  return out;
}

// The concept index keeps skeletons under "#" + skeleton.
std::string skeleton_key(std::string_view sk) {
  // The prefix keeps skeletons apart from whole words in one index. "#" becomes a blank in ASCII
  // normalisation, so a skeleton key cannot equal such a word.
  std::string key;
  key.reserve(sk.size() + 1);
  key += '#';
  key += sk;
  return key;
}

// Tables that need the normalisation itself.
struct DerivedTables {
  WordIds stop;
  WordIds concept_keys;  // words and "#" + skeleton; the note is the concept set
  WordIds strong_sk;

  ConceptSet concepts(std::string_view key) const {
    const WordIds::Entry* e = concept_keys.find(key);
    return e ? static_cast<ConceptSet>(e->note) : 0;
  }
};

// Built on the first call, using norm_text() and skeleton(). Those two must not come to depend on
// is_stop() or anything else that calls derived(), because the static would then be re-entered
// while it is still being initialised.
const DerivedTables& derived() {
  static const DerivedTables d = [] {
    DerivedTables out;
    // The index calls require this output flag; its value is not read here.
    bool fresh = false;
    // The whole entry is stored as one key, without splitting. A stop word must therefore
    // normalise to a single word, since a key with a blank inside could not match a token.
    auto add_stop = [&](std::string_view w) { out.stop.id(norm_text(w), fresh); };
    for (auto w : STOP_LATIN) add_stop(w);
    for (auto w : STOP_SCRIPT) add_stop(w);
    auto add_concept = [&](std::string_view key, ConceptSet bit) {
      // OR keeps the earlier concepts of a shared key: "kahan" gets bit 2 from location and bit 11
      // from status, 4 + 2048 = 2052.
      out.concept_keys.entry(key, fresh).note |= bit;
    };
    for (std::size_t i = 0; i < CONCEPTS.size(); ++i) {
      const auto bit = static_cast<ConceptSet>(1u << i);
      std::string_view syn = CONCEPTS[i].synonyms;
      std::size_t start = 0;
      while (start < syn.size()) {
        std::size_t sp = syn.find(' ', start);
        if (sp == std::string_view::npos) sp = syn.size();
        for (const std::string& p : norm_split(syn.substr(start, sp - start))) {
          add_concept(p, bit);
          // Skeletons of any length are stored, but concepts_with_skeleton() asks only for those
          // of three characters or more. "rate" puts "#rt" in the index without making other "rt"
          // words mean price.
          add_concept(skeleton_key(skeleton(p)), bit);
        }
        start = sp + 1;
      }
    }
    // The nine words leave four skeletons: "kmpln", "kmplnt", "kmplnts" and "skt".
    for (auto w : STRONG_COMPLAINT)
      for (const std::string& p : norm_split(w)) out.strong_sk.id(skeleton(p), fresh);
    return out;
  }();
  return d;
}

}  // namespace

// The comparison is exact and case-sensitive: "price" gives 1, "status" gives 2048.
ConceptSet concept_bit(std::string_view id) {
  for (std::size_t i = 0; i < CONCEPTS.size(); ++i)
    if (CONCEPTS[i].id == id) return static_cast<ConceptSet>(1u << i);
  return 0;
}

// Example: 2052 gives "location" and "status". Bits beyond the table are ignored.
std::vector<std::string> concept_names(ConceptSet set) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < CONCEPTS.size(); ++i)
    if (set & (1u << i)) out.emplace_back(CONCEPTS[i].id);
  return out;
}

namespace {

// ASCII word characters (letters, digits, "_") lower-cased; 0 for the rest (bytes
// past ASCII too).
constexpr std::array<char, 256> kAsciiWord = [] {
  // Zero doubles as the "not a word character" mark, so a NUL byte in the text also acts as a
  // blank. Adding 32 turns an ASCII capital into its small letter.
  std::array<char, 256> t{};
  for (int c = 0; c < 128; ++c)
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
      t[c] = static_cast<char>(c);
    else if (c >= 'A' && c <= 'Z')
      t[c] = static_cast<char>(c + 32);
  return t;
}();

}  // namespace

namespace {

// norm_text_into for ASCII text, on bytes: the output is never longer than the
// input. With `words`, also the words of the output as views into it.
void norm_ascii(std::string_view text, std::string& out, std::vector<std::string_view>* words) {
  // Sized to the upper bound before any view is taken, so the buffer does not move while `words`
  // points into it; the final resize only shrinks it. As `out` is overwritten from the start,
  // `text` must not refer to it.
  out.resize(text.size());
  char* const o = out.data();
  std::size_t n = 0, start = 0;
  bool blank = false;
  char last = 0;  // the last character of the current word, `run` times in a row
  int run = 0;
  for (char ch : text) {
    const char c = kAsciiWord[static_cast<unsigned char>(ch)];
    if (!c) {
      blank = true;
      continue;
    }
    // A blank is written only once a further word character arrives, which is why none can lead or
    // trail. Example: "Pleeease!! 10:30 " gives "pleease 10 30". Resetting `run` lets the same
    // character start the next word with a fresh count.
    if (blank) {
      if (n) {
        if (words) words->emplace_back(o + start, n - start);
        o[n++] = ' ';
        start = n;
      }
      blank = false;
      run = 0;
    }
    if (run && c == last) {
      if (run >= 2) continue;  // a third equal character in a row
      ++run;
    } else {
      last = c;
      run = 1;
    }
    o[n++] = c;
  }
  // The loop records a word when the next one starts, so the last word is still open here.
  if (words && n > start) words->emplace_back(o + start, n - start);
  out.resize(n);
}

}  // namespace

void norm_text_into(std::string_view text, std::string& out) {
  // ASCII text has no rows in the letter tables and takes the faster byte path. Both paths must
  // follow the same blank and run rules, or a word would differ depending on what else its message
  // contains.
  if (is_ascii(text)) return norm_ascii(text, out, nullptr);
  out.clear();
  bool pending_space = false;
  char32_t last = 0;
  int run = 0;  // how often `last` ends the output
  // Only word characters reach here: white space and everything else are blanks.
  auto put_word_char = [&](char32_t c) {
    // The blank is held back until a word character follows, as in norm_ascii().
    if (pending_space) {
      if (!out.empty()) out += ' ';
      pending_space = false;
      run = 0;
    }
    if (run > 0 && c == last) {
      if (run >= 2) return;  // a third equal character in a row
      ++run;
    } else {
      last = c;
      run = 1;
    }
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      append_utf8(out, c);
  };
  // `out` has already been cleared, so `text` must not be a view into it.
  const std::string lowered = to_lower(text);
  const Tables& t = tables();
  out.reserve(lowered.size());
  auto put = [&](char32_t c) {
    if (is_word_char(c))
      put_word_char(c);
    else
      pending_space = true;
  };
  std::size_t pos = 0;
  while (pos < lowered.size()) {
    char32_t c = next_code_point(lowered, pos);
    // The row is looked up before the word-character test, so a mark or punctuation sign with a
    // row gets that row's text. A character without a row goes on unchanged, so a normalised word
    // can still contain non-ASCII letters.
    if (const TranslitRow* row = translit(c, t)) {
      // Each Latin letter passes through the run check on its own, so different source letters
      // count together: three in a row that all map to "s" leave "ss".
      for (char l : row->latin) put(static_cast<char32_t>(l));
      continue;
    }
    put(c);
  }
}

// The views stay valid only while `buf` is neither changed, moved nor destroyed, and `text` must
// not point into `buf`.
void norm_split_into(std::string_view text, std::string& buf, std::vector<std::string_view>& out) {
  out.clear();
  if (is_ascii(text)) return norm_ascii(text, buf, &out);
  norm_text_into(text, buf);
  std::string_view norm = buf;
  for (std::size_t start = 0; start < norm.size();) {
    std::size_t sp = norm.find(' ', start);
    if (sp == std::string_view::npos) sp = norm.size();
    out.push_back(norm.substr(start, sp - start));
    start = sp + 1;
  }
}

std::string norm_text(std::string_view text) {
  std::string out;
  norm_text_into(text, out);
  return out;
}

namespace {

bool skeleton_consonant(char c) {
  // "h" is missing on purpose for the test in skeleton_pass(): an "h" after another "h" or after a
  // vowel is kept there.
  return std::string_view("bcdfgjklmnprstvz").find(c) != std::string_view::npos;
}

// The skeleton steps on bytes (every pattern is ASCII, and no byte of a
// multi-byte character equals an ASCII letter): steps 1-3 in one pass into `t`
// ("ph" and "ch" never overlap, and no step makes a new pair), then steps 4-6
// into `out` (each with room for 2 * w.size() bytes); returns the length in out.
// Runs are collapsed here only for ASCII text (bytes are characters there).
std::size_t skeleton_pass(std::string_view w, bool collapse, char* t, char* out) {
  // Examples: "phone" becomes "fone", then "fn"; "qeemat" and "kimat" both end as "kmt". The
  // doubled room is needed for "x", which turns one byte into "ks".
  std::size_t tn = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const char c = w[i];
    const bool before_h = i + 1 < w.size() && w[i + 1] == 'h';
    if (c == 'p' && before_h) {
      t[tn++] = 'f';
      ++i;
    } else if ((c == 'c' && before_h) || c == '\x01') {
      t[tn++] = 'c';
      t[tn++] = 'h';
      // The "h" of "ch" has been written already, so it is skipped in the input.
      i += c == 'c' ? 1 : 0;
    } else if (c == 'c' || c == 'q') {
      t[tn++] = 'k';
    } else if (c == 'w') {
      t[tn++] = 'v';
    } else if (c == 'x') {
      t[tn++] = 'k';
      t[tn++] = 's';
    } else {
      t[tn++] = c;
    }
  }
  std::size_t n = 0;
  for (std::size_t j = 0; j < tn; ++j) {
    const char c = t[j];
    // This looks at the previous character of `t`, not of `out`, so an "h" after a dropped vowel
    // survives: "kahan" gives "khn", while "khan" gives "kn".
    if (c == 'h' && j > 0 && skeleton_consonant(t[j - 1])) continue;
    if (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y') continue;
    // Comparing with the last byte written also merges equal consonants whose vowel was dropped:
    // "sasta" gives "st".
    if (!collapse || n == 0 || out[n - 1] != c) out[n++] = c;
  }
  return n;
}

// Step 7: without its trailing "h" characters.
std::string_view without_trailing_h(std::string_view sk) {
  while (!sk.empty() && sk.back() == 'h') sk.remove_suffix(1);
  // Makes a final "h" optional: "jagah" gives "jgh", then "jg", the same as "jaga". The result is
  // a view into the argument.
  return sk;
}

}  // namespace

// A word of vowels and "y" alone, such as "aaye", yields an empty skeleton, so callers that
// compare skeletons check the length first.
std::string skeleton(std::string_view word) {
  const bool ascii = is_ascii(word);
  std::string t(2 * word.size(), '\0'), out(2 * word.size(), '\0');
  out.resize(skeleton_pass(word, ascii, t.data(), out.data()));
  // Neighbouring equal bytes can belong to one multi-byte character, so runs in non-ASCII text are
  // collapsed in a separate step instead of byte by byte.
  if (!ascii) out = collapse_runs(out);
  out.resize(without_trailing_h(out).size());
  return out;
}

bool is_stop(std::string_view word) { return derived().stop.contains(word); }

bool is_strong_complaint(std::string_view token) {
  // The direct comparison accepts a listed word in its stored script; the skeleton test then
  // covers normalised and variant spellings, with no minimum length.
  if (std::find(STRONG_COMPLAINT.begin(), STRONG_COMPLAINT.end(), token) != STRONG_COMPLAINT.end())
    return true;
  return derived().strong_sk.contains(skeleton(token));
}

void tokens_into(std::string_view text, std::string& buf, std::vector<std::string_view>& out) {
  norm_split_into(text, buf, out);
  // A single character survives only if it is a digit: "Rate 5 k?" leaves "rate" and "5". Only
  // views are erased; `buf` keeps the full normalised text.
  std::erase_if(out, [](std::string_view w) {
    return is_stop(w) || (char_len(w) < 2 && !all_digit_chars(w));
  });
}

std::vector<std::string> tokens(std::string_view text) {
  std::string buf;
  std::vector<std::string_view> views;
  tokens_into(text, buf, views);
  // Copied into strings because the views refer to the local buffer.
  return {views.begin(), views.end()};
}

namespace {

ConceptSet concepts_with_skeleton(std::string_view word, std::string_view sk) {
  const DerivedTables& tables = derived();
  ConceptSet set = tables.concepts(word);
  // Short skeletons fit too many unrelated words, so they are not looked up. With three
  // characters, an unlisted "qeemet" reaches "#kmt" and so gets the price concept.
  if (char_len(sk) >= 3) {
    char key[32];
    std::string probe;
    std::string_view k;
    // The stack key holds "#" and up to 31 bytes, sparing an allocation; longer skeletons build a
    // string.
    if (sk.size() < sizeof key) {
      key[0] = '#';
      std::memcpy(key + 1, sk.data(), sk.size());
      k = std::string_view(key, sk.size() + 1);
    } else {
      probe = skeleton_key(sk);
      k = probe;
    }
    set |= tables.concepts(k);
  }
  return set;
}

}  // namespace

ConceptSet concepts_of(std::string_view word) {
  return concepts_with_skeleton(word, skeleton(word));
}

Token make_token(std::string_view text) {
  Token t;
  t.word.assign(text);
  // Stack buffers serve ASCII words of up to 32 bytes, since skeleton_pass() may need twice the
  // length. Both branches must give the same skeleton.
  if (char room[64], sk[64]; 2 * text.size() <= sizeof sk && is_ascii(text))
    t.skel.assign(without_trailing_h(std::string_view(sk, skeleton_pass(text, true, room, sk))));
  else
    t.skel.assign(skeleton(text));
  t.digits = all_digit_chars(text);
  // Needs the skeleton set just above.
  t.concepts = concepts_with_skeleton(text, t.skel.text);
  return t;
}

// The tests run from the strongest evidence to the weakest, and the first that holds decides. The
// early results are the same in both directions; only the similarity ratio depends on which word
// comes first.
std::pair<double, double> word_match_both(const Token& a, const Token& b) {
  if (same_text(a.word.text, b.word.text)) return {1.0, 1.0};
  // Numbers match exactly or not at all; a near miss between two numbers means nothing.
  if (a.digits || b.digits) return {0.0, 0.0};
  // Example: "qeemat" and "kimat" share "kmt" and score 0.9. This comes before the length test
  // below, so three-letter words can still match by skeleton.
  if (a.skel.chars >= 3 && same_text(a.skel.text, b.skel.text)) return {0.9, 0.9};
  if (a.word.chars < 4 || b.word.chars < 4) return {0.0, 0.0};
  // These checks are made once for both directions and spare the full ratio where the threshold is
  // out of reach.
  const bool words_can = ratio_can_reach(a.word, b.word, 0.84);
  const bool skels_can =
      a.skel.chars >= 3 && b.skel.chars >= 3 && ratio_can_reach(a.skel, b.skel, 0.86);
  // Spelling is tried before the skeleton, so a pair that passes both gets the higher 0.85.
  auto one = [&](const Token& x, const Token& y) {
    if (words_can && match_ratio(x.word.text, y.word.text) >= 0.84) return 0.85;
    if (skels_can && match_ratio(x.skel.text, y.skel.text) >= 0.86) return 0.8;
    return 0.0;
  };
  return {one(a, b), one(b, a)};
}

double word_match(const Token& a, const Token& b) { return word_match_both(a, b).first; }

// Equal words, two empty ones included, return before any token is built. Otherwise both tokens
// are prepared anew on each call, so repeated comparisons should keep Token values instead. Both
// arguments are expected to be normalised already.
double word_match(std::string_view a, std::string_view b) {
  if (a == b) return 1.0;
  return word_match(make_token(a), make_token(b));
}

}  // namespace qv::offline
