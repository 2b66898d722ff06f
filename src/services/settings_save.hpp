#pragma once
// The one checked way to store an account's settings: every value from the
// window or the admin panel passes the rules of SETTING_RULES (held in range,
// cut, replaced by a fallback or ignored), so no bad value reaches the bot or a
// page.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

// A service's answer with the keys whose values it corrected.
struct SettingsSaveResult : SvcResult {
  std::vector<std::string> corrected;
};

// The answer's message with the corrected keys on a line under it.
std::string with_corrections(const SettingsSaveResult& r);

// How one form key is cleaned.
enum class SettingRule {
  range,   // clamp_int(value, def, lo, hi)
  text,    // text, trimmed when asked, cut to max_chars; empty -> fallback
  choice,  // stored only when allowed; else `otherwise`, or ignored without one
  truth,   // truthy(value)
  own,     // a rule of its own (see settings_save.cpp)
};

// Where a cleaned value is stored.
enum class SettingHome {
  first_tx,   // AccountSettings, first transaction
  second_tx,  // AccountSettings, second transaction
  app,        // app_settings.json (APP_CFG), after both transactions
};

struct SettingStep {
  std::string_view key;
  SettingRule rule;
  SettingHome home;
  std::int64_t def = 0, lo = 0, hi = 0;         // range
  bool trimmed = false;                         // text
  std::size_t max_chars = 0;                    // text
  std::string_view fallback{};                  // text: for an empty result
  bool fallback_is_default = false;             // text: the DEFAULT_SETTINGS text instead
  bool (*allowed)(std::string_view) = nullptr;  // choice
  const char* otherwise = nullptr;              // choice: nullptr = ignored
};

// Every form key the save reads, in the order it applies them (the bot texts
// and the opening-hours groups are steps of their own, marked `own`).
std::span<const SettingStep> setting_rules();

// Validates and stores a settings form for the current account: the reply
// delay and repeat-filter window at the document's top level, the form's keys
// in the account's settings or app-wide. A form that is no map counts as empty;
// unknown keys are ignored. Bad values never fail the save. Failures of the
// store, the app settings file or the sealing reach the caller (nothing of a
// failing transaction is stored).
// `corrected`: the form keys whose values were not stored as given (held in
// range, cut, replaced or ignored), in the order of the rules; an inverted
// closure names both closure keys and keeps their earlier values.
SettingsSaveResult svc_save_settings(const Json& delay_seconds, const Json& spam_delay,
                                     const Json& incoming);

// The save's value rules on a restored document, in place: its reply delay,
// repeat-filter window and settings (not the secrets, nor the app-wide keys)
// as the save would store them over `current` (the document restored over).
// Returns the corrected keys, as the save names them.
std::vector<std::string> clamp_restored(Json& doc, const Json& current);

// Hooks that later layers install: switching start with the operating system
// (run in a thread of its own, only when the choice changes), and dropping the
// account's admin-panel sessions (called when the panel is off after a save).
void set_os_autostart_hook(std::function<void(bool on)> hook);
void set_admin_sessions_drop_hook(std::function<void()> hook);

}  // namespace qv
