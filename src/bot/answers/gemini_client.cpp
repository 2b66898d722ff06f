/*
 * Talks to the Gemini service for three jobs: routing a message, transcribing a voice file and
 * listing models. Routing and transcription build their parts and go through generate_content,
 * which joins the texts of the first candidate; the model list calls fetch_json directly.
 * fetch_json is the one place that sends, and it checks status, size, encoding and depth before a
 * reply is used. Problems are thrown as exceptions for the caller to handle. The client's methods
 * change none of its fields after construction, and GEMINI() hands out one shared instance.
 */
#include "bot/answers/gemini_client.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "base/base64.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "net/http_client.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Replies nested deeper than this are refused before parsing: copying and
// destroying a JSON value recurse once per level.
constexpr int kMaxDepth = 200;

constexpr std::string_view kPromptHead =
    "You route customer messages for a business chat (WhatsApp / website). The customer may "
    "write English, Urdu, Roman Urdu or Hindi, with spelling mistakes. Choose what to open.\n"
    "Menu options:\n";
// The action words and the three keys named here are what read_decision looks for, so the two must
// change together.
constexpr std::string_view kPromptAnswer =
    "\nAnswer ONLY JSON: {\"action\": \"rule\"|\"menu\"|\"complaint\"|\"thanks\"|\"none\", "
    "\"number\": <option number or 0>, \"details\": <true if the message already explains the "
    "complaint>}";
constexpr std::string_view kTranscribeText =
    "Transcribe this voice message exactly as spoken. It may be Urdu, Roman Urdu, Hindi or "
    "English. Write it in Roman letters (Latin alphabet), numbers as digits. Write only the "
    "words, nothing else.";
constexpr std::string_view kHintLead =
    " The customer is choosing from this menu, these words are likely: ";
constexpr std::size_t kHintChars = 800;

// The character after the host must end it or begin a port or path. Otherwise a longer host name
// that merely starts with "localhost" would pass as local.
bool loopback_http(std::string_view base) {
  for (std::string_view host : {"http://127.0.0.1", "http://localhost"}) {
    if (!base.starts_with(host)) continue;
    std::string_view rest = base.substr(host.size());
    if (rest.empty() || rest.front() == ':' || rest.front() == '/') return true;
  }
  return false;
}

Json parse_reply(const std::string& text) {
  // The order matters: encoding and depth are tested on the raw text, before a deeply nested value
  // exists that would have to be destroyed.
  if (!is_valid_utf8(text)) throw std::runtime_error("the reply is not valid UTF-8");
  if (json_nesting_depth(text) > kMaxDepth)
    throw std::runtime_error("the reply is nested too deeply");
  // With exceptions off, a syntax error yields a discarded value, which is turned into this
  // client's own message.
  Json v = Json::parse(text, nullptr, false);
  if (v.is_discarded()) throw std::runtime_error("the reply is not JSON");
  return v;
}

// A member of an object; null when `v` is no object or lacks it.
const Json& member(const Json& v, std::string_view name) {
  // Static because the function returns a reference, which must outlive the call.
  static const Json kNull;
  if (!v.is_object()) return kNull;
  auto it = v.find(name);
  return it == v.end() ? kNull : *it;
}

// Whole-number text as Python reads it: blanks around, an optional sign, digits.
std::optional<long long> whole_number(const std::string& s) {
  std::string t = trim(s);
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  // Nothing left after the blanks and sign, as in "" or "+", is no number.
  if (i == t.size()) return std::nullopt;
  // `n` stops growing once it reaches the cap, so it stays below ten times the cap and cannot
  // overflow, while the remaining characters are still checked. " +3 " gives 3; "3.5" gives
  // nothing.
  long long n = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    // anything past the cap is outside every rule list anyway
    if (n < 1000000000000LL) n = n * 10 + (t[i] - '0');
  }
  return neg ? -n : n;
}

// The rule number of a routing answer; throws for a value that is no number.
long long rule_number(const Json& v) {
  // Null and false count as 0, which read_decision treats as no rule; true counts as 1.
  if (v.is_null() || (v.is_boolean() && !v.get<bool>())) return 0;
  if (v.is_boolean()) return 1;
  // Tested before the integer case, because is_number_integer is also true for unsigned values.
  // The limit keeps a huge value from turning negative in the cast.
  if (v.is_number_unsigned())
    return static_cast<long long>(std::min<std::uint64_t>(v.get<std::uint64_t>(), 1ULL << 62));
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_float()) {
    // Fractions are dropped toward zero, so 2.9 means rule 2. The two limits below come before the
    // cast because converting a double outside the range of long long is undefined; both
    // substitutes lie outside any rule list.
    double d = std::trunc(v.get<double>());
    if (d > 1e15) return std::numeric_limits<long long>::max();
    if (d < -1e15) return -1;
    return static_cast<long long>(d);
  }
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty()) return 0;
    if (auto n = whole_number(s)) return *n;
    throw std::runtime_error("the rule number in the answer is not a whole number");
  }
  throw std::runtime_error(std::string("the rule number in the answer is ") + v.type_name() +
                           ", not a number");
}

std::atomic<const GeminiClient*> g_test_client{nullptr};

}  // namespace

GeminiClient::GeminiClient(std::string base, GeminiTimeouts timeouts, std::string ca_file)
    : base_(std::move(base)), timeouts_(timeouts), ca_file_(std::move(ca_file)) {
  // The check reads base_, since `base` has already been moved from. Trailing slashes are then
  // removed because every path appended later begins with one.
  if (!base_.starts_with("https://") && !loopback_http(base_))
    throw std::invalid_argument("the AI service address must use https");
  while (base_.ends_with('/')) base_.pop_back();
}

std::string GeminiClient::model_path(std::string_view model) {
  return "/models/" + percent_encode(model, "/") + ":generateContent";
}

std::string GeminiClient::request_body(const Json& parts, bool json_mode) {
  Json config = Json::object();
  config["temperature"] = 0.1;
  // Set for routing, whose answer is parsed; transcription leaves it out because it wants plain
  // words.
  if (json_mode) config["responseMimeType"] = "application/json";
  Json content = Json::object();
  content["role"] = "user";
  content["parts"] = parts;
  Json body = Json::object();
  body["contents"] = Json::array({content});
  body["generationConfig"] = std::move(config);
  return to_json_text(body, -1, true);
}

Json GeminiClient::fetch_json(const std::string& method, const std::string& url,
                              const std::string& key, const std::optional<std::string>& body,
                              std::chrono::milliseconds timeout) const {
  HttpHeaders headers;
  if (body) headers.emplace_back("Content-Type", "application/json");
  // The key travels in a header, which keeps it out of the URL.
  headers.emplace_back("x-goog-api-key", key);
  HttpLimits limits;
  limits.timeout = timeout;
  // A deadline for the whole request: a service that trickles bytes would
  // otherwise hold the customer's reply for as long as it likes.
  limits.total = timeout;
  limits.max_body = GEMINI_MAX_REPLY;
  limits.ca_file = ca_file_;
  HttpReply r = http_send(method, url, headers, body, limits);
  // The status is judged first, so an error page is reported by its HTTP status and not as a reply
  // that is not JSON.
  if (r.status < 200 || r.status > 299)
    throw std::runtime_error(
        "HTTP Error " + std::to_string(r.status) +
        (r.reason.empty() ? std::string() : ": " + sanitize_utf8(cut_chars(r.reason, 80))));
  // A reply cut at the limit is refused here, before the parser would report it as broken JSON.
  if (r.capped)
    throw std::runtime_error("the reply is larger than " + std::to_string(GEMINI_MAX_REPLY) +
                             " bytes");
  return parse_reply(r.body);
}

// A reply without candidates, content or parts gives an empty text, while a member of the wrong
// type throws. For routing, an empty text then fails in read_decision; for transcription it is the
// result.
std::string GeminiClient::generate_content(std::string_view model, const std::string& key,
                                           const Json& parts, bool json_mode,
                                           std::optional<std::chrono::milliseconds> timeout) const {
  Json reply = fetch_json("POST", base_ + model_path(model), key, request_body(parts, json_mode),
                          timeout.value_or(timeouts_.routing));
  if (!reply.is_object()) throw std::runtime_error("the reply is not a JSON object");
  const Json& candidates = member(reply, "candidates");
  if (!candidates.is_array() || candidates.empty()) return {};
  const Json& candidate = candidates.front();
  if (!candidate.is_object()) throw std::runtime_error("a candidate of the reply is not an object");
  const Json& content = member(candidate, "content");
  // An absent or empty content is accepted before the type check, so only a filled value of the
  // wrong type is an error.
  if (!truthy(content)) return {};
  if (!content.is_object()) throw std::runtime_error("the content of the reply is not an object");
  const Json& parts_got = member(content, "parts");
  if (parts_got.is_null()) return {};
  if (!parts_got.is_array()) throw std::runtime_error("the parts of the reply are not a list");
  std::string text;
  // Texts are joined without a separator, so one answer split over several parts comes back whole;
  // parts without text are passed over.
  for (const Json& p : parts_got) {
    if (!p.is_object()) throw std::runtime_error("a part of the reply is not an object");
    const Json& t = member(p, "text");
    if (t.is_null()) continue;
    if (!t.is_string()) throw std::runtime_error("a text of the reply is not a string");
    text += t.get_ref<const std::string&>();
  }
  return trim(text);
}

std::vector<std::string> GeminiClient::list_models(const std::string& key) const {
  Json reply =
      fetch_json("GET", base_ + "/models?pageSize=200", key, std::nullopt, timeouts_.models);
  if (!reply.is_object()) throw std::runtime_error("the reply is not a JSON object");
  const Json& models = member(reply, "models");
  std::vector<std::string> out;
  if (models.is_null()) return out;
  if (!models.is_array()) throw std::runtime_error("the model list is not a list");
  for (const Json& m : models) {
    if (!m.is_object()) throw std::runtime_error("a model entry is not an object");
    // Models that do not list generateContent are skipped before their name is looked at, so a
    // missing name matters only for a usable model.
    const Json& methods = member(m, "supportedGenerationMethods");
    if (!methods.is_array() ||
        std::find(methods.begin(), methods.end(), Json("generateContent")) == methods.end())
      continue;
    const Json& name = member(m, "name");
    if (!name.is_string()) throw std::runtime_error("a model that can answer has no name");
    const auto& n = name.get_ref<const std::string&>();
    // The part up to the first slash is dropped: "models/abc" becomes "abc", the form model_path
    // expects, as it adds "/models/" itself.
    std::size_t slash = n.find('/');
    out.push_back(slash == std::string::npos ? n : n.substr(slash + 1));
  }
  return out;
}

std::string GeminiClient::routing_prompt(std::string_view text, const Json& faqs,
                                         bool complaints_on) {
  std::string p(kPromptHead);
  std::size_t number = 0;
  if (faqs.is_array())
    for (const Json& f : faqs) {
      // `number` is still 0 at the first rule, so line breaks fall only between rules. Every entry
      // takes a number, even one without a question, which keeps number minus one equal to its
      // position in `faqs`.
      if (number) p += '\n';
      p += std::to_string(++number) + ". " + text_or_empty(member(f, "question")) +
           " (keywords: " + text_or_empty(member(f, "keywords")) + ")";
    }
  p += "\nComplaint box available: ";
  p += complaints_on ? "yes" : "no";
  p += "\nCustomer message: ";
  p += text;
  p += kPromptAnswer;
  return p;
}

AiDecision GeminiClient::read_decision(std::string_view reply, std::size_t rule_count,
                                       bool complaints_on) {
  // Taking the span from the first opening to the last closing brace drops words or code fences
  // around the object. The later test of `close < open` covers text such as "} {".
  std::size_t open = reply.find('{');
  std::size_t close = reply.rfind('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    throw std::runtime_error("the answer holds no JSON object");
  std::string span(reply.substr(open, close - open + 1));
  if (json_nesting_depth(span) > kMaxDepth)
    throw std::runtime_error("the answer is nested too deeply");
  Json obj = Json::parse(span, nullptr, false);
  if (obj.is_discarded()) throw std::runtime_error("the answer is not valid JSON");
  if (!obj.is_object()) throw std::runtime_error("the answer is not a JSON object");

  std::string act = text_or_empty(member(obj, "action"));
  if (act.empty()) act = "none";
  AiDecision d;
  if (act == "rule") {
    // With five rules, 3 gives "rule" with index 2, while 0 or 6 gives "menu". Testing n >= 1
    // first keeps a negative number from becoming a huge unsigned one.
    long long n = rule_number(member(obj, "number"));
    d.action = "menu";
    if (n >= 1 && static_cast<unsigned long long>(n) <= rule_count) {
      d.action = "rule";
      d.index = static_cast<int>(n - 1);
      d.confidence = 0.9;
    }
    return d;
  }
  // This comes before the check for unknown words, so a complaint with the box closed opens the
  // menu, whereas an unknown word becomes "none".
  if (act == "complaint" && !complaints_on) act = "menu";
  if (act != "menu" && act != "complaint" && act != "thanks" && act != "none") act = "none";
  d.action = act;
  d.details = truthy(member(obj, "details"));
  return d;
}

// The prompt and the upper bound for the answer come from the same `faqs`, so an accepted index
// lies within that list. Exceptions pass through to the caller.
AiDecision GeminiClient::decide(std::string_view text, const Json& faqs, bool complaints_on,
                                std::string_view model, const std::string& key) const {
  Json parts = Json::array({Json{{"text", routing_prompt(text, faqs, complaints_on)}}});
  std::string reply = generate_content(model, key, parts, true, timeouts_.routing);
  return read_decision(reply, faqs.is_array() ? faqs.size() : 0, complaints_on);
}

std::string GeminiClient::mime_type(std::string_view path) {
  // Lower-casing the extension makes "note.MP3" and "note.mp3" the same type.
  std::string ext = ascii_lower(fs::path(std::string(path)).extension().string());
  if (ext == ".webm") return "audio/webm";
  if (ext == ".mp3") return "audio/mp3";
  if (ext == ".m4a") return "audio/mp4";
  if (ext == ".wav") return "audio/wav";
  return "audio/ogg";  // .ogg, .oga, .opus, and anything else
}

std::string GeminiClient::transcription_instruction(std::string_view hint) {
  std::string text(kTranscribeText);
  if (!hint.empty()) {
    text += kHintLead;
    // The limit counts characters, so a long menu is not cut inside a multi-byte one.
    text += cut_chars(hint, kHintChars);
  }
  return text;
}

std::string GeminiClient::transcribe(const std::string& path, std::string_view model,
                                     const std::string& key, std::string_view hint) const {
  std::error_code ec;
  // The size is taken before the file is opened, so a file over the limit is refused without
  // loading it into memory.
  auto size = fs::file_size(path, ec);
  if (ec) throw std::runtime_error("the voice file could not be read: " + ec.message());
  // Base64 makes four bytes of three; the rest of the request needs a little room.
  if (size > (GEMINI_INLINE_LIMIT - 64 * 1024) / 4 * 3)
    throw std::runtime_error("the voice file is too large to send (" + std::to_string(size) +
                             " bytes)");
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Tested after the read: a file that did not open would otherwise go out as an empty recording.
  if (in.bad() || !in.is_open()) throw std::runtime_error("the voice file could not be read");
  Json audio = Json::object();
  audio["mime_type"] = mime_type(path);
  audio["data"] = encode_base64(bytes);
  Json parts = Json::array(
      {Json{{"text", transcription_instruction(hint)}}, Json{{"inline_data", std::move(audio)}}});
  return generate_content(model, key, parts, false, timeouts_.transcription);
}

const GeminiClient& GEMINI() {
  static const auto* client = new GeminiClient();  // used by detached threads: never destroyed
  // Checked on every call, so a client set for tests takes effect at once, even after the normal
  // one exists.
  if (const GeminiClient* t = g_test_client.load()) return *t;
  return *client;
}

// Only the pointer is stored: the caller keeps ownership and must keep the client alive while it
// is in use. Null brings the normal client back.
void use_gemini_client_for_tests(const GeminiClient* client) { g_test_client.store(client); }

}  // namespace qv
