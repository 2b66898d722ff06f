#include "core/random.hpp"

#include <openssl/rand.h>

#include <stdexcept>

namespace qv {

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  if (n && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error("the random source failed");
  return out;
}

std::string random_hex(std::size_t bytes) {
  static const char* hex = "0123456789abcdef";
  std::string raw = random_bytes(bytes), out;
  out.reserve(bytes * 2);
  for (unsigned char b : raw) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::uint32_t random_below(std::uint32_t bound) {
  if (bound == 0) throw std::invalid_argument("random_below needs a positive bound");
  const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
  for (;;) {
    std::string raw = random_bytes(4);
    std::uint32_t v = 0;
    for (unsigned char b : raw) v = (v << 8) | b;
    if (v < limit) return v % bound;
  }
}

}  // namespace qv
