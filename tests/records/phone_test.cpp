#include "records/phone.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {
namespace {

TEST(NormalizePhone, FormsOfOneNumber) {
  struct Case {
    const char* typed;
    const char* cc;
    std::optional<std::string> want;
  } cases[] = {
      {"+923001234567", "92", "923001234567"},
      {"+92 300 123 4567", "92", "923001234567"},
      {"+92-300-123-4567", "92", "923001234567"},
      {"+92 (300) 123.4567", "92", "923001234567"},
      {"  03001234567 ", "92", "923001234567"},
      {"00923001234567", "92", "923001234567"},
      {"03001234567", "", "03001234567"},          // no default code: leading 0 kept
      {"3001234567", "", "3001234567"},            // no default code: taken as international
      {"+03001234567", "92", "03001234567"},       // a plus sign is never changed
      {"1234567890", "", "1234567890"},            // exactly 10
      {"123456789012345", "", "123456789012345"},  // exactly 15
      {"123456789", "", std::nullopt},
      {"1234567890123456", "", std::nullopt},
      {"0300123456a", "92", std::nullopt},
      {"O3001234567", "92", std::nullopt},  // a letter O, not a zero
      {"0300/1234567", "92", std::nullopt},
      {"0300_1234567", "92", std::nullopt},
      {"", "92", std::nullopt},
      {"   ", "92", std::nullopt},
      {"+", "92", std::nullopt},
      // Digits of other scripts come out as ASCII, ready for a WhatsApp id.
      {"۰۳۰۰۱۲۳۴۵۶۷", "92", "923001234567"},
      {"+٩٢٣٠٠١٢٣٤٥٦٧", "92", "923001234567"},
      {"०३००१२३४५६७", "91", "913001234567"},
      {"0300\xff"
       "1234567",
       "92", std::nullopt},                         // broken UTF-8 is refused
      {"0300\u00a01234567", "92", "923001234567"},  // a no-break space is a blank
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_phone(c.typed, c.cc), c.want) << c.typed;
}

// A national number typed without its 0 belongs to the default country; digits
// that already read as a valid international number stay as they are.
TEST(NormalizePhone, NationalNumberWithoutItsZero) {
  struct Case {
    const char* typed;
    const char* cc;
    std::optional<std::string> want;
  } cases[] = {
      // Pakistan
      {"3001234567", "92", "923001234567"},
      {"300 1234567", "92", "923001234567"},
      {"300-123-4567", "92", "923001234567"},
      {"(300) 123 4567", "92", "923001234567"},
      {"۳۰۰۱۲۳۴۵۶۷", "92", "923001234567"},
      {"0300 1234567", "92", "923001234567"},
      {"923001234567", "92", "923001234567"},
      {"0092 300 1234567", "92", "923001234567"},
      {"+92 300 1234567", "92", "923001234567"},
      // India: mobiles are written 5 + 5
      {"98765 43210", "91", "919876543210"},
      {"098765-43210", "91", "919876543210"},
      {"९८७६५ ४३२१०", "91", "919876543210"},
      {"+91 98765 43210", "91", "919876543210"},
      {"919876543210", "91", "919876543210"},
      // The Gulf: nine or eight national digits, refused before
      {"50 123 4567", "971", "971501234567"},
      {"050 123 4567", "971", "971501234567"},
      {"٥٠١٢٣٤٥٦٧", "971", "971501234567"},
      {"4 234 5678", "971", "97142345678"},
      {"00971 50 123 4567", "971", "971501234567"},
      {"501234567", "966", "966501234567"},
      {"3312 3456", "974", "97433123456"},
      {"5001 2345", "965", "96550012345"},
      // The UK
      {"7911 123456", "44", "447911123456"},
      {"07911 123456", "44", "447911123456"},
      {"(20) 7946 0958", "44", "442079460958"},
      {"+44 7911 123456", "44", "447911123456"},
      {"447911123456", "44", "447911123456"},
      // Everything else as before
      {"12025550123", "92", "12025550123"},  // a valid number abroad
      {"1234567890", "92", "1234567890"},    // no number of the country
      {"501234567", "", std::nullopt},       // no default code: too short
      {"300123", "92", std::nullopt},
      {"7911 123456", "92", "7911123456"},  // no Pakistani number: as before
  };
  for (const auto& c : cases)
    EXPECT_EQ(normalize_phone(c.typed, c.cc), c.want) << c.typed << " with " << c.cc;
}

// Each class of typed number that once saved a contact of another country. The
// shop's own country comes first; a trunk 0 written after a country code goes.
TEST(NormalizePhone, TheShopsOwnCountryFirst) {
  struct Case {
    const char* typed;
    const char* cc;
    std::optional<std::string> want;
  } classes[] = {
      // Pakistani 032x mobiles without the 0 (they also read as Belgian numbers)
      {"3211234567", "92", "923211234567"},
      {"325 1234567", "92", "923251234567"},
      {"328-123-4567", "92", "923281234567"},
      {"۳۲۷۱۲۳۴۵۶۷", "92", "923271234567"},
      // Indian 95x/96x mobiles without the 0 (Myanmar, Lebanon, the Maldives)
      {"95123 45678", "91", "919512345678"},
      {"96131 23456", "91", "919613123456"},
      {"9607771234", "91", "919607771234"},
      {"9609123456", "91", "919609123456"},
      // US numbers without +1 whose digits read as another country's
      {"(201) 555-0123", "1", "12015550123"},
      {"646 555 0123", "1", "16465550123"},
      {"469.234.5678", "1", "14692345678"},
      {"202 555 0123", "1", "12025550123"},
      // A trunk 0 written after the country code
      {"+92 0300 1234567", "92", "923001234567"},
      {"+92 (0) 321 1234567", "", "923211234567"},
      {"0092 0300 1234567", "92", "923001234567"},
      {"92 0300 1234567", "92", "923001234567"},
      {"+44 (0)20 7946 0958", "92", "442079460958"},
      {"+44 (0) 7911 123456", "", "447911123456"},
      {"+971 (0) 50 123 4567", "92", "971501234567"},
      {"00971 050 123 4567", "971", "971501234567"},
      {"+91 098765 43210", "92", "919876543210"},
      {"+39 06 1234 5678", "92", "390612345678"},     // Italy's 0 belongs to the number
      {"+92 00300 1234567", "92", "92003001234567"},  // two zeros are no trunk 0
      // Already with the default code: kept
      {"923001234567", "92", "923001234567"},
      {"923211234567", "92", "923211234567"},
      {"919612345678", "91", "919612345678"},
      {"12015550123", "1", "12015550123"},
      {"971501234567", "971", "971501234567"},
      // Truly foreign with "+" or "00": kept, whatever the default
      {"+32 470 12 34 56", "92", "32470123456"},
      {"+1 201 555 0123", "92", "12015550123"},
      {"+961 3 123 456", "91", "9613123456"},
      {"0044 7911 123456", "92", "447911123456"},
      {"447911123456", "92", "447911123456"},
      // A default code given with its "+" or "00", or in other digits, reads the same
      {"3211234567", "+92", "923211234567"},
      {"3211234567", "0092", "923211234567"},
      {"03001234567", "۹۲", "923001234567"},
      {"3211234567", " ٩٢ ", "923211234567"},
      // Garbage
      {"+92 0300 12345x7", "92", std::nullopt},
      {"321 1234567 ext 2", "92", std::nullopt},
      {"+92 0", "92", std::nullopt},
      {"0", "92", std::nullopt},
      {"321123", "92", std::nullopt},
      {"3211234567", "abc", "3211234567"},  // no usable default: taken as international
  };
  for (const auto& c : classes)
    EXPECT_EQ(normalize_phone(c.typed, c.cc), c.want) << c.typed << " with " << c.cc;
}

}  // namespace
}  // namespace qv
