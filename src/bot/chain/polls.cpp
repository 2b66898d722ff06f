/*
 * Turns a menu level into a header message plus polls, and turns a vote on such a poll back into
 * message text for the brain. Both directions meet in read_poll_vote: while a poll is built, each
 * entry's answer is run through the same reader that will later read the vote, so an entry that
 * could not come back stops the build. Building only reads the records and returns a list of
 * actions. On the way back a numeric vote clears the chat's open waits before the text is handled.
 */
#include "bot/chain/polls.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

#include "base/context.hpp"
#include "base/regex.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/chain/brain.hpp"
#include "bot/menu/menu_util.hpp"
#include "records/settings_lookup.hpp"
#include "rules/menus.hpp"
#include "rules/rule_tree.hpp"
#include "rules/subscriptions.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

constexpr std::size_t kPollMax = static_cast<std::size_t>(BotBrain::POLL_MAX);

// An entry's answer: its token without the leading "#". An entry whose vote could
// not come back as that token (a rule with an empty or odd id) makes the poll
// useless: the caller sends the text menu instead, where its number works.
std::string answer_of(const MenuItem& item) {
  std::string answer = item.token.empty() ? std::string() : item.token.substr(1);
  // Only Kind::token passes, so a token that would read back as a number or as "menu" throws just
  // like an empty one. For example "#r:ab1" gives "r:ab1", which reads back as the token "#r:ab1".
  if (read_poll_vote(Json(answer)).kind != PollVote::Kind::token)
    throw std::runtime_error("menu entry " + std::to_string(item.n) + " (" + item.question +
                             ") has no usable token \"" + item.token + "\"");
  return answer;
}

// A sub-menu is headed by its rule's own answer with {result} blanked, since no value has been
// worked out at this point; a rule without an answer shows its emoji and bold question instead.
// The main menu joins the bot header, the credit line if there is one, and the welcome text.
std::string header_text(const Json& d, const std::string& jid, const std::string& level) {
  if (!level.empty()) {
    static const Json kNoRule = Json::object();
    const Json* found = faq_by_id(d, level);
    const Json& f = found ? *found : kNoRule;
    std::string lead = trim(fill(rule_field(f, "answer"), {{"result", ""}}));
    if (lead.empty()) lead = rule_field(f, "emoji") + " *" + rule_field(f, "question") + "*";
    return lead + "\n\n" + setting_str(d, "submenu_nav_msg");
  }
  std::string credit = credit_line(d, jid);
  std::string head = bot_header(d) + (credit.empty() ? std::string() : credit + "\n\n") +
                     setting_str(d, "welcome_msg");
  // Trailing blanks are stripped first so that the footer follows on the very next line, however
  // the welcome text ends.
  return rstrip_text(head) + "\n" + setting_str(d, "menu_footer_msg");
}

// Gives both the order inside the extras poll and the test for belonging there: -1 marks an
// ordinary entry that stays in the numbered polls.
int kind_rank(const std::string& kind) {
  if (kind == "cart") return 0;
  if (kind == "orders") return 1;
  if (kind == "admin") return 2;
  return -1;
}

}  // namespace

std::string poll_title(const Json& d) {
  std::string title = trim(setting_str(d, "poll_title_msg"));
  if (title.empty()) title = "Menu";
  return cut_chars(title, POLL_NAME_CHARS);
}

std::array<std::string, 2> nav_values() {
  return {"⬅ " + tr("web_back"), "🏠 " + tr("web_main_menu")};
}

// `values` and `numbers` run in parallel: numbers[i] is the answer that stands for the label
// values[i], so both lists must be filled in the same order.
Json poll_action(std::string_view jid, std::string_view name,
                 const std::vector<std::string>& values, const std::vector<std::string>& numbers,
                 std::string_view fallback) {
  Json p = Json::object();
  p["type"] = "poll";
  p["jid"] = std::string(jid);
  p["name"] = std::string(name);
  p["values"] = values;
  p["numbers"] = numbers;
  p["typing"] = 0;
  p["fallback"] = std::string(fallback);
  return p;
}

Json nav_poll(const Json& d, std::string_view jid) {
  auto nav = nav_values();
  // The answers "b" and "menu" must stay in the order of nav_values(), back first and main menu
  // second.
  return poll_action(jid, poll_title(d), {nav[0], nav[1]}, {"b", "menu"});
}

Actions poll_menu_actions(const Json& d, const std::string& jid, std::int64_t delay,
                          const std::string& full_text, const std::string& logo,
                          const std::string& level) {
  Actions out;
  const std::string header = trim(header_text(d, jid, level));
  // A sub-menu shows the picture whenever a path is given; the main menu also needs the
  // `menu_with_logo` setting.
  const bool picture = !logo.empty() && (!level.empty() || truthy(setting(d, "menu_with_logo")));
  Json head =
      picture ? image_action(jid, logo, header, delay, true) : send_action(jid, header, delay);
  // Set here for both kinds of header, because send_action adds no "menu" field of its own.
  head["menu"] = true;
  head["menu_level"] = level;
  out.push_back(std::move(head));

  std::vector<MenuItem> items = menu_items(d, level, jid);
  const std::string title = poll_title(d);

  // A long menu moves its cart, orders and admin entries into a poll of their own,
  // but only when that leaves at least two of them together.
  std::vector<MenuItem> extras;
  if (items.size() > kPollMax) {
    for (const MenuItem& it : items)
      if (kind_rank(it.kind) >= 0) extras.push_back(it);
    // The stable sort groups cart, then orders, then admin, and keeps the menu's own order inside
    // each group.
    std::stable_sort(extras.begin(), extras.end(), [](const MenuItem& a, const MenuItem& b) {
      return kind_rank(a.kind) < kind_rank(b.kind);
    });
    if (extras.size() >= 2)
      std::erase_if(items, [](const MenuItem& it) { return kind_rank(it.kind) >= 0; });
    else
      extras.clear();
  }

  // Rounds up: with a limit of 12, 25 entries would give (25 + 11) / 12 = 3 polls, and no entries
  // give 0, so the loop below is skipped.
  const std::size_t parts = (items.size() + kPollMax - 1) / kPollMax;
  const auto nav = nav_values();
  for (std::size_t k = 0; k < parts; ++k) {
    const std::size_t begin = k * kPollMax;
    const std::size_t end = std::min(items.size(), begin + kPollMax);
    std::vector<std::string> values, numbers;
    std::set<std::string> used;
    for (std::size_t i = begin; i < end; ++i) {
      const MenuItem& it = items[i];
      // The label shows the entry's own menu number, not its place in the poll. Numbers therefore
      // run on from one poll to the next and may have gaps where extras were moved out.
      const std::string n = std::to_string(it.n);
      std::string label =
          cut_chars(trim(n + ". " + it.emoji + " " + it.question), POLL_LABEL_CHARS);
      if (used.count(label)) label = cut_chars(label, POLL_LABEL_CHARS - 4) + " #" + n;
      used.insert(label);
      values.push_back(std::move(label));
      numbers.push_back(answer_of(it));
    }
    const bool last = k + 1 == parts;
    // Back and main menu join the last poll only if both fit. The check after the extras poll
    // covers the opposite case, so a sub-menu gets its navigation exactly once.
    if (!level.empty() && last && values.size() <= kPollMax - 2) {
      values.insert(values.end(), nav.begin(), nav.end());
      numbers.insert(numbers.end(), {"b", "menu"});
    }
    const std::string name =
        parts == 1 ? title
                   : title + " (" + std::to_string(k + 1) + "/" + std::to_string(parts) + ")";
    // Only the first poll carries the text menu as its fallback; giving it to every part would
    // repeat the whole menu.
    out.push_back(poll_action(jid, name, values, numbers, k == 0 ? full_text : std::string()));
  }

  if (!extras.empty()) {
    std::vector<std::string> values, numbers;
    for (const MenuItem& it : extras) {
      values.push_back(cut_chars(trim(it.emoji + " " + it.question), POLL_LABEL_CHARS));
      numbers.push_back(answer_of(it));
    }
    out.push_back(
        poll_action(jid, cut_chars("🛒 " + tr("web_more"), POLL_NAME_CHARS), values, numbers));
  }

  // Counts the entries of the last poll without navigation options. With a limit of 12 and 23
  // entries it is 23 - 12 = 11, more than 10, so navigation goes out as a poll of its own. A
  // sub-menu with no entries gets that poll too.
  const std::size_t last_size = parts == 0 ? 0 : items.size() - (parts - 1) * kPollMax;
  if (!level.empty() && (parts == 0 || last_size > kPollMax - 2)) out.push_back(nav_poll(d, jid));
  return out;
}

// ---- votes ------------------------------------------------------------------

PollVote read_poll_vote(const Json& answer) {
  static const Regex& kToken = Regex::cached(R"(r:[A-Za-z0-9]{1,16}|[cynsoakxdbvp]|d:\d{1,2})");
  static const Regex& kNumber = Regex::cached(R"(([+-]?)(\d+(?:_\d+)*))");
  const std::string text = truthy(answer) ? trim(text_of(answer)) : std::string();
  if (text.empty()) return {};
  // Tested before the token pattern and on the text with its "#" still in place, so "#menu" does
  // not count as a menu vote.
  if (to_lower(text) == "menu") return {PollVote::Kind::menu, "menu"};
  std::string_view rest = text;
  if (rest.starts_with('#')) rest.remove_prefix(1);
  if (kToken.matches(rest)) return {PollVote::Kind::token, "#" + std::string(rest)};
  std::optional<RegexMatch> m = kNumber.full_match(rest);
  if (!m) return {};
  std::string digits;
  for (char c : ascii_digits(m->group(2)))
    if (c != '_') digits += c;
  // Drops leading zeros but keeps at least one digit: "007" becomes "7", and for "000" the search
  // finds nothing, so the minimum picks index 2 and leaves "0".
  const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size() - 1);
  digits.erase(0, lead);
  // Zero loses its sign, so "-0" comes back as "0" while "-07" comes back as "-7".
  const bool negative = m->group(1) == "-" && digits != "0";
  return {PollVote::Kind::number, (negative ? "-" : "") + digits};
}

ReplyResult run_poll_vote(const Json& answer,
                          const std::function<ReplyResult(const std::string& text)>& handle,
                          const std::function<void()>& clear_waits) {
  PollVote vote = read_poll_vote(answer);
  switch (vote.kind) {
    case PollVote::Kind::none:
      return ReplyResult{};
    case PollVote::Kind::menu: {
      scoped_tap tap(true);  // the repeat filter lets a tapped "menu" through
      return handle(vote.text);
    }
    case PollVote::Kind::token:
      return handle(vote.text);
    case PollVote::Kind::number:
      // A number from a poll answers the poll, never a waiting rule or complaint,
      // and is read against the main menu.
      if (clear_waits) clear_waits();
      return handle(vote.text);
  }
  return ReplyResult{};
}

ReplyResult poll_choice(BotBrain& brain, const std::string& jid, const Json& answer,
                        const std::string& push_name) {
  return run_poll_vote(
      answer, [&](const std::string& text) { return brain.handle_incoming(jid, text, push_name); },
      [&] {
        // The three waits are dropped in one locked step that ends before handle_incoming runs, so
        // the number meets none of them when the brain reads it.
        brain.trackers([&](Trackers& t) {
          t.waiting_input.erase(jid);
          t.complaint_wait.erase(jid);
          t.menu_ctx.erase(jid);
        });
      });
}

}  // namespace qv
