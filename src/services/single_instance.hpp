#pragma once
// One copy of the program per machine: a listening socket on a fixed loopback port.
#include <cstdint>
#include <string>

namespace qv {

inline constexpr std::uint16_t SINGLE_INSTANCE_PORT = 48765;

// True when this process now holds the port. Never released: the system frees it
// when the process ends, crash included. A second call in one process is false.
bool acquire_single_instance(std::uint16_t port = SINGLE_INSTANCE_PORT);

// True once this process holds the port.
bool holds_single_instance();

// No system message box on Linux: the text and a line end go to standard output.
void native_message_box(const std::string& text, const std::string& title = "Quelvane");

}  // namespace qv
