#pragma once
// Values from the operating system's cryptographic random source. Each throws
// std::runtime_error when the source fails; none falls back to a weaker one.
#include <cstdint>
#include <string>

namespace qv {

std::string random_bytes(std::size_t n);
// `bytes` random bytes as 2*bytes lower-case hexadecimal characters.
std::string random_hex(std::size_t bytes);
// Uniform in [0, bound) (rejection sampling, no modulo bias); bound > 0.
std::uint32_t random_below(std::uint32_t bound);

}  // namespace qv
