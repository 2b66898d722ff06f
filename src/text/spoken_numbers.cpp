#include "text/spoken_numbers.hpp"

#include <algorithm>
#include <unordered_map>

#include "base/unicode.hpp"
#include "text/match_chars.hpp"
#include "text/matching.hpp"

namespace qv {

using namespace matchchars;

const std::array<NumberForms, 12>& NUMBER_WORDS = *new std::array<NumberForms, 12>{{
    {1,
     {"1", "one", "ek", "aik", "ik", "pehla", "pehle", "pehli", "pahla", "first", "awal", "ایک",
      "اک", "پہلا", "एक", "पहला"}},
    {2,
     {"2", "two", "do", "doo", "dusra", "doosra", "dosra", "dusri", "second", "دو", "دوسرا", "दो",
      "दूसरा"}},
    {3,
     {"3", "three", "teen", "tin", "teesra", "tisra", "teesri", "third", "تین", "تیسرا", "तीन",
      "तीसरा"}},
    {4,
     {"4", "four", "char", "chaar", "chautha", "chotha", "chouthi", "fourth", "چار", "چوتھا", "चार",
      "चौथा"}},
    {5,
     {"5", "five", "panch", "paanch", "panj", "panchwa", "panchwan", "fifth", "پانچ", "پانچواں",
      "पांच", "पाँच", "पांचवा"}},
    {6,
     {"6", "six", "chay", "che", "chhe", "chhay", "chheh", "cheh", "chata", "chhata", "sixth", "چھ",
      "چھٹا", "छह", "छः", "छे"}},
    {7, {"7", "seven", "saat", "sat", "satwa", "satwan", "seventh", "سات", "ساتواں", "सात"}},
    {8, {"8", "eight", "aath", "aat", "aanth", "athwa", "eighth", "آٹھ", "آٹھواں", "आठ"}},
    {9, {"9", "nine", "nau", "nao", "nawa", "ninth", "نو", "نواں", "नौ"}},
    {10, {"10", "ten", "das", "dus", "daswa", "tenth", "دس", "دسواں", "दस"}},
    {11, {"11", "eleven", "gyara", "gyarah", "گیارہ", "ग्यारह"}},
    {12, {"12", "twelve", "bara", "barah", "بارہ", "बारह"}},
}};

const std::array<std::string_view, 19> NUM_CUES{
    "menu", "number", "nambar", "numbar", "nmbr", "no",   "option", "opshan", "aapshan", "nmber",
    "wala", "wali",   "walay",  "مینو",   "نمبر", "آپشن", "मेनू",     "नंबर",    "ऑप्शन"};

namespace {

const std::unordered_map<std::string_view, int>& lookup_table() {
  static const auto& table = *new auto([] {
    std::unordered_map<std::string_view, int> t;
    for (const auto& row : NUMBER_WORDS)
      for (std::string_view form : row.forms) t.emplace(form, row.number);
    return t;
  }());  // never destroyed: detached workers may read it while the process exits
  return table;
}

bool is_cue(std::string_view w) {
  return std::find(NUM_CUES.begin(), NUM_CUES.end(), w) != NUM_CUES.end();
}

// Number forms that are also ordinary words of Roman Urdu, Hindi or English
// ("do" give, "ek" a, "char" four or to graze, "sat" ...), in their Latin form.
bool is_everyday_word(std::string_view w) {
  static constexpr std::array<std::string_view, 17> kWords{
      "do",   "doo", "ek",  "ik",  "aik", "tin", "char", "che", "chay",
      "cheh", "sat", "aat", "nau", "nao", "das", "dus",  "bara"};
  return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}

// What a number names besides a menu item, just before the cue word.
bool is_numbered_thing(std::string_view w) {
  return std::find(NUMBERED_THINGS.begin(), NUMBERED_THINGS.end(), w) != NUMBERED_THINGS.end();
}

// Polite words that may stand beside a choice ("number 2 please", "dusra wala plz").
bool is_choice_filler(std::string_view w) {
  static constexpr std::array<std::string_view, 8> kWords{"please", "pls", "plz",  "ji",
                                                          "jee",    "sir", "bhai", "wala"};
  return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}

// "Any" beside a number word makes it "another" ("koi dusra number hai?": is
// there another number), or "any one" ("koi ek number do"): no menu choice.
bool is_any_word(std::string_view w) {
  static constexpr std::array<std::string_view, 7> kWords{"koi",  "koyi", "kooi", "koee",
                                                          "کوئی", "कोई",  "any"};
  return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}

// "Which" before a cue word asks for a number ("raat 9 ke baad kis number pe
// call karun": which number do I call after 9): no menu choice.
bool is_which_word(std::string_view w) {
  static constexpr std::array<std::string_view, 13> kWords{
      "kis", "konsa", "kaunsa", "konsay", "which", "کس",    "کونسا",
      "किस", "कौनसा", "कौन",    "أي",     "اي",    "konsey"};
  return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}

// "Dusra" is "second" and "another": just before the word "number" it asks
// for another phone number in any request ("doosra number de do", "दूसरा नंबर
// है क्या") and picks option 2 only alone ("dusra number").
bool is_another_number(const std::vector<std::string>& words, std::size_t i) {
  static constexpr std::array<std::string_view, 7> kOther{"dusra", "doosra", "dosra", "second",
                                                          "دوسرا", "दूसरा",   "dusri"};
  static constexpr std::array<std::string_view, 8> kNumber{"number", "nambar", "numbar", "nmbr",
                                                           "nmber",  "namber", "نمبر",   "नंबर"};
  return i + 1 < words.size() &&
         std::find(kOther.begin(), kOther.end(), words[i]) != kOther.end() &&
         std::find(kNumber.begin(), kNumber.end(), words[i + 1]) != kNumber.end();
}

// Words go on after a question or an exclamation ends ("dusra number hai? ye
// wala call nahi uthata"): a question or a story, never a choice. A full stop
// ends no sentence here ("no. 3").
bool several_sentences(std::string_view text) {
  bool ended = false, after = false;
  for_each_code_point(text, [&](char32_t c) {
    if (c == '?' || c == '!' || c == 0x061F || c == 0x06D4 || c == 0x0964)
      ended = true;
    else if (ended && is_word_char(c) && !is_digit_char(c))
      after = true;
  });
  return after;
}

// The message as the number reader sees it: the digits of DIGIT_MAP as ASCII,
// lower-cased, trimmed.
std::string number_text(std::string_view text) {
  std::string out;
  if (is_ascii(text)) {
    out.assign(text);
  } else {
    out.reserve(text.size());
    for_each_code_point(text, [&](char32_t c) {
      if (char d = digit_map(c))
        out += d;
      else
        append_utf8(out, c);
    });
  }
  return trim_unicode(lower_text(out));
}

// Words that make the number beside them an hour, a length of time, a weight, a
// size or the times a thing happened ("6 bje ke baad", "الساعة 5", "2 kg wala",
// "3 seater", "first time", "pehli baar"): no menu choice.
bool is_unit_after(std::string_view w) {
  static constexpr std::array<std::string_view, 79> kWords{
      "bje",    "baje",    "bajay", "bajy",  "bjy",    "pm",    "am",      "ghante", "ghanta",
      "din",    "minute",  "min",   "mins",  "hours",  "hour",  "hrs",     "days",   "kg",
      "kilo",   "بجے",     "گھنٹے", "منٹ",   "دن",     "کلو",   "बजे",      "घंटे",     "मिनट",
      "दिन",    "किलो",    "ساعة",  "ساعات", "دقايق",  "دقائق", "يوم",     "ايام",   "كيلو",
      "piece",  "pieces",  "pc",    "pcs",   "seater", "سیٹر",  "सीटर",    "पीस",    "پیس",
      "people", "persons", "log",   "logon", "afraad", "plate", "plates",  "لوگ",    "لوگوں",
      "افراد",  "پلیٹ",    "लोग",   "लोगों",  "प्लेट",    "أشخاص", "اشخاص",   "أفراد",  "نفر",
      "time",   "times",   "baar",  "bar",   "dafa",   "dafaa", "martaba", "بار",    "دفعہ",
      "مرتبہ",  "बार",     "दफा",   "दफ़ा",   "مرة",    "مره",   "مرات"};
  return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}
bool is_unit_before(std::string_view w) { return w == "الساعة" || w == "at"; }

bool is_ordinal_ending(std::string_view w) {
  return w == "st" || w == "nd" || w == "rd" || w == "th";
}

// The digits of a word that stands as a number: digits alone, with an ordinal
// ending ("2nd") or after a cue ("no3"); else none. Digits inside a word are
// letters of Arabic written in Latin ("3andkom", "btefta7o").
std::string_view number_run(std::string_view w) {
  std::size_t first = w.size(), last = 0;
  std::size_t pos = 0;
  while (pos < w.size()) {
    std::size_t start = pos;
    char32_t c = next_code_point(w, pos);
    if (digit_value(c) < 0) continue;
    if (first != w.size() && start != last) return {};  // two runs: "a1b2"
    if (first == w.size()) first = start;
    last = pos;
  }
  if (first == w.size()) return {};
  const std::string_view before = w.substr(0, first), after = w.substr(last);
  if (!after.empty() && !is_ordinal_ending(after)) return {};
  if (!before.empty() && !is_cue(before)) return {};
  return w.substr(first, last - first);
}

}  // namespace

int num_lookup(std::string_view form) {
  const auto& t = lookup_table();
  auto it = t.find(form);
  return it == t.end() ? 0 : it->second;
}

std::size_t num_lookup_size() { return lookup_table().size(); }

std::optional<int> spoken_number(std::string_view text, int count) {
  const std::string raw = number_text(text);

  // One to three digits alone.
  {
    std::size_t chars = 0, bare = 0;
    int value = 0;
    for_each_code_point(raw, [&](char32_t c) {
      ++chars;
      if (int v = digit_value(c); v >= 0 && ++bare <= 3) value = value * 10 + v;
    });
    if (chars >= 1 && chars <= 3 && bare == chars) return value;
  }

  // Words in their own script: punctuation, symbols and separators break words.
  const std::vector<std::string> words = script_words(raw);
  const std::vector<std::string> rom = norm_words(raw);
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (is_which_word(words[i]) && is_cue(words[i + 1])) return std::nullopt;
    // "no one came": nobody, not option one.
    if (words[i] == "no" && words[i + 1] == "one") return std::nullopt;
    // "gali number 4 mein delivery hai?": the number of a street, a house or
    // an order, not a menu choice.
    if (is_numbered_thing(words[i]) && is_cue(words[i + 1])) return std::nullopt;
  }

  // Digit runs of any script that stand as a number, each cut into pieces of
  // three from the left.
  std::vector<int> digits;
  // Word i counts hours, days, kilos or pieces ("6 bje"), whatever cue stands near.
  auto counts_units = [&](std::size_t i) {
    return (i + 1 < words.size() && is_unit_after(words[i + 1])) ||
           (i > 0 && is_unit_before(words[i - 1]));
  };
  // In a longer message the first digit is a choice beside a cue, with only
  // small or polite words between ("menu se 3", "number 2 please"); one
  // further off numbers something else ("contact number of the sector 4
  // branch", "open 24/7 or no").
  auto beside_cue = [&](std::size_t i) {
    const std::string_view run = number_run(words[i]);
    // "no3": the cue is in the word.
    if (words.size() <= 2 || run.empty() || run.data() != words[i].data()) return true;
    auto cue_at = [&](std::size_t j) {
      return is_cue(words[j]) || is_cue(to_lower(to_roman(words[j])));
    };
    auto between = [&](std::size_t j) {
      const std::string w = to_lower(to_roman(words[j]));
      return is_stop_word(w) || is_choice_filler(w);
    };
    for (std::size_t j = i; j-- > 0;) {
      if (cue_at(j)) return true;
      if (!between(j)) break;
    }
    for (std::size_t j = i + 1; j < words.size(); ++j) {
      if (cue_at(j)) return true;
      if (!between(j)) break;
    }
    return false;
  };
  bool first_beside = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (counts_units(i)) continue;
    const std::string_view run = number_run(words[i]);
    if (digits.empty() && !run.empty()) first_beside = beside_cue(i);
    int value = 0, len = 0;
    for_each_code_point(run, [&](char32_t c) {
      if (len == 3) {
        digits.push_back(value);
        value = len = 0;
      }
      value = value * 10 + digit_value(c);
      ++len;
    });
    if (len) digits.push_back(value);
  }

  bool cue = std::any_of(words.begin(), words.end(), [](const auto& w) { return is_cue(w); }) ||
             std::any_of(rom.begin(), rom.end(), [](const auto& w) { return is_cue(w); });

  std::vector<int> nums;
  std::string_view first_form;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (int n = num_lookup(words[i]); n && !counts_units(i)) {
      if (nums.empty()) first_form = words[i];
      nums.push_back(n);
    }
  for (const auto& w : rom)
    if (int n = num_lookup(w); n && std::find(words.begin(), words.end(), w) == words.end()) {
      if (nums.empty()) first_form = w;
      nums.push_back(n);
    }

  // Words that are neither cues, numbers nor fillers: what the message says
  // besides a choice.
  auto other_words = [&](bool everyday, bool digits_too) {
    int others = 0;
    for (const auto& w : rom)
      if (!is_cue(w) && !num_lookup(w) && !(digits_too && !number_run(w).empty()) &&
          (everyday || (!is_choice_filler(w) && !is_stop_word(w))))
        ++others;
    return others;
  };
  int n = 0;
  if (!digits.empty() && (cue || words.size() <= 2)) {
    // A cue in a sentence numbers something else: "gate number 2 pe hun, yahan
    // se kaise aaun" tells where the customer stands.
    if (words.size() > 2 && other_words(false, true) > 3) return std::nullopt;
    if (!first_beside) return std::nullopt;
    n = digits.front();
  } else if (!nums.empty() && (cue || words.size() == 1)) {
    // A form that is an everyday word too ("do": give) is a number only in a
    // message that is a choice and nothing else: "jazzcash number do" asks for
    // a number, "number do" picks one.
    // Any other number word is one beside a few other words ("mujhe dusra wala
    // chahiye"), not in a sentence ("yeh number nahi lag raha, doosra number hai?").
    // A polite word makes the everyday form a request ("number do plz": give
    // the number, please); "do wala" stays a choice, "wala" being a cue word.
    auto any = [](const auto& ws) { return std::any_of(ws.begin(), ws.end(), is_any_word); };
    if (any(words) || any(rom) || several_sentences(raw)) return std::nullopt;
    bool everyday = is_everyday_word(to_lower(to_roman(first_form)));
    for (std::size_t i = 0; i < words.size() && !everyday; ++i)
      everyday = is_another_number(words, i);
    if (other_words(everyday, false) > (everyday ? 0 : 2)) return std::nullopt;
    n = nums.front();
  } else {
    return std::nullopt;
  }
  if (n >= 1 && n <= count) return n;
  return std::nullopt;
}

std::string voice_hint(const Json& d, bool complaints_on) {
  std::string out =
      "Roman Urdu / English. menu number 1, option 2, number 3, wapas, back, menu. Options: ";
  std::size_t named = 0;
  auto add = [&](std::string_view name) {
    if (named++) out += ", ";
    out += name;
  };
  if (d.is_object()) {
    auto it = d.find("faqs");
    if (it != d.end() && it->is_array())
      for (const Json& f : *it) {
        if (named == 40) break;
        add(field_text(f, "question"));
      }
  }
  if (complaints_on) add("complaint shikayat");
  return cut_chars(out, 900);
}

}  // namespace qv
