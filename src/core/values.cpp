#include "core/values.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace qv {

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
    case Json::value_t::number_float: {
      double d = v.get<double>();
      if (std::isnan(d)) return "nan";
      if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
      char buf[64];
      for (int prec = 1; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, d);
        if (std::strtod(buf, nullptr) == d) break;
      }
      std::string s = buf;
      if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
      return s;
    }
    default:
      return v.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

bool truthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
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
      return !v.empty();
    default:
      return true;
  }
}

std::string trim(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

std::int64_t clamp_int(const Json& v, std::int64_t def, std::int64_t lo, std::int64_t hi) {
  std::optional<double> num;
  if (v.is_boolean()) num = v.get<bool>() ? 1 : 0;
  else if (v.is_number_integer()) num = static_cast<double>(v.get<std::int64_t>());
  else if (v.is_number_unsigned()) num = static_cast<double>(v.get<std::uint64_t>());
  else if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d)) return def;
    num = std::trunc(d);
  } else if (v.is_string()) {
    std::string t = trim(v.get_ref<const std::string&>());
    if (t.empty()) return def;
    size_t i = 0;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') {
      neg = t[0] == '-';
      i = 1;
    }
    if (i >= t.size()) return def;
    double acc = 0;
    for (; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9') return def;
      acc = acc * 10 + (t[i] - '0');
    }
    num = neg ? -acc : acc;
  }
  if (!num) return def;
  double d = *num;
  if (d < static_cast<double>(lo)) return lo;
  if (d > static_cast<double>(hi)) return hi;
  return static_cast<std::int64_t>(d);
}

}  // namespace qv
