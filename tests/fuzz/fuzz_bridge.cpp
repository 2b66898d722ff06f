// The engine bridge's routes, called in-process the way the server calls them, with
// fuzzed bodies (and, when the flag byte says so, a fuzzed account document first).
// Every answer is a JSON object, a wrong token is refused, and after each request
// (one that fails included) the account's files equal memory and still load.
//
// Input: a route byte, a flag byte (bit 0: a wrong token, bit 1: a fuzzed document
// precedes the body, ended by a "\n--body--\n" line), then the body.
#include "base/context.hpp"
#include "bot/chain/brain.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"
#include "fuzz_account.hpp"
#include "store/database.hpp"

using qv::Json;

namespace {

struct Route {
  const char* method;
  const char* target;
};
// Every route of the bridge: one entry each.
constexpr Route kRoutes[] = {
    {"GET", "/internal/outgoing?connected=1"},
    {"GET", "/internal/outgoing"},
    {"POST", "/internal/status"},
    {"POST", "/internal/incoming"},
    {"POST", "/internal/otp-failed"},
    {"POST", "/internal/outgoing-result"},
    {"POST", "/internal/receipt"},
    {"POST", "/internal/avatar"},
    {"POST", "/internal/broadcast-lists"},
    {"POST", "/internal/contact-result"},
    {"POST", "/internal/unknown"},
};

// The bot that answers while the document is fuzzed: a fuzzed document may name
// outside services (AI, HTTP rules, MySQL), which a fuzz run must never call.
qv::BridgeBot quiet_bot() {
  qv::BridgeBot b;
  b.handle_incoming = [](const std::string&, const std::string&, const std::string&,
                         const std::string&, double) {
    return Json{{"mark_read", true}, {"actions", Json::array()}};
  };
  b.poll_choice = [](const std::string&, const Json&, const std::string&) {
    return Json{{"mark_read", true}, {"actions", Json::array()}};
  };
  b.otp_delivery_failed = [](const std::string&) {};
  return b;
}

struct Setup {
  Setup() {
    qv::register_engine_part();
    qv::register_bot_part();
    acc = qvfuzz::open_first_account();
    baseline = acc->db().snapshot();
  }
  std::shared_ptr<qv::Account> acc;
  Json baseline;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  if (size < 2) return 0;
  const Route& route = kRoutes[data[0] % std::size(kRoutes)];
  const bool wrong_token = data[1] & 1;
  const bool fuzzed_doc = data[1] & 2;
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);

  qv::Database& db = setup.acc->db();
  db.replace_all(setup.baseline);
  qv::set_bridge_bot({});
  if (fuzzed_doc) {
    auto [doc, body] = qvfuzz::split_at(rest, "\n--body--\n");
    Json d = Json::parse(doc, nullptr, false);
    db.replace_all(d.is_object() ? d : Json::object());
    qv::set_bridge_bot(quiet_bot());
    rest = body;
  }

  qv::HttpHeaders headers{
      {"X-Engine-Token", wrong_token ? std::string("not-a-token") : setup.acc->token()},
      {"Content-Type", "application/json"}};
  qv::HttpRequest req =
      qv::HttpRequest::make(route.method, route.target, headers, std::string(rest));
  qv::HttpResponse resp;
  try {
    resp = qv::handle_bridge_request(req);
  } catch (const std::exception&) {
    // A route that fails is answered 500 by the server (and logged): the store
    // must still be whole, which the check below shows.
    qvfuzz::account_files_agree(db);
    return 0;
  }
  qvfuzz::check(
      resp.status == 200 || resp.status == 400 || resp.status == 403 || resp.status == 404,
      "unexpected status", std::to_string(resp.status) + " " + resp.body);
  Json answer = Json::parse(resp.body, nullptr, false);
  qvfuzz::check(answer.is_object(), "answer is not a JSON object", resp.body);
  if (wrong_token) qvfuzz::check(resp.status == 403, "a wrong token was let in", resp.body);
  qvfuzz::account_files_agree(db);
  return 0;
}
