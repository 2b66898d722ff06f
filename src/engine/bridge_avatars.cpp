// Customers' WhatsApp profile pictures, one file per phone number in the
// account's "avatars" folder: <name>.jpg, <name>.png, or an empty <name>.none
// when the engine's latest answer had no usable picture.
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "accounts/account.hpp"
#include "base/base64.hpp"
#include "base/digest.hpp"
#include "base/fileio.hpp"
#include "base/values.hpp"
#include "engine/bridge.hpp"
#include "engine/bridge_internal.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

bool starts_with_bytes(std::string_view data, std::string_view magic) {
  return data.substr(0, magic.size()) == magic;
}

}  // namespace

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
