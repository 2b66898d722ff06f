#pragma once
// The text model of the offline rule chooser: its own normalisation into Latin
// lower-case words, content words, business concepts, consonant skeletons and word
// likeness. Separate tables and thresholds from the menu matcher; only the
// similarity ratio is shared. Pure functions over tables built once.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/matching.hpp"

namespace qv::offline {

// One row of a letter table: the character and its Latin text ("" deletes it,
// " " makes it a word break).
struct TranslitRow {
  char32_t code;
  std::string_view latin;
};
extern const std::array<TranslitRow, 79> UR_MAP;  // Urdu / Arabic script
extern const std::array<TranslitRow, 70> HI_MAP;  // Devanagari

// The 12 business concepts, in this order; a concept set is a bit mask over them.
struct Concept {
  std::string_view id;
  std::string_view synonyms;  // separated by single spaces
};
extern const std::array<Concept, 12> CONCEPTS;
using ConceptSet = std::uint16_t;
// The bit of a concept identifier (0 for an unknown one).
ConceptSet concept_bit(std::string_view id);
// The identifiers of a set, in table order.
std::vector<std::string> concept_names(ConceptSet set);

// The stop words as stored (Latin, then Urdu and Devanagari).
extern const std::array<std::string_view, 131> STOP_LATIN;
extern const std::array<std::string_view, 46> STOP_SCRIPT;
// Whether a normalised word is one of the normalised stop words.
bool is_stop(std::string_view word);

// Words that always mean a complaint, and their normalised skeletons.
extern const std::array<std::string_view, 9> STRONG_COMPLAINT;
bool is_strong_complaint(std::string_view token);

// Lower-cased, Urdu and Devanagari folded to Latin, punctuation to blanks, runs of
// three or more equal characters cut to two, blanks collapsed and trimmed.
std::string norm_text(std::string_view text);
// The consonant skeleton of a normalised word (may be empty).
std::string skeleton(std::string_view word);
// The same into a caller-owned buffer (overwritten), for hot loops.
void norm_text_into(std::string_view text, std::string& out);
// The words of norm_text(text) (split at its blanks) as views into `buf`; both are
// overwritten.
void norm_split_into(std::string_view text, std::string& buf, std::vector<std::string_view>& out);
// The content words of a text, in order, repeats kept.
std::vector<std::string> tokens(std::string_view text);
// The same as views into `buf` (both overwritten).
void tokens_into(std::string_view text, std::string& buf, std::vector<std::string_view>& out);
// The concepts a normalised word stands for, by its own form or its skeleton.
ConceptSet concepts_of(std::string_view word);
// How alike two normalised words are: 1.0, 0.9, 0.85, 0.8 or 0.0. The first word
// is taken first in the similarity ratio.
double word_match(std::string_view a, std::string_view b);

// A word prepared once for many comparisons (what word_match and the chooser use).
struct Token {
  RatioText word;
  RatioText skel;
  bool digits = false;  // only digit characters
  ConceptSet concepts = 0;
};
Token make_token(std::string_view text);
double word_match(const Token& a, const Token& b);
// word_match(a, b) and word_match(b, a) at once, sharing what does not depend on
// the order.
std::pair<double, double> word_match_both(const Token& a, const Token& b);

}  // namespace qv::offline
