// The bridge server and the frame every engine request passes through.
#include "engine/bridge.hpp"

#include <mutex>
#include <utility>
#include <vector>

#include "accounts/account_manager.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "bot/chain/brain.hpp"
#include "bot/chain/polls.hpp"
#include "bot/chain/verification.hpp"
#include "engine/bridge_internal.hpp"
#include "engine/engine_manager.hpp"

namespace qv {

// ---------------------------------------------------------------- hooks

namespace {

std::mutex g_hooks_mu;
BridgeBot g_bot;
VoiceTranscriber g_voice;
CampaignResultHandler g_campaign_result;

}  // namespace

void set_bridge_bot(BridgeBot bot) {
  std::lock_guard lock(g_hooks_mu);
  g_bot = std::move(bot);
}

void set_voice_transcriber(VoiceTranscriber fn) {
  std::lock_guard lock(g_hooks_mu);
  g_voice = std::move(fn);
}

void set_campaign_result_handler(CampaignResultHandler fn) {
  std::lock_guard lock(g_hooks_mu);
  g_campaign_result = std::move(fn);
}

namespace bridge_detail {

namespace {

// The request's own account's BotBrain.
BridgeBot account_bot() {
  BridgeBot b;
  b.handle_incoming = [](const std::string& jid, const std::string& text,
                         const std::string& push_name, const std::string& audio,
                         double voice_secs) {
    return BRAIN().handle_incoming(jid, text, push_name, "whatsapp", audio, voice_secs).to_json();
  };
  b.poll_choice = [](const std::string& jid, const Json& choice, const std::string& push_name) {
    return poll_choice(BRAIN(), jid, choice, push_name).to_json();
  };
  b.otp_delivery_failed = [](const std::string& jid) { otp_delivery_failed(DB(), jid); };
  return b;
}

}  // namespace

BridgeBot bot() {
  std::lock_guard lock(g_hooks_mu);
  if (!g_bot.handle_incoming && !g_bot.poll_choice && !g_bot.otp_delivery_failed)
    return account_bot();
  return g_bot;
}

VoiceTranscriber voice() {
  std::lock_guard lock(g_hooks_mu);
  return g_voice;
}

CampaignResultHandler campaign_result() {
  std::lock_guard lock(g_hooks_mu);
  return g_campaign_result;
}

}  // namespace bridge_detail

// ---------------------------------------------------------------- frame

namespace {

HttpResponse ack() { return HttpResponse::json(Json{{"ok", true}}); }

HttpResponse detail_reply(int status, const char* text) {
  return HttpResponse::json(Json{{"detail", text}}, status);
}

// The request body as a map. A body that is absent, too long, of an unreadable
// length, chunked or not a UTF-8 JSON object is the empty map (its unread bytes
// end the connection after the answer). A body the client announced but never
// finished sending gets an answer of its own and no route runs.
std::optional<HttpResponse> read_body_map(HttpRequest& req, Json& out) {
  out = Json::object();
  if (req.chunked() || req.length_invalid()) return std::nullopt;
  auto len = req.content_length();
  if (!len || *len == 0 || *len > BRIDGE_MAX_BODY) return std::nullopt;
  BodyStatus st = req.read_body(BRIDGE_MAX_BODY);
  if (st != BodyStatus::ok) {
    HttpResponse r = st == BodyStatus::timeout ? detail_reply(408, "request timeout")
                                               : detail_reply(400, "bad request");
    r.close = true;
    return r;
  }
  Json v = Json::parse(req.body(), nullptr, /*allow_exceptions=*/false);
  if (v.is_object()) out = std::move(v);
  return std::nullopt;
}

using PostRoute = void (*)(const Json& body);

void post_status(const Json& body) { ENGINE().update_status(body); }

struct PostEntry {
  std::string_view path;
  PostRoute run;
  std::string_view ids[2];  // the ids it may carry
};

// Compared in this order; every route answers the plain acknowledgement except
// /internal/incoming, whose answer is the bot's reply.
constexpr PostEntry kPostRoutes[] = {
    {"/internal/status", post_status, {}},
    {"/internal/otp-failed", otp_failed, {"jid"}},
    {"/internal/outgoing-result", outgoing_result, {"id", "wa_id"}},
    {"/internal/avatar", store_avatar, {"jid"}},
    {"/internal/broadcast-lists", store_broadcast_lists, {}},
    {"/internal/receipt", apply_receipt, {"wa_id", "participant"}},
    {"/internal/contact-result", contact_result, {}},
};

// Ids become document keys and file names: a request with an id that is not
// text (a map, a number) is refused whole, before anything is written.
bool ids_are_text(const Json& body, const std::string_view (&ids)[2]) {
  for (std::string_view key : ids) {
    if (key.empty()) continue;
    const Json& v = bridge_detail::field(body, key);
    if (!v.is_null() && !v.is_string()) return false;
  }
  return true;
}

}  // namespace

HttpResponse handle_bridge_request(HttpRequest& req) {
  const bool post = req.method() == "POST";
  // The body is read before the token is looked at, so a refused request still
  // leaves the connection at a request boundary.
  Json body = Json::object();
  if (post)
    if (auto refused = read_body_map(req, body)) return std::move(*refused);

  std::shared_ptr<Account> acc = ACCOUNTS().by_token(req.header_or("X-Engine-Token"));
  if (!acc) return detail_reply(403, "forbidden");
  using_account bind(acc.get());

  const std::string_view path = req.path();
  if (!post) {
    if (req.method() == "GET" && path == "/internal/outgoing")
      return HttpResponse::json(pop_outgoing(req.query_param("connected") == "1"));
    return detail_reply(404, "not found");
  }
  if (path == "/internal/incoming") {
    if (!ids_are_text(body, {"jid"})) return detail_reply(400, "bad request");
    return HttpResponse::json(handle_incoming_message(body));
  }
  for (const auto& r : kPostRoutes) {
    if (path != r.path) continue;
    if (!ids_are_text(body, r.ids)) return detail_reply(400, "bad request");
    r.run(body);
    return ack();
  }
  return detail_reply(404, "not found");
}

// ---------------------------------------------------------------- server

HttpServerOptions bridge_server_options() {
  HttpServerOptions o;
  o.address = "127.0.0.1";
  o.port = 0;
  o.server_header = "EngineBridge";
  o.log_source = "engine";
  o.methods = {"GET", "POST"};
  return o;
}

EngineBridge::EngineBridge(HttpServerOptions options)
    : server_(std::make_unique<HttpServer>(handle_bridge_request, std::move(options))) {}

void EngineBridge::start() { server_->start(); }
void EngineBridge::stop() { server_->stop(); }
std::uint16_t EngineBridge::port() const { return server_->port(); }

namespace {

std::mutex g_bridge_mu;
// Never destroyed: connection threads may still be answering at exit.
EngineBridge* g_bridge = nullptr;

}  // namespace

void start_engine_bridge() {
  std::lock_guard lock(g_bridge_mu);
  if (g_bridge) return;
  auto bridge = std::make_unique<EngineBridge>();
  bridge->start();
  g_bridge = bridge.release();
  set_internal_port(g_bridge->port());
  add_log("app", "Engine bridge listening on 127.0.0.1:" + std::to_string(g_bridge->port()),
          "info");
}

void stop_engine_bridge() {
  std::lock_guard lock(g_bridge_mu);
  if (g_bridge) g_bridge->stop();
}

bool engine_bridge_started() {
  std::lock_guard lock(g_bridge_mu);
  return g_bridge != nullptr;
}

int INTERNAL_PORT() { return internal_port(); }

VoiceTranscript transcribe_voice(const std::string& path) {
  VoiceTranscriber transcribe = bridge_detail::voice();
  return transcribe ? transcribe(path) : VoiceTranscript{};
}

}  // namespace qv
