#include "components/component_status.hpp"

#include "engine/node_runtime.hpp"
#include "text/strings.hpp"

namespace qv {

bool ComponentFacts::node_ok() const {
  return node_version && !node_version->empty() && node_version_fits(*node_version);
}

Toned component_presence(std::string_view key, const ComponentFacts& f) {
  if (key == "node") {
    if (f.node_ok()) return {*f.node_version, "ok"};
    if (!f.node_version || f.node_version->empty()) return {tr("chk_node_missing"), "bad"};
    return {*f.node_version + " - " + tr("chk_node_old"), "bad"};
  }
  if (key == "engine")
    return f.engine_deps ? Toned{tr("chk_installed"), "ok"} : Toned{tr("chk_not_installed"), "bad"};
  if (key == "qrcode")
    return f.qr_encoder ? Toned{tr("chk_ready"), "ok"} : Toned{tr("chk_qr_missing"), "bad"};
  if (key == "cloudflared")
    return f.cloudflared ? Toned{tr("chk_installed"), "ok"} : Toned{tr("chk_cf_missing"), "wait"};
  if (key == "voice")
    return f.voice ? Toned{tr("chk_voice_ready", {{"m", f.voice_model}}), "ok"}
                   : Toned{tr("chk_voice_missing"), "wait"};
  return f.mysql_driver ? Toned{tr("chk_installed"), "ok"} : Toned{tr("chk_mysql_missing"), "wait"};
}

Toned component_status(std::string_view key, const ComponentFacts& f, const ComponentJob& job,
                       bool resolved) {
  if (job.busy) return {job.text, "wait"};
  Toned t = component_presence(key, f);
  if (job.ok == false && !resolved) t.tone = "bad";
  return t;
}

std::string component_note(const ComponentJob& job, const std::string& failure, bool resolved) {
  if (job.busy || !job.ok.has_value()) return "";
  if (*job.ok) return job.text;
  if (resolved) return "";
  return failure.empty() ? job.text : tr("prog_failed_why", {{"e", failure}});
}

bool failure_resolved(const ComponentJob& job, bool installed, bool present_at_end) {
  return !job.busy && job.ok == false && installed && !present_at_end;
}

}  // namespace qv
