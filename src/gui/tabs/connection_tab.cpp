#include "gui/tabs/connection_tab.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "accounts/account_manager.hpp"
#include "base/context.hpp"
#include "base/values.hpp"
#include "bot/voice/voice.hpp"
#include "components/components.hpp"
#include "engine/engine_view.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/tab_views.hpp"
#include "gui/window/main_window.hpp"
#include "text/strings.hpp"
#include "web/front/tunnel.hpp"
#include "web/sites/site_names.hpp"
#include "web/sites/website.hpp"
#include "web/sites/website_services.hpp"

namespace qv {

namespace {

QLabel* name_label(std::string_view key) {
  auto* l = new QLabel(qtr(key));
  l->setObjectName("CompName");
  l->setWordWrap(true);  // a long name in a narrow window goes on two lines
  return l;
}

QLabel* value_label() {
  auto* l = new QLabel();
  l->setTextFormat(Qt::PlainText);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->setWordWrap(true);
  return l;
}

void paint(QLabel* l, const Toned& t) { tone_label(l, qs(t.text), qs(t.tone)); }

void plain(QLabel* l, const std::string& text) {
  l->setStyleSheet({});
  l->setText(qs(text));
}

// A tunnel start as a background result: [ok, message] and the name prompt, if any.
Json tunnel_start(const Json& name) {
  TunnelStartResult r = svc_tunnel_start(name);
  Json out = Json::array({r.ok, r.message});
  if (r.prompt) out.push_back(*r.prompt);
  return out;
}

Json pair_json(const SvcResult& r) { return Json::array({r.ok, r.message}); }

// An input dialog with a hint above its form.
bool ask(QWidget* parent, const QString& title, const std::vector<InputField>& fields,
         const QString& ok_text, const QString& hint_text, std::map<QString, QString>& out) {
  InputDialog d(parent, title, fields, ok_text);
  d.body->insertWidget(0, hint(hint_text));
  if (!d.exec()) return false;
  for (auto& [k, v] : d.values()) out[k] = v;
  return true;
}

std::string lower_trimmed(const QString& s) { return s.trimmed().toLower().toStdString(); }

}  // namespace

ConnectionTab::ConnectionTab(MainWindow* w) : Tab(w) {
  browser = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
  QWidget* body = scrolled_body(this);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(10, 8, 10, 10);
  row->setSpacing(10);

  auto* qr_group = new QGroupBox(qtr("grp_qr"));
  auto* ql = new QVBoxLayout(qr_group);
  qr = new QRWidget();
  ql->addWidget(new Protected(qr, "hint_protected_qr"), 0, Qt::AlignHCenter);
  auto* steps = hint(qtr("qr_steps"));
  steps->setMaximumWidth(260);
  ql->addWidget(steps);
  ql->addStretch(1);
  row->addWidget(qr_group);

  auto* col = new QVBoxLayout();
  col->setSpacing(8);
  accounts = new AccountsGroup(w);
  col->addWidget(accounts);

  auto* card = new QGroupBox(qtr("grp_controls"));
  auto* cl = new QVBoxLayout(card);
  st = bold("", 1);
  sub = new QLabel();
  sub->setTextFormat(Qt::PlainText);
  sub->setWordWrap(true);
  cl->addWidget(st);
  cl->addWidget(sub);
  auto* buttons = new FlowLayout();
  b_start =
      button(qtr("act_start"), {.slot = [this] { win->start_bot(); }, .icon = "SP_MediaPlay"});
  b_stop = button(qtr("act_stop"),
                  {.slot = [this] { win->stop_bot(); }, .icon = "SP_MediaStop", .kind = "warn"});
  b_logout = button(qtr("act_logout"), {.slot = [this] { win->logout_whatsapp(); },
                                        .icon = "SP_DialogCancelButton",
                                        .kind = "danger"});
  buttons->addWidget(b_start);
  buttons->addWidget(b_stop);
  buttons->addWidget(b_logout);
  cl->addLayout(buttons);
  col->addWidget(card);

  auto* comps = new QGroupBox(qtr("grp_components"));
  comp_grid = new QGridLayout(comps);
  comp_grid->setHorizontalSpacing(10);
  comp_grid->setVerticalSpacing(6);
  for (int r = 0; r < static_cast<int>(COMPS.size()); ++r) {
    const std::string key = COMPS[static_cast<std::size_t>(r)];
    CompRow c;
    c.status = new QLabel("...");
    c.status->setWordWrap(true);
    c.bar = new QProgressBar();
    c.bar->setFixedWidth(120);
    c.bar->setTextVisible(false);
    c.bar->hide();
    c.btn =
        button(qtr("btn_install"),
               {.slot = [this, key] { install(key); }, .icon = "SP_ArrowDown", .kind = "ghost"});
    c.note = hint("");
    c.note->hide();
    comp_grid->addWidget(name_label("comp_" + key), 2 * r, 0);
    comp_grid->addWidget(c.status, 2 * r, 1);
    comp_grid->addWidget(c.bar, 2 * r, 2);
    comp_grid->addWidget(c.btn, 2 * r, 3);
    comp_grid->addWidget(c.note, 2 * r + 1, 1, 1, 3);
    rows[key] = c;
  }
  comp_grid->addWidget(name_label("chk_session"), 12, 0);
  session_lbl = new QLabel();
  session_lbl->setWordWrap(true);
  comp_grid->addWidget(session_lbl, 12, 1, 1, 3);
  auto* recheck = new QHBoxLayout();
  recheck->addStretch(1);
  recheck->addWidget(
      button(qtr("btn_recheck"),
             {.slot = [this] { refresh(); }, .icon = "SP_BrowserReload", .kind = "ghost"}));
  comp_grid->addLayout(recheck, 13, 0, 1, 4);
  comp_grid->setColumnStretch(1, 1);
  col->addWidget(new Protected(comps, "hint_protected_comps"));

  col->addWidget(build_website_group());
  col->addStretch(1);
  row->addLayout(col, 1);
  node_versions_ = {std::nullopt, 0};
}

void ConnectionTab::tick(const WindowStatus& status) {
  const EngineStatus& e = status.engine;
  const EngineView v = engine_view(e);
  tone_label(st, qs(v.short_text), qs(v.tone));
  sub->setText(qs(v.sub));
  b_start->setEnabled(!e.running);
  b_stop->setEnabled(e.running);

  // One read of the matrix: the engine replaces it whole, never in place.
  std::shared_ptr<const QrMatrix> m = e.state == "qr" ? ENGINE().qr_image_shared() : nullptr;
  if (m && m->empty()) m = nullptr;
  qr->set_matrix(m, qs(qr_message(e, m != nullptr)));

  const bool busy = COMPONENTS().any_busy();
  if (was_busy_ && !busy) refresh();
  was_busy_ = busy;
  paint_components();
  paint_website();
  accounts->tick();
}

void ConnectionTab::work(std::function<Json()> fn, std::function<void(const Json&)> done) {
  // A result that arrives once another number is shown belongs to no page here.
  const std::string id = ACCOUNTS().selected().id();
  win->background(std::move(fn), [id, done = std::move(done)](const Json& r) {
    if (ACCOUNTS().selected().id() == id) done(r);
  });
}

// ---- components ---------------------------------------------------------------

void ConnectionTab::refresh() {
  ENGINE().reset_node_version();
  work(
      [] {
        EngineManager& eng = ENGINE();
        std::optional<std::string> text = eng.node_version();
        const int major = eng.node_major();
        return Json::array({text ? Json(*text) : Json(), major});
      },
      [this](const Json& r) { take_node_versions(r); });
}

void ConnectionTab::take_node_versions(const Json& res) {
  // A failed read (an error map) counts as no Node.js.
  if (res.is_array() && res.size() == 2 && (res[0].is_string() || res[0].is_null()))
    node_versions_ = {res[0].is_string() ? std::optional(res[0].get<std::string>()) : std::nullopt,
                      static_cast<int>(clamp_int(res[1], 0, 0, 1000000))};
  else
    node_versions_ = {std::nullopt, 0};
  tick(win->status());
}

void ConnectionTab::paint_components() {
  ComponentManager& cm = COMPONENTS();
  ComponentFacts f;
  f.node_version = node_versions_.first;
  f.node_major = node_versions_.second;
  f.engine_deps = cm.installed("engine");
  f.qr_encoder = cm.installed("qrcode");
  f.cloudflared = cm.installed("cloudflared");
  f.voice = cm.installed("voice");
  if (f.voice) f.voice_model = voice_model_size();
  f.mysql_driver = cm.installed("mysql");
  const bool any = cm.any_busy();
  for (const char* key : COMPS) {
    const CompRow& c = rows[key];
    const bool installed = std::string_view(key) == "node" ? f.node_ok() : cm.installed(key);
    const ComponentRowView r =
        component_row(key, f, cm.job(key), installed, any, cm.failure(key), cm.present_at_end(key));
    paint(c.status, r.status);
    c.bar->setVisible(r.bar_visible);
    if (r.bar_visible) {
      c.bar->setRange(0, r.bar_max);
      if (r.bar_max) c.bar->setValue(r.bar_value);
    }
    if (r.note) {
      c.note->setText(qs(*r.note));
      c.note->setVisible(!r.note->empty());
    }
    c.btn->setText(qs(r.button));
    c.btn->setEnabled(r.button_enabled);
  }
  paint(session_lbl, session_view(ENGINE().has_session()));
}

void ConnectionTab::install(const std::string& key) {
  if (!master_only(this)) return;
  const StatusReply r = COMPONENTS().install(key);
  win->notify(qs(r.message), r.status == "error");
  tick(win->status());
}

// ---- website group ------------------------------------------------------------

QGroupBox* ConnectionTab::build_website_group() {
  auto* g = new QGroupBox(qtr("grp_website"));
  auto* grid = new QGridLayout(g);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  grid->addWidget(hint(qtr("hint_web_intro")), 0, 0, 1, 4);

  web_state = value_label();
  b_web =
      button(qtr("btn_web_on"),
             {.slot = [this] { toggle_website(); }, .icon = "SP_ComputerIcon", .kind = "ghost"});
  web_local = value_label();
  b_local_open = button(qtr("btn_open"), {.slot = [this] { open_url(qs(WEBSITE().local_url())); },
                                          .icon = "SP_DirLinkIcon",
                                          .kind = "ghost"});
  web_public = value_label();
  b_tunnel = button(qtr("btn_go_online"),
                    {.slot = [this] { toggle_tunnel(); }, .icon = "SP_DriveNetIcon"});
  b_pub_copy = button(
      qtr("btn_copy"),
      {.slot = [this] { copy_public(); }, .icon = "SP_FileDialogContentsView", .kind = "ghost"});
  b_pub_open = button(
      qtr("btn_open"),
      {.slot = [this] { open_url(qs(text_or_empty(member_or_null(TUNNEL().status(), "url")))); },
       .icon = "SP_DirLinkIcon",
       .kind = "ghost"});
  sub_info = value_label();
  b_sub = button(
      qtr("btn_sub_request"),
      {.slot = [this] { sub_action(); }, .icon = "SP_FileDialogDetailedView", .kind = "ghost"});
  web_admin = value_label();
  b_admin_open =
      button(qtr("btn_open"),
             {.slot = [this] { open_admin(); }, .icon = "SP_DirLinkIcon", .kind = "ghost"});
  web_domain = new QLineEdit();
  web_domain->setPlaceholderText("myshop.pk");
  b_domain =
      button(qtr("btn_apply"),
             {.slot = [this] { apply_domain(); }, .icon = "SP_DialogApplyButton", .kind = "ghost"});
  domain_info = value_label();

  struct Line {
    const char* title;
    QWidget* value;
    QPushButton* btn;
    int row;
  };
  for (const Line& l : {Line{"lbl_web_server", web_state, b_web, 1},
                        Line{"lbl_local_url", web_local, b_local_open, 2},
                        Line{"lbl_public_url", web_public, b_tunnel, 3},
                        Line{"lbl_online_name", sub_info, b_sub, 5},
                        Line{"lbl_custom_domain", web_domain, b_domain, 6},
                        Line{"lbl_admin_url", web_admin, b_admin_open, 9}}) {
    grid->addWidget(name_label(l.title), l.row, 0);
    grid->addWidget(l.value, l.row, 1, 1, 2);
    grid->addWidget(l.btn, l.row, 3);
  }
  auto* pub_row = new QHBoxLayout();
  pub_row->addStretch(1);
  pub_row->addWidget(b_pub_copy);
  pub_row->addWidget(b_pub_open);
  grid->addLayout(pub_row, 4, 1, 1, 3);
  grid->addWidget(domain_info, 7, 1, 1, 3);
  grid->addWidget(example("ex_custom_domain"), 8, 1, 1, 3);
  grid->setColumnStretch(1, 1);
  return g;
}

void ConnectionTab::paint_website() {
  const WebsiteView v = website_view(WEBSITE().status(), SITE_NAMES().domain().value_or(Json()));
  paint(web_state, v.server);
  b_web->setText(qs(v.web_button));
  plain(web_local, v.local);
  b_local_open->setEnabled(v.local_open);
  paint(web_public, v.pub);
  b_tunnel->setText(qs(v.tunnel_button));
  b_tunnel->setEnabled(v.tunnel_enabled);
  paint(sub_info, v.sub);
  b_sub->setText(qs(v.sub_button));
  b_sub->setEnabled(v.sub_enabled);
  b_pub_copy->setEnabled(v.pub_buttons);
  b_pub_open->setEnabled(v.pub_buttons);
  paint(web_admin, v.admin);
  b_admin_open->setEnabled(v.admin_open);
  plain(domain_info, v.domain_info);
  if (v.domain_field && !web_domain->hasFocus() && web_domain->text().isEmpty())
    web_domain->setText(qs(*v.domain_field));
}

void ConnectionTab::toggle_website() {
  if (!win->may_change("connection")) return;
  run(WEBSITE().running() ? svc_website_stop() : svc_website_start());
  paint_website();
}

void ConnectionTab::toggle_tunnel() {
  if (!win->may_change("connection")) return;
  const std::string state = TUNNEL().state();
  if (state == "running" || state == "starting") {
    run(svc_tunnel_stop());
    paint_website();
    return;
  }
  b_tunnel->setEnabled(false);
  work([] { return tunnel_start(Json()); }, [this](const Json& r) { after_tunnel_start(r); });
}

void ConnectionTab::after_tunnel_start(const Json& r) {
  const auto [ok, message] = result_pair(r);
  const Json extra = result_extra(r);
  if (truthy(member_or_null(extra, "need_name"))) {
    const std::string refused = text_or_empty(member_or_null(extra, "name"));
    if (!refused.empty() && !message.empty()) win->notify(qs(message), true);
    paint_website();
    ask_subdomain_name(text_or_empty(member_or_null(extra, "base")), refused);
    return;
  }
  run({ok, message});
  paint_website();
}

void ConnectionTab::ask_subdomain_name(const std::string& base, const std::string& prev) {
  if (!master_only(this)) return;
  std::map<QString, QString> got;
  if (!ask(this, qtr("q_sub_name"), {{"name", qtr("lbl_sub_name"), qs(prev), "lucky-store"}},
           qtr("btn_go_online"), qs(qv::tr("hint_sub_name", {{"b", name_base(base)}})), got))
    return;
  const std::string name = lower_trimmed(got["name"]);
  if (name.empty()) return;
  if (!confirm(this, qs(qv::tr("q_sub_confirm", {{"h", name + "." + base}})), qtr("hint_sub_once")))
    return;
  b_tunnel->setEnabled(false);
  work([name] { return tunnel_start(Json(name)); },
       [this](const Json& r) { after_tunnel_start(r); });
}

void ConnectionTab::copy_public() {
  const std::string url = text_or_empty(member_or_null(TUNNEL().status(), "url"));
  if (url.empty()) return;
  QApplication::clipboard()->setText(qs(url));
  win->notify(qtr("m_copied"));
}

void ConnectionTab::open_url(const QString& url) {
  // Addresses come from the tunnel client's output and from settings: only web
  // addresses go to the browser.
  if (url.isEmpty() || !openable_url(url.toStdString())) return;
  browser(url);
}

void ConnectionTab::open_admin() {
  const Json s = WEBSITE().status();
  std::string base = text_or_empty(member_or_null(s, "public_url"));
  if (base.empty()) base = text_or_empty(member_or_null(s, "local_url"));
  if (base.empty()) return;
  open_url(qs(base + "/admin"));
}

void ConnectionTab::sub_action() {
  const Json v = sub_view(nullptr);
  if (text_or_empty(member_or_null(v, "host")).empty()) {
    win->notify(qtr("m_sub_missing"), true);
    return;
  }
  if (!master_only(this)) return;
  const std::string base = text_or_empty(member_or_null(v, "base"));
  auto shown = [this](const Json& r) {
    const auto [ok, message] = result_pair(r);
    run({ok, message});
    paint_website();
  };
  std::map<QString, QString> got;
  if (truthy(member_or_null(v, "rename_allowed"))) {
    if (!ask(this, qtr("btn_sub_rename"), {{"name", qtr("lbl_sub_new"), "", "lucky-store"}},
             qtr("btn_save"),
             qs(qv::tr("hint_sub_name", {{"b", name_base(member_or_null(v, "base"))}})), got))
      return;
    const std::string name = lower_trimmed(got["name"]);
    if (name.empty()) return;
    if (!confirm(this, qs(qv::tr("q_sub_confirm", {{"h", name + "." + base}})),
                 qtr("hint_sub_once")))
      return;
    work([name] { return pair_json(svc_sub_rename(Json(name))); }, shown);
    return;
  }
  if (!ask(this, qtr("btn_sub_request"),
           {{"name", qtr("lbl_sub_new"), "", "lucky-store"}, {"note", qtr("lbl_sub_note"), "", ""}},
           qtr("btn_send"), qs(qv::tr("wsub_fixed", {{"h", member_or_null(v, "host")}})), got))
    return;
  const std::string name = got["name"].trimmed().toStdString();
  if (name.empty()) return;
  const std::string note = got["note"].trimmed().toStdString();
  work([name, note] { return pair_json(svc_sub_request(Json(name), Json(note))); }, shown);
}

void ConnectionTab::apply_domain() {
  const std::string domain = web_domain->text().trimmed().toStdString();
  if (domain.empty()) return;
  if (!master_only(this)) return;
  if (!confirm(this, qs(qv::tr("q_domain", {{"d", domain}})), qtr("q_domain_text"))) return;
  work([domain] { return pair_json(SITE_NAMES().request_domain(Json(domain))); },
       [this](const Json& r) {
         const auto [ok, message] = result_pair(r);
         run({ok, message});
         paint_website();
       });
}

}  // namespace qv
