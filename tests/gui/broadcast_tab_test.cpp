// The Broadcast page in the real window, over a real account, the real campaign
// service and the real engine manager's request queue.
#include "gui/tabs/broadcast_tab.hpp"

#include <gtest/gtest.h>

#include <QProgressBar>

#include "engine/engine_manager.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs_fixture.hpp"
#include "services/campaigns.hpp"

namespace {

using qv::Json;

class BroadcastPage : public qvtest::TabsFixture {
 protected:
  qv::BroadcastTab* page() { return dynamic_cast<qv::BroadcastTab*>(window_parts(win()).pages[3]); }
  static QString cell(QTableView* t, int row, int col) {
    return t->model()->index(row, col).data().toString();
  }
  static int rows(QTableView* t) { return t->model()->rowCount(); }
  static QStringList column(QTableView* t, int col) {
    QStringList out;
    for (int r = 0; r < rows(t); ++r) out << cell(t, r, col);
    return out;
  }
  static QStringList items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  static void pick(QTableView* t, const QString& name) {
    for (int r = 0; r < rows(t); ++r)
      if (cell(t, r, 0) == name) {
        t->selectRow(r);
        return;
      }
    ADD_FAILURE() << "no row " << name.toStdString();
  }
  // Three lists: readable with people, unreadable with people, one without the keys.
  void seed_lists() {
    acc().db().tx([](Json& d) {
      d["registered_users"] = Json::array({
          {{"jid", "a@lid"}, {"name", "Ali"}, {"mobile_number", "+92 300-111 1111"}},
          {{"jid", "b@lid"}, {"name", "Bilal"}, {"mobile_number", "923002222222"}},
          {{"jid", "c@lid"}, {"name", "Bilal later"}, {"mobile_number", "92-300-2222222"}},
          {{"jid", "d@lid"}, {"name", ""}, {"mobile_number", "923004444444"}},
          {{"jid", "e@lid"}, {"name", "No number"}},  // names no recipient, not even "abc@lid"
      });
      d["wa_broadcast_lists"] = Json::array({
          {{"jid", "1@broadcast"},
           {"name", "<i>VIP</i>"},
           {"readable", true},
           {"updated", "18/12/2026 09:00:00 AM"},
           {"recipients", Json::array({"923001111111:12@s.whatsapp.net",
                                       "923002222222@s.whatsapp.net", "923004444444@s.whatsapp.net",
                                       "923009999999@s.whatsapp.net", "abc@lid"})}},
          {{"jid", "2@broadcast"},
           {"name", "Hidden"},
           {"readable", false},
           {"recipients", Json::array({"1@s.whatsapp.net", "2@s.whatsapp.net"})}},
          {{"jid", "3@broadcast"}, {"name", "Bare"}},
      });
    });
  }
  void set_quota(int quota, int used) {
    acc().db().tx([&](Json& d) {
      d["settings"]["bc_monthly_quota"] = quota;
      d["campaigns"] = Json::array();
      for (int i = 0; i < used; ++i)
        d["campaigns"].push_back({{"id", "b" + std::to_string(i)},
                                  {"name", "old"},
                                  {"kind", "broadcast"},
                                  {"month", qv::month_key()},
                                  {"state", "done"}});
    });
  }
  Json doc() { return acc().db().snapshot(); }
};

TEST_F(BroadcastPage, ListsAndTheirPeople) {
  seed_lists();
  qv::BroadcastTab* p = page();
  ASSERT_TRUE(p);
  p->refresh();
  EXPECT_EQ(items(p->target), (QStringList{"<i>VIP</i> (5)", "Hidden (2)", "Bare (0)"}));
  EXPECT_EQ(p->target->currentData().toString(), "1@broadcast");
  EXPECT_EQ(column(p->lists, 1), (QStringList{"5", "?", "?"}));
  EXPECT_EQ(column(p->lists, 2), (QStringList{"18/12/2026 09:00:00 AM", "", ""}));
  EXPECT_EQ(column(p->recips, 0), (QStringList{"Select a list to see its people."}));
  EXPECT_EQ(p->info->text(), "5 people on this list. Counts as 1 broadcast this month.");

  pick(p->lists, "<i>VIP</i>");
  EXPECT_EQ(column(p->recips, 0), (QStringList{"Ali", "Bilal later", "-", "-", "-"}));
  EXPECT_EQ(column(p->recips, 1), (QStringList{"+923001111111", "+923002222222", "+923004444444",
                                               "+923009999999", "abc@lid"}));
  pick(p->lists, "Bare");
  EXPECT_EQ(column(p->recips, 0),
            (QStringList{"This list has no people, or WhatsApp did not return them."}));

  acc().db().tx([](Json& d) { d.erase("wa_broadcast_lists"); });
  p->refresh();
  EXPECT_EQ(p->target->count(), 0);
  EXPECT_EQ(column(p->lists, 0).join(""),
            "No broadcast lists found yet. Create one in the WhatsApp app on your phone, then "
            "press Refresh "
            "from WhatsApp.");
  EXPECT_EQ(p->info->text(), "Create a broadcast list first (Broadcast lists tab).");
  EXPECT_EQ(column(p->recips, 0), (QStringList{"Select a list to see its people."}));
  EXPECT_FALSE(p->b_send->isEnabled());
}

TEST_F(BroadcastPage, ChoiceAndSelectedRowStayByIdAcrossRefreshes) {
  seed_lists();
  qv::BroadcastTab* p = page();
  p->refresh();
  p->target->setCurrentIndex(1);
  EXPECT_EQ(p->info->text(), "2 people on this list. Counts as 1 broadcast this month.");
  pick(p->lists, "Hidden");
  acc().db().tx([](Json& d) {  // a new list reported in front
    d["wa_broadcast_lists"].insert(d["wa_broadcast_lists"].begin(),
                                   Json{{"jid", "0@broadcast"}, {"name", "New"}});
  });
  p->refresh();
  EXPECT_EQ(p->target->currentText(), "Hidden (2)");
  EXPECT_EQ(qv::selected_data(p->lists).toString(), "2@broadcast");
  EXPECT_EQ(column(p->recips, 1), (QStringList{"+1", "+2"}));

  acc().db().tx([](Json& d) { d["wa_broadcast_lists"].erase(2); });  // "Hidden" is gone
  p->refresh();
  EXPECT_EQ(p->target->currentText(), "New (0)");
  EXPECT_EQ(p->info->text(), "0 people on this list. Counts as 1 broadcast this month.");
  EXPECT_FALSE(qv::selected_data(p->lists).isValid());
  EXPECT_EQ(column(p->recips, 0), (QStringList{"Select a list to see its people."}));
}

TEST_F(BroadcastPage, QuotaLabelBarAndSendButton) {
  struct Case {
    int quota, used;
    const char* label;
    int bar_max, bar_value;
    const char* left;
    bool send;
  };
  const Case cases[] = {
      {0, 3, "3 of \u221E used", 1, 0, "", true},
      {35, 10, "10 of 35 used", 35, 10, "25 broadcasts left this month", true},
      {35, 35, "35 of 35 used", 35, 35, "0 broadcasts left this month", false},
      {5, 7, "7 of 5 used", 5, 5, "0 broadcasts left this month", false},
  };
  seed_lists();
  qv::BroadcastTab* p = page();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    set_quota(c.quota, c.used);
    p->paint_quota(doc());
    EXPECT_EQ(p->q_lbl->text(), QString::fromUtf8(c.label));
    EXPECT_EQ(p->q_bar->maximum(), c.bar_max);
    EXPECT_EQ(p->q_bar->value(), c.bar_value);
    EXPECT_EQ(p->q_left->text(), c.left);
    p->refresh();  // the lists arrive: the button follows the quota only
    EXPECT_EQ(p->b_send->isEnabled(), c.send);
  }
}

TEST_F(BroadcastPage, SendAsksWithTheNextNumberAndClearsOnlyAfterSuccess) {
  seed_lists();
  set_quota(35, 10);
  qv::BroadcastTab* p = page();
  p->refresh();

  p->msg->setPlainText(" \n\t ");
  run_with([&] { p->start_broadcast(); });
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].endsWith("The message is empty."));

  p->msg->setPlainText("Hello {name}, sale today!");
  p->c_name->setText("  ");
  run_with([&] { p->start_broadcast(); }, {press("No")});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains(
      "Send this broadcast?|This will be broadcast 11 of 35 this month.\n\n{name} "
      "will be removed: a broadcast is the same message for everyone."))
      << boxes[0].toStdString();
  EXPECT_EQ(doc()["campaigns"].size(), 10u);
  EXPECT_EQ(p->msg->toPlainText(), "Hello {name}, sale today!");

  run_with([&] { p->start_broadcast(); }, {press("Yes")});
  const Json camp = doc()["campaigns"][0];
  EXPECT_EQ(camp["kind"], "broadcast");
  EXPECT_EQ(camp["name"], "<i>VIP</i>");
  EXPECT_EQ(camp["message"], "Hello {name}, sale today!");
  EXPECT_EQ(note(), "Broadcast started to 5 people.");
  EXPECT_EQ(p->msg->toPlainText(), "");
  EXPECT_EQ(p->c_name->text(), "");
  EXPECT_EQ(p->sub->currentIndex(), 2);
  EXPECT_EQ(p->q_lbl->text(), "11 of 35 used");
  EXPECT_EQ(cell(p->history->table, 0, 0), "<i>VIP</i>");
}

TEST_F(BroadcastPage, RefusalsKeepTheForm) {
  qv::BroadcastTab* p = page();
  p->refresh();
  p->msg->setPlainText("Hi");
  EXPECT_EQ(error_of([&] { p->start_broadcast(); }),
            "Create a broadcast list first (Broadcast lists tab).");
  EXPECT_EQ(p->sub->currentIndex(), 1);

  seed_lists();
  set_quota(35, 34);
  p->refresh();
  p->sub->setCurrentIndex(0);
  p->c_name->setText("Eid");
  set_quota(35, 35);  // used up from elsewhere after the page was painted
  run_with([&] { p->start_broadcast(); }, {press("Yes")});
  EXPECT_EQ(boxes.last().split('|').last(),
            "This month's 35 broadcasts are used up. Use 'Send to all' in Members, or wait for "
            "next month.");
  EXPECT_EQ(p->msg->toPlainText(), "Hi");
  EXPECT_EQ(p->c_name->text(), "Eid");
  EXPECT_EQ(p->sub->currentIndex(), 0);
  EXPECT_EQ(doc()["campaigns"].size(), 35u);

  set_quota(0, 0);
  p->refresh();
  p->target->setCurrentIndex(2);  // no people
  run_with([&] { p->start_broadcast(); }, {press("Yes")});
  EXPECT_EQ(boxes.last().split('|').last(),
            "This list has no people the software could read. Press Refresh from WhatsApp first.");
  EXPECT_EQ(p->msg->toPlainText(), "Hi");
}

TEST_F(BroadcastPage, RefreshFromWhatsappNeedsAConnectionAndQueuesOnce) {
  qv::BroadcastTab* p = page();
  qv::EngineManager& eng = qv::ENGINE();
  eng.pop_requests();
  EXPECT_EQ(error_of([&] { p->refresh_from_whatsapp(); }), "Connect WhatsApp first.");
  EXPECT_EQ(eng.pop_requests(), Json::array());
  eng.update_status({{"state", "connected"}});
  p->refresh_from_whatsapp();
  p->refresh_from_whatsapp();
  EXPECT_EQ(note(), "Reading broadcast lists from WhatsApp...");
  EXPECT_EQ(eng.pop_requests(), (Json{{{"type", "refresh_lists"}}}));
}

TEST_F(BroadcastPage, TicksRepaintHistoryQuotaAndListsOnTheirCalls) {
  seed_lists();
  set_quota(35, 1);
  qv::BroadcastTab* p = page();
  p->refresh();
  const qv::WindowStatus st = win()->status();
  p->msg->setPlainText("draft");
  set_quota(35, 2);
  p->sub->setCurrentIndex(2);
  p->tick(st);
  p->tick(st);
  EXPECT_EQ(rows(p->history->table), 1);
  p->tick(st);  // 3: the shown history
  EXPECT_EQ(rows(p->history->table), 2);
  EXPECT_EQ(p->q_lbl->text(), "1 of 35 used");
  p->sub->setCurrentIndex(0);
  set_quota(35, 3);
  p->tick(st);
  p->tick(st);  // 5: the quota, lists unchanged
  EXPECT_EQ(p->q_lbl->text(), "3 of 35 used");
  EXPECT_EQ(rows(p->history->table), 2);  // only the quota
  EXPECT_EQ(p->msg->toPlainText(), "draft");
  acc().db().tx([](Json& d) {
    d["wa_broadcast_lists"].push_back({{"jid", "4@broadcast"}, {"name", "Four"}});
  });
  for (int i = 0; i < 5; ++i) p->tick(st);  // 10: the number of lists changed
  EXPECT_EQ(p->target->count(), 4);
  EXPECT_EQ(rows(p->history->table), 3);
  EXPECT_EQ(p->msg->toPlainText(), "draft");
}

TEST_F(BroadcastPage, ViewOnlyUserReadsButChangesNothing) {
  ASSERT_TRUE(vault->create_user("vic", "vicpass", "employee", Json{{"broadcast", 1}}).ok);
  seed_lists();
  set_quota(35, 1);
  acc().db().tx([](Json& d) { d["campaigns"][0]["state"] = "running"; });
  sign_in("vic");
  window_parts(win()).tabs->setCurrentIndex(3);
  qv::BroadcastTab* p = page();
  win()->on_tab(3);
  EXPECT_TRUE(p->msg->isReadOnly());
  EXPECT_TRUE(p->c_name->isReadOnly());
  EXPECT_FALSE(p->b_send->isEnabled());
  for (int i = 0; i < 5; ++i) win()->tick();  // the 5th repaints the quota
  EXPECT_FALSE(p->b_send->isEnabled());
  EXPECT_EQ(rows(p->lists), 3);

  // Called past the disabled buttons, the actions still stop at the level check.
  p->msg->setPlainText("Hi");
  run_with([&] { p->start_broadcast(); });
  EXPECT_EQ(boxes.size(), 1);
  p->history->refresh();
  p->history->table->selectRow(0);
  run_with([&] { p->history->action("pause"); });
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_EQ(doc()["campaigns"].size(), 1u);
  EXPECT_EQ(doc()["campaigns"][0]["state"], "running");
}

}  // namespace
