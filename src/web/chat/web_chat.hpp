#pragma once
// The website customer chat: login by a code sent over WhatsApp, the customer
// session of each request, and the lookups the chat routes rest on.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "base/json.hpp"
#include "base/svc_result.hpp"
#include "web/front/web_handler.hpp"

namespace qv {

// The chat's waiting times, shortened by tests.
struct WebChatTimings {
  double code_life = 600;    // seconds a login code stays valid
  double poll_hold = 25;     // longest hold of one poll
  double poll_step = 5;      // longest single wait between two looks at the chat
  double reply_pause = 0.2;  // pause before each stored bot reply
};
WebChatTimings web_chat_timings();
void set_web_chat_timings(const WebChatTimings& t);

inline constexpr int WEB_OTP_MAX_TRIES = 5;

// A login code waiting for its verification.
struct PendingLoginCode {
  std::string code;
  double expires = 0;  // epoch seconds
  int tries = 0;
};

// Pending codes by (account id, phone digits), in memory only, under WEB_OTP_LOCK.
std::mutex& WEB_OTP_LOCK();
std::map<std::pair<std::string, std::string>, PendingLoginCode>& WEB_OTPS();

// Login codes an account may send to numbers that are not members yet, per hour,
// whatever addresses and numbers the requests come from: strangers messaged in
// bulk get a WhatsApp number reported and banned.
inline constexpr int WEB_NEW_NUMBER_CODES_PER_HOUR = 30;

// Codes sent to numbers that were not members, per account, under WEB_OTP_LOCK.
struct NewNumberCodes {
  std::deque<double> sent;  // epoch seconds, oldest first, within the last hour
  double warned = 0;        // when the refusal was last logged (0: never)
};
std::map<std::string, NewNumberCodes>& WEB_NEW_CODES();

// The member record of a customer jid (exact match of `jid`), or none.
std::optional<Json> web_member(const std::string& jid);
// True when the jid is on the website block list.
bool web_is_blocked(const std::string& jid);

// The request's customer session (stored fields plus `hash`), or none when there is
// no valid session, the customer is blocked on the website or no longer a member.
std::optional<Json> chat_session(WebHandler& h);

HttpResponse api_otp_request(WebHandler& h, Json& body);
HttpResponse api_otp_verify(WebHandler& h, Json& body);
HttpResponse api_logout(WebHandler& h, Json& body);
HttpResponse api_history(WebHandler& h);
HttpResponse api_send(WebHandler& h, Json& body);
HttpResponse api_chat_clear(WebHandler& h, Json& body);
HttpResponse api_poll(WebHandler& h);

inline constexpr std::size_t WEB_CHAT_KEEP = 300;
inline constexpr std::size_t WEB_CHAT_PAGE = 50;
inline constexpr std::size_t WEB_POLL_MAX = 150;

// ---- the chat store

// Stores one message in the customer's chat (its own transaction; call with no
// transaction open) and then wakes the customer's polls. Returns the stored record.
Json web_store_message(const std::string& jid, const std::string& sender, const std::string& text,
                       const Json& menu = Json(), const std::string& image = "",
                       const std::string& audio = "", const Json& buttons = Json());
// Drops messages older than web_chat_keep_days, inside the caller's transaction.
bool web_chats_purge(Json& d);
// A stored message's ts (0 when it has none).
std::int64_t web_ts_of(const Json& m);
// A copy of the customer's chat (empty when there is none).
Json web_chat_of(const std::string& jid);

// The menu card of one level of the rule tree for a customer; `d` is a snapshot.
Json web_menu(const Json& d, const std::optional<std::string>& jid = std::nullopt,
              const std::string& level = "");

// ---- intake and services

// Stores the customer's message and starts the bot's reply in a worker.
void web_handle_text(const std::string& jid, const std::string& text,
                     const std::string& display = "", const std::string& audio = "");
bool web_chat_clear(const std::string& jid);
SvcResult svc_web_chat_clear(const std::string& jid);
SvcResult svc_web_block(const std::string& jid, bool block);

// ---- media files

// Rule pictures and the logo: the only files /media/ serves.
std::set<std::string> public_media_names(const Json& d);
// Serves a media file: `is_public` true for /media/ (public names only), false for
// /api/media/ (the caller's own voice notes), none for staff. Every refusal is the
// same 404.
HttpResponse web_media(WebHandler& h, std::string_view name, std::optional<bool> is_public);

// ---- page information, profile picture and voice notes

inline constexpr double WEB_AVATAR_FRESH = 86400;       // a stored picture is fresh this long
inline constexpr double WEB_AVATAR_NONE_FRESH = 21600;  // "no picture" is believed this long
inline constexpr std::uint64_t WEB_VOICE_LIMIT = 3000000;
// Recording types the website takes, with the extension the stored file gets.
inline constexpr std::pair<std::string_view, std::string_view> WEB_VOICE_TYPES[] = {
    {"audio/webm", ".webm"},
    {"audio/ogg", ".ogg"},
    {"audio/mp4", ".m4a"},
    {"audio/mpeg", ".mp3"},
    {"audio/wav", ".wav"}};
// The stored extension of a recording's Content-Type (its part before ";"), or none.
std::optional<std::string> voice_extension(std::string_view content_type);

HttpResponse api_me(WebHandler& h);
HttpResponse api_avatar(WebHandler& h);
// Reads its own body, and only once every check has passed.
HttpResponse api_voice(WebHandler& h);

// Registers the customer chat's routes into the website's tables.
void web_chat_register();

}  // namespace qv
