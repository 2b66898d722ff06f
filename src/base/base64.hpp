#pragma once
// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding, no line breaks), the
// one encoder and strict decoder of the program.
#include <optional>
#include <string>
#include <string_view>

namespace qv {

std::string encode_base64(std::string_view bytes);

// Nothing when the text is not strict standard Base64 (other characters, blanks,
// a length that is not a multiple of 4, misplaced padding).
std::optional<std::string> decode_base64_strict(std::string_view text);

}  // namespace qv
