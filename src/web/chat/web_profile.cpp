// What the chat page learns when it starts (/api/me), the customer's WhatsApp
// picture (/api/avatar) and voice notes recorded in the browser (/api/voice).
#include <sys/stat.h>

#include <chrono>
#include <stdexcept>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/fileio.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"
#include "records/identity.hpp"
#include "records/media.hpp"
#include "records/settings_lookup.hpp"
#include "shop/complaints.hpp"
#include "store/database.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"
#include "web/chat/web_chat.hpp"
#include "web/chat/web_sessions.hpp"
#include "web/front/rate_limiter.hpp"
#include "web/sites/web_pages.hpp"

namespace qv {

namespace {

// Signs and spaces fall away: "+49 (0) 12" becomes "49012".
std::string digits_only(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// Seconds since the file's last change, or none when it is not a regular file.
std::optional<double> file_age(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Nanoseconds become a fraction of a second: 5 s and 500000000 ns give 5.5.
  const double mtime = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
  const double now = std::chrono::duration<double>(clock_now().time_since_epoch()).count();
  return now - mtime;
}

}  // namespace

// Builds the answer in two stages: what a visitor may know before login, then the member's own
// data. Settings are read from one snapshot, so a change made meanwhile cannot mix old and new
// values in one answer.
HttpResponse api_me(WebHandler& h) {
  auto s = chat_session(h);
  const Json copy = DB().snapshot();
  const std::string logo_name = text_of(setting(copy, "bot_logo"));
  Json strings = Json::object();
  // Just the texts whose key starts with "web_" go to the browser; the other entries stay on the
  // server.
  for (const auto& [key, row] : STRINGS())
    if (key.starts_with("web_")) strings[key] = tr(key);
  Json out{{"business", web_site_name(&copy)},
           {"logged_in", s.has_value()},
           {"logo", !logo_name.empty() && !media_path(logo_name).empty() ? "/media/" + logo_name
                                                                         : std::string()},
           {"voice", truthy(setting(copy, "voice_enabled")) || complaints_enabled(copy)},
           {"rtl", lang_rtl()},
           {"strings", std::move(strings)},
           {"allow_new", truthy(setting(copy, "web_allow_new"))},
           {"online", ENGINE().state() == "connected"}};
  // Visitors without a session stop here, so everything added to `out` below is seen by its owner
  // alone.
  if (!s) return h.send_json(out);
  const std::string jid = text_of(s->value("jid", Json()));
  // A session can name a member that is no longer found; the empty object lets the reads below
  // fall back to null.
  const Json member = web_member(jid).value_or(Json::object());
  out["name"] = text_of(member.value("name", Json()));
  out["wa_name"] = text_of(member.value("wa_name", Json()));
  out["phone"] = text_of(member.value("mobile_number", Json()));
  out["menu"] = web_menu(copy, jid);
  // `hash` is not stored in the record: web_session_get adds it to the copy it returns. The cookie
  // is sent again below with the full lifetime, so the browser's expiry slides along with the
  // stored one.
  web_session_touch(text_of(s->value("hash", Json())));
  return h.send_json(
      out, 200, {h.set_cookie("qel_web", h.cookie("qel_web").value_or(""), WEB_SESSION_SECONDS)});
}

// Answers from the picture files on disk and asks the engine when they are too old or absent. A
// 202 with `wait` means a request was made and the page should ask again; a 404 with `none` means
// there is nothing to show for now.
HttpResponse api_avatar(WebHandler& h) {
  auto s = chat_session(h);
  if (!s) return h.send_json(Json{{"ok", false}}, 401);
  const std::string jid = text_of(s->value("jid", Json()));
  const Json member = web_member(jid).value_or(Json::object());
  std::string phone = text_of(member.value("mobile_number", Json()));
  if (phone.empty()) phone = jid.substr(0, jid.find('@'));
  const std::string digits = digits_only(phone);
  const std::string p = avatar_path(digits);
  if (p.empty()) return h.send_json(Json{{"ok", false}}, 404);
  // The .jpg is tried before the .png, and a file past WEB_AVATAR_FRESH is passed over, so an
  // outdated picture leads to a new request.
  for (auto [ext, type] : {std::pair{".jpg", "image/jpeg"}, std::pair{".png", "image/png"}}) {
    auto age = file_age(p + ext);
    if (age && *age < WEB_AVATAR_FRESH)
      return h.send_bytes(200, read_whole_file(p + ext), type,
                          {{"Cache-Control", "private, no-store"}});
  }
  const Json none{{"ok", false}, {"none", true}};
  // A recent ".none" file stands for a picture known to be missing and spares the engine a
  // repeated request until it ages out.
  if (auto age = file_age(p + ".none"); age && *age < WEB_AVATAR_NONE_FRESH)
    return h.send_json(none, 404);
  if (ENGINE().state() != "connected") return h.send_json(none, 404);
  ENGINE().request_avatar(phone_jid(digits));
  return h.send_json(Json{{"ok", false}, {"wait", true}}, 202);
}

std::optional<std::string> voice_extension(std::string_view content_type) {
  // Parameters are cut off before the comparison: "Audio/WebM; codecs=opus" is looked up as
  // "audio/webm". With no ';' the full value is used.
  const std::string type = ascii_lower(trim(content_type.substr(0, content_type.find(';'))));
  for (auto [t, ext] : WEB_VOICE_TYPES)
    if (t == type) return std::string(ext);
  return std::nullopt;
}

// The checks run from cheap to costly, and the body is read last, once login, rate, length and
// type have passed.
HttpResponse api_voice(WebHandler& h) {
  const auto refuse = [&](int code, std::string_view key) {
    return h.send_json(Json{{"ok", false}, {"message", tr(key)}}, code);
  };
  auto s = chat_session(h);
  if (!s) return h.send_json(Json{{"ok", false}}, 401);
  const std::string jid = text_of(s->value("jid", Json()));
  // The prefix keeps these counts apart from other uses of the shared limiter. The ninth note
  // within 60 seconds is refused, and an attempt that fails further down still counts.
  if (!RATE().allow("voice:" + jid, 8, 60)) return refuse(429, "m_web_slow_down");
  auto& req = h.request();
  // The size must be known before reading, so a chunked body or an unreadable length is refused
  // like one that is too big.
  const auto n = req.length_invalid() || req.chunked() ? std::nullopt : req.content_length();
  if (!n || *n == 0 || *n > WEB_VOICE_LIMIT) return refuse(413, "m_web_voice_big");
  auto ext = voice_extension(req.header_or("Content-Type"));
  if (!ext) return refuse(415, "m_web_error");
  if (req.read_body(WEB_VOICE_LIMIT) != BodyStatus::ok || req.body().size() != *n)
    throw std::runtime_error("the recording arrived incomplete");
  // The file is saved first because the chat message refers to it by name.
  const std::string name = save_media_bytes(req.body(), *ext, "voice_web");
  web_handle_text(jid, "", "", name);
  return h.send_json(Json{{"ok", true}});
}

}  // namespace qv
