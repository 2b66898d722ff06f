#pragma once
// The client of the AI service (the generative-language REST API): routing a
// customer's message over the account's rules, transcribing a voice note, and
// listing the models a key may use. Stateless: every call opens its own
// connection, so any thread may use the one shared client. Nothing is retried,
// no redirect is followed (the key header would go along), TLS is verified.
//
// The API key travels only in its request header; no error text holds it.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "text/offline_assistant.hpp"  // AiDecision

namespace qv {

struct GeminiTimeouts {
  // Each is the deadline of a whole request (connecting, sending and the reply).
  std::chrono::milliseconds routing{30000};
  std::chrono::milliseconds transcription{60000};
  std::chrono::milliseconds models{20000};
};

// A reply is read up to this many bytes; a longer one is an error.
inline constexpr std::size_t GEMINI_MAX_REPLY = 4 * 1024 * 1024;
// The service's limit on one request with inline audio; larger files are
// refused before they are read.
inline constexpr std::size_t GEMINI_INLINE_LIMIT = 20 * 1000 * 1000;

class GeminiClient {
 public:
  static constexpr std::string_view BASE = "https://generativelanguage.googleapis.com/v1beta";

  // `base` replaces BASE (tests); plain http only to 127.0.0.1 or localhost.
  // Throws std::invalid_argument for any other base.
  explicit GeminiClient(std::string base = std::string(BASE), GeminiTimeouts timeouts = {},
                        std::string ca_file = {});

  // One generateContent request with the part objects `parts`; the joined text
  // parts of the first candidate, trimmed ("" when it has none). Throws
  // std::runtime_error with a readable text. No timeout: the routing one.
  std::string generate_content(
      std::string_view model, const std::string& key, const Json& parts, bool json_mode = false,
      std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

  // The ids of the models (first page of up to 200) that support generateContent.
  std::vector<std::string> list_models(const std::string& key) const;

  // The routing decision for one message over `faqs` (positions refer to it).
  AiDecision decide(std::string_view text, const Json& faqs, bool complaints_on,
                    std::string_view model, const std::string& key) const;

  // The words spoken in the audio file at `path`, in Latin letters.
  std::string transcribe(const std::string& path, std::string_view model, const std::string& key,
                         std::string_view hint = {}) const;

  // The pieces of the requests, each exactly as sent.
  static std::string routing_prompt(std::string_view text, const Json& faqs, bool complaints_on);
  static std::string transcription_instruction(std::string_view hint);
  static std::string request_body(const Json& parts, bool json_mode);
  static std::string model_path(std::string_view model);  // "/models/<id>:generateContent"
  static std::string mime_type(std::string_view path);
  // The decision read from the service's answer text for `rule_count` rules.
  static AiDecision read_decision(std::string_view reply, std::size_t rule_count,
                                  bool complaints_on);

  const std::string& base() const { return base_; }

 private:
  Json fetch_json(const std::string& method, const std::string& url, const std::string& key,
                  const std::optional<std::string>& body, std::chrono::milliseconds timeout) const;

  std::string base_;
  GeminiTimeouts timeouts_;
  std::string ca_file_;
};

// The one client of the program (made at start-up, never destroyed).
const GeminiClient& GEMINI();
// Tests: route GEMINI to another client (nullptr: back to the real one). The
// client must outlive every call that may still use it.
void use_gemini_client_for_tests(const GeminiClient* client);

}  // namespace qv
