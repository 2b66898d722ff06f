#pragma once
// Reading an account's settings (`setting`) and counting the day's events
// (`bump_stat`). Higher layers install the hooks below at start-up; until they
// do, the built-in defaults answer.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

// ---- hooks installed by higher layers ----------------------------------------

// The app-wide value of a GLOBAL_KEYS key (APP_CFG.get: stored value, else the
// app-wide default). Until installed, app-wide keys are read from the document.
void set_app_setting_reader(std::function<Json(std::string_view key)> reader);
// The default text of a bot-text key in the current interface language
// (lang_default). Until installed, DEFAULT_SETTINGS answers.
void set_lang_default_reader(std::function<Json(std::string_view key)> reader);
// Puts the current interface language's bot texts into a new document's settings
// (apply_lang_messages with LANG[0]). Until installed, new documents keep the
// DEFAULT_SETTINGS texts.
void set_new_document_texts(std::function<void(Json& doc)> apply);

// Used by the store itself.
std::optional<Json> app_setting(std::string_view key);
Json lang_default_text(std::string_view key);
void apply_new_document_texts(Json& doc);

// ---- settings -------------------------------------------------------------

// One setting of the account whose document is `data` (live inside tx, or a
// snapshot): app-wide keys from the app settings; a blank bot text gives the
// current language's default; a stored non-null value as stored (no conversion);
// else the DEFAULT_SETTINGS value, or null for an unknown key.
Json setting(const Json& data, std::string_view key);

// ---- day statistics ---------------------------------------------------------

// Counters every new day record starts with, at 0.
inline constexpr std::array<std::string_view, 5> DAY_STATS_FIELDS{
    "incoming", "replies", "spam", "registrations", "panel_messages"};

// The machine's local date of now, "%Y-%m-%d" (the key of a DayStats record).
std::string stats_day();
// Adds `amount` to today's `field` in data["stats"], making the day (and the map)
// when missing. Call on the live document inside the account's transaction.
void bump_stat(Json& data, std::string_view field, std::int64_t amount = 1);
// A counter of one day; 0 when the day or the counter is missing or not a number.
std::int64_t day_stat(const Json& data, std::string_view day, std::string_view field);

}  // namespace qv
