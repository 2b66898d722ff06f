#include "server/server_cli.hpp"

#include <cstdio>

#include "core/paths.hpp"

namespace qv {

int server_cli(const std::string& word, const std::vector<std::string>& rest) {
  if (word == "setup" || word == "status" || word == "stop" || word == "online") {
    std::fprintf(stderr, "%s: the command '%s' needs the website, which this build does not have yet\n",
                 APP_NAME, word.c_str());
    return 2;
  }
  std::fprintf(stderr, "%s: unknown command '%s' (known: setup, status, stop, online)\n", APP_NAME,
               word.c_str());
  return 2;
}

}  // namespace qv
