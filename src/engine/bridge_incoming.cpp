// Incoming customer messages and failed code deliveries.
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/context.hpp"
#include "base/log.hpp"
#include "base/values.hpp"
#include "engine/bridge.hpp"
#include "engine/bridge_internal.hpp"
#include "records/identity.hpp"
#include "records/media.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "store/members.hpp"

namespace qv {

using bridge_detail::field;

namespace {

// Groups, broadcast lists and channels are never resolved to a member.
bool is_shared_chat(std::string_view jid) {
  return jid.ends_with("@g.us") || jid.ends_with("@broadcast") || jid.ends_with("@newsletter");
}

Json empty_reply() {
  Json r = Json::object();
  r["mark_read"] = false;
  r["actions"] = Json::array();
  return r;
}

Json ask_bot(const Json& body, const std::string& sender, const std::string& text,
             const std::string& audio, double voice_secs) {
  const BridgeBot bot = bridge_detail::bot();
  const std::string name = text_or_empty(field(body, "push_name"));
  const Json& choice = field(body, "poll_choice");
  // A usable voice note wins over a poll choice sent with it.
  if (!choice.is_null() && audio.empty())
    return bot.poll_choice ? bot.poll_choice(sender, choice, name) : empty_reply();
  return bot.handle_incoming ? bot.handle_incoming(sender, text, name, audio, voice_secs)
                             : empty_reply();
}

Json answer_message(const Json& body) {
  std::string audio = text_or_empty(field(body, "audio"));
  std::string text = text_or_empty(field(body, "text"));
  double voice_secs = 0.0;
  if (!audio.empty()) {
    std::string path = media_path(audio);
    if (path.empty()) {
      audio.clear();  // unsafe name or no such file: handled as a text message
    } else {
      // The transcript replaces the sent text, even when it is empty.
      VoiceTranscript t = transcribe_voice(path);
      text = std::move(t.text);
      voice_secs = t.seconds;
    }
  }

  const std::string chat = text_or_empty(field(body, "jid"));
  std::string sender = chat;
  if (!chat.empty() && !is_shared_chat(chat)) {
    const auto alts = clean_alts(field(body, "alt"));
    Database& db = DB();
    // A sender already known as it is needs no write; otherwise one transaction of
    // its own, ended before the bot takes the customer's lock.
    auto known = db.read([&](const Json& d) { return resolve_identity_unchanged(d, chat, alts); });
    sender =
        known ? std::move(*known) : db.tx([&](Json& d) { return resolve_identity(d, chat, alts); });
  }

  Json result = ask_bot(body, sender, text, audio, voice_secs);
  if (!result.is_object()) throw std::runtime_error("the bot's reply is not a map");
  if (!result.contains("actions") || !result["actions"].is_array())
    result["actions"] = Json::array();
  Json& actions = result["actions"];

  // Answers to the member id go back to the chat the message came from.
  if (sender != chat) {
    for (Json& a : actions) {
      if (!a.is_object()) continue;
      auto j = a.find("jid");
      if (j != a.end() && j->is_string() && j->get_ref<const std::string&>() == sender) *j = chat;
    }
  }

  // Read before keys are added: adding to `result` moves its members, so the
  // `actions` reference does not outlive the first insertion.
  const bool has_actions = !actions.empty();
  DB().read([&](const Json& d) {
    if (has_actions && !result.contains("mark_read"))
      result["mark_read"] = truthy(setting(d, "mark_as_read"));
    if (has_actions || truthy(result["mark_read"])) result["seen_delay"] = seen_delay(d);
  });
  return result;
}

}  // namespace

Json handle_incoming_message(const Json& body) {
  try {
    return answer_message(body);
  } catch (const std::exception& e) {
    add_log("bot", std::string("Message handling error: ") + e.what(), "error");
  } catch (...) {
    add_log("bot", "Message handling error: unknown error", "error");
  }
  return empty_reply();
}

void otp_failed(const Json& body) {
  const std::string j = text_or_empty(field(body, "jid"));
  const std::string key = bare_jid(j);
  std::string target = DB().read([&](const Json& d) {
    const Json& alias = field(d, "jid_alias");
    const Json& member = field(alias, key);
    return truthy(member) ? text_of(member) : j;
  });
  const BridgeBot bot = bridge_detail::bot();
  if (bot.otp_delivery_failed) bot.otp_delivery_failed(target);
}

Json seen_delay(const Json& d) {
  const Json mode = setting(d, "seen_delay_mode");
  if (mode == "fixed") return clamp_int(setting(d, "seen_delay_fixed"), 5, 1, 60);
  if (mode != "random") return 0;
  auto lo = clamp_int(setting(d, "seen_delay_min"), 1, 1, 60);
  auto hi = clamp_int(setting(d, "seen_delay_max"), 5, 1, 60);
  if (lo > hi) std::swap(lo, hi);
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_real_distribution<double> draw(static_cast<double>(lo), static_cast<double>(hi));
  return std::round(draw(rng) * 10.0) / 10.0;
}

}  // namespace qv
