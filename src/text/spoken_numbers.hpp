#pragma once
// Menu numbers written or spoken in words ("dusra", "option 2", "ایک", "नंबर 3")
// and the recognition hint given to the speech engine for voice notes.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace qv {

// Things numbered otherwise than a menu's items or a phone ("gali number 4",
// "order number", "رقم الحساب"): a number beside one names it.
inline constexpr std::array<std::string_view, 63> NUMBERED_THINGS{
    "order",  "booking", "tracking", "track",     "parcel", "house", "ghar",  "flat",   "gali",
    "street", "shop",    "dukan",    "block",     "sector", "room",  "table", "token",  "reference",
    "ref",    "invoice", "bill",     "account",   "آرڈر",   "گھر",   "گلی",   "بکنگ",   "ऑर्डर",
    "घर",     "गली",     "बुकिंग",     "الطلب",     "طلب",    "البيت", "الشقة", "الحساب", "الفاتورة",
    "الشارع", "جازکیش",  "jazzcash", "easypaisa", "upi",    "iban",  "galli", "makan",  "plot",
    "phase",  "gate",    "road",     "seat",      "مکان",   "فلیٹ",  "بلاک",  "سیکٹر",  "گیٹ",
    "دکان",   "کمرہ",    "मकान",     "फ्लैट",       "ब्लॉक",   "सेक्टर",  "गेट",    "दुकान",   "कमरा"};

// The spoken and written forms of one menu number, in stored order.
struct NumberForms {
  int number;
  std::vector<std::string_view> forms;
};
// Numbers 1 to 12: digits, English, Roman Urdu, Urdu, Hindi; cardinal and ordinal.
// Never destroyed: detached workers may read it while the process exits.
extern const std::array<NumberForms, 12>& NUMBER_WORDS;

// The number of a form exactly as stored (Urdu and Devanagari in their own
// script), else 0.
int num_lookup(std::string_view form);
// How many forms num_lookup knows.
std::size_t num_lookup_size();

// Words that announce a menu number ("option", "number", "wala", ...).
extern const std::array<std::string_view, 19> NUM_CUES;

// The menu number a message names, given the number of options on the menu, or
// nothing. One to three digits alone are returned whatever `count` is (0 too);
// any other reading must lie within 1..count.
std::optional<int> spoken_number(std::string_view text, int count);

// The speech engine's hint for voice notes: the navigation words and the first 40
// rule questions of the document (`faqs`), with the complaint words when the
// complaint box is on. At most 900 characters.
std::string voice_hint(const Json& d, bool complaints_on);

}  // namespace qv
