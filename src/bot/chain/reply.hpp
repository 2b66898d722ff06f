#pragma once
// The bot's answer to one customer message: whether to mark it read and the
// ordered actions (send, image, poll, otp) that the transport carries out, plus
// two internal entries the intake consumes before the reply leaves the engine.
// Also the control tokens that menus, polls and buttons send back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace qv {

// One action is a JSON map: "type" and "jid" first, then the fields of its type.
using Actions = std::vector<Json>;

// Work for the intake once the customer's lock is free: ("send_all", text).
struct AfterTask {
  std::string action;
  std::string text;
  bool operator==(const AfterTask&) const = default;
};

struct ReplyResult {
  bool mark_read = false;
  Actions actions;
  std::optional<std::string> note;  // `_note`: what the chain did, for the activity log
  std::optional<AfterTask> after;   // `_after`
  // {"mark_read", "actions"} and, when set, "_note" and "_after" ([action, text]).
  Json to_json() const;
};

// A "send" action with exactly type, jid, text, typing.
Json send_action(std::string_view jid, std::string_view text, std::int64_t typing = 0);
// An "image" action with exactly type, jid, file, caption, typing, menu.
Json image_action(std::string_view jid, std::string_view path, std::string_view caption,
                  std::int64_t typing = 0, bool menu = false);

// ---- control tokens -----------------------------------------------------------

inline constexpr std::string_view TOKEN_BACK = "#b";
inline constexpr std::string_view TOKEN_COMPLAINT = "#c";
inline constexpr std::string_view TOKEN_ORDERS = "#o";
inline constexpr std::string_view TOKEN_ADMIN = "#a";
// Note of a reply to a message typed on the admin panel's PIN screen.
inline constexpr std::string_view NOTE_ADMIN_PIN = "WhatsApp admin PIN";
inline constexpr std::string_view TOKEN_CHECKOUT = "#k";
inline constexpr std::string_view TOKEN_CANCEL_CART = "#x";
inline constexpr std::string_view TOKEN_REMOVE = "#d";
inline constexpr std::string_view TOKEN_YES = "#y";
inline constexpr std::string_view TOKEN_NO = "#n";
inline constexpr std::string_view TOKEN_SKIP = "#s";
inline constexpr std::string_view TOKEN_DELIVERY = "#v";
inline constexpr std::string_view TOKEN_PICKUP = "#p";
inline constexpr std::string_view RULE_TOKEN_PREFIX = "#r:";

// "#r:" and a rule id of 1 to 16 ASCII letters or digits, exactly (case kept).
bool is_rule_token(std::string_view token);
// "#d:" and one or two digits, exactly.
bool is_remove_item_token(std::string_view token);
// What a poll vote or button tap stands for as message text: "menu" stays, one
// leading "#" is dropped, and a known token form comes back with its "#"; a plain
// number comes back as it is. nullopt for anything else. The vote is read
// trimmed and lower-cased.
std::optional<std::string> poll_vote_text(std::string_view vote);

}  // namespace qv
