// The Members page's credits and send-to-all dialogs in the real window, over a
// real account and the real services.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QSpinBox>
#include <QTest>
#include <fstream>

#include "gui/tabs/campaign_view.hpp"
#include "gui/tabs/credits_dialog.hpp"
#include "gui/tabs/members_tab.hpp"
#include "gui/tabs/send_all_dialog.hpp"
#include "gui/tabs_fixture.hpp"
#include "records/settings_lookup.hpp"

namespace {

using qv::Json;

constexpr const char* ALI = "1@s.whatsapp.net";

class MemberDialogs : public qvtest::TabsFixture {
 protected:
  qv::MembersTab* page() { return dynamic_cast<qv::MembersTab*>(window_parts(win()).pages[2]); }
  Json doc() { return acc().db().snapshot(); }
  static QString cell(QTableView* t, int row, int col) {
    return t->model()->index(row, col).data().toString();
  }
  static int rows(QTableView* t) { return t->model()->rowCount(); }
  // Ali (100 credits) and a second member of the same name.
  void seed() {
    acc().db().tx([](Json& d) {
      d["registered_users"] =
          Json::array({{{"jid", ALI}, {"name", "Ali"}, {"credits", 100}},
                       {{"jid", "2@s.whatsapp.net"}, {"name", "Ali"}, {"credits", 5}}});
      d["credit_log"] = Json::array();
    });
  }
  // Selects the member row of `jid` on the page.
  void pick(const char* jid) {
    qv::MembersTab* p = page();
    for (int r = 0; r < rows(p->table); ++r)
      if (p->table->model()->index(r, 0).data(qv::ROLE_DATA).toString() == jid) {
        p->table->selectRow(r);
        return;
      }
    ADD_FAILURE() << "no row " << jid;
  }
};

TEST_F(MemberDialogs, CreditActionsChangeTheBalanceAndShowTheirHistoryRow) {
  seed();
  qv::CreditsDialog dlg(page(), ALI, "Ali");
  EXPECT_EQ(dlg.bal->text(), "Balance: 100 Credit");
  EXPECT_EQ(dlg.sub_lbl->text(), "Subscription: none");
  ASSERT_EQ(rows(dlg.hist), 1);
  EXPECT_EQ(cell(dlg.hist, 0, 0), "No credit changes yet.");

  struct Step {
    const char* kind;
    int amount;
    const char* change;
    const char* balance;
  };
  const Step steps[] = {
      {"cut", 500, "-500", "0"},  // never below 0, the whole cut logged
      {"add", 100, "+100", "100"},
      {"set", 80, "-20", "80"},
      {"add", 0, "+0", "80"},
  };
  for (const auto& s : steps) {
    dlg.amount->setValue(s.amount);
    run_with([&] { dlg.act(s.kind); });
    EXPECT_TRUE(boxes.isEmpty()) << s.kind;
    EXPECT_EQ(note(), QString("Balance is now %1 Credit.").arg(s.balance)) << s.kind;
    EXPECT_EQ(dlg.bal->text(), QString("Balance: %1 Credit").arg(s.balance)) << s.kind;
    EXPECT_EQ(cell(dlg.hist, 0, 1), s.change) << s.kind;
    EXPECT_EQ(cell(dlg.hist, 0, 2), s.balance) << s.kind;
    EXPECT_EQ(doc()["registered_users"][0]["credits"], std::stoi(s.balance)) << s.kind;
  }
  EXPECT_EQ(rows(dlg.hist), 4);
  EXPECT_EQ(doc()["registered_users"][1]["credits"], 5);  // the other Ali untouched

  // The note goes with every following action until changed.
  dlg.note->setText("  Easypaisa  ");
  run_with([&] { dlg.act("add"); });
  run_with([&] { dlg.sub_act("end"); });
  EXPECT_EQ(cell(dlg.hist, 1, 3), "Easypaisa");
  EXPECT_TRUE(cell(dlg.hist, 0, 3).startsWith("Easypaisa -> ended "))
      << cell(dlg.hist, 0, 3).toStdString();
  EXPECT_TRUE(dlg.sub_lbl->text().startsWith("Subscription: ended "));
}

TEST_F(MemberDialogs, AMarkupNameShowsAsItIsInTheDialogsAboutTheMember) {
  acc().db().tx([](Json& d) {
    d["registered_users"] = Json::array({{{"jid", ALI}, {"name", "<b>Sara</b>"}, {"credits", 1}}});
  });
  qv::MembersTab* p = page();
  p->refresh();
  pick(ALI);
  // The texts of the box's labels that hold the name, each checked to be plain.
  QStringList shown;
  auto read_then = [&](const QString& button) -> Answer {
    return [&shown, button](QWidget* box) {
      for (auto* l : box->findChildren<QLabel*>())
        if (l->text().contains("<b>Sara</b>")) {
          EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
          shown << l->text();
        }
      click(box, button);
    };
  };
  run_with([&] { p->message(); }, {read_then("Cancel")});
  EXPECT_TRUE(shown.contains("Message to <b>Sara</b>:")) << shown.join("|").toStdString();
  shown.clear();
  run_with([&] { p->toggle_block(); }, {read_then("No")});
  EXPECT_TRUE(shown.contains("Block <b>Sara</b>?")) << shown.join("|").toStdString();
  shown.clear();
  run_with([&] { p->credits(); }, {read_then("Close")});
  EXPECT_TRUE(shown.contains("Credits of <b>Sara</b>")) << shown.join("|").toStdString();
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_TRUE(doc()["blocked_users"].empty());
}

TEST_F(MemberDialogs, BadDatesAreRefusedAndChangeNothing) {
  seed();
  qv::CreditsDialog dlg(page(), ALI, "Ali");
  const Json before = doc()["registered_users"][0];
  for (const char* date : {"", "15/12/2026", "2026-13-01", "2026-02-30"}) {
    dlg.sdate->setText(date);
    EXPECT_EQ(error_of([&] { dlg.sub_act("set"); }), "Write the date like 2026-12-15.") << date;
    EXPECT_EQ(doc()["registered_users"][0], before) << date;
    EXPECT_EQ(doc()["credit_log"].size(), 0u) << date;
  }
  EXPECT_EQ(dlg.sub_lbl->text(), "Subscription: none");
  dlg.sdate->setText(" 2030-01-31 ");
  run_with([&] { dlg.sub_act("set"); });
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_TRUE(dlg.sub_lbl->text().startsWith("Subscription: until 31/01/2030 ("))
      << dlg.sub_lbl->text().toStdString();
  EXPECT_EQ(cell(dlg.hist, 0, 1), "+0");
}

TEST_F(MemberDialogs, AMemberDeletedMeanwhileIsNeverConfusedWithAnother) {
  seed();
  qv::CreditsDialog dlg(page(), ALI, "Ali");
  acc().db().tx([](Json& d) { d["registered_users"].erase(0); });
  using Action = std::function<void()>;
  for (const Action& action :
       {Action([&] { dlg.act("add"); }), Action([&] { dlg.act("set"); }),
        Action([&] { dlg.sub_act("add"); }), Action([&] { dlg.sub_act("end"); })}) {
    EXPECT_EQ(error_of(action), "Member not found.");
  }
  EXPECT_EQ(dlg.bal->text(), "Balance: 0 Credit");
  EXPECT_EQ(dlg.sub_lbl->text(), "Subscription: none");
  EXPECT_EQ(doc()["registered_users"][0]["credits"], 5);
  EXPECT_EQ(doc()["credit_log"].size(), 0u);
}

TEST_F(MemberDialogs, HistoryListsTheNewestTwoHundredOfThisMemberOnly) {
  seed();
  acc().db().tx([](Json& d) {
    Json log = Json::array();
    for (int i = 0; i < 210; ++i) {
      log.push_back({{"jid", ALI},
                     {"name", "Ali"},
                     {"delta", i % 2 ? -i : i},
                     {"balance", i},
                     {"reason", "r" + std::to_string(i)},
                     {"time", "t" + std::to_string(i)}});
      log.push_back(
          {{"jid", "2@s.whatsapp.net"}, {"name", "Ali"}, {"delta", 1}, {"reason", "other"}});
    }
    log.push_back(Json::object());
    d["credit_log"] = std::move(log);
  });
  qv::CreditsDialog dlg(page(), ALI, "Ali");
  ASSERT_EQ(rows(dlg.hist), 200);
  EXPECT_EQ(cell(dlg.hist, 0, 0), "t0");
  EXPECT_EQ(cell(dlg.hist, 0, 1), "+0");
  EXPECT_EQ(cell(dlg.hist, 1, 1), "-1");
  EXPECT_EQ(cell(dlg.hist, 2, 1), "+2");
  EXPECT_EQ(cell(dlg.hist, 199, 3), "r199");
  for (int r = 0; r < 200; ++r) ASSERT_NE(cell(dlg.hist, r, 3), "other") << r;
}

TEST_F(MemberDialogs, ThePageRefreshesOnceHoweverTheDialogCloses) {
  seed();
  qv::MembersTab* p = page();
  p->refresh();
  int resets = 0;
  QObject::connect(p->table->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

  // Nobody selected: no dialog, no refresh.
  run_with([&] { p->credits(); });
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(resets, 0);

  struct Way {
    const char* name;
    Answer close;
  };
  const Way ways[] = {
      {"Close button", press("Close")},
      {"title bar",
       [](QWidget* box) { static_cast<qv::ThemedDialog*>(box)->titlebar->btn_close->click(); }},
      {"Escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }},
  };
  for (const auto& w : ways) {
    pick("2@s.whatsapp.net");
    resets = 0;
    run_with([&] { p->credits(); }, {[&](QWidget* box) {
               // The title names the member literally; the balance is this member's.
               EXPECT_EQ(box->windowTitle(), "Credits of Ali") << w.name;
               EXPECT_TRUE(boxes.last().contains("Balance: 5 Credit")) << w.name;
               w.close(box);
             }});
    EXPECT_EQ(boxes.size(), 1) << w.name;
    EXPECT_EQ(resets, 1) << w.name;
    EXPECT_FALSE(QApplication::activeModalWidget()) << w.name;
  }
}

TEST(SendAllEstimate, MinutesFromTheStoredPacing) {
  struct Case {
    std::int64_t n;
    Json settings;
    std::int64_t minutes;
  };
  const Json paced = {
      {"bc_delay_min", 8}, {"bc_delay_max", 15}, {"bc_batch_size", 20}, {"bc_batch_pause", 60}};
  const Case cases[] = {
      {100, paced, 25},  // 1150 s of gaps + 5 pauses of 60 s
      {10, paced, 2},
      {0, paced, 0},
      {100,
       {{"bc_delay_min", 8}, {"bc_delay_max", 15}, {"bc_batch_size", 0}, {"bc_batch_pause", 60}},
       20},
      {100, Json::object(), 20},  // missing delays: 8 and 15
      {60, {{"bc_delay_min", "0"}, {"bc_delay_max", ""}, {"bc_batch_size", "abc"}}, 12},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qv::send_all_minutes(c.n, Json{{"settings", c.settings}}), c.minutes)
        << c.n << c.settings.dump();
}

class SendAll : public MemberDialogs {
 protected:
  // `n` members, the first `blocked` of them blocked, with 8/15/20/60 pacing.
  void seed_members(int n, int blocked, int day_limit = 0, int sent_today = 0) {
    acc().db().tx([&](Json& d) {
      Json users = Json::array();
      Json bl = Json::array();
      for (int i = 0; i < n; ++i) {
        const std::string jid = std::to_string(9230000 + i) + "@s.whatsapp.net";
        users.push_back({{"jid", jid}, {"name", "<i>M" + std::to_string(i) + "</i>"}});
        if (i < blocked) bl.push_back(jid);
      }
      d["registered_users"] = std::move(users);
      d["blocked_users"] = std::move(bl);
      d["campaigns"] = Json::array();
      const std::pair<const char*, int> pacing[] = {{"bc_delay_min", 8},
                                                    {"bc_delay_max", 15},
                                                    {"bc_batch_size", 20},
                                                    {"bc_batch_pause", 60},
                                                    {"bc_daily_limit", day_limit}};
      for (const auto& [k, v] : pacing) d["settings"][k] = v;
      d["stats"][qv::stats_day()]["sendall_sent"] = sent_today;
    });
  }
};

TEST_F(SendAll, TheDialogCountsMembersNotBlockedAndTellsTheRules) {
  seed_members(102, 2);
  qv::SendAllDialog dlg(page());
  EXPECT_EQ(dlg.n, 100);
  EXPECT_EQ(dlg.windowTitle(), "Send to all members");
  EXPECT_EQ(dlg.rules->text(),
            "Rule: one message every 8-15 sec, pause 60 sec after every 20 messages.\n"
            "100 recipients, about 25 min with safety delays\n"
            "Today: 0 of \u221E used");
  bool told = false;
  for (auto* l : dlg.findChildren<QLabel*>())
    told = told || l->text() == "Message to 100 members (each gets a separate message)";
  EXPECT_TRUE(told);

  seed_members(10, 0, 50, 7);
  qv::SendAllDialog small(page());
  EXPECT_EQ(small.rules->text().split('\n').mid(1),
            (QStringList{"10 recipients, about 2 min with safety delays", "Today: 7 of 50 used"}));
}

TEST_F(SendAll, StartsACampaignOnlyWithAMessageAndSomeoneToSendTo) {
  seed_members(5, 2);
  qv::MembersTab* p = page();
  window_parts(win()).tabs->setCurrentIndex(2);
  p->refresh();
  auto write = [](const QString& text, const QString& press_on) -> Answer {
    return [=](QWidget* box) {
      box->findChild<QPlainTextEdit*>()->setPlainText(text);
      click(box, press_on);
    };
  };

  run_with([&] { p->send_all(); }, {write(" \n\t ", "Start sending")});
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_TRUE(boxes[0].contains("Message to 3 members"));
  EXPECT_TRUE(boxes[1].endsWith("The message is empty."));
  run_with([&] { p->send_all(); }, {write("Hi", "Cancel")});
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_EQ(doc()["campaigns"].size(), 0u);

  run_with([&] { p->send_all(); }, {write("  Hi {name}  ", "Start sending")});
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_EQ(note(), "Sending to all started: 3 members, about 1 min with safety gaps.");
  const Json camps = doc()["campaigns"];
  ASSERT_EQ(camps.size(), 1u);
  EXPECT_EQ(camps[0]["name"], "All members");
  EXPECT_EQ(camps[0]["message"], "Hi {name}");
  EXPECT_EQ(camps[0]["recipients"].size(), 3u);
  // The send-to-all history is shown with the new campaign on top.
  EXPECT_EQ(p->sub->currentIndex(), 4);
  EXPECT_EQ(p->sendall->table->model()->index(0, 0).data().toString(), "All members");

  // Everyone blocked: the dialog says 0, the service refuses, nothing stored.
  seed_members(2, 2);
  p->sub->setCurrentIndex(0);
  run_with([&] { p->send_all(); }, {write("Hi", "Start sending")});
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_TRUE(boxes[0].contains("0 recipients, about 0 min"));
  EXPECT_TRUE(boxes[1].endsWith("No one to send to (list empty or everyone blocked)."));
  EXPECT_EQ(doc()["campaigns"].size(), 0u);
  EXPECT_EQ(p->sub->currentIndex(), 0);
}

TEST_F(SendAll, AViewOnlyUserCannotStartOne) {
  ASSERT_TRUE(vault->create_user("vic", "vicpass", "employee", Json{{"members", 1}}).ok);
  seed_members(3, 0);
  sign_in("vic");
  EXPECT_EQ(error_of([&] { page()->send_all(); }),
            "You do not have permission for this. Ask the Master Admin.");
  EXPECT_EQ(doc()["campaigns"].size(), 0u);
}

}  // namespace

namespace {

TEST(MembersCsv, EmptyLeadingFieldsAndFormulaStartsKeepTheirColumns) {
  const std::vector<Json> list = {
      {{"jid", "1@s.whatsapp.net"}, {"credits", "7"}, {"is_blocked", true}},
      {{"jid", "2@s.whatsapp.net"},
       {"name", "\tx"},
       {"wa_name", "@y"},
       {"mobile_number", "+92"},
       {"lid", 5}},
  };
  EXPECT_EQ(qv::MembersTab::members_csv(list, "Credit"),
            "\xEF\xBB\xBF"
            "Name,Mobile number,WhatsApp name,WhatsApp ID,LID,Phone "
            "ID,Registered,Blocked,Credit,Subscription\r\n"
            ",,,1@s.whatsapp.net,,,,yes,7,none\r\n"
            "'\tx,+92,'@y,2@s.whatsapp.net,5,,,no,0,none\r\n");
}

}  // namespace

namespace {

// The shared cases of both member exports (the panel's test reads the same file).
TEST(MembersCsv, FormulaLikeNamesAreGuardedAndNumbersNeverAsThePanelDoes) {
  std::ifstream f(std::string(QV_SOURCE_DIR) + "/tests/support/csv_guard_cases.json");
  const Json cases = Json::parse(std::string(std::istreambuf_iterator<char>(f), {}));
  ASSERT_GT(cases["names"].size(), 5u);
  // This export quotes only a field that needs it.
  auto field = [](const std::string& v) {
    if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
    std::string q = "\"";
    for (char c : v) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  const auto& numbers = cases["numbers"];
  for (std::size_t i = 0; i < cases["names"].size(); ++i) {
    const std::string text = cases["names"][i][0].get<std::string>();
    const bool guarded = cases["names"][i][1].get<bool>();
    const std::string mobile = numbers[i % numbers.size()].get<std::string>();
    const std::vector<Json> list = {{{"jid", "1@s.whatsapp.net"},
                                     {"name", text},
                                     {"wa_name", text},
                                     {"mobile_number", mobile}}};
    const std::string want = field(guarded ? "'" + text : text);
    const std::string csv = qv::MembersTab::members_csv(list, "Credit");
    const std::string row = csv.substr(csv.find("\r\n") + 2);
    EXPECT_EQ(row, want + "," + field(mobile) + "," + want + ",1@s.whatsapp.net,,,,no,0,none\r\n")
        << text;
  }
}

}  // namespace
