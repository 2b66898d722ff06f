#include "server/server_cli.hpp"

#include <cstdio>

#include "core/paths.hpp"
#include "server/server_state.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {
void say(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}
}  // namespace

int server_cli(const std::string& word, const std::vector<std::string>& rest) {
  (void)rest;
  // The running service is looked for first, whatever the word: without one,
  // every word gets the same answer.
  if (local_base_address().empty()) {
    say(tr("cli_not_running"));
    return 2;
  }
  if (word == "stop" || word == "status" || word == "setup" || word == "online") {
    say(std::string(APP_NAME) + ": the command '" + word +
        "' needs the website, which this build does not have yet");
    return 2;
  }
  say(tr("cli_usage"));
  return 2;
}

}  // namespace qv
