#include "core/json_text.hpp"

namespace qv {

std::string dump_spaced(const Json& v, bool ensure_ascii) {
  std::string text = v.dump(-1, ' ', ensure_ascii, Json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  bool in_str = false, esc = false;
  for (char c : text) {
    out += c;
    if (in_str) {
      if (esc) esc = false;
      else if (c == '\\') esc = true;
      else if (c == '"') in_str = false;
    } else if (c == '"') {
      in_str = true;
    } else if (c == ',' || c == ':') {
      out += ' ';
    }
  }
  return out;
}

}  // namespace qv
