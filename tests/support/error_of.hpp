#pragma once
// The text of the exception `fn` throws, or "no error".
#include <exception>
#include <functional>
#include <string>

namespace qvtest {

inline std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace qvtest
