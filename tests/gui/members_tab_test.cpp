// The Members page in the real window, over a real account and the real services.
#include "gui/tabs/members_tab.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/context.hpp"
#include "gui/tabs/status_cell.hpp"
#include "gui/tabs_fixture.hpp"
#include "web/chat/chat_hub.hpp"

namespace {

using qv::Json;

TEST(StatusCell, EveryWordAndTheFallbacks) {
  struct Case {
    Json status;
    const char* text;
    const char* tone;
  };
  const Case cases[] = {
      {"pending", "\u23F3  Queued", "wait"},
      {"queued", "\u23F3  Queued", "wait"},
      {"sending", "\u23F3  Sending", "info"},
      {"sent", "\u2713  Sent", "off"},
      {"delivered", "\u2713\u2713  Delivered", "info"},
      {"seen", "\u2713\u2713  Seen", "ok"},
      {"failed", "\u2717  Failed", "bad"},
      {"skipped", "\u2013  Skipped (blocked)", "off"},
      {"cancelled", "\u2013  Cancelled", "off"},
      {"unknown", "?  Unknown (app was closed)", "off"},
      {Json(), "\u23F3  Queued", "wait"},
      {"", "\u23F3  Queued", "wait"},
      {"seeen", "\u23F3  Queued", "wait"},
      {7, "\u23F3  Queued", "wait"},
  };
  for (const auto& c : cases) {
    const auto [text, tone] = qv::status_cell(c.status);
    EXPECT_EQ(text, c.text) << c.status.dump();
    EXPECT_EQ(tone, c.tone) << c.status.dump();
  }
}

class Members : public qvtest::TabsFixture {
 protected:
  void SetUp() override {
    qv::register_hub_part();  // the website chat services
    TabsFixture::SetUp();
  }
  qv::MembersTab* page() { return dynamic_cast<qv::MembersTab*>(window_parts(win()).pages[2]); }
  static QString cell(QTableView* t, int row, int col) {
    return t->model()->index(row, col).data().toString();
  }
  static int rows(QTableView* t) { return t->model()->rowCount(); }
  // The shown member names (column 1).
  static QStringList names(QTableView* t) {
    QStringList out;
    for (int r = 0; r < rows(t); ++r) out << cell(t, r, 1);
    return out;
  }
  // Selects the shown row whose name is `name`.
  static void pick(QTableView* t, const QString& name) {
    for (int r = 0; r < rows(t); ++r)
      if (cell(t, r, 1) == name) {
        t->selectRow(r);
        return;
      }
    ADD_FAILURE() << "no row " << name.toStdString();
  }
  Json doc() { return acc().db().snapshot(); }
  // Members with awkward records, a blocked non-member, a pending verification.
  void seed() {
    acc().db().tx([](Json& d) {
      d["registered_users"] = Json::array({
          {{"jid", "1@s.whatsapp.net"},
           {"name", "ali khan"},
           {"mobile_number", "923001111111"},
           {"credits", "abc"},
           {"sub_until", "soon"}},
          {{"jid", "2@s.whatsapp.net"},
           {"name", "<b>Sara</b>"},
           {"mobile_number", "92 300-222"},
           {"wa_name", "सारा"},
           {"credits", 40}},
          {{"jid", "3@s.whatsapp.net"}, {"mobile_number", "923003333333"}},
          {{"jid", "2@s.whatsapp.net"}, {"name", "Sara copy"}},
          {{"name", "no id"}},
      });
      d["blocked_users"] = Json::array({"3@s.whatsapp.net", "9@s.whatsapp.net"});
      d["web_blocked"] = Json::array({"2@s.whatsapp.net"});
      d["pending_verifications"] = {
          {"5@s.whatsapp.net", {{"step", "awaiting_otp"}, {"phone", "92305"}}},
          {"6@s.whatsapp.net", Json::object()}};
    });
  }
};

TEST_F(Members, RefreshFillsEveryTableWithCountsFromBadRecords) {
  seed();
  qv::MembersTab* p = page();
  ASSERT_TRUE(p);
  p->refresh();
  EXPECT_EQ(p->sub->tabText(0), "Members (5)");
  EXPECT_EQ(p->sub->tabText(1), "Pending verification (2)");
  EXPECT_EQ(p->sub->tabText(2), "Blocked (2)");
  EXPECT_EQ(names(p->table), (QStringList{"ali khan", "<b>Sara</b>", "-", "Sara copy", "no id"}));
  EXPECT_EQ(cell(p->table, 0, 7), "0");     // credits "abc"
  EXPECT_EQ(cell(p->table, 0, 8), "none");  // sub_until as text
  EXPECT_EQ(cell(p->table, 1, 3), QString::fromUtf8("सारा"));
  EXPECT_EQ(cell(p->table, 1, 6), "Blocked");  // website
  EXPECT_EQ(cell(p->table, 2, 5), "Blocked");  // WhatsApp
  EXPECT_EQ(cell(p->table, 0, 5), "Active");
  EXPECT_EQ(cell(p->pending, 0, 1), "Code sent");
  EXPECT_EQ(cell(p->pending, 1, 1), "Asked for number");
  EXPECT_EQ(cell(p->pending, 1, 2), "-");
  EXPECT_EQ(cell(p->blocked, 0, 1), "923003333333");  // no name: its number
  EXPECT_EQ(cell(p->blocked, 1, 1), "Not a member");
  EXPECT_EQ(p->count->text(), "5 members in total. Double-click a row to send a message.");

  acc().db().tx([](Json& d) {
    d["registered_users"] = Json::array();
    d.erase("blocked_users");
    d.erase("web_blocked");
  });
  p->refresh();
  EXPECT_EQ(p->sub->tabText(0), "Members (0)");
  ASSERT_EQ(rows(p->table), 1);
  EXPECT_TRUE(cell(p->table, 0, 0).startsWith("No members yet."));
}

// The count line takes the text table's form for one member.
TEST_F(Members, CountLineSaysMemberForOne) {
  qv::MembersTab* p = page();
  struct Case {
    int members;
    const char* line;
  } cases[] = {
      {1, "1 member in total. Double-click a row to send a message."},
      {2, "2 members in total. Double-click a row to send a message."},
  };
  for (const auto& c : cases) {
    acc().db().tx([&](Json& d) {
      Json list = Json::array();
      for (int i = 0; i < c.members; ++i)
        list.push_back({{"jid", std::to_string(i + 1) + "@s.whatsapp.net"}, {"name", "m"}});
      d["registered_users"] = list;
    });
    p->refresh();
    EXPECT_EQ(p->count->text().toStdString(), c.line);
  }
}

TEST_F(Members, SearchFiltersByTextAndClearsTheSelection) {
  seed();
  qv::MembersTab* p = page();
  p->refresh();
  struct Case {
    const char* query;
    QStringList shown;
  };
  const Case cases[] = {
      {"ALI", {"ali khan"}},
      {"khan 92300111", {"ali khan"}},  // across name and number
      {"   ", {"ali khan", "<b>Sara</b>", "-", "Sara copy", "no id"}},
      {"सा", {"<b>Sara</b>"}},
      {"2@s.WHATSAPP", {"<b>Sara</b>", "Sara copy"}},
      {"zzz", {"No match."}},
  };
  for (const auto& c : cases) {
    p->search->setText(QString::fromUtf8(c.query));
    QStringList got = names(p->table);
    if (c.shown == QStringList{"No match."}) got = {cell(p->table, 0, 0)};
    EXPECT_EQ(got, c.shown) << c.query;
    EXPECT_EQ(p->count->text(), "5 members in total. Double-click a row to send a message.");
  }
  p->search->clear();
  EXPECT_EQ(cell(p->table, 3, 0), "4");  // numbered after the filter

  pick(p->table, "-");  // blocked on WhatsApp
  EXPECT_TRUE(p->b_msg->isEnabled());
  EXPECT_EQ(p->b_block->text(), "Unblock");
  EXPECT_EQ(p->b_web->text(), "Web block");
  pick(p->table, "<b>Sara</b>");
  EXPECT_EQ(p->b_block->text(), "Block");
  EXPECT_EQ(p->b_web->text(), "Web allow");
  p->search->setText("s");
  EXPECT_FALSE(p->current_member());
  for (auto* b : {p->b_msg, p->b_rename, p->b_block, p->b_web, p->b_webchat, p->b_delete})
    EXPECT_FALSE(b->isEnabled());
  EXPECT_EQ(p->b_web->text(), "Web block");
}

TEST_F(Members, ActionsGoThroughTheServicesAndRefresh) {
  seed();
  qv::MembersTab* p = page();
  window_parts(win()).tabs->setCurrentIndex(2);
  p->refresh();

  // Block asks; the id lands once and its verification goes.
  acc().db().tx([](Json& d) { d["pending_verifications"]["1@s.whatsapp.net"] = {{"step", "x"}}; });
  p->refresh();
  pick(p->table, "ali khan");
  run_with([&] { p->toggle_block(); }, {press("No")});
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains("Block ali khan?"));
  EXPECT_EQ(doc()["blocked_users"].size(), 2u);
  pick(p->table, "ali khan");
  run_with([&] { p->toggle_block(); }, {press("Yes")});
  EXPECT_EQ(doc()["blocked_users"],
            Json::array({"3@s.whatsapp.net", "9@s.whatsapp.net", "1@s.whatsapp.net"}));
  EXPECT_FALSE(doc()["pending_verifications"].contains("1@s.whatsapp.net"));
  EXPECT_EQ(note(), "Blocked. Messages from this number are now ignored.");
  EXPECT_EQ(p->sub->tabText(2), "Blocked (3)");
  // Unblocking from the members list asks nothing.
  pick(p->table, "ali khan");
  run_with([&] { p->toggle_block(); });
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(doc()["blocked_users"].size(), 2u);

  // Website access flips without a question; markup in a name stays literal.
  pick(p->table, "<b>Sara</b>");
  run_with([&] { p->toggle_web(); });
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(doc()["web_blocked"], Json::array());
  EXPECT_EQ(note(), "Allowed on the website.");

  // Clearing a website chat asks first, and removes only that member's chat.
  acc().db().tx([](Json& d) {
    d["web_chats"] = {{"2@s.whatsapp.net", Json::array({{{"text", "hi"}}})},
                      {"1@s.whatsapp.net", Json::array({{{"text", "yo"}}})}};
  });
  pick(p->table, "<b>Sara</b>");
  run_with([&] { p->clear_web_chat(); }, {press("No")});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains("Clear the website chat of <b>Sara</b>?"));
  EXPECT_EQ(doc()["web_chats"].size(), 2u);
  pick(p->table, "<b>Sara</b>");
  run_with([&] { p->clear_web_chat(); }, {press("Yes")});
  EXPECT_EQ(doc()["web_chats"], (Json{{"1@s.whatsapp.net", Json::array({{{"text", "yo"}}})}}));
  EXPECT_EQ(note(), "Website chat cleared.");

  // A blank message is refused before the service; a real one is queued.
  pick(p->table, "ali khan");
  run_with([&] { p->message(); }, {[](QWidget* box) {
             auto* e = box->findChild<QPlainTextEdit*>();
             e->setPlainText("   ");
             click(box, "Send");
           }});
  EXPECT_EQ(boxes.size(), 2);
  EXPECT_TRUE(boxes[1].endsWith("The message is empty."));
  EXPECT_FALSE(doc().contains("outgoing_history") && !doc()["outgoing_history"].empty());
  pick(p->table, "ali khan");
  run_with([&] { p->message(); }, {[](QWidget* box) {
             box->findChild<QPlainTextEdit*>()->setPlainText(" hello ");
             click(box, "Send");
           }});
  ASSERT_EQ(doc()["outgoing_history"].size(), 1u);
  EXPECT_EQ(doc()["outgoing_history"][0]["message"], "hello");

  // Rename to empty: the service's refusal, and the page still refreshed.
  pick(p->table, "ali khan");
  run_with([&] { p->rename(); }, {type({""}, "Save")});
  EXPECT_TRUE(boxes.last().endsWith("Name cannot be empty."));
  EXPECT_EQ(doc()["registered_users"][0]["name"], "ali khan");
  EXPECT_FALSE(p->current_member());

  // Add contact with a bad number keeps the dialog with what was typed; the
  // number mended there saves it.
  bool kept = false;
  QString refusal;
  run_with([&] { p->add_contact(); }, {[&](QWidget* box) {
             // The refusal is a box over the dialog: read and close it.
             QTimer closer;
             closer.setInterval(10);
             QObject::connect(&closer, &QTimer::timeout, [&] {
               QWidget* m = QApplication::activeModalWidget();
               if (!m || m == box || !m->isVisible()) return;
               for (auto* l : m->findChildren<QLabel*>()) refusal += l->text() + "|";
               m->findChildren<QPushButton*>().front()->click();
             });
             closer.start();
             type({"Bakery", "abc"}, "Save")(box);
             closer.stop();
             auto edits = box->findChildren<QLineEdit*>();
             kept = box->isVisible() && edits.size() == 2 && edits[0]->text() == "Bakery" &&
                    edits[1]->text() == "abc";
             type({"Bakery", "+92 300 4444444"}, "Save")(box);
           }});
  EXPECT_TRUE(kept);
  EXPECT_TRUE(refusal.contains("Wrong number.")) << refusal.toStdString();
  EXPECT_EQ(note(), "Contact saved.");
  EXPECT_EQ(p->sub->tabText(0), "Members (6)");

  // Deleted elsewhere since the last refresh: the service's word, then gone.
  pick(p->table, "Bakery");
  acc().db().tx([](Json& d) { d["registered_users"].erase(d["registered_users"].size() - 1); });
  run_with([&] { p->delete_member(); }, {press("Yes")});
  EXPECT_TRUE(boxes.last().endsWith("Member not found."));
  EXPECT_FALSE(names(p->table).contains("Bakery"));

  // Reset and Unblock need a row; with one they act on its id.
  for (auto action : {&qv::MembersTab::reset_pending, &qv::MembersTab::unblock_selected}) {
    EXPECT_EQ(error_of([&] { (p->*action)(); }), "Select a row first.");
  }
  p->pending->selectRow(0);
  run_with([&] { p->reset_pending(); });
  EXPECT_EQ(doc()["pending_verifications"].size(), 1u);
  p->blocked->selectRow(1);
  run_with([&] { p->unblock_selected(); });
  EXPECT_EQ(doc()["blocked_users"], Json::array({"3@s.whatsapp.net"}));
  EXPECT_EQ(p->sub->tabText(2), "Blocked (1)");
}

TEST_F(Members, ViewOnlyUserGetsNoMemberButtonsNorDialog) {
  ASSERT_TRUE(vault->create_user("vic", "vicpass", "employee", Json{{"members", 1}}).ok);
  seed();
  sign_in("vic");
  qv::MembersTab* p = page();
  p->refresh();
  pick(p->table, "ali khan");
  EXPECT_TRUE(p->current_member());
  for (auto* b : {p->b_msg, p->b_rename, p->b_block, p->b_web, p->b_webchat, p->b_delete})
    EXPECT_FALSE(b->isEnabled());
  run_with([&] { emit p->table->doubleClicked(p->table->model()->index(0, 1)); });
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Members, OutboxShowsTheNewestSixtyFlatAndRepaintsEveryThirdTick) {
  acc().db().tx([](Json& d) {
    d["registered_users"] = Json::array({{{"jid", "1@s.whatsapp.net"}, {"name", "Ali"}}});
    Json h = Json::array();
    for (int i = 0; i < 61; ++i)
      h.push_back({{"id", "m" + std::to_string(i)},
                   {"jid", i == 0 ? "1@s.whatsapp.net" : ""},
                   {"to", "9230" + std::to_string(i)},
                   {"message", "line one\nline two"},
                   {"status", i == 0 ? "seen" : "sent"}});
    h.push_back(Json::object());
    d["outgoing_history"] = h;
  });
  qv::MembersTab* p = page();
  p->refresh();
  ASSERT_EQ(rows(p->outbox), 60);
  EXPECT_EQ(cell(p->outbox, 0, 1), "Ali");
  EXPECT_EQ(cell(p->outbox, 1, 1), "92301");
  EXPECT_EQ(cell(p->outbox, 0, 2), "line one line two");
  EXPECT_EQ(cell(p->outbox, 0, 3), QString::fromUtf8("\u2713\u2713  Seen"));
  EXPECT_EQ(p->outbox->model()->index(59, 0).data(qv::ROLE_DATA).toString(), "m59");

  acc().db().tx([](Json& d) {
    d["outgoing_history"] = Json::array({{{"id", "new"}, {"message", "x"}}});
  });
  p->sub->setCurrentIndex(3);
  std::vector<int> painted;
  int last = rows(p->outbox);
  for (int t = 1; t <= 6; ++t) {
    p->tick({});
    if (rows(p->outbox) != last) painted.push_back(t);
    last = rows(p->outbox);
    acc().db().tx([](Json& d) { d["outgoing_history"].push_back({{"id", "more"}}); });
  }
  EXPECT_EQ(painted, (std::vector<int>{3, 6}));
}

}  // namespace

namespace {

std::string read_all(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST_F(Members, CsvExportQuotesGuardsFormulasAndFailsWhole) {
  acc().db().tx([](Json& d) {
    d["registered_users"] = Json::array({
        {{"jid", "1@s.whatsapp.net"},
         {"name", "Ali \"Boss\", Jr"},
         {"mobile_number", "923001"},
         {"credits", 12},
         {"registered_at", "01/12/2026"}},
        {{"jid", "2@s.whatsapp.net"},
         {"name", "=HYPERLINK(1)"},
         {"wa_name", "+1"},
         {"mobile_number", "-5"}},
        {{"jid", "3@s.whatsapp.net"}, {"name", "hidden"}, {"lid", "77@lid"}},
    });
    d["blocked_users"] = Json::array({"3@s.whatsapp.net"});
    d["settings"]["credit_word"] = " Coin ";
  });
  qv::MembersTab* p = page();
  p->refresh();
  p->search->setText("ali");  // hidden rows are exported too
  const auto dir =
      std::filesystem::temp_directory_path() / ("qv-csv-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  QString target = QString::fromStdString((dir / "out.csv").string());
  qv::window_hooks().save_file = [&](QWidget*, const QString&, const QString& proposed,
                                     const QString& filter) {
    EXPECT_TRUE(proposed.endsWith("members.csv"));
    EXPECT_EQ(filter, "CSV (*.csv)");
    return target;
  };
  run_with([&] { p->export_csv(); });
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(note(), "3 members exported.");
  EXPECT_EQ(read_all(dir / "out.csv"),
            "\xEF\xBB\xBF"
            "Name,Mobile number,WhatsApp name,WhatsApp ID,LID,Phone "
            "ID,Registered,Blocked,Coin,Subscription\r\n"
            "\"Ali \"\"Boss\"\", Jr\",923001,,1@s.whatsapp.net,,,01/12/2026,no,12,none\r\n"
            "'=HYPERLINK(1),-5,'+1,2@s.whatsapp.net,,,,no,0,none\r\n"
            "hidden,,,3@s.whatsapp.net,77@lid,,,yes,0,none\r\n");

  // A folder that does not exist: an error box and no file.
  target = QString::fromStdString((dir / "missing" / "out.csv").string());
  EXPECT_FALSE(error_of([&] { p->export_csv(); }).isEmpty());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  // Cancelled: nothing.
  target.clear();
  run_with([&] { p->export_csv(); });
  EXPECT_TRUE(boxes.isEmpty());
  std::filesystem::remove_all(dir);
}

}  // namespace
