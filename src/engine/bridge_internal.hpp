#pragma once
// Shared by the bridge's own sources: the installed hooks (a copy per call, so a
// hook replaced meanwhile never runs half-destroyed) and a lenient field lookup.
#include <string_view>

#include "engine/bridge.hpp"

namespace qv::bridge_detail {

BridgeBot bot();
VoiceTranscriber voice();
CampaignResultHandler campaign_result();

// obj[key] when obj is a map holding it, else null. Never inserts.
inline const Json& field(const Json& obj, std::string_view key) {
  static const Json kNull;
  if (!obj.is_object()) return kNull;
  auto it = obj.find(key);
  return it == obj.end() ? kNull : *it;
}

}  // namespace qv::bridge_detail
