#pragma once
// Server mode's information file and the first-run setup code.
#include <filesystem>
#include <string>

#include "services/server_mode.hpp"

namespace qv {

// Writes `text` so that only the owner can read it: the file is created 0600
// (an existing one is narrowed first), so the secret is never readable by others.
void write_private(const std::filesystem::path& path, const std::string& text);

// A new six-digit code: stored, saved privately and printed.
std::string setup_new_code();
// The same, for a caller that already holds SERVER().code_mu.
std::string setup_new_code_held();

// server.json in .sys: pid, website ports, version, stop token. Never throws.
void write_server_info();

// The running server's website address from server.json ("http://127.0.0.1:" and
// its first port); empty when the file is missing, unreadable or names no port.
std::string local_base_address();

// 16 random bytes as 32 lower-case hexadecimal characters.
std::string new_stop_token();

}  // namespace qv
