#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

// The headless entry: a command word goes to the command line, otherwise the
// server runs until SIGTERM/SIGINT. Returns the process exit code.
int server_main(const std::vector<std::string>& args);

}  // namespace qv
