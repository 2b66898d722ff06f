#pragma once
// The five interface languages and the one current language of the process.
#include <array>
#include <string>
#include <string_view>

namespace qv {

struct LangInfo {
  std::string_view code;
  std::string_view label;  // the same in every interface language
};

// Order of the language menu, the settings page and the admin panel's list.
inline constexpr std::array<LangInfo, 5> LANGS = {{
    {"en", "English"},
    {"ur", "اردو (Urdu)"},
    {"ro", "Roman Urdu"},
    {"hi", "हिन्दी (Hindi)"},
    {"ar", "العربية (Arabic)"},
}};

inline constexpr std::array<std::string_view, 5> LANG_CODES = {"en", "ur", "ro", "hi", "ar"};

// Column of a language in a text row (English, Roman Urdu, Urdu, Hindi, Arabic);
// -1 for a code that is not a language. The column order is not the order of LANGS.
int lang_col(std::string_view code);

// True for the codes of LANG_CODES. Codes from outside are checked with this first.
bool is_lang_code(std::string_view code);

// The current interface language (one for the whole process). Starts as "en".
// Readers get a copy; a change is seen whole by every thread, never half.
std::string current_lang();
// Stores the code as given; callers check it with is_lang_code first.
void set_current_lang(std::string_view code);

// Right-to-left layout: true exactly for "ur" and "ar". An empty code means the
// current language.
bool lang_rtl(std::string_view code = {});

}  // namespace qv
