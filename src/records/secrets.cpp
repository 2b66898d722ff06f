/*
 * Converts secrets between plain text and a prefixed, sealed Base64 form, and seals those settings
 * that are still plain. The prefix alone decides which form a value is in, so hiding twice changes
 * nothing and revealing plain text returns it as it is.
 */
#include "records/secrets.hpp"

#include <atomic>
#include <exception>

#include "base/base64.hpp"
#include "base/log.hpp"
#include "base/seal.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"

namespace qv {

namespace {

std::string hide_text(std::string_view v) {
  if (v.empty() || v.starts_with(SECRET_PREFIX)) return std::string(v);
  return std::string(SECRET_PREFIX) + encode_base64(seal_secret(v));
}

std::string reveal_text(std::string_view v) {
  if (!v.starts_with(SECRET_PREFIX)) return std::string(v);
  try {
    auto blob = decode_base64_strict(v.substr(SECRET_PREFIX.size()));
    if (!blob) return {};
    std::string plain = unseal_secret(*blob);
    // Opened bytes that are not valid UTF-8 count as a failure and give "", like bad Base64 or a
    // failed unsealing.
    return is_valid_utf8(plain) ? plain : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string hide_secret(const Json& value) { return hide_text(text_or_empty(value)); }

std::string reveal_secret(const Json& value) { return reveal_text(text_or_empty(value)); }

std::optional<std::string> seal_if_plain(const Json& stored) {
  // A number is sealed as its text; null, booleans, lists and objects are left alone.
  if (!(stored.is_string() || stored.is_number())) return std::nullopt;
  const std::string text = text_or_empty(stored);
  if (text.empty() || text.starts_with(SECRET_PREFIX)) return std::nullopt;
  return hide_text(text);
}

bool hide_plain_secrets(Json& settings) {
  if (!settings.is_object()) return false;
  bool changed = false;
  for (std::string_view key : SECRET_SETTINGS) {
    auto it = settings.find(key);
    if (it == settings.end()) continue;
    // The try is inside the loop so one failure doesn't keep the other keys from being sealed. The
    // setting is assigned only after sealing succeeded, so a failure leaves its old value whole.
    try {
      if (auto sealed = seal_if_plain(*it)) {
        *it = std::move(*sealed);
        changed = true;
      }
    } catch (const std::exception& e) {
      add_log("db",
              "The setting " + std::string(key) +
                  " stays stored in plain form: it could not be sealed (" + e.what() + ")",
              "warn");
    }
  }
  return changed;
}

namespace {
// Atomic, so threads can set and read it without a lock.
std::atomic<bool> g_lost_key_announced{false};
}  // namespace

void set_lost_key_announced() { g_lost_key_announced = true; }
bool lost_key_announced() { return g_lost_key_announced.load(); }

}  // namespace qv
