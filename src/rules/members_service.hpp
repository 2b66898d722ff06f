#pragma once
// Staff services on members (credits and subscriptions) and the picture import,
// each answering {ok, message} in the current interface language. They open their
// own transaction on the current account's store (DB()) and write their activity
// line after it has ended. The rules behind them are in rules/credits.hpp,
// rules/subscriptions.hpp and records/media.hpp; these add the user texts.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

// ---- credits ----------------------------------------------------------------

// Adds `delta` (a whole number, as number or text; negative removes) to member
// `jid`. Reason: the note, else "admin +N" / "admin -N". Writes the activity line
// "Credits changed for <jid>: +N (now B)".
[[nodiscard]] SvcResult svc_credit_adjust(std::string_view jid, const Json& delta,
                                          std::string_view note = {});
// Sets the balance to `value` (negative counts as 0). Reason: the note, else
// "admin set". No activity line.
[[nodiscard]] SvcResult svc_credit_set(std::string_view jid, const Json& value,
                                       std::string_view note = {});

// ---- subscriptions ----------------------------------------------------------

// The status of an end: "none", "ended <day>" or "until <day> (<n> days)".
std::string sub_text(std::int64_t until);

// The new end, in epoch milliseconds, from the old end (seconds) and now
// (milliseconds); nullopt refuses the change with `refusal`.
using SubEndFn =
    std::function<std::optional<std::int64_t>(std::int64_t old_end, std::int64_t now_ms)>;
// One subscription change in one transaction: stores the new end (whole seconds),
// clears `sub_zeroed` when the end is in the future, logs "<note> -> <status>" in
// the credit log (delta 0) and sweeps this member. An end whose day cannot be
// written (outside the years 1..9999) is refused with `refusal`.
[[nodiscard]] SvcResult change_subscription_end(std::string_view jid, const SubEndFn& fn,
                                                std::string_view note, const std::string& refusal);
// Adds whole `days` (number or text) from the later of the end and now.
[[nodiscard]] SvcResult svc_sub_add(std::string_view jid, const Json& days,
                                    std::string_view note = {});
// Makes the typed day ("2026-12-15") the last day, ending 23:59:59 business time.
[[nodiscard]] SvcResult svc_sub_set(std::string_view jid, const Json& date_text,
                                    std::string_view note = {});
// Ends the subscription now (the end becomes now - 1 s).
[[nodiscard]] SvcResult svc_sub_end(std::string_view jid, std::string_view note = {});
// The sweep over every member of the current account, in its own transaction.
void svc_sub_sweep();
// The same for these members only (those the caller found due).
void svc_sub_sweep_of(const std::vector<std::string>& jids);

// ---- media ------------------------------------------------------------------

// Copies a picture into the current account's media folder; on success the
// message is the new file's name. A failure of the final save throws.
[[nodiscard]] SvcResult svc_import_picture(const std::filesystem::path& path,
                                           std::string_view prefix);

}  // namespace qv
