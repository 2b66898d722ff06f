// The website's customer chat routes, called in-process the way the server calls
// them: login (code request and check, logout), send, clear, history, poll, voice,
// media and the pages, with fuzzed JSON bodies and query texts, logged in or not.
// JSON routes answer a JSON object (a failure too), and after each request the
// account's files equal memory and still load.
//
// Input: a route byte, a flag byte (bit 0: with the customer's session cookie),
// then the body (POST) or the text after the route's target (GET).
#include <atomic>

#include "core/context.hpp"
#include "engine/engine_manager.hpp"
#include "fuzz_site.hpp"
#include "web/web_chat.hpp"
#include "web/web_sessions.hpp"

using qv::Json;

namespace {

struct Route {
  const char* method;
  const char* target;  // GET: the fuzzed text follows it
};
// The chat's doors: one entry each.
constexpr Route kRoutes[] = {
    {"POST", "/api/auth/request"}, {"POST", "/api/auth/verify"}, {"POST", "/api/auth/logout"},
    {"POST", "/api/send"},         {"POST", "/api/chat/clear"},  {"POST", "/api/voice"},
    {"GET", "/api/history?"},      {"GET", "/api/poll?"},        {"GET", "/api/me?"},
    {"GET", "/media/"},            {"GET", "/api/media/"},       {"GET", "/"},
    {"GET", "/theme.css?"},        {"POST", "/api/unknown"},
};

constexpr const char* kJid = "923001234567@s.whatsapp.net";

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
    token = qv::web_session_create(kJid, "+923001234567", "203.0.113.1");
    baseline = acc->db().snapshot();
    handler = qv::make_web_handler(acc.get());
  }
  std::shared_ptr<qv::Account> acc;
  std::string token;
  Json baseline;
  qv::HttpHandler handler;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  static std::atomic<unsigned> n{0};
  if (size < 2) return 0;
  const Route& route = kRoutes[data[0] % std::size(kRoutes)];
  const bool logged_in = data[1] & 1;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const bool post = std::string_view(route.method) == "POST";
  setup.acc->db().replace_all(setup.baseline);

  // A fresh visitor address each time: the process-wide limiter would soon refuse one.
  const unsigned k = ++n;
  const std::string ip = "10." + std::to_string((k >> 16) & 255) + "." +
                         std::to_string((k >> 8) & 255) + "." + std::to_string(k & 255);
  qv::HttpHeaders headers{{"Host", "127.0.0.1:8765"}, {"CF-Connecting-IP", ip}};
  if (post) headers.emplace_back("Content-Type", "application/json");
  if (logged_in) headers.emplace_back("Cookie", "qel_web=" + setup.token);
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
  return 0;
}
