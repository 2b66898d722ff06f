#include <chrono>
#include <limits>

#include "base/context.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "components/resources.hpp"
#include "shop/closure.hpp"
#include "shop/outgoing.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"
#include "web/chat/chat_hub.hpp"
#include "web/chat/web_chat.hpp"
#include "web/front/rate_limiter.hpp"

namespace qv {

namespace {

// A query value as a whole decimal number; anything else is 0. Numbers past the
// 64-bit range keep their sign at the range's end, so they still compare right.
std::int64_t query_whole(WebHandler& h, std::string_view name) {
  auto v = h.request().query_param(name);
  if (!v) return 0;
  if (auto n = parse_whole_number(*v)) return *n;
  const std::string trimmed(trim(*v));
  std::string_view s = trimmed;
  bool neg = !s.empty() && s.front() == '-';
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  if (s.empty() || ascii_digits(s).find_first_not_of("0123456789") != std::string::npos) return 0;
  return neg ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

Json tail(const Json& list, std::size_t n) {
  Json out = Json::array();
  std::size_t from = list.size() > n ? list.size() - n : 0;
  for (std::size_t i = from; i < list.size(); ++i) out.push_back(list[i]);
  return out;
}

Json newer_than(const Json& list, std::int64_t after) {
  Json out = Json::array();
  for (const auto& m : list)
    if (web_ts_of(m) > after) out.push_back(m);
  return tail(out, WEB_POLL_MAX);
}

HttpResponse not_logged_in(WebHandler& h) { return h.send_json(Json{{"ok", false}}, 401); }
HttpResponse slow_down(WebHandler& h) {
  return h.send_json(Json{{"ok", false}, {"message", tr("m_web_slow_down")}}, 429);
}

std::string jid_of(const Json& session) { return text_of(session.value("jid", Json())); }

}  // namespace

HttpResponse api_history(WebHandler& h) {
  auto s = chat_session(h);
  if (!s) return not_logged_in(h);
  const std::string jid = jid_of(*s);
  const std::int64_t before = query_whole(h, "before");
  if (before != 0) {
    Json kept = Json::array();
    for (const auto& m : web_chat_of(jid))
      if (web_ts_of(m) < before) kept.push_back(m);
    return h.send_json(Json{{"ok", true},
                            {"messages", tail(kept, WEB_CHAT_PAGE)},
                            {"more", kept.size() > WEB_CHAT_PAGE}});
  }
  Json chat;
  {
    // One hold for the look and the store, so two first loads add one opening message.
    std::lock_guard lk(DB().mutex());
    chat = web_chat_of(jid);
    const std::string notice = DB().read([](const Json& d) { return web_closed_text(d); });
    if (!notice.empty()) {
      if (chat.empty() || text_of(chat.back().value("text", Json())) != notice) {
        web_store_message(jid, "bot", notice);
        chat = web_chat_of(jid);
      }
    } else if (chat.empty()) {
      web_store_message(jid, "bot", "", web_menu(DB().snapshot(), jid));
      chat = web_chat_of(jid);
    }
  }
  return h.send_json(Json{{"ok", true},
                          {"messages", tail(chat, WEB_CHAT_PAGE)},
                          {"more", chat.size() > WEB_CHAT_PAGE}});
}

HttpResponse api_send(WebHandler& h, Json& body) {
  auto s = chat_session(h);
  if (!s) return not_logged_in(h);
  const std::string jid = jid_of(*s);
  if (!RATE().allow("chat:" + jid, 20, 60)) return slow_down(h);
  const std::string text = trimmed_text(body.value("text", Json()), 1000);
  const std::string display = trimmed_text(body.value("display", Json()), 300);
  if (text.empty()) return h.send_json(Json{{"ok", false}});
  web_handle_text(jid, text, display);
  return h.send_json(Json{{"ok", true}});
}

HttpResponse api_chat_clear(WebHandler& h, Json&) {
  auto s = chat_session(h);
  if (!s) return not_logged_in(h);
  const std::string jid = jid_of(*s);
  if (!RATE().allow("clear:" + jid, 10, 600)) return slow_down(h);
  (void)web_chat_clear(jid);
  return h.send_json(Json{{"ok", true}});
}

namespace {

struct PollState {
  std::string jid;
  std::int64_t after = 0;
  bool shown_typing = false;
  std::chrono::steady_clock::time_point deadline;
  Account* acc = nullptr;
};

// One look at the chat: the answer, or a park until the customer's next push or
// the next step. Runs on a worker each time; no thread waits in between.
HttpResponse poll_step(WebHandler& h, const std::shared_ptr<PollState>& st) {
  // Listen before looking: a store that lands between the look and the park still
  // wakes this poll (a fired handle parks for no time at all).
  HttpWake wake = HttpWake::make();
  HUB().add_waiter(st->jid, wake);
  Json msgs = newer_than(web_chat_of(st->jid), st->after);
  const bool typing = HUB().is_typing(st->jid);
  const auto now = std::chrono::steady_clock::now();
  if (!msgs.empty() || typing != st->shown_typing || now >= st->deadline) {
    wake.fire();  // leaves no live handle in the hub
    return h.send_json(Json{{"ok", true}, {"messages", std::move(msgs)}, {"typing", typing}});
  }
  if (!chat_session(h)) {
    wake.fire();
    return not_logged_in(h);
  }
  const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(web_chat_timings().poll_step));
  const auto until = std::min(st->deadline, now + step);
  return HttpResponse::park(until, wake, [st, wake](HttpRequest& req) {
    wake.fire();  // a step that ran out leaves no live handle in the hub
    WebHandler next(req, st->acc);
    return poll_step(next, st);
  });
}

}  // namespace

HttpResponse api_poll(WebHandler& h) {
  auto s = chat_session(h);
  if (!s) return not_logged_in(h);
  auto st = std::make_shared<PollState>();
  st->jid = jid_of(*s);
  st->after = query_whole(h, "after");
  st->shown_typing = h.request().query_param("typing").value_or("") == "1";
  st->deadline = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(web_chat_timings().poll_hold));
  st->acc = h.account();
  return poll_step(h, st);
}

void web_chat_register() {
  set_web_chats_purge_hook(web_chats_purge);  // the hourly clean-up drops old messages
  web_register_post("/api/auth/request", api_otp_request);
  web_register_post("/api/auth/verify", api_otp_verify);
  web_register_post("/api/auth/logout", api_logout);
  web_register_get("/api/history", api_history);
  web_register_post("/api/send", api_send);
  web_register_post("/api/chat/clear", api_chat_clear);
  web_register_get("/api/poll", api_poll);
  web_register_get("/api/me", api_me);
  web_register_get("/api/avatar", api_avatar);
  web_register_raw_post("/api/voice", api_voice);
  web_register_get_prefix(
      "/media/", [](WebHandler& h, std::string_view rest) { return web_media(h, rest, true); });
  web_register_get_prefix("/api/media/", [](WebHandler& h, std::string_view rest) {
    return web_media(h, rest, false);
  });
  // Staff see every media file, behind the admin panel's own session check; without
  // the admin module the path stays unknown.
  web_register_get_prefix("/admin/media/", [](WebHandler& h, std::string_view rest) {
    auto admin = web_admin_hooks();
    if (!admin || !admin->auth) return h.send_bytes(404, "Not found", "text/plain; charset=utf-8");
    if (auto refused = admin->auth(h, false)) return std::move(*refused);
    return web_media(h, rest, std::nullopt);
  });
  set_web_notice_store(
      [](const std::string& jid, const std::string& text) { web_store_message(jid, "bot", text); });
}

}  // namespace qv
