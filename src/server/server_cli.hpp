#pragma once
#include <string>
#include <vector>

namespace qv {

// The command line's commands (setup, status, stop, online). `rest` starts with
// the word itself. Returns the process exit code.
int server_cli(const std::string& word, const std::vector<std::string>& rest);

}  // namespace qv
