#pragma once
// A stand-in for the AI service on the test HTTP server: records every request
// and answers each with what the test scripted last (a reply, or a queue of
// replies used in turn, the last one repeating).
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "rules/support/test_http_server.hpp"

namespace qvtest {

class AiStandIn {
 public:
  AiStandIn() : server_([this](const SeenRequest&) { return next(); }) {}

  // Every following request gets `r`.
  void answer(CannedReply r) { answer_in_turn({std::move(r)}); }
  void answer_in_turn(std::vector<CannedReply> rs) {
    std::lock_guard lock(mu_);
    script_.assign(rs.begin(), rs.end());
  }

  // The address to give the client in place of the public one.
  std::string base() const { return server_.url("/v1beta"); }
  std::vector<SeenRequest> requests() const { return server_.requests(); }

  // A generateContent reply whose first candidate holds these text parts.
  static CannedReply text_parts(const std::vector<std::string>& texts) {
    qv::Json parts = qv::Json::array();
    for (const auto& t : texts) parts.push_back({{"text", t}});
    qv::Json body = {{"candidates", {{{"content", {{"parts", parts}, {"role", "model"}}}}}}};
    return json(200, body.dump());
  }
  static CannedReply json(int status, std::string body) {
    return {status, {{"Content-Type", "application/json"}}, std::move(body)};
  }
  // A model list: entries of {"name"?, "supportedGenerationMethods"}.
  static CannedReply models(qv::Json entries, const std::string& page_token = {}) {
    qv::Json body = {{"models", std::move(entries)}};
    if (!page_token.empty()) body["nextPageToken"] = page_token;
    return json(200, body.dump());
  }

 private:
  CannedReply next() {
    std::lock_guard lock(mu_);
    if (script_.empty()) return json(500, "{\"error\": \"nothing scripted\"}");
    CannedReply r = script_.front();
    if (script_.size() > 1) script_.pop_front();
    return r;
  }

  std::mutex mu_;
  std::deque<CannedReply> script_;
  TestHttpServer server_;  // last: its threads use the script
};

}  // namespace qvtest
