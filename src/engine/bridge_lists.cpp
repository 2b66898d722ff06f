// The account's copy of its WhatsApp broadcast lists (wa_broadcast_lists), merged
// from the engine's reports, and the staff's request for a fresh report.
#include <stdexcept>
#include <string>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/values.hpp"
#include "engine/bridge.hpp"
#include "engine/bridge_internal.hpp"
#include "engine/engine_manager.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {

using bridge_detail::field;

namespace {

// One report item merged over the stored entry (or an empty map).
Json merged_entry(const std::string& jid, const Json& item, const Json& prev,
                  const std::string& now) {
  const bool ok = truthy(field(item, "ok"));
  Json e = Json::object();
  e["jid"] = jid;
  std::string name = text_or_empty(field(item, "name"));
  if (name.empty()) name = text_or_empty(field(prev, "name"));
  if (name.empty()) name = jid.substr(0, jid.find('@'));
  e["name"] = name;
  const Json& recips = ok ? field(item, "recipients") : field(prev, "recipients");
  e["recipients"] = recips.is_array() ? recips : Json::array();
  e["updated"] = now;
  e["readable"] = ok || truthy(field(prev, "readable"));
  return e;
}

}  // namespace

void store_broadcast_lists(const Json& data) {
  const Json& raw = field(data, "lists");
  if (truthy(raw) && !raw.is_array()) throw std::invalid_argument("broadcast lists: not a list");
  const Json lists = raw.is_array() ? raw : Json::array();
  if (!lists.empty()) {
    DB().tx([&](Json& d) {
      // Stored order kept, new lists appended: an insertion-ordered map by id.
      Json by_jid = Json::object();
      if (const Json& stored = field(d, "wa_broadcast_lists"); stored.is_array())
        for (const Json& e : stored)
          if (e.is_object()) by_jid[text_of(field(e, "jid"))] = e;
      const std::string now = fmt_datetime();
      for (const Json& item : lists) {
        if (!item.is_object()) throw std::invalid_argument("broadcast lists: an item is not a map");
        const std::string jid = text_or_empty(field(item, "jid"));
        if (!jid.ends_with("@broadcast") || jid == "status@broadcast") continue;
        Json entry = merged_entry(jid, item, field(by_jid, jid), now);
        by_jid[jid] = std::move(entry);
        const std::string error = text_or_empty(field(item, "error"));
        if (!truthy(field(item, "ok")) && !error.empty())
          add_log("broadcast", "Could not read broadcast list " + jid + ": " + error, "warn");
      }
      Json out = Json::array();
      for (Json& e : by_jid) out.push_back(std::move(e));
      d["wa_broadcast_lists"] = std::move(out);
    });
  }
  log_activity("Broadcast lists read from WhatsApp: " + std::to_string(lists.size()));
}

SvcResult svc_refresh_broadcast_lists() {
  EngineManager& engine = ENGINE();
  if (engine.state() != "connected") return {false, tr("m_need_connection")};
  engine.request("refresh_lists");
  return {true, tr("m_lists_refreshing")};
}

}  // namespace qv
