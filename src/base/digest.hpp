#pragma once
// Digests and password derivation over OpenSSL, with their hexadecimal forms.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Lower-case hexadecimal form of bytes.
std::string hex_encode(std::string_view bytes);
// The bytes that hexadecimal text spells (either letter case). Throws
// std::invalid_argument for an odd length or a character that is not hex.
std::string hex_decode(std::string_view hex);

// SHA-256 of `data` as 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view data);

// SHA-256 fed piece by piece (a download hashed while it is written).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view piece);
  // The digest of everything fed, as 64 lower-case hexadecimal characters.
  std::string hex_final();

 private:
  void* ctx_;
};

// PBKDF2-HMAC-SHA256 of `password` with `salt` (bytes) and `iterations`, as
// 64 lower-case hexadecimal characters. Throws std::runtime_error when the
// count is not positive or the derivation fails.
std::string pbkdf2_sha256_hex(std::string_view password, std::string_view salt,
                              std::int64_t iterations);

// Derivations made by this process (tests count them).
std::uint64_t pbkdf2_derivations();

// Equal texts, compared in time that does not depend on where they differ.
bool equal_constant_time(std::string_view a, std::string_view b);

// URL- and file-name-safe Base64 without padding (tokens, file names).
std::string base64url(std::string_view data);

}  // namespace qv
