#pragma once
// Default bot messages per language and the rules that move an account's
// untouched bot texts to another language.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json.hpp"

namespace qv {

// The defaults of one language: bot-text key to text, in table order.
struct BotMsgLang {
  std::string code;
  std::vector<std::pair<std::string, std::string>> texts;
  const std::string* find(std::string_view key) const;
};

// Languages "en", "ur", "hi", "ar" in this order, each with the same keys. Roman
// Urdu has no entry: its defaults are the DEFAULT_SETTINGS texts.
struct BotMsgs {
  std::vector<BotMsgLang> langs;
  const BotMsgLang* lang(std::string_view code) const;
};

// Built once on first use from the compiled-in data.
const BotMsgs& BOT_MSGS();

// The keys of the English defaults in their order: the settings that follow a
// change of the interface language.
const std::vector<std::string>& LANG_MSG_KEYS();

// Earlier default texts that still count as untouched, by key.
const std::unordered_map<std::string, std::vector<std::string>>& OLD_DEFAULTS();

// The default of a bot text in a language (empty code: the current language):
// the BOT_MSGS text when that language has a non-empty one, else the
// DEFAULT_SETTINGS value, else none.
std::optional<std::string> lang_default(std::string_view key, std::string_view code = {});

// Whether a stored bot text (null counts as empty) is still a default of any
// language rather than the owner's own words. Surrounding white space is ignored.
bool lang_is_default(std::string_view key, const Json& value);

// Moves every untouched bot text of LANG_MSG_KEYS in the document's "settings"
// (created when missing) to the defaults of `code`. True when anything changed.
// A "settings" value that is not a map is left alone.
bool apply_lang_messages(Json& doc, std::string_view code);

}  // namespace qv
