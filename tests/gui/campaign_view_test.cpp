// The campaign view on the Members page (send to all) and the Broadcast page, over
// a real account and the real campaign service.
#include "gui/tabs/campaign_view.hpp"

#include <gtest/gtest.h>

#include "gui/tabs/broadcast_tab.hpp"
#include "gui/tabs/members_tab.hpp"
#include "gui/tabs_fixture.hpp"
#include "text/strings.hpp"

namespace {

using qv::Json;

Json recipients(std::initializer_list<std::pair<const char*, int>> counts) {
  Json out = Json::array();
  int n = 0;
  for (const auto& [status, k] : counts)
    for (int i = 0; i < k; ++i, ++n)
      out.push_back({{"jid", "9200" + std::to_string(n) + "@s.whatsapp.net"}, {"status", status}});
  return out;
}

class CampaignViews : public qvtest::TabsFixture {
 protected:
  qv::MembersTab* members() { return dynamic_cast<qv::MembersTab*>(window_parts(win()).pages[2]); }
  qv::BroadcastTab* broadcast() {
    return dynamic_cast<qv::BroadcastTab*>(window_parts(win()).pages[3]);
  }
  qv::CampaignView* view() { return members()->sendall; }
  static QString cell(QTableView* t, int row, int col) {
    return t->model()->index(row, col).data().toString();
  }
  static QColor colour(QTableView* t, int row, int col) {
    return t->model()->index(row, col).data(Qt::ForegroundRole).value<QColor>();
  }
  static QColor tone(const char* t) { return QColor(QString::fromStdString(qv::tone_color(t))); }
  static int rows(QTableView* t) { return t->model()->rowCount(); }
  static QStringList column(QTableView* t, int col) {
    QStringList out;
    for (int r = 0; r < rows(t); ++r) out << cell(t, r, col);
    return out;
  }
  static void pick(qv::CampaignView* v, const QString& name) {
    for (int r = 0; r < rows(v->table); ++r)
      if (cell(v->table, r, 0) == name) {
        v->table->selectRow(r);
        return;
      }
    ADD_FAILURE() << "no campaign " << name.toStdString();
  }
  void set_campaigns(Json camps) {
    acc().db().tx([&](Json& d) { d["campaigns"] = std::move(camps); });
  }
  Json stored(const std::string& id) {
    const Json d = acc().db().snapshot();
    for (const auto& c : d["campaigns"])
      if (c.value("id", "") == id) return c;
    return nullptr;
  }
};

TEST_F(CampaignViews, RowsCountProgressAndStatesOfTheViewsKind) {
  set_campaigns(Json::array({
      {{"id", "c1"},
       {"name", "Eid"},
       {"kind", "send_all"},
       {"target", "All members"},
       {"state", "paused"},
       {"created", "01/12/2026 10:00:00 AM"},
       {"recipients",
        recipients({{"sent", 10}, {"delivered", 5}, {"seen", 3}, {"failed", 2}, {"pending", 20}})}},
      {{"id", "c2"}, {"name", "<b>old</b>"}},  // no kind, state, target or recipients
      {{"id", "c3"}, {"name", "List one"}, {"kind", "broadcast"}, {"state", "done"}},
      {{"id", "c4"},
       {"name", "odd"},
       {"state", "stuck"},
       {"recipients", Json::array({{{"jid", "x"}}})}},
  }));
  members()->refresh();
  qv::CampaignView* v = view();
  EXPECT_EQ(column(v->table, 0), (QStringList{"Eid", "<b>old</b>", "odd"}));
  EXPECT_EQ(column(v->table, 1), (QStringList{"All members", "", ""}));
  EXPECT_EQ(column(v->table, 2), (QStringList{"18/40", "0/0", "0/1"}));
  EXPECT_EQ(column(v->table, 3), (QStringList{"8", "0", "0"}));
  EXPECT_EQ(column(v->table, 4), (QStringList{"3", "0", "0"}));
  EXPECT_EQ(column(v->table, 5), (QStringList{"2", "0", "0"}));
  EXPECT_EQ(column(v->table, 6), (QStringList{"Paused", "Sending", "cs_stuck"}));
  EXPECT_EQ(colour(v->table, 0, 6), tone("wait"));
  EXPECT_EQ(colour(v->table, 1, 6), tone("ok"));
  EXPECT_EQ(colour(v->table, 2, 6), tone("off"));
  EXPECT_EQ(cell(v->table, 0, 7), "01/12/2026 10:00:00 AM");
  EXPECT_EQ(cell(v->detail, 0, 0), "Select a row above to see each person's status.");

  pick(v, "<b>old</b>");
  EXPECT_EQ(cell(v->detail, 0, 0), "No broadcasts yet.");

  broadcast()->refresh();
  EXPECT_EQ(column(broadcast()->history->table, 0), (QStringList{"List one"}));
  EXPECT_EQ(cell(broadcast()->history->table, 0, 6), "Finished");

  set_campaigns(Json::array());
  v->refresh();
  EXPECT_EQ(column(v->table, 0), (QStringList{"No broadcasts yet."}));
  EXPECT_EQ(column(v->detail, 0), (QStringList{"Select a row above to see each person's status."}));
}

TEST_F(CampaignViews, RecipientsAreNamedThroughTheirMember) {
  acc().db().tx([](Json& d) {
    d["registered_users"] = Json::array({
        {{"jid", "1@s.whatsapp.net"}, {"name", "Ali"}, {"mobile_number", "+92 300-1111111"}},
        {{"jid", "2@lid"}, {"name", "Sara"}, {"mobile_number", "923002222222"}},
        {{"jid", "3@lid"},
         {"name", "Sara again"},
         {"mobile_number", "92300 2222222"}},  // later wins
        {{"jid", "4@s.whatsapp.net"}, {"name", ""}, {"mobile_number", "923004444444"}},
    });
  });
  set_campaigns(Json::array(
      {{{"id", "c1"},
        {"name", "All"},
        {"recipients", Json::array({
                           {{"jid", "1@s.whatsapp.net"},
                            {"status", "seen"},
                            {"time", "t1"},
                            {"status_time", "t2"}},
                           {{"jid", "923002222222@s.whatsapp.net"},
                            {"status", "delivered"},
                            {"time", "t3"}},                                 // digits of the id
                           {{"jid", "77@lid"}, {"digits", "923002222222"}},  // stored digits
                           {{"jid", "4@s.whatsapp.net"}, {"status", "failed"}},
                           {{"jid", "555@s.whatsapp.net"}, {"status", "bogus"}},
                       })}}}));
  members()->refresh();
  pick(view(), "All");
  QTableView* d = view()->detail;
  EXPECT_EQ(column(d, 0), (QStringList{"Ali", "Sara again", "Sara again", "4@s.whatsapp.net",
                                       "555@s.whatsapp.net"}));
  EXPECT_EQ(column(d, 1),
            (QStringList{"+92 300-1111111", "92300 2222222", "92300 2222222", "923004444444", ""}));
  EXPECT_EQ(column(d, 2), (QStringList{"\u2713\u2713  Seen", "\u2713\u2713  Delivered",
                                       "\u23F3  Queued", "\u2717  Failed", "\u23F3  Queued"}));
  EXPECT_EQ(colour(d, 3, 2), tone("bad"));
  EXPECT_EQ(column(d, 3), (QStringList{"t2", "t3", "", "", ""}));
}

TEST_F(CampaignViews, SelectionFollowsTheCampaignIdAcrossRefreshes) {
  set_campaigns(Json::array({
      {{"id", "a"}, {"name", "A"}, {"recipients", Json::array({{{"jid", "a1"}}})}},
      {{"id", "b"}, {"name", "B"}, {"recipients", Json::array({{{"jid", "b1"}}, {{"jid", "b2"}}})}},
  }));
  qv::CampaignView* v = view();
  v->refresh();
  pick(v, "B");
  EXPECT_EQ(column(v->detail, 0), (QStringList{"b1", "b2"}));
  acc().db().tx([](Json& d) {
    d["campaigns"].insert(d["campaigns"].begin(), Json{{"id", "n"}, {"name", "New"}});
    d["campaigns"][2]["recipients"].push_back({{"jid", "b3"}});
  });
  v->refresh();
  EXPECT_EQ(v->table->currentIndex().row(), 2);
  EXPECT_EQ(column(v->detail, 0), (QStringList{"b1", "b2", "b3"}));

  acc().db().tx([](Json& d) { d["campaigns"].erase(2); });
  v->refresh();
  EXPECT_FALSE(qv::selected_data(v->table).isValid());
  EXPECT_EQ(column(v->detail, 0), (QStringList{"Select a row above to see each person's status."}));
}

TEST_F(CampaignViews, EachActionWordAgainstEachState) {
  struct Case {
    const char* state;
    const char* word;
    const char* after;  // nullptr: removed
    const char* note;   // "": none
  };
  const Case cases[] = {
      {"running", "pause", "paused", "Broadcast paused."},
      {"limit", "pause", "paused", "Broadcast paused."},
      {"paused", "pause", "paused", ""},
      {"done", "pause", "done", ""},
      {"paused", "resume", "running", "Broadcast resumed."},
      {"running", "resume", "running", ""},
      {"cancelled", "resume", "cancelled", ""},
      {"running", "cancel", "cancelled", "Broadcast cancelled."},
      {"limit", "cancel", "cancelled", "Broadcast cancelled."},
      {"paused", "cancel", "cancelled", "Broadcast cancelled."},
      {"done", "cancel", "done", ""},
      {"cancelled", "cancel", "cancelled", ""},
      {"running", "delete", nullptr, "Broadcast deleted."},
      {"done", "delete", nullptr, "Broadcast deleted."},
  };
  qv::CampaignView* v = view();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " " + c.word);
    set_campaigns(Json::array({{{"id", "k"},
                                {"name", "K"},
                                {"state", c.state},
                                {"recipients", recipients({{"sent", 2}, {"pending", 3}})}}}));
    v->refresh();
    pick(v, "K");
    window_parts(win()).status_bar->clearMessage();
    const bool asks = std::string_view(c.word) == "cancel" || std::string_view(c.word) == "delete";
    run_with([&] { v->action(c.word); }, {press("Yes")});
    ASSERT_EQ(boxes.size(), asks ? 1 : 0);
    if (asks) {
      EXPECT_TRUE(boxes[0].contains(c.word == std::string("cancel")
                                        ? "Cancel this broadcast?"
                                        : "Delete this broadcast from history?"))
          << boxes[0].toStdString();
    }
    EXPECT_EQ(note(), c.note);
    const Json camp = stored("k");
    if (!c.after) {
      EXPECT_TRUE(camp.is_null());
      EXPECT_EQ(column(v->table, 0), (QStringList{"No broadcasts yet."}));
      continue;
    }
    EXPECT_EQ(camp["state"], c.after);
    EXPECT_EQ(cell(v->table, 0, 6), QString::fromStdString(qv::tr(std::string("cs_") + c.after)));
    const bool cancelled_now =
        std::string_view(c.word) == "cancel" && std::string_view(c.note) != "";
    int pending = 0, cancelled = 0;
    for (const auto& r : camp["recipients"]) {
      pending += r["status"] == "pending";
      cancelled += r["status"] == "cancelled";
    }
    EXPECT_EQ(pending, cancelled_now ? 0 : 3);
    EXPECT_EQ(cancelled, cancelled_now ? 3 : 0);
    EXPECT_EQ(qv::selected_data(v->table).toString(), "k");  // still selected after the refresh
  }
}

TEST_F(CampaignViews, RefusalsAndQuestionsAnsweredNo) {
  set_campaigns(Json::array({{{"id", "k"}, {"name", "K"}, {"state", "running"}}}));
  qv::CampaignView* v = view();
  v->refresh();
  EXPECT_EQ(error_of([&] { v->action("pause"); }), "Select a row first.");
  EXPECT_EQ(stored("k")["state"], "running");

  pick(v, "K");
  run_with([&] { v->action("delete"); }, {press("No")});
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_FALSE(stored("k").is_null());

  // Gone meanwhile (the admin panel deleted it): the service's error, then a refresh.
  set_campaigns(Json::array());
  EXPECT_EQ(error_of([&] { v->action("pause"); }), "Broadcast not found.");
  EXPECT_EQ(column(v->table, 0), (QStringList{"No broadcasts yet."}));
}

TEST_F(CampaignViews, MembersPageShowsTheHistoryAndRepaintsItOnlyWhenShown) {
  qv::MembersTab* p = members();
  p->refresh();
  EXPECT_EQ(p->sub->count(), 5);
  EXPECT_EQ(p->sub->tabText(4), "Send to all history");
  EXPECT_EQ(p->sub->widget(4), p->sendall);

  set_campaigns(Json::array({{{"id", "c"}, {"name", "Fresh"}}}));
  const qv::WindowStatus st = win()->status();
  p->sub->setCurrentIndex(0);
  for (int i = 0; i < 3; ++i) p->tick(st);  // tick 3 with another sub-tab
  EXPECT_EQ(cell(view()->table, 0, 0), "No broadcasts yet.");
  p->sub->setCurrentIndex(4);
  for (int i = 0; i < 2; ++i) p->tick(st);  // ticks 4, 5
  EXPECT_EQ(cell(view()->table, 0, 0), "No broadcasts yet.");
  p->tick(st);  // tick 6
  EXPECT_EQ(cell(view()->table, 0, 0), "Fresh");
}

}  // namespace
