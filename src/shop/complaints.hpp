#pragma once
// Complaints that customers file with the bot (typed or as a voice note), numbered
// C-0001, C-0002, ... per account, moved by staff through new / in progress /
// resolved, with the customer told when work starts and when it is resolved.
#include <array>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

inline constexpr std::array<std::string_view, 3> COMPLAINT_STATES{"new", "in_progress", "resolved"};
inline constexpr std::size_t COMPLAINT_TEXT_CHARS = 4000;
inline constexpr std::size_t COMPLAINT_NOTE_CHARS = 2000;

bool is_complaint_state(std::string_view s);

// Whether the complaint box is on.
bool complaints_enabled(const Json& d);

// Records a new complaint at the front of d["complaints"] and returns its id.
// `text` and `audio` may be null. Inside the caller's transaction.
std::string complaint_add(Json& d, std::string_view jid, std::string_view channel, const Json& text,
                          const Json& audio, std::string_view push_name = {});

// Sets the state of complaint `c` (a record of `d`) and tells the customer when it
// moved into in_progress or resolved. A state outside COMPLAINT_STATES changes
// nothing. Inside the caller's transaction.
void complaint_set_status(Json& d, Json& c, const Json& status);

// Staff services on the current account; they open their own transaction.
[[nodiscard]] SvcResult svc_complaint_update(std::string_view cid, const Json& status = nullptr,
                                             const Json& note = nullptr);
[[nodiscard]] SvcResult svc_complaint_delete(std::string_view cid);

}  // namespace qv
