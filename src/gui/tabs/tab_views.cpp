#include "gui/tabs/tab_views.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

#include "base/values.hpp"
#include "engine/engine_view.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

// Fixed decimals, rounded to the nearest, never through the process locale (the
// toolkit sets it from the environment, which may use a decimal comma).
std::string fixed(double v, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// A figure as the monitor keeps it (one decimal), a whole number without ".0".
std::string figure(double v) {
  const double r = round1(v);
  return r == static_cast<double>(static_cast<long long>(r))
             ? std::to_string(static_cast<long long>(r))
             : fixed(r, 1);
}

long long count_of(const Json& v) { return clamp_int(v, 0, INT64_MIN, INT64_MAX); }

}  // namespace

UsageTexts usage_texts(const ResourceSnapshot& u) {
  UsageTexts t;
  t.ram = fixed(u.ram_mb, 0) + " MB";
  t.ram_caption = tr("use_ram");
  if (u.total_ram_gb != 0) t.ram_caption += " / " + figure(u.total_ram_gb) + " GB";
  t.cpu = fixed(u.cpu, 1) + " %";
  t.cpu_caption = tr("use_cpu_n", {{"n", u.engines}});
  t.disk = fixed(u.disk_mb, 0) + " MB";
  t.disk_caption = tr("use_disk_free", {{"g", figure(u.disk_free_gb)}});
  return t;
}

std::string member_line(const Json& m) {
  // A part that is not known is left out with its brackets, never shown empty.
  std::string line = text_or_empty(member_or_null(m, "mobile_number"));
  const std::string name = text_or_empty(member_or_null(m, "name"));
  const std::string when = text_or_empty(member_or_null(m, "registered_at"));
  if (!name.empty()) line += (line.empty() ? "" : "   ") + name;
  if (!when.empty()) line += (line.empty() ? "(" : "   (") + when + ")";
  return line;
}

DashboardView dashboard_view(const Json& d) {
  DashboardView v;
  const Json& today = member_or_null(d, "today");
  const Json* src[8] = {&member_or_null(d, "members"),     &member_or_null(today, "incoming"),
                        &member_or_null(today, "replies"), &member_or_null(today, "registrations"),
                        &member_or_null(d, "rules"),       &member_or_null(d, "pending"),
                        &member_or_null(d, "spam_24h"),    &member_or_null(d, "blocked")};
  for (std::size_t i = 0; i < 8; ++i) v.values[i] = count_of(*src[i]);
  if (v.values[6] != 0) v.spam_tone = "bad";
  if (v.values[5] != 0) v.pending_tone = "wait";
  const Json& week = member_or_null(d, "week");
  if (week.is_array())
    for (const auto& day : week) {
      Json copy = day.is_object() ? day : Json::object();
      // The service names days in English; the chart shows the interface language's.
      static constexpr const char* EN_DAYS[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
      if (text_is(member_or_null(copy, "short"), "Today")) copy["short"] = tr("lbl_today");
      for (int i = 0; i < 7; ++i)
        if (text_is(member_or_null(copy, "short"), EN_DAYS[i]))
          copy["short"] = tr("day_" + std::to_string(i));
      v.week.push_back(std::move(copy));
    }
  const Json& recent = member_or_null(d, "recent");
  if (recent.is_array() && !recent.empty()) {
    for (const auto& m : recent) v.recent.push_back(member_line(m));
  } else {
    v.recent.push_back(tr("empty_members_short"));
  }
  return v;
}

std::string qr_message(const EngineStatus& e, bool has_matrix) {
  const std::string& s = e.state;
  if (s == "qr") return has_matrix ? std::string() : tr("chk_qr_missing");
  if (s == "connected") return tr("qr_connected");
  if (s == "starting" || s == "reconnecting") return tr("qr_waiting");
  return tr(e.has_session ? "qr_session" : "qr_press_start");
}

ComponentRowView component_row(std::string_view key, const ComponentFacts& f,
                               const ComponentJob& job, bool installed, bool any_busy,
                               const std::string& failure, bool present_at_end) {
  ComponentRowView r;
  const bool resolved = failure_resolved(job, installed, present_at_end);
  r.status = component_status(key, f, job, resolved);
  if (job.busy) {
    r.bar_visible = true;
    if (job.progress < 0) {
      r.bar_max = 0;
    } else {
      r.bar_value = std::min(job.progress, 100);
    }
  } else if (job.ok.has_value()) {
    r.note = component_note(job, failure, resolved);
  }
  r.button = tr(installed ? "btn_reinstall" : "btn_install");
  r.button_enabled = !any_busy && (key != "engine" || f.node_ok());
  return r;
}

Toned session_view(bool has_session) {
  return has_session ? Toned{tr("chk_session_yes"), "ok"} : Toned{tr("chk_session_no"), "wait"};
}

WebsiteView website_view(const Json& status, const Json& domain) {
  WebsiteView v;
  const bool running = truthy(member_or_null(status, "running"));
  const Json& tunnel = member_or_null(status, "tunnel");
  const std::string tstate = text_or_empty(member_or_null(tunnel, "state"));
  const bool installed = truthy(member_or_null(tunnel, "installed"));
  const std::string local_url = text_or_empty(member_or_null(status, "local_url"));

  v.server = running ? Toned{tr("web_srv_on"), "ok"} : Toned{tr("web_srv_off"), "off"};
  v.web_button = tr(running ? "btn_web_off" : "btn_web_on");
  v.local = local_url.empty() ? "-" : local_url;
  v.local_open = running;

  if (tstate == "running")
    v.pub = {text_or_empty(member_or_null(tunnel, "url")), "ok"};
  else if (tstate == "starting")
    v.pub = {tr("tun_starting"), "wait"};
  else if (tstate == "error")
    v.pub = {tr("tun_error") + ": " + text_or_empty(member_or_null(tunnel, "message")), "bad"};
  else if (!installed)
    v.pub = {tr("chk_cf_missing"), "wait"};
  else
    v.pub = {tr("tun_stopped"), "off"};
  const bool active = tstate == "running" || tstate == "starting";
  v.tunnel_button = tr(active ? "btn_go_offline" : "btn_go_online");
  v.tunnel_enabled = active || installed;

  const Json& sub_raw = member_or_null(status, "sub");
  const Json sub = sub_raw.is_object() ? sub_raw : Json::object();
  const std::string host = text_or_empty(member_or_null(sub, "host"));
  const bool rename_allowed = truthy(member_or_null(sub, "rename_allowed"));
  if (!host.empty()) {
    const bool disabled = text_is(member_or_null(sub, "status"), "disabled");
    std::string text = tr("wsub_fixed", {{"h", host}});
    if (disabled) text += "\n" + tr("m_sub_disabled");
    const Json& request = member_or_null(sub, "request");
    if (rename_allowed)
      text += "\n" + tr("wsub_allowed");
    else if (truthy(request))
      text += "\n" + tr("wsub_pending", {{"n", text_or_empty(member_or_null(request, "name"))}});
    v.sub = {text, disabled ? "bad" : "ok"};
  } else {
    v.sub = {tr(truthy(member_or_null(sub, "enabled")) ? "wsub_none" : "m_sub_off"), "off"};
  }
  v.sub_button = tr(rename_allowed ? "btn_sub_rename" : "btn_sub_request");
  v.sub_enabled = !host.empty();
  v.pub_buttons = tstate == "running";

  if (truthy(member_or_null(status, "admin"))) {
    std::string base = text_or_empty(member_or_null(status, "public_url"));
    if (base.empty()) base = local_url;
    v.admin = base.empty() ? Toned{tr("web_srv_off"), "off"} : Toned{base + "/admin", "ok"};
    v.admin_open = running;
  } else {
    v.admin = {tr("admin_off_note"), "off"};
  }

  if (!domain.is_object() || domain.empty()) {
    v.domain_info = tr("hint_custom_domain");
    return v;
  }
  const std::string word = text_or_empty(member_or_null(domain, "status"));
  const std::string status_text = STRINGS().contains("dst_" + word) ? tr("dst_" + word) : word;
  const std::string name = text_or_empty(member_or_null(domain, "domain"));
  std::string text = tr("lbl_domain_status", {{"d", name}, {"s", status_text}});
  if (auto m = text_or_empty(member_or_null(domain, "message")); !m.empty()) text += "\n" + m;
  if (auto ns = text_or_empty(member_or_null(domain, "nameservers")); !ns.empty())
    text += "\n" + tr("lbl_nameservers") + ":\n" + ns;
  v.domain_info = text;
  v.domain_field = name;
  return v;
}

std::pair<bool, std::string> result_pair(const Json& r) {
  if (r.is_object()) return {false, text_or_empty(member_or_null(r, "message"))};
  if (r.is_array() && !r.empty())
    return {truthy(r[0]), r.size() > 1 ? text_or_empty(r[1]) : std::string()};
  return {false, ""};
}

Json result_extra(const Json& r) {
  if (r.is_array() && r.size() > 2 && r[2].is_object()) return r[2];
  return Json::object();
}

bool openable_url(const std::string& url) {
  auto starts = [&](std::string_view p) {
    if (url.size() <= p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

std::string name_base(const Json& base) {
  std::string b = text_or_empty(base);
  return b.empty() ? "..." : b;
}

std::string own_number(const Json& me) {
  std::string id = text_or_empty(member_or_null(me, "id"));
  if (id.empty()) return "-";
  id = id.substr(0, id.find(':'));
  return "+" + id.substr(0, id.find('@'));
}

AccountRowView account_row(const std::string& id, const std::string& name, bool shown,
                           const EngineStatus& e, std::optional<std::string> local_url) {
  AccountRowView r;
  r.id = id;
  r.name = shown ? "\u25B6 " + name : name;
  r.number = own_number(e.me);
  const EngineView v = engine_view(e);
  r.state = {v.short_text, v.tone};
  r.website = local_url && !local_url->empty() ? *local_url : "-";
  return r;
}

}  // namespace qv
