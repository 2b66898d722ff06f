#include "base/whole_number.hpp"

#include <cmath>
#include <limits>

#include "base/unicode.hpp"

namespace qv {

std::optional<std::int64_t> parse_whole_number(std::string_view text) {
  std::string t = ascii_digits(trim_unicode(text));
  std::size_t i = 0;
  bool neg = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    neg = t[0] == '-';
    i = 1;
  }
  if (i >= t.size()) return std::nullopt;
  // Accumulate negatively so the most negative value fits too.
  std::int64_t acc = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    int d = t[i] - '0';
    if (acc < (kMin + d) / 10) return std::nullopt;
    acc = acc * 10 - d;
  }
  if (!neg) {
    if (acc == kMin) return std::nullopt;
    return -acc;
  }
  return acc;
}

std::optional<std::int64_t> whole_number(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean:
      return v.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
      return v.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float: {
      double d = std::trunc(v.get<double>());
      // 2^63 is exactly representable; anything at or beyond it does not fit.
      if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return std::nullopt;
      return static_cast<std::int64_t>(d);
    }
    case Json::value_t::string:
      return parse_whole_number(v.get_ref<const std::string&>());
    default:
      return std::nullopt;
  }
}

std::int64_t stored_int(const Json& v) { return whole_number(v).value_or(0); }

}  // namespace qv
