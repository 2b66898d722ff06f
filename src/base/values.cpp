#include "base/values.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/unicode.hpp"

namespace qv {

namespace {

// Wide enough that any value past the int64 range still compares right; text
// digits saturate here instead of overflowing.
using Wide = __int128;
constexpr Wide kWideLimit = static_cast<Wide>(1) << 100;

bool parse_int_text(std::string_view text, Wide& out) {
  std::string t = trim(text);
  std::size_t pos = 0;
  bool neg = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    neg = t[0] == '-';
    pos = 1;
  }
  Wide acc = 0;
  bool any = false;
  bool after_underscore = false;
  while (pos < t.size()) {
    if (t[pos] == '_') {
      if (!any || after_underscore) return false;
      after_underscore = true;
      ++pos;
      continue;
    }
    int dv = digit_value(next_code_point(t, pos));
    if (dv < 0) return false;
    if (acc < kWideLimit) acc = acc * 10 + dv;
    any = true;
    after_underscore = false;
  }
  if (!any || after_underscore) return false;
  out = neg ? -acc : acc;
  return true;
}

}  // namespace

std::string text_of(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "";
    case Json::value_t::string:
      return v.get_ref<const std::string&>();
    case Json::value_t::boolean:
      return v.get<bool>() ? "True" : "False";
    case Json::value_t::number_integer:
      return std::to_string(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(v.get<std::uint64_t>());
    case Json::value_t::number_float:
      return float_text(v.get<double>());
    default:
      return to_json_text(v, -1);
  }
}

bool set_if_moved(Json& obj, std::string_view key, Json v) {
  if (obj.is_object()) {
    const auto& map = std::as_const(obj).get_ref<const Json::object_t&>();
    if (auto it = map.find(key); it != map.end() && same_json(it->second, v)) return false;
  }
  obj[std::string(key)] = std::move(v);
  return true;
}

bool same_json(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::object: {
      const auto& x = a.get_ref<const Json::object_t&>().entries();
      const auto& y = b.get_ref<const Json::object_t&>().entries();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].first != y[i].first || !same_json(x[i].second, y[i].second)) return false;
      return true;
    }
    case Json::value_t::array: {
      const auto& x = a.get_ref<const Json::array_t&>();
      const auto& y = b.get_ref<const Json::array_t&>();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!same_json(x[i], y[i])) return false;
      return true;
    }
    case Json::value_t::string:
      return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case Json::value_t::boolean:
      return a.get<bool>() == b.get<bool>();
    case Json::value_t::number_integer:
      return a.get<std::int64_t>() == b.get<std::int64_t>();
    case Json::value_t::number_unsigned:
      return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    case Json::value_t::number_float: {
      const double x = a.get<double>(), y = b.get<double>();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Json::value_t::binary:
      return a.get_binary() == b.get_binary();
    default:
      return true;  // null, discarded
  }
}

bool text_is(const Json& v, std::string_view want) {
  return v.is_string() ? v.get_ref<const std::string&>() == want : text_of(v) == want;
}

std::string text_or_empty(const Json& v) { return truthy(v) ? text_of(v) : std::string(); }

const Json& member_or_null(const Json& obj, std::string_view key) {
  static const Json null_value;
  if (!obj.is_object()) return null_value;
  // Through the map's own const lookup: nlohmann's const find walks with the map's
  // writing iterator, which would note the entry as reached for writing.
  const auto& map = obj.get_ref<const Json::object_t&>();
  auto it = map.find(key);
  return it == map.end() ? null_value : it->second;
}

bool truthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return false;
    case Json::value_t::boolean:
      return v.get<bool>();
    case Json::value_t::number_integer:
      return v.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned:
      return v.get<std::uint64_t>() != 0;
    case Json::value_t::number_float:
      return v.get<double>() != 0.0;
    case Json::value_t::string:
      return !v.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
    case Json::value_t::binary:
      return !v.empty();
  }
  return true;
}

std::string trim(std::string_view s) { return trim_unicode(s); }

std::string trimmed_text(const Json& v, std::size_t max_chars) {
  std::string t = trim(text_or_empty(v));
  return max_chars == std::string::npos ? t : cut_chars(t, max_chars);
}

std::int64_t clamp_int(const Json& v, std::int64_t def, std::int64_t lo, std::int64_t hi) {
  Wide n = 0;
  switch (v.type()) {
    case Json::value_t::boolean:
      n = v.get<bool>() ? 1 : 0;
      break;
    case Json::value_t::number_integer:
      n = v.get<std::int64_t>();
      break;
    case Json::value_t::number_unsigned:
      n = v.get<std::uint64_t>();
      break;
    case Json::value_t::number_float: {
      double d = v.get<double>();
      if (!std::isfinite(d)) return def;
      d = std::trunc(d);
      if (d >= 1e30)
        n = kWideLimit;
      else if (d <= -1e30)
        n = -kWideLimit;
      else
        n = static_cast<Wide>(d);
      break;
    }
    case Json::value_t::string:
      if (!parse_int_text(v.get_ref<const std::string&>(), n)) return def;
      break;
    default:
      return def;
  }
  if (n > hi) n = hi;
  if (n < lo) n = lo;
  return static_cast<std::int64_t>(n);
}

}  // namespace qv
