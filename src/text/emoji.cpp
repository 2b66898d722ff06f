#include "text/emoji.hpp"

#include "base/json.hpp"

namespace qv {

const std::vector<EmojiCategory>& EMOJI_DATA() {
  static const std::vector<EmojiCategory>& table = *new std::vector<EmojiCategory>([] {
    std::vector<EmojiCategory> out;
    for (const auto& cat : Json::parse(EMOJI_DATA_JSON)) {
      EmojiCategory c{cat.at(0).get<std::string>(), {}};
      for (const auto& e : cat.at(1))
        c.entries.push_back({e.at(0).get<std::string>(), e.at(1).get<std::string>()});
      out.push_back(std::move(c));
    }
    return out;
  }());  // never destroyed: detached workers may read it while the process exits
  return table;
}

}  // namespace qv
