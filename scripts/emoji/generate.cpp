// Writes src/text/emoji_data.cpp from entries.txt: each entry's name is its
// own name when the list gives one, else ICU's Unicode character name in title
// case (joined pairs: both names with " + "). Run through scripts/emoji/generate.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<UChar32> code_points(const std::string& s) {
  std::vector<UChar32> out;
  int32_t i = 0, n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    if (c < 0) throw std::runtime_error("bad UTF-8 in " + s);
    out.push_back(c);
  }
  return out;
}

// Every word capitalised, also after a hyphen: "Tear-Off Calendar".
std::string title_case(const std::string& upper) {
  std::string out;
  bool start = true;
  for (char ch : upper) {
    out += start ? ch : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    start = ch == ' ' || ch == '-';
  }
  return out;
}

std::string unicode_name(UChar32 c) {
  char buf[256];
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = u_charName(c, U_UNICODE_CHAR_NAME, buf, sizeof buf, &err);
  if (U_FAILURE(err) || len == 0) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", c);
    throw std::runtime_error(std::string("no Unicode name for ") + hex);
  }
  return title_case(std::string(buf, len));
}

std::string entry_name(const std::string& emoji) {
  std::string name;
  for (UChar32 c : code_points(emoji)) {
    if (c == 0x200D || c == 0xFE0F) continue;
    if (!name.empty()) name += " + ";
    name += unicode_name(c);
  }
  return name;
}

// Compact JSON string with every non-ASCII character as \u escapes (surrogate
// pairs above U+FFFF), so the table is plain ASCII.
std::string json_string(const std::string& s) {
  std::string out = "\"";
  char buf[16];
  for (UChar32 c : code_points(s)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c > 0xFFFF) {
      std::snprintf(buf, sizeof buf, "\\u%04x\\u%04x", U16_LEAD(c), U16_TRAIL(c));
      out += buf;
    } else {
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: generate entries.txt emoji_data.cpp\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    std::string json = "[", keys, line;
    bool first_cat = true, first_entry = true;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      auto tab = line.find('\t');
      std::string head = line.substr(0, tab);
      std::string rest = tab == std::string::npos ? "" : line.substr(tab + 1);
      if (head[0] == '@') {
        if (!first_cat) json += "]]";
        json += first_cat ? "[" : ",[";
        json += json_string(head.substr(1)) + ",[";
        keys += (first_cat ? "" : ", ") + std::string("\"") + rest + "\"";
        first_cat = false;
        first_entry = true;
        continue;
      }
      json += first_entry ? "[" : ",[";
      json += json_string(head) + "," + json_string(rest.empty() ? entry_name(head) : rest) + "]";
      first_entry = false;
    }
    json += "]]]";
    std::ofstream out(argv[2]);
    out << "// Made by scripts/emoji/generate from scripts/emoji/entries.txt: do not edit.\n"
        << "#include \"text/emoji.hpp\"\n\nnamespace qv {\n\n"
        << "const std::string_view EMOJI_DATA_JSON = R\"qv(" << json << ")qv\";\n\n"
        << "const std::vector<std::string> EMOJI_CAT_KEYS = {" << keys << "};\n\n"
        << "}  // namespace qv\n";
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
