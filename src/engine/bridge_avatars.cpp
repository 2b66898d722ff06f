// Customers' WhatsApp profile pictures, one file per phone number in the
// account's "avatars" folder: <name>.jpg, <name>.png, or an empty <name>.none
// when the engine's latest answer had no usable picture.
#include <openssl/evp.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "accounts/account.hpp"
#include "core/digest.hpp"
#include "core/fileio.hpp"
#include "core/values.hpp"
#include "engine/bridge.hpp"
#include "engine/bridge_internal.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

int base64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool starts_with_bytes(std::string_view data, std::string_view magic) {
  return data.substr(0, magic.size()) == magic;
}

}  // namespace

std::optional<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < text.size() - pad; ++i) {
    int v = base64_value(static_cast<unsigned char>(text[i]));
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::string avatar_path(std::string_view phone) {
  std::string digits;
  for (char c : phone)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.empty()) return {};
  return (current_full_account().dir / "avatars" / sha256_hex(digits).substr(0, 32)).string();
}

void store_avatar(const Json& body) {
  std::string number = text_or_empty(bridge_detail::field(body, "jid"));
  number = number.substr(0, number.find('@'));
  const std::string p = avatar_path(number);
  if (p.empty()) return;
  create_private_dirs(fs::path(p).parent_path());

  std::string bytes =
      decode_base64_strict(text_or_empty(bridge_detail::field(body, "data"))).value_or("");
  for (const char* ext : {".jpg", ".png", ".none"}) {
    std::error_code ec;
    fs::remove(p + ext, ec);  // one that cannot go is left; the next is still tried
  }
  std::string ext = ".none";
  if (starts_with_bytes(bytes, "\xFF\xD8\xFF"))
    ext = ".jpg";
  else if (starts_with_bytes(bytes, std::string_view("\x89PNG\r\n\x1A\n", 8)))
    ext = ".png";
  if (ext == ".none" || bytes.size() > AVATAR_MAX_BYTES) {
    bytes.clear();
    ext = ".none";
  }
  // Through a temporary file: the website never serves half a picture, and a link
  // planted under the picture's name is replaced, not followed.
  write_file_atomic(p + ext, bytes, 0644);
}

}  // namespace qv
