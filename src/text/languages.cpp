/*
 * Maps language codes to text columns and keeps the current language in one string, which its
 * reader and writer reach under the same mutex.
 */
#include "text/languages.hpp"

#include <mutex>

namespace qv {

namespace {

std::mutex& lang_mutex() {
  static std::mutex m;
  return m;
}

std::string& lang_cell() {
  static std::string& lang = *new std::string("en");  // never destroyed: read at exit too
  return lang;
}

}  // namespace

int lang_col(std::string_view code) {
  if (code == "en") return 0;
  if (code == "ro") return 1;
  if (code == "ur") return 2;
  if (code == "hi") return 3;
  if (code == "ar") return 4;
  return -1;
}

bool is_lang_code(std::string_view code) { return lang_col(code) >= 0; }

std::string current_lang() {
  std::lock_guard lock(lang_mutex());
  return lang_cell();
}

void set_current_lang(std::string_view code) {
  std::lock_guard lock(lang_mutex());
  lang_cell().assign(code);
}

bool lang_rtl(std::string_view code) {
  // Holds the copy that `code` views when it came in empty, so it must live until the return.
  std::string cur;
  if (code.empty()) {
    cur = current_lang();
    code = cur;
  }
  return code == "ur" || code == "ar";
}

}  // namespace qv
