/*
 * Builds the JSON actions a reply is made of, renders a finished reply as JSON, and recognises the
 * control tokens that menus and buttons send back. The functions share no changing state; the
 * patterns are looked up once and reused.
 */
#include "bot/chain/reply.hpp"

#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"

namespace qv {

// "_note" and "_after" are left out when unset rather than written as null, so a reader can test
// for the key alone.
Json ReplyResult::to_json() const {
  Json j = Json::object();
  j["mark_read"] = mark_read;
  j["actions"] = Json::array();
  for (const Json& a : actions) j["actions"].push_back(a);
  if (note) j["_note"] = *note;
  if (after) j["_after"] = Json::array({after->action, after->text});
  return j;
}

Json send_action(std::string_view jid, std::string_view text, std::int64_t typing) {
  Json a = Json::object();
  a["type"] = "send";
  a["jid"] = std::string(jid);
  a["text"] = std::string(text);
  a["typing"] = typing;
  return a;
}

Json image_action(std::string_view jid, std::string_view path, std::string_view caption,
                  std::int64_t typing, bool menu) {
  Json a = Json::object();
  a["type"] = "image";
  a["jid"] = std::string(jid);
  a["file"] = std::string(path);
  a["caption"] = std::string(caption);
  a["typing"] = typing;
  a["menu"] = menu;
  return a;
}

bool is_rule_token(std::string_view token) {
  static const Regex& re = Regex::cached("#r:[A-Za-z0-9]{1,16}");
  return re.matches(token);
}

bool is_remove_item_token(std::string_view token) {
  static const Regex& re = Regex::cached(R"(#d:\d{1,2})");
  return re.matches(token);
}

std::optional<std::string> poll_vote_text(std::string_view vote) {
  static const Regex& token_re = Regex::cached(R"(r:[A-Za-z0-9]{1,16}|[cynsoakxdbvp]|d:\d{1,2})");
  static const Regex& number_re = Regex::cached(R"(\d+)");
  std::string v = to_lower(trim(vote));
  if (v == "menu") return v;
  std::string_view rest = v;
  if (rest.starts_with('#')) rest.remove_prefix(1);
  if (token_re.matches(rest)) return "#" + std::string(rest);
  // Tests the text before its "#" was removed, so "5" comes back as "5" while "#5" gives nullopt:
  // the mark belongs to tokens, not to numbers.
  if (!v.starts_with('#') && number_re.matches(v)) return v;
  return std::nullopt;
}

}  // namespace qv
