#pragma once
// The WhatsApp admin panel inside the chat: an admin of the account writes
// "admin" to the business's own number, passes his PIN when one is set, and
// works through numbered section screens with typed commands.
//
// Sessions live in memory only (a restart ends them); each brain has its own
// chat, so the table's key is the sender's chat id. Wrong PINs, unlike the
// sessions, are counted in the admin's stored record so that closing the
// panel or restarting the program does not hand out fresh tries.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bot/admin/wa_admin_members.hpp"
#include "bot/chain/neighbours.hpp"

namespace qv {

struct WaAdminSession {
  std::string screen = "home";  // "pin", "home" or a section key
  double since = 0.0;           // last message, epoch seconds
  double pin_until = 0.0;       // an entered PIN counts until then
  std::optional<std::string> sel;
  std::optional<std::pair<std::string, std::string>> pending;
  std::int64_t fails = 0;  // wrong PINs in this session
  MemberLinesPtr mlist;    // the members the list holds (the rows' numbers pick from it)
  bool mfiltered = false;
  std::int64_t mpage = 0;
  std::optional<AfterTask> after;
  // A PIN answer checked before the message's transaction: the stored PIN it was
  // checked against, the text, the outcome and, for the older stored form, its
  // replacement.
  struct PinCheck {
    Json pin;
    std::string text;
    bool right = false;
    Json renewed;
  };
  std::optional<PinCheck> pin_check;
  // Made before the message's transaction; without it the screens walk the document.
  MemberReads reads;
};

class WaAdminChat : public AdminChat {
 public:
  static constexpr double SESSION = 1800;
  static constexpr std::int64_t PAGE = 20;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> SECTIONS = {{
      {"overview", "📊 Aaj ka hisaab"},
      {"orders", "🧾 Orders"},
      {"complaints", "📝 Shikayatein"},
      {"members", "👥 Members"},
      {"rules", "📋 Rules"},
      {"settings", "⚙️ Settings"},
      {"broadcast", "📣 Sab ko message"},
  }};
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> TOGGLES = {{
      {"bot_enabled", "Bot"},
      {"otp_enabled", "OTP verification"},
      {"menu_poll", "Tap menu (poll)"},
      {"complaints_enabled", "Shikayat box"},
      {"orders_enabled", "Orders"},
      {"credits_enabled", "Credits"},
      {"subs_enabled", "Subscription"},
      {"ai_enabled", "Smart assistant"},
      {"voice_enabled", "Voice"},
  }};
  static constexpr std::array<std::string_view, 6> MSG_KEYS = {
      "welcome_msg", "menu_footer_msg",        "not_found_msg",
      "thanks_msg",  "complaint_received_msg", "order_completed_msg"};

  // Lock-out after every third wrong PIN in a row: 15 minutes, doubling with
  // each further lock-out, at most a day.
  static constexpr double LOCK_FIRST = 15 * 60;
  static constexpr double LOCK_MAX = 24 * 3600;

  bool active(const std::string& jid) override;
  std::optional<std::string> open(Json& d, const std::string& jid) override;
  std::optional<std::string> handle(Json& d, const std::string& jid,
                                    const std::string& text) override;
  std::optional<AfterTask> take_after(const std::string& jid) override;
  void leave(const std::string& jid) override;
  bool asks_pin(const std::string& jid) override;
  void prepare_pin(const std::string& jid, const std::string& text,
                   const std::function<Json()>& read_record) override;
  void prepare_reads(const std::string& jid, const std::string& text, const Database& db) override;

  // A copy of the session under the chat id.
  std::optional<WaAdminSession> get(const std::string& jid);

  // Permission level 0..2 of an admin record in a section's area.
  static int level(const Json& a, std::string_view area);
  // The (key, label) pairs of the sections the admin may see, in menu order.
  static std::vector<std::pair<std::string_view, std::string_view>> allowed(const Json& a);
  static std::string home(const Json& d, const Json& a);
  // nullopt at the edit level; else the refusal text.
  static std::optional<std::string> need(const Json& a, std::string_view area);
  // The text of the section on show (the members screen keeps its list in `s`).
  static std::string show(const Json& d, const Json& a, WaAdminSession& s);
  // The members screen: all members, or the search result `found`. Keeps the
  // list's chat ids, whether it is a search result and the (clamped) page in `s`.
  static std::string member_list(const Json& d, WaAdminSession& s, MemberLinesPtr found = nullptr);
  // The card of member `u`, who becomes the target of the member commands.
  static std::string member_card(const Json& d, const Json& a, WaAdminSession& s, const Json& u);
  // The reply to a text typed on a section screen; `t` trimmed, letters as
  // typed. No text makes it fail: anything that is no command shows the screen.
  static std::string command(Json& d, const Json& a, WaAdminSession& s, const std::string& t);
  // Fills s.reads for text `t` when the screen on show (the members screen, or
  // the home menu and a number) will read the members: `all` gives them, and a
  // search's hits, or the members of a search result still there, are found.
  static void read_ahead(WaAdminSession& s, const std::string& t,
                         const std::function<MemberLinesPtr()>& all);
  // The answer to the pending yes/no question, which it clears.
  static std::string confirm(Json& d, const Json& a, WaAdminSession& s, const std::string& low);

 private:
  // handle's steps once the session is taken out of the table; puts it back.
  std::string answer_in(Json& d, Json& a, WaAdminSession& s, const std::string& jid,
                        const std::string& text);
  std::string pin_answer(Json& d, Json& a, WaAdminSession& s, const std::string& jid,
                         const std::string& text);

  std::mutex mu_;
  std::unordered_map<std::string, WaAdminSession> sessions_;
  MemberLineCache lines_;
};

// The admin's stored record in d's `wa_admins`, writable; nullptr when none.
Json* wa_admin_record(Json& d, std::string_view jid);

}  // namespace qv
