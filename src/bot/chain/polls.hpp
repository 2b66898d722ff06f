#pragma once
// WhatsApp tap polls: a menu offered as a header message followed by polls whose
// options are the menu's entries, the small navigation poll, and the way back:
// a vote's answer turned into the message text it stands for.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "bot/chain/reply.hpp"

namespace qv {

class BotBrain;

inline constexpr std::size_t POLL_NAME_CHARS = 250;   // a poll's title
inline constexpr std::size_t POLL_LABEL_CHARS = 100;  // one option's label

// The title every poll of the bot carries: `poll_title_msg` trimmed, "Menu" when
// that is empty, cut to 250 characters.
std::string poll_title(const Json& d);

// The labels of the two navigation options: back, then main menu.
std::array<std::string, 2> nav_values();

// A poll action: type, jid, name, values, numbers, typing 0, fallback.
Json poll_action(std::string_view jid, std::string_view name,
                 const std::vector<std::string>& values, const std::vector<std::string>& numbers,
                 std::string_view fallback = {});

// The poll holding only back ("b") and main menu ("menu").
Json nav_poll(const Json& d, std::string_view jid);

// A menu level as tap polls: the header (text, or picture with the header as its
// caption), the entries in polls of at most POLL_MAX options, the extras poll when
// a long main menu moves its cart, orders and admin entries aside, and the
// navigation options of a sub-menu. `level` is the sub-menu's rule id ("" for the
// main menu), `logo` a picture path or "", `full_text` the text menu that the
// first entry poll carries as its fallback. Changes nothing; may throw on records
// of the wrong shape (the caller falls back to the text menu).
Actions poll_menu_actions(const Json& d, const std::string& jid, std::int64_t delay,
                          const std::string& full_text, const std::string& logo,
                          const std::string& level = "");

// ---- votes ----------------------------------------------------------------

// What a poll vote's answer stands for.
struct PollVote {
  enum class Kind { none, menu, token, number };
  Kind kind = Kind::none;
  std::string text;  // "menu", "#" + token, or the number in plain decimal
};

// Reads a vote: "menu" in any letter case; a control token with or without its
// "#" (case-sensitive); a whole number (sign, digits of any script, single
// underscores between digits) written back in plain ASCII decimal. Anything else,
// and a missing or false value, gives Kind::none.
PollVote read_poll_vote(const Json& answer);

// Runs one vote: `handle` gets the message text. A "menu" vote runs with the tap
// flag set (restored however `handle` ends); a numeric vote first calls
// `clear_waits`. Kind::none gives an empty reply (mark_read false) and calls
// nothing.
ReplyResult run_poll_vote(const Json& answer,
                          const std::function<ReplyResult(const std::string& text)>& handle,
                          const std::function<void()>& clear_waits);

// A WhatsApp poll vote of `jid`: the answer turned into message text and handled
// by the brain like typed text. A numeric vote drops the customer's rule input
// wait, complaint wait and menu level first (never the order question).
ReplyResult poll_choice(BotBrain& brain, const std::string& jid, const Json& answer,
                        const std::string& push_name = "");

}  // namespace qv
