/*
 * Keeps each customer's chat as a list under "web_chats" in the account document and builds the
 * menu cards shown in it. A message is prepared first, stamped and appended in one transaction,
 * and announced through the hub only after that, so a woken poll finds it stored. Lists are
 * bounded twice: by count at each store and by age in the purge. Readers get copies, and a missing
 * or malformed chat reads as an empty list.
 */
#include <algorithm>
#include <filesystem>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/random.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/media.hpp"
#include "records/settings_lookup.hpp"
#include "rules/menus.hpp"
#include "rules/rule_tree.hpp"
#include "rules/subscriptions.hpp"
#include "store/database.hpp"
#include "web/chat/chat_hub.hpp"
#include "web/chat/web_chat.hpp"

namespace qv {

namespace {

std::string strip(std::string_view s) { return trim_unicode(s); }

// An empty result means there is no picture to show, either because no name is set or because
// media_path finds nothing for it.
std::string media_link(const std::string& name) {
  return !name.empty() && !media_path(name).empty() ? "/media/" + name : std::string();
}

}  // namespace

std::int64_t web_ts_of(const Json& m) {
  if (!m.is_object()) return 0;
  auto it = m.find("ts");
  return it != m.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}

Json web_store_message(const std::string& jid, const std::string& sender, const std::string& text,
                       const Json& menu, const std::string& image, const std::string& audio,
                       const Json& buttons) {
  Json rec{{"id", random_hex(6)},
           {"from", sender},
           {"text", cut_chars(text, 4000)},
           {"time", format_datetime(now_local(), "%I:%M %p")}};
  if (buttons.is_array() && !buttons.empty()) {
    Json out = Json::array();
    // At most four buttons are kept, with label and send text cut to 40 characters. An entry that
    // is not an object still takes a place, with both fields empty.
    for (std::size_t i = 0; i < buttons.size() && i < 4; ++i) {
      const Json& b = buttons[i];
      auto field = [&](const char* k) {
        return b.is_object() ? cut_chars(text_of(b.value(k, Json())), 40) : std::string();
      };
      out.push_back(Json{{"label", field("label")}, {"send", field("send")}});
    }
    rec["buttons"] = std::move(out);
  }
  if (menu.is_object() && !menu.empty()) rec["menu"] = menu;
  if (!image.empty()) rec["image"] = "/media/" + image;
  if (!audio.empty()) rec["audio"] = "/api/media/" + audio;
  DB().tx([&](Json& d) {
    Json& chats = d["web_chats"];
    if (!chats.is_object()) chats = Json::object();
    Json& list = chats[jid];
    if (!list.is_array()) list = Json::array();
    // Times must grow strictly within a chat, because polls ask for messages with a ts above the
    // last one they saw. If the last message has 5000 and the clock also says 5000, or has stepped
    // back, this one gets 5001; with an equal ts a poll could miss it.
    std::int64_t ts = now_ms();
    if (!list.empty()) ts = std::max(ts, web_ts_of(list.back()) + 1);
    rec["ts"] = ts;
    list.push_back(rec);
    // The oldest go first: a list that reaches 301 loses one from its front.
    if (list.size() > WEB_CHAT_KEEP)
      list.erase(list.begin(),
                 list.begin() + static_cast<std::ptrdiff_t>(list.size() - WEB_CHAT_KEEP));
  });
  // For a message from "bot" this push also clears the typing mark.
  HUB().push(jid, Json{{"type", "message"}, {"message", rec}});
  return rec;
}

bool web_chats_purge(Json& d) {
  // Zero days switches the purge off, so messages then go only by count.
  const std::int64_t days = clamp_int(setting(d, "web_chat_keep_days"), 30, 0, 3650);
  if (days == 0) return false;
  const std::int64_t cutoff = now_ms() - days * 86400 * 1000;
  auto chats = d.find("web_chats");
  if (chats == d.end() || !chats->is_object() || chats->empty()) return false;
  bool changed = false;
  // The keys are copied first because the loop below may erase entries of the object it would
  // otherwise be walking.
  std::vector<std::string> keys;
  for (const auto& [k, v] : chats->items()) keys.push_back(k);
  for (const auto& k : keys) {
    Json& list = (*chats)[k];
    if (!list.is_array()) continue;
    Json kept = Json::array();
    // A message without a numeric ts counts as 0 and so is dropped as old.
    for (const auto& m : list)
      if (web_ts_of(m) >= cutoff) kept.push_back(m);
    if (kept.size() == list.size()) continue;
    changed = true;
    // A chat with nothing left loses its key too, so no empty lists pile up.
    if (kept.empty())
      chats->erase(k);
    else
      list = std::move(kept);
  }
  return changed;
}

Json web_chat_of(const std::string& jid) {
  return DB().read([&](const Json& d) {
    auto chats = d.find("web_chats");
    if (chats == d.end() || !chats->is_object()) return Json::array();
    auto it = chats->find(jid);
    return it != chats->end() && it->is_array() ? *it : Json::array();
  });
}

Json web_menu(const Json& d, const std::optional<std::string>& jid, const std::string& level) {
  std::string logo_name = text_of(setting(d, "bot_logo"));
  if (media_path(logo_name).empty()) logo_name.clear();
  const std::string credit = credit_line(d, jid.value_or(""));
  // An empty level, or one that matches no rule, gets the welcome header with an empty level in
  // the card.
  const Json* rule = level.empty() ? nullptr : faq_by_id(d, level);
  std::string header, footer, picture, lvl;
  if (rule && rule->is_object()) {
    std::string answer = text_of(rule->value("answer", Json()));
    // The placeholder has 8 characters and is removed wherever it occurs. An answer of just
    // "{result}" becomes empty, and the header falls back to the emoji and the question in bold.
    for (auto pos = answer.find("{result}"); pos != std::string::npos;
         pos = answer.find("{result}"))
      answer.erase(pos, 8);
    header = strip(answer);
    if (header.empty())
      header = text_of(rule->value("emoji", Json())) + " *" +
               text_of(rule->value("question", Json())) + "*";
    footer = strip(text_of(setting(d, "submenu_nav_msg")));
    picture = text_of(rule->value("image", Json()));
    lvl = text_of(rule->value("id", Json()));
  } else {
    header = bot_header(d);
    if (!credit.empty()) header += credit + "\n\n";
    header += text_of(setting(d, "welcome_msg"));
    footer = strip(text_of(setting(d, "menu_footer_msg")));
    if (truthy(setting(d, "menu_with_logo"))) picture = logo_name;
  }
  Json items = Json::array();
  for (const auto& it : menu_items(d, level, jid)) {
    // Admin entries are left out of the website's card for every customer.
    if (it.kind == "admin") continue;
    items.push_back(Json{{"n", it.n},
                         {"emoji", it.emoji},
                         {"question", it.question},
                         {"token", it.token},
                         {"sub", it.sub},
                         {"image", media_link(it.image)}});
  }
  return Json{{"header", strip(header)},
              {"items", std::move(items)},
              {"footer", footer},
              {"logo", media_link(picture)},
              {"level", lvl}};
}

}  // namespace qv
