#include "gui/tabs/status_cell.hpp"

#include "text/strings.hpp"

namespace qv {

const std::map<std::string, StatusLook, std::less<>> STATUS_VIEW = {
    {"pending", {"st_queued", "wait", "\u23F3"}},
    {"queued", {"st_queued", "wait", "\u23F3"}},
    {"sending", {"st_sending", "info", "\u23F3"}},
    {"sent", {"st_sent", "off", "\u2713"}},
    {"delivered", {"st_delivered", "info", "\u2713\u2713"}},
    {"seen", {"st_seen", "ok", "\u2713\u2713"}},
    {"failed", {"st_failed", "bad", "\u2717"}},
    {"skipped", {"st_skipped", "off", "\u2013"}},
    {"cancelled", {"cs_cancelled", "off", "\u2013"}},
    {"unknown", {"st_unknown", "off", "?"}},
};

std::pair<std::string, std::string> status_cell(const Json& status) {
  auto it = status.is_string() ? STATUS_VIEW.find(status.get_ref<const std::string&>())
                               : STATUS_VIEW.end();
  if (it == STATUS_VIEW.end()) it = STATUS_VIEW.find("queued");
  const StatusLook& v = it->second;
  return {v.mark + "  " + tr(v.key), v.tone};
}

}  // namespace qv
