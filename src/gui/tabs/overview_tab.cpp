#include "gui/tabs/overview_tab.hpp"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "accounts/password_vault.hpp"
#include "components/resources.hpp"
#include "engine/engine_view.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/tab_views.hpp"
#include "gui/window/main_window.hpp"
#include "services/maintenance.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

// A tile: the number over its caption.
QFrame* tile(QLabel* num, QLabel* caption, int vmargin) {
  auto* f = new QFrame();
  f->setObjectName("Tile");
  auto* l = new QVBoxLayout(f);
  l->setContentsMargins(12, vmargin, 12, vmargin);
  l->setSpacing(0);
  num->setObjectName("TileNum");
  caption->setObjectName("TileLbl");
  caption->setWordWrap(true);
  l->addWidget(num);
  l->addWidget(caption);
  return f;
}

}  // namespace

OverviewTab::OverviewTab(MainWindow* w) : Tab(w) {
  QWidget* body = scrolled_body(this);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(12, 12, 12, 12);
  v->setSpacing(10);

  auto* card = new QFrame();
  card->setObjectName("StatusCard");
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(16, 12, 16, 12);
  h->setSpacing(12);
  st_dot = new QLabel();
  h->addWidget(st_dot, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout();
  col->setSpacing(2);
  st_title = bold("", 3);
  st_sub = new QLabel();
  st_sub->setWordWrap(true);
  st_sub->setTextFormat(Qt::PlainText);
  st_since = hint("");
  col->addWidget(st_title);
  col->addWidget(st_sub);
  col->addWidget(st_since);
  h->addLayout(col, 1);
  b_start =
      button(qtr("act_start"), {.slot = [this] { win->start_bot(); }, .icon = "SP_MediaPlay"});
  b_stop = button(qtr("act_stop"),
                  {.slot = [this] { win->stop_bot(); }, .icon = "SP_MediaStop", .kind = "warn"});
  h->addWidget(b_start, 0, Qt::AlignVCenter);
  h->addWidget(b_stop, 0, Qt::AlignVCenter);
  v->addWidget(card);

  auto* grid = new QGridLayout();
  grid->setSpacing(10);
  for (std::size_t i = 0; i < TILE_KEYS.size(); ++i) {
    auto* num = new QLabel("0");
    vals[TILE_KEYS[i]] = num;
    auto* f = tile(num, new QLabel(qtr(std::string("stat_") + TILE_KEYS[i])), 8);
    tiles[TILE_KEYS[i]] = f;
    grid->addWidget(f, static_cast<int>(i / 4), static_cast<int>(i % 4));
  }
  v->addLayout(grid);

  auto* usage = new QGridLayout();
  usage->setSpacing(10);
  int c = 0;
  for (const char* key : {"ram", "cpu", "disk"}) {
    auto* num = new QLabel("-");
    auto* caption = new QLabel(qtr(std::string("use_") + key));
    use[key] = {num, caption};
    usage->addWidget(tile(num, caption, 6), 0, c++);
  }
  v->addLayout(usage);

  auto* bottom = new QHBoxLayout();
  bottom->setSpacing(10);
  auto* week = new QGroupBox(qtr("grp_week"));
  auto* wl = new QVBoxLayout(week);
  chart = new WeekChart();
  wl->addWidget(chart, 1);
  legend = new QLabel(QString("<span style='color:") + qs(tone_color("accent1")) +
                      "'>\u25A0</span> " + html_escape(qtr("lbl_received")) +
                      " &nbsp;&nbsp; <span style='color:" + qs(tone_color("info")) +
                      "'>\u25A0</span> " + html_escape(qtr("lbl_replied")));
  legend->setTextFormat(Qt::RichText);
  wl->addWidget(legend);
  bottom->addWidget(week, 3);
  newest = new QGroupBox(qtr("grp_recent"));
  auto* rl = new QVBoxLayout(newest);
  recent = new QListWidget();
  isolate_cells(recent);  // members' names in either direction
  rl->addWidget(recent);
  bottom->addWidget(newest, 2);
  v->addLayout(bottom, 1);
}

void OverviewTab::refresh() {
  // Who may see members sees their counts and the newest of them; who may see
  // rules their count; who may change the connection starts and stops the bot.
  const bool see_members = gui_level("members") >= 1;
  const bool see_rules = gui_level("rules") >= 1;
  for (const char* k : {"members", "pending", "blocked"}) tiles[k]->setVisible(see_members);
  tiles["rules"]->setVisible(see_rules);
  newest->setVisible(see_members);
  const bool drive = gui_level("connection") >= 2;
  b_start->setVisible(drive);
  b_stop->setVisible(drive);

  const DashboardView d = dashboard_view(svc_dashboard());
  for (std::size_t i = 0; i < TILE_KEYS.size(); ++i)
    vals[TILE_KEYS[i]]->setText(QString::number(d.values[i]));
  auto colour = [](QLabel* l, const std::string& tone) {
    l->setStyleSheet(tone.empty() ? QString() : "color: " + qs(tone_color(tone)) + ";");
  };
  colour(vals["spam"], d.spam_tone);
  colour(vals["pending"], d.pending_tone);
  chart->set_data(d.week);
  recent->clear();
  if (see_members)
    for (const auto& line : d.recent) recent->addItem(qs(line));
}

void OverviewTab::tick(const WindowStatus& st) {
  const EngineStatus& e = st.engine;
  paint_usage();
  const EngineView v = engine_view(e);
  st_dot->setPixmap(dot_pixmap(qs(tone_color(v.tone)), 16));
  tone_label(st_title, qs(v.short_text), qs(v.tone));
  st_sub->setText(qs(v.sub));
  const bool since = e.state == "connected" && e.connected_since && !e.connected_since->empty();
  st_since->setText(since ? qs(qv::tr("lbl_since", {{"t", *e.connected_since}})) : QString());
  b_start->setEnabled(!e.running);
  b_stop->setEnabled(e.running);
}

void OverviewTab::paint_usage() {
  const UsageTexts t = usage_texts(RESOURCES().snapshot());
  use["ram"].first->setText(qs(t.ram));
  use["ram"].second->setText(qs(t.ram_caption));
  use["cpu"].first->setText(qs(t.cpu));
  use["cpu"].second->setText(qs(t.cpu_caption));
  use["disk"].first->setText(qs(t.disk));
  use["disk"].second->setText(qs(t.disk_caption));
}

}  // namespace qv
