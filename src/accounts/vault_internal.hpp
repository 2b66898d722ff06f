#pragma once
// Small pieces the store and the logins share.
#include <cmath>
#include <cstdint>

#include "base/clock.hpp"
#include "base/json.hpp"

namespace qv::vault_detail {

inline constexpr const char* kNotWritable = "user store not writable";

// Wall-clock epoch seconds with their fraction, from the injectable clock.
inline double now_seconds() {
  return static_cast<double>(clock_now().time_since_epoch().count()) / 1000.0;
}

// A stored time: 0 when missing or not a finite number.
inline double number_or_zero(const Json& v) {
  if (!v.is_number()) return 0.0;
  double d = v.get<double>();
  return std::isfinite(d) ? d : 0.0;
}

// The whole minutes a ban has left, as the messages count them (may be <= 0).
inline std::int64_t minutes_left(double locked_until, double now) {
  return static_cast<std::int64_t>(std::trunc((locked_until - now + 59) / 60));
}

}  // namespace qv::vault_detail
