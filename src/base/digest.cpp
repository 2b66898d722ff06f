/*
 * Wraps OpenSSL's SHA-256 and PBKDF2 and writes their raw bytes as text through hex_encode().
 * OpenSSL failures become std::runtime_error, so no partial digest is returned. Hashing works in
 * one call or piece by piece through Sha256, which owns its context. The one piece of shared state
 * is an atomic count of derivations.
 */
#include "base/digest.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <atomic>
#include <climits>
#include <stdexcept>

#include "base/base64.hpp"

namespace qv {

namespace {
std::atomic<std::uint64_t> g_derivations{0};

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string hex_encode(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The bytes are read as unsigned: a negative char would give an index outside `digits`.
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string hex_decode(std::string_view hex) {
  if (hex.size() % 2) throw std::invalid_argument("hexadecimal text of odd length");
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) throw std::invalid_argument("not hexadecimal text");
    // "4A" gives 4 * 16 + 10 = 74, the byte 'J'.
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::string sha256_hex(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hex_encode(std::string_view(reinterpret_cast<const char*>(md), len));
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is released here;
    // freeing null does nothing.
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
    throw std::runtime_error("SHA-256 failed");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::update(std::string_view piece) {
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), piece.data(), piece.size()) != 1)
    throw std::runtime_error("SHA-256 failed");
}

// Finishes the context, so call it once, after the last update().
std::string Sha256::hex_final() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), md, &len) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hex_encode(std::string_view(reinterpret_cast<const char*>(md), len));
}

std::string pbkdf2_sha256_hex(std::string_view password, std::string_view salt,
                              std::int64_t iterations) {
  // Checked before the count is narrowed to OpenSSL's int.
  if (iterations <= 0 || iterations > INT_MAX)
    throw std::runtime_error("iteration count out of range");
  unsigned char key[32];
  // Counted before the work, so a derivation that fails in OpenSSL counts too, but a rejected
  // iteration count does not.
  g_derivations.fetch_add(1, std::memory_order_relaxed);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                        sizeof key, key) != 1)
    throw std::runtime_error("password derivation failed");
  return hex_encode(std::string_view(reinterpret_cast<const char*>(key), sizeof key));
}

std::uint64_t pbkdf2_derivations() { return g_derivations.load(std::memory_order_relaxed); }

bool equal_constant_time(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp takes one length for both sides, so texts of different lengths are answered here
  // at once.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64url(std::string_view data) {
  // For example, "+/8=" loses its padding and becomes "-_8".
  std::string s = encode_base64(data);
  while (!s.empty() && s.back() == '=') s.pop_back();
  for (char& c : s) {
    if (c == '+')
      c = '-';
    else if (c == '/')
      c = '_';
  }
  return s;
}

}  // namespace qv
