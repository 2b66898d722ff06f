#pragma once
// Verification of new members by a one-time code. While `otp_enabled` is on, a
// sender without a member record is asked for a mobile number, a 4-digit code
// goes to that number over WhatsApp, and the sender becomes a member once the
// same code is typed back. The conversation state is the sender's entry in the
// document's `pending_verifications` (kept across restarts).
//
// Codes and guesses are capped: at most OtpLimits::codes_per_number codes go to
// one number within an hour, and a sender who typed OtpLimits::wrong_per_sender
// wrong codes within an hour is not heard until the hour has passed; the first
// refusal of each spell writes a security log line.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/json.hpp"
#include "bot/chain/contact_saves.hpp"
#include "bot/chain/reply.hpp"

namespace qv {

class Database;

struct OtpLimits {
  int codes_per_number = 5;          // codes sent to one phone number per window
  int wrong_per_sender = 10;         // wrong codes one sender may type per window
  std::int64_t window_ms = 3600000;  // one hour
};

// Events per key within a sliding window, in memory (a restart forgets them).
// Thread-safe.
class OtpGuard {
 public:
  explicit OtpGuard(OtpLimits limits = {});

  // Records a code for `phone` at `now` when the number is below its cap; false
  // (nothing recorded) when it is at the cap.
  bool take_code(const std::string& phone, std::int64_t now);
  // Records a wrong code typed by `sender`.
  void note_wrong(const std::string& sender, std::int64_t now);
  // Milliseconds until `sender` may type a code again; 0 when it may now.
  std::int64_t wrong_wait(const std::string& sender, std::int64_t now);
  // True once per spell of refusals of `key` (the caller logs then).
  bool first_refusal(const std::string& key);

  const OtpLimits& limits() const { return limits_; }

 private:
  using Times = std::deque<std::int64_t>;
  Times& fresh(std::unordered_map<std::string, Times>& map, const std::string& key,
               std::int64_t now);
  void sweep(std::int64_t now);

  OtpLimits limits_;
  std::mutex mu_;
  std::unordered_map<std::string, Times> codes_;  // phone -> times codes went out
  std::unordered_map<std::string, Times> wrong_;  // sender -> times of wrong codes
  std::unordered_map<std::string, bool> told_;    // keys whose refusal spell is logged
  std::size_t calls_ = 0;
};

class OtpVerifier {
 public:
  explicit OtpVerifier(OtpLimits limits = {});

  // One message (stripped, not empty) of sender `jid`, who is no member. Changes
  // `pending_verifications` and, on success, the members, the customer counter,
  // the contact saves and the day's statistics; the caller's transaction writes
  // them. Returns a reply holding exactly one action.
  ReplyResult otp_flow(Json& d, const std::string& jid, const std::string& text,
                       const std::string& push_name, std::int64_t delay);

  OtpGuard& guard() { return guard_; }

 private:
  ReplyResult start_otp(Json& d, const std::string& jid, const std::string& phone_digits,
                        const std::string& push_name, std::int64_t delay, std::int64_t lifetime_ms);
  ReplyResult success(Json& d, const std::string& jid, const Json& entry,
                      const std::string& push_name, std::int64_t delay);

  OtpGuard guard_;
};

// The engine could not deliver the sender's code: an entry in either step goes
// back to awaiting the phone number (its name kept). Opens its own transaction.
void otp_delivery_failed(Database& db, const std::string& jid);

}  // namespace qv
