#include "text/understand.hpp"

#include <algorithm>
#include <bitset>
#include <functional>
#include <optional>
#include <unordered_map>

#include "base/unicode.hpp"
#include "base/values.hpp"
#include "text/match_chars.hpp"
#include "text/matching.hpp"
#include "text/per_thread.hpp"
#include "text/spoken_numbers.hpp"

namespace qv {

using namespace matchchars;

namespace {

// The code point that ends just before byte `pos` (valid UTF-8 expected; anything
// else reads as some character, never past the text).
char32_t code_point_before(std::string_view s, std::size_t pos) {
  std::size_t start = pos - 1;
  for (int back = 0; back < 3 && start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80;
       ++back)
    --start;
  return next_code_point(s, start);
}

char32_t code_point_at(std::string_view s, std::size_t pos) { return next_code_point(s, pos); }

// The word from byte `pos` on is letters only, at most `most` of them.
bool short_ending_at(std::string_view s, std::size_t pos, std::size_t most) {
  std::size_t n = 0;
  while (pos < s.size()) {
    const char32_t c = next_code_point(s, pos);
    if (!is_word_char(c)) break;
    if (c == U'_' || (c >= U'0' && c <= U'9') || ++n > most) return false;
  }
  return true;
}

// Arabic joins "and", "so", "with", "for" and "as" to the next word ("وكم
// يوم", "فمتى"): c is one of those letters in the matcher's Latin letters.
bool is_joined_letter(char c) { return c == 'o' || c == 'f' || c == 'b' || c == 'l' || c == 'k'; }

// A joined letter stands alone before `pos`.
bool joined_letter_before(std::string_view s, std::size_t pos) {
  if (pos == 0 || (pos > 1 && is_word_char(code_point_before(s, pos - 1)))) return false;
  return is_joined_letter(s[pos - 1]);
}

// How keyword k meets the message: 2 when it is the whole text, or (from 3
// characters) a whole word of it, no word character touching it on either
// side; matched literally. An Arabic keyword of several words (`arabic`, in
// Latin letters) may have a joined letter before it ("وطريقة الطلب" meets
// "طريقة الطلب"); a keyword of one word met so is mostly another word ("بالتلفون"
// is by phone, not the phone asked for). 1 when its last word, of 5
// characters or more, is met with an ending of up to 4 ("pohnch" in
// "pohnchega", "deliver" in "delivers"): customers bend words, keywords cannot
// list every form. 0 else.
int keyword_hit(std::string_view k, std::string_view raw_lower, bool arabic = false) {
  if (k == raw_lower) return 2;
  if (char_len(k) < 3) return 0;
  const std::size_t last_space = k.rfind(' ');
  const bool bends =
      char_len(last_space == std::string_view::npos ? k : k.substr(last_space + 1)) >= 5;
  const bool joins = arabic && last_space != std::string_view::npos;
  int hit = 0;
  for (std::size_t pos = raw_lower.find(k); pos != std::string_view::npos;
       pos = raw_lower.find(k, pos + 1)) {
    std::size_t end = pos + k.size();
    if (pos > 0 && is_word_char(code_point_before(raw_lower, pos)) &&
        !(joins && joined_letter_before(raw_lower, pos)))
      continue;
    if (end == raw_lower.size() || !is_word_char(code_point_at(raw_lower, end))) return 2;
    if (bends && short_ending_at(raw_lower, end, 4)) hit = 1;
  }
  return hit;
}

bool keyword_hits(std::string_view k, std::string_view raw_lower) {
  return keyword_hit(k, raw_lower) != 0;
}

// keyword_hits for a keyword as written, or else for a keyword in Urdu or
// Devanagari letters in the Latin the message is read in (`folded` holds that
// form then): as the customer types it, such a keyword would never hit.
bool keyword_hits_folded(std::string_view k, std::string_view raw_lower, std::string& folded) {
  folded.assign(k);
  if (keyword_hits(k, raw_lower)) return true;
  if (is_ascii(k)) return false;
  folded = lower_text(to_roman(k));
  return folded != k && keyword_hits(folded, raw_lower);
}

// Calls fn(keyword) for each keyword of a rule's keywords text, trimmed and
// lower-cased, empty ones skipped, until fn returns true; true when one did.
template <class F>
bool any_keyword(std::string_view text, std::string& lowered, F&& fn) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view piece = trim_view(text.substr(start, comma - start));
    start = comma + 1;
    if (piece.empty()) continue;
    if (is_ascii(piece)) {
      lowered.assign(piece);
      for (char& c : lowered) c = ascii_lower(c);
    } else {
      lowered = to_lower(piece);
    }
    if (fn(std::string_view(lowered))) return true;
  }
  return false;
}

bool all_ascii_digits(std::string_view w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The question's content words: not stop words, not only digits.
void question_words(const Json& f, std::string& buf, std::vector<std::string_view>& out) {
  std::string scratch;
  norm_words_into(field_view(f, "question", scratch), buf, out);
  std::erase_if(out, [](std::string_view w) { return is_stop_word(w) || all_ascii_digits(w); });
}

// One keyword of a rule as the matcher tries it: lower-cased, and in Latin
// letters when it is written in Urdu or Devanagari letters (else empty), each
// with its words (the keyword itself when it has none).
struct ReadKeyword {
  std::string lowered, folded;
  std::vector<std::string> words, folded_words;
  bool arabic = false;  // written in Arabic's own letters, none only Urdu's
};

// Letters Urdu writes and Arabic does not (a keyword with one is Urdu's).
bool has_urdu_letter(std::string_view k) {
  for (std::size_t pos = 0; pos < k.size();) {
    const char32_t c = next_code_point(k, pos);
    if (c == U'\u0679' || c == U'\u0688' || c == U'\u0691' || c == U'\u06BA' || c == U'\u06BE' ||
        c == U'\u06C1' || c == U'\u06CC' || c == U'\u06D2' || c == U'\u06A9' || c == U'\u06AF' ||
        c == U'\u067E' || c == U'\u0686')
      return true;
  }
  return false;
}

// The text is written in Arabic letters, none of them Urdu's, and in no
// Devanagari.
bool in_arabic_letters(std::string_view s) {
  bool arabic = false, other = false;
  for_each_code_point(s, [&](char32_t c) {
    arabic = arabic || (c >= 0x0600 && c <= 0x06FF);
    other = other || (c >= 0x0900 && c <= 0x097F);
  });
  return arabic && !other && !has_urdu_letter(s);
}

std::vector<std::string> words_or_whole(const std::string& k) {
  std::vector<std::string> w = norm_words(k);
  if (w.empty()) w.push_back(k);
  return w;
}

// The keywords of a keywords text (folding letters is most of the work of
// trying them).
const std::vector<ReadKeyword>& read_keywords(std::string_view keywords) {
  return per_thread<std::vector<ReadKeyword>>(keywords, [](std::string_view text) {
    std::vector<ReadKeyword> out;
    std::string lowered;
    any_keyword(text, lowered, [&](std::string_view k) {
      ReadKeyword r;
      r.lowered.assign(k);
      r.words = words_or_whole(r.lowered);
      if (!is_ascii(k)) {
        std::string folded = lower_text(to_roman(k));
        if (folded != k) {
          r.folded = std::move(folded);
          r.folded_words = words_or_whole(r.folded);
          const char32_t first = code_point_at(k, 0);
          r.arabic = first >= U'\u0621' && first <= U'\u064A' && !has_urdu_letter(k);
        }
      }
      out.push_back(std::move(r));
      return false;
    });
    return out;
  });
}

// The words of a rule's question, as norm_words reads them.
const std::vector<std::string>& question_words_of(std::string_view question) {
  return per_thread<std::vector<std::string>>(question,
                                              [](std::string_view q) { return norm_words(q); });
}

// score_option for many rules against one message. Question words are known by
// their number in this call; what each is against the message (its Kind) is
// worked out once however many rules use it, and kept in its note.
class OptionScorer {
 public:
  OptionScorer(const std::vector<LikeWord>& words, std::string_view raw_lower)
      : words_(words), raw_lower_(raw_lower) {
    // A keyword meets the message only where no word character comes before it:
    // the first two bytes at each such place tell the many keywords that cannot
    // from the few that may, before the message is searched for any of them.
    char32_t before = 0;
    for (std::size_t pos = 0, at = 0; pos < raw_lower.size(); at = pos) {
      const char32_t c = next_code_point(raw_lower, pos);
      if (at + 1 < raw_lower.size() && (at == 0 || !is_word_char(before))) {
        starts_.set(pair_of(raw_lower[at], raw_lower[at + 1]));
        // After a joined Arabic letter ("otriqh" for "وطريقة").
        if (is_joined_letter(raw_lower[at]) && at + 2 < raw_lower.size())
          joined_.set(pair_of(raw_lower[at + 1], raw_lower[at + 2]));
      }
      before = c;
    }
  }

  // Scores one rule; matched() holds its matched question words (repeats kept)
  // until the next call.
  void scan(std::string_view question, std::string_view keywords) {
    matched_.clear();
    q_size_ = 0;
    for (std::string_view x : question_words_of(question)) {
      bool fresh = false;
      WordIds::Entry& e = ids_.entry(x, fresh);
      if (fresh) e.note = static_cast<std::uint32_t>(add(x));
      const auto k = static_cast<Kind>(e.note);
      if (k == Kind::kNotContent) continue;
      ++q_size_;
      if (k == Kind::kAlike) matched_.push_back(e.id);
    }
    // Every keyword is tried: the longest hit (in words) tells a rule named by
    // "cancel order" from one that only hits "order".
    // Of equal lengths a keyword met as written is ahead of one met bent.
    hit_kw_ = false;
    kw_words_ = 0;
    longest_bent_ = false;
    longest_.clear();
    hit_words_.clear();
    for (const ReadKeyword& k : read_keywords(keywords)) {
      const std::vector<std::string>* hit = &k.words;
      int how = may_meet(k.lowered) ? keyword_hit(k.lowered, raw_lower_) : 0;
      if (how < 2 && !k.folded.empty() && may_meet(k.folded, k.arabic)) {
        const int folded = keyword_hit(k.folded, raw_lower_, k.arabic);
        if (folded > how) {
          how = folded;
          hit = &k.folded_words;
        }
      }
      if (how == 0) continue;
      const bool bent = how == 1;
      if (!bent)
        for (const std::string& w : *hit)
          if (std::none_of(hit_words_.begin(), hit_words_.end(),
                           [&](const std::string* h) { return *h == w; }))
            hit_words_.push_back(&w);
      if (!hit_kw_ || hit->size() > kw_words_ ||
          (hit->size() == kw_words_ && longest_bent_ && !bent)) {
        kw_words_ = hit->size();
        longest_bent_ = bent;
        longest_ = *hit;
      }
      hit_kw_ = true;
    }
  }
  const std::vector<std::uint32_t>& matched() const { return matched_; }
  std::size_t q_size() const { return q_size_; }
  bool hit_kw() const { return hit_kw_; }
  std::size_t kw_words() const { return kw_words_; }
  bool longest_bent() const { return longest_bent_; }
  const std::vector<std::string>& longest_hit() const { return longest_; }
  std::size_t hit_words() const { return hit_words_.size(); }
  const std::vector<const std::string*>& hit_word_list() const { return hit_words_; }
  std::string_view text(std::uint32_t id) const { return ids_.word(id); }

  // Which message words are like this question word (message word first), one
  // flag per message word. Only the few words of the leading candidates get here,
  // so the word is prepared again rather than kept for every word.
  const std::vector<char>& liked_by(std::uint32_t id) const {
    if (liked_.size() < ids_.size()) liked_.resize(ids_.size());
    std::vector<char>& liked = liked_[id];
    if (liked.empty() && !words_.empty()) {
      const LikeWord qw = like_word(ids_.word(id));
      for (const LikeWord& w : words_) liked.push_back(word_like(w, qw) ? 1 : 0);
    }
    return liked;
  }
  std::size_t word_count() const { return words_.size(); }

 private:
  enum class Kind : std::uint8_t { kNotContent, kContent, kAlike };

  static std::size_t pair_of(char a, char b) {
    return static_cast<std::size_t>(static_cast<unsigned char>(a)) << 8 |
           static_cast<unsigned char>(b);
  }
  // Whether keyword_hit can find `k` at all (a keyword of one byte is always tried).
  bool may_meet(std::string_view k, bool arabic = false) const {
    return k.size() < 2 || starts_[pair_of(k[0], k[1])] || (arabic && joined_[pair_of(k[0], k[1])]);
  }

  // What a new question word is (kept in its note).
  Kind add(std::string_view x) {
    if (is_stop_word(x) || all_ascii_digits(x)) return Kind::kNotContent;
    prepared_ = like_word(x);
    const bool alike = std::any_of(words_.begin(), words_.end(),
                                   [&](const LikeWord& w) { return word_like(prepared_, w); });
    return alike ? Kind::kAlike : Kind::kContent;
  }

  const std::vector<LikeWord>& words_;
  std::string_view raw_lower_;
  WordIds ids_;                                   // notes: the Kind
  LikeWord prepared_;                             // scratch of add()
  mutable std::vector<std::vector<char>> liked_;  // per word number, when asked for
  std::vector<std::uint32_t> matched_;
  std::size_t q_size_ = 0;
  bool hit_kw_ = false;
  std::size_t kw_words_ = 0;          // words of the longest keyword hit
  bool longest_bent_ = false;         // that hit met only with an ending
  std::vector<std::string> longest_;  // that keyword's words
  // Distinct words of the hits met as written, in read_keywords' lists (valid
  // through one scan; only their count is kept).
  std::vector<const std::string*> hit_words_;
  std::bitset<1 << 16> starts_;  // the byte pairs that begin a place a keyword may meet
  std::bitset<1 << 16> joined_;  // those after a joined Arabic letter
};

std::vector<LikeWord> prepare(const std::vector<std::string>& words) {
  std::vector<LikeWord> out;
  out.reserve(words.size());
  for (const auto& w : words) out.push_back(like_word(w));
  return out;
}

const std::vector<LikeWord>& complaint_cues() {
  static const std::vector<LikeWord>& cues = *new std::vector<LikeWord>([] {
    std::vector<LikeWord> v;
    for (std::string_view c : COMPLAINT_CUE_WORDS) v.push_back(like_word(c));
    return v;
  }());  // never destroyed: detached workers may read it while the process exits
  return cues;
}

// The matcher's Latin form of every word of the tables.
template <class... Tables>
WordIds latin_words(const Tables&... tables) {
  std::vector<std::string> all;
  auto add = [&](const auto& table) {
    for (std::string_view w : table)
      for (std::string& n : norm_words(w)) all.push_back(std::move(n));
  };
  (add(tables), ...);
  return WordIds::of(all);
}

// One of the message's words is one of `marks`.
bool names_one_of(const std::vector<std::string>& all, const WordIds& marks) {
  return std::any_of(all.begin(), all.end(),
                     [&](const std::string& w) { return marks.contains(w); });
}

const WordIds& complaint_words() {
  static const WordIds& w =
      *new WordIds(latin_words(COMPLAINT_CUE_WORDS, COMPLAINT_WORDS));  // never destroyed
  return w;
}

const WordIds& call_off_asked_words() {
  static const WordIds& w = *new WordIds(latin_words(CALL_OFF_ASKED_WORDS));  // never destroyed
  return w;
}

const WordIds& cancel_words() {
  static const WordIds& w = *new WordIds(latin_words(CANCEL_WORDS));  // never destroyed
  return w;
}

const WordIds& wrong_words() {
  static const WordIds& w = *new WordIds(latin_words(WRONG_WORDS));  // never destroyed
  return w;
}

const WordIds& menu_ask_words() {
  static const WordIds& w = *new WordIds(latin_words(MENU_ASK_WORDS));  // never destroyed
  return w;
}

const WordIds& menu_name_words() {
  static const WordIds& w = *new WordIds(latin_words(MENU_NAME_WORDS));  // never destroyed
  return w;
}

const WordIds& menu_ask_fillers() {
  static const WordIds& w = *new WordIds(latin_words(MENU_ASK_FILLERS));  // never destroyed
  return w;
}

const WordIds& not_words() {
  static const WordIds& w = *new WordIds(latin_words(NOT_WORDS));  // never destroyed
  return w;
}

// Words of a number told as given or found, of how, of the ways to order and
// of a phone number: several readings ask each of them.
const WordIds& number_given_words() {
  static const WordIds& w = *new WordIds(latin_words(NUMBER_GIVEN_WORDS));  // never destroyed
  return w;
}

const WordIds& how_words() {
  static const WordIds& w = *new WordIds(latin_words(HOW_WORDS));  // never destroyed
  return w;
}

const WordIds& order_way_words() {
  static const WordIds& w = *new WordIds(latin_words(ORDER_WAY_WORDS));  // never destroyed
  return w;
}

const WordIds& phone_number_words() {
  static const WordIds& w = *new WordIds(latin_words(PHONE_NUMBER_WORDS));  // never destroyed
  return w;
}

const WordIds& hour_words() {
  static const WordIds& w = *new WordIds(latin_words(HOUR_WORDS));  // never destroyed
  return w;
}

const WordIds& call_words() {
  static const WordIds& w = *new WordIds(latin_words(CALL_WORDS));  // never destroyed
  return w;
}

const WordIds& payment_names() {
  static const WordIds& w = *new WordIds(latin_words(PAYMENT_NAMES));  // never destroyed
  return w;
}

const WordIds& if_words() {
  static const WordIds& w = *new WordIds(latin_words(IF_WORDS));  // never destroyed
  return w;
}

const WordIds& when_asked_words() {
  static const WordIds& w = *new WordIds(latin_words(WHEN_ASKED_WORDS));  // never destroyed
  return w;
}

const WordIds& order_wish_words() {
  static const WordIds& w = *new WordIds(latin_words(ORDER_WISH_WORDS));  // never destroyed
  return w;
}

const WordIds& price_ask_words() {
  static const WordIds& w = *new WordIds(latin_words(PRICE_ASK_WORDS));  // never destroyed
  return w;
}

const WordIds& delivery_words() {
  static const WordIds& words = *new WordIds(latin_words(std::array<std::string_view, 6>{
      "delivery", "deliver", "التوصيل", "توصيل", "ڈیلیوری", "डिलीवरी"}));  // never destroyed
  return words;
}

const WordIds& how_many_words() {
  static const WordIds& w = *new WordIds(latin_words(HOW_MANY_WORDS));  // never destroyed
  return w;
}

const WordIds& time_unit_words() {
  static const WordIds& words = *new WordIds(latin_words(TIME_UNIT_WORDS));  // never destroyed
  return words;
}

const WordIds& hire_words() {
  static const WordIds& w = *new WordIds(latin_words(HIRE_WORDS));  // never destroyed
  return w;
}

const WordIds& cash_words() {
  static const WordIds& w = *new WordIds(latin_words(CASH_WORDS));  // never destroyed
  return w;
}

const WordIds& someone_words() {
  static const WordIds& w = *new WordIds(latin_words(SOMEONE_WORDS));  // never destroyed
  return w;
}

// Words of opening or closing, of paying, of "only", of a coming (stems and
// future endings) and the "to" of "if ... then": several readings ask each.
const WordIds& opening_words() {
  static const WordIds& w = *new WordIds(latin_words(OPENING_WORDS));  // never destroyed
  return w;
}

const WordIds& pay_words() {
  static const WordIds& w = *new WordIds(latin_words(PAY_WORDS));  // never destroyed
  return w;
}

// An account's details: "IBAN", "account number", "رقم الحساب".
const WordIds& bank_detail_words() {
  static const WordIds& w = *new WordIds(latin_words(BANK_DETAIL_WORDS));  // never destroyed
  return w;
}

const WordIds& only_words() {
  static const WordIds& w = *new WordIds(latin_words(ONLY_WORDS));  // never destroyed
  return w;
}

const WordIds& arrival_stem_words() {
  static const WordIds& w = *new WordIds(latin_words(ARRIVAL_STEM_WORDS));  // never destroyed
  return w;
}

const WordIds& future_ending_words() {
  static const WordIds& w = *new WordIds(latin_words(FUTURE_ENDING_WORDS));  // never destroyed
  return w;
}

// "Also", "too": "bhi", "भी", "بھی".
const WordIds& also_words() {
  static const WordIds& w = *new WordIds(
      latin_words(std::array<std::string_view, 4>{"bhi", "bhe", "भी", "بھی"}));  // never destroyed
  return w;
}

// The "to" of "if … then": "agar … to".
constexpr std::array<std::string_view, 4> kThenWords{"to", "tou", "تو", "तो"};
const WordIds& then_words() {
  static const WordIds& w = *new WordIds(latin_words(kThenWords));  // never destroyed
  return w;
}

// How many words from `i` on make one of `marks`: 1, 2 for a name split in two
// ("نیا پے", "easy paisa") but for "phone pe", as often "on the phone" as the
// wallet, or 0.
std::size_t marked_at(const std::vector<std::string>& words, std::size_t i, const WordIds& marks) {
  // The name whole first: "ایزی" is one alone, "ایزی پیسہ" the same two.
  if (i + 1 < words.size() && words[i] != "phone" && words[i] != "fon" &&
      marks.contains(words[i] + words[i + 1]))
    return 2;
  return marks.contains(words[i]) ? 1 : 0;
}

// One of `marks` stands up to `before` words before word i or `after` words
// after it.
bool marked_within(const std::vector<std::string>& all, std::size_t i, const WordIds& marks,
                   std::size_t before, std::size_t after) {
  const std::size_t from = i >= before ? i - before : 0, to = std::min(all.size(), i + after + 1);
  for (std::size_t j = from; j < to; ++j)
    if (j != i && marks.contains(all[j])) return true;
  return false;
}

// A word of having paid up to three words before the name at `i` (of `named`
// words) or five after it, an "also" or a span not counted ("paid by JazzCash",
// "EasyPaisa se payment kar di", "ودفعت بـ Apple Pay", "ایزی پیسہ سے پیسے
// بھی بھیج دیے"); "di" counts only after "kar" or "bhej", being as often
// "of".
bool paid_beside(const std::vector<std::string>& all, std::size_t i, std::size_t named) {
  static const WordIds& paid = *new WordIds(latin_words(PAID_WORDS));  // never destroyed
  const WordIds& also = also_words();
  // "GPay se ek ghanta pehle payment kar di": the span told is not counted.
  static const WordIds& span = *new WordIds(latin_words(
      TIME_UNIT_WORDS,
      std::array<std::string_view, 7>{"ek", "ایک", "एक", "pehle", "پہلے", "पहले", "ago"}));
  static const WordIds& done = *new WordIds(latin_words(
      std::array<std::string_view, 8>{"di", "diya", "dia", "दी", "दिया", "دی", "دیا", "دیدی"}));
  static const WordIds& kar = *new WordIds(
      latin_words(std::array<std::string_view, 7>{"kar", "kr", "कर", "کر", "bhej", "بھیج", "भेज"}));
  // "لو دفعت بـ urpay", "agar bheje to": paying as a condition is to come.
  const WordIds& when_if = if_words();
  // "bhejega", "بھیجے گا": to come.
  const WordIds& will = future_ending_words();
  std::size_t reach = i + named + 5;
  for (std::size_t k = i >= 3 ? i - 3 : 0; k < all.size() && k < reach; ++k)
    if (k > i && (also.contains(all[k]) || span.contains(all[k]) || all_ascii_digits(all[k])))
      ++reach;
    else if ((k < i || k >= i + named) && !(k + 1 < all.size() && will.contains(all[k + 1])) &&
             (paid.contains(all[k]) ||
              (k >= 1 && done.contains(all[k]) && kar.contains(all[k - 1]))))
      return !marked_within(all, std::min(i, k), when_if, 3, 0);
  return false;
}

// A wallet or the bank told used already ("paid by JazzCash", "Meezan se
// 5200 bheje the", "ودفعت بـ Apple Pay").
bool tells_a_payment_made(const std::vector<std::string>& all) {
  static const WordIds& bank =
      *new WordIds(latin_words(BANK_NAME_WORDS, BANK_BRAND_WORDS));  // never destroyed
  const WordIds& names = payment_names();
  // Cash on delivery is never paid ahead ("COD band kar di thi").
  static const WordIds& cod =
      *new WordIds(latin_words(std::array<std::string_view, 2>{"cod", "सीओडी"}));
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (cod.contains(all[i])) continue;
    std::size_t named = marked_at(all, i, names);
    if (!named && bank.contains(all[i])) named = 1;
    if (named && paid_beside(all, i, named)) return true;
  }
  return false;
}

// A wallet or payment app named aside: said not to be had or used ("JazzCash
// nahi hai mere paas", "UPI नहीं चल रहा", "I don't use JazzCash"), named as
// the condition of another question ("agar jazzcash se abhi pay kar dun to aaj
// dispatch kar doge?"), or as the only other way beside cash ("cash on
// delivery hai ya sirf jazzcash?"). A word of no or of not working ("UPI
// server down hai") up to four words after the name, "don't use" / "don't
// have" just before it, an "if" up to three words before it, or "or only"
// just before it; a no further ahead ("card nahi chal raha, jazzcash se?") is
// about something else.
bool pays_cash(const std::vector<std::string>& all);

bool names_a_payment_aside(const std::vector<std::string>& all) {
  const WordIds& when_if = if_words();
  // "or only" before the name: cash is asked, the wallet only its
  // alternative; "mere paas sirf JazzCash hai" tells what is had.
  const WordIds& only = only_words();
  static const WordIds& either = *new WordIds(latin_words(EITHER_WORDS));
  static const WordIds& no = *new WordIds(latin_words(std::array<std::string_view, 17>{
      "nahi", "nahin", "nai", "نہیں", "नहीं", "नही", "not", "down", "डाउन", "ڈاؤن", "kharab", "خراب",
      "खराब", "معطل", "عطلان", "خربان", "واقف"}));
  static const WordIds& dont = *new WordIds(
      latin_words(std::array<std::string_view, 4>{"dont", "don't", "doesnt", "doesn't"}));
  static const WordIds& use =
      *new WordIds(latin_words(std::array<std::string_view, 3>{"use", "have", "got"}));
  const WordIds& names = payment_names();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::size_t named = marked_at(all, i, names);
    if (!named) continue;
    if (i >= 2 && use.contains(all[i - 1]) && dont.contains(all[i - 2])) return true;
    if (marked_within(all, i, when_if, 3, 0)) return true;
    if (i >= 2 && only.contains(all[i - 1]) && either.contains(all[i - 2]) && pays_cash(all))
      return true;
    const std::size_t from = i + named;
    for (std::size_t k = from; k < all.size() && k < from + 4; ++k)
      if (no.contains(all[k])) return true;
  }
  return false;
}

// Paying asked at the handover ("paise delivery ke time pe dun?", "الدفع
// يكون وقت التوصيل؟", "pay at the time of delivery"): a word of paying or of
// cash, and a word of the delivery with a word of its time just before it or
// after it ("delivery pe", "delivery ke waqt", "time of delivery"). Not paying in
// advance, nor by a wallet or bank named, nor a charge, a sum or more paid
// then, nor what or whether anything is paid, nor paying for the delivery
// itself ("delivery ke kitne paise", "do I pay anything at delivery", "pay for
// delivery at the door"): the delivery's own charge.
bool pays_at_handover(const std::vector<std::string>& all) {
  static const WordIds& pay =
      *new WordIds(latin_words(PAY_WORDS, CASH_WORDS,
                               std::array<std::string_view, 6>{"فلوس", "الفلوس", "money", "paisa",
                                                               "پیسہ", "पैसा"}));  // never destroyed
  static const WordIds& advance = *new WordIds(
      latin_words(std::array<std::string_view, 4>{"advance", "ایڈوانس", "एडवांस", "مقدم"}));
  static const WordIds& handover = *new WordIds(latin_words(HANDOVER_WORDS));
  static const WordIds& at = *new WordIds(latin_words(AT_HANDOVER_WORDS));
  static const WordIds& of =
      *new WordIds(latin_words(std::array<std::string_view, 4>{"ke", "کے", "के", "of"}));
  static const WordIds& sum_or_charge = *new WordIds(
      latin_words(CHARGE_WORDS, EXTRA_WORDS, MORE_DUE_WORDS,
                  std::array<std::string_view, 21>{
                      "fee",       "fees", "amount",   "separately", "alag",   "رسوم", "free",
                      "muft",      "مفت",  "मुफ्त",      "مجاني",      "مجانا",  "فري",  "anything",
                      "something", "what", "included", "include",    "shamil", "شامل", "kuch"}));
  static const WordIds& for_it = *new WordIds(
      latin_words(std::array<std::string_view, 5>{"for", "liye", "لیے", "लिए", "للتوصيل"}));
  static const WordIds& money = *new WordIds(latin_words(std::array<std::string_view, 9>{
      "paise", "paisay", "pese", "پیسے", "पैसे", "فلوس", "الفلوس", "money", "رسوم"}));
  // "باي" is a wallet's ("أبل باي", "بأبل باي"), whatever stands before it.
  static const WordIds& wallet_pay =
      *new WordIds(latin_words(std::array<std::string_view, 1>{"باي"}));
  if (!names_one_of(all, pay) || names_one_of(all, advance) || names_one_of(all, sum_or_charge) ||
      names_one_of(all, wallet_pay))
    return false;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (marked_at(all, i, payment_names())) return false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!handover.contains(all[i])) continue;
    if (marked_within(all, i, money, 0, 3) || (i > 0 && for_it.contains(all[i - 1])) ||
        marked_within(all, i, for_it, 0, 2))
      return false;
    const bool before = i > 0 && at.contains(all[i - 1]);
    const bool of_before = i > 1 && of.contains(all[i - 1]) && at.contains(all[i - 2]);
    const bool after = i + 1 < all.size() && at.contains(all[i + 1]);
    const bool of_after = i + 2 < all.size() && of.contains(all[i + 1]) && at.contains(all[i + 2]);
    if (before || of_before || after || of_after) return true;
  }
  return false;
}

// A payment named as the condition of the order's dispatch on a day: "If I
// pay by JazzCash now, will you dispatch today?", "إذا دفعت بـ STC Pay الحين
// ترسلونه اليوم؟". An "if" before the payment's name, a word of dispatch after
// it.
bool pays_for_a_dispatch(const std::vector<std::string>& all) {
  const WordIds& when_if = if_words();
  static const WordIds& dispatch = *new WordIds(latin_words(DISPATCH_WORDS));  // never destroyed
  static const WordIds& day = *new WordIds(latin_words(DISPATCH_DAY_WORDS));
  if (!names_one_of(all, day)) return false;
  bool after_if = false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    after_if = after_if || when_if.contains(all[i]);
    const std::size_t named = after_if ? marked_at(all, i, payment_names()) : 0;
    if (named && std::any_of(all.begin() + static_cast<std::ptrdiff_t>(i + named), all.end(),
                             [&](const std::string& w) { return dispatch.contains(w); }))
      return true;
  }
  return false;
}

// The message asks whether something can be sent somewhere: a verb of sending
// asked with can or will ("lahore bhej sakte ho", "do u send to other cities"),
// not sent by chat or bank, not asked when, and not the customer's own sending
// ("can I send the list", "screenshot bhej kar order", "RTGS se bhej sakte").
bool asks_to_send(const std::vector<std::string>& all) {
  static const WordIds& verbs = *new WordIds(latin_words(SEND_VERBS));  // never destroyed
  static const WordIds& ask = *new WordIds(latin_words(SEND_ASK_WORDS));
  static const WordIds& by_chat = *new WordIds(latin_words(SENT_BY_CHAT_WORDS));
  static const WordIds& when = *new WordIds(latin_words(SEND_WHEN_WORDS));
  static const WordIds& having = *new WordIds(
      latin_words(std::array<std::string_view, 8>{"kar", "kr", "ke", "کر", "کے", "कर", "के", "by"}));
  static const WordIds& through =
      *new WordIds(latin_words(std::array<std::string_view, 4>{"se", "سے", "से", "via"}));
  bool verb = false, asked = false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string& w = all[i];
    if (by_chat.contains(w) || when.contains(w) || menu_ask_words().contains(w)) return false;
    if (verbs.contains(w)) {
      if ((i + 1 < all.size() && having.contains(all[i + 1])) ||
          (i > 0 && through.contains(all[i - 1])) || (i > 0 && all[i - 1] == "i") ||
          (i > 1 && all[i - 2] == "i"))
        return false;
      verb = true;
    }
    asked = asked || ask.contains(w) ||
            ((w == "do" || w == "does") && i + 1 < all.size() &&
             (all[i + 1] == "you" || all[i + 1] == "u" || all[i + 1] == "ya"));
  }
  return verb && asked;
}

// The hour asked, as "kitne baje", "کس وقت" or "what time": beside a verb of
// the goods coming it asks when they come, not when the shop opens.
bool asks_which_hour(std::string_view before, std::string_view w) {
  static const WordIds& which =
      *new WordIds(latin_words(HOW_MANY_WORDS, WHICH_HOUR_WORDS));  // never destroyed
  static const WordIds& hour = *new WordIds(latin_words(HOUR_WORDS, HOUR_ASKED_WORDS));
  static const WordIds& which_ar = *new WordIds(latin_words(WHICH_HOUR_ARABIC_WORDS));
  static const WordIds& hour_ar = *new WordIds(latin_words(HOUR_ARABIC_WORDS));
  return (which.contains(before) && hour.contains(w)) ||
         (which_ar.contains(before) && hour_ar.contains(w)) ||
         (hour_ar.contains(before) && which_ar.contains(w));
}

// Word i closes a deadline: "before", "se pehle", an hour or a day before
// "tak" ("5 baje tak", "kal subah tak"); with `coming_only`, a when before
// "tak" too ("kab tak"), or the hour asked ("kitne baje", "الساعة كم").
bool deadline_at(const std::vector<std::string>& all, std::size_t i, bool coming_only) {
  static const WordIds& before = *new WordIds(latin_words(BEFORE_WORDS));  // never destroyed
  static const WordIds& pehle = *new WordIds(latin_words(PEHLE_WORDS));
  // "us se pehle", "uske pehle", "उससे पहले".
  static const WordIds& se = *new WordIds(
      latin_words(SE_WORDS, std::array<std::string_view, 9>{"usse", "isse", "uske", "iske", "उससे",
                                                            "इससे", "उसके", "इसके", "اسکے"}));
  const WordIds& hour = hour_words();
  static const WordIds& tak = *new WordIds(latin_words(TAK_WORDS));
  static const WordIds& day = *new WordIds(latin_words(
      DAY_PART_WORDS, std::array<std::string_view, 5>{"kal", "کل", "कल", "صبح", "شام"}));
  // "before I order", "before ordering": the customer's own act.
  static const WordIds& own = *new WordIds(latin_words(std::array<std::string_view, 7>{
      "i", "we", "ordering", "paying", "booking", "placing", "confirming"}));
  if (before.contains(all[i]) && i + 1 < all.size() && own.contains(all[i + 1])) return false;
  // "ordered from you before, can you deliver": before as once, not a deadline,
  // where another thought starts after it ("طلبت منكم قبل تقدرون").
  static const WordIds& once_at = *new WordIds(latin_words(
      std::array<std::string_view, 14>{"you", "u", "here", "ordered", "bought", "tried", "used",
                                       "once", "twice", "times", "منكم", "عندكم", "منك", "عندك"}));
  static const WordIds& next_thought = *new WordIds(latin_words(std::array<std::string_view, 26>{
      "through", "thru", "can", "could", "will",   "would", "and",  "but", "so",
      "also",    "too",  "lol", "pls",   "please", "do",    "does", "is",  "are",
      "they",    "my",   "now", "never", "تقدرون", "تقدر",  "ممكن", "هل"}));
  if (before.contains(all[i]) && i > 0 && once_at.contains(all[i - 1]) &&
      (i + 1 == all.size() || next_thought.contains(all[i + 1])))
    return false;
  if (coming_only && i > 0 && asks_which_hour(all[i - 1], all[i])) return true;
  return before.contains(all[i]) || (i > 0 && pehle.contains(all[i]) && se.contains(all[i - 1])) ||
         (i > 0 && tak.contains(all[i]) &&
          (hour.contains(all[i - 1]) || day.contains(all[i - 1]) ||
           (coming_only && when_asked_words().contains(all[i - 1]))));
}

// Words of a home or a workplace: "ghar", "flat", "البيت", "office".
const WordIds& home_words() {
  static const WordIds& w = *new WordIds(latin_words(
      std::array<std::string_view, 23>{"ghar",    "گھر",      "घर",     "home",   "house",
                                       "flat",    "office",   "hostel", "البيت",  "بيتي",
                                       "للبيت",   "بيت",      "المكتب", "للمكتب", "بالبيت",
                                       "فالدار",  "للدار",    "بالدار", "المنزل", "للمنزل",
                                       "بالمنزل", "المنزلية", "المنزلي"}));  // never destroyed
  return w;
}

// A home or a workplace named.
bool names_a_home(const std::vector<std::string>& words) {
  return names_one_of(words, home_words());
}

// A word of `asked` beyond the keyword hit `hit` that may name where to: not
// a small word, a verb of sending or arriving, nor a word of when or haste
// ("Do you deliver to Al Nahda?" names one; "itni jaldi pohncha doge?" none).
bool names_a_place_beside(const std::vector<std::string>& asked,
                          const std::vector<std::string>& hit) {
  static const WordIds& not_a_place = *new WordIds(latin_words(  // never destroyed
      SEND_VERBS, SEND_ASK_WORDS, ARRIVAL_WORDS, SEND_WHEN_WORDS, DELIVERY_WHEN_WORDS, PEHLE_WORDS,
      std::array<std::string_view, 30>{
          "itni",      "itna",   "itne",    "इतनी",    "इतना",    "اتنی",  "اتنا",   "early",
          "earlier",   "fast",   "asap",    "urgent",  "express", "quick", "jaldi",  "एक्सप्रेस",
          "ایکسپریس",  "اكسبرس", "إكسبريس", "اكسبريس", "same",    "next",  "option", "possible",
          "available", "ऑप्शन",   "آپشن",    "अर्जेंट",    "ارجنٹ",   "مستعجل"}));
  // A home or a workplace names where even inside the keyword ("ghar pe bhej").
  return names_a_home(asked) || std::any_of(asked.begin(), asked.end(), [&](const std::string& w) {
           return !is_stop_word(w) && !not_a_place.contains(w) &&
                  std::find(hit.begin(), hit.end(), w) == hit.end();
         });
}

// A deadline beside a verb of arriving or sending: "will the suits arrive before
// Eid", "Eid se pehle aa jayen ge?", "تقدرون توصلونه قبلها؟", "5 baje tak mil
// jayega?". With `coming_only`, a when before "tak" names one too ("kab tak
// pohanchega"), but only a verb of the goods coming counts: "kab tak order
// bhej sakte hain" asks till when orders are taken.
bool asks_by_a_deadline(const std::vector<std::string>& all, bool coming_only) {
  static const WordIds& come = *new WordIds(latin_words(ARRIVAL_WORDS));  // never destroyed
  static const WordIds& send = *new WordIds(latin_words(SEND_VERBS));
  const WordIds& pay = pay_words();
  const WordIds& opening = opening_words();
  // "kab tak milenge", "कब तक कोई मिलेगा" ask till when the shop is there: a
  // verb that may be of people, or someone named, brings no goods beside a when.
  static const WordIds& of_people = *new WordIds(latin_words(
      std::array<std::string_view, 5>{"milenge", "jayenge", "jaenge", "jayen", "जाएँगे"}));
  const WordIds& someone = someone_words();
  // "kitne baje aaun ke aap mil jayen": the customer's own coming asks the hours.
  static const WordIds& i_come = *new WordIds(latin_words(
      std::array<std::string_view, 12>{"aaun", "aaon", "aaoon", "aaoun", "آؤں", "आऊं", "आऊँ",
                                       "pohanchun", "pohnchun", "پہنچوں", "पहुँचूँ", "पहुंचूं"}));
  if (coming_only && (names_one_of(all, someone) || names_one_of(all, i_come))) return false;
  // Got, given or come, with can: "10 بجے تک مل سکتا ہے؟", "8 बजे से पहले दे सकते
  // हो?", "kitne baje tak aa sakta hai"; "mil sakte" is as often meeting people,
  // "aa sakta hoon" the customer coming.
  static const WordIds& got = *new WordIds(latin_words(std::array<std::string_view, 11>{
      "mil", "مل", "मिल", "aa", "آ", "आ", "pohanch", "pahunch", "पहुँच", "पहुंच", "پہنچ"}));
  static const WordIds& i_am = *new WordIds(latin_words(I_AM_WORDS));
  static const WordIds& given =
      *new WordIds(latin_words(std::array<std::string_view, 3>{"de", "دے", "दे"}));
  static const WordIds& can_it = *new WordIds(latin_words(
      std::array<std::string_view, 6>{"sakta", "sakti", "سکتا", "سکتی", "सकता", "सकती"}));
  static const WordIds& can_you =
      *new WordIds(latin_words(std::array<std::string_view, 3>{"sakte", "سکتے", "सकते"}));
  // The future written apart: "aaye ga", "پہنچیں گے", "पहुँचें गे".
  const WordIds& coming_stem = arrival_stem_words();
  const WordIds& will = future_ending_words();
  // "aa jata hai", "पहुँच जाती है": the goods' coming as a habit.
  static const WordIds& goes = *new WordIds(latin_words(std::array<std::string_view, 8>{
      "jata", "jati", "jaata", "jaati", "जाता", "जाती", "جاتا", "جاتی"}));
  // A closing told as a habit of something else ("gate 10 baje band hota hai").
  static const WordIds& habit = *new WordIds(latin_words(HABIT_WORDS));
  // Sent as soon as can be: "jaldi se jaldi kab tak bhej sakte ho".
  static const WordIds& haste =
      *new WordIds(latin_words(std::array<std::string_view, 4>{"jaldi", "جلدی", "जल्दी", "jldi"}));
  static const WordIds& se = *new WordIds(latin_words(SE_WORDS));
  // The shop's sending asked as will, not can ("kab tak bhejoge", "بھیجو گے",
  // "भेज दोगे"): the goods coming, where "kab tak bhej sakte" asks the hours.
  static const WordIds& will_send = *new WordIds(latin_words(WILL_SEND_WORDS));
  static const WordIds& send_stem = *new WordIds(latin_words(SEND_VERBS, SEND_STEM_WORDS));
  static const WordIds& will_of_sending = *new WordIds(latin_words(WILL_OF_SENDING_WORDS));
  auto will_be_sent = [&](std::size_t i) {
    if (will_send.contains(all[i])) return true;
    if (!send_stem.contains(all[i])) return false;
    for (std::size_t j = i + 1; j < all.size() && j <= i + 2; ++j)
      if (will_of_sending.contains(all[j])) return true;
    return false;
  };
  bool soonest = false;
  for (std::size_t i = 0; i + 2 < all.size(); ++i)
    soonest = soonest ||
              (haste.contains(all[i]) && se.contains(all[i + 1]) && haste.contains(all[i + 2]));
  bool deadline = false, arrives = false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (pay.contains(all[i])) return false;
    if (opening.contains(all[i]) && !(i + 1 < all.size() && habit.contains(all[i + 1])))
      return false;
    deadline = deadline || deadline_at(all, i, coming_only);
    // The customer's own sending ("before I send") brings nothing.
    arrives =
        arrives || (come.contains(all[i]) && !(coming_only && of_people.contains(all[i]))) ||
        ((!coming_only || soonest) && send.contains(all[i]) && !(i > 0 && all[i - 1] == "i")) ||
        will_be_sent(i) ||
        (i + 1 < all.size() && got.contains(all[i]) && all[i] != "mil" && all[i] != "مل" &&
         all[i] != "मिल" && goes.contains(all[i + 1])) ||
        (i + 1 < all.size() && coming_stem.contains(all[i]) && will.contains(all[i + 1])) ||
        (i + 1 < all.size() && can_it.contains(all[i + 1]) &&
         (got.contains(all[i]) || given.contains(all[i])) &&
         !(i + 2 < all.size() && i_am.contains(all[i + 2]))) ||
        (i + 1 < all.size() && given.contains(all[i]) && can_you.contains(all[i + 1]));
  }
  return deadline && arrives;
}

// Cash named, with no word of paying in advance, nor said not to be had where a
// wallet is named ("UPI कर दूँ? कैश नहीं है।": the wallet is asked).
bool pays_cash(const std::vector<std::string>& all) {
  const WordIds& pay = cash_words();
  static const WordIds& first = *new WordIds(latin_words(
      std::array<std::string_view, 6>{"advance", "ایڈوانس", "एडवांस", "مقدم", "مسبق", "pehle"}));
  bool pays = false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (first.contains(all[i])) return false;
    if (!pay.contains(all[i])) continue;
    if (marked_within(all, i, not_words(), 2, 2) && names_one_of(all, payment_names()))
      return false;
    pays = true;
  }
  return pays;
}

// A phone number asked for: a word of number that is no order's, place's or
// bill's ("order number 1209", "ghar number", "رقم الطلب"), stands before no
// figure and is not told as given or found ("بنت عمي عطتني رقمكم", "dost ne
// number diya"): that is how the customer came. Returns that word as written,
// or "".
std::string_view asks_a_phone_number(const std::vector<std::string>& all) {
  const WordIds& number = phone_number_words();
  static const WordIds& of_other = *new WordIds(latin_words(NUMBERED_THINGS));
  const WordIds& given = number_given_words();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (number.contains(all[i]) && !(i > 0 && of_other.contains(all[i - 1])) &&
        !(i + 1 < all.size() && (all_ascii_digits(all[i + 1]) || of_other.contains(all[i + 1]))) &&
        !marked_within(all, i, given, 3, 2))
      return all[i];
  return {};
}

// What the shop needs of the customer is asked: "kya chahiye", "what do you
// need" (a word of need up to three words after a word of what or you).
bool asks_what_is_needed(const std::vector<std::string>& all) {
  static const WordIds& needed = *new WordIds(latin_words(NEEDED_WORDS));  // never destroyed
  static const WordIds& what = *new WordIds(latin_words(std::array<std::string_view, 18>{
      "kya", "kia", "what", "you", "aapko", "apko", "کیا", "آپ", "क्या", "आपको", "ايش", "إيش", "وش",
      "شو", "شنو", "ماذا", "ايه", "إيه"}));
  for (std::size_t i = 0; i < all.size(); ++i)
    if (needed.contains(all[i]) && marked_within(all, i, what, 3, 0)) return true;
  return false;
}

// The customer offers what the shop needs of them: a first person's giving
// asked ("bhej dun?", "Do I just message you the address?") or what is needed
// asked (asks_what_is_needed).
bool offers_own_details(const std::vector<std::string>& all) {
  static const WordIds& offer = *new WordIds(latin_words(OFFER_WORDS));  // never destroyed
  static const WordIds& shall =
      *new WordIds(latin_words(std::array<std::string_view, 4>{"do", "should", "can", "shall"}));
  static const WordIds& give = *new WordIds(latin_words(
      std::array<std::string_view, 6>{"send", "message", "give", "share", "text", "write"}));
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (offer.contains(all[i])) return true;
    if (all[i] == "i" && i > 0 && shall.contains(all[i - 1]) && marked_within(all, i, give, 0, 3))
      return true;
  }
  return asks_what_is_needed(all);
}

// A unit of time beside a word of lateness: "2 hours late", "متأخر ساعة";
// or, where nothing is asked, up to three words from a word of waiting:
// "still waiting 2 hrs", "انتظرت 45 دقيقة"; or told gone by, where no how
// much is asked either: "2 ghante ho gaye order nahi aaya", "TWO HOURS AND
// STILL NO FOOD" ("ek ghanta ho gaya, hor kinna time" asks how long yet).
bool tells_how_late(const std::vector<std::string>& all, bool asked) {
  const WordIds& units = time_unit_words();
  static const WordIds& late = *new WordIds(latin_words(LATE_WORDS));  // never destroyed
  static const WordIds& waited = *new WordIds(latin_words(WAITED_WORDS));
  static const WordIds& gone_by = *new WordIds(latin_words(SPAN_GONE_WORDS));
  static const WordIds& still =
      *new WordIds(latin_words(std::array<std::string_view, 2>{"still", "passed"}));
  static const WordIds& ho =
      *new WordIds(latin_words(std::array<std::string_view, 3>{"ho", "ہو", "हो"}));
  const bool how_much = names_one_of(all, how_many_words());
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i + 1 < all.size() && ((units.contains(all[i]) && late.contains(all[i + 1])) ||
                               (late.contains(all[i]) && units.contains(all[i + 1]))))
      return true;
    if (!asked && waited.contains(all[i]) && marked_within(all, i, units, 3, 3)) return true;
    if (!asked && !how_much && units.contains(all[i]) &&
        ((i + 2 < all.size() && ho.contains(all[i + 1]) && gone_by.contains(all[i + 2])) ||
         marked_within(all, i, still, 0, 2)))
      return true;
  }
  return false;
}

// Displeasure said: a word of it, or a word of being pleased with a word of
// not up to two words around it ("not satisfied", "mutmain nahi hun", "مش
// راضي"), or manners told lacking: a word of lacking up to two words before
// ("البنت كانت قليلة أدب", "no manners at all") or of not up to three after
// ("tameez nahi thi"). Not "ما عندي ذوق" (no taste of my own to choose by).
bool tells_displeasure(const std::vector<std::string>& all) {
  static const WordIds& displeasure =
      *new WordIds(latin_words(DISPLEASURE_WORDS));  // never destroyed
  static const WordIds& pleased = *new WordIds(latin_words(PLEASED_WORDS));
  static const WordIds& manners = *new WordIds(latin_words(MANNERS_WORDS));
  static const WordIds& lacking = *new WordIds(latin_words(LACKING_WORDS));
  if (names_one_of(all, displeasure)) return true;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (pleased.contains(all[i]) && marked_within(all, i, not_words(), 2, 2)) return true;
    if (manners.contains(all[i]) &&
        (marked_within(all, i, lacking, 2, 0) || marked_within(all, i, not_words(), 0, 3)))
      return true;
  }
  return false;
}

// A refund told missing: a refund, or money up to three words from a word of
// back, with a word of not up to four words around it, and nothing said not
// wanted. What was called off is then the story ("cancel order ka refund
// nahi aaya").
bool tells_a_refund_missing(const std::vector<std::string>& all) {
  static const WordIds& refund = *new WordIds(latin_words(REFUND_WORDS));  // never destroyed
  static const WordIds& money = *new WordIds(latin_words(REFUND_MONEY_WORDS));
  static const WordIds& back = *new WordIds(latin_words(GIVEN_BACK_WORDS));
  static const WordIds& wanted = *new WordIds(latin_words(WANTED_WORDS));
  // Not "don", which "دوں" (let me give) reads as.
  static const WordIds& no = *new WordIds(latin_words(std::array<std::string_view, 20>{
      "not", "no",   "never", "didnt", "didn", "havent", "hasnt", "nahi", "nahin", "nai",
      "nhi", "نہیں", "नहीं",   "नही",   "ما",   "وما",    "مش",    "مو",   "لم",    "mesh"}));
  if (names_one_of(all, wanted)) return false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool told =
        refund.contains(all[i]) || (money.contains(all[i]) && marked_within(all, i, back, 3, 3));
    if (told && marked_within(all, i, no, 4, 4)) return true;
  }
  return false;
}

// The shop told looked for and not found ("went round twice and couldn't
// find you", "dukaan dhoond raha hoon mil hi nahi rahi", "ما لقيت المحل",
// "ढूँढा पर नहीं मिला"): a word of finding with a not up to three words
// around it, where no order nor goods are named (those not found are a
// complaint's: "order nahi mila").
bool tells_the_shop_not_found(const std::vector<std::string>& all) {
  static const WordIds& finding = *new WordIds(latin_words(  // never destroyed
      FOUND_WORDS, std::array<std::string_view, 16>{"find", "finding", "mil", "mili", "مل", "ملی",
                                                    "मिल", "मिली", "القى", "ألقى", "الاقي", "ألاقي",
                                                    "القاكم", "ألقاكم", "لقيت", "لقيناكم"}));
  static const WordIds& never = *new WordIds(latin_words(
      NOT_WORDS, std::array<std::string_view, 4>{"couldnt", "cant", "cannot", "couldn"}));
  static const WordIds& goods = *new WordIds(latin_words(ORDER_NOUN_WORDS, GOODS_WORDS));
  if (names_one_of(all, goods)) return false;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (finding.contains(all[i]) && marked_within(all, i, never, 3, 3)) return true;
  return false;
}

// Money told paid and the order or the work then told wanting ("paid by
// EasyPaisa but the order never came", "پیسے دیے مگر آرڈر نہیں ملا", "حولت من
// البنك ولسا ما في تأكيد"): a word of having paid, with money, a sum, a
// charge or a way of paying named, then a word of contrast (but, still, phir
// bhi, abhi tak, لسا) with a not, an again or a less up to five words on.
// Paying to come ("agar bheje to", "dunga") is no story of it.
bool tells_paid_yet_wanting(const std::vector<std::string>& all) {
  static const WordIds& paid = *new WordIds(latin_words(PAID_WORDS, CUT_WORDS));  // never destroyed
  // Words that tell a payment only before a word of doing ("de diye",
  // "transfer kiya", "jazzcash kar diye").
  static const WordIds& before_done = *new WordIds(latin_words(std::array<std::string_view, 15>{
      "de", "دے", "दे", "transfer", "ٹرانسفر", "ट्रांसफर", "jazzcash", "easypaisa", "upi", "payment",
      "pay", "پیمنٹ", "पेमेंट", "ادائیگی", "भुगतान"}));
  static const WordIds& money = *new WordIds(
      latin_words(MONEY_WORDS, REFUND_MONEY_WORDS, CHARGE_WORDS, BANK_NAME_WORDS, BANK_BRAND_WORDS,
                  std::array<std::string_view, 11>{"advance", "full", "rs", "rupees", "riyal",
                                                   "ريال", "aed", "₹", "روپے", "रुपये", "دينار"}));
  static const WordIds& done = *new WordIds(latin_words(std::array<std::string_view, 12>{
      "kiya", "kia", "ki", "kar", "diye", "diya", "کیا", "کی", "दिए", "किया", "की", "دیے"}));
  static const WordIds& contrast = *new WordIds(latin_words(std::array<std::string_view, 18>{
      "but", "still", "yet", "lekin", "magar", "لیکن", "مگر", "लेकिन", "मगर", "لكن", "ولكن", "لسا",
      "ولسا", "لسه", "ولسه", "لسة", "وما", "بس"}));
  static const WordIds& pairs_first = *new WordIds(latin_words(std::array<std::string_view, 10>{
      "phir", "fir", "phr", "پھر", "फिर", "abhi", "ab", "ابھی", "अभी", "अब"}));
  static const WordIds& pairs_second =
      *new WordIds(latin_words(TAK_WORDS, std::array<std::string_view, 3>{"bhi", "بھی", "भी"}));
  static const WordIds& wanting = *new WordIds(latin_words(
      NOT_WORDS, FAULT_AGAIN_WORDS, LATE_WORDS,
      std::array<std::string_view, 17>{"nothing", "only", "sirf", "صرف", "सिर्फ़", "extra", "asked",
                                       "mang", "مانگ", "माँग", "طلب", "kuch", "khud", "خود", "खुद",
                                       "myself", "بنفسي"}));
  const WordIds& names = payment_names();
  const WordIds& will = future_ending_words();
  bool named = false;
  for (const std::string& w : all) named = named || money.contains(w) || all_ascii_digits(w);
  for (std::size_t i = 0; i < all.size() && !named; ++i) named = marked_at(all, i, names) > 0;
  if (!named) return false;
  std::size_t paid_at = all.size();
  for (std::size_t i = 0; i < all.size() && paid_at == all.size(); ++i) {
    const bool is_paid = paid.contains(all[i]) || (before_done.contains(all[i]) &&
                                                   i + 1 < all.size() && done.contains(all[i + 1]));
    if (is_paid && !(i + 1 < all.size() && will.contains(all[i + 1])) &&
        !(i + 2 < all.size() && will.contains(all[i + 2])) &&
        !marked_within(all, i, if_words(), 3, 0))
      paid_at = i;
  }
  for (std::size_t i = paid_at + 1; i < all.size(); ++i) {
    const bool pair =
        i + 1 < all.size() && pairs_first.contains(all[i]) && pairs_second.contains(all[i + 1]);
    if (!pair && !contrast.contains(all[i])) continue;
    const std::size_t from = pair ? i + 2 : i + 1;
    for (std::size_t j = from; j < all.size() && j < from + 5; ++j)
      if (wanting.contains(all[j])) return true;
  }
  return false;
}

// Where asked of a branch: a word of where up to four words from one of a
// branch. Not how many ("كم فرع عندكم ووين؟"), which the branches answer.
bool asks_where_a_branch_is(const std::vector<std::string>& all) {
  static const WordIds& where = *new WordIds(latin_words(WHERE_WORDS));  // never destroyed
  static const WordIds& branch = *new WordIds(latin_words(BRANCH_WORDS));
  static const WordIds& how_many = *new WordIds(
      latin_words(HOW_MANY_WORDS, std::array<std::string_view, 4>{"many", "كم", "كام", "kam"}));
  if (names_one_of(all, how_many)) return false;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (branch.contains(all[i]) && marked_within(all, i, where, 4, 4)) return true;
  return false;
}

// A call-off asked: an Arabic word that asks one, or a word of cancelling
// not told as done ("cancel kar dein", "please cancel", "منسوخ کر دیں"; not
// "order cancel ho gaya", "aap ne cancel kiya", "you cancelled it").
bool asks_a_call_off(const std::vector<std::string>& all) {
  static const WordIds& done = *new WordIds(latin_words(CALLED_OFF_DONE_WORDS));  // never destroyed
  static const WordIds& by = *new WordIds(latin_words(CALLED_OFF_BY_WORDS));
  static const WordIds& past =
      *new WordIds(latin_words(std::array<std::string_view, 2>{"cancelled", "canceled"}));
  if (names_one_of(all, call_off_asked_words())) return true;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (cancel_words().contains(all[i]) && !past.contains(all[i]) &&
        !marked_within(all, i, done, 0, 3) && !marked_within(all, i, by, 2, 0))
      return true;
  return false;
}

// An order asked to be placed or taken here: a word of the order up to two
// words from a verb of giving or taking it. Not one taken back ("order
// wapis le lo"), nor called off or denied ("لا تاخذون الطلب"), nor a time
// asked beside it ("abhi order dun to maghrib tak aa jaye ga?").
bool asks_to_place_an_order(const std::vector<std::string>& all) {
  static const WordIds& order = *new WordIds(latin_words(ORDER_NOUN_WORDS));  // never destroyed
  static const WordIds& placing = *new WordIds(latin_words(ORDER_PLACING_WORDS));
  static const WordIds& other_ask = *new WordIds(latin_words(
      SEND_WHEN_WORDS, DELIVERY_TIME_WORDS,
      std::array<std::string_view, 6>{"wapis", "wapas", "واپس", "वापस", "back", "رجعوا"}));
  // Not every word of not: "note" and "دوں" read as "not" and "don".
  static const WordIds& no = *new WordIds(latin_words(std::array<std::string_view, 18>{
      "dont", "never", "nahi", "nahin", "nai", "nhi", "mat", "نہیں", "مت", "नहीं", "नही", "मत", "ما",
      "مش", "مو", "مب", "لم", "لا"}));
  if (names_one_of(all, cancel_words()) || names_one_of(all, call_off_asked_words()) ||
      names_one_of(all, other_ask) || names_one_of(all, no))
    return false;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (order.contains(all[i]) && marked_within(all, i, placing, 2, 2)) return true;
  return false;
}

// The way to order asked: a word of ordering up to three words from one of the
// way it goes, in a question or beside a word of or. Not beside a call-off, a
// time, a number or a payment, which the way is asked of then ("order
// whatsapp pe kiya tha, kab aayega?", "whatsapp number for orders?").
bool asks_the_way_to_order(const std::vector<std::string>& all, bool question_marked) {
  static const WordIds& ordering = *new WordIds(latin_words(ORDERING_WORDS));  // never destroyed
  const WordIds& way = order_way_words();
  static const WordIds& either = *new WordIds(latin_words(EITHER_WORDS));
  static const WordIds& other_ask = *new WordIds(latin_words(
      SEND_WHEN_WORDS, DELIVERY_TIME_WORDS, PHONE_NUMBER_WORDS, PAY_WORDS, PAYMENT_NAMES,
      CASH_WORDS,
      std::array<std::string_view, 17>{"رقم", "raqam", "ra2m", "nmra", "numero", "helpline",
                                       "hotline", "helpdesk", "bank", "transfer", "account", "بینک",
                                       "बैंक", "تحويل", "التحويل", "بنك", "حساب"}));
  if (!question_marked && !names_one_of(all, either)) return false;
  if (names_one_of(all, cancel_words()) || names_one_of(all, call_off_asked_words()) ||
      names_one_of(all, other_ask))
    return false;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (ordering.contains(all[i]) && marked_within(all, i, way, 3, 3)) return true;
  return false;
}

// What the shop is near asked: a word of nearness with a word of which up to
// three words around it. Not "which" as "what" ("kya"), nor near you, which
// is what you have ("aap ke paas kaunsi dawai hai").
bool asks_what_is_near(const std::vector<std::string>& all) {
  static const WordIds& near = *new WordIds(latin_words(NEAR_WORDS));  // never destroyed
  static const WordIds& which = *new WordIds(latin_words(
      std::array<std::string_view, 16>{"which", "kis", "kon", "kaun", "konsa", "konsi", "konse",
                                       "کس", "کون", "किस", "कौन", "أي", "اي", "ايه", "إيه", "eh"}));
  static const WordIds& you = *new WordIds(latin_words(
      std::array<std::string_view, 12>{"aap", "ap", "aapke", "apke", "tumhare", "tumhara", "tere",
                                       "آپ", "آپکے", "आप", "आपके", "तुम्हारे"}));
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!near.contains(all[i]) || marked_within(all, i, you, 2, 0)) continue;
    if (marked_within(all, i, which, 3, 3)) return true;
  }
  return false;
}

// Cash asked with a bank transfer or paying online set aside: not had or not
// wanted ("ما عندي تحويل، كاش أوكي؟", "bank account nahi hai, cash chalega?"),
// or only the other way ("كاش ولا لازم تحويل؟", "COD hai ya sirf online
// payment", "sirf online payment hai ya cash bhi?"). Cash itself denied
// ("cash nahi hai, transfer kar dun?") or named as the only other way is no
// such ask.
bool asks_cash_not_transfer(const std::vector<std::string>& all) {
  static const WordIds& cash =
      *new WordIds(latin_words(CASH_WORDS, std::array<std::string_view, 3>{"cod", "सीओडी", "كود"}));
  static const WordIds& transfer = *new WordIds(latin_words(TRANSFER_WORDS));
  static const WordIds& only_or_must = *new WordIds(latin_words(
      ONLY_WORDS, std::array<std::string_view, 5>{"must", "لازم", "zaroori", "ضروری", "ज़रूरी"}));
  static const WordIds& either = *new WordIds(latin_words(EITHER_WORDS));
  // A no stands before what it denies in English and Arabic ("don't have
  // cash", "مش عايزة أشيل كاش"), after it in Urdu and Hindi ("account nahi
  // hai"), where one before the cash is the last clause's ("अकाउंट नहीं है,
  // कैश?"). "دوں" reads as "don" and is no no; a way of paying told hard
  // ("ٹرانسفر مشکل ہے") is set aside too.
  static const WordIds& no_before = *new WordIds(latin_words(std::array<std::string_view, 17>{
      "not", "no", "never", "dont", "didnt", "doesnt", "cant", "without", "ما", "وما", "مش", "مو",
      "مب", "مافي", "ماعندي", "بدون", "بغير"}));
  static const WordIds& no_after = *new WordIds(latin_words(std::array<std::string_view, 9>{
      "nahi", "nahin", "nai", "nhi", "نہیں", "नहीं", "नही", "not", "مشکل"}));
  // "nahi to", "نہیں تو", "नहीं तो": otherwise, the cash only the fallback.
  const WordIds& otherwise = then_words();
  static const WordIds& have = *new WordIds(
      latin_words(std::array<std::string_view, 6>{"عندي", "معي", "have", "got", "paas", "پاس"}));
  const WordIds& details = bank_detail_words();
  bool cash_asked = false, aside = false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (details.contains(all[i])) return false;
    // The half of a wallet's name ("جاز کیش", "فودافون كاش") is no cash.
    if (cash.contains(all[i]) && !(i >= 1 && marked_at(all, i - 1, payment_names()) != 0)) {
      // A no before a transfer told between is the transfer's ("ما عندي
      // تحويل، كاش؟").
      for (std::size_t k = i; k > 0 && k + 3 > i; --k) {
        if (transfer.contains(all[k - 1])) break;
        if (no_before.contains(all[k - 1])) return false;
      }
      // "cash paas nahi hai"; "cash chalega ya nahi?" asks it.
      for (std::size_t k = i + 1; k < all.size() && k < i + 3; ++k)
        if (no_after.contains(all[k]) && !either.contains(all[k - 1])) return false;
      // "transfer nahi hota? sirf cash?" asks the transfer: cash is the only
      // other way.
      if (i >= 1 && only_or_must.contains(all[i - 1])) return false;
      cash_asked = true;
    }
    // A wallet is another way too ("میں ایزی پیسہ استعمال نہیں کرتا", "ما
    // أستخدم Apple Pay"), but not cash on delivery named by its own letters.
    if (!transfer.contains(all[i]) &&
        (cash.contains(all[i]) || marked_at(all, i, payment_names()) == 0))
      continue;
    // The other way only: "or only" / "or must" before it, or "only" up to
    // two words before it ("sirf aan lain") with an "or" before the cash
    // after it.
    if (i >= 2 && only_or_must.contains(all[i - 1]) && either.contains(all[i - 2])) aside = true;
    if (marked_within(all, i, only_or_must, 2, 0))
      for (std::size_t k = i + 1; k + 1 < all.size(); ++k)
        if (either.contains(all[k]) && cash.contains(all[k + 1])) aside = true;
    // Not had or not wanted, told before the cash is asked: a no just before
    // it or before a word of having ("no bank account", "ما عندي تحويل"), or
    // after it ("online payment nahi kar sakta, cash chalega?"), but not
    // asked "or not" ("transfer chalega ya nahi?").
    if (cash_asked) continue;
    if (i >= 1 && no_before.contains(all[i - 1])) aside = true;
    if (i >= 2 && no_before.contains(all[i - 2]) && have.contains(all[i - 1])) aside = true;
    // "I don't have a bank account": a word of one between.
    if (i >= 3 && no_before.contains(all[i - 3]) && have.contains(all[i - 2]) &&
        (all[i - 1] == "a" || all[i - 1] == "any" || all[i - 1] == "an"))
      aside = true;
    for (std::size_t k = i + 1; k < all.size() && k < i + 5; ++k)
      if (no_after.contains(all[k]) && !either.contains(all[k - 1]) &&
          !(k + 1 < all.size() && otherwise.contains(all[k + 1])))
        aside = true;
  }
  return cash_asked && aside;
}

// A bank named as a landmark, with no word of its details: among other
// places or facing the shop ("koi bank ya school", "Mall Road pe kis bank ke
// samne ho", "المحل جنب أي بنك؟").
bool names_a_bank_as_landmark(const std::vector<std::string>& all) {
  static const WordIds& bank =
      *new WordIds(latin_words(BANK_NAME_WORDS, std::array<std::string_view, 1>{"بنوك"}));
  static const WordIds& places = *new WordIds(latin_words(LANDMARK_WORDS, NEAR_WORDS));
  static const WordIds& details =
      *new WordIds(latin_words(BANK_DETAIL_WORDS, TRANSFER_WORDS, PAY_WORDS, CASH_WORDS));
  bool landmark = false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (details.contains(all[i]) && !bank.contains(all[i])) return false;
    if (bank.contains(all[i]) && marked_within(all, i, places, 3, 3)) landmark = true;
  }
  return landmark;
}

// A card that is printed or bought, not paid with: a wedding's, a visiting
// card, a SIM ("shadi card pe naam ghalat", "शादी के कार्ड पर", "بطاقة دعوة"),
// or one something is written on ("card pe likha hai Shop 12"), where no word
// of paying is named.
constexpr std::array<std::string_view, 10> CARD_WORDS{"card",    "cards",  "کارڈ", "कार्ड", "بطاقة",
                                                      "البطاقة", "بطاقات", "كرت",  "كروت", "كارت"};
bool names_a_card_as_a_thing(const std::vector<std::string>& all) {
  static const WordIds& before = *new WordIds(latin_words(std::array<std::string_view, 35>{
      "shadi",   "shaadi",  "wedding", "invitation", "invite",     "visiting", "business",
      "sim",     "memory",  "id",      "greeting",   "birthday",   "nikah",    "mehndi",
      "walima",  "valima",  "baraat",  "barat",      "engagement", "شادی",     "ویزٹنگ",
      "سم",      "میموری",  "دعوت",    "نکاح",       "ولیمہ",      "بارات",    "शादी",
      "विज़िटिंग", "विजिटिंग", "सिम",     "मेमोरी",      "निमंत्रण",     "बारात",    "सगाई"}));
  static const WordIds& after = *new WordIds(latin_words(
      std::array<std::string_view, 14>{"دعوة", "الدعوة", "دعوات", "عرس", "العرس", "زواج", "الزواج",
                                       "الفرح", "فرح", "ذاكرة", "الذاكرة", "سيم", "شحن", "عمل"}));
  static const WordIds& written = *new WordIds(latin_words(std::array<std::string_view, 8>{
      "likha", "likhi", "لکھا", "लिखा", "written", "printed", "مكتوب", "مكتوبة"}));
  const WordIds& paying = pay_words();
  static const WordIds& card = *new WordIds(latin_words(CARD_WORDS));
  if (names_one_of(all, paying)) return false;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (card.contains(all[i]) &&
        (marked_within(all, i, before, 2, 0) || marked_within(all, i, after, 0, 2) ||
         marked_within(all, i, written, 0, 8)))
      return true;
  return false;
}

// The bank's own app named, and no wallet ("apni bank app se pay kar doon?",
// "بینک ایپ سے پیسے بھیجنے ہیں"): the payment is a transfer.
bool names_a_bank_app(const std::vector<std::string>& all) {
  static const WordIds& bank = *new WordIds(
      latin_words(BANK_NAME_WORDS, std::array<std::string_view, 1>{"banking"}));  // never destroyed
  static const WordIds& app = *new WordIds(
      latin_words(std::array<std::string_view, 5>{"app", "ایپ", "ऐप", "एप", "application"}));
  // "تطبيق البنك": the app first.
  static const WordIds& app_of =
      *new WordIds(latin_words(std::array<std::string_view, 2>{"تطبيق", "التطبيق"}));
  bool named = false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (marked_at(all, i, payment_names()) != 0) return false;
    named =
        named || (i + 1 < all.size() && ((bank.contains(all[i]) && app.contains(all[i + 1])) ||
                                         (app_of.contains(all[i]) && bank.contains(all[i + 1]))));
  }
  return named;
}

// A call told unanswered: a word of answering or getting through with a word
// of not up to three words before it or two after ("koi phone nahi uthata",
// "your number didn't pick up", "phone nahi lag raha"), or "missed", beside
// a word of calling or of no one ("ma7ad yrd"). `by_someone`: the answering
// is told, not the line getting through.
struct UnansweredCall {
  bool told = false;
  bool by_someone = false;
};
UnansweredCall tells_an_unanswered_call(const std::vector<std::string>& all) {
  const WordIds& calling = call_words();
  static const WordIds& answering = *new WordIds(latin_words(ANSWER_WORDS));
  static const WordIds& through = *new WordIds(latin_words(THROUGH_WORDS));
  static const WordIds& not_or_no_one = *new WordIds(latin_words(NOT_WORDS, NO_ONE_WORDS));
  static const WordIds& no_one = *new WordIds(latin_words(std::array<std::string_view, 8>{
      "nobody", "noone", "محد", "ماحد", "محدش", "ومحد", "ma7ad", "m7ad"}));
  static const WordIds& missed =
      *new WordIds(latin_words(std::array<std::string_view, 1>{"missed"}));
  UnansweredCall u;
  if (!names_one_of(all, calling) && !names_one_of(all, no_one)) return u;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool person = answering.contains(all[i]);
    if (!person && !through.contains(all[i])) {
      if (missed.contains(all[i])) u.told = u.by_someone = true;
      continue;
    }
    if (marked_within(all, i, not_or_no_one, 3, 2)) {
      u.told = true;
      u.by_someone |= person;
    }
  }
  return u;
}

// Someone asked to be there at an hour, a place of the shop or when the
// customer comes, with nothing of talking, answering, a bot or a not.
bool someone_there_asked(const std::vector<std::string>& all) {
  static const WordIds& there = *new WordIds(latin_words(SOMEONE_THERE_WORDS));
  static const WordIds& when =
      *new WordIds(latin_words(SOMEONE_WHEN_WORDS, HOUR_WORDS, HOUR_ARABIC_WORDS, DAY_PART_WORDS));
  static const WordIds& talk =
      *new WordIds(latin_words(SOMEONE_TALK_WORDS, ANSWER_WORDS, CALL_WORDS));
  const WordIds& someone = someone_words();
  bool asked = false;
  for (std::size_t i = 0; i < all.size() && !asked; ++i)
    asked = someone.contains(all[i]) && marked_within(all, i, there, 2, 2);
  // An hour written with its digits: "9pm", "11am".
  auto an_hour = [&](const std::string& w) {
    return when.contains(w) || (w.size() > 2 && (w.ends_with("pm") || w.ends_with("am")) &&
                                all_ascii_digits(std::string_view(w).substr(0, w.size() - 2)));
  };
  return asked && std::any_of(all.begin(), all.end(), an_hour) && !names_one_of(all, talk) &&
         !names_one_of(all, not_words());
}

// A call asked of the shop's people, to the customer: "call me", "call
// back", "give me a call", "wapas call"; or someone of the shop up to four
// words before a call made ("can the manager call me on this number?", "koi
// mujhe wapas call kar le?", "jaldi koi phone kare", "المدير يتصل علي"). Not
// a phone or number asked for ("koi phone number hai?", "give me a phone
// number"), a call the customer is to make ("can I call the owner?", "main
// call kar sakta hoon?"), nor one told as not made ("koi call nahi karta",
// "nobody calls back"). `question_marked`: the message holds a question mark.
bool asks_a_call_back(const std::vector<std::string>& all, bool question_marked) {
  static const WordIds& calling = *new WordIds(
      latin_words(CALL_WORDS, ARABIC_CALL_VERBS,
                  std::array<std::string_view, 4>{"contact", "rabta", "رابطہ", "संपर्क"}));
  static const WordIds& call_verb = *new WordIds(latin_words(ARABIC_CALL_VERBS));
  static const WordIds& caller = *new WordIds(latin_words(CALLER_WORDS));
  static const WordIds& back = *new WordIds(latin_words(CALL_BACK_WORDS));
  const WordIds& numbers = phone_number_words();
  static const WordIds& phone_or_number = *new WordIds(latin_words(PHONE_NUMBER_WORDS, CALL_WORDS));
  static const WordIds& doing = *new WordIds(latin_words(CALL_DOING_WORDS));
  static const WordIds& i_call = *new WordIds(
      latin_words(std::array<std::string_view, 6>{"i", "main", "mai", "میں", "मैं", "हम"}));
  static const WordIds& nobody =
      *new WordIds(latin_words(std::array<std::string_view, 4>{"nobody", "noone", "محد", "ماحد"}));
  static const WordIds& title = *new WordIds(
      latin_words(std::array<std::string_view, 5>{"sahab", "sahib", "صاحب", "साहब", "ji"}));
  static const WordIds& you =
      *new WordIds(latin_words(std::array<std::string_view, 4>{"aap", "ap", "آپ", "आप"}));
  static const WordIds& to =
      *new WordIds(latin_words(std::array<std::string_view, 3>{"ko", "کو", "को"}));
  static const WordIds& i_am =
      *new WordIds(latin_words(I_AM_WORDS, std::array<std::string_view, 2>{"hoo", "sakun"}));
  // "mujhe aaj call kar lein": a call asked to the customer; "call kar ke"
  // is the customer's way of doing something else.
  static const WordIds& to_me = *new WordIds(latin_words(std::array<std::string_view, 8>{
      "mujhe", "mujhay", "mjhe", "mujhy", "مجھے", "مجھ", "मुझे", "मुझको"}));
  static const WordIds& and_then =
      *new WordIds(latin_words(std::array<std::string_view, 5>{"ke", "kay", "کے", "के", "k"}));
  // "staff mein se koi": among, not "I".
  static const WordIds& from =
      *new WordIds(latin_words(std::array<std::string_view, 3>{"se", "سے", "से"}));
  static const WordIds& this_one = *new WordIds(latin_words(
      std::array<std::string_view, 8>{"is", "isi", "iss", "this", "اس", "اسی", "इस", "इसी"}));
  static const WordIds& bidding = *new WordIds(latin_words(std::array<std::string_view, 18>{
      "karo", "kro", "dein", "dain", "dijiye", "kijiye", "करो", "दीजिए", "कीजिए", "दें", "دیں", "کرو",
      "کیجیے", "دیجیے", "please", "lo", "لو", "लो"}));
  // "karein", "lein" bid after someone is told to ("manager se kahein is
  // number pe call kar lein") or with no question mark; asked, they may be
  // the customer's ("इसी नंबर पे कॉल करें?").
  static const WordIds& bidding_told = *new WordIds(latin_words(std::array<std::string_view, 9>{
      "lein", "lain", "len", "لیں", "लें", "करें", "کریں", "karen", "karein"}));
  static const WordIds& tell_them = *new WordIds(latin_words(std::array<std::string_view, 16>{
      "kahein", "kahen", "kahain", "kaho", "kahiye", "bolo", "bolein", "کہیں", "کہو", "کہیے",
      "بولو", "कहिए", "कहें", "कहो", "बोलो", "tell"}));
  const bool bids = !question_marked || names_one_of(all, tell_them);
  static const WordIds& this_ar =
      *new WordIds(latin_words(std::array<std::string_view, 4>{"هذا", "هاد", "نفس", "ذا"}));
  // "call karo to busy aata hai": an if, told.
  static const WordIds& then =
      *new WordIds(latin_words(std::array<std::string_view, 5>{"to", "tou", "तो", "تو", "then"}));
  auto i_before = [&](std::size_t i) {
    for (std::size_t j = i >= 3 ? i - 3 : 0; j < i; ++j)
      if (i_call.contains(all[j]) && !(j + 1 < i && from.contains(all[j + 1]))) return true;
    return false;
  };
  // A call asked from the shop's side ("a call from your side", "أبي مكالمة
  // منكم"); "no call from you yet" tells one not made.
  static const WordIds& a_call =
      *new WordIds(latin_words(std::array<std::string_view, 3>{"call", "مكالمة", "اتصال"}));
  static const WordIds& from_you =
      *new WordIds(latin_words(std::array<std::string_view, 2>{"منكم", "منك"}));
  for (std::size_t i = 0; i + 1 < all.size(); ++i)
    if (a_call.contains(all[i]) && !marked_within(all, i, not_words(), 3, 0) &&
        (from_you.contains(all[i + 1]) || (i + 2 < all.size() && all[i + 1] == "from" &&
                                           (all[i + 2] == "you" || all[i + 2] == "your"))))
      return true;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!calling.contains(all[i]) || i_before(i) || marked_within(all, i, not_words(), 2, 3) ||
        marked_within(all, i, nobody, 3, 0) || marked_within(all, i, phone_or_number, 0, 2))
      continue;
    const bool me_after = i + 1 < all.size() && all[i + 1] == "me";
    const bool given = i >= 3 && all[i] == "call" && (all[i - 1] == "me" || all[i - 2] == "me") &&
                       (all[i - 2] == "give" || all[i - 3] == "give");
    if (me_after || given || marked_within(all, i, back, 1, 1)) return true;
    if (!call_verb.contains(all[i]) && !marked_within(all, i, doing, 0, 2)) continue;
    // "aap ko call kar sakta hoon?": the customer calls them.
    if (marked_within(all, i, i_am, 0, 4)) continue;
    if (marked_within(all, i, to_me, 3, 0) && !marked_within(all, i, and_then, 0, 3)) return true;
    // "is number pe call karo": this very number, the customer's own; asked as
    // a may ("call kar sakte hain?", "call kar lun?") or an if ("call karo to
    // busy hai") it is the shop's.
    if (marked_within(all, i, this_one, 4, 0) && marked_within(all, i, numbers, 3, 0) &&
        (marked_within(all, i, bidding, 0, 3) ||
         (bids && marked_within(all, i, bidding_told, 0, 3))) &&
        !marked_within(all, i, then, 0, 4) && !names_one_of(all, not_words()))
      return true;
    // "كلموني على هذا الرقم", "اتصلوا علي على نفس الرقم": the customer's own.
    if (call_verb.contains(all[i]) && marked_within(all, i, this_ar, 0, 4) &&
        marked_within(all, i, numbers, 0, 5))
      return true;
    // Up to four words before, or five past a title ("manager sahab is
    // number pe call"), the digits of a number given between counting for
    // none and adding a word for the one it is given to ("koi meri ammi ko
    // 0321-1112299 pe call kar le"); "aap ko" is whom the call is to.
    std::size_t gap = 0;
    bool digits = false;
    for (std::size_t j = i; j-- > 0 && gap < 6;) {
      if (caller.contains(all[j]) && (gap < (digits ? 5 : 4) || title.contains(all[j + 1])) &&
          !numbers.contains(all[j + 1]) && !(you.contains(all[j]) && to.contains(all[j + 1])))
        return true;
      if (all_ascii_digits(all[j]))
        digits = true;
      else
        ++gap;
    }
  }
  return false;
}

// The words of that story, which a keyword hit made of them alone only
// tells: calling, answering, not, counts of tries and the words between.
const WordIds& call_story_words() {
  static const WordIds& words = *new WordIds(latin_words(  // never destroyed
      CALL_WORDS, ANSWER_WORDS, THROUGH_WORDS, NOT_WORDS, NO_ONE_WORDS, CALL_COUNT_WORDS,
      std::array<std::string_view, 21>{"ne", "hi", "raha", "rahi", "rahe", "up",  "one",
                                       "se", "pe", "par",  "on",   "the",  "my",  "ka",
                                       "ki", "ke", "ho",   "kar",  "kiya", "kia", "is"}));
  return words;
}

// A how many, a please or a question word: beside it a story told is why
// something is asked.
const WordIds& asking_words() {
  static const WordIds& w = *new WordIds(latin_words(  // never destroyed
      HOW_MANY_WORDS,
      std::array<std::string_view, 15>{"please", "pls", "plz", "kindly", "stop", "what", "which",
                                       "where", "how", "can", "could", "kya", "क्या", "batayein",
                                       "bataein"},
      std::array<std::string_view, 2>{"بتائیں", "बताइए"}));
  return w;
}

// The customer tells of being charged more than was due: money taken beside
// more due, a free thing charged or two sums ("bill 1500 ka tha 1800 le
// liye", "Rs 200 extra maange", "قلتوا التوصيل مجاني وأخذتوا رسوم"), a sum
// asked beside more due ("asked for Rs 200 extra"), or a bill more than
// something ("Bill was more than the price u told me"), told of no time
// before in a message that asks. `written`: its words as written, lower
// case.
bool tells_an_overcharge(const std::vector<std::string>& all,
                         const std::vector<std::string>& written, bool asks) {
  // A charge told of a time before asks about now ("last time u charged 200
  // for delivery, same now?"); told alone, it is the complaint ("المرة
  // الماضية أخذوا مني ٥٠ ريال زيادة").
  static const WordIds& before = *new WordIds(latin_words(BEFORE_NOW_WORDS));  // never destroyed
  if ((asks || names_one_of(all, asking_words())) && names_one_of(all, before)) return false;
  static const WordIds& taken = *new WordIds(latin_words(TAKEN_WORDS));
  static const WordIds& take = *new WordIds(latin_words(TAKE_VERBS));
  static const WordIds& ending = *new WordIds(latin_words(TAKEN_ENDINGS));
  static const WordIds& more = *new WordIds(latin_words(MORE_DUE_WORDS, FREE_WORDS, EXTRA_WORDS));
  static const WordIds& bill = *new WordIds(latin_words(BILL_WORDS));
  static const WordIds& than = *new WordIds(latin_words(THAN_WORDS, COME_WORDS, TAKEN_WORDS));
  bool took = names_one_of(all, taken);
  for (std::size_t i = 0; i + 1 < all.size() && !took; ++i)
    took = take.contains(all[i]) && ending.contains(all[i + 1]);
  const bool more_due = names_one_of(all, more);
  std::size_t sums = 0;
  for (const std::string& w : written)
    if (const std::string d = ascii_digits(w); !d.empty() && all_ascii_digits(d)) ++sums;
  if (took && (more_due || sums >= 2)) return true;
  // "50 रुपया एक्स्ट्रा माँगा": more asked for by the one who came.
  static const WordIds& asked_for = *new WordIds(latin_words(ASKED_FOR_WORDS));
  if (more_due && sums >= 1 && names_one_of(all, asked_for)) return true;
  // A sum told or shown and the bill another ("Phone pe 800 bataya, bill 1000
  // ka aaya", "website par 1299 dikhaya, bill 1499 ka bana").
  static const WordIds& quoted = *new WordIds(latin_words(QUOTED_WORDS));
  if (sums >= 2 && names_one_of(all, bill) && names_one_of(all, quoted)) return true;
  return more_due && names_one_of(all, bill) && (took || names_one_of(all, than));
}

// What came told after what was ordered or paid for, with no not before
// the coming ("talabt 3 wesel 2", "طلبت أحمر وجاني عنابي", "ordered large, you
// sent medium", "large ke paise diye, medium aaya"), after "instead of"
// ("paneer ki jagah chicken bhej diya"), or what came called other than
// what was ordered ("rang alag hai jo mangwaya tha", "not what I ordered").
bool tells_other_than_ordered(const std::vector<std::string>& all) {
  static const WordIds& ordered = *new WordIds(latin_words(ORDERED_WORDS));  // never destroyed
  static const WordIds& came = *new WordIds(latin_words(CAME_INSTEAD_WORDS));
  static const WordIds& other = *new WordIds(latin_words(OTHER_THAN_WORDS));
  static const WordIds& which = *new WordIds(latin_words(WHICH_ORDERED_WORDS));
  static const WordIds& money = *new WordIds(latin_words(MONEY_WORDS));
  static const WordIds& given = *new WordIds(latin_words(MONEY_GIVEN_WORDS));
  static const WordIds& instead = *new WordIds(latin_words(INSTEAD_WORDS));
  static const WordIds& sender =
      *new WordIds(latin_words(std::array<std::string_view, 4>{"you", "u", "they", "ne"}));
  static const WordIds& sent = *new WordIds(latin_words(std::array<std::string_view, 1>{"sent"}));
  auto comes = [&](std::size_t j) {
    const bool sent_by_you = sent.contains(all[j]) && j > 0 && sender.contains(all[j - 1]);
    return (came.contains(all[j]) || sent_by_you) && !marked_within(all, j, not_words(), 2, 1);
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool paid = money.contains(all[i]) && i + 1 < all.size() && given.contains(all[i + 1]);
    const bool an_order = ordered.contains(all[i]);
    if (an_order && marked_within(all, i, which, 2, 0) && marked_within(all, i, other, 4, 0))
      return true;
    if (!an_order && !paid && !instead.contains(all[i])) continue;
    // Up to eight words after; for an order, before too ("got 5 pieces but i
    // ordered 6").
    const std::size_t from = an_order ? (i >= 8 ? i - 8 : 0) : i + (paid ? 2 : 1);
    for (std::size_t j = from; j < all.size() && j <= i + 8; ++j)
      if (j != i && comes(j)) return true;
  }
  return false;
}

// Money told cut twice: a word of cutting up to four words from "twice" or
// "do dafa" ("paise do dafa kate", "charged twice", "انخصم مني مرتين").
bool tells_a_double_charge(const std::vector<std::string>& all) {
  static const WordIds& cut = *new WordIds(latin_words(CUT_WORDS));  // never destroyed
  static const WordIds& twice = *new WordIds(latin_words(TWICE_WORDS));
  static const WordIds& times = *new WordIds(latin_words(TIMES_WORDS));
  static const WordIds& two = *new WordIds(latin_words(TWO_WORDS));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool two_times =
        twice.contains(all[i]) || (times.contains(all[i]) && i > 0 && two.contains(all[i - 1]));
    if (two_times && marked_within(all, i, cut, 4, 4)) return true;
  }
  return false;
}

// Goods told short ("items are short", "چیزیں کم ہیں", "الطلب ناقص"): a word
// of the goods up to two words from one of short. "kam" (less) only as told,
// before a verb or last ("saman kam aaya"), since "se kam order" and "kam se
// kam" ask a sum, and "کام" (work) reads the same; "less" not before "than".
bool tells_goods_short(const std::vector<std::string>& all) {
  static const WordIds& goods = *new WordIds(latin_words(GOODS_WORDS));  // never destroyed
  static const WordIds& short_of = *new WordIds(latin_words(SHORT_WORDS));
  static const WordIds& less =
      *new WordIds(latin_words(std::array<std::string_view, 4>{"kam", "کم", "कम", "less"}));
  static const WordIds& told = *new WordIds(latin_words(SHORT_TOLD_WORDS));
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!short_of.contains(all[i])) continue;
    if (less.contains(all[i]) && i + 1 < all.size() && !told.contains(all[i + 1])) continue;
    if (marked_within(all, i, goods, 2, 2)) return true;
  }
  return false;
}

// Goods told to have turned out so ("doodh khatta nikla", "پیزا میں بال
// نکلا", "दवाई एक्सपायर निकली"), to have come wrong ("galat aaya", "गलत
// ऑर्डर भेज दिया"), or a thing told missing too ("raita bhi nahi tha",
// "रायता भी नहीं था").
bool tells_turned_out(const std::vector<std::string>& all) {
  static const WordIds& turned = *new WordIds(latin_words(TURNED_OUT_WORDS));  // never destroyed
  const WordIds& wrong = wrong_words();
  static const WordIds& came = *new WordIds(latin_words(CAME_WRONG_WORDS));
  // The wrong thing may stand between ("ghalat order bhej diya", "غلط پتے پر
  // ڈیلیور کر دیا"), but not the customer's own giving ("maine ghalat number
  // diya") nor a not after it.
  static const WordIds& by_me = *new WordIds(
      latin_words(std::array<std::string_view, 6>{"maine", "mene", "میں", "मैंने", "i", "humne"}));
  for (std::size_t i = 0; i + 1 < all.size(); ++i)
    if (wrong.contains(all[i]) &&
        (came.contains(all[i + 1]) ||
         (marked_within(all, i, came, 0, 5) && !marked_within(all, i, not_words(), 0, 5) &&
          !marked_within(all, i, by_me, 2, 0))))
      return true;
  const WordIds& too = also_words();
  static const WordIds& no = *new WordIds(
      latin_words(std::array<std::string_view, 6>{"nahi", "nahin", "nai", "नहीं", "نہیں", "نہی"}));
  static const WordIds& was = *new WordIds(latin_words(
      std::array<std::string_view, 9>{"tha", "thi", "the", "था", "थी", "थे", "تھا", "تھی", "تھے"}));
  for (std::size_t i = 0; i + 2 < all.size(); ++i)
    if (too.contains(all[i]) && no.contains(all[i + 1]) && was.contains(all[i + 2])) return true;
  return names_one_of(all, turned);
}

// The message puts a condition, or asks for something wanted, sent, told or
// priced ("agar phir kharab hua", "plumber dobara chahiye", "rate list bhej
// do", "repair ka rate batao"): a fault told beside it is the reason, not
// the complaint.
bool puts_or_asks(const std::vector<std::string>& all) {
  static const WordIds& asked =
      *new WordIds(latin_words(WANTED_WORDS, SEND_VERBS,
                               std::array<std::string_view, 12>{
                                   "batao", "bataen", "bataiye", "btao", "tell", "بتائیں", "بتاؤ",
                                   "बताओ", "बताइए", "बताएं", "ابعت", "ابعتلي"}));  // never destroyed
  return names_one_of(all, if_words()) || names_one_of(all, asked) ||
         names_one_of(all, price_ask_words());
}

// A fault told back after a repair ("the AC you repaired is leaking again",
// "plumber ne leak theek ki thi, phir se tapak raha hai", "السباك راح
// والحنفية لسا بتنقط"): a word of a repair or a repairer, or of fixing with a
// verb of doing after it, and a word of again or still up to eight words
// before it or twelve after ("fixed the sink on Friday and it is dripping
// again"). Not put as a condition ("agar phir kharab hua"), nor beside a
// need, a sending or a price ("plumber dobara chahiye", "mechanic phir se
// bhej do", "repair ka rate phir se batao"): a visit or a price asked.
bool tells_a_fault_after_repair(const std::vector<std::string>& all) {
  if (puts_or_asks(all)) return false;
  static const WordIds& repair = *new WordIds(latin_words(REPAIR_WORDS));
  static const WordIds& fixing = *new WordIds(latin_words(FIXING_WORDS));
  static const WordIds& done = *new WordIds(latin_words(FIXING_DONE_WORDS));
  static const WordIds& again = *new WordIds(latin_words(FAULT_AGAIN_WORDS));
  for (std::size_t i = 0; i < all.size(); ++i)
    if ((repair.contains(all[i]) ||
         (fixing.contains(all[i]) && i + 1 < all.size() && done.contains(all[i + 1]))) &&
        marked_within(all, i, again, 8, 12))
      return true;
  return false;
}

// Goods got or fixed and told not to work since ("charger liya, kaam hi
// nahi karta", "screen badli thi magar kaam karna band kar diya", "the phone
// I bought is not working"): not of a way of reaching or paying the shop
// ("the number on google is not working", "card kaam nahi kar raha"), whose
// failing asks another, nor beside a need or a sending ("AC liya tha, kaam
// nahi kar raha, mistri bhej do").
bool tells_it_stopped_working(const std::vector<std::string>& all) {
  static const WordIds& got = *new WordIds(latin_words(GOT_OR_FIXED_WORDS));  // never destroyed
  static const WordIds& channel = *new WordIds(latin_words(CHANNEL_WORDS));
  // Phrases, matched word for word: their words alone are common.
  static const std::vector<std::vector<std::string>>& phrases =
      *new std::vector<std::vector<std::string>>([] {
        std::vector<std::vector<std::string>> v;
        for (std::string_view p : NOT_WORKING_WORDS) v.push_back(norm_words(p));
        return v;
      }());
  static const WordIds& work =
      *new WordIds(latin_words(std::array<std::string_view, 3>{"kaam", "काम", "کام"}));
  static const WordIds& no = *new WordIds(latin_words(
      std::array<std::string_view, 7>{"nahi", "nahin", "nai", "nhi", "नहीं", "نہیں", "na"}));
  static const WordIds& doing = *new WordIds(latin_words(
      std::array<std::string_view, 13>{"kar", "kr", "karta", "karti", "karte", "krta", "krti", "कर",
                                       "करता", "करती", "کر", "کرتا", "کرتی"}));
  if (puts_or_asks(all) || names_one_of(all, channel) || !names_one_of(all, got)) return false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (const std::vector<std::string>& p : phrases)
      if (i + p.size() <= all.size() &&
          std::equal(p.begin(), p.end(), all.begin() + static_cast<std::ptrdiff_t>(i)))
        return true;
    if (!work.contains(all[i])) continue;
    for (std::size_t k = i + 1; k < all.size() && k < i + 3; ++k)
      if (no.contains(all[k]) && k + 1 < all.size() && doing.contains(all[k + 1])) return true;
  }
  return false;
}

// Something told done by one of the shop's people ("delivery wale ne baqaya
// wapas nahi kiya", "Rider ghar ke bajaye padosi ko de gaya", "your rider took
// cash but didn't give change", "المندوب رمى الكرتون عند الباب"): a word of
// such a person with a deed told done up to four words after it. Not put as
// a condition or an ask ("rider ne kaha tha, number bhej do"), nor beside a
// question word, a how many, a please, a wallet or a call-off ("last time
// the rider took 200 extra, what is the delivery charge", "rider ne cash
// manga par mere paas sirf JazzCash hai", "the rider hasn't left yet right,
// please stop the order").
bool tells_what_a_worker_did(const std::vector<std::string>& all) {
  if (puts_or_asks(all) || names_one_of(all, asking_words()) ||
      names_one_of(all, payment_names()) || asks_a_call_off(all))
    return false;
  static const WordIds& worker = *new WordIds(latin_words(WORKER_WORDS));  // never destroyed
  static const WordIds& done = *new WordIds(latin_words(DEED_DONE_WORDS));
  static const WordIds& of_it = *new WordIds(latin_words(std::array<std::string_view, 10>{
      "wala", "wale", "walay", "wali", "والا", "والے", "والی", "वाला", "वाले", "वाली"}));
  for (std::size_t i = 0; i < all.size(); ++i)
    if ((worker.contains(all[i]) ||
         (of_it.contains(all[i]) && i > 0 && delivery_words().contains(all[i - 1]))) &&
        marked_within(all, i, done, 0, 4))
      return true;
  return false;
}

// A call told cut by the shop ("staff ne phone kaat diya", "فون کیا تو کال کاٹ
// دی", "cut my call", "hung up on me", "قفل الخط بوجهي"): a verb of cutting
// done up to four words after a word of calling, or with the call after it.
bool tells_a_call_cut(const std::vector<std::string>& all) {
  static const WordIds& call = *new WordIds(latin_words(CALL_NOUN_WORDS));  // never destroyed
  static const WordIds& cut = *new WordIds(latin_words(CALL_CUT_WORDS));
  static const WordIds& done = *new WordIds(latin_words(CUT_DONE_WORDS));
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    if (all[i] == "hung" && all[i + 1] == "up") return true;
    if (!cut.contains(all[i])) continue;
    if (done.contains(all[i + 1]) && marked_within(all, i, call, 4, 0)) return true;
    if (marked_within(all, i, call, 0, 2)) return true;
  }
  return false;
}

// Goods told come or given back spoiled ("cake pichka hua aaya", "الورد وصل
// ذبلان", "clothes came back with a burn mark"): a word of a spoiled state up to
// six words from one of the goods come, not denied ("nahi aaya") nor put as a
// condition ("agar toota hua aaya to wapas hoga").
bool tells_come_spoiled(const std::vector<std::string>& all) {
  if (names_one_of(all, if_words())) return false;
  static const WordIds& spoiled = *new WordIds(latin_words(SPOILED_WORDS));  // never destroyed
  static const WordIds& come =
      *new WordIds(latin_words(COME_WORDS, CAME_INSTEAD_WORDS, GIVEN_BACK_WORDS));
  for (std::size_t i = 0; i < all.size(); ++i)
    if (come.contains(all[i]) && !marked_within(all, i, not_words(), 2, 0) &&
        marked_within(all, i, spoiled, 6, 6))
      return true;
  return false;
}

// Word w, as written, is one of the table's.
template <class Table>
bool in_table(const Table& table, std::string_view w) {
  return std::find(table.begin(), table.end(), w) != table.end();
}

// Goods told to have been in a bad state ("the milk was sour", "دہی کھٹا
// تھا", "ande toote hue the", "الأكل كان بارد"): a word of a spoiled or bad
// state with a word of was before it (up to three words) or after it (up to
// six), as each language puts it, not denied ("kharab nahi tha"), nor beside
// a condition or an ask ("screen toota hai, rate list bhej do"). A number in
// that state ("the number on the card is torn") is one asked for again.
bool tells_a_bad_state_was(const std::vector<std::string>& all,
                           const std::vector<std::string>& written) {
  if (puts_or_asks(all)) return false;
  static const WordIds& state =
      *new WordIds(latin_words(SPOILED_WORDS, BAD_STATE_WORDS));  // never destroyed
  static const WordIds& was_after = *new WordIds(latin_words(WAS_AFTER_WORDS));
  static const WordIds& was_before = *new WordIds(latin_words(WAS_BEFORE_WORDS));
  for (std::size_t i = 0; i < all.size(); ++i)
    if (state.contains(all[i]) && !marked_within(all, i, not_words(), 2, 2) &&
        !marked_within(all, i, phone_number_words(), 6, 0) &&
        (marked_within(all, i, was_before, 3, 0) || marked_within(all, i, was_after, 0, 6)))
      return true;
  for (std::size_t j = 0; j < written.size(); ++j) {
    if (!in_table(ARABIC_WAS_WORDS, written[j])) continue;
    for (std::size_t k = j + 1; k < written.size() && k <= j + 3; ++k) {
      if (in_table(NOT_WORDS, written[k])) break;
      if (in_table(SPOILED_WORDS, written[k]) || in_table(BAD_STATE_WORDS, written[k])) return true;
    }
  }
  return false;
}

// "كم تاخذون على التوصيل", "شحال كتاخدو على الخدمة": how much is taken for
// something, a price. "على ما يوصل" (until it comes) asks a span.
bool takes_for_a_price(const std::vector<std::string>& all) {
  static const WordIds& how_much = *new WordIds(latin_words(  // never destroyed
      HOW_MUCH_TIME_WORDS, std::array<std::string_view, 3>{"شحال", "بشحال", "بكم"}));
  static const WordIds& take = *new WordIds(latin_words(TAKE_FOR_WORDS));
  static const WordIds& for_ = *new WordIds(latin_words(std::array<std::string_view, 1>{"على"}));
  static const WordIds& what = *new WordIds(latin_words(std::array<std::string_view, 1>{"ما"}));
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!how_much.contains(all[i])) continue;
    for (std::size_t j = i + 1; j <= i + 2 && j + 1 < all.size(); ++j)
      if (take.contains(all[j]) && for_.contains(all[j + 1]))
        return j + 2 >= all.size() || !what.contains(all[j + 2]);
  }
  return false;
}

// An Arabic "how much" asked of time: beside a verb of taking ("التوصيل ياخذ
// كم؟", "بياخد قديش"), after "after" or "left" ("بعد شكد يوصل؟", "باقي قد
// إيه؟"), or before a day ("كم يوم", "أي يوم يوصل؟"); with `days_only`, only
// the last.
bool asks_how_much_time(const std::vector<std::string>& all, bool days_only = false) {
  static const WordIds& how_much =
      *new WordIds(latin_words(HOW_MUCH_TIME_WORDS));  // never destroyed
  static const WordIds& taking = *new WordIds(latin_words(TAKING_TIME_WORDS));
  static const WordIds& after =
      *new WordIds(latin_words(std::array<std::string_view, 3>{"بعد", "باقي", "بقي"}));
  static const WordIds& day = *new WordIds(
      latin_words(std::array<std::string_view, 5>{"يوم", "ايام", "أيام", "ساعة", "ساعه"}));
  static const WordIds& which =
      *new WordIds(latin_words(std::array<std::string_view, 2>{"أي", "اي"}));
  if (takes_for_a_price(all)) return false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool next_is_day = i + 1 < all.size() && day.contains(all[i + 1]);
    if (which.contains(all[i]) && next_is_day) return true;
    if (!how_much.contains(all[i])) continue;
    if (next_is_day) return true;
    if (days_only) continue;
    if (i > 0 && after.contains(all[i - 1])) return true;
    if (marked_within(all, i, taking, 1, 1)) return true;
  }
  return false;
}

// Taking long, or needing time, asked: "يتأخر التوصيل؟", "شكد يحتاج وقت".
bool asks_if_it_takes_long(const std::vector<std::string>& all) {
  static const WordIds& late = *new WordIds(latin_words(TAKES_LONG_WORDS));  // never destroyed
  static const WordIds& needs = *new WordIds(latin_words(NEEDS_TIME_WORDS, TAKING_TIME_WORDS));
  static const WordIds& arabic_time =
      *new WordIds(latin_words(std::array<std::string_view, 3>{"وقت", "وقتها", "الوقت"}));
  for (std::size_t i = 0; i < all.size(); ++i)
    if (late.contains(all[i]) ||
        (arabic_time.contains(all[i]) && marked_within(all, i, needs, 1, 1)))
      return true;
  return false;
}

const WordIds& span_time_words() {
  static const WordIds& w = *new WordIds(latin_words(SPAN_TIME_WORDS));  // never destroyed
  return w;
}
const WordIds& how_much_of_time_words() {
  static const WordIds& w = *new WordIds(latin_words(  // never destroyed
      HOW_MANY_WORDS,
      std::array<std::string_view, 6>{"kitnay", "ziada", "zyada", "ziyada", "zyda", "ज़्यादा"}));
  return w;
}
// How long asked: how much before a word of time ("kitna time aur", "kitni
// der", "कितना टाइम"), "how long", or the Arabic asks_how_much_time.
bool asks_how_long(const std::vector<std::string>& all) {
  for (std::size_t i = 1; i < all.size(); ++i)
    if ((span_time_words().contains(all[i]) && how_much_of_time_words().contains(all[i - 1])) ||
        (all[i - 1] == "how" && all[i] == "long"))
      return true;
  return asks_how_much_time(all);
}

const WordIds& time_and_longer_unit_words() {
  static const WordIds& w =
      *new WordIds(latin_words(TIME_UNIT_WORDS, LONGER_UNIT_WORDS));  // never destroyed
  return w;
}

// A count stands just before word `i`: digits or a small number word ("2
// din", "ek ghanta", "पाँच बजे").
bool counted_before(const std::vector<std::string>& all, std::size_t i) {
  static const WordIds& count = *new WordIds(latin_words(SMALL_COUNT_WORDS));  // never destroyed
  return i > 0 && (all_ascii_digits(all[i - 1]) || count.contains(all[i - 1]));
}

// How many units of time: "kitne din", "कितने घंटों में", "how many days".
bool asks_how_many_units(const std::vector<std::string>& all) {
  const WordIds& units = time_and_longer_unit_words();
  const WordIds& how_much = how_much_of_time_words();
  for (std::size_t i = 1; i < all.size(); ++i)
    if (units.contains(all[i]) &&
        (how_much.contains(all[i - 1]) || (i > 1 && all[i - 2] == "how" && all[i - 1] == "many")))
      return true;
  return false;
}

// A word of a day or a span, or how much time. Not "when" telling of a time
// gone by ("when I lived in Johar"), nor a span told as how often ("every week", "كل
// أسبوع").
bool asks_when(const std::vector<std::string>& all) {
  static const WordIds& when = *new WordIds(latin_words(DELIVERY_WHEN_WORDS));  // never destroyed
  static const WordIds& teller =
      *new WordIds(latin_words(std::array<std::string_view, 5>{"i", "we", "he", "she", "they"}));
  static const WordIds& past = *new WordIds(latin_words(std::array<std::string_view, 10>{
      "was", "were", "came", "went", "had", "got", "left", "moved", "lived", "ordered"}));
  static const WordIds& every =
      *new WordIds(latin_words(std::array<std::string_view, 5>{"every", "har", "हर", "ہر", "كل"}));
  // "kl kab" (tomorrow, when): the Roman "kl" reads as the Arabic "كل" (every).
  static const WordIds& asking = *new WordIds(
      latin_words(std::array<std::string_view, 6>{"when", "whn", "kab", "kb", "کب", "कब"}));
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!when.contains(all[i])) continue;
    // "when I lived there" tells; "when I will get it" still asks.
    if (all[i] == "when" && i + 2 < all.size() && teller.contains(all[i + 1]) &&
        past.contains(all[i + 2]))
      continue;
    if (i > 0 && every.contains(all[i - 1]) && !asking.contains(all[i])) continue;
    return true;
  }
  // A span: time taken or how much of it ("ziada time lagta hai?", "kitnay
  // time mein"), or so many units to come in ("2 din mein", "in 1 hr").
  const WordIds& time = span_time_words();
  static const WordIds& takes = *new WordIds(latin_words(TIME_TAKEN_WORDS));
  const WordIds& how_much = how_much_of_time_words();
  const WordIds& unit = time_unit_words();
  static const WordIds& in = *new WordIds(
      latin_words(std::array<std::string_view, 6>{"mein", "main", "me", "میں", "में", "within"}));
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (time.contains(all[i]) &&
        (marked_within(all, i, takes, 0, 2) || (i > 0 && how_much.contains(all[i - 1]))))
      return true;
    if (unit.contains(all[i]) && i > 0 && all_ascii_digits(all[i - 1]) &&
        ((i + 1 < all.size() && in.contains(all[i + 1])) ||
         (i > 1 && (all[i - 2] == "in" || all[i - 2] == "within"))))
      return true;
  }
  // How many units, or a choice of so many ("2 days or 3", "दो-तीन दिन हैं या
  // एक हफ्ता").
  if (asks_how_many_units(all)) return true;
  const WordIds& units = time_and_longer_unit_words();
  static const WordIds& or_else = *new WordIds(latin_words(EITHER_WORDS));
  for (std::size_t i = 1; i < all.size(); ++i)
    if (units.contains(all[i]) && counted_before(all, i) && marked_within(all, i, or_else, 0, 2))
      return true;
  if (asks_if_it_takes_long(all)) return true;
  // A day beside the goods' arriving: "ينفع يوصل النهارده؟", "aaj aa jayegi?".
  static const WordIds& day_part = *new WordIds(latin_words(DAY_PART_WORDS));
  static const WordIds& arrives = *new WordIds(latin_words(ARRIVES_WORDS));
  for (std::size_t i = 0; i < all.size(); ++i)
    if (day_part.contains(all[i]) && marked_within(all, i, arrives, 2, 2)) return true;
  // A choice of days ("aaj hogi ya kal?", "today or tomorrow", "اليوم ولا
  // بكرة"): a day, a word of or up to two words on, then another day.
  static const WordIds& day = *new WordIds(latin_words(
      DAY_PART_WORDS,
      std::array<std::string_view, 13>{"tomorrow", "tonight", "kal", "کل", "कल", "parson", "پرسوں",
                                       "परसों", "بكرة", "بكره", "tmrw", "tomorow", "باكر"}));
  static const WordIds& or_day = *new WordIds(latin_words(EITHER_WORDS));
  // "ya phir kal": a then may stand after the or.
  static const WordIds& then = *new WordIds(
      latin_words(std::array<std::string_view, 5>{"phir", "fir", "پھر", "फिर", "then"}));
  for (std::size_t i = 0; i + 2 < all.size(); ++i)
    if (day.contains(all[i]))
      for (std::size_t j = i + 1; j < all.size() && j <= i + 2; ++j) {
        if (!or_day.contains(all[j])) continue;
        const std::size_t k = j + 1 < all.size() && then.contains(all[j + 1]) ? j + 2 : j + 1;
        if (k < all.size() && day.contains(all[k])) return true;
      }
  return asks_how_much_time(all);
}

// Whether the goods will reach a place, asked with no time: "سوسائٹی کلب ہاؤس
// میں پہنچ جائے گا؟", "Quetta tak pohanch jayega?", "ghar pohanch jaye ga na?".
// A verb of reaching in the future, or of the shop's bringing ("pohncha dete
// ho", "پہنچاتے ہیں", "पहुँचा दोगे"), with a home, or a place and its "mein",
// "tak" or "pe", before it; an hour, a day, a span, a deadline or haste
// anywhere asks when instead ("Friday tak pohanch jayega?").
bool asks_if_it_reaches_a_place(const std::vector<std::string>& all) {
  static const WordIds& reach = *new WordIds(latin_words(REACH_STEM_WORDS));  // never destroyed
  static const WordIds& will = *new WordIds(latin_words(REACH_WILL_WORDS));
  static const WordIds& bring = *new WordIds(latin_words(BRING_STEM_WORDS));
  static const WordIds& by_them = *new WordIds(latin_words(BRING_HELPER_WORDS));
  static const WordIds& bringing = *new WordIds(latin_words(BRINGING_WORDS));
  static const WordIds& at = *new WordIds(latin_words(std::array<std::string_view, 12>{
      "mein", "main", "me", "tak", "pe", "par", "میں", "تک", "پر", "में", "तक", "पर"}));
  static const WordIds& timed = *new WordIds(latin_words(
      HOUR_WORDS, DAY_PART_WORDS, HOUR_ASKED_WORDS, WHEN_ASKED_WORDS, PEHLE_WORDS, BEFORE_WORDS,
      HOW_MANY_WORDS,
      std::array<std::string_view, 42>{
          "dopehar", "dopahar", "دوپہر",    "दोपहर",   "parso",     "parsun",   "aane",
          "آنے",     "आने",      "roz",      "روز",     "dino",      "dinon",    "دنوں",
          "दिनों",    "ghanton", "گھنٹوں",   "घंटों",     "peer",      "somwar",   "mangal",
          "budh",    "jumerat", "jumeraat", "itwar",   "hafta",     "پیر",      "منگل",
          "بدھ",     "جمعرات",  "ہفتہ",     "اتوار",   "सोमवार",    "मंगलवार",   "बुधवार",
          "गुरुवार",   "शनिवार",  "रविवार",   "tuesday", "wednesday", "thursday", "weekend"},
      std::array<std::string_view, 48>{
          "waqt",   "time",   "وقت",   "समय",    "टाइम",    "ٹائم",   "der",    "dair",
          "دیر",    "देर",     "jaldi", "جلدی",   "जल्दी",    "abhi",   "ابھی",   "अभी",
          "kal",    "کل",     "कल",    "parson", "پرسوں",   "परसों",   "raat",   "رات",
          "रात",    "din",    "دن",    "दिन",    "tareekh", "تاریخ",  "तारीख",  "hafte",
          "ہفتے",   "हफ्ते",    "jumma", "jumme",  "جمعہ",    "शुक्रवार", "friday", "saturday",
          "sunday", "monday", "eid",   "عید",    "ईद",      "tab",    "تب",     "तब"}));
  bool placed = false;
  for (std::size_t i = 1; i < all.size() && !placed; ++i) {
    const bool ahead = i + 1 < all.size();
    if (!(ahead && reach.contains(all[i]) && will.contains(all[i + 1])) &&
        !(ahead && bring.contains(all[i]) && by_them.contains(all[i + 1])) &&
        !bringing.contains(all[i]))
      continue;
    const std::vector<std::string> before(all.begin(),
                                          all.begin() + static_cast<std::ptrdiff_t>(i));
    placed = names_a_home(before);
    for (std::size_t j = 1; j < before.size() && !placed; ++j)
      placed = at.contains(before[j]) && !is_stop_word(before[j - 1]);
  }
  // The time words are looked for only where the verb and a place are met:
  // most messages have neither.
  if (!placed || asks_when(all)) return false;
  return std::none_of(all.begin(), all.end(), [&](const std::string& w) {
    return timed.contains(w) || all_ascii_digits(w);
  });
}

// What bringing it costs, asked with the verb's noun: "गुड़गाँव तक पहुँचाने के
// कितने लोगे?", "دفتر تک پہنچانے کے اضافی پیسے ہیں؟", "ghar tak pohanchane ka
// kharcha": "pahunchane ke" or "ka", then a how much, an extra, money or a
// charge within three words; not how many days it takes.
bool asks_what_bringing_costs(const std::vector<std::string>& all) {
  static const WordIds& bringing =
      *new WordIds(latin_words(BRINGING_NOUN_WORDS));  // never destroyed
  static const WordIds& of = *new WordIds(
      latin_words(std::array<std::string_view, 8>{"ke", "ka", "ki", "کے", "کا", "के", "का", "की"}));
  static const WordIds& cost = *new WordIds(latin_words(
      HOW_MANY_WORDS, EXTRA_WORDS, MONEY_WORDS, CHARGE_WORDS,
      std::array<std::string_view, 14>{"اضافی", "kharcha", "kharch", "خرچہ", "خرچ", "खर्चा", "खर्च",
                                       "charge", "चार्ज", "چارج", "fees", "फीस", "فیس", "fee"}));
  for (std::size_t i = 0; i + 2 < all.size(); ++i)
    if (bringing.contains(all[i]) && of.contains(all[i + 1]) &&
        marked_within(all, i + 1, cost, 0, 3))
      return !asks_when(all);
  return false;
}

const WordIds& list_words() {
  static const WordIds& w = *new WordIds(latin_words(LIST_WORDS));  // never destroyed
  return w;
}

// words[i] is a list word beside a price word: "rate list", "list of prices".
bool price_list_at(const std::vector<LikeWord>& words, std::size_t i) {
  return list_words().contains(words[i].word.text) &&
         ((i > 0 && price_ask_words().contains(words[i - 1].word.text)) ||
          (i + 1 < words.size() && price_ask_words().contains(words[i + 1].word.text)));
}

// Every message word asks for the menu, one at least names it. With `one_more`,
// one word may name what the menu should hold when another names the menu
// itself ("lawn ka naya collection bhejo", "mobiles ki price list": a price word
// beside a list word names it too, as does what the list holds, "services ki
// list"). A wish to order asks for nothing more beside the menu's own name
// ("menu card bhej dein, aaj raat mangwana hai").
bool asks_for_menu(const std::vector<LikeWord>& words, bool one_more = false) {
  const WordIds& fillers = menu_ask_fillers();
  const WordIds& itself = menu_name_words();
  const WordIds& list = list_words();
  bool named = false, whole = false, wished = false, a_list = false, listed = false;
  int other = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& t = words[i].word.text;
    if (menu_ask_words().contains(t)) {
      named = true;
      const bool a_list_word = list.contains(t);
      a_list = a_list || a_list_word;
      listed = listed || !a_list_word;
      whole = whole || itself.contains(t) || price_list_at(words, i);
    } else if (order_wish_words().contains(t) && !fillers.contains(t)) {
      wished = true;
    } else if (!fillers.contains(t) && !all_ascii_digits(t) && ++other > (one_more ? 1 : 0)) {
      return false;
    }
  }
  // A list with what it lists names the list too ("services ki list aur charges").
  whole = whole || (a_list && listed);
  return named && ((other == 0 && !wished) || whole);
}

// The message asks what the shop has, naming two things at most (WHICH_WORDS);
// `all` is every word of it, stop words too.
struct WhatIsHad {
  bool asks = false;
  bool plainly = false;            // as goods (SELL_WORDS)
  std::vector<std::string> named;  // the things named, two at most
};

WhatIsHad asks_what_is_had(const std::vector<std::string>& all,
                           const std::vector<LikeWord>& words) {
  static const WordIds& which = *new WordIds(latin_words(WHICH_WORDS));  // never destroyed
  static const WordIds& have = *new WordIds(latin_words(HAVE_WORDS));
  static const WordIds& sell = *new WordIds(latin_words(SELL_WORDS));
  static const WordIds& selling = *new WordIds(latin_words(SELLING_WORDS));
  static const WordIds& fresh = *new WordIds(latin_words(NEW_WORDS));
  static const WordIds& picture = *new WordIds(latin_words(PICTURE_WORDS));
  const WordIds& fillers = menu_ask_fillers();
  auto any = [&](const WordIds& set) { return names_one_of(all, set); };
  WhatIsHad out;
  bool doubled = false;  // "kaun kaun", "کیا کیا"
  for (std::size_t i = 0; i + 1 < all.size(); ++i)
    doubled = doubled || (which.contains(all[i]) && all[i + 1] == all[i]);
  const bool pictures_of_new = any(fresh) && any(picture);
  if (!doubled && !any(have) && !any(sell) && !any(picture)) return out;
  int named = 0;
  for (const LikeWord& w : words) {
    const std::string& t = w.word.text;
    if (which.contains(t) || have.contains(t) || sell.contains(t) || fillers.contains(t) ||
        fresh.contains(t) || picture.contains(t) || menu_ask_words().contains(t))
      continue;
    if (++named > 2) return out;  // "do you sell baby diapers", no more
    out.named.push_back(t);
  }
  out.asks = true;
  out.plainly = (named <= 1 && (doubled || pictures_of_new || any(sell))) || any(selling);
  return out;
}

const WordIds& of_words() {
  static const WordIds& w = *new WordIds(latin_words(OF_WORDS));  // never destroyed
  return w;
}

// The clause `ws` asks what a thing costs, named beside the price word:
// "facial ka rate", "rates for vegetables", "أسعار القص". Not the cost of
// the coming ("delivery ka rate", "price for the home visit"), nor "kitne
// ka rate".
bool asks_a_things_price(const std::vector<std::string>& ws) {
  static const WordIds& charged =
      *new WordIds(latin_words(CHARGED_DELIVERY_WORDS));  // never destroyed
  auto coming = [](const std::string& w) {
    return charged.contains(w) || delivery_words().contains(w);
  };
  static const WordIds& article = *new WordIds(
      latin_words(std::array<std::string_view, 6>{"the", "your", "ur", "a", "an", "any"}));
  static const WordIds& of_for =
      *new WordIds(latin_words(std::array<std::string_view, 2>{"of", "for"}));
  static const WordIds& price_of_ar = *new WordIds(latin_words(
      std::array<std::string_view, 6>{"سعر", "أسعار", "اسعار", "الأسعار", "الاسعار", "سعره"}));
  const WordIds& price = price_ask_words();
  for (std::size_t k = 0; k < ws.size(); ++k) {
    if (!price.contains(ws[k])) continue;
    if (k >= 2 && of_words().contains(ws[k - 1]) && !coming(ws[k - 2]) &&
        !how_many_words().contains(ws[k - 2]))
      return true;
    if (k + 2 < ws.size() && of_for.contains(ws[k + 1])) {
      std::size_t j = k + 2;
      while (j + 1 < ws.size() && article.contains(ws[j])) ++j;
      if (!coming(ws[j]) && !article.contains(ws[j])) return true;
    }
    if (k + 1 < ws.size() && price_of_ar.contains(ws[k]) && !coming(ws[k + 1])) return true;
  }
  return false;
}

// The words `all` ask a price: a price word, `with_you` ("بكم": as often "with
// you" as "for how much") as the first or the last word, "how many" before
// "of" ("kitne ka", "कितने की"), or "how much" in `low`.
template <class Price, class HowMany, class Of>
bool price_asked_in(const std::vector<std::string>& all, std::string_view with_you,
                    std::string_view low, Price&& price, HowMany&& how_many, Of&& of) {
  if (!all.empty() && !with_you.empty() && (all.front() == with_you || all.back() == with_you))
    return true;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (price(all[i])) return true;
    if (how_many(all[i]) && i + 1 < all.size() && of(all[i + 1])) return true;
  }
  return keyword_hits("how much", low);
}

// "كم اشتراك النادي؟", "تغيير الشاشة كم": how much, first or last as written
// ("2 km" reads the same in Latin letters), with no count or span in `all`,
// the words in the matcher's Latin letters.
bool kam_asks_price(const std::vector<std::string>& all,
                    const std::vector<std::string>& raw_words) {
  static const WordIds& counted =
      *new WordIds(latin_words(TIME_UNIT_WORDS, KAM_COUNT_WORDS));  // never destroyed
  return all.size() >= 2 && !raw_words.empty() &&
         (raw_words.front() == "كم" || raw_words.back() == "كم") &&
         std::none_of(all.begin(), all.end(),
                      [](const std::string& w) { return counted.contains(w); });
}

// The message asks what something costs ("zinger burger kitne ka he", "how
// much is a large pepperoni", "bkam el shawerma?"); `all` is every word of it,
// stop words too, in the matcher's Latin letters, `raw_words` as written.
bool asks_price(const std::vector<std::string>& all, const std::vector<std::string>& raw_words,
                std::string_view low) {
  static const std::vector<std::string>& with_you = *new auto(norm_words("بكم"));
  if (takes_for_a_price(all)) return true;
  if (asks_how_much_time(all)) return false;
  if (kam_asks_price(all, raw_words)) return true;
  auto in = [](const WordIds& set) {
    return [&set](const std::string& w) { return set.contains(w); };
  };
  return price_asked_in(all, with_you.size() == 1 ? std::string_view(with_you.front()) : "", low,
                        in(price_ask_words()), in(how_many_words()), in(of_words()));
}

// Rule f sells something: it is priced or can be ordered.
bool sells(const Json& f) {
  return truthy(member_or_null(f, "price_on")) || truthy(member_or_null(f, "orderable"));
}

// A price word as written, not in the matcher's Latin letters, where "صار"
// reads as "سعر" and "فیس بک" holds "فیس": one of PRICE_ASK_WORDS but those as
// often paid as asked ("fee": "can I pay the tutor fee on JazzCash") or asking
// how long ("قديش بتضلوا فاتحين").
bool price_word_as_written(std::string_view w) {
  static constexpr std::array<std::string_view, 7> kNotAlways{"fee",  "fees", "فیس", "फीस",
                                                              "رسوم", "قديش", "بكم"};
  return in_table(PRICE_ASK_WORDS, w) && !in_table(kNotAlways, w);
}

// asks_price for the message's words as written, lower case; `all` as for
// asks_price.
bool asks_price_as_written(const std::vector<std::string>& all,
                           const std::vector<std::string>& written, std::string_view low) {
  auto in = [](const auto& table) {
    return [&table](const std::string& w) { return in_table(table, w); };
  };
  if (kam_asks_price(all, written)) return true;
  return price_asked_in(written, "بكم", low, price_word_as_written, in(HOW_MANY_WORDS),
                        in(OF_WORDS));
}

// A keyword of f holds a price word as written ("delivery ka rate").
bool keywords_ask_price(const Json& f) {
  std::string scratch, lowered;
  return any_keyword(field_view(f, "keywords", scratch), lowered, [](std::string_view k) {
    const std::vector<std::string> kw = script_words(k);
    return std::any_of(kw.begin(), kw.end(), price_word_as_written);
  });
}

// A keyword of f hits `low` (as keyword_hits takes it).
bool a_keyword_hits(const Json& f, std::string_view low) {
  std::string scratch, lowered, folded;
  return any_keyword(field_view(f, "keywords", scratch), lowered,
                     [&](std::string_view k) { return keyword_hits_folded(k, low, folded); });
}

// A keyword of f in the message holds one of the menu's words: the shop's own
// "price list" rule answers rather than the main menu.
bool keyword_names_menu(const Json& f, std::string_view low) {
  std::string scratch, lowered, folded;
  return any_keyword(field_view(f, "keywords", scratch), lowered, [&](std::string_view k) {
    if (!keyword_hits_folded(k, low, folded)) return false;
    const std::vector<std::string> kw = norm_words(folded);
    return std::any_of(kw.begin(), kw.end(),
                       [](const std::string& w) { return menu_ask_words().contains(w); });
  });
}

struct RuleCandidate {
  const Json* faq = nullptr;
  double cover = 0.0;
  double score = 0.0;
  bool kw = false;
  std::size_t kw_words = 0;                 // words of its longest keyword hit
  bool bent = false;                        // that hit met only with an ending
  std::vector<std::string> longest;         // that keyword's words
  std::size_t set_begin = 0, set_size = 0;  // distinct matched words in Ranking::words
  std::size_t hit_words = 0;                // distinct words of its keyword hits met as written
  bool complains = false;                   // one of those words, or of its longest hit, complains
  bool calls_off = false;                   // one of those words asks to call something off
};

// The candidates of one message, with their matched words in one shared list.
struct Ranking {
  std::vector<RuleCandidate> cands;
  std::vector<std::uint32_t> words;  // question word numbers

  // Adds rule f (its question and keywords given) when it matches a word or hits
  // a keyword.
  void add(const Json* f, std::string_view question, std::string_view keywords,
           OptionScorer& scorer, double bonus) {
    scorer.scan(question, keywords);
    const auto& matched = scorer.matched();  // repeats kept
    const std::size_t q_size = scorer.q_size();
    const bool kw = scorer.hit_kw();
    if (matched.empty() && !kw) return;
    RuleCandidate c;
    c.faq = f;
    c.kw = kw;
    c.kw_words = kw ? scorer.kw_words() : 0;
    c.bent = kw && scorer.longest_bent();
    if (kw) c.longest = scorer.longest_hit();
    c.hit_words = scorer.hit_words();  // none without a keyword hit
    // "2 hours late, totally unacceptable": the complaint is in a hit as long as
    // the longest ("late"), not in the longest itself.
    c.complains = holds_one_of(c, complaint_words(), false) ||
                  std::any_of(scorer.hit_word_list().begin(), scorer.hit_word_list().end(),
                              [](const std::string* w) { return complaint_words().contains(*w); });
    c.calls_off = std::any_of(
        scorer.hit_word_list().begin(), scorer.hit_word_list().end(), [](const std::string* w) {
          return call_off_asked_words().contains(*w) || cancel_words().contains(*w);
        });
    c.cover = q_size == 0 ? (kw ? 1.0 : 0.0)
                          : static_cast<double>(matched.size()) / static_cast<double>(q_size);
    // A keyword hit earns 2, and 1 for each further word it holds (a point less
    // when met only with an ending), or as many as the distinct words of all its
    // hits met as written where those are more: "what time ... open" asks the
    // hours more than "tomorrow morning" asks a delivery's time.
    const std::size_t longest = c.kw_words - (c.bent ? 1 : 0);
    c.score = static_cast<double>(matched.size()) +
              (kw ? 1.0 + static_cast<double>(std::max(longest, c.hit_words)) : 0.0) + bonus;
    c.set_begin = words.size();
    for (std::uint32_t m : matched)
      if (std::find(words.begin() + static_cast<std::ptrdiff_t>(c.set_begin), words.end(), m) ==
          words.end())
        words.push_back(m);
    c.set_size = words.size() - c.set_begin;
    cands.push_back(c);
  }

  // Best first: score, then the longer keyword hit ("booking cancel" over
  // "booking"), then a keyword met as written, then cover; equal ones keep
  // their order (this level's rules first, each group in rule order).
  void sort() {
    std::stable_sort(cands.begin(), cands.end(),
                     [](const RuleCandidate& a, const RuleCandidate& b) {
                       if (a.score != b.score) return a.score > b.score;
                       if (a.kw_words != b.kw_words) return a.kw_words > b.kw_words;
                       if (a.kw && b.kw && a.bent != b.bent) return b.bent;
                       return a.cover > b.cover;
                     });
  }

  // A message word inside another rule's longer keyword hit of two words or
  // more belongs to that hit: a question word met there alone earns nothing
  // ("delivery" of "cash on delivery" is no point for the delivery areas).
  void drop_words_of_longer_hits(const OptionScorer& scorer, const std::vector<LikeWord>& msg) {
    std::vector<std::size_t> owned(msg.size(), 0);  // the longest hit holding each word
    bool any = false;
    for (const RuleCandidate& o : cands) {
      if (!o.kw || o.kw_words < 2) continue;
      for (std::size_t j = 0; j < msg.size(); ++j)
        if (o.kw_words > owned[j] &&
            std::find(o.longest.begin(), o.longest.end(), msg[j].word.text) != o.longest.end()) {
          owned[j] = o.kw_words;
          any = true;
        }
    }
    if (!any) return;
    for (RuleCandidate& c : cands) {
      const std::size_t own = c.kw ? c.kw_words : 0;
      double drop = 0.0;
      for (std::size_t k = c.set_begin; k < c.set_begin + c.set_size; ++k) {
        const std::vector<char>& liked = scorer.liked_by(words[k]);
        bool elsewhere = false, free = false;
        for (std::size_t j = 0; j < liked.size() && j < msg.size(); ++j)
          if (liked[j]) (owned[j] > own ? elsewhere : free) = true;
        if (elsewhere && !free) drop += 1.0;
      }
      c.score -= drop;
    }
  }

  // Moves to the front a candidate whose longest keyword hit holds the first
  // candidate's longest hit and more words; true when one moved.
  bool put_first_a_hit_holding_the_first() {
    if (cands.size() < 2 || !cands.front().kw) return false;
    const std::vector<std::string>& part = cands.front().longest;
    std::size_t best = 0;
    for (std::size_t i = 1; i < cands.size(); ++i) {
      const RuleCandidate& c = cands[i];
      if (!c.kw || c.kw_words <= part.size() || (best && c.kw_words <= cands[best].kw_words) ||
          std::search(c.longest.begin(), c.longest.end(), part.begin(), part.end()) ==
              c.longest.end())
        continue;
      best = i;
    }
    if (!best) return false;
    std::rotate(cands.begin(), cands.begin() + static_cast<std::ptrdiff_t>(best),
                cands.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    return true;
  }

  // The first rule whose longest keyword hit holds one of `marks` (with
  // `as_written`, met so: "raast" bent is "raasta") moves ahead of a first rule
  // whose hit holds none: a complaint goes before what it names, a wallet named
  // ("phonepe", "jazzcash") before the words around it ("kis number pe").
  // A name split in two holds it too (`marked_at`).
  static bool holds_one_of(const RuleCandidate& c, const WordIds& marks, bool as_written) {
    if (!c.kw || (as_written && c.bent)) return false;
    for (std::size_t i = 0; i < c.longest.size(); ++i)
      if (marked_at(c.longest, i, marks)) return true;
    return false;
  }
  bool put_first_a_call_off_asked() {
    return put_first_one([](const RuleCandidate& c) { return c.calls_off; });
  }
  bool put_first_a_hit_holding(const WordIds& marks, bool as_written) {
    return put_first_one(
        [&](const RuleCandidate& c) { return holds_one_of(c, marks, as_written); });
  }
  // The same for the first rule a complaint's word leads, where its longest hit
  // holds `min_words` words or more and is not only `told` (a story's words).
  template <class Told>
  bool put_first_a_complaint(std::size_t min_words, Told told) {
    return put_first_one(
        [&](const RuleCandidate& c) { return c.complains && c.kw_words >= min_words && !told(c); });
  }
  // Moves the first candidate that `holds` to the front unless the front holds;
  // true when the front holds then, moved there or first already.
  template <class Holds>
  bool put_first_one(Holds holds) {
    if (cands.empty()) return false;
    if (holds(cands.front())) return true;
    auto it = std::find_if(cands.begin() + 1, cands.end(), holds);
    if (it == cands.end()) return false;
    std::rotate(cands.begin(), it, it + 1);
    return true;
  }

  // Candidate c's longest keyword hit is made of `words` alone.
  static bool hit_only_of(const RuleCandidate& c, const WordIds& words) {
    return c.kw && !c.longest.empty() &&
           std::all_of(c.longest.begin(), c.longest.end(),
                       [&](const std::string& w) { return words.contains(w); });
  }
  // Candidate c hits a wish to order and nothing more: its longest hit is made
  // of `wish` alone and no other hit adds a word ("i want to buy" and "how do i
  // proceed" answer that more).
  static bool hits_only_a_wish(const RuleCandidate& c, const WordIds& wish) {
    return hit_only_of(c, wish) && c.hit_words <= c.longest.size();
  }

  // A wish to order ("want to order", "mangwana hai", "ابي اطلب") goes after
  // what the message asks beside it ("... delivery to Jeddah bkam?"): the first
  // rule whose longest keyword hit holds words of the wish alone gives way to
  // the first whose hit, met as written, holds more. The rule that gave way, or
  // nullptr.
  const Json* put_first_what_a_wish_to_order_asks(const WordIds& wish) {
    return give_way([&](const RuleCandidate& c) { return hits_only_a_wish(c, wish); }, false);
  }

  // Candidate c's longest keyword hit only names where the shop was seen
  // (`sighting`, a name split in two joined: "fis bk").
  static bool hit_only_names(const RuleCandidate& c, const WordIds& sighting) {
    if (!c.kw || c.longest.empty()) return false;
    for (std::size_t i = 0; i < c.longest.size();) {
      const std::size_t n = marked_at(c.longest, i, sighting);
      if (n == 0) return false;
      i += n;
    }
    return true;
  }
  // A first rule hit only by where the shop was seen gives way to the first
  // whose hit asks something more, even met with an ending ("کیسے منگواؤں").
  void put_first_what_a_sighting_asks(const WordIds& sighting) {
    give_way([&](const RuleCandidate& c) { return hit_only_names(c, sighting); }, true);
  }
  // The rules that are only the story's (`only`) are dropped where a question
  // is asked beside it or another rule hits a keyword, even met with an ending.
  template <class Only>
  void drop_the_story(Only only, bool asked) {
    if (asked || std::any_of(cands.begin(), cands.end(),
                             [&](const RuleCandidate& c) { return c.kw && !only(c); }))
      std::erase_if(cands, only);
  }
  // Drops the rules whose longest keyword hit is made of `words` alone.
  void drop_hits_only_of(const WordIds& words) {
    std::erase_if(cands, [&](const RuleCandidate& c) { return hit_only_of(c, words); });
  }
  // So are the rules hit only by the story's words.
  void drop_what_only_a_story_names(const WordIds& story, bool asked) {
    drop_the_story([&](const RuleCandidate& c) { return hit_only_names(c, story); }, asked);
  }
  // A first rule that is `only` gives way to the first rule hitting a keyword
  // that is not (met as written, unless `bent_too`). The rule that gave way,
  // or nullptr.
  template <class Only>
  const Json* give_way(Only only, bool bent_too) {
    if (cands.size() < 2 || !only(cands.front())) return nullptr;
    auto it = std::find_if(cands.begin() + 1, cands.end(), [&](const RuleCandidate& c) {
      return c.kw && (bent_too || !c.bent) && !only(c);
    });
    if (it == cands.end()) return nullptr;
    const Json* gave_way = cands.front().faq;
    std::rotate(cands.begin(), it, it + 1);
    return gave_way;
  }

  // Marks (in `out`, one per message word) the message words like one of the
  // candidate's matched words.
  void words_like_matched(const OptionScorer& scorer, const RuleCandidate& c,
                          std::vector<char>& out) const {
    out.assign(scorer.word_count(), 0);
    for (std::size_t k = c.set_begin; k < c.set_begin + c.set_size; ++k) {
      const std::vector<char>& liked = scorer.liked_by(words[k]);
      for (std::size_t j = 0; j < out.size(); ++j) out[j] |= liked[j];
    }
  }
};

const Json* rule_by_id(const Json& faqs, std::string_view rid) {
  if (!faqs.is_array()) return nullptr;
  for (const Json& f : faqs)
    if (f.is_object()) {
      auto it = f.find("id");
      if (it != f.end() && it->is_string() && it->get_ref<const std::string&>() == rid) return &f;
    }
  return nullptr;
}

// Tells the account's rules that are among the current level's (the same record,
// or an equal one) from the others.
class LevelRules {
 public:
  explicit LevelRules(const std::vector<const Json*>& level) : level_(level), sorted_(level) {
    static constexpr std::array<std::string_view, 1> kId{"id"};
    std::array<std::string, 1> scratch;
    for (const Json* l : level) ids_.emplace_back(field_views(*l, kId, scratch)[0]);
    id_set_ = WordIds::of(ids_);
    std::sort(sorted_.begin(), sorted_.end(), std::less<>());
  }
  // The same record as one of the level's.
  bool same(const Json* f) const {
    return std::binary_search(sorted_.begin(), sorted_.end(), f, std::less<>());
  }
  // Equal to one of the level's (`id` is f's): equal records have equal ids, so
  // whole records are compared only then.
  bool equal(const Json& f, std::string_view id) const {
    if (!id_set_.contains(id)) return false;
    for (std::size_t i = 0; i < level_.size(); ++i)
      if (ids_[i] == id && *level_[i] == f) return true;
    return false;
  }

 private:
  const std::vector<const Json*>& level_;
  std::vector<const Json*> sorted_;
  std::vector<std::string> ids_;
  WordIds id_set_;
};

std::string collapse_spaces(std::string_view s) {
  std::string out;
  bool in_space = false;
  for_each_code_point(s, [&](char32_t c) {
    if (is_space(c)) {
      if (!in_space) out += ' ';
      in_space = true;
    } else {
      append_utf8(out, c);
      in_space = false;
    }
  });
  return out;
}

// Some matched question word of candidate c is one word with message word m.
bool shares_word(const Ranking& ranking, const OptionScorer& scorer, const RuleCandidate& c,
                 std::string_view m) {
  for (std::size_t k = c.set_begin; k < c.set_begin + c.set_size; ++k)
    if (same_word(m, scorer.text(ranking.words[k]))) return true;
  return false;
}

// Some matched question word of candidate c is one word with a message word.
bool shares_a_word(const Ranking& ranking, const OptionScorer& scorer, const RuleCandidate& c,
                   const std::vector<LikeWord>& words) {
  return std::any_of(words.begin(), words.end(), [&](const LikeWord& w) {
    return shares_word(ranking, scorer, c, w.word.text);
  });
}

// The text holds Urdu, Arabic or Devanagari letters, which the matcher reads as
// outlines; emoji and Latin letters alone are no such text.
bool has_outline_letters(std::string_view s) {
  bool found = false;
  for_each_code_point(s, [&](char32_t c) {
    found = found || (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
            (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
            (c >= 0x0900 && c <= 0x097F);
  });
  return found;
}

// Some rule of faqs has the rule of id `id` for its parent.
bool has_children(const Json& faqs, std::string_view id) {
  if (id.empty() || !faqs.is_array()) return false;
  std::string scratch;
  return std::any_of(faqs.begin(), faqs.end(), [&](const Json& f) {
    return f.is_object() && field_view(f, "parent", scratch) == id;
  });
}

Understanding answer(std::string kind) {
  Understanding u;
  u.kind = std::move(kind);
  return u;
}

Understanding open_rule(const Json& f) {
  Understanding u = answer("open");
  u.faq = f;
  return u;
}

}  // namespace

OptionWords option_words(const Json& f) {
  OptionWords ow;
  std::string buf;
  std::vector<std::string_view> q;
  question_words(f, buf, q);
  ow.q.assign(q.begin(), q.end());
  std::string scratch;
  std::string lowered;
  any_keyword(field_view(f, "keywords", scratch), lowered, [&](std::string_view k) {
    ow.kws.emplace_back(k);
    return false;
  });
  return ow;
}

OptionScore score_option(const std::vector<std::string>& words, std::string_view raw_lower,
                         const Json& f) {
  const std::vector<LikeWord> prepared = prepare(words);
  OptionScorer scorer(prepared, raw_lower);
  static constexpr std::array<std::string_view, 2> kTexts{"question", "keywords"};
  std::array<std::string, 2> texts_scratch;
  const auto [question, keywords] = field_views(f, kTexts, texts_scratch);
  scorer.scan(question, keywords);
  OptionScore out;
  for (std::uint32_t m : scorer.matched()) out.matched.emplace_back(scorer.text(m));
  out.q = option_words(f).q;
  out.hit_kw = scorer.hit_kw();
  return out;
}

Json Understanding::to_json() const {
  Json j = Json::object();
  j["kind"] = kind;
  if (kind == "open") {
    j["faq"] = faq;
  } else if (kind == "token") {
    j["token"] = token;
  } else if (kind == "ask") {
    j["options"] = Json::array();
    for (const Json& o : options) j["options"].push_back(o);
  }
  return j;
}

namespace {

// `text` with the conjunction "و" taken off each word that goes on for three
// letters or more ("وعنوانكم؟" → "عنوانكم؟"), or empty when no word has one.
// Words are cut as script_words cuts them.
std::string without_leading_and(std::string_view text) {
  std::string out;
  bool changed = false, word_start = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const char32_t c = next_code_point(text, pos);
    if (word_start && c == U'\u0648') {
      std::size_t p = pos, letters = 0;
      while (p < text.size() && letters < 3 && is_letter(next_code_point(text, p))) ++letters;
      if (letters == 3) {
        changed = true;
        word_start = false;
        continue;
      }
    }
    word_start = space_char(c) || is_punct_symbol_separator(c);
    out.append(text.substr(at, pos - at));
  }
  return changed ? out : std::string();
}

// A flag raised while a reading reads part of the message again, so that
// reading does not start once more inside it.
struct Raised {
  bool& on;
  explicit Raised(bool& b) : on(b) { on = true; }
  ~Raised() { on = false; }
  Raised(const Raised&) = delete;
  Raised& operator=(const Raised&) = delete;
};

// The message cut at the ends of its sentences and clauses (". , ? ! ; ،
// ؟ ۔ ।" and line ends), each clause with whether a question mark ends it.
struct Clause {
  std::string text;
  bool asked = false;
};
std::vector<Clause> clauses_of(std::string_view text) {
  std::vector<Clause> out(1);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const char32_t c = next_code_point(text, pos);
    const bool asks = c == U'?' || c == U'\u061F';
    if (asks || c == U'.' || c == U',' || c == U'!' || c == U';' || c == U'\n' || c == U'\u060C' ||
        c == U'\u06D4' || c == U'\u0964') {
      // A mark after a mark ("??", "?!") ends the clause before it, not the
      // one to come.
      const bool empty = trim_unicode(out.back().text).empty();
      Clause& ended = empty && out.size() > 1 ? out[out.size() - 2] : out.back();
      ended.asked = ended.asked || asks;
      if (!empty) out.emplace_back();
      continue;
    }
    out.back().text.append(text.substr(at, pos - at));
  }
  if (trim_unicode(out.back().text).empty()) out.pop_back();
  return out;
}

// Change for a note named ("5000 ka khula hai?", "chutta milega?", "فكة"):
// a word of change that is no word of opening, or one beside money, a sum
// or the one who brings it ("rider ke paas khula hoga?"); "aaj khula hai?"
// asks the hours.
bool names_change_money(const std::vector<std::string>& ws) {
  static const WordIds& change = *new WordIds(latin_words(CHANGE_MONEY_WORDS));  // never destroyed
  static const WordIds& money = *new WordIds(latin_words(
      MONEY_WORDS, std::array<std::string_view, 18>{
                       "note", "نوٹ", "नोट", "rupay", "rupees", "rs", "روپے", "रुपये", "hazar",
                       "ہزار", "हज़ार", "हजार", "paas", "پاس", "पास", "rider", "رائیڈر", "राइडर"}));
  const WordIds& opening = opening_words();
  bool open_word = false;
  for (const std::string& w : ws) {
    if (!change.contains(w)) continue;
    if (!opening.contains(w)) return true;
    open_word = true;
  }
  return open_word && std::any_of(ws.begin(), ws.end(), [&](const std::string& w) {
           return money.contains(w) || all_ascii_digits(w);
         });
}

// A question asked, and after it how it will be paid, in cash ("…Phase 8? We
// will pay cash.", "…karoge? cash dunga"): a clause after an asked one holds
// a word of cash and one of paying to come, and no asked clause names cash.
// Change for a note ("rider ke paas khula hai? 5000 ka note dunga") asks
// the cash.
bool cash_told_after_the_question(const std::vector<std::string>& all, std::string_view raw) {
  const WordIds& cash = cash_words();
  static const WordIds& to_come = *new WordIds(latin_words(
      PAY_PLANNED_WORDS, PAY_MAYBE_TO_COME_WORDS, FUTURE_ENDING_WORDS));  // never destroyed
  if (names_change_money(all)) return false;
  bool asked_before = false, told = false;
  for (const Clause& part : clauses_of(raw)) {
    const std::vector<std::string> ws = norm_words(part.text);
    if (!names_one_of(ws, cash)) {
      asked_before = asked_before || part.asked;
      continue;
    }
    if (part.asked) return false;
    told = told || (asked_before && names_one_of(ws, to_come));
  }
  return told;
}

// Cash told as how an order was placed ("COD pe sauda mangwaya tha 11 baje,
// kitni der?", "طلبت الساعة ١٠ والدفع عند الاستلام، تقريباً متى؟"): an order
// told (not a payment: "can it be paid in cash" asks the cash) and cash or
// paying at the handover named, in no asked clause ("جاز کیش لیتے ہیں؟ ساس
// نے سوٹ منگوایا ہے" asks the wallet).
bool cash_told_with_an_order(const std::vector<std::string>& all, std::string_view raw) {
  static const WordIds& paid = *new WordIds(latin_words(PAID_WORDS));  // never destroyed
  static const WordIds& ordered = *new WordIds(latin_words(ORDERED_WORDS));
  const WordIds& cash = cash_words();
  const bool order_told = std::any_of(all.begin(), all.end(), [&](const std::string& w) {
    return ordered.contains(w) && !paid.contains(w);
  });
  if (!order_told || !(names_one_of(all, cash) || pays_at_handover(all))) return false;
  // A name split in two ("أبل باي") is one too.
  auto names_a_way = [&](const std::vector<std::string>& ws) {
    for (std::size_t i = 0; i < ws.size(); ++i)
      if (cash.contains(ws[i]) || marked_at(ws, i, payment_names())) return true;
    return pays_at_handover(ws);
  };
  for (const Clause& part : clauses_of(raw))
    if (part.asked && names_a_way(norm_words(part.text))) return false;
  return true;
}

// Paying asked as the goods come ("Joote aa jayen to tab paise de dun?",
// "can I pay when the shoes arrive?", "لما يوصل الطلب أعطيه الفلوس؟", "पार्सल आ
// जाए तो पैसे दे दूँ?"), in one clause of the message `raw` (of words `all`):
// a "when" up to three words before a word of their coming, or a "then" up
// to two after it, and a word of paying or of money. Not where the message
// names a way of paying or a bank ("sadapay mein salary aati hai to..."),
// nor a sum, a charge, an advance or a "before" ("order aaye to kitne paise
// dene honge"), nor where the coming is the payment's own or a "ho"
// ("payment aayegi to", "ho jayegi payment").
bool pays_when_it_comes(const std::vector<std::string>& all, std::string_view raw) {
  static const WordIds& come = *new WordIds(latin_words(
      ARRIVAL_WORDS, ARRIVAL_STEM_WORDS,
      std::array<std::string_view, 10>{"comes", "arrived", "جاے", "जाए", "जाये", "जाएं", "وصل",
                                       "يجيني", "يوصلني", "توصل"}));  // never destroyed
  static const WordIds& when = *new WordIds(latin_words(std::array<std::string_view, 10>{
      "when", "once", "jab", "جب", "जब", "لما", "لمن", "عندما", "lma", "lama"}));
  static const WordIds& then =
      *new WordIds(latin_words(kThenWords, std::array<std::string_view, 3>{"tab", "تب", "तब"}));
  static const WordIds& pay =
      *new WordIds(latin_words(PAY_WORDS, CASH_WORDS,
                               std::array<std::string_view, 8>{"فلوس", "الفلوس", "المبلغ", "money",
                                                               "rupay", "rupees", "روپے", "रुपये"}));
  static const WordIds& not_it = *new WordIds(latin_words(
      BANK_NAME_WORDS, BANK_BRAND_WORDS, CHARGE_WORDS, EXTRA_WORDS, PRICE_ASK_WORDS, PEHLE_WORDS,
      std::array<std::string_view, 17>{"kitne", "kitna", "कितने", "कितना", "کتنے", "کتنا", "كم",
                                       "much", "before", "advance", "ایڈوانس", "एडवांस", "مقدم",
                                       "قبل", "first", "transfer", "باي"}));
  static const WordIds& become =
      *new WordIds(latin_words(std::array<std::string_view, 3>{"ho", "ہو", "हो"}));
  if (!names_one_of(all, pay) || !names_one_of(all, come) || names_one_of(all, not_it))
    return false;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (marked_at(all, i, payment_names())) return false;
  for (const Clause& part : clauses_of(raw)) {
    const std::vector<std::string> ws = norm_words(part.text);
    if (!names_one_of(ws, pay)) continue;
    for (std::size_t i = 0; i < ws.size(); ++i)
      if (come.contains(ws[i]) &&
          !(i > 0 && (pay.contains(ws[i - 1]) || become.contains(ws[i - 1]))) &&
          (marked_within(ws, i, when, 3, 0) || marked_within(ws, i, then, 0, 2)))
        return true;
  }
  return false;
}

static_assert(std::is_sorted(TEXTSPEAK.begin(), TEXTSPEAK.end()));

// The text with each Latin word of TEXTSPEAK spelled out, or "" when none is.
std::string spelled_out(std::string_view text) {
  auto latin = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  std::string out, word;
  bool changed = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char ch = text[pos];
    if (!latin(ch)) {
      out.push_back(ch);
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && latin(text[end])) ++end;
    word.assign(text.substr(pos, end - pos));
    for (char& c : word) c = ascii_lower(c);
    const auto it =
        std::lower_bound(TEXTSPEAK.begin(), TEXTSPEAK.end(), word,
                         [](const auto& e, const std::string& w) { return e.first < w; });
    // A word glued to other letters ("delما") is not the short form.
    const bool alone = (pos == 0 || !is_word_char(code_point_before(text, pos))) &&
                       (end == text.size() || !is_word_char(code_point_at(text, end)));
    if (alone && it != TEXTSPEAK.end() && it->first == word) {
      out.append(it->second);
      changed = true;
    } else {
      out.append(text.substr(pos, end - pos));
    }
    pos = end;
  }
  return changed ? out : std::string();
}

Understanding understand_once(const Json& d, std::string_view text,
                              const std::vector<const Json*>& level, const MenuView& menu);

}  // namespace

Understanding understand(const Json& d, std::string_view text,
                         const std::vector<const Json*>& level, const MenuView& menu) {
  Understanding u = understand_once(d, text, level, menu);
  // "وعنوانكم؟", "وفين المحل": "and" joined to the word asked about, where the
  // word alone would be understood.
  if (u.kind == "none")
    if (const std::string bare = without_leading_and(text); !bare.empty())
      if (Understanding v = understand_once(d, bare, level, menu); v.kind != "none") return v;
  // "kb tk pohnchega", "shop kidhr h": the short forms spelled out.
  if (u.kind == "none" || u.kind == "ask")
    if (const std::string full = spelled_out(text); !full.empty())
      if (Understanding v = understand_once(d, full, level, menu);
          v.kind != "none" && (u.kind == "none" || v.kind == "open"))
        return v;
  return u;
}

namespace {

Understanding understand_once(const Json& d, std::string_view text,
                              const std::vector<const Json*>& level, const MenuView& menu) {
  static const Json kNoRules = Json::array();
  const Json* faqs_ptr = &kNoRules;
  if (d.is_object())
    if (auto it = d.find("faqs"); it != d.end() && it->is_array()) faqs_ptr = &*it;
  const Json& faqs = *faqs_ptr;

  // 1. Prepare.
  const std::string raw = trim_unicode(text);
  const std::string low = trim_unicode(lower_text(to_roman(raw)));

  // 2-3. A menu number picks the numbered entry.
  const int count = static_cast<int>(menu.tokens.size());
  if (auto n = spoken_number(raw, count); n && *n != 0) {
    if (*n < 1 || *n > count) return answer("none");
    const std::string& tok = menu.tokens[static_cast<std::size_t>(*n - 1)];
    if (tok == "#c") return answer("complaint");
    if (tok.starts_with("#r:"))
      if (const Json* f = rule_by_id(faqs, std::string_view(tok).substr(3))) return open_rule(*f);
    Understanding u = answer("token");
    u.token = tok;
    return u;
  }

  // 4. My orders, at the top level while ordering is on.
  if (menu.ctx.empty() && menu.orders_on) {
    std::string phrase = collapse_spaces(low);
    if (std::find(MY_ORDERS_PHRASES.begin(), MY_ORDERS_PHRASES.end(), phrase) !=
        MY_ORDERS_PHRASES.end()) {
      Understanding u = answer("token");
      u.token = "#o";
      return u;
    }
  }

  // 5.
  if (low.empty()) return answer("none");

  // 6. The exact question of a rule of this level.
  std::string scratch;
  for (const Json* f : level)
    if (lower_text(trim_view(field_view(*f, "question", scratch))) == low) return open_rule(*f);

  // 7. Message words. The first "time" ("first time here", "pehli time order")
  // is no hour nor span: no word of the delivery's time.
  static const WordIds& counted = *new WordIds(latin_words(
      std::array<std::string_view, 4>{"first", "1st", "pehli", "pehla"}));  // never destroyed
  std::vector<LikeWord> words;
  const std::vector<std::string> all_words = norm_words(raw);
  for (std::size_t i = 0; i < all_words.size(); ++i)
    if (!is_stop_word(all_words[i]) &&
        !(all_words[i] == "time" && i > 0 && counted.contains(all_words[i - 1])))
      words.push_back(like_word(all_words[i]));

  // 8. Complaint.
  // A cue met: the same word, an ending or a typo of it, or its outline
  // from the same first two letters ("شکایت" reads "shkait"). An outline
  // alone files nothing: "bhej sakte ho?" and "shikayat" are both "skt".
  if (menu.complaints_on) {
    const auto& cues = complaint_cues();
    bool complaint = std::any_of(words.begin(), words.end(), [&](const LikeWord& w) {
      return std::any_of(cues.begin(), cues.end(), [&](const LikeWord& c) {
        const std::string_view a = w.word.text, b = c.word.text;
        return same_word(a, b) || (a.substr(0, 2) == b.substr(0, 2) && word_like(w, c));
      });
    });
    if (complaint) return answer(words.size() > 4 ? "complaint_detail" : "complaint");
  }

  // 9. Ranking: this level first (with its bonus), then every other rule.
  OptionScorer scorer(words, low);
  Ranking ranking;
  static constexpr std::array<std::string_view, 2> kTexts{"question", "keywords"};
  std::array<std::string, 2> texts_scratch;
  for (const Json* f : level) {
    const auto [question, keywords] = field_views(*f, kTexts, texts_scratch);
    ranking.add(f, question, keywords, scorer, 0.25);
  }
  // Every other rule, in stored order, in one pass over each record.
  static constexpr std::array<std::string_view, 3> kFields{"id", "question", "keywords"};
  std::array<std::string, 3> fields_scratch;
  const LevelRules in_level(level);
  if (faqs.is_array())
    for (const Json& f : faqs) {
      if (in_level.same(&f)) continue;
      const auto [id, question, keywords] = field_views(f, kFields, fields_scratch);
      if (!in_level.equal(f, id)) ranking.add(&f, question, keywords, scorer, 0.0);
    }
  ranking.drop_words_of_longer_hits(scorer, words);
  ranking.sort();
  // The page or ad the customer saw the shop on, told as seen ("insta pe
  // dekha", "فیس بک پر اشتہار دیکھا"), is the story around the ask.
  static const WordIds& sighting = *new WordIds(latin_words(SIGHTING_WORDS));  // never destroyed
  static const WordIds& seen = *new WordIds(latin_words(SEEN_WORDS));
  if (names_one_of(all_words, seen)) ranking.put_first_what_a_sighting_asks(sighting);
  // A call told unanswered is the story around what is asked beside it
  // ("called twice for the account details, no answer, send them here",
  // "اتصلت مرتين وما حدا رد، المحل مفتوح هلأ؟"): the rules hit by its words
  // alone are dropped where another rule hits a keyword, or where a question
  // is asked ("rider called, I missed it, when will he come again?"), and
  // its counts of tries complain of nothing. Not where a number is named:
  // that story asks for another.
  static const WordIds& number_words =
      *new WordIds(latin_words(PHONE_NUMBER_WORDS, std::array<std::string_view, 5>{
                                                       "رقم", "raqam", "ra2m", "nmra", "numero"}));
  const UnansweredCall call = tells_an_unanswered_call(all_words);
  const bool call_story = call.told && !names_one_of(all_words, number_words);
  auto storied = [&](const RuleCandidate& c) {
    return call_story && Ranking::hit_only_of(c, call_story_words());
  };
  // A question mark, Latin or Arabic, which several readings ask of.
  const bool question_marked =
      raw.find('?') != std::string::npos || raw.find("\u061F") != std::string::npos;
  const bool asks_a_question = question_marked || names_one_of(all_words, when_asked_words());
  // A map the shop was found on, or its number told as given, is the story
  // around the ask, as a page is: told, not denied nor ongoing ("maps pe nahi
  // mila", "dikha raha hai").
  static const WordIds& going = *new WordIds(latin_words(
      std::array<std::string_view, 8>{"raha", "rha", "rahi", "rhi", "رہا", "رہی", "रहा", "रही"}));
  auto told_beside = [&](const WordIds& told, const WordIds& by, std::size_t near) {
    for (std::size_t i = 0; i < all_words.size(); ++i) {
      if (!by.contains(all_words[i]) || marked_within(all_words, i, not_words(), 2, 2) ||
          (i + 1 < all_words.size() && going.contains(all_words[i + 1])))
        continue;
      if (marked_within(all_words, i, told, near, near)) return true;
    }
    return false;
  };
  static const WordIds& map = *new WordIds(latin_words(MAP_WORDS));
  static const WordIds& found = *new WordIds(latin_words(FOUND_WORDS));
  static const WordIds& sighting_or_map = *new WordIds(latin_words(SIGHTING_WORDS, MAP_WORDS));
  if (told_beside(map, found, 4))
    ranking.drop_what_only_a_story_names(sighting_or_map, asks_a_question);
  const WordIds& given = number_given_words();
  static const WordIds& number_named =
      *new WordIds(latin_words(PHONE_NUMBER_WORDS, NUMBER_NAMING_WORDS));
  // Named again, a number is asked for beside the one given ("dost ne yeh
  // WhatsApp number diya, call wala number bhi hai?").
  const auto numbers_named =
      std::count_if(all_words.begin(), all_words.end(),
                    [&](const std::string& w) { return number_words.contains(w); });
  if (numbers_named == 1 && told_beside(number_words, given, 3))
    ranking.drop_what_only_a_story_names(number_named, asks_a_question);
  if (call_story) ranking.drop_the_story(storied, asks_a_question);
  // The Arabic words of the shop's place, beside WHERE_WORDS and ADDRESS_NOUNS.
  static constexpr std::array<std::string_view, 4> kPlace{"موقع", "موقعكم", "الموقع", "اللوكيشن"};
  // The shop told not found is the story around asking where it is ("which
  // floor are you on? went round twice and couldn't find you", "وين محلكم
  // بالضبط؟ لفيت الشارع مرتين وما لقيت المحل"): where a where, a place or a
  // which is asked, the rules hit only by the story's words are dropped.
  {
    static const WordIds& where_asked = *new WordIds(latin_words(
        WHERE_WORDS, ADDRESS_NOUNS, kPlace,
        std::array<std::string_view, 19>{"which", "kaunsa", "konsa", "kon", "کون", "कौन", "side",
                                         "floor", "gate", "گیٹ", "गेट", "directions", "direction",
                                         "landmark", "nishani", "نشانی", "निशानी", "بالضبط",
                                         "exactly"}));
    static const WordIds& story = *new WordIds(latin_words(
        FOUND_WORDS, NOT_WORDS, TWICE_WORDS, TIMES_WORDS,
        std::array<std::string_view, 32>{
            "find",   "finding", "couldnt", "cant", "cannot", "missing", "miss",   "keep",
            "round",  "went",    "mil",     "mili", "rahi",   "raha",    "rahe",   "hi",
            "dhoond", "dhund",   "ghoom",   "li",   "مل",     "ملی",     "رہا",    "رہی",
            "मिल",    "मिली",    "रहा",     "रही",  "لفيت",   "لقيت",    "لقيتكم", "مرتين"}));
    // Not a rule of the address, which such words may key ("ما لقيتكم"): one
    // whose question names a place or a where.
    if (names_one_of(all_words, where_asked) && tells_the_shop_not_found(all_words))
      ranking.drop_the_story(
          [&](const RuleCandidate& c) {
            return c.kw && Ranking::hit_only_of(c, story) &&
                   !names_one_of(norm_words(text_of((*c.faq)["question"])), where_asked);
          },
          true);
  }
  // Where asked by one who comes to collect, or of the shop itself ("میں خود
  // لینے آؤں گی، لوکیشن بھیج دیں", "وين موقعكم؟ بجي أستلم بنفسي ما أبي توصيل",
  // "found your number on the delivery bag, where is the shop itself?"): the
  // delivery named is why the address is asked, so rules hit only on it drop.
  {
    static const WordIds& where = *new WordIds(latin_words(WHERE_WORDS, ADDRESS_NOUNS, kPlace));
    static constexpr std::array<std::string_view, 16> kSelf{
        "collect", "khud",  "khd",   "خود",  "खुद",   "ख़ुद", "بنفسي",  "نفسه",
        "بنفسه",   "أستلم", "استلم", "lene", "لینے", "लेने", "itself", "myself"};
    static const WordIds& self = *new WordIds(latin_words(kSelf));
    static const WordIds& delivery_told = *new WordIds(latin_words(
        kSelf, HANDOVER_WORDS, CHARGE_WORDS,
        std::array<std::string_view, 20>{"come", "and",  "pick", "up",  "pickup", "aaun", "آؤں",
                                         "آنا",  "aana", "आना",  "आऊँ",  "بجي",    "أجي",  "اجي",
                                         "ما",   "أبي",  "ابي",  "bag", "بیگ",    "كيس"}));
    if (names_one_of(all_words, where) && names_one_of(all_words, self))
      ranking.drop_the_story(
          [&](const RuleCandidate& c) {
            return c.kw && Ranking::hit_only_of(c, delivery_told) &&
                   !names_one_of(norm_words(text_of((*c.faq)["question"])), where);
          },
          true);
  }
  // The word of number, where the right number is asked and no rule is hit
  // on it.
  std::string_view number_asked_again;
  // A number told wrong or dead and the right one asked ("the number on the
  // card is wrong, what's the correct one", "कार्ड वाला नंबर बंद है, सही
  // वाला कौनसा है?") asks for the number: where a rule is hit on the word of
  // number, one hit only on the words of its being wrong is dropped (alone,
  // those may be the number's own keyword: "number nahi lag raha").
  {
    static const WordIds& right = *new WordIds(latin_words(RIGHT_ONE_WORDS));
    static const WordIds& wrong = *new WordIds(latin_words(TOLD_WRONG_WORDS));
    auto of_the_number = [&](const RuleCandidate& c) {
      return c.kw && std::any_of(c.longest.begin(), c.longest.end(),
                                 [&](const std::string& w) { return number_words.contains(w); });
    };
    // Besides the words of a thing told wrong, those of a number's digits lost.
    static constexpr std::array<std::string_view, 9> lost{
        "missing", "faded", "torn", "digit", "digits", "غائب", "ناقص", "गायब", "غلط"};
    static const WordIds& told_wrong = *new WordIds(latin_words(TOLD_WRONG_WORDS, lost));
    const std::string_view number =
        names_one_of(all_words, right) ? asks_a_phone_number(all_words) : std::string_view();
    if (!number.empty()) {
      if (std::any_of(ranking.cands.begin(), ranking.cands.end(), of_the_number)) {
        ranking.drop_hits_only_of(wrong);
        // So is one hit only on the fault or on the thing the number was read
        // on ("رسید والا نمبر غلط ہے", "कार्ड पर छपा नंबर बंद है").
        static const WordIds& read_on = *new WordIds(latin_words(
            TOLD_WRONG_WORDS, lost,
            std::array<std::string_view, 24>{
                "card",   "kard",  "کارڈ", "कार्ड", "كرت",     "الكرت", "receipt", "rasid",
                "raseed", "رسید",  "रसीद", "bill", "بل",      "बिल",   "bag",     "shopper",
                "شاپر",   "board", "بورڈ", "बोर्ड", "sticker", "pe",    "par",     "پر"}));
        ranking.drop_the_story(
            [&](const RuleCandidate& c) {
              return c.kw && !of_the_number(c) && Ranking::hit_only_of(c, read_on);
            },
            true);
      }
      // Where no rule is hit on it, the number is asked all the same: the
      // rules met only by the words of its fault name no other ask. Not a
      // menu asked beside a new number of the customer's ("naya number hai,
      // poora menu bhej dein").
      else if (!names_one_of(all_words, menu_ask_words()) &&
               std::all_of(ranking.cands.begin(), ranking.cands.end(), [&](const RuleCandidate& c) {
                 return !c.kw || Ranking::hit_only_of(c, told_wrong);
               }))
        number_asked_again = number;
    }
  }
  // A first order told ("first time ordering", "pehli dafa order kar raha hun")
  // is the story where another rule hits a keyword ("first time ordering, do
  // you deliver in Saket?"); alone, or with how asked ("pehli dafa order kar
  // raha hoon, order kaise lagana hai") or what is needed, it asks how
  // ordering goes. "How much" and "how long" ask no way.
  static const WordIds& first_order = *new WordIds(latin_words(FIRST_ORDER_WORDS));
  static const WordIds& how_much = *new WordIds(
      latin_words(std::array<std::string_view, 6>{"much", "many", "long", "far", "soon", "late"}));
  bool way_asked = names_one_of(all_words, order_way_words());
  for (std::size_t i = 0; i < all_words.size() && !way_asked; ++i)
    way_asked = how_words().contains(all_words[i]) &&
                !(i + 1 < all_words.size() && how_much.contains(all_words[i + 1]));
  if (!way_asked && !asks_what_is_needed(all_words))
    ranking.drop_what_only_a_story_names(first_order, false);
  // "kaha" after "ne" is said, not where ("ammi ne kaha hai menu mangwa lo"):
  // a rule hit on it is no address asked, where the message has no other.
  {
    static const WordIds& said =
        *new WordIds(latin_words(std::array<std::string_view, 3>{"kaha", "कहा", "کہا"}));
    static const WordIds& by =
        *new WordIds(latin_words(std::array<std::string_view, 3>{"ne", "ने", "نے"}));
    bool told = false, where = false;
    for (std::size_t i = 0; i < all_words.size(); ++i)
      if (said.contains(all_words[i]))
        (marked_within(all_words, i, by, 2, 0) ? told : where) = true;
    if (told && !where)
      std::erase_if(ranking.cands, [&](const RuleCandidate& c) {
        return c.kw && std::any_of(c.longest.begin(), c.longest.end(),
                                   [&](const std::string& w) { return said.contains(w); });
      });
  }
  // The message's words as written, which some readings below ask too.
  const std::vector<std::string> written = script_words(lower_text(raw));
  // A phone named as the goods ("Phone cover mangwana hai, kaise?", "كفر
  // جوال") is no contact number: a rule hit by that word alone is dropped
  // where a word beside it names a thing for a phone.
  // Phones in the plural are goods, never the shop's number.
  static constexpr std::array<std::string_view, 14> plural{
      "phones", "mobiles", "mobilet",  "موبائلز",  "موبائلوں",   "मोबाइलों", "फ़ोनों",
      "फोनों",   "جوالات",  "الجوالات", "موبايلات", "الموبايلات", "تلفونات", "التلفونات"};
  static const WordIds& phones = *new WordIds(latin_words(plural));
  static const WordIds& phone = *new WordIds(latin_words(
      std::array<std::string_view, 13>{"phone", "mobile", "fone", "فون", "موبائل", "फोن", "फ़ोन",
                                       "मोबाइल", "جوال", "موبايل", "الجوال", "الموبايل", "تلفون"},
      plural));
  static const WordIds& for_a_phone = *new WordIds(latin_words(std::array<std::string_view, 18>{
      "cover", "covers", "case", "charger", "protector", "battery", "kavar", "کور", "چارجر", "کوور",
      "कवर", "चार्जर", "बैटरी", "كفر", "جراب", "شاحن", "غطاء", "بطارية"}));
  // So is a phone told of, a few words from it, as bought or gone wrong ("the
  // phone I bought has a problem with the screen", "الجوال اللي اشتريته خرب
  // بعد يومين"), where another rule hits a keyword; not "koi masla nahi" (no
  // problem). A repair alone tells nothing: "mobile repair ke rates" asks a
  // service.
  static const WordIds& trouble = *new WordIds(latin_words(PHONE_TROUBLE_WORDS));
  static const WordIds& problem = *new WordIds(latin_words(
      std::array<std::string_view, 11>{"problem", "issue", "masla", "masle", "مسئلہ", "مسئلے",
                                       "प्रॉब्लम", "दिक्कत", "समस्या", "مشكلة", "مشكله"}));
  auto only_the_phone = [&](const RuleCandidate& c) {
    return c.kw && c.kw_words == 1 && Ranking::hit_only_of(c, phone);
  };
  auto other_hit = [&] {
    return std::any_of(ranking.cands.begin(), ranking.cands.end(),
                       [&](const RuleCandidate& c) { return c.kw && !only_the_phone(c); });
  };
  auto told_near = [&](std::size_t at) {
    const std::size_t from = at >= 7 ? at - 7 : 0, to = std::min(all_words.size(), at + 8);
    for (std::size_t i = from; i < to; ++i)
      if (trouble.contains(all_words[i]) &&
          !(problem.contains(all_words[i]) && marked_within(all_words, i, not_words(), 1, 2)))
        return true;
    return false;
  };
  // So is a phone asked of as the goods ("mobile kaun se hain", "naya mobile
  // lena hai, options?", "الجوالات"), where no other rule hits a keyword and
  // no number nor call is named nor the shop's own phone ("aap ka mobile").
  static const WordIds& goods = *new WordIds(
      latin_words(PHONE_GOODS_WORDS, HAVE_WORDS, SELL_WORDS,
                  std::array<std::string_view, 4>{"konse", "kaunse", "konsi", "kaunsi"}));
  static const WordIds& plural_which =
      *new WordIds(latin_words(std::array<std::string_view, 4>{"kaun", "kon", "کون", "कौन"}));
  static const WordIds& plural_mark =
      *new WordIds(latin_words(std::array<std::string_view, 4>{"se", "si", "سے", "से"}));
  static const WordIds& yours = *new WordIds(latin_words(
      std::array<std::string_view, 12>{"your", "ur", "aap", "ap", "aapka", "apka", "aapke", "آپ",
                                       "आप", "आपका", "tumhara", "تمہارا"}));
  auto as_goods = [&](std::size_t at) {
    if (names_one_of(all_words, number_words) || other_hit()) return false;
    if (phones.contains(all_words[at])) return true;
    // A price asked of a phone's repair ("mobile repair ke rates") is left as
    // it is: without a keyword hit, items sharing a word ("Inverter Repair")
    // would open.
    if (marked_within(all_words, at, yours, 2, 0) || asks_price(all_words, written, low))
      return false;
    for (std::size_t i = 0; i < all_words.size(); ++i)
      if (i != at && call_words().contains(all_words[i]) && !phone.contains(all_words[i]))
        return false;
    const std::size_t from = at >= 3 ? at - 3 : 0, to = std::min(all_words.size(), at + 4);
    for (std::size_t i = from; i < to; ++i)
      if (goods.contains(all_words[i]) || for_a_phone.contains(all_words[i]) ||
          (plural_which.contains(all_words[i]) && i + 1 < all_words.size() &&
           plural_mark.contains(all_words[i + 1])))
        return true;
    return false;
  };
  for (std::size_t i = 0; i < all_words.size(); ++i)
    if (phone.contains(all_words[i]) && (marked_within(all_words, i, for_a_phone, 1, 1) ||
                                         (told_near(i) && other_hit()) || as_goods(i))) {
      std::erase_if(ranking.cands, only_the_phone);
      break;
    }
  // A phone told of where nothing is asked nor requested ("larka phone pe
  // laga raha, mujhe dekha bhi nahi", "रिसेप्शनिस्ट फोन पर बहुत रूखी थी")
  // is the story's, not the shop's number asked: where no other rule hits a
  // keyword and a displeasure or an overcharge is told, a rule hit by that
  // word alone is dropped; so it is where a not is told and nothing else is
  // met (an item sharing a word would open on no keyword).
  {
    static const WordIds& request = *new WordIds(latin_words(REQUEST_WORDS));
    if (!asks_a_question && !other_hit() && !names_one_of(all_words, asking_words()) &&
        !names_one_of(all_words, request) && !names_one_of(all_words, number_words) &&
        names_one_of(all_words, phone)) {
      const bool told =
          tells_displeasure(all_words) || tells_an_overcharge(all_words, written, false);
      const bool only_phone_met =
          std::all_of(ranking.cands.begin(), ranking.cands.end(), only_the_phone);
      if (told || (only_phone_met && names_one_of(all_words, not_words())))
        std::erase_if(ranking.cands, only_the_phone);
    }
  }
  // A day told as when it is wanted ("same day", "aaj hi") is the why beside
  // a price, a charge, a payment or the menu asked ("اسی دن ڈیلیوری کے
  // چارجز کیا ہیں", "کیٹلاگ ہے؟ آج ہی کچھ پسند کرنا ہے", "packers ko usi din
  // cash dena hoga?"): a rule hit on it alone is dropped.
  {
    static const WordIds& day = *new WordIds(latin_words(DAY_TOLD_WORDS));
    static const WordIds& named = *new WordIds(
        latin_words(MENU_NAME_WORDS, CHARGE_WORDS, ARABIC_COST_WORDS, PRICE_ASK_WORDS));
    auto only_a_day = [&](const RuleCandidate& c) {
      return c.longest.size() >= 2 && Ranking::hit_only_of(c, day);
    };
    if (std::any_of(ranking.cands.begin(), ranking.cands.end(), only_a_day) &&
        (names_one_of(all_words, named) || pays_cash(all_words) ||
         asks_price(all_words, written, low)))
      std::erase_if(ranking.cands, only_a_day);
  }
  // Health told bad ("ammi ki tabiyat kharab hai, dawai bhej sakte hain?")
  // is why the message asks: a rule hit on the word of bad alone, the
  // complaint's "kharab", is dropped.
  {
    static const WordIds& health = *new WordIds(latin_words(HEALTH_WORDS));
    static const WordIds& bad = *new WordIds(latin_words(HEALTH_BAD_WORDS));
    for (std::size_t i = 0; i < all_words.size(); ++i)
      if (health.contains(all_words[i]) && marked_within(all_words, i, bad, 0, 2)) {
        ranking.drop_hits_only_of(bad);
        break;
      }
  }
  // A thing of the family's, or the customer's means, told broken with
  // something asked ("nani ki BP machine kharab ho gayi, delivery kitne ki?",
  // "ATM kharab hai, COD hai?") is why it is asked, no complaint of the shop: a rule
  // hit on the words of its breaking alone is dropped.
  if (asks_a_question) {
    static const WordIds& kin = *new WordIds(latin_words(KIN_WORDS, OWN_MEANS_WORDS));
    static const WordIds& broken = *new WordIds(latin_words(BROKE_DOWN_WORDS));
    static const WordIds& told_broken =
        *new WordIds(latin_words(BROKE_DOWN_WORDS, BROKE_DOWN_AROUND_WORDS));
    // Bought of the shop or sent by it, the thing is its goods ("abbu ki
    // machine jo aap se li thi kharab ho gayi", "aapki bheji hui light").
    static const WordIds& bought = *new WordIds(latin_words(std::array<std::string_view, 41>{
        "li",     "liya",    "lia",      "kharida",  "kharidi",   "khareeda", "khareedi",
        "bought", "ordered", "mangwaya", "mangwayi", "منگوایا",   "منگوائی",  "خریدا",
        "خریدی",  "لی",      "लिया",     "ली",       "खरीदा",     "खरीदी",    "मंगवाया",
        "اشتريت", "اشتريته", "طلبت",     "aapki",    "aapka",     "aapke",    "apki",
        "apka",   "आपकी",    "आपका",     "आपके",      "bheji",     "bheja",    "bheje",
        "भेजी",    "भेजा",     "بھیجی",    "بھیجا",    "delivered", "sent"}));
    if (!names_one_of(all_words, bought))
      for (std::size_t i = 0; i < all_words.size(); ++i)
        if (broken.contains(all_words[i]) && marked_within(all_words, i, kin, 5, 5)) {
          ranking.drop_hits_only_of(told_broken);
          break;
        }
  }
  // A change asked with its price ("ابي اغير شاشة جوالي، بكم؟", "أغير إطار
  // نظارتي، شو الأسعار؟") is the shop's work on the customer's thing, no order
  // changed: where no order, booking or visit is named, a rule hit on the
  // words of changing (and of wishing) alone is dropped.
  {
    static const WordIds& change = *new WordIds(latin_words(CHANGE_WORDS));
    static const WordIds& change_or_wish =
        *new WordIds(latin_words(ORDER_WISH_WORDS, CHANGE_WORDS));
    static const WordIds& ordered = *new WordIds(latin_words(
        ORDER_NOUN_WORDS,
        std::array<std::string_view, 10>{"الحجز", "حجزي", "حجز", "الموعد", "موعدي", "موعد",
                                         "booking", "appointment", "بکنگ", "बुकिंग"}));
    // A price named at all: "بكم", "وأسعارها" ask it beside the change.
    static const WordIds& priced = *new WordIds(latin_words(
        PRICE_ASK_WORDS, std::array<std::string_view, 6>{"بكم", "أسعارها", "اسعارها", "وأسعارها",
                                                         "واسعارها", "بكام"}));
    auto only_a_change = [&](const RuleCandidate& c) {
      return c.kw && Ranking::hit_only_of(c, change_or_wish) &&
             std::any_of(c.longest.begin(), c.longest.end(),
                         [&](const std::string& w) { return change.contains(w); });
    };
    if (std::any_of(ranking.cands.begin(), ranking.cands.end(), only_a_change) &&
        !names_one_of(all_words, ordered) &&
        (names_one_of(all_words, priced) || asks_price(all_words, written, low)))
      std::erase_if(ranking.cands, only_a_change);
  }
  // A payment told made ("paid by JazzCash", "EasyPaisa se payment kar di",
  // "ودفعت بـ Apple Pay", "बैंक से 4200 भेजे थे", "COD pe mangwaya tha") is
  // the story around what is asked ("how long will my order take?"): where
  // another rule hits a keyword, a rule hit on the words of the payment alone
  // is dropped. A number asked beside it is the wallet's ("الرقم هذا لسه
  // شغال؟").
  if (!names_one_of(all_words, number_words) &&
      (tells_a_payment_made(all_words) || cash_told_with_an_order(all_words, raw))) {
    // The words of a payment, and those that may stand around them in its
    // keyword hit.
    static const WordIds& paid_by = *new WordIds(latin_words(
        PAYMENT_NAMES, PAY_WORDS, PAID_WORDS, BANK_NAME_WORDS, BANK_BRAND_WORDS, CASH_WORDS));
    static const WordIds& around = *new WordIds(latin_words(
        HANDOVER_WORDS, AT_HANDOVER_WORDS,
        std::array<std::string_view, 17>{"se", "by", "via", "through", "from", "pe", "par", "on",
                                         "aan", "آن", "ऑन", "से", "سے", "پر", "بـ", "kar", "kr"}));
    const WordIds& names = payment_names();
    // Made of those words, one of them a payment's own ("deliver" alone is
    // the delivery's).
    auto only_paying = [&](const RuleCandidate& c) {
      if (!c.kw || c.longest.empty()) return false;
      bool paid_word = false;
      for (std::size_t k = 0; k < c.longest.size(); ++k) {
        const bool named =
            marked_at(c.longest, k, names) || (k >= 1 && marked_at(c.longest, k - 1, names) == 2);
        const bool paying = named || paid_by.contains(c.longest[k]);
        if (!paying && !around.contains(c.longest[k])) return false;
        paid_word = paid_word || paying;
      }
      return paid_word;
    };
    // The other ask names no payment ("jaz kesh" beside "kesh chalta" is one).
    const WordIds& cash = cash_words();
    auto asks_other = [&](const RuleCandidate& c) {
      return c.kw && !only_paying(c) &&
             std::none_of(c.longest.begin(), c.longest.end(), [&](const std::string& w) {
               return cash.contains(w) || names.contains(w);
             });
    };
    if (std::any_of(ranking.cands.begin(), ranking.cands.end(), only_paying) &&
        std::any_of(ranking.cands.begin(), ranking.cands.end(), asks_other))
      std::erase_if(ranking.cands, only_paying);
  }
  // Cash told after the question as how one will pay ("Can you deliver to
  // Bahria? We will pay cash.", "deliver karoge? cash dunga", "توصلون للخبر؟
  // بندفع كاش") asks nothing itself: where another rule hits a keyword, a rule
  // hit on the words of cash and paying alone is dropped.
  const bool cash_planned = names_one_of(all_words, cash_words()) && question_marked &&
                            cash_told_after_the_question(all_words, raw);
  {
    static const WordIds& paying_cash = *new WordIds(latin_words(
        CASH_WORDS, PAY_WORDS, PAY_PLANNED_WORDS, PAY_MAYBE_TO_COME_WORDS,
        std::array<std::string_view, 9>{"in", "mein", "میں", "में", "at", "se", "de", "دے", "दे"}));
    auto only_cash = [&](const RuleCandidate& c) { return Ranking::hit_only_of(c, paying_cash); };
    if (std::any_of(ranking.cands.begin(), ranking.cands.end(), only_cash) &&
        std::any_of(ranking.cands.begin(), ranking.cands.end(),
                    [&](const RuleCandidate& c) { return c.kw && !only_cash(c); }) &&
        cash_planned)
      std::erase_if(ranking.cands, only_cash);
  }
  // People counted ("عشا لـ30 شخص", "for 20 persons", "سعر للشخص") are the
  // party's size or a price per head, no person asked to talk: a rule hit on
  // that word alone is dropped.
  {
    static const WordIds& people = *new WordIds(latin_words(std::array<std::string_view, 8>{
        "شخص", "اشخاص", "أشخاص", "للشخص", "person", "persons", "people", "نفر"}));
    static const WordIds& per_head =
        *new WordIds(latin_words(std::array<std::string_view, 2>{"للشخص", "per"}));
    for (std::size_t i = 0; i < all_words.size(); ++i)
      if (people.contains(all_words[i]) &&
          (per_head.contains(all_words[i]) || counted_before(all_words, i) ||
           (i > 0 && per_head.contains(all_words[i - 1])))) {
        ranking.drop_hits_only_of(people);
        break;
      }
  }
  // An hour told as the one promised ("10 baje ka bola tha", "कहा था 5 बजे")
  // is the story of a lateness, no hours asked: a rule hit on the hour alone
  // is dropped.
  {
    const WordIds& hour = hour_words();
    static const WordIds& said = *new WordIds(latin_words(std::array<std::string_view, 14>{
        "bola", "boli", "kaha", "kha", "بولا", "بولی", "کہا", "बोला", "बोली", "कहा", "said", "told",
        "promised", "وعدتوني"}));
    for (std::size_t i = 1; i < all_words.size(); ++i)
      if (hour.contains(all_words[i]) && counted_before(all_words, i) &&
          marked_within(all_words, i, said, 3, 3)) {
        ranking.drop_hits_only_of(hour);
        break;
      }
  }
  // Home reached told before what was seen there ("ghar aa ke dekha", "گھر
  // آ کر چیک کیا") is the story's place, no delivery asked: a rule hit on
  // those words alone is dropped.
  {
    static const WordIds& home_come = *new WordIds(latin_words(std::array<std::string_view, 14>{
        "ghar", "گھر", "घर", "aa", "a", "آ", "आ", "ke", "kar", "kr", "کے", "کر", "के", "कर"}));
    // Looked at, not "ghar aa kar check karna" (a visit asked).
    static const WordIds& looked = *new WordIds(latin_words(std::array<std::string_view, 9>{
        "dekha", "dekhi", "dekhe", "khola", "kholi", "دیکھا", "کھولا", "देखा", "खोला"}));
    static const WordIds& check =
        *new WordIds(latin_words(std::array<std::string_view, 3>{"check", "چیک", "चेक"}));
    static const WordIds& done =
        *new WordIds(latin_words(std::array<std::string_view, 4>{"kiya", "kia", "کیا", "किया"}));
    for (std::size_t i = 0; i + 3 < all_words.size(); ++i)
      if (home_words().contains(all_words[i]) && home_come.contains(all_words[i + 1]) &&
          home_come.contains(all_words[i + 2]) &&
          (looked.contains(all_words[i + 3]) ||
           (check.contains(all_words[i + 3]) && i + 4 < all_words.size() &&
            done.contains(all_words[i + 4])))) {
        ranking.drop_hits_only_of(home_come);
        break;
      }
  }
  // A card printed or bought is no payment; a wrong thing printed on it is
  // the complaint ("shaadi card pe phone number ghalat chhap gaya"), no
  // number asked.
  if (names_a_card_as_a_thing(all_words)) {
    static const WordIds& card_on = *new WordIds(latin_words(
        CARD_WORDS, std::array<std::string_view, 6>{"pe", "par", "پر", "पर", "se", "سے"}));
    static const WordIds& phone_number = *new WordIds(latin_words(
        PHONE_NUMBER_WORDS, std::array<std::string_view, 7>{"phone", "فون", "फोन", "फ़ोन", "mobile",
                                                            "موبائل", "मोबाइल"}));
    ranking.drop_hits_only_of(card_on);
    if (names_one_of(all_words, wrong_words())) ranking.drop_hits_only_of(phone_number);
  }
  // "كم ياخذ" asks a span but for a price ("فني التكييف كم ياخذ على
  // الكشف؟"): a rule hit on those words alone is dropped.
  const bool taken_for_a_price = takes_for_a_price(all_words);
  if (taken_for_a_price) {
    static const WordIds& taking = *new WordIds(latin_words(
        HOW_MUCH_TIME_WORDS, TAKE_FOR_WORDS, std::array<std::string_view, 2>{"شحال", "بشحال"}));
    ranking.drop_hits_only_of(taking);
  }
  // A longer keyword hit wins over its parts ("booking kaise cancel" over
  // "booking kaise"), whatever the question words add to the shorter one.
  const bool holds_top = ranking.put_first_a_hit_holding_the_first();
  // A complaint of one word beside a question asked in three words or more says
  // why the question is asked ("pichli dafa dhoka hua tha. pehle dekh lun phir
  // rider ko paise dun?"): the question leads.
  const bool asks_a_phrase = !ranking.cands.empty() && ranking.cands.front().kw &&
                             ranking.cands.front().kw_words >= 3 && question_marked;
  // A call-off asked goes before the complaint told as its reason ("طلبت
  // مرتين بالغلط، الغوا واحد", "تأخرتوا، ألغيه").
  const bool refund_missing = tells_a_refund_missing(all_words);
  const bool call_off_asked = !holds_top && !refund_missing && asks_a_call_off(all_words) &&
                              ranking.put_first_a_call_off_asked();
  const bool complaint_top =
      !call_off_asked && ranking.put_first_a_complaint(asks_a_phrase ? 2 : 1, storied);
  // Calling something off leads what is called off ("होम सर्विस कैंसल कर
  // दीजिए", "الغوا الخدمة المنزلية"): the rule that hits the word of cancelling.
  const WordIds& cancelling = cancel_words();
  const bool cancel_top = call_off_asked || (!holds_top && !complaint_top && !refund_missing &&
                                             ranking.put_first_a_hit_holding(cancelling, true));
  // A wallet named leads whether it moved ahead or stood first already.
  // A wallet refused ("JazzCash nahi hai, seedha bank mein bhej dun?") or named
  // as a condition leads no more: the other words decide.
  const bool may_name =
      !holds_top && !complaint_top && !cancel_top && !names_a_payment_aside(all_words);
  const bool named_top = may_name && ranking.put_first_a_hit_holding(payment_names(), true);
  const Json* wished = holds_top || complaint_top || cancel_top || named_top
                           ? nullptr
                           : ranking.put_first_what_a_wish_to_order_asks(order_wish_words());
  const std::vector<RuleCandidate>& cands = ranking.cands;

  // What a word of the catalogue opens in this shop ("delivery", "how long",
  // "cash"), where it opens one entry, not a menu of them. That word's own
  // reading asks no word further: with the owner's keywords "cash" may lead
  // back to the delivery entry, and so on without end.
  // Each word is read once per message: several rules ask the same.
  std::vector<std::pair<std::string_view, Understanding>> known;
  auto entry_of = [&](std::string_view word) {
    thread_local bool asking = false;
    Understanding u;
    if (asking) return u;
    for (const auto& [w, k] : known)
      if (w == word) return k;
    const Raised guard(asking);
    // The catalogue's entry, whether the complaint box is open or not: with
    // it open, "shikayat" alone would ask for the complaint, and no reading
    // that names the complaint entry would find it.
    MenuView catalogue = menu;
    catalogue.complaints_on = false;
    u = understand(d, word, level, catalogue);
    if (u.kind == "open" && has_children(faqs, field_view(u.faq, "id", scratch))) u.kind = "none";
    known.emplace_back(word, u);
    return u;
  };
  auto is_entry = [&](const Understanding& u, const Json& faq) {
    std::string a, b;
    return u.kind == "open" && field_view(u.faq, "id", a) == field_view(faq, "id", b);
  };
  auto is = [&](const Understanding& u, const RuleCandidate& c) { return is_entry(u, *c.faq); };
  // A rule of paying: what "cash", "bank", "wallet" or "card payment" opens.
  auto pays_entry = [&](const Json& faq) {
    return is_entry(entry_of("cash"), faq) || is_entry(entry_of("bank"), faq) ||
           is_entry(entry_of("wallet"), faq) || is_entry(entry_of("card payment"), faq);
  };
  auto pays = [&](const RuleCandidate& c) { return c.kw && pays_entry(*c.faq); };
  // What a word of number opens ("number", "raabta"), else the phone number.
  auto number_entry = [&](std::string_view number) {
    const Understanding u = entry_of(number);
    return u.kind == "open" ? u : entry_of("phone number");
  };
  if (!number_asked_again.empty()) {
    const Understanding u = number_entry(number_asked_again);
    if (u.kind == "open") return u;
  }
  // The message cut into clauses, each with its words, once for the readings
  // below that ask them.
  using ClauseWords = std::vector<std::pair<Clause, std::vector<std::string>>>;
  static const ClauseWords& no_clauses = *new ClauseWords();  // never destroyed
  std::optional<ClauseWords> cut;
  auto clauses = [&]() -> const ClauseWords& {
    if (!cut) {
      cut.emplace();
      for (Clause& part : clauses_of(raw)) {
        std::vector<std::string> ws = norm_words(part.text);
        cut->emplace_back(std::move(part), std::move(ws));
      }
    }
    return *cut;
  };
  // Whether a clause of `parts` holds c's longest hit whole; `with_ending`,
  // also with the ending the hit was met with ("ghr phuncha" in "ghr
  // phunchate"), as a story holds it.
  auto found_where = [](const std::vector<std::vector<std::string>>& parts, const RuleCandidate& c,
                        bool with_ending) {
    const bool bent = with_ending && c.bent;
    return std::any_of(parts.begin(), parts.end(), [&](const std::vector<std::string>& ws) {
      return std::search(ws.begin(), ws.end(), c.longest.begin(), c.longest.end(),
                         [&](const std::string& w, const std::string& k) {
                           return w == k || (bent && w.starts_with(k));
                         }) != ws.end();
    });
  };
  auto found_in = [&](const std::vector<std::vector<std::string>>& parts, const RuleCandidate& c) {
    return found_where(parts, c, false);
  };
  // One way of paying asked instead of another ("बैंक ट्रांसफ़र की बजाय गूगल पे से
  // हो जाएगा?", "instead of cash can I pay by JazzCash?", "بدل الكاش أقدر
  // أحول؟"): where a rule of paying hits elsewhere, the rules of paying hit
  // only on the way set aside, up to five words before "bajaye" or after
  // "instead" or "بدل", are dropped.
  if (ranking.cands.size() > 1) {
    static constexpr std::array<std::string_view, 10> kInPlaceOf{
        "bajaye", "bajay", "bajae", "بجائے", "بجاۓ", "बजाय", "बजाए", "jagah", "जगह", "جگہ"};
    static const WordIds& in_place_of = *new WordIds(latin_words(kInPlaceOf));
    static const WordIds& instead_of = *new WordIds(latin_words(
        std::array<std::string_view, 6>{"instead", "rather", "بدل", "بدال", "بدلا", "بدلاً"}));
    std::vector<std::pair<std::size_t, std::size_t>> aside;
    for (std::size_t m = 0; m < all_words.size(); ++m) {
      if (in_place_of.contains(all_words[m])) aside.emplace_back(m >= 5 ? m - 5 : 0, m);
      if (instead_of.contains(all_words[m]))
        aside.emplace_back(m + 1, std::min(all_words.size(), m + 6));
    }
    auto set_aside = [&](const RuleCandidate& c) {
      if (!pays(c) || c.longest.empty()) return false;
      const auto at =
          std::search(all_words.begin(), all_words.end(), c.longest.begin(), c.longest.end());
      if (at == all_words.end()) return false;
      const auto from = static_cast<std::size_t>(at - all_words.begin());
      const std::size_t to = from + c.longest.size();
      return std::any_of(aside.begin(), aside.end(),
                         [&](const auto& span) { return from >= span.first && to <= span.second; });
    };
    if (!aside.empty() &&
        std::any_of(ranking.cands.begin(), ranking.cands.end(),
                    [&](const RuleCandidate& c) { return pays(c) && !set_aside(c); }) &&
        std::any_of(ranking.cands.begin(), ranking.cands.end(), set_aside)) {
      // Its "ki jagah" changes no order.
      static const WordIds& in_place = *new WordIds(latin_words(
          kInPlaceOf, std::array<std::string_view, 6>{"ki", "ke", "کی", "کے", "की", "के"}));
      std::erase_if(ranking.cands, [&](const RuleCandidate& c) {
        return set_aside(c) || (!pays(c) && Ranking::hit_only_of(c, in_place));
      });
    }
  }
  // One way of paying told as out of reach beside another asked ("البطاقه
  // موقفه. اقدر ادفع عند الاستلام؟", "UPI limit khatam ho gayi, cash de
  // dun?", "ما أقدر على الدفع عند الاستلام لأني بالدوام. أحول تحويل بنكي؟"):
  // the way told is why the other is asked. Where a rule of paying hits in an
  // asked clause, the rules of paying hit only in a clause told with a word
  // of not, of an end, of a fault or of a last time are dropped. "Only cash?"
  // asked beside it ("online transfer nahi lete, sirf cash?") still weighs
  // the two.
  bool cash_told = false;
  // Words of not, for both readings below of a thing put aside. Not
  // NOT_WORDS whole: its "don" (of "don't") is the Urdu "دوں" too.
  static constexpr std::array<std::string_view, 17> kNots{
      "not", "no",   "never", "dont", "didnt", "doesnt", "nahi", "nahin", "nai",
      "nhi", "نہیں", "नहीं",   "नही",  "ما",    "مش",     "مو",   "لا"};
  static const WordIds& kNotIds = *new WordIds(latin_words(kNots));
  // With them, words of an end, a fault or a last time of a way of paying.
  static const WordIds& out_of_reach = *new WordIds(
      latin_words(kNots, std::array<std::string_view, 49>{
                             "وما",     "غير",   "لم",     "khatam", "ختم",   "खत्म",     "ख़त्म",
                             "موقفه",   "موقفة", "موقوفة", "band",   "بند",   "बंद",      "kho",
                             "کھو",     "खो",    "lost",   "limit",  "लिमिट", "لمٹ",     "خلص",
                             "خلصت",    "فاضية", "masla",  "مسئلہ",  "मसला",  "problem", "pichli",
                             "پچھلی",   "पिछली", "fraud",  "ڈر",     "डर",    "خايف",    "expired",
                             "blocked", "block", "ماعندي", "معايا",  "فاتت",  "الماضية", "pichhli",
                             "last",    "dar",   "darr",   "khauf",  "خوف",   "معلق",    "معلقة"}));
  if (ranking.cands.size() > 1 && names_one_of(all_words, out_of_reach)) {
    const WordIds& only = only_words();
    // A clause told after that one names the way meant now ("Pichli baar
    // EasyPaisa se diye the, is dafa sirf cash hai. Pohonche to de dun?").
    // With no question mark, the clauses that put nothing out of reach are
    // what is asked ("UPI ki limit khatam. Bank details bhejo", "IBAN please,
    // I don't use JazzCash").
    std::vector<std::vector<std::string>> asked, told, later;
    const bool unmarked = !question_marked && clauses().size() > 1;
    for (const auto& [p, ws] : clauses()) {
      const bool rules_out = names_one_of(ws, out_of_reach);
      if (p.asked || (unmarked && !rules_out))
        asked.push_back(ws);
      else if (rules_out)
        told.push_back(ws);
      else if (!told.empty())
        later.push_back(ws);
    }
    auto meant = [&](const RuleCandidate& c) { return found_in(asked, c) || found_in(later, c); };
    const bool weighs_only = std::any_of(asked.begin(), asked.end(),
                                         [&](const auto& ws) { return names_one_of(ws, only); });
    if (!told.empty() && !asked.empty() && !weighs_only &&
        std::any_of(ranking.cands.begin(), ranking.cands.end(),
                    [&](const RuleCandidate& c) { return pays(c) && meant(c); })) {
      // A hit holding the word of not is a keyword of its own ("bank account
      // nahi" keys the wallet); in the clause of the way put out of reach,
      // such a hit tells its state ("JazzCash band ho gaya").
      auto holds_not = [&](const RuleCandidate& c) {
        return std::any_of(c.longest.begin(), c.longest.end(),
                           [&](const std::string& w) { return out_of_reach.contains(w); });
      };
      bool dropped = false;
      std::erase_if(ranking.cands, [&](const RuleCandidate& c) {
        const bool drop = pays(c) && !holds_not(c) && found_in(told, c) && !meant(c);
        cash_told = cash_told || (drop && is(entry_of("cash"), c));
        dropped = dropped || drop;
        return drop;
      });
      if (dropped)
        std::erase_if(ranking.cands, [&](const RuleCandidate& c) {
          return c.kw && !pays(c) && holds_not(c) && found_in(told, c) && !meant(c);
        });
    }
  }
  // A thing of another rule said not wanted ("pin share kar dein, rider nahi
  // chahiye", "डिलीवरी नहीं चाहिए, खुद आ जाऊँगा", "zyada mehnga nahi chahiye")
  // calls nothing off: where the call-off's hit is its "not wanted" alone and
  // the word before it is held in another rule's hit, or is of the price,
  // the menu, its details, a link, a location or the way it comes or is
  // paid, the call-off is dropped. The
  // order or the goods not wanted ("cake ab nahi chahiye") are no other
  // rule's.
  if (!ranking.cands.empty()) {
    static const WordIds& not_wanted = *new WordIds(latin_words(std::array<std::string_view, 17>{
        "ab", "nahi", "nahin", "nai", "nhi", "chahiye", "chaiye", "chahye", "chahie", "نہیں",
        "چاہیے", "چاہئے", "नहीं", "चाहिए", "चाहिये", "اب", "अब"}));
    // Of the price, the menu, the way it comes or is paid: no goods.
    static const WordIds& no_goods = *new WordIds(latin_words(
        MENU_NAME_WORDS,
        std::array<std::string_view, 44>{
            "mehnga",   "mehenga", "mahanga",  "mehngi",   "مہنگا",   "مہنگی",   "महँगा",
            "महंगा",     "महँगी",    "महंगी",     "surprise", "سرپرائز", "सरप्राइज़", "सरप्राइज",
            "delivery", "ڈیلیوری", "डिलीवरी",  "rider",    "رائیڈر",  "राइडर",   "cod",
            "card",     "کارڈ",    "कार्ड",     "machine",  "مشین",    "मशीन",    "call",
            "کال",      "कॉल",     "callback", "details",  "detail",  "تفصیل",   "تفصیلات",
            "ڈیٹیلز",   "डिटेल",    "डिटेल्स",    "link",     "لنک",     "लिंक",     "location",
            "لوکیشن",   "लोकेशन"}));
    static const WordIds& wanting = *new WordIds(latin_words(std::array<std::string_view, 7>{
        "chahiye", "chaiye", "chahye", "chahie", "چاہیے", "چاہئے", "चाहिए"}));
    static const WordIds& by_the_way = *new WordIds(latin_words(std::array<std::string_view, 13>{
        "ab", "اب", "अब", "ye", "yeh", "یہ", "ये", "यह", "wala", "والا", "वाला", "koi", "کوئی"}));
    auto said_at = [&](std::size_t k) {
      return wanting.contains(all_words[k]) && kNotIds.contains(all_words[k - 1]);
    };
    bool said = false;
    for (std::size_t k = 1; k < all_words.size() && !said; ++k) said = said_at(k);
    // Reading "cancel" costs a whole reading: only where a not wanted is said.
    const Understanding call_off = said ? entry_of("cancel") : Understanding{};
    auto only_not_wanted = [&](const RuleCandidate& c) {
      return is(call_off, c) && Ranking::hits_only_a_wish(c, not_wanted);
    };
    auto in_other_hit = [&](const std::string& w) {
      return std::any_of(ranking.cands.begin(), ranking.cands.end(), [&](const RuleCandidate& c) {
        return c.kw && !is(call_off, c) &&
               std::find(c.longest.begin(), c.longest.end(), w) != c.longest.end();
      });
    };
    // The thing before each "not wanted", past "ab", "ye", "wala".
    bool other_thing = false, own_thing = false;
    for (std::size_t k = 1; said && k < all_words.size(); ++k) {
      if (!said_at(k)) continue;
      std::size_t m = k - 1;  // words before m are before the not
      while (m > 0 && by_the_way.contains(all_words[m - 1])) --m;
      if (m == 0)
        own_thing = true;
      else
        (in_other_hit(all_words[m - 1]) || no_goods.contains(all_words[m - 1]) ? other_thing
                                                                               : own_thing) = true;
    }
    // Another rule hit, or the price or the menu asked ("details nahi
    // chahiye, bas rate bata do"), is what is wanted.
    if (other_thing && !own_thing &&
        std::any_of(ranking.cands.begin(), ranking.cands.end(), only_not_wanted) &&
        (std::any_of(ranking.cands.begin(), ranking.cands.end(),
                     [&](const RuleCandidate& c) { return !only_not_wanted(c); }) ||
         names_one_of(all_words, menu_name_words()) || names_one_of(all_words, menu_ask_words()) ||
         asks_price(all_words, written, low)))
      std::erase_if(ranking.cands, only_not_wanted);
  }
  // A branch named as whose the thing asked is ("DHA branch ka menu hai?",
  // "Johar branch ka number", "IBAN for the Gulberg branch") asks that
  // thing, not the list of branches: where "branch" is followed by a word of
  // whose, or follows "for", the branches are hit on that one word, another
  // rule is hit on other words or the menu or a price is asked, and nothing
  // asks where or which, the branches are dropped.
  if (!ranking.cands.empty()) {
    static const WordIds& branch = *new WordIds(
        latin_words(std::array<std::string_view, 4>{"branch", "برانچ", "ब्रांच", "brnch"}));
    // Where, which, near or a list asks of the branches themselves. Not
    // NEAR_WORDS whole: its "paas" is also having ("aapke paas").
    static const WordIds& where_which = *new WordIds(latin_words(
        WHERE_WORDS, std::array<std::string_view, 20>{
                         "which",   "kaunsi",  "konsi", "kon",    "kaun",   "کون",  "कौन",
                         "closest", "nearest", "near",  "qareeb", "kareeb", "قریب", "करीब",
                         "नज़दीक",   "list",    "لسٹ",   "लिस्ट",   "in",     "mein"}));
    static const WordIds& for_word =
        *new WordIds(latin_words(std::array<std::string_view, 1>{"for"}));
    bool named_whose = false;
    for (std::size_t k = 0; k < all_words.size() && !named_whose; ++k)
      named_whose = branch.contains(all_words[k]) &&
                    ((k + 1 < all_words.size() && of_words().contains(all_words[k + 1])) ||
                     marked_within(all_words, k, for_word, 3, 0));
    if (named_whose && !names_one_of(all_words, where_which)) {
      const Understanding branches = entry_of("branches");
      auto only_the_branch = [&](const RuleCandidate& c) {
        return is(branches, c) && Ranking::hit_only_of(c, branch);
      };
      if (std::any_of(ranking.cands.begin(), ranking.cands.end(), only_the_branch) &&
          (std::any_of(ranking.cands.begin(), ranking.cands.end(),
                       [&](const RuleCandidate& c) {
                         return c.kw && !is(branches, c) && !Ranking::hit_only_of(c, branch);
                       }) ||
           names_one_of(all_words, menu_name_words()) || asks_price(all_words, written, low)))
        std::erase_if(ranking.cands, only_the_branch);
    }
  }
  // With no question mark, a clause that asks to be told is asked ("PhonePe
  // se payment karunga, delivery charge bata do", "منسوخ نہیں کر رہا، بس بتائیں
  // کتنی دیر ہے").
  static const WordIds& tell_me = *new WordIds(latin_words(std::array<std::string_view, 16>{
      "batao", "bata", "btao", "bta", "batayein", "bataein", "بتا", "بتاؤ", "بتائیں", "बताओ", "बता",
      "बताइए", "بتاو", "قولي", "قلي", "tell"}));
  // With no question mark, a clause asking to be sent or given a thing is
  // asked too ("number pehle se hai, call nahi karni. menu yahin bhej dein").
  static const WordIds& send_me = *new WordIds(latin_words(std::array<std::string_view, 28>{
      "bhej",   "bhejo",  "bhejein", "bhejen", "bhejiye", "bhejdo",  "bhejden",
      "send",   "share",  "بھیج",    "بھیجیں", "بھیجو",   "بھیجدیں", "भेज",
      "भेजो",    "भेजें",     "भेजिए",    "भेजिये",   "ارسل",    "ارسلوا",  "ابعت",
      "ابعتلي", "ابعثوا", "give",    "عطوني",  "عطني",    "اعطني",   "أعطني"}));
  // A story told in clauses before what is asked: `told` marks its clauses,
  // `may_drop` the rules it may set aside, and no rule is dropped where
  // `stops` marks a clause asked. What is asked is each clause with a
  // question mark, or with none, each asking to be told, sent or given. Where
  // another rule hits a keyword in what is asked, the rules hit only in the
  // story are dropped.
  auto drop_story_before = [&](auto&& told, auto&& may_drop, auto&& stops) {
    // Nothing is asked: not worth the cut.
    if (!question_marked && !names_one_of(all_words, tell_me) && !names_one_of(all_words, send_me))
      return;
    std::vector<std::vector<std::string>> story, asked;
    std::string asked_text;
    for (const auto& [p, ws] : clauses()) {
      // "link mat bhejo" is told.
      const bool sends = !question_marked && !(asked.empty() && told(ws)) &&
                         (names_one_of(ws, tell_me) || names_one_of(ws, send_me));
      if (p.asked || sends) {
        if (stops(ws)) return;
        asked.push_back(ws);
        asked_text += p.text + " . ";
      } else if (asked.empty() && told(ws)) {
        story.push_back(ws);
      }
    }
    if (story.empty() || asked.empty()) return;
    // Nor a rule that a keyword of its own keys in what is asked too ("google
    // map pe nahi mil rahe, sahi location bhejo").
    // Each rule weighed once: its keywords are scanned again here.
    const std::string asked_low = lower_text(to_roman(asked_text));
    std::vector<const Json*> of_story;
    for (const RuleCandidate& c : ranking.cands)
      if (c.kw && may_drop(c) && found_where(story, c, true) && !found_in(asked, c) &&
          !a_keyword_hits(*c.faq, asked_low))
        of_story.push_back(c.faq);
    if (of_story.empty()) return;
    auto in_story = [&](const RuleCandidate& c) {
      return std::find(of_story.begin(), of_story.end(), c.faq) != of_story.end();
    };
    auto asked_other = [&](const RuleCandidate& c) {
      return c.kw && !in_story(c) && found_in(asked, c) && !Ranking::hit_only_of(c, how_words());
    };
    // The menu or a list asked by name is another's too: it keys no rule.
    static const WordIds& menu_named = *new WordIds(
        latin_words(MENU_NAME_WORDS, std::array<std::string_view, 3>{"list", "لسٹ", "लिस्ट"}));
    // So is a thing's price ("bas cake ka rate bata do"); the bare cost
    // ("kharcha batayein") may be the story's own.
    const bool menu_asked = std::any_of(asked.begin(), asked.end(), [&](const auto& ws) {
      return names_one_of(ws, menu_named) || asks_a_things_price(ws);
    });
    if (menu_asked || std::any_of(ranking.cands.begin(), ranking.cands.end(), asked_other))
      std::erase_if(ranking.cands, in_story);
  };
  // Something ruled out in a clause of its own before the question ("cancel
  // nahi kar raha, bas batao kitni der hai?", "ما بدي ألغي، بس قولي قديش بياخد
  // وقت", "delivery charges zyada hain to main khud aa jata hoon. dukaan
  // kahan hai?"): where another rule hits a keyword in a clause asked, the
  // rules hit only in the clauses told with a not, or with the customer
  // coming themselves, are dropped. Not the rules of paying, which the
  // reading above weighs; nor a hit holding the not itself, which keys its
  // own entry ("order nahi aaya", "nahi chahiye"); nor a rule whose longest
  // hit is in the question. A not of not knowing or of "or not" ("pata
  // nahi", "ya nahi"), "ما" of "بعد ما", "نو بجے" (nine o'clock) and a clause
  // of "only" ("ما تدفع إلا نقد", "sirf cash") rule nothing out.
  if (!ranking.cands.empty()) {
    static const WordIds& nots =
        *new WordIds(latin_words(kNots, std::array<std::string_view, 2>{"mat", "मत"}));
    static const WordIds& not_of_not = *new WordIds(latin_words(
        std::array<std::string_view, 15>{"pata", "pta", "پتہ", "پتا", "पता", "ya", "یا", "या", "or",
                                         "بعد", "قبل", "زي", "مثل", "كل", "اللي"}));
    static const WordIds& self =
        *new WordIds(latin_words(std::array<std::string_view, 4>{"khud", "خود", "खुद", "myself"}));
    static const WordIds& coming = *new WordIds(latin_words(
        std::array<std::string_view, 14>{"aa", "آ", "आ", "le", "لے", "ले", "pick", "come", "collect",
                                         "aaunga", "aaungi", "aajaunga", "aajaungi", "jaungi"}));
    static const WordIds& o_clock =
        *new WordIds(latin_words(std::array<std::string_view, 4>{"baje", "bje", "بجے", "बजे"}));
    static const WordIds& except =
        *new WordIds(latin_words(ONLY_WORDS, std::array<std::string_view, 2>{"إلا", "الا"}));
    auto rules_out = [&](const std::vector<std::string>& ws) {
      if (names_one_of(ws, except)) return false;
      for (std::size_t k = 0; k < ws.size(); ++k) {
        const bool hour = k + 1 < ws.size() && o_clock.contains(ws[k + 1]);
        if (nots.contains(ws[k]) && !hour && !(k > 0 && not_of_not.contains(ws[k - 1])))
          return true;
        if (self.contains(ws[k]) && marked_within(ws, k, coming, 0, 2)) return true;
        if (ws[k] == "collect") return true;
      }
      return false;
    };
    if (names_one_of(all_words, nots) || names_one_of(all_words, self) ||
        names_one_of(all_words, coming)) {
      auto holds_not = [&](const RuleCandidate& c) {
        return std::any_of(c.longest.begin(), c.longest.end(), [&](const std::string& w) {
          return nots.contains(w) || self.contains(w);
        });
      };
      drop_story_before(
          rules_out, [&](const RuleCandidate& c) { return !pays(c) && !holds_not(c); },
          [](const std::vector<std::string>&) { return false; });
    }
  }
  // An ask that points back at a thing told before it, or asks whether it
  // will do ("us se ho jayega?", "chalega?", "تقبلونها؟").
  static constexpr std::array<std::string_view, 63> kPointsBack{
      "it",     "that",  "one",     "us",     "usse",   "usi",      "اس",        "اسی",
      "उस",     "उससे",   "उसी",     "فيه",    "فيها",   "بها",      "chalega",   "chalegi",
      "chalta", "चलेगा",  "چلے",     "theek",  "ٹھیک",   "ठीक",      "fine",      "ok",
      "okay",   "works", "ينفع",    "مشكلة",  "تمام",   "problem",  "available", "دستیاب",
      "उपलब्ध",  "متوفر", "again",   "dobara", "دوبارہ", "दोबारा",   "same",      "wahi",
      "وہی",    "वही",   "manzoor", "منظور",  "मंज़ूर",    "मंजूर",      "accept",    "lete",
      "لیتے",   "लेते",    "قبول",    "le",     "ले",      "لے",       "lega",      "लेगा",
      "take",   "takes", "ياخذ",    "تقبلون", "يقبل",   "تقبلونها", "تقبلوها"};
  // A thing told as had or known before the question ("I already have the
  // address. Are you open on Friday?", "bank details mil gayi, shop kahan
  // hai?", "العنوان عندي، بس متى تفتحون؟") is not what is asked: where another
  // rule hits a keyword in a clause asked, the rules hit only in the clauses
  // told before it with a word of having are dropped. Not a complaint told
  // ("عندي شكوى"), which may be the ask itself, nor a hit holding the word of
  // having, which keys its own entry, nor where the ask points back at what
  // is had ("عندي بطاقة مدى بس، تقبلونها؟").
  if (!ranking.cands.empty()) {
    static const WordIds& had = *new WordIds(latin_words(
        std::array<std::string_view, 13>{"already", "alredy", "allready", "got", "mil", "مل", "मिल",
                                         "maloom", "malum", "معلوم", "मालूम", "عندي", "وصلني"}));
    // Known: "pata hai" (not the address), "I know", "أعرف" not wished for
    // ("بدي أعرف" asks).
    static const WordIds& pata = *new WordIds(
        latin_words(std::array<std::string_view, 5>{"pata", "pta", "پتا", "پتہ", "पता"}));
    static const WordIds& is_so =
        *new WordIds(latin_words(std::array<std::string_view, 3>{"hai", "ہے", "है"}));
    static const WordIds& know_ar =
        *new WordIds(latin_words(std::array<std::string_view, 2>{"أعرف", "اعرف"}));
    static const WordIds& i_we =
        *new WordIds(latin_words(std::array<std::string_view, 2>{"i", "we"}));
    static const WordIds& wish = *new WordIds(latin_words(std::array<std::string_view, 11>{
        "بدي", "حابب", "ابي", "أبي", "ابغى", "أبغى", "ودي", "بغيت", "want", "to", "wanted"}));
    auto has_or_knows = [&](const std::vector<std::string>& ws) {
      if (names_one_of(ws, had)) return true;
      for (std::size_t k = 0; k < ws.size(); ++k) {
        if (pata.contains(ws[k]) && k + 1 < ws.size() && is_so.contains(ws[k + 1])) return true;
        if (ws[k] == "know" && k > 0 && i_we.contains(ws[k - 1])) return true;
        if (know_ar.contains(ws[k]) && (k == 0 || !wish.contains(ws[k - 1]))) return true;
      }
      return false;
    };
    static const WordIds& points_back = *new WordIds(latin_words(kPointsBack));
    if (names_one_of(all_words, had) || names_one_of(all_words, pata) ||
        names_one_of(all_words, know_ar) ||
        std::find(all_words.begin(), all_words.end(), "know") != all_words.end())
      drop_story_before(
          has_or_knows,
          [&](const RuleCandidate& c) {
            return !c.complains && !Ranking::holds_one_of(c, had, false);
          },
          [&](const std::vector<std::string>& ws) { return names_one_of(ws, points_back); });
  }
  // How one will pay or has paid, told in a clause of its own beside what is
  // asked ("Multan bhej sakte ho? bank transfer kar dunga", "What do you
  // have and at what price? I'll pay cash on delivery.", "ایزی پیسہ سے ادائیگی
  // کروں گا، ڈیلیوری کے پیسے بتا دیں"), asks nothing of the payment. A clause
  // told holds a hit of paying and a word of the plan or of a payment made;
  // the clauses asked are what is asked (with no question mark, those asking
  // to be told or sent: "location bhej do, aa kar cash dunga"). Where another
  // rule hits a keyword in them, the rules of paying hit only in the clauses
  // told are dropped; where none does, what is asked is read alone.
  // Not where the message names a number, an account, its details, a QR,
  // a receipt or change for a note ("JazzCash se dunga, number?"): those are
  // the payment's own; nor where what is asked points back at the payment or
  // asks whether it will do ("us pe ho jayega?", "chalega?"), nor a "how"
  // alone ("JazzCash se karunga, kaise?").
  if ((question_marked || names_one_of(all_words, tell_me) || names_one_of(all_words, send_me)) &&
      !ranking.cands.empty()) {
    // Not PAY_MAYBE_TO_COME_WORDS: "bata dein", "de dun?" ask.
    static const WordIds& plan = *new WordIds(
        latin_words(FUTURE_ENDING_WORDS, PAID_WORDS, PAY_PLANNED_WORDS,
                    std::array<std::string_view, 10>{"ill", "ll", "anyway", "waise", "ویسے", "वैसे",
                                                     "hogi", "ہوگی", "بحول", "هحول"}));
    static const WordIds& own = *new WordIds(latin_words(
        PHONE_NUMBER_WORDS,
        std::array<std::string_view, 31>{
            "رقم",    "raqam",   "account", "acount",   "اکاؤنٹ", "अकाउंट",   "حساب",  "الحساب",
            "حسابكم", "iban",    "آئیبین",  "details",  "detail", "ڈیٹیلز",  "डिटेल्स", "تفاصيل",
            "تفصیل",  "تفصیلات", "بيانات",  "البيانات", "qr",     "scanner", "स्कैनर",  "screenshot",
            "رسید",   "receipt", "रसीद",    "id",       "آئیڈی",  "आईडी",    "handle"}));
    // Pointing back at the payment, or asking if it will do.
    static const WordIds& back_at_it = *new WordIds(latin_words(
        CASH_WORDS, kPointsBack,
        std::array<std::string_view, 12>{"pay", "payment", "paying", "ادفع", "الدفع", "دفع",
                                         "ادائیگی", "پیمنٹ", "पेमेंट", "de", "دے", "दे"}));
    std::vector<std::vector<std::string>> asked, told;
    std::string asked_text;
    const bool planned = names_one_of(all_words, plan);
    // A clause neither told nor asked ("do you do COD on Raiwind Road,
    // Lahore outskirts?") may hold the ask: then nothing is read alone.
    bool loose = false;
    auto holds_paying = [&](const std::vector<std::string>& ws) {
      const std::vector<std::vector<std::string>> one{ws};
      return std::any_of(ranking.cands.begin(), ranking.cands.end(),
                         [&](const RuleCandidate& c) { return pays(c) && found_in(one, c); });
    };
    // After the question, the way named with no word of the plan is told
    // too ("Jumeirah delivery ho jayegi? darwaze pe card se payment", "Al
    // Barsha tak kitna time? Apple Pay se pay kar rahi hun"); not a clause
    // asking or asking for more ("…? aur JazzCash bhi", "…? bank acc do",
    // "…? can i pay him in cash"), nor the way alone ("cast on delivery?
    // cash*"), nor where what is asked names a way itself ("تحويل لحسابكم؟
    // نفس البنك"); and with such a clause told, what is asked is never read
    // alone.
    static const WordIds& besides = *new WordIds(latin_words(
        REQUEST_WORDS,
        std::array<std::string_view, 8>{"aur", "bhi", "also", "and", "اور", "بھی", "और", "भी"}));
    static const WordIds& asking = *new WordIds(latin_words(std::array<std::string_view, 16>{
        "can", "could", "may", "is", "are", "do", "does", "will", "kya", "kia", "کیا", "क्या", "هل",
        "اقدر", "أقدر", "ينفع"}));
    // A clause that cannot send ("پیسے نہیں بھیج سکتیں") asks nothing sent.
    bool after_ask = false, told_without_plan = false;
    for (const auto& [p, ws] : planned || question_marked ? clauses() : no_clauses) {
      const bool told_after = after_ask && ws.size() > 1 && !asking.contains(ws.front()) &&
                              !names_one_of(ws, besides) && !names_one_of(ws, tell_me) &&
                              !names_one_of(ws, send_me);
      after_ask = after_ask || p.asked;
      // A way told out of reach is the reading above's.
      if (!p.asked && (names_one_of(ws, plan) || told_after) && !names_one_of(ws, out_of_reach) &&
          holds_paying(ws)) {
        told_without_plan = told_without_plan || !names_one_of(ws, plan);
        told.push_back(ws);
      } else if (p.asked || (!question_marked && !names_one_of(ws, kNotIds) &&
                             (names_one_of(ws, tell_me) || names_one_of(ws, send_me)))) {
        asked.push_back(ws);
        asked_text += p.text + "? ";
      } else {
        loose = true;
      }
    }
    auto told_only = [&](const RuleCandidate& c) {
      return pays(c) && found_in(told, c) && !found_in(asked, c);
    };
    auto a_way_asked = [&] {
      const std::string asked_low = lower_text(to_roman(asked_text));
      return std::any_of(ranking.cands.begin(), ranking.cands.end(), [&](const RuleCandidate& c) {
        return pays(c) && a_keyword_hits(*c.faq, asked_low);
      });
    };
    auto asks_other = [&](const RuleCandidate& c) {
      return c.kw && !pays(c) && found_in(asked, c) && !Ranking::hit_only_of(c, how_words());
    };
    // An InstaPay "عنوان" is its handle, no shop's address.
    static const WordIds& instapay = *new WordIds(latin_words(
        std::array<std::string_view, 4>{"instapay", "انستاباي", "إنستاباي", "بانستاباي"}));
    static const WordIds& handle =
        *new WordIds(latin_words(std::array<std::string_view, 2>{"عنوان", "العنوان"}));
    const bool a_handle = names_one_of(all_words, instapay) && names_one_of(all_words, handle);
    if (!told.empty() && !asked.empty() && !names_one_of(all_words, own) &&
        !names_change_money(all_words) && !a_handle &&
        std::none_of(asked.begin(), asked.end(),
                     [&](const auto& ws) { return names_one_of(ws, back_at_it); }) &&
        std::any_of(ranking.cands.begin(), ranking.cands.end(), told_only) &&
        std::none_of(ranking.cands.begin(), ranking.cands.end(),
                     [&](const RuleCandidate& c) { return pays(c) && found_in(asked, c); }) &&
        !(told_without_plan && a_way_asked())) {
      if (std::any_of(ranking.cands.begin(), ranking.cands.end(), asks_other)) {
        std::erase_if(ranking.cands, [&](const RuleCandidate& c) {
          const bool drop = told_only(c);
          cash_told = cash_told || (drop && is(entry_of("cash"), c));
          return drop;
        });
      } else if (!loose && !told_without_plan) {
        // What is asked is read alone ("How do I confirm an order with you?",
        // "Multan bhej sakte ho?"), as if sent alone, where it opens an entry
        // not of paying, the menu or the complaint. No clause of it is told,
        // so this reading does not come round again.
        const Understanding u = understand(d, asked_text, level, menu);
        // The menu where the prices or the menu are asked, not for a
        // greeting.
        static const WordIds& menu_asked =
            *new WordIds(latin_words(PRICE_ASK_WORDS, MENU_NAME_WORDS, MENU_ASK_WORDS));
        auto menu_or_price = [&] {
          const std::string low_asked = lower_text(to_roman(asked_text));
          return std::any_of(asked.begin(), asked.end(),
                             [&](const auto& ws) { return names_one_of(ws, menu_asked); }) ||
                 asks_price(norm_words(asked_text), script_words(lower_text(asked_text)),
                            low_asked);
        };
        if ((u.kind == "menu" && menu_or_price()) || u.kind.starts_with("complaint")) return u;
        if (u.kind == "open" && !pays_entry(u.faq)) return u;
      }
    }
  }
  // "kab tak" beside an order or its coming ("order 6603 kab tak?", "silai
  // wale suit kab tak milenge?") asks when it comes, not till when the shop
  // is open: where the first rule is the hours' hit on those words alone and
  // no word of opening is named, what "how long" opens.
  if (!ranking.cands.empty() && ranking.cands.front().kw) {
    static const WordIds& until_when = *new WordIds(
        latin_words(std::array<std::string_view, 6>{"kab", "tak", "کب", "تک", "कब", "तक"}));
    const WordIds& opening = opening_words();
    static const WordIds& coming = *new WordIds(latin_words(
        ORDER_NOUN_WORDS, ARRIVAL_WORDS,
        std::array<std::string_view, 13>{"ملیں", "ملے", "ready", "tayyar", "tayar", "تیار", "तैयार",
                                         "parcel", "پارسل", "पहुँचेंगी", "पहुंचेंगी", "पहुँचेगी", "पहुंचेगी"}));
    // "us time aayen to milenge?", "aap kab tak milenge?", "raat kab tak
    // order bhej sakte hain": who is there, or till when one may order.
    static const WordIds& there_or_may = *new WordIds(latin_words(
        CALLER_WORDS, std::array<std::string_view, 10>{"sakte", "sakta", "sakti", "skte", "سکتے",
                                                       "سکتا", "सकते", "सकता", "can", "could"}));
    const WordIds& come = arrival_stem_words();
    const WordIds& then = then_words();
    bool comes_then = false;
    for (std::size_t i = 0; i + 1 < all_words.size(); ++i)
      comes_then = comes_then || (come.contains(all_words[i]) && then.contains(all_words[i + 1]));
    const RuleCandidate& first = ranking.cands.front();
    if (!comes_then && !names_one_of(all_words, there_or_may) &&
        Ranking::hit_only_of(first, until_when) && names_one_of(all_words, coming) &&
        !names_one_of(all_words, opening) && is(entry_of("opening hours"), first)) {
      Understanding u = entry_of("how long");
      if (u.kind == "open") return u;
    }
  }
  // "kitni der tak" (till how late) asks till when the shop is open ("raat
  // kitni der tak?", "aap kitni der tak bechte ho?"), not how long the goods
  // take: where the delivery's time is hit on "kitni der" alone and leads,
  // or the hours lead, "tak" stands right after it and nothing is told
  // coming, sent, ordered, taken or waited for, what "opening hours" opens.
  if (!ranking.cands.empty() && ranking.cands.front().kw) {
    static constexpr std::array<std::string_view, 7> kHowMuch{"kitni", "kitna", "ktni", "کتنی",
                                                              "کتنا",  "कितनी", "कितना"};
    static constexpr std::array<std::string_view, 3> kDer{"der", "دیر", "देर"};
    static const WordIds& how_much = *new WordIds(latin_words(kHowMuch));
    static const WordIds& der = *new WordIds(latin_words(kDer));
    static const WordIds& der_words = *new WordIds(latin_words(kHowMuch, kDer));
    static const WordIds& tak =
        *new WordIds(latin_words(std::array<std::string_view, 3>{"tak", "تک", "तक"}));
    static const WordIds& not_open = *new WordIds(latin_words(
        ARRIVAL_WORDS, ARRIVAL_STEM_WORDS, SEND_VERBS, WILL_SEND_WORDS, ORDER_NOUN_WORDS,
        std::array<std::string_view, 20>{"intezar", "intizar", "wait",  "انتظار", "इंतज़ार",
                                         "lagegi",  "lagega",  "lagti", "lagta",  "lage",
                                         "لگے",     "لگتی",    "लगेगी",  "लगती",   "mil",
                                         "mile",    "ملے",     "मिले",   "ready",  "tayyar"}));
    const RuleCandidate& first = ranking.cands.front();
    bool till = false;
    for (std::size_t i = 0; i + 2 < all_words.size(); ++i)
      till = till || (how_much.contains(all_words[i]) && der.contains(all_words[i + 1]) &&
                      tak.contains(all_words[i + 2]));
    auto span_only = [&](const RuleCandidate& c) {
      return Ranking::hit_only_of(c, der_words) && is(entry_of("how long"), c);
    };
    if (till && !names_one_of(all_words, not_open) &&
        std::any_of(ranking.cands.begin(), ranking.cands.end(), span_only)) {
      Understanding u = entry_of("opening hours");
      if (u.kind == "open" && (span_only(first) || is(u, first))) return u;
    }
  }
  // The shop's opening asked beside a day or a span told ("mehman ek ghante
  // mein aa rahe hain, abhi khula hai?", "होली के अगले दिन से कब खुलेगा?")
  // asks the hours, where the delivery's time is hit on those words alone
  // and nothing is told coming, sent or delivered.
  {
    const WordIds& opening = opening_words();
    static const WordIds& span = *new WordIds(
        latin_words(DELIVERY_WHEN_WORDS, TIME_UNIT_WORDS, LONGER_UNIT_WORDS, DAY_PART_WORDS,
                    SMALL_COUNT_WORDS, HOW_MANY_WORDS,
                    std::array<std::string_view, 16>{"mein", "me", "men", "main", "میں", "में", "मे",
                                                     "agle", "agla", "agli", "अगले", "अगला", "اگلے",
                                                     "next", "der", "देर"},
                    // A deadline or a span asked: "open before iftar?", "till
                    // how much time open?".
                    std::array<std::string_view, 15>{"before", "pehle", "پہلے", "पहले", "قبل",
                                                     "till", "until", "iftar", "افطار", "इफ्तार",
                                                     "how", "much", "long", "time", "working"}));
    // Money named makes "khule" change ("rider ke paas khule honge?").
    static const WordIds& coming = *new WordIds(
        latin_words(ARRIVAL_WORDS, ARRIVAL_STEM_WORDS, SEND_VERBS, WILL_SEND_WORDS,
                    CHARGED_DELIVERY_WORDS, MONEY_WORDS, CASH_WORDS,
                    std::array<std::string_view, 15>{"note", "notes", "نوٹ", "नोट", "change",
                                                     "چینج", "चेंज", "छुट्टे", "رائیڈر", "राइडर", "ہزار",
                                                     "हज़ार", "हजार", "hazar", "hazaar"}));
    // Opening, not closing: "band ho gayi" tells goods gone dead.
    static const WordIds& closing = *new WordIds(latin_words(std::array<std::string_view, 7>{
        "close", "closes", "closed", "band", "بند", "बंद", "closing"}));
    // Closing as a habit of the shop still asks its hours ("band hota hai").
    static const WordIds& habit = *new WordIds(latin_words(HABIT_WORDS));
    // People told on their way ("dost aa rahe hain"): their coming is the span's.
    static const WordIds& come =
        *new WordIds(latin_words(std::array<std::string_view, 3>{"aa", "آ", "आ"}));
    static const WordIds& on_the_way = *new WordIds(latin_words(std::array<std::string_view, 9>{
        "rahe", "rahi", "raha", "rhe", "رہے", "رہی", "रहे", "रही", "रहा"}));
    // Pairs of words looked at only where something is asked; each entry
    // below costs a reading, so the cheap tests go first.
    auto pair_at = [&](const WordIds& first, const WordIds& second) {
      for (std::size_t i = 0; i + 1 < all_words.size(); ++i)
        if (first.contains(all_words[i]) && second.contains(all_words[i + 1])) return true;
      return false;
    };
    const bool asked = asks_a_question || names_one_of(all_words, asking_words());
    const bool closes = asked && pair_at(closing, habit);
    // "roza kholne mein 20 minute": the fast is broken, nothing opens.
    static const WordIds& fast = *new WordIds(latin_words(
        std::array<std::string_view, 7>{"roza", "roze", "rozah", "روزہ", "روزے", "रोज़ा", "रोजा"}));
    const bool fast_told = names_one_of(all_words, fast);
    auto opens = [&](const std::string& w) {
      const bool khol = w.starts_with("khul") || w.starts_with("khol");
      return (opening.contains(w) && (closes || !closing.contains(w)) && !(fast_told && khol)) ||
             (khol && !fast_told);
    };
    if (asked && std::any_of(all_words.begin(), all_words.end(), opens) &&
        !names_one_of(all_words, coming) && !names_one_of(all_words, delivery_words())) {
      const bool on_their_way = pair_at(come, on_the_way);
      const Understanding hours = entry_of("opening hours");
      const Understanding by_when = hours.kind == "open" ? entry_of("how long") : Understanding{};
      const bool asked_open = std::any_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
        return c.kw && is(hours, c) && std::any_of(c.longest.begin(), c.longest.end(), opens);
      });
      auto only_a_span = [&](const RuleCandidate& c) {
        return !c.kw || is(hours, c) ||
               (is(by_when, c) && !c.longest.empty() &&
                std::all_of(c.longest.begin(), c.longest.end(), [&](const std::string& w) {
                  return span.contains(w) || all_ascii_digits(w) ||
                         (on_their_way && come.contains(w));
                }));
      };
      if (asked_open && by_when.kind == "open" &&
          std::all_of(cands.begin(), cands.end(), only_a_span))
        return hours;
    }
  }
  // A span told as the story ("mehman ek ghante mein aa rahe hain", "saalgirah 3
  // ghante baad hai"), or a hurry ("الأسعار بسرعة"), beside another ask: the
  // delivery's time hit on those words alone gives way to the ask, where no
  // time is asked nor any coming or sending named.
  {
    static const WordIds& told_span = *new WordIds(
        latin_words(TIME_UNIT_WORDS, LONGER_UNIT_WORDS, SMALL_COUNT_WORDS,
                    std::array<std::string_view, 12>{"mein", "me", "men", "میں", "में", "मे", "baad",
                                                     "bad", "بعد", "बाद", "ek", "aik"}));
    static const WordIds& hurry = *new WordIds(latin_words(HURRY_WORDS));
    static const WordIds& sent = *new WordIds(latin_words(
        ARRIVAL_WORDS, ARRIVAL_STEM_WORDS, SEND_VERBS, WILL_SEND_WORDS,
        std::array<std::string_view, 11>{"pohancha", "pahuncha", "pohanchana", "pahunchana", "पहुँचा",
                                         "पहुंचा", "پہنچا", "آسکتا", "آسکتی", "aasakta", "aasakti"}));
    // Beside the delivery named, a span asks its time ("das minute mein delivery
    // hoti hai?"), but for its charge.
    static const WordIds& charge = *new WordIds(latin_words(CHARGE_WORDS, EXTRA_WORDS));
    auto told_only = [&](const RuleCandidate& c) {
      return c.kw && !c.longest.empty() &&
             (std::all_of(c.longest.begin(), c.longest.end(),
                          [&](const std::string& w) {
                            return told_span.contains(w) || all_ascii_digits(w);
                          }) ||
              Ranking::hit_only_of(c, hurry));
    };
    if (std::any_of(cands.begin(), cands.end(), told_only) &&
        std::any_of(cands.begin(), cands.end(),
                    [&](const RuleCandidate& c) { return c.kw && !told_only(c); }) &&
        !names_one_of(all_words, sent) && !names_one_of(all_words, when_asked_words()) &&
        (!names_one_of(all_words, delivery_words()) || names_one_of(all_words, charge)) &&
        !asks_how_many_units(all_words) && !asks_how_long(all_words) &&
        !asks_by_a_deadline(all_words, false)) {
      const Understanding by_when = entry_of("how long");
      if (by_when.kind == "open")
        std::erase_if(ranking.cands,
                      [&](const RuleCandidate& c) { return told_only(c) && is(by_when, c); });
    }
  }
  // Some rule hits a keyword beyond a wish to order and what `allowed` takes.
  auto hits_beyond = [&](auto allowed) {
    return std::any_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
      return c.kw && !Ranking::hits_only_a_wish(c, order_wish_words()) && !allowed(c);
    });
  };
  // Charged more than was due ("bill 1500 ka tha 1800 le liye", "Free
  // delivery boli thi phir bhi charges le liye") is a complaint, whatever
  // the price or the charge named: what "shikayat" opens. A cancel asked
  // beside it is the ask.
  // Told with nothing asked, a call no one answered is the complaint itself
  // ("teen baar call kiya koi uthata hi nahi", "phone koi nahi uthata aap log
  // ka"), where the rules hit meet only one word of calling; a line not
  // getting through may ask for another way to call, and a longer keyword of
  // the story ("nobody picked up") says what the shop has it ask.
  if (call_story && call.by_someone && !asks_a_question && !cancel_top &&
      std::all_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
        return !c.kw || (storied(c) && c.kw_words == 1);
      })) {
    Understanding u = entry_of("shikayat");
    if (u.kind == "open") return u;
  }
  // "ki jagah" told of what came ("7 baje ki jagah 9 baje aayi") is no change
  // asked of an order. It is checked before the entry, which costs a reading.
  static const WordIds& instead_of = *new WordIds(latin_words(
      INSTEAD_WORDS, std::array<std::string_view, 7>{"ki", "ke", "کی", "کے", "की", "के", "of"}));
  // A span in so many units ("30 min") is the story's time, no ask.
  auto only_a_span = [&](const RuleCandidate& c) {
    return !c.longest.empty() &&
           std::all_of(c.longest.begin(), c.longest.end(), [&](const std::string& w) {
             return time_unit_words().contains(w) || all_ascii_digits(w);
           });
  };
  // A longer keyword met says what such a story asks ("paid online and the
  // money got stuck, this time cash on delivery"), but for how to order,
  // which tells how the order was placed ("ऐप से ऑर्डर किया था, गलत आया"),
  // and for a span. Goods told short, or a deed of the shop's people, are
  // the complaint whatever the words of the goods or the deed meet ("چیزیں
  // کم ہیں", "the rider left it at my door").
  if (!cancel_top && !asks_a_question &&
      (tells_goods_short(all_words) || tells_what_a_worker_did(all_words) ||
       ((tells_other_than_ordered(all_words) || tells_turned_out(all_words) ||
         tells_come_spoiled(all_words) || tells_a_fault_after_repair(all_words) ||
         tells_a_bad_state_was(all_words, written) || tells_a_call_cut(all_words) ||
         tells_it_stopped_working(all_words)) &&
        std::none_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
          return c.kw && c.kw_words > 1 && !Ranking::hit_only_of(c, instead_of) &&
                 !only_a_span(c) && !is(entry_of("how to order"), c);
        })))) {
    Understanding u = entry_of("shikayat");
    if (u.kind == "open") return u;
  }
  // A refund told missing is the complaint, whatever was called off before
  // ("منسوخ آرڈر کا ریفنڈ نہیں آیا", "لغيت الطلب وما رجعت الفلوس").
  if (refund_missing) {
    Understanding u = entry_of("shikayat");
    if (u.kind == "open") return u;
  }
  if (!cancel_top && (tells_an_overcharge(all_words, written, asks_a_question) ||
                      (!asks_a_question && tells_a_double_charge(all_words)))) {
    Understanding u = entry_of("shikayat");
    if (u.kind == "open") return u;
  }
  // Paying first asked as the condition of a dispatch on a day asks the
  // delivery's time, what "how long" opens, not the wallet named.
  if (!complaint_top && !cancel_top && pays_for_a_dispatch(all_words)) {
    Understanding u = entry_of("how long");
    if (u.kind == "open") return u;
  }
  // Paying at the handover asks cash on delivery, what "cash" opens, where
  // no rule hits a keyword beyond the delivery, its time or the payment.
  // Paying as the goods come asks the same.
  if (!complaint_top && !cancel_top && !cash_told &&
      (pays_at_handover(all_words) || pays_when_it_comes(all_words, raw)) &&
      !asks_price(all_words, written, low)) {
    const Understanding cash = entry_of("cash");
    if (cash.kind == "open" && !hits_beyond([&](const RuleCandidate& c) {
          return is(cash, c) || is(entry_of("deliver"), c) || is(entry_of("how long"), c) ||
                 is(entry_of("bank"), c) || is(entry_of("wallet"), c);
        }))
      return cash;
  }
  // A number asked beside the account or the wallet named is theirs ("بدي حول
  // عحسابكم، شو الرقم؟", "account mein dalne hain, number?"): where the rule
  // ahead is hit only on the word of number and the bank or a wallet alone
  // hits another keyword.
  if (!complaint_top && !cancel_top && !cands.empty() && cands.front().kw &&
      cands.front().kw_words == 1 && Ranking::hit_only_of(cands.front(), number_words) &&
      std::count_if(cands.begin(), cands.end(), [](const RuleCandidate& c) { return c.kw; }) > 1) {
    const RuleCandidate& number = cands.front();
    const Understanding bank = entry_of("bank");
    const Understanding wallet = entry_of("wallet");
    const RuleCandidate* pay = nullptr;
    bool other = false;
    for (const RuleCandidate& c : cands) {
      if (!c.kw || &c == &number) continue;
      if ((is(bank, c) || is(wallet, c)) && !pay)
        pay = &c;
      else if (!Ranking::hit_only_of(c, number_words))
        other = true;
    }
    if (pay && !other) return is(bank, *pay) ? bank : wallet;
  }

  // "menu card bhej do", "price list?": the main menu, unless a rule is named
  // so, by a keyword or by its whole question.
  auto named_menu = [&](const RuleCandidate& c) {
    if (c.kw && keyword_names_menu(*c.faq, low)) return true;
    if (c.cover < 0.99) return false;
    for (std::size_t k = c.set_begin; k < c.set_begin + c.set_size; ++k)
      if (menu_ask_words().contains(scorer.text(ranking.words[k]))) return true;
    return false;
  };
  // One word beside the menu's own name may be a keyword of one word ("mobiles
  // ki price list" and the contact number's "mobile"): what the list should hold.
  const bool long_kw = std::any_of(cands.begin(), cands.end(),
                                   [](const RuleCandidate& c) { return c.kw && c.kw_words > 1; });
  if (asks_for_menu(words, !long_kw) && std::none_of(cands.begin(), cands.end(), named_menu))
    return answer("menu");
  // The menu's own name or a budget in a longer story ("shadi ki tayari chal rahi
  // hai, catalogue hai koi?", "2000 tak ka budget hai, kya mil jayega?"), where
  // no rule is named by a keyword or its whole question: the menu shows what
  // there is.
  static const WordIds& menu_named = *new WordIds(latin_words(MENU_NAME_WORDS, BUDGET_WORDS));
  static const WordIds& menu_story = *new WordIds(latin_words(
      SEND_VERBS, MENU_STORY_WORDS, FIRST_TIME_WORDS, ORDER_ACT_WORDS, ORDER_WISH_WORDS));
  bool menu_is_named = false;
  for (std::size_t i = 0; i < words.size() && !menu_is_named; ++i)
    menu_is_named = menu_named.contains(words[i].word.text) || price_list_at(words, i);
  // Not where how or what to do is asked of ordering ("How does ordering
  // work, do I choose from the menu?", "وش أرسل عشان أطلب؟ القائمة؟"), nor
  // where a complaint leads ("أخذوا مني زيادة عن قائمة الأسعار").
  static const WordIds& order_word = *new WordIds(latin_words(ORDERING_WORDS));
  static const WordIds& how_or_what = *new WordIds(
      latin_words(HOW_WORDS, std::array<std::string_view, 4>{"وش", "ايش", "إيش", "شو"}));
  for (std::size_t i = 0; i < all_words.size() && menu_is_named; ++i)
    menu_is_named =
        !(order_word.contains(all_words[i]) && marked_within(all_words, i, how_or_what, 3, 2));
  if (menu_is_named && !complaint_top &&
      std::none_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
        // Sending it, where it was seen or a first order is the story around
        // the menu ("insta pe dekha, rate list?", "ترسلون لي القائمة"), as a
        // wish to order is.
        return (c.kw && !Ranking::hit_only_of(c, order_wish_words()) &&
                !Ranking::hit_only_of(c, menu_story)) ||
               // "Raat" meets "Roti" by its outline alone: no item named.
               (c.cover >= 0.99 && shares_a_word(ranking, scorer, c, words));
      }))
    return answer("menu");

  // "what cakes do you have": the menu, unless a rule holds the thing named. A
  // plain ask for goods names them even where an entry's keyword is that word
  // ("what kind of phones do you sell").
  static const WordIds& ordering = *new WordIds(latin_words(ORDER_ACT_WORDS));
  const bool orders = names_one_of(all_words, ordering);
  // "order ke liye kya kya chahiye" asks what an order needs, not what there is.
  const bool needs_for_order = orders && asks_what_is_needed(all_words);
  if (const WhatIsHad had = asks_what_is_had(all_words, words); had.asks && !needs_for_order) {
    // A wish to order beside it asks no more ("aaj kya kya hai? order karna hai").
    auto only_the_goods = [&](const RuleCandidate& c) {
      return !c.kw || Ranking::hits_only_a_wish(c, order_wish_words()) ||
             (had.plainly && c.kw_words == 1 && c.longest.size() == 1 &&
              std::any_of(had.named.begin(), had.named.end(),
                          [&](const std::string& n) { return same_word(n, c.longest.front()); }));
    };
    // Goods asked for plainly are held by a rule the message names whole
    // ("do you sell cakes" and "Cakes"), not by one sharing a word ("sirf
    // mobile hain ya tablet bhi bechte ho" and "Mobile Balance").
    auto holds_them = [&](const RuleCandidate& c) {
      return !c.kw && (!had.plainly || c.cover >= 0.99) && shares_a_word(ranking, scorer, c, words);
    };
    if (std::all_of(cands.begin(), cands.end(), only_the_goods) &&
        std::none_of(cands.begin(), cands.end(), holds_them))
      return answer("menu");
  }

  // 10-11. A price asked of nothing the shop has: the menu shows what it has.
  const bool price_asked = asks_price(all_words, written, low);
  // A deadline asked of a delivery, where no other entry's keyword names what
  // the message is about ("aane se pehle call karunga, number bhej do"), gets
  // what "how long" opens in this shop: "delivery time" may name a service.
  // The deadline's own hour ("chhe baje se pehle", "5 baje tak") names no
  // other entry; nor, beside a verb of coming, does its when ("kab tak
  // pohanchega", "kitne baje tak rider aa jayega").
  static const WordIds& hour = *new WordIds(latin_words(HOUR_WORDS, TAK_WORDS));
  static const WordIds& hour_or_when = *new WordIds(
      latin_words(HOUR_WORDS, TAK_WORDS, WHEN_ASKED_WORDS, HOW_MANY_WORDS, HOUR_ASKED_WORDS,
                  WHICH_HOUR_WORDS, WHICH_HOUR_ARABIC_WORDS, HOUR_ARABIC_WORDS, DAY_PART_WORDS));
  // A verb of coming names no other entry beside a deadline either ("kitne
  // baje tak pohanche ga" and the address's "pohanch").
  // Nor does a closing told as a habit of something else ("gate 10 baje band
  // hota hai" and the hours' "band hota"), the event it is before ("roza
  // kholne se pehle"), or a can said of someone else ("kitne baje tak aa
  // sakta hai" and the hours' "baje tak aa sakta", the customer's own coming).
  static const WordIds& coming =
      *new WordIds(latin_words(ARRIVAL_WORDS, OPENING_WORDS, HABIT_WORDS,
                               std::array<std::string_view, 3>{"pohanch", "pohnch", "pahunch"}));
  static const WordIds& can_come = *new WordIds(latin_words(CAN_COME_WORDS));
  static const WordIds& is_of_them = *new WordIds(
      latin_words(std::array<std::string_view, 7>{"hai", "hain", "he", "ہے", "ہیں", "है", "हैं"}));
  const WordIds* deadline_words = price_asked                            ? nullptr
                                  : asks_by_a_deadline(all_words, true)  ? &hour_or_when
                                  : asks_by_a_deadline(all_words, false) ? &hour
                                                                         : nullptr;
  // The questions of the message read alone, where each clause holding a
  // deadline is told after them, not asked, and the questions hold none.
  thread_local bool by_clause = false;
  struct Asked {
    Understanding u;
    std::vector<std::string> words;
  };
  auto asked_apart_from_a_deadline = [&]() -> std::optional<Asked> {
    if (by_clause) return std::nullopt;
    const std::vector<Clause> parts = clauses_of(raw);
    std::string asked;
    bool told = false;
    for (const Clause& part : parts) {
      const std::vector<std::string> ws = norm_words(part.text);
      bool deadline = false;
      for (std::size_t i = 0; i < ws.size() && !deadline; ++i) deadline = deadline_at(ws, i, true);
      // A deadline told first puts the question after it in its light
      // ("احتاج الجزمة قبل الخميس، توصل؟" asks by when).
      if (deadline && (part.asked || asked.empty())) return std::nullopt;
      told = told || deadline;
      if (part.asked) asked += part.text + "? ";
    }
    if (!told || asked.empty()) return std::nullopt;
    const Raised guard(by_clause);
    Asked out{understand(d, asked, level, menu), norm_words(asked)};
    return out;
  };
  if (deadline_words) {
    // The event a deadline is before: "iftar se pehle", "before the wedding".
    static const WordIds& pehle = *new WordIds(latin_words(PEHLE_WORDS));
    static const WordIds& before = *new WordIds(latin_words(BEFORE_WORDS));
    std::vector<std::string> event;
    for (std::size_t i = 0; i < all_words.size(); ++i) {
      if (i >= 2 && pehle.contains(all_words[i]) && deadline_at(all_words, i, false))
        event.push_back(all_words[i - 2]);
      if (i + 1 < all_words.size() && before.contains(all_words[i]))
        event.push_back(all_words[i + 1]);
    }
    bool of_them = false;
    for (std::size_t i = 0; i + 1 < all_words.size(); ++i)
      of_them =
          of_them || (can_come.contains(all_words[i]) && is_of_them.contains(all_words[i + 1]));
    auto of_the_deadline = [&](const RuleCandidate& c) {
      return c.kw && !c.longest.empty() &&
             std::all_of(c.longest.begin(), c.longest.end(), [&](const std::string& w) {
               return deadline_words->contains(w) || coming.contains(w) ||
                      (of_them && can_come.contains(w)) ||
                      std::find(event.begin(), event.end(), w) != event.end();
             });
    };
    const Understanding by_when = entry_of("how long");
    if (by_when.kind == "open") {
      // "delivery" may name an item of the shop ("Home Delivery"): the verb
      // still finds the entry.
      const Understanding to = entry_of("delivery");
      const Understanding to_verb = entry_of("deliver");
      if (std::none_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
            return c.kw && !is(by_when, c) && !is(to, c) && !is(to_verb, c) &&
                   !Ranking::hit_only_of(c, order_wish_words()) && !of_the_deadline(c);
          })) {
        // Whether the shop delivers, asked in a question of its own while the
        // deadline is only told ("Do you deliver to Al Nahda? Need it before
        // iftar"), is what is asked: the deadline says why.
        // The question must name where beyond its keyword ("Al Nahda", "ghar"):
        // a bare "توصل؟" or "jaldi pohncha doge?" asks by the deadline.
        if (const std::optional<Asked> q = asked_apart_from_a_deadline();
            q && q->u.kind == "open" && (is_entry(to, q->u.faq) || is_entry(to_verb, q->u.faq))) {
          // Read off no keyword ("flat pe bhej sakte ho?"), only a home names it.
          const auto met = std::find_if(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
            return c.kw && is(q->u, c);
          });
          if (met != cands.end() ? names_a_place_beside(q->words, met->longest)
                                 : names_a_home(q->words))
            return q->u;
        }
        return by_when;
      }
    }
  }
  // Whether it reaches a place, with no time asked, is whether the shop
  // delivers there, though the verb is a keyword of how long it takes.
  // So is what bringing it there costs: the delivery's entry holds its charges.
  // A rule hit only on the verb (the address's "pohanch") names nothing else.
  // The charge is a price asked, though of no thing of the shop.
  if ((!price_asked && asks_if_it_reaches_a_place(all_words)) ||
      (asks_what_bringing_costs(all_words) && !asks_a_things_price(all_words))) {
    static const WordIds& reaching = *new WordIds(
        latin_words(REACH_STEM_WORDS, REACH_WILL_WORDS, BRING_STEM_WORDS, BRING_HELPER_WORDS,
                    BRINGING_WORDS, BRINGING_NOUN_WORDS, FUTURE_ENDING_WORDS));  // never destroyed
    const Understanding by_when = entry_of("how long");
    const Understanding to_verb = entry_of("deliver");
    if (to_verb.kind == "open" &&
        std::all_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
          return !c.kw || is(by_when, c) || is(to_verb, c) || Ranking::hit_only_of(c, reaching);
        }))
      return to_verb;
  }
  static const WordIds& charge = *new WordIds(latin_words(CHARGE_WORDS));  // never destroyed
  // Someone asked to come or be sent home to mend a thing told broken ("can
  // someone come home to fix the fridge", "فریج خراب ہے، کوئی گھر آ کر دیکھ
  // سکتا ہے؟") asks for the service at home, what "deliver" opens: the
  // broken thing says why, it is no complaint to the shop. Where each rule
  // hitting a keyword is the delivery's or is hit on words of the fault, of
  // the one sent or of coming alone; not where how, when, a price or a charge
  // is asked ("فني يجي البيت، كيف أحجزه؟" asks how to order).
  if (!price_asked && !names_one_of(all_words, when_asked_words()) &&
      !names_one_of(all_words, how_words()) && names_a_home(all_words) &&
      !names_one_of(all_words, charge)) {
    static constexpr std::array<std::string_view, 20> kSent{
        "banda",  "bnda",    "بندہ",        "बंदा",       "technician", "ٹیکنیشن", "टेक्नीशियन",
        "فني",    "plumber", "electrician", "الیکٹریشن", "इलेक्ट्रीशियन", "mistri",  "مستری",
        "मिस्त्री", "aadmi",   "آدمی",        "आदमी",      "someone",    "حد"};
    static constexpr std::array<std::string_view, 24> kComeOrSend{
        "come",   "visit",  "send",    "aa",   "آ",      "आ",   "aakar", "आकर",
        "bhej",   "bhejte", "bhejoge", "بھیج", "بھیجتے", "भेज",  "भेजते",   "يجي",
        "تبعتوا", "تبعت",   "ترسلون",  "ترسل", "يزور",   "آتا", "आता",   "aata"};
    // The broken thing and its mending, and the words around them.
    static constexpr std::array<std::string_view, 30> kMending{
        "kharab", "khrab", "خراب",    "खराब",  "ख़राब",   "خربان", "خربانة", "خربانه",
        "broken", "leak",  "leaking", "leaks", "toota",  "tuta",  "ٹوٹا",   "टूटा",
        "fix",    "theek", "ٹھیک",    "ठीक",   "repair", "kar",   "karne",  "sakta",
        "sakte",  "سکتا",  "ghar",    "home",  "گھر",    "घर"};
    static const WordIds& sent = *new WordIds(latin_words(kSent, SOMEONE_WORDS));
    static const WordIds& come_or_send = *new WordIds(latin_words(kComeOrSend));
    // Can, or the word that opens a question ("کیا ٹیکنیشن گھر بھیجتے ہیں").
    static const WordIds& can = *new WordIds(latin_words(std::array<std::string_view, 17>{
        "can", "could", "sakta", "sakte", "سکتا", "سکتے", "सकता", "सकते", "يقدر", "تقدرون", "ممكن",
        "possible", "kya", "کیا", "क्या", "هل", "do"}));
    static const WordIds& of_the_visit =
        *new WordIds(latin_words(kSent, SOMEONE_WORDS, TOLD_WRONG_WORDS, kComeOrSend, kMending));
    const Understanding deliver = entry_of("deliver");
    if (deliver.kind == "open" && names_one_of(all_words, sent) &&
        names_one_of(all_words, come_or_send) &&
        (asks_a_question || names_one_of(all_words, can)) &&
        std::any_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) { return c.kw; }) &&
        std::all_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
          return !c.kw || is(deliver, c) || Ranking::hit_only_of(c, of_the_visit);
        }))
      return deliver;
  }
  // Something asked to be sent somewhere, where no entry's keyword names what
  // the message is about, asks whether the shop delivers: it gets what the
  // word "delivery" opens in this shop.
  // The shop's number asked to be sent ("I lost your card with the number on
  // it, can you send it again?") is the number's; not the customer's own, nor
  // this one written from.
  static const WordIds& mine = *new WordIds(latin_words(std::array<std::string_view, 8>{
      "my", "mera", "meri", "mere", "میرا", "मेरा", "رقمي", "numberi"}));
  static const WordIds& this_one = *new WordIds(latin_words(std::array<std::string_view, 11>{
      "this", "ye", "yeh", "یہ", "اس", "ये", "इस", "هذا", "هاد", "هالرقم", "ده"}));
  if (!price_asked && asks_to_send(all_words) &&
      std::none_of(cands.begin(), cands.end(), [](const RuleCandidate& c) { return c.kw; })) {
    const std::string_view number = asks_a_phone_number(all_words);
    Understanding u;
    if (!number.empty() && !names_one_of(all_words, mine) && !names_one_of(all_words, this_one))
      u = number_entry(number);
    if (u.kind != "open") u = entry_of("delivery");
    if (u.kind == "open") return u;
  }
  // An order told placed ("if i book the order tonight", "آج رات آرڈر بک کروں
  // تو") beside when it comes asked ("when can i expect it", "کب تک ملنے کی
  // امید") asks the delivery's time, not the way to order: where each rule
  // hitting a keyword is that entry's, or is hit on words of ordering or of
  // "kab tak" alone.
  if (!cands.empty() && cands.front().kw && names_one_of(all_words, when_asked_words()) &&
      !names_one_of(all_words, cancel_words()) && !names_one_of(all_words, opening_words())) {
    static const WordIds& ordering = *new WordIds(latin_words(  // never destroyed
        ORDERING_WORDS, ORDER_NOUN_WORDS,
        std::array<std::string_view, 4>{"بک", "बुक", "place", "placed"}));
    static const WordIds& until_when = *new WordIds(latin_words(std::array<std::string_view, 9>{
        "kab", "tak", "کب", "تک", "कब", "तक", "when", "till", "until"}));
    static const WordIds& coming =
        *new WordIds(latin_words(ARRIVAL_WORDS, ARRIVES_WORDS, ARRIVAL_STEM_WORDS,
                                 std::array<std::string_view, 13>{
                                     "expect", "umeed", "ummeed", "umid", "امید", "उम्मीद", "اتوقع",
                                     "أتوقع", "milne", "ملنے", "मिलने", "pohanchne", "پہنچنے"}));
    auto on_ordering = [&](const RuleCandidate& c) { return Ranking::hit_only_of(c, ordering); };
    if (names_one_of(all_words, coming) && std::any_of(cands.begin(), cands.end(), on_ordering)) {
      const Understanding by_when = entry_of("how long");
      if (by_when.kind == "open" &&
          std::all_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
            return !c.kw || is(by_when, c) || on_ordering(c) || Ranking::hit_only_of(c, until_when);
          }))
        return by_when;
    }
  }
  // An order told as a condition ("raat ko order dun to", "آج منگواؤں تو",
  // "if I place the order at 2") and its coming asked by a time after it
  // ("subah tak aa jayega?", "will it come next morning?", "shaam kitne baje
  // tak mil jata hai?") asks the delivery's time too: where each rule hitting
  // a keyword is that entry's, the delivery's or is hit on words of ordering,
  // of coming or of the time alone. Not where a charge, a price, a call-off or
  // an opening is named.
  if (!price_asked && asks_a_question && !names_one_of(all_words, cancel_words()) &&
      !names_one_of(all_words, opening_words()) && !names_one_of(all_words, charge)) {
    static const WordIds& ordering = *new WordIds(latin_words(  // never destroyed
        ORDER_ACT_WORDS, ORDERING_WORDS, std::array<std::string_view, 2>{"place", "placed"}));
    static const WordIds& then =
        *new WordIds(latin_words(std::array<std::string_view, 4>{"to", "تو", "तो", "then"}));
    static const WordIds& if_told = *new WordIds(latin_words(std::array<std::string_view, 9>{
        "if", "agar", "agr", "اگر", "अगर", "لو", "اذا", "إذا", "lw"}));
    static const WordIds& coming = *new WordIds(latin_words(
        ARRIVAL_WORDS, ARRIVES_WORDS, ARRIVAL_STEM_WORDS,
        std::array<std::string_view, 18>{"come", "comes", "get", "gets", "reach", "mil", "مل",
                                         "मिल", "aa", "آ", "आ", "pohanch", "pohonch", "pohnch",
                                         "pahunch", "पहुँच", "पहुंच", "پہنچ"}));
    // "tak" after someone or a home asks up to where, not by when ("un tak
    // pohncha doge?", "ghar tak").
    static const WordIds& tak = *new WordIds(latin_words(TAK_WORDS));
    static const WordIds& up_to = *new WordIds(latin_words(std::array<std::string_view, 26>{
        "un",   "unn", "us",  "in",  "is", "ان", "اس",   "उन",     "उस",
        "इन",   "इस",  "hum", "ham", "ہم", "हम", "mere", "mujh",   "مجھ",
        "میرے", "मेरे",  "मुझ",  "aap", "آپ", "आप", "door", "darwaze"}));
    static const WordIds& by_a_time = *new WordIds(latin_words(
        HOUR_WORDS, DAY_PART_WORDS, HOUR_ASKED_WORDS, WHEN_ASKED_WORDS,
        std::array<std::string_view, 46>{
            "by",      "before",   "pehle",  "پہلے",    "पहले",    "قبل",      "kal",    "کل",
            "कल",      "tomorrow", "tmrw",   "next",    "subha",  "صبح",      "شام",    "night",
            "tonight", "بكرة",     "jumma",  "jumme",   "friday", "saturday", "sunday", "monday",
            "hafte",   "hafta",    "ہفتے",   "ہفتہ",    "جمعہ",   "اتوار",    "پیر",    "शनिवार",
            "रविवार",  "सोमवार",   "शुक्रवार", "الجمعة",  "السبت",  "الأحد",    "الخميس", "eid",
            "عید",     "ईद",       "العيد",  "weekend", "itwar",  "shukarwar"}));
    static const WordIds& of_it = *new WordIds(latin_words(
        ORDER_ACT_WORDS, ORDERING_WORDS, ARRIVAL_WORDS, ARRIVES_WORDS, ARRIVAL_STEM_WORDS,
        HOUR_WORDS, TAK_WORDS, DAY_PART_WORDS, HOUR_ASKED_WORDS, WHEN_ASKED_WORDS, WHICH_HOUR_WORDS,
        HOW_MANY_WORDS,
        std::array<std::string_view, 12>{"place", "placed", "an", "a", "the", "come", "will", "it",
                                         "reach", "get", "deliver", "delivery"}));
    // The order told as a condition and, after it, a coming and a time.
    bool told = false, comes = false, timed = false;
    for (std::size_t i = 0; i < all_words.size(); ++i) {
      if (!told) {
        told = ordering.contains(all_words[i]) && (marked_within(all_words, i, then, 0, 3) ||
                                                   marked_within(all_words, i, if_told, 4, 0));
        continue;
      }
      comes = comes || coming.contains(all_words[i]);
      timed = timed || by_a_time.contains(all_words[i]) ||
              (tak.contains(all_words[i]) && !up_to.contains(all_words[i - 1]) &&
               !names_a_home({all_words[i - 1]}));
    }
    const Understanding by_when = entry_of("how long"), deliver = entry_of("deliver");
    if (told && comes && timed && by_when.kind == "open" &&
        std::all_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
          return !c.kw || is(by_when, c) || is(deliver, c) || Ranking::hit_only_of(c, of_it);
        }))
      return by_when;
  }
  // An order asked to be placed here ("sain order kiyan dewan", "خذ طلبي هنا
  // ممكن؟"), where no rule hits a keyword beyond the wish to order, asks how
  // to order: what "how to order" opens, not the menu holding it.
  if (!price_asked && asks_to_place_an_order(all_words) &&
      !hits_beyond([](const RuleCandidate&) { return false; })) {
    Understanding u = entry_of("how to order");
    if (u.kind == "open") return u;
  }
  // The way to order asked opens how to order, where no rule hits a keyword
  // beyond a wish, the way itself or how to order ("atlob bel telephone wala
  // hna?", "الحجز أونلاين ولا لازم أتصل؟").
  if (!price_asked && !complaint_top && asks_the_way_to_order(all_words, question_marked)) {
    static const WordIds& way = *new WordIds(latin_words(ORDER_WAY_WORDS, CALL_WORDS));
    const Understanding how = entry_of("how to order");
    if (how.kind == "open" && !hits_beyond([&](const RuleCandidate& c) {
          return is(how, c) || Ranking::hit_only_of(c, way);
        }))
      return how;
  }
  const bool displeased = tells_displeasure(all_words);
  // Displeasure said where no rule's keyword is met ("BOHAT BURI SERVICE
  // HAI", "آپ کی سروس سے بہت مایوس ہوں") is a complaint: what "shikayat"
  // opens in this shop ("complaint" may name an item there). So it is where
  // only a word of calling is met and nothing is asked ("buri service hai,
  // 3 dafa call ki"): the calls are the story.
  if (!price_asked && displeased &&
      std::none_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
        return c.kw &&
               (asks_a_question || c.kw_words > 1 || !Ranking::hit_only_of(c, call_story_words()));
      })) {
    Understanding u = entry_of("shikayat");
    if (u.kind == "open") return u;
  }
  // Money told paid and the order then told wanting, where nothing is asked,
  // asked for nor called off ("jazzcash pe advance diya tha, phir bhi order
  // nahi aaya", "حولت من البنك ولسا ما في تأكيد"), is a complaint: the way
  // of paying named is its story.
  static const WordIds& requested = *new WordIds(latin_words(std::array<std::string_view, 34>{
      "send",   "give",  "share",  "tell", "bhejo",   "bhejein", "bhejen", "bhejdo", "dijiye",
      "bata",   "batao", "bataen", "dedo", "chahiye", "want",    "need",   "kindly", "بتائیں",
      "بھیجیں", "بھیجو", "چاہیے",  "बताओ", "बताइए",   "भेजो",     "भेजें",     "भेजिए",   "दीजिए",
      "चाहिए",  "ارسل",  "أرسل",   "ابعت", "ابي",     "أبي",     "ممكن"}));
  if (!price_asked && !asks_a_question && !cancel_top && !names_one_of(all_words, asking_words()) &&
      !names_one_of(all_words, requested) && !names_one_of(all_words, cancel_words()) &&
      tells_paid_yet_wanting(all_words)) {
    Understanding u = entry_of("shikayat");
    if (u.kind == "open") return u;
  }
  // How late told in so many units ("my order is 2 hours late", "do ghante
  // late thi", "وصل متأخر ساعة"), where when is not asked nor a call-off,
  // is a complaint.
  const bool asked_when = names_one_of(all_words, when_asked_words());
  if (!asked_when && !cancel_top && tells_how_late(all_words, question_marked)) {
    Understanding u = entry_of("shikayat");
    if (u.kind == "open") return u;
  }
  // Where asked of a branch opens the address, where the rules hit are only
  // the address, the branches or a wish ("الفرع اللي في جدة وينه؟").
  if (!price_asked && !complaint_top && !cancel_top && asks_where_a_branch_is(all_words)) {
    const Understanding at = entry_of("address"), branches = entry_of("branches");
    if (at.kind == "open" &&
        !hits_beyond([&](const RuleCandidate& c) { return is(at, c) || is(branches, c); }))
      return at;
  }
  // What the shop is near, asked where no rule hits a keyword ("Pharmacy kis
  // hospital ke paas hai?", "الصيدلية قريبة من أي مستشفى؟"), asks its address.
  if (!price_asked && asks_what_is_near(all_words) &&
      std::none_of(cands.begin(), cands.end(), [](const RuleCandidate& c) { return c.kw; })) {
    Understanding u = entry_of("address");
    if (u.kind == "open") return u;
  }
  // The shop's charges asked and nothing more ("wats ur charges", "charges kya
  // hain aapke", "सर्विसेज़ और चार्जेज़?") ask its prices: the menu, not the
  // delivery entry whose keyword is the bare word. Where to, how far or on
  // what order ("DHA tak ke charges", "2000 ke order pe charges?") still asks
  // the delivery's.
  static const WordIds& charges_asked = *new WordIds(latin_words(
      CHARGE_WORDS, HOW_MANY_WORDS,
      std::array<std::string_view, 34>{
          "your",  "ur",     "aapke", "apke", "aapka", "apka", "aap",      "ap",      "what",
          "wats",  "whats",  "are",   "is",   "kya",   "क्या",  "کیا",      "آپ",      "आप",
          "आपके",   "آپکے",   "and",   "aur",  "और",    "اور",  "services", "service", "सर्विसेज़",
          "सर्विस", "सर्विसेस", "سروسز", "سروس", "kaun",  "कौन",  "सी"}));
  if (names_one_of(all_words, charge) &&
      std::any_of(all_words.begin(), all_words.end(),
                  [&](const std::string& w) { return !charge.contains(w); }) &&
      std::all_of(
          all_words.begin(), all_words.end(),
          [&](const std::string& w) { return charges_asked.contains(w) || is_stop_word(w); }) &&
      std::all_of(cands.begin(), cands.end(),
                  [&](const RuleCandidate& c) { return !c.kw || Ranking::hit_only_of(c, charge); }))
    return answer("menu");
  // What is taken for coming home asked and no rule hit ("شحال كتاخدو على
  // الخدمة فالدار؟") asks what the delivery's entry tells.
  if (std::none_of(cands.begin(), cands.end(), [](const RuleCandidate& c) { return c.kw; }) &&
      taken_for_a_price && names_a_home(all_words)) {
    const Understanding u = entry_of("deliver");
    if (u.kind == "open") return u;
  }
  if (cands.empty()) return answer(price_asked ? "menu" : "none");
  const RuleCandidate& top = cands.front();
  // A number of a place ("street number", "gali no", "plot number", "گلی
  // نمبر", "رقم الشارع") is part of the address, no phone's: where the phone
  // number's entry leads, every word of number names a place and nothing of
  // calling is said, what "address" opens.
  {
    static const WordIds& place = *new WordIds(latin_words(std::array<std::string_view, 24>{
        "street", "st",    "gali",  "gully", "plot", "house", "makan", "block",
        "sector", "flat",  "floor", "گلی",   "پلاٹ", "مکان",  "بلاک",  "فلیٹ",
        "اسٹریٹ", "سٹریٹ", "गली",   "प्लॉट",  "मकान", "ब्लॉक",  "फ्लैट",   "स्ट्रीट"}));
    static const WordIds& of_place = *new WordIds(latin_words(
        std::array<std::string_view, 12>{"الشارع", "شارع", "المبنى", "مبنى", "العمارة", "عمارة",
                                         "البناية", "بناية", "الفيلا", "فيلا", "البيت", "الشقة"}));
    static const WordIds& number = *new WordIds(
        latin_words(PHONE_NUMBER_WORDS, std::array<std::string_view, 3>{"no", "رقم", "nambr"}));
    static const WordIds& arabic_number =
        *new WordIds(latin_words(std::array<std::string_view, 2>{"رقم", "الرقم"}));
    auto figure_at = [&](std::size_t j) {
      return j < all_words.size() && all_digit_chars(all_words[j]);
    };
    std::size_t of_places = 0, others = 0;
    for (std::size_t i = 0; i < all_words.size(); ++i) {
      if (!number.contains(all_words[i])) continue;
      const bool of_a_place = (i > 0 && place.contains(all_words[i - 1])) ||
                              (arabic_number.contains(all_words[i]) && i + 1 < all_words.size() &&
                               of_place.contains(all_words[i + 1]));
      // A figure after it ("gali number 4 hai", "رقم البيت ٤٥") gives the
      // customer's own: it asks nothing.
      const bool given =
          figure_at(i + 1) ||
          (i + 1 < all_words.size() && of_place.contains(all_words[i + 1]) && figure_at(i + 2));
      ++(of_a_place && !given ? of_places : others);
    }
    if (of_places > 0 && others == 0 && !names_one_of(all_words, call_words()) &&
        is(entry_of("phone number"), top)) {
      const Understanding u = entry_of("address");
      if (u.kind == "open") return u;
    }
  }
  // A call asked of the shop's people asks to talk with them, what "talk"
  // opens, not the number to call, where the rule leading is hit by words of
  // calling and of the number alone.
  static const WordIds& call_and_number = *new WordIds(latin_words(
      CALL_WORDS, PHONE_NUMBER_WORDS, NUMBER_NAMING_WORDS, CAN_COME_WORDS,
      std::array<std::string_view, 4>{"rabta", "رابطہ", "संपर्क", "contact"},
      std::array<std::string_view, 22>{"kar", "kr", "karo", "kare", "karen", "karein", "de", "do",
                                       "le",  "pe", "par",  "pr",   "on",    "is",     "us", "کر",
                                       "پر",  "اس", "कर",   "पर",   "इस",    "करे"}));
  if (asks_a_call_back(all_words, question_marked)) {
    const Understanding u = entry_of("talk");
    if (u.kind == "open" && (is(u, top) || Ranking::hit_only_of(top, call_and_number))) return u;
  }
  // Contact asked with one of the shop's people ("ممكن أتواصل مع موظف؟",
  // "kisi staff member se rabta") asks to talk with them, where the only
  // other rule hitting a keyword is hit on the word of contact alone and no
  // number is named.
  {
    static const WordIds& contacting = *new WordIds(latin_words(std::array<std::string_view, 12>{
        "contact", "rabta", "رابطہ", "संपर्क", "تواصل", "اتواصل", "أتواصل", "نتواصل", "التواصل",
        "للتواصل", "بتواصل", "اتصال"}));
    static const WordIds& people = *new WordIds(latin_words(
        CALLER_WORDS, std::array<std::string_view, 14>{
                          "موظف", "الموظف", "موظفين", "الموظفين", "شخص", "انسان", "إنسان", "بشر",
                          "agent", "human", "person", "insaan", "insan", "representative"}));
    auto names_people = [&](const RuleCandidate& c) {
      return c.kw && std::any_of(c.longest.begin(), c.longest.end(),
                                 [&](const std::string& w) { return people.contains(w); });
    };
    auto contact_only = [&](const RuleCandidate& c) {
      return c.kw && Ranking::hit_only_of(c, contacting);
    };
    // The talk entry is looked up only past the cheap checks: finding it reads
    // a message of its own.
    if (!names_one_of(all_words, number_words) &&
        std::any_of(cands.begin(), cands.end(), contact_only)) {
      const Understanding talk = entry_of("talk");
      if (talk.kind == "open" &&
          std::any_of(cands.begin(), cands.end(),
                      [&](const RuleCandidate& c) { return is(talk, c) && names_people(c); }) &&
          std::all_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
            return !c.kw || is(talk, c) || contact_only(c);
          }))
        return talk;
    }
    // A person asked for, to talk or ask with, and a payment told as why
    // ("is there a real person? I want to pay by JazzCash and I'm confused",
    // "agent chahiye, easypaisa se pay kiya tha", "في إنسان أقدر أكلمه؟ أبي
    // أدفع STC Pay ومحتار") asks to talk with them: where every other rule
    // hitting a keyword is a way of paying, and no number nor an account's
    // details are named, which the payment's own entry gives.
    static const WordIds& talk_asked = *new WordIds(latin_words(std::array<std::string_view, 38>{
        "baat", "بات",   "बात",      "talk",   "speak",   "chat",     "discuss", "اكلم",
        "أكلم", "اكلمه", "أكلمه",    "اتكلم",  "أتكلم",   "human",    "real",    "asli",
        "اصلی", "असली",  "حقيقي",    "بشري",   "انسان",   "إنسان",    "insaan",  "insan",
        "इंसान", "agent", "ایجنٹ",    "एजेंट",    "connect", "question", "sawal",   "سوال",
        "सवाल", "سؤال",  "confused", "کنفیوز", "कन्फ़्यूज़",   "محتار"}));
    const WordIds& details = bank_detail_words();
    // Besides the shop's people, anyone of them ("koi banda", "کسی اصلی بندے").
    static const WordIds& anyone = *new WordIds(latin_words(
        std::array<std::string_view, 12>{"banda", "bande", "بندہ", "بندے", "बंदा", "बंदे", "aadmi",
                                         "آدمی", "आदमी", "kisi", "کسی", "किसी"}));
    if (names_one_of(all_words, talk_asked) &&
        (names_one_of(all_words, people) || names_one_of(all_words, anyone)) &&
        !names_one_of(all_words, number_words) && !names_one_of(all_words, details)) {
      const Understanding talk = entry_of("talk");
      auto a_way = [&](const RuleCandidate& c) { return pays_entry(*c.faq); };
      if (talk.kind == "open" &&
          std::any_of(cands.begin(), cands.end(),
                      [&](const RuleCandidate& c) { return c.kw && is(talk, c); }) &&
          std::any_of(cands.begin(), cands.end(),
                      [&](const RuleCandidate& c) { return c.kw && a_way(c); }) &&
          std::all_of(cands.begin(), cands.end(),
                      [&](const RuleCandidate& c) { return !c.kw || is(talk, c) || a_way(c); }))
        return talk;
    }
  }
  // Someone asked to be there at an hour or when the customer comes ("الوالدة
  // تجي بعد العشاء، بيكون فيه أحد؟", "إذا جيت العصر ألگى أحد بالمحل؟", "isha ke
  // baad aayen to koi hoga?") asks the hours, no talk with a person ("فيه أحد
  // حقيقي يرد؟"): where the only other rule hitting a keyword is hit on the
  // word of someone alone, and nothing is said of talking, answering or a bot.
  if (someone_there_asked(all_words)) {
    const Understanding hours = entry_of("opening hours");
    if (hours.kind == "open") {
      auto hit_on_someone = [&](const RuleCandidate& c) {
        return Ranking::hit_only_of(c, someone_words());
      };
      if (std::all_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
            return !c.kw || is(hours, c) || hit_on_someone(c);
          }))
        return hours;
    }
  }
  // A charge beyond the price asked of a delivery, a visit or a home
  // ("ghar pe haircut ke extra paise lete ho?", "laundry pickup ke extra
  // paise lagte hain?") asks what the delivery's entry tells: no complaint
  // of money taken (an overcharge told was answered above), where the
  // complaint leads on those words alone.
  static const WordIds& extra_money = *new WordIds(latin_words(
      EXTRA_WORDS, MORE_DUE_WORDS, CHARGE_WORDS,
      std::array<std::string_view, 12>{"paise", "pese", "paisay", "پیسے", "पैसे", "money", "فلوس",
                                       "رسوم", "fee", "fees", "زايدة", "زايده"}));
  static const WordIds& charged_of = *new WordIds(
      latin_words(CHARGED_DELIVERY_WORDS, SEND_VERBS,
                  std::array<std::string_view, 4>{"bhejne", "bhejnay", "بھیجنے", "भेजने"}));
  auto extra_asked = [&](const RuleCandidate& c) {
    return c.kw && Ranking::hit_only_of(c, extra_money) && is(entry_of("shikayat"), c);
  };
  auto delivery_met = [&](const RuleCandidate& c) { return c.kw && is(entry_of("deliver"), c); };
  if (asks_a_question && !displeased &&
      ((extra_asked(top) && (names_a_home(all_words) || names_one_of(all_words, charged_of) ||
                             std::any_of(cands.begin() + 1, cands.end(), delivery_met))) ||
       // The same where the delivery leads by as much ("المندوب ياخذ فلوس زيادة؟").
       (cands.size() > 1 && delivery_met(top) && extra_asked(cands[1]) &&
        top.score == cands[1].score))) {
    Understanding u = entry_of("deliver");
    if (u.kind == "open") return u;
  }
  // A charge or a price asked of a kind of delivery ("same day delivery ka
  // charge kya hai?", "express delivery karwani hai, kitne ki padegi?") asks
  // the delivery's charge, what "deliver" opens, where the delivery's time
  // leads on a keyword naming the delivery and neither when nor how long is
  // asked.
  {
    // "how much time", "kitni der" ask a span. Not in Arabic letters, where
    // "كم" asks a span as often as a price ("كم مدة التوصيل", "كم ساعة").
    static const WordIds& span = *new WordIds(latin_words(std::array<std::string_view, 8>{
        "time", "long", "der", "waqt", "دیر", "देर", "समय", "टाइम"}));
    // In Arabic letters a word of cost says it plainly ("كم تكلفة التوصيل
    // السريع بنفس اليوم؟"), beside the delivery named anywhere.
    static const WordIds& cost = *new WordIds(latin_words(ARABIC_COST_WORDS));
    const bool arabic = in_arabic_letters(raw);
    // The words first: each entry costs a reading of its own.
    if ((price_asked || names_one_of(all_words, charge) || arabic) && !asked_when &&
        !complaint_top && top.kw &&
        (arabic
             ? (names_one_of(all_words, cost) || taken_for_a_price) &&
                   names_one_of(all_words, delivery_words()) && !asks_how_much_time(all_words)
             : !names_one_of(all_words, span) &&
                   std::any_of(top.longest.begin(), top.longest.end(), [&](const std::string& w) {
                     return delivery_words().contains(w);
                   }))) {
      const Understanding by_when = entry_of("how long");
      if (by_when.kind == "open" && is(by_when, top)) {
        const Understanding u = entry_of("deliver");
        if (u.kind == "open" && !is_entry(by_when, u.faq)) return u;
      }
    }
  }
  // A span or a deadline told in a clause of its own, asked nothing there,
  // beside people or an event coming or a need ("menu bhej dein, 1 ghante
  // mein mehmaan aa rahe hain", "کیش آن ڈیلیوری ہے؟ ایک گھنٹے میں چاہیے"),
  // says why the rest of the message asks: where the delivery's time leads
  // on a keyword of that clause alone, what the rest opens or asks for by
  // itself. Not where a question follows it ("aaj hi chahiye. mil sakta
  // hai?"), nor where the rest asks the delivery, whose time that is
  // ("express delivery hoti hai? jaldi chahiye").
  // The words are read before the entries, each of which costs a reading of
  // its own.
  static const WordIds& context = *new WordIds(latin_words(EVENT_WORDS, NEED_WORDS));
  if (top.kw && !top.longest.empty() && !by_clause && names_one_of(all_words, context)) {
    const std::vector<Clause> parts = clauses_of(raw);
    std::size_t why = parts.size(), holding = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::vector<std::string> ws = norm_words(parts[i].text);
      if (std::all_of(top.longest.begin(), top.longest.end(), [&](const std::string& w) {
            return std::find(ws.begin(), ws.end(), w) != ws.end();
          })) {
        ++holding;
        if (!parts[i].asked && names_one_of(ws, context)) why = i;
      }
    }
    const bool asked_after =
        why < parts.size() && std::any_of(parts.begin() + static_cast<std::ptrdiff_t>(why) + 1,
                                          parts.end(), [](const Clause& c) { return c.asked; });
    if (parts.size() >= 2 && holding == 1 && why < parts.size() && !asked_after &&
        is(entry_of("how long"), top)) {
      std::string rest;
      for (std::size_t i = 0; i < parts.size(); ++i)
        if (i != why) rest += parts[i].text + (parts[i].asked ? "? " : ", ");
      const Raised guard(by_clause);
      const Understanding u = understand(d, rest, level, menu);
      // What the rest opens must be met by a keyword of the whole message as
      // well: an item only named there ("mithai ki rate list") is no ask.
      const auto met = std::find_if(cands.begin(), cands.end(),
                                    [&](const RuleCandidate& c) { return c.kw && is(u, c); });
      if (u.kind == "menu" ||
          (met != cands.end() && !is(entry_of("how long"), *met) && !is(entry_of("deliver"), *met)))
        return u;
    }
  }
  // Cash asked with the transfer set aside ("كاش ولا لازم تحويل؟"), where
  // the bank's or the wallet's rule leads or stands second: what "cash"
  // opens. A bank named as a landmark ("kis bank ke samne ho"), where the
  // bank's rule leads, asks the address; the bank's own app, where the
  // wallet's leads on the app, asks the bank.
  if (!price_asked && top.kw) {
    auto pays_other = [&](const RuleCandidate& c) {
      return is(entry_of("bank"), c) || is(entry_of("wallet"), c);
    };
    std::string_view asked;
    // Not where cash is only told ("ما أقدر على الدفع عند الاستلام").
    if (asks_cash_not_transfer(all_words) && !cash_told &&
        (pays_other(top) || (cands.size() > 1 && pays_other(cands[1]))))
      asked = "cash";
    else if (names_a_bank_as_landmark(all_words) && is(entry_of("bank"), top))
      asked = "address";
    else if (names_a_bank_app(all_words) && is(entry_of("wallet"), top))
      asked = "bank";
    if (!asked.empty()) {
      Understanding u = entry_of(asked);
      if (u.kind == "open") return u;
    }
  }
  std::vector<char> top_words, liked;
  ranking.words_like_matched(scorer, top, top_words);
  // Cash beside the delivery alone ("rokda delivery wakhte?", "كاش وقت
  // التوصيل؟") asks to pay when the goods come: what "cash" opens. A day or a
  // span beside it ("tomorrow delivery?", "التوصيل بكرة؟") asks when they come:
  // what "how long" opens. A phone number asked of it ("delivery wale ka number
  // bhej dein") is the shop's: what that word of number opens. All where the
  // first rule, met by one keyword word, is what "deliver" opens ("delivery"
  // may open a category of the shop's own) and no other rule hits a keyword
  // of two words. When asked in so many words ("أسرع شي متى تقدرون توصلون",
  // "شكد يحتاج وقت حتى يوصل البيت"), a longer hit of the delivery asks the
  // same where no other rule hits a keyword.
  const bool alone = top.kw && top.kw_words == 1 &&
                     std::none_of(cands.begin() + 1, cands.end(),
                                  [](const RuleCandidate& c) { return c.kw && c.kw_words >= 2; });
  const bool longer =
      top.kw && top.kw_words >= 2 && (asked_when || asks_if_it_takes_long(all_words)) &&
      std::none_of(cands.begin() + 1, cands.end(), [](const RuleCandidate& c) { return c.kw; });
  // How many days asked beside a place ("لخارج المدينه كم يوم توصل"): where
  // the delivery leads on the place and its time is hit too, the time is asked.
  if (!price_asked && top.kw && cands.size() > 1 && asks_how_much_time(all_words, true)) {
    const Understanding by_when = entry_of("how long");
    if (by_when.kind == "open" && is(entry_of("deliver"), top) &&
        std::any_of(cands.begin() + 1, cands.end(),
                    [&](const RuleCandidate& c) { return c.kw && is(by_when, c); }))
      return by_when;
  }
  if (!price_asked && (alone || longer)) {
    // Cash told as how an order went ("ordered at 10, cash on delivery.
    // approx time?") asks nothing of the cash.
    const bool cash_named = alone && pays_cash(all_words) && !cash_planned && !cash_told &&
                            !cash_told_with_an_order(all_words, raw);
    // A charge named asks what it costs, whatever span is told ("two minutes
    // walk, do you still charge delivery").
    // A day told of an event in a clause of its own is why the delivery is
    // asked, not when ("بتوصلوا للسكن الجامعي؟ عندي امتحان بكرة").
    static const WordIds& event = *new WordIds(latin_words(EVENT_WORDS));
    auto beyond_an_event_told = [&] {
      const std::vector<Clause> parts = clauses_of(raw);
      if (parts.size() < 2 || !names_one_of(all_words, event)) return all_words;
      std::vector<std::string> kept;
      for (const Clause& part : parts) {
        std::vector<std::string> ws = norm_words(part.text);
        if (part.asked || !names_one_of(ws, event)) kept.insert(kept.end(), ws.begin(), ws.end());
      }
      return kept;
    };
    const bool when = !cash_named && !names_one_of(all_words, charge) &&
                      (longer || asks_when(beyond_an_event_told()));
    const std::string_view number =
        !alone || cash_named || when ? "" : asks_a_phone_number(all_words);
    if ((cash_named || when || !number.empty()) && is(entry_of("deliver"), top)) {
      // A word of number alone may ask which number is meant.
      const Understanding u = cash_named ? entry_of("cash")
                              : when     ? entry_of("how long")
                                         : number_entry(number);
      if (u.kind == "open") return u;
    }
  }
  // Cash named with the delivery a few words on ("ينفع الدفع كاش للجوال عند
  // التوصيل؟", "cash de sakta hun jab delivery aaye?") asks to pay when the
  // goods come, as "cash on delivery" does: where the first rule is what
  // "cash" opens and every other rule hitting a keyword is the delivery's, met
  // by one word.
  if (!price_asked && top.kw && pays_cash(all_words)) {
    const Understanding cash = entry_of("cash");
    const Understanding deliver = entry_of("deliver");
    if (is(cash, top) && std::all_of(cands.begin() + 1, cands.end(), [&](const RuleCandidate& c) {
          return !c.kw || (c.kw_words == 1 && is(deliver, c));
        }))
      return cash;
  }
  // Cash on delivery asked of a place ("शहर के बाहर कैश ऑन डिलीवरी है?"): where
  // the delivery leads on the place alone and cash comes next on a longer hit
  // holding every word of delivery the message has, the place says where the
  // cash is asked ("शहर के बाहर डिलीवरी करते हो?" asks the delivery too).
  auto deliveries = [](const std::vector<std::string>& ws) {
    return std::count_if(ws.begin(), ws.end(),
                         [](const std::string& w) { return delivery_words().contains(w); });
  };
  if (!price_asked && cands.size() > 1 && top.kw && cands[1].kw && cands[1].kw_words >= 2 &&
      deliveries(top.longest) == 0 && deliveries(all_words) == deliveries(cands[1].longest) &&
      pays_cash(all_words)) {
    const Understanding cash = entry_of("cash");
    if (is(cash, cands[1]) && is(entry_of("deliver"), top)) return cash;
  }
  // So is a phone number asked for ordering or booking ("Booking ke liye konsa
  // number?", "Number for bookings?"), where the first rule, met by one
  // keyword word, is what "how to order" opens; not the customer's own, told
  // ("my number is ...", "mera number").
  // So is one asked beside a branch or talking ("Number for calling the
  // Gulberg branch?", "baat karne ke liye number"), where the first rule, met
  // by one keyword word, is the branches or the talk with staff. Not one said
  // not wanted ("owner ka number nahi chahiye, chat pe bula dein"), nor this
  // number, the one written to ("ye number kaun chala raha hai"), nor where
  // something is complained of: the talk with staff takes complaints too
  // ("عینک کا نمبر غلط لگایا").
  auto of_branch_or_talk = [&] {
    return !complaint_top && !names_one_of(all_words, not_words()) &&
           !names_one_of(all_words, complaint_words()) && !names_one_of(all_words, wrong_words()) &&
           !names_one_of(all_words, this_one) &&
           (is(entry_of("branches"), top) || is(entry_of("talk"), top));
  };
  // The talk with staff may be met by two words ("number bhejo, baat karni
  // hai"): the number is still what is asked.
  const bool talk_in_two =
      top.kw && top.kw_words == 2 &&
      std::none_of(cands.begin() + 1, cands.end(), [](const RuleCandidate& c) { return c.kw; }) &&
      is(entry_of("talk"), top);
  if (!price_asked && (alone || talk_in_two) && !names_one_of(all_words, mine) &&
      ((alone && is(entry_of("how to order"), top)) || of_branch_or_talk()))
    if (const std::string_view number = asks_a_phone_number(all_words); !number.empty()) {
      const Understanding u = number_entry(number);
      if (u.kind == "open") return u;
    }
  // Calling beside an order or a list, where no number is asked ("list bhejun
  // ya call karun", "أتصل ولا أكتب الطلب هنا؟", "phone pe order le lete ho"),
  // asks how to order: what "how to order" opens, not the contact number a
  // word of calling meets alone.
  // Not buying, starting or confirming: "buy a new phone", "phone mein dikkat
  // shuru".
  static const WordIds& order_or_list = *new WordIds([] {
    static const WordIds& goods_verbs = *new WordIds(latin_words(std::array<std::string_view, 20>{
        "start",  "shuru",  "शुरू",       "شروع",     "स्टार्ट",    "confirm",   "کنفرم",
        "कन्फर्म",  "buy",    "purchase", "kharidna", "kharidun", "khareedna", "khareedun",
        "خریدنا", "خریدوں", "खरीदना",   "खरीदूं",     "اشتري",    "أشتري"}));
    std::vector<std::string> kept;
    for (std::string_view w : ORDER_ACT_WORDS)
      for (std::string& n : norm_words(w))
        if (!goods_verbs.contains(n)) kept.push_back(std::move(n));
    for (std::string_view w : LIST_WORDS)
      for (std::string& n : norm_words(w)) kept.push_back(std::move(n));
    return WordIds::of(kept);
  }());
  if (!price_asked && alone && !cancel_top && !call.told && names_one_of(all_words, call_words()) &&
      names_one_of(all_words, order_or_list) && !names_one_of(all_words, number_words) &&
      is(entry_of("phone number"), top)) {
    Understanding u = entry_of("how to order");
    if (u.kind == "open") return u;
  }
  // Of the first two rules, one what `asked` opens and the other what `about`
  // opens, met by a keyword: what is asked of the other, if `fits` it, where
  // no rule further hits a keyword. One that leads by two points holds its own
  // ("last time Ahmed delivered…, can you deliver to my place").
  auto asked_of = [&](std::string_view asked, std::string_view about,
                      auto&& fits) -> std::optional<Understanding> {
    if (cands.size() < 2 || !(top.kw || cands[1].kw) ||
        std::any_of(cands.begin() + 2, cands.end(), [](const RuleCandidate& c) { return c.kw; }))
      return std::nullopt;
    Understanding u = entry_of(asked);
    const bool first = is(u, top);
    if (!first && !is(u, cands[1])) return std::nullopt;
    const RuleCandidate& it = first ? top : cands[1];
    const RuleCandidate& other = first ? cands[1] : top;
    if (fits(it) && other.kw && (first || top.score < it.score + 2) && is(entry_of(about), other))
      return u;
    return std::nullopt;
  };
  // The delivery and its time both met ("how soon can you deliver to Johar
  // Town", "فيه توصيل بنفس اليوم؟", "time for delivery?") ask its time, met
  // by a keyword or its whole question. Not by a verb of arriving ("घर तक
  // पहुँचा दोगे?") or a word it shares with the charges ("express", "كم
  // ياخذ"): by a word of time. Money named asks the charges, which the
  // delivery's entry holds.
  static const WordIds& time_words = *new WordIds(latin_words(DELIVERY_TIME_WORDS));
  static const WordIds& money = *new WordIds(latin_words(CHARGE_WORDS, PRICE_ASK_WORDS, PAY_WORDS,
                                                         FREE_WORDS, CHARGED_WORDS, EXTRA_WORDS));
  auto timed = [&](const RuleCandidate& c) {
    if (c.kw) return Ranking::holds_one_of(c, time_words, false);
    return c.cover >= 0.99 && c.set_size >= 2 && names_one_of(all_words, time_words);
  };
  if (!price_asked && !names_one_of(all_words, money))
    if (auto u = asked_of("how long", "delivery", timed)) return *u;
  // Money asked of the coming ("chauthi manzil tak pohanchane ke kitne
  // paise"), where its time leads on no word of time and none is asked, asks
  // the charges: what the delivery's entry holds. Named money, not a "how
  // much" ("how much longer") nor a way of paying ("بعد الدفع بكم يوم").
  static const WordIds& priced =
      *new WordIds(latin_words(CHARGE_WORDS, PRICE_ASK_WORDS, MONEY_WORDS));
  if (top.kw && names_one_of(all_words, priced) && !asks_a_things_price(all_words) &&
      !Ranking::holds_one_of(top, time_words, false) && !asks_when(all_words) &&
      !asks_how_long(all_words) && is(entry_of("how long"), top)) {
    Understanding u = entry_of("deliver");
    if (u.kind == "open") return u;
  }
  // A branch's hours ("is your gulberg branch open on sunday", "فرع العليا
  // يسكر الساعة ١١؟"), met by a keyword.
  if (auto u = asked_of("timing", "branches", [](const RuleCandidate& c) { return c.kw; }))
    return *u;
  // Where a person is ("owner kahan hai", "मालिक कहाँ है", "فين المدير") asks
  // for that person, where no word names an address itself.
  static const WordIds& address_nouns = *new WordIds(latin_words(ADDRESS_NOUNS));
  static const WordIds& person = *new WordIds(latin_words(PERSON_WORDS));
  if (names_one_of(all_words, person) && !names_one_of(all_words, address_nouns))
    if (auto u = asked_of("owner", "address", [&](const RuleCandidate& c) {
          return Ranking::holds_one_of(c, person, false);
        }))
      return *u;
  // An order not come yet, asked when ("abhi tak nahi aya, kab tak
  // pohnchega", "my parcel still not here, when??"), asks its time: what "how
  // long" opens, met first or beside it ("لسه ما وصل، امتى يوصل؟").
  // Displeasure said makes it a complaint.
  // So is how long yet, asked of an order told late ("2 ghante ho gaye,
  // kitna time aur?", "it's been 45 min since I ordered. ETA?"): not of a
  // refund ("refund kab aayega, 2 hafte ho gaye").
  static const WordIds& late_told =
      *new WordIds(latin_words(COME_WORDS, SPAN_GONE_WORDS, TIME_UNIT_WORDS,
                               std::array<std::string_view, 4>{"been", "since", "still", "abhi"}));
  static const WordIds& refund = *new WordIds(latin_words(REFUND_WORDS));
  const bool how_long_yet = !asked_when && asks_how_long(all_words);
  if (!price_asked && (asked_when || how_long_yet) && !displeased &&
      !names_one_of(all_words, refund)) {
    auto late = [&](const RuleCandidate& c) {
      return Ranking::holds_one_of(c, late_told, false) && is(entry_of("shikayat"), c);
    };
    const Understanding by_when = entry_of("how long");
    if (by_when.kind == "open" &&
        (late(top) || (cands.size() > 1 && is(by_when, top) && late(cands[1]))))
      return by_when;
  }
  // An address the customer offers ("Do I just message you the address?",
  // "نام پتہ سب بتا دوں؟") is theirs, given to order: where the first rule
  // is what "address" opens, met by the one word naming it, what "how to
  // order" opens. Where to tell a driver to come ("rickshaw wale ko kya
  // bataun, kahan aana hai") asks the shop's.
  // So is where to send a list or an order ("پوتے نے لسٹ بنا دی ہے، وہ کہاں
  // بھیجوں؟", "order list kahan bhejun?"): the customer's own sending.
  const WordIds& lists = list_words();
  if (!price_asked && top.kw && top.kw_words == 1 &&
      (Ranking::holds_one_of(top, address_nouns, false) || orders ||
       names_one_of(all_words, lists)) &&
      offers_own_details(all_words) && is(entry_of("address"), top)) {
    Understanding u = entry_of("how to order");
    if (u.kind == "open") return u;
  }
  // How asked of ordering, booking or joining ("How do I join the gym?",
  // "टेबल बुक कैसे", "appointment kese milegi"), or what it needs ("ऑर्डर के
  // लिए क्या डिटेल चाहिए"), asks how to order, met by a word or only like
  // one, where no other rule hits a keyword but with a wish to order alone:
  // things named beside it are what is to be ordered.
  const WordIds& how = how_words();
  // So does a message of nothing but ordering, a wish or how and where asked
  // ("wat do i do to order", "where do I place my order", "اريد الطلب"), where
  // no rule hits a keyword: the cancel entry shares the word, not the ask. A
  // word not of these ("please void my order") or one of not ("ما ابي الطلب")
  // asks something else.
  auto asks_only_to_order = [&] {
    static const WordIds& asking = *new WordIds(latin_words(
        HOW_WORDS, std::array<std::string_view, 15>{"where", "what", "wat", "wht", "kahan",
                                                    "kidhar", "ايش", "وش", "شو", "وين", "فين",
                                                    "کہاں", "اريد", "أريد", "عاوز"}));
    static const WordIds& not_or_na =
        *new WordIds(latin_words(NOT_WORDS, std::array<std::string_view, 1>{"na"}));
    if (names_one_of(all_words, not_or_na) ||
        std::any_of(cands.begin(), cands.end(), [](const RuleCandidate& c) { return c.kw; }))
      return false;
    static const WordIds& place = *new WordIds(latin_words(ORDER_PLACE_WORDS));
    return std::all_of(words.begin(), words.end(), [&](const LikeWord& w) {
      const std::string& t = w.word.text;
      return ordering.contains(t) || order_wish_words().contains(t) || asking.contains(t) ||
             place.contains(t);
    });
  };
  // A way of paying told as planned or done beside the how ("printing ka
  // order kaise dun, JazzCash se pay karunga", "پچھلی بار ایزی پیسہ سے
  // ادائیگی کی تھی، اب آرڈر کا طریقہ کیا ہے؟") is how the order is paid: its
  // rules give way too, where no number nor an account's details are named.
  static const WordIds& paying_named = *new WordIds(
      latin_words(PAYMENT_NAMES, PAY_WORDS, BANK_NAME_WORDS, BANK_BRAND_WORDS, CASH_WORDS,
                  std::array<std::string_view, 8>{"بدفع", "ندفع", "هدفع", "حدفع", "بادفع", "بأدفع",
                                                  "ادفع", "أدفع"}));
  static const WordIds& planned_or_done = *new WordIds(latin_words(
      PAY_PLANNED_WORDS, FUTURE_ENDING_WORDS, PAID_WORDS,
      std::array<std::string_view, 14>{"ill", "ll", "tha", "thi", "the", "تھا", "تھی", "تھے", "था",
                                       "थी", "थे", "karunga", "karungi", "करूँगा"}));
  const WordIds& pay_details = bank_detail_words();
  if (!price_asked &&
      (needs_for_order || (orders && (names_one_of(all_words, how) || asks_only_to_order())))) {
    const Understanding u = entry_of("how to order");
    // Not a how asked of the paying itself ("only JazzCash. How can I pay?").
    bool how_of_paying = false;
    for (std::size_t i = 0; i < all_words.size() && !how_of_paying; ++i)
      how_of_paying = how.contains(all_words[i]) && marked_within(all_words, i, pay_words(), 3, 3);
    const bool paying_told =
        names_one_of(all_words, how) && !how_of_paying && names_one_of(all_words, paying_named) &&
        names_one_of(all_words, planned_or_done) && !names_one_of(all_words, pay_details);
    auto a_way = [&](const RuleCandidate& c) { return paying_told && pays_entry(*c.faq); };
    if (u.kind == "open" &&
        std::any_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) { return is(u, c); }) &&
        std::none_of(cands.begin(), cands.end(), [&](const RuleCandidate& c) {
          return c.kw && !is(u, c) && !Ranking::hit_only_of(c, order_wish_words()) && !a_way(c);
        }))
      return u;
  }
  // A price asked of a rule that sells nothing and speaks of no price, met by
  // one word only, while the message names something more, is asked of goods:
  // "iPhone 13 ki qeemat" and the contact number's "phone", "business cards ka
  // rate" and "Card payment", "بكم تغيير زيت" and "change".
  if (price_asked && !complaint_top && (top.kw ? top.kw_words == 1 : top.set_size == 1) &&
      !sells(*top.faq) && !keywords_ask_price(*top.faq) &&
      asks_price_as_written(all_words, written, low)) {
    bool more = false;
    for (std::size_t j = 0; j < words.size() && !more; ++j) {
      const std::string& t = words[j].word.text;
      if (top_words[j] || all_ascii_digits(t) || price_ask_words().contains(t) ||
          how_many_words().contains(t) || of_words().contains(t) ||
          menu_ask_fillers().contains(t) || menu_ask_words().contains(t))
        continue;
      more = std::none_of(top.longest.begin(), top.longest.end(), [&](const std::string& k) {
        return same_word(t, k) || t.starts_with(k);
      });
    }
    if (more) return answer("menu");
  }
  // A price word that the first rule holds alone, beside a thing hired or the
  // span of a hire, asks what the stay or the hire costs: "kamre ka kiraya" is
  // no rider's fare. So does a charge word held alone ("charges kitne") beside
  // the work charged for: "kaam ke charges" are no delivery charges.
  static const WordIds& work = *new WordIds(latin_words(WORK_WORDS));  // never destroyed
  // "chhapai ka kharcha": the cost, held alone, is a charge word too, in
  // the forms PRICE_ASK_WORDS lacks ("खर्चा" reads "khrcha").
  static const WordIds& cost = *new WordIds(
      latin_words(std::array<std::string_view, 6>{"kharch", "خرچ", "خرچے", "खर्चा", "खर्च", "खर्चे"}));
  if (top.kw) {
    bool price_word = false, charge_word = false, other = false;
    for (const std::string& k : top.longest) {
      if (price_ask_words().contains(k))
        price_word = true;
      else if (charge.contains(k) || cost.contains(k))
        charge_word = true;
      else
        other = other || !(how_many_words().contains(k) || menu_ask_fillers().contains(k));
    }
    // So does a charge asked, just after it, per a unit or for a thing named
    // with an article, where nothing of a delivery or a visit is named ("what
    // do you charge for a root canal", "charge per kg for laundry"): a place
    // takes no article ("charges for DHA"); "for the delivery", "per km" and
    // "charge for the technician's visit" keep the entry.
    auto charged_for_a_thing = [&] {
      static const WordIds& delivered = *new WordIds(latin_words(CHARGED_DELIVERY_WORDS));
      static const WordIds& article =
          *new WordIds(latin_words(std::array<std::string_view, 4>{"a", "an", "the", "one"}));
      if (names_one_of(all_words, delivered)) return false;
      for (std::size_t i = 1; i + 1 < all_words.size(); ++i) {
        const bool per = all_words[i] == "per";
        if ((!per && all_words[i] != "for") || !charge.contains(all_words[i - 1])) continue;
        std::size_t k = i + 1;
        while (k < all_words.size() && article.contains(all_words[k])) ++k;
        if (k == all_words.size() || (!per && k == i + 1)) continue;
        return !all_ascii_digits(all_words[k]);
      }
      return false;
    };
    if (!other && (price_word || charge_word) &&
        (std::any_of(words.begin(), words.end(),
                     [&](const LikeWord& w) {
                       return (price_word && top.longest.size() == 1 &&
                               hire_words().contains(w.word.text)) ||
                              work.contains(w.word.text);
                     }) ||
         (charge_word && charged_for_a_thing())))
      return answer("menu");
  }
  // A rule met only through likeness ("adres" like "orders", "person" like
  // "russian") may be what a misspelling means, or nothing: it is offered, not
  // opened.
  // Urdu and Devanagari words read in Latin letters are outlines already: one
  // such word merely like a rule's word is too little to go on, whatever letters
  // the rule is written in ("ریٹ" and "Raita", "کٹوائے" and "وقت", "मँगाया" and
  // "टाइमिंग"); two are enough.
  const bool ascii_raw = !has_outline_letters(raw);
  const bool top_shares =
      top.kw || shares_a_word(ranking, scorer, top, words) || (!ascii_raw && top.set_size >= 2);
  // A menu met by its title alone while the message says more ("is your shop
  // in Gulshan?" and "Shop info") is offered: its entries may hold the answer
  // or not.
  const bool menu_guess = !top.kw &&
                          std::find(top_words.begin(), top_words.end(), 0) != top_words.end() &&
                          has_children(faqs, field_view(*top.faq, "id", scratch));
  // A price asked where the first rule is only like a word of the message.
  if (!top_shares && price_asked) return answer("menu");
  if (cands.size() == 1) {
    if (top_shares && !menu_guess && (top.kw || top.cover >= 0.5 || top.set_size >= 2))
      return open_rule(*top.faq);
    Understanding u = answer("ask");
    u.options.push_back(*top.faq);
    return u;
  }

  // 12. Several: open the first only when it clearly wins. Equal message words
  // get equal answers, so marking positions marks the words themselves.
  // A first candidate that hits a keyword owns the words of all its keywords: a
  // word merely like one of them elsewhere is no extra word, nor is one another
  // rule hits that its own phrases hold ("cash on delivery" and "delivery" in
  // "can I give cash to the delivery guy").
  if (top.kw) {
    std::string kscratch, lowered;
    any_keyword(field_view(*top.faq, "keywords", kscratch), lowered, [&](std::string_view k) {
      for (const std::string& kw : norm_words(k))
        for (std::size_t j = 0; j < words.size() && j < top_words.size(); ++j)
          if (words[j].word.text == kw) top_words[j] = 1;
      return false;
    });
  }
  // The menu holding the first candidate names what the customer asks about
  // ("where is your shop" and the "Shop info" menu): its words add nothing.
  const std::string top_parent(field_view(*top.faq, "parent", scratch));
  bool others_extra = false;
  const bool top_only_wishes = Ranking::hit_only_of(top, order_wish_words());
  const bool top_complains = top.complains;
  // A complaint that leads may own a thing named beside it (below), but not
  // where something is called off ("طلبت مرتين بالغلط، الغوا واحد") or asked
  // ("التوصيل ينحسب مرتين؟"), nor beside a longer keyword hit ("طبیعت خراب
  // ہے، بکنگ ختم کر دیں").
  const bool owns_a_thing =
      complaint_top && top_complains && !names_one_of(all_words, cancelling) && !question_marked &&
      std::none_of(cands.begin() + 1, cands.end(),
                   [&](const RuleCandidate& c) { return c.kw_words > top.kw_words; });
  const Understanding called_off = owns_a_thing ? entry_of("cancel") : Understanding{};
  // In Arabic letters a rule met by a keyword is not held back by a rule that
  // hits none and scores less ("تفتحون وقت السحور؟" and a menu merely like
  // "السحور", "توصلون لجدة؟" and "طرق السداد"): read in Latin letters, Arabic
  // words are outlines, and their likeness says too little against a
  // keyword. Not where something is denied ("السيارة ما تشتغل" tells a
  // fault), nor where only a word of duty meets the hours, told as the
  // customer's own ("بتصل من الدوام", "قبل الدوام", "عندي دوام"; "شو الدوام
  // اليوم؟" still asks them), nor where the keyword is a site, which may be
  // the shop's web site ("في موقع أطلب منه؟"), or a hurry; nor beside a
  // rule met by a word of calling off.
  static const WordIds& duty =
      *new WordIds(latin_words(std::array<std::string_view, 3>{"الدوام", "دوام", "دوامي"}));
  static const WordIds& own_duty = *new WordIds(
      latin_words(std::array<std::string_view, 5>{"من", "قبل", "بعد", "مواقف", "عندي"}));
  bool duty_own = false;
  for (std::size_t i = 1; i < all_words.size() && !duty_own; ++i)
    duty_own = duty.contains(all_words[i]) && own_duty.contains(all_words[i - 1]);
  static const WordIds& site_or_hurry = *new WordIds(latin_words(
      HURRY_WORDS, std::array<std::string_view, 4>{"موقع", "الموقع", "موقعكم", "بالموقع"}));
  const bool kw_in_arabic =
      top.kw && in_arabic_letters(raw) && !names_one_of(all_words, not_words()) &&
      !(duty_own && Ranking::hit_only_of(top, duty)) && !Ranking::hit_only_of(top, site_or_hurry);
  // Beyond the hours, the likeness of outlines is mere where it meets a menu
  // ("طرق السداد") or a name in Latin letters ("Handi" and "عندي"); an entry
  // of the shop's own in Arabic may still be what is asked ("رقم الصيدلية اللي
  // في الطابق الأول؟").
  const bool hours_top = kw_in_arabic && is(entry_of("opening hours"), top);
  auto merely_alike = [&](const RuleCandidate& c) {
    std::string id_scratch, title_scratch;
    return has_children(faqs, field_view(*c.faq, "id", id_scratch)) ||
           !in_arabic_letters(field_view(*c.faq, "question", title_scratch));
  };
  for (std::size_t i = 1; i < cands.size() && !others_extra; ++i) {
    if (cands[i].faq == wished) continue;
    // Nor does a wish to order beside what the first answers ("إذا أطلب هسه،
    // شوكت يوصل؟"): it asks nothing by itself.
    if (top.kw && !top_only_wishes && Ranking::hits_only_a_wish(cands[i], order_wish_words()))
      continue;
    if (top.kw && !top_parent.empty() && field_view(*cands[i].faq, "id", scratch) == top_parent)
      continue;
    // A rule that hits none of the keywords and scores half of a first
    // candidate that hits one, or less, is outweighed ("how to cancel order" and "How to
    // order", "naqad payment" and "Card payment").
    if (top.kw && !cands[i].kw && top.score >= 2 * cands[i].score) continue;
    // Nor one that a complaint's word leads ("المنتج وصل مكسور" and a rule only
    // like "المنتج"): what went wrong is what the message says.
    if (top_complains && !cands[i].kw && top.score > cands[i].score) continue;
    if (kw_in_arabic && !cands[i].kw && !cands[i].calls_off && top.score > cands[i].score &&
        (hours_top || merely_alike(cands[i])))
      continue;
    // A complaint that leads owns a thing named in one word beside it
    // ("الجوال اللي اشتريته منكم خربان" and the contact number's "الجوال").
    if (owns_a_thing && cands[i].kw_words == 1 && !cands[i].complains && !is(called_off, cands[i]))
      continue;
    // Nor is one that a first candidate hitting a keyword leads by two points:
    // a word of context ("tomorrow morning" beside "what time do you open")
    // does not make the message ask two things. A wish to order leads nothing
    // ("is doorstep delivery possible for the phone I want to buy").
    if (top.kw && top.score >= cands[i].score + 2 && !top_only_wishes) continue;
    // A wallet named owns the words around its name.
    if (named_top && !Ranking::holds_one_of(cands[i], payment_names(), true)) continue;
    // So does a word of calling off: the rest names what is called off.
    if (cancel_top && !Ranking::holds_one_of(cands[i], cancelling, true)) continue;
    ranking.words_like_matched(scorer, cands[i], liked);
    // A word another rule meets only through likeness ("accept" and "receipt",
    // "take" and "tikka") does not hold back a first candidate that shares its
    // words; a word the other rule really has does.
    for (std::size_t j = 0; j < liked.size() && !others_extra; ++j)
      others_extra =
          liked[j] && !top_words[j] &&
          (!top_shares || !ascii_raw || shares_word(ranking, scorer, cands[i], words[j].word.text));
  }
  // Both level on score and keyword hit, the first is ahead when the message
  // holds its whole question and only part of the other's ("Cash", "Delivery /
  // service areas"), or met its keyword as written and the other only bent;
  // without keywords a tie is still asked about.
  const bool ahead =
      holds_top || complaint_top || cancel_top || named_top || wished ||
      top.score > cands[1].score ||
      (top.score == cands[1].score &&
       (top.kw_words > cands[1].kw_words ||
        (top.kw && top.kw_words == cands[1].kw_words &&
         ((top.cover >= 0.99 && cands[1].cover < 0.99) || (!top.bent && cands[1].bent)))));
  // A rule that meets two words or more and scores twice any other (the menu
  // holding it aside) wins as clearly as a whole question does ("ऑर्डर कैसे
  // करें" and "ऑर्डर / बुकिंग कैसे करें").
  bool leads = top.set_size >= 2;
  for (std::size_t i = 1; i < cands.size() && leads; ++i)
    if (top_parent.empty() || field_view(*cands[i].faq, "id", scratch) != top_parent)
      leads = top.score >= 2 * cands[i].score;
  if (top_shares && !menu_guess && (top.cover >= 0.99 || top.kw || leads) && !others_extra && ahead)
    return open_rule(*top.faq);
  Understanding u = answer("ask");
  for (std::size_t i = 0; i < cands.size() && i < 5; ++i) u.options.push_back(*cands[i].faq);
  return u;
}

}  // namespace

}  // namespace qv
