#include "engine/engine_view.hpp"

#include "base/values.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

std::string field(const Json& me, const char* key) {
  if (!me.is_object()) return {};
  auto it = me.find(key);
  return it == me.end() || it->is_null() ? std::string() : text_of(*it);
}

}  // namespace

EngineView engine_view(const EngineStatus& st) {
  const std::string state = st.state.empty() ? "stopped" : st.state;
  EngineView v;
  if (state == "connected")
    v.tone = "ok";
  else if (state == "qr" || state == "starting" || state == "reconnecting")
    v.tone = "wait";
  else if (state == "logged_out" || state == "conflict" || state == "error")
    v.tone = "bad";
  else
    v.tone = "off";
  const auto& table = STRINGS();
  v.short_text = tr(table.contains("st_" + state) ? "st_" + state : "st_stopped");
  v.sub = tr(table.contains("sub_" + state) ? "sub_" + state : "sub_stopped");

  if (std::string id = field(st.me, "id"); state == "connected" && !id.empty()) {
    std::string num = id.substr(0, id.find(':'));
    num = num.substr(0, num.find('@'));
    std::string name = field(st.me, "name");
    v.sub = tr("sub_connected_as", {{"num", "+" + num}, {"name", name.empty() ? "-" : name}});
  } else if (state == "stopped" && st.has_session) {
    v.sub = tr("sub_stopped_session");
  } else if (state == "error") {
    if (st.err_code == "forbidden")
      v.sub = tr("sub_err_forbidden");
    else if (st.err_code == "missing_engine")
      v.sub = tr("m_need_install");
    else if (!st.message.empty())
      v.sub = tr("sub_error") + "\n" + st.message;
  } else if (state == "reconnecting" && !st.message.empty()) {
    v.sub = st.message;
  }
  return v;
}

}  // namespace qv
