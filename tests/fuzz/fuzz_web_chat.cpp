// The website's customer chat routes, called in-process the way the server calls
// them: login (code request and check, logout), send, clear, history, poll, voice,
// media and the pages, with fuzzed JSON bodies and query texts, logged in or not.
// JSON routes answer a JSON object (a failure too), after each request the
// account's files equal memory and still load, and nothing of a second customer,
// whose session the request did not carry, changed.
//
// Input: a route byte, a flag byte (bit 0: with a customer's session cookie, a
// customer new to each input, so the per-customer limits start afresh and a finding
// replays alone; bit 1 without it: a cookie naming no session; bits 2-4: the voice
// note's type), then the body (POST) or the text after the route's target (GET).
#include <atomic>

#include "base/context.hpp"
#include "base/values.hpp"
#include "engine/engine_manager.hpp"
#include "fuzz_site.hpp"
#include "web/chat/web_chat.hpp"
#include "web/chat/web_sessions.hpp"

using qv::Json;

namespace {

struct Route {
  const char* method;
  const char* target;  // GET: the fuzzed text follows it
};
// The chat's doors: one entry each.
constexpr Route kRoutes[] = {
    {"POST", "/api/auth/request"}, {"POST", "/api/auth/verify"},
    {"POST", "/api/auth/logout"},  {"POST", "/api/send"},
    {"POST", "/api/chat/clear"},   {"POST", "/api/voice"},
    {"GET", "/api/history?"},      {"GET", "/api/poll?"},
    {"GET", "/api/me?"},           {"GET", "/media/"},
    {"GET", "/api/media/"},        {"GET", "/"},
    {"GET", "/theme.css?"},        {"POST", "/api/unknown"},
};

// The customer no request speaks for: none of its records may change.
constexpr const char* kJid = "923001234567@s.whatsapp.net";

// Every record of `jid` in the document, by its place: maps under the jid's own
// name and entries that name it in their "jid" field. Messages on their way to the
// customer are left out: anybody may ask for a sign-in code to a number.
void records_of(const Json& v, const std::string& jid, const std::string& at, Json& out) {
  if (v.is_object()) {
    if (qv::member_or_null(v, "jid") == jid) {
      out[at] = v;
      return;
    }
    for (const auto& [k, child] : v.items()) {
      if (at.empty() && (k == "pending_outgoing_messages" || k == "outgoing_history")) continue;
      if (k == jid)
        out[at + "/" + k] = child;
      else
        records_of(child, jid, at + "/" + k, out);
    }
  } else if (v.is_array()) {
    for (std::size_t i = 0; i < v.size(); ++i)
      records_of(v[i], jid, at + "/" + std::to_string(i), out);
  }
}
Json records_of(const Json& doc, const std::string& jid) {
  Json out = Json::object();
  records_of(doc, jid, "", out);
  return out;
}

struct Setup {
  Setup() {
    acc = qvfuzz::open_site_account();
    qv::WebChatTimings t;
    t.reply_pause = 0.001;
    t.poll_hold = 0.01;
    t.poll_step = 0.005;
    qv::set_web_chat_timings(t);
    static_cast<qv::EngineManager&>(*acc->part(qv::AccountPart::engine))
        .update_status(Json{{"state", "connected"}});
    acc->db().tx([](Json& d) {
      d["settings"]["web_enabled"] = true;
      d["settings"]["web_allow_new"] = true;
      d["settings"]["web_otp_msg"] = "{otp}";
      d["registered_users"].push_back({{"jid", kJid}, {"name", "Ali"}, {"phone", "+923001234567"}});
    });
    qv::using_account bind(acc.get());
    (void)qv::web_session_create(kJid, "+923001234567", "203.0.113.1");
    baseline = acc->db().snapshot();
    handler = qv::make_web_handler(acc.get());
  }
  std::shared_ptr<qv::Account> acc;
  Json baseline;
  qv::HttpHandler handler;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  static std::atomic<unsigned> n{0};
  if (size < 2) return 0;
  const Route& route = kRoutes[data[0] % std::size(kRoutes)];
  const bool logged_in = data[1] & 1, stray_cookie = data[1] & 2;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const bool post = std::string_view(route.method) == "POST";
  const bool voice = std::string_view(route.target) == "/api/voice";
  if (setup.acc->db().snapshot() != setup.baseline) setup.acc->db().replace_all(setup.baseline);

  // A fresh visitor address and customer each time: the process-wide limiter counts both.
  const unsigned k = ++n;
  const std::string ip = "10." + std::to_string((k >> 16) & 255) + "." +
                         std::to_string((k >> 8) & 255) + "." + std::to_string(k & 255);
  qv::HttpHeaders headers{{"Host", "127.0.0.1:8765"}, {"CF-Connecting-IP", ip}};
  if (post) {
    const unsigned type = (data[1] >> 2) & 7;
    headers.emplace_back("Content-Type", voice && type < std::size(qv::WEB_VOICE_TYPES)
                                             ? std::string(qv::WEB_VOICE_TYPES[type].first)
                                             : std::string("application/json"));
  }
  if (logged_in) {
    const std::string digits = "92311" + std::to_string(10000000 + k % 90000000);
    const std::string jid = digits + "@s.whatsapp.net";
    setup.acc->db().tx([&](Json& d) {
      d["registered_users"].push_back({{"jid", jid}, {"name", "Visitor"}, {"phone", "+" + digits}});
    });
    qv::using_account bind(setup.acc.get());
    headers.emplace_back("Cookie", "qel_web=" + qv::web_session_create(jid, "+" + digits, ip));
  } else if (stray_cookie) {
    headers.emplace_back("Cookie", "qel_web=" + qvfuzz::target_text(rest.substr(0, 64)));
  }
  const Json theirs = records_of(setup.acc->db().snapshot(), kJid);
  std::string target = route.target;
  if (!post) target += qvfuzz::target_text(rest.substr(0, 512));
  qv::HttpRequest req = qv::HttpRequest::make(route.method, target, headers,
                                              post ? std::string(rest) : std::string());
  qv::HttpResponse resp = setup.handler(req);
  // A parked answer (poll): its continuation runs as the server would run it.
  for (int i = 0; i < 4 && resp.parked(); ++i) {
    auto p = resp.parked();
    if (i == 3) p->wake.fire();
    resp = p->then(req);
  }
  if (resp.parked()) return 0;  // still waiting: nothing to check yet
  if (std::string_view(route.target).starts_with("/api/") && resp.status != 404 &&
      !std::string_view(route.target).starts_with("/api/media/")) {
    Json answer = Json::parse(resp.body, nullptr, false);
    qvfuzz::check(answer.is_object(), "JSON route answered something else", resp.body);
  }
  qvfuzz::account_files_agree(setup.acc->db());
  const Json now = records_of(setup.acc->db().snapshot(), kJid);
  qvfuzz::check(now == theirs,
                "a request without a customer's session changed that customer's records",
                qvfuzz::shown(Json::diff(theirs, now)));
  return 0;
}
