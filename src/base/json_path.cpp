#include "base/json_path.hpp"

#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"

namespace qv {

const Json* resolve_json_path(const Json& data, std::string_view path) {
  const Json* cur = &data;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t dot = path.find('.', pos);
    if (dot == std::string_view::npos) dot = path.size();
    std::string_view part = path.substr(pos, dot - pos);
    pos = dot + 1;
    if (part.empty()) continue;
    if (cur->is_array()) {
      auto idx = parse_whole_number(part);
      if (!idx) return nullptr;
      auto n = static_cast<std::int64_t>(cur->size());
      std::int64_t i = *idx < 0 ? *idx + n : *idx;
      if (i < 0 || i >= n) return nullptr;
      cur = &(*cur)[static_cast<std::size_t>(i)];
    } else if (cur->is_object()) {
      auto it = cur->find(std::string(part));
      if (it == cur->end()) return nullptr;
      cur = &*it;
    } else {
      return nullptr;
    }
  }
  return cur->is_null() ? nullptr : cur;
}

std::optional<std::string> format_api_value(const Json* val) {
  if (!val) return std::nullopt;
  return format_api_value(*val);
}

std::optional<std::string> format_api_value(const Json& val) {
  constexpr std::size_t kMaxChars = 1500;
  if (val.is_null()) return std::nullopt;
  std::string text = val.is_structured() ? val.dump(1, ' ', false, Json::error_handler_t::replace)
                                         : sanitize_utf8(text_of(val));
  return cut_chars(text, kMaxChars);
}

}  // namespace qv
