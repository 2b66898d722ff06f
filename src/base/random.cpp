#include "base/random.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace qv {

namespace {
// Worker threads (a chat reply being stored, a download) may still draw random
// bytes or hash while the process exits; OpenSSL's own exit handler would free its
// locks under them. Taken at load time so that it comes before any other use, in
// every program and test that links the core.
[[maybe_unused]] const int g_openssl_without_atexit =
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}  // namespace

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  // The kernel's generator first: a third of the time OpenSSL's takes for the few
  // bytes of an id, which every queued message draws. OpenSSL's when it is missing.
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::getrandom(out.data() + got, n - got, 0);
    if (r > 0)
      got += static_cast<std::size_t>(r);
    else if (r == 0 || errno != EINTR)
      break;
  }
  if (got < n && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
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
