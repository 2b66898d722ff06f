#pragma once
// Start with the computer: on Linux the systemd unit quelvane.service, installed
// outside the program, is only enabled or disabled here. (The Windows registry
// form is not built, like the project's other Windows branches.)
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* LINUX_UNIT = "quelvane.service";

// The command that starts the program with the computer: the executable, then
// "--supervise", "--tray", and "--server" in server mode.
std::vector<std::string> os_autostart_command();

// True when the unit's file is in this user's unit folder and systemctl is on
// PATH: the service is then started through systemd.
bool os_autostart_unit_present();

// Enables (on) or disables the unit when its file is in this user's unit folder
// and systemctl is on PATH. True when systemctl did it; never throws.
bool os_autostart_apply(bool on);

// os_autostart_apply in a worker thread of its own, result ignored: what every
// start of the program and every change of the setting calls.
void os_autostart_apply_async(bool on);

// True when systemctl says the unit is "enabled"; any error gives false.
bool os_autostart_state();

// "systemctl", with "--user" unless the process runs as root.
std::vector<std::string> systemctl_command();
bool runs_as_root();

// Test seams: the root check, the home folder, the system unit folder and the
// two time limits. Defaults are the real ones.
struct AutostartEnv {
  std::function<bool()> is_root;  // empty: geteuid() == 0
  std::filesystem::path home;     // empty: $HOME
  std::filesystem::path system_unit_dir = "/etc/systemd/system";
  std::chrono::milliseconds switch_limit{30000};  // enable, disable
  std::chrono::milliseconds state_limit{10000};   // is-enabled
};
AutostartEnv& autostart_env();

}  // namespace qv
