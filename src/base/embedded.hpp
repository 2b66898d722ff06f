#pragma once
// Files compiled into the program at build time (see cmake/QvEmbed.cmake).
#include <span>
#include <string_view>

namespace qv {

struct EmbeddedFile {
  std::string_view name;
  std::string_view data;
};

}  // namespace qv
