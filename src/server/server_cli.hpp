#pragma once
// The command line beside a running server: setup, status, stop and online. It
// never opens the service's data; it talks to the service's website on 127.0.0.1.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The command word and the arguments from it on (`args` starts with the word).
// Returns the exit status: 0 done, 1 refused or failed, 2 no service or unknown word.
int server_cli(const std::string& word, const std::vector<std::string>& args);

// A process started with a command word, or asking for help (-h, --help): reads only the interface
// language (no account, app setting or staff store is loaded, nothing is written), then runs it.
int run_command_line(const std::vector<std::string>& args);

// Waits of `stop` and `online`; tests shorten them.
struct CliTiming {
  int stop_wait_ms = 500;
  int stop_probes = 60;
  int probe_timeout_ms = 2000;
  int online_wait_ms = 2000;
  int online_polls = 45;
};
void set_cli_timing(const CliTiming& timing);
// Whether `status` writes for a person (tests); by default, when its output is a terminal.
void set_cli_terminal(std::optional<bool> terminal);
// Where prompts read and texts go (tests); standard streams by default.
void set_cli_streams(std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace qv
