/*
 * Takes a customer's website message, stores it and lets a worker thread produce the bot's answer,
 * so the request does not wait for the reply. The worker writes each reply through
 * web_store_message, which is how it reaches the browser's poll. Clearing a chat and blocking a
 * customer are also done here, as changes to the account document.
 */
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/chain/brain.hpp"
#include "engine/bridge.hpp"
#include "records/media.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"
#include "web/chat/chat_hub.hpp"
#include "web/chat/web_chat.hpp"
#include "web/chat/web_sessions.hpp"

namespace qv {

namespace {

void pause(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Hands one customer message to the bot and stores its replies in the chat.
void work(const std::string& jid, const std::string& text, const std::string& audio,
          const Json& member) {
  // Declared outside the try because the loop further down keeps pointers into its actions.
  ReplyResult res;
  try {
    std::string said = text;
    double secs = 0.0;
    if (!audio.empty()) {
      // The mark is set before transcription, so the customer sees activity while the recording is
      // being turned into text.
      HUB().push(jid, Json{{"type", "typing"}});
      VoiceTranscript t = transcribe_voice(media_path(audio));
      said = t.text;
      secs = t.seconds;
    }
    res = BRAIN().handle_incoming(jid, said, text_of(member.value("name", Json())), "web", audio,
                                  secs);
  } catch (const std::exception& e) {
    // A failure in transcription or in the bot ends as a log entry and one stored fallback text,
    // so the customer still gets an answer.
    add_log("web", std::string("Website reply error: ") + e.what(), "error");
    std::string fallback =
        DB().read([](const Json& d) { return text_of(setting(d, "not_found_msg")); });
    web_store_message(jid, "bot", fallback);
    return;
  }
  std::vector<const Json*> kept;
  bool menus = false;
  for (const auto& a : res.actions) {
    const std::string type = text_of(a.value("type", Json()));
    if (type != "send" && type != "image") continue;
    kept.push_back(&a);
    menus = menus || truthy(a.value("menu", Json()));
  }
  if (kept.empty()) return;
  // One snapshot serves all menu cards of this reply, and none is taken when no action asks for a
  // menu.
  const Json snap = menus ? DB().snapshot() : Json();
  const double gap = web_chat_timings().reply_pause;
  for (const Json* a : kept) {
    // Set anew for each reply, since storing the previous bot message removed the mark.
    HUB().push(jid, Json{{"type", "typing"}});
    pause(gap);
    const Json buttons = a->value("buttons", Json());
    if (truthy(a->value("menu", Json()))) {
      web_store_message(jid, "bot", "",
                        web_menu(snap, jid, text_of(a->value("menu_level", Json()))));
    } else if (text_of(a->value("type", Json())) == "image") {
      std::string file = text_of(a->value("file", Json()));
      // Only the last path part is passed on, because the store puts "/media/" before it:
      // "pics/cat.jpg" ends as "/media/cat.jpg".
      std::string base = file.empty() ? "" : std::filesystem::path(file).filename().string();
      web_store_message(jid, "bot", text_of(a->value("caption", Json())), Json(), base, "",
                        buttons);
    } else {
      web_store_message(jid, "bot", text_of(a->value("text", Json())), Json(), "", "", buttons);
    }
  }
  // Counts replies, not customer messages: three kept actions add 3.
  DB().tx([&](Json& d) { bump_stat(d, "web_replies", static_cast<std::int64_t>(kept.size())); });
}

}  // namespace

void web_handle_text(const std::string& jid, const std::string& text, const std::string& display,
                     const std::string& audio) {
  Json member = web_member(jid).value_or(Json::object());
  std::string name = text_of(member.value("name", Json()));
  if (name.empty()) name = jid;
  if (!audio.empty()) {
    web_store_message(jid, "user", "", Json(), "", audio);
    log_activity("Website voice message from " + name);
  } else {
    // The chat shows `display` while the bot receives `text`. With text "2" and display "Prices",
    // the customer sees "Prices" and the bot handles "2".
    const std::string shown = display.empty() ? text : display;
    web_store_message(jid, "user", shown);
    log_activity("Website message from " + name + ": \"" + cut_chars(shown, 60) + "\"");
  }
  // The message is already stored, so replies come after it in the chat. The lambda copies its
  // values because the caller's references may be gone when the worker runs.
  spawn([jid, text, audio, member] { work(jid, text, audio, member); }, "website reply");
}

bool web_chat_clear(const std::string& jid) {
  return DB().tx([&](Json& d) {
    Json& chats = d["web_chats"];
    if (!chats.is_object()) chats = Json::object();
    // True only when the customer had a chat entry to remove.
    return chats.erase(jid) > 0;
  });
}

SvcResult svc_web_chat_clear(const std::string& jid) {
  if (jid.empty()) return {false, tr("m_member_missing")};
  (void)web_chat_clear(jid);
  log_activity("Website chat cleared: " + jid);
  return {true, tr("m_web_chat_cleared")};
}

SvcResult svc_web_block(const std::string& jid, bool block) {
  DB().tx([&](Json& d) {
    Json& list = d["web_blocked"];
    if (!list.is_array()) list = Json::array();
    if (block) {
      // The check keeps a second block of the same customer from adding a duplicate. Sessions are
      // dropped in the same transaction, so the block and the logout take effect together.
      if (std::find(list.begin(), list.end(), Json(jid)) == list.end()) list.push_back(jid);
      web_sessions_drop_customer(d, jid);
    } else {
      Json kept = Json::array();
      for (const auto& j : list)
        if (j != Json(jid)) kept.push_back(j);
      list = std::move(kept);
    }
  });
  // The hub gives neither type a meaning of its own; the push just wakes. A blocked customer's
  // parked poll then looks again, finds no valid session and answers 401.
  HUB().push(jid, Json{{"type", block ? "blocked" : "noop"}});
  log_activity("Website access " + std::string(block ? "blocked" : "allowed") + ": " + jid);
  return {true, tr(block ? "m_web_blocked" : "m_web_allowed")};
}

}  // namespace qv
