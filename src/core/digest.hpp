#pragma once
// Digests and encodings of byte strings, on OpenSSL.
#include <string>
#include <string_view>

namespace qv {

// SHA-256 of `data` as 64 lower-case hexadecimal characters. Throws when the digest fails.
std::string sha256_hex(std::string_view data);
// URL- and file-name-safe Base64 without padding.
std::string base64url(std::string_view data);

}  // namespace qv
