/*
 * Builds one list of default texts per language from the embedded table, and uses those lists to
 * tell an owner's own wording from a default. apply_lang_messages drives the rest: it takes the
 * keys from LANG_MSG_KEYS, asks lang_is_default about each stored text and writes what
 * lang_default gives. The tables are built on first use and then only read.
 */
#include "text/bot_msgs.hpp"

#include "base/values.hpp"
#include "records/settings_table.hpp"
#include "text/languages.hpp"
#include "text/text_data.hpp"

namespace qv {

const std::string* BotMsgLang::find(std::string_view key) const {
  for (const auto& [k, v] : texts) {
    if (k == key) return &v;
  }
  return nullptr;
}

const BotMsgLang* BotMsgs::lang(std::string_view code) const {
  for (const auto& l : langs) {
    if (l.code == code) return &l;
  }
  return nullptr;
}

namespace {

// With an unexpected header no language is loaded. LANG_MSG_KEYS is then empty, lang_default falls
// back to DEFAULT_SETTINGS, and the problem is noted.
BotMsgs load_bot_msgs() {
  std::vector<std::string> problems;
  TsvTable t = parse_tsv("bot_msgs.tsv", embedded_text_file("bot_msgs.tsv"), problems);
  const std::vector<std::string> head{"key", "en", "ur", "hi", "ar"};
  BotMsgs m;
  if (t.header != head) {
    problems.emplace_back("bot_msgs.tsv: unexpected header");
  } else {
    for (size_t c = 1; c < head.size(); ++c) {
      BotMsgLang l;
      l.code = head[c];
      for (const auto& r : t.rows) {
        // An empty cell is reported but its key is still added, so all languages keep the same
        // keys; lang_default skips the empty text.
        if (r.cells[c].empty()) {
          problems.push_back("bot_msgs.tsv:" + std::to_string(r.line) + ": empty " + head[c]);
        }
        l.texts.emplace_back(r.cells[0], r.cells[c]);
      }
      m.langs.push_back(std::move(l));
    }
  }
  for (auto& p : problems) note_text_data_problem(std::move(p));
  return m;
}

std::string default_setting_text(std::string_view key) {
  auto it = DEFAULT_SETTINGS.find(std::string(key));
  return it == DEFAULT_SETTINGS.end() ? std::string() : text_of(*it);
}

}  // namespace

const BotMsgs& BOT_MSGS() {
  // Never destroyed, as the text table: replies may be written while the process exits.
  static const BotMsgs& msgs = *new BotMsgs(load_bot_msgs());
  return msgs;
}

const std::vector<std::string>& LANG_MSG_KEYS() {
  static const std::vector<std::string>& keys = *new std::vector<std::string>([] {
    std::vector<std::string> k;
    if (const auto* en = BOT_MSGS().lang("en")) {
      for (const auto& [key, text] : en->texts) k.push_back(key);
    }
    return k;
  }());  // never destroyed: detached workers may read it while the process exits
  return keys;
}

const std::unordered_map<std::string, std::vector<std::string>>& OLD_DEFAULTS() {
  // Earlier wordings of defaults, so texts saved under them still follow the language.
  static const std::unordered_map<std::string, std::vector<std::string>>& old =
      *new std::unordered_map<std::string, std::vector<std::string>>{
          {"order_note_msg",
           {"📝 Kuch aur batana ho (tadaad / pata / waqt) to likhein, warna *skip* likhein.",
            "📝 Anything else to tell us (quantity / address / time)? Write it, or type *skip*."}},
      };  // never destroyed: detached workers may read it while the process exits
  return old;
}

std::optional<std::string> lang_default(std::string_view key, std::string_view code) {
  // Declared outside the block because `code` may become a view into it and is read further down.
  std::string cur;
  if (code.empty()) {
    cur = current_lang();
    code = cur;
  }
  if (const auto* l = BOT_MSGS().lang(code)) {
    if (const auto* t = l->find(key); t && !t->empty()) return *t;
  }
  auto it = DEFAULT_SETTINGS.find(std::string(key));
  if (it == DEFAULT_SETTINGS.end()) return std::nullopt;
  return text_of(*it);
}

bool lang_is_default(std::string_view key, const Json& value) {
  // Only the stored text is trimmed before the comparison with OLD_DEFAULTS, so entries there must
  // carry no white space at their ends.
  const std::string text = trim(text_of(value));
  auto old = OLD_DEFAULTS().find(std::string(key));
  if (old != OLD_DEFAULTS().end()) {
    for (const auto& t : old->second) {
      if (t == text) return true;
    }
  }
  if (text.empty()) return true;
  if (text == trim(default_setting_text(key))) return true;
  for (const auto& l : BOT_MSGS().langs) {
    const auto* t = l.find(key);
    // A language without the key gives an empty text, which cannot match here because an empty
    // stored text has already returned.
    if (text == trim(t ? *t : std::string())) return true;
  }
  return false;
}

bool apply_lang_messages(Json& doc, std::string_view code) {
  if (!doc.is_object()) return false;
  // The lookup adds a null member when "settings" is missing, and the next line makes it a map.
  Json& settings = doc["settings"];
  if (settings.is_null()) settings = Json::object();
  if (!settings.is_object()) return false;
  bool changed = false;
  for (const auto& key : LANG_MSG_KEYS()) {
    auto it = settings.find(key);
    // A missing setting becomes null, which counts as a default, so its text is filled in.
    const Json stored = it == settings.end() ? Json() : *it;
    if (!lang_is_default(key, stored)) continue;
    // For "ro", which has no list in BOT_MSGS, this gives the DEFAULT_SETTINGS text.
    auto def = lang_default(key, code);
    if (!def) continue;
    // Compared untrimmed: a stored " Hi " with the default "Hi" is rewritten and counts as a
    // change.
    if (stored.is_string() && stored.get_ref<const std::string&>() == *def) continue;
    settings[key] = *def;
    changed = true;
  }
  return changed;
}

}  // namespace qv
