#pragma once
// The answer words of the order questions and the cart phrases, compared with
// the trimmed, lower-cased message by exact membership. (The navigation words
// EXIT_WORDS and BACK_WORDS live with the language matching.)
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

inline constexpr std::array<std::string_view, 22> YES_WORDS{
    "yes",     "y",     "haan", "han",       "ha", "haa", "ji", "jee", "g",  "ok",  "okay",
    "confirm", "theek", "thik", "theek hai", "#y", "ہاں", "جی", "हाँ",  "हां", "نعم", "ايوه"};
inline constexpr std::array<std::string_view, 11> NO_WORDS{
    "no", "n", "nahi", "nahin", "nhi", "na", "cancel", "#n", "نہیں", "नहीं", "لا"};
inline constexpr std::array<std::string_view, 7> SKIP_WORDS{"skip", "-",         "nahi", "nhi",
                                                            "no",   "kuch nahi", "#s"};
// Cart phrase -> the cart token it stands for.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 19> CART_WORDS{{
    {"hatao", "#d"},       {"hata do", "#d"},      {"item hatao", "#d"},    {"remove", "#d"},
    {"remove item", "#d"}, {"delete", "#d"},       {"delete item", "#d"},   {"nikalo", "#d"},
    {"nikal do", "#d"},    {"confirm", "#k"},      {"confirm order", "#k"}, {"order confirm", "#k"},
    {"checkout", "#k"},    {"order book", "#k"},   {"book order", "#k"},    {"done", "#k"},
    {"cancel", "#x"},      {"cancel order", "#x"}, {"order cancel", "#x"},
}};

// The token of a cart phrase, or nullopt.
std::optional<std::string_view> cart_word_token(std::string_view phrase);

template <class List>
bool word_in(const List& list, std::string_view w) {
  for (const auto& x : list)
    if (std::string_view(x) == w) return true;
  return false;
}

// Every run of white space as one blank, trimmed ("Confirm   Order " -> "Confirm Order").
std::string fold_spaces(std::string_view s);

}  // namespace qv
