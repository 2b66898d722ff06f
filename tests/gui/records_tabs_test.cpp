// The Complaints and Orders pages in the real window over the real complaint,
// order and message services, and the voice-note player.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "gui/kit/audio_player.hpp"
#include "gui/tabs/complaints_tab.hpp"
#include "gui/tabs/orders_tab.hpp"
#include "gui/tabs_fixture.hpp"
#include "records/media.hpp"
#include "text/strings.hpp"
#include "web/chat/chat_hub.hpp"
#include "web/chat/web_chat.hpp"

#ifdef QV_HAVE_MULTIMEDIA
#include <QMediaPlayer>
#endif

namespace {

using qv::Json;

// Drives the Complaints and Orders pages through their own widgets and methods, then checks what
// the page shows, what the database holds and what customers were told. A test seeds the account
// in a transaction and calls refresh, which gives the page its own copy of the records; filters
// and the detail pane work on that copy until the next refresh or save. WhatsApp customers are
// looked for in the outgoing queue, website customers in their chat. The second half checks the
// voice-note player alone, first without a media player and then with a real one.
const char* const kWa = "923001112223@s.whatsapp.net";
// The seeds give this id to the records whose channel is web, so news for them is expected in
// web_chat and not in the outgoing queue.
const char* const kWeb = "web-0300111";

// Records every URL the desktop is asked to open for one scheme.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  explicit UrlRecorder(const QString& scheme) : scheme_(scheme) {
    // Qt calls the handler by its name, so open has to stay a slot that takes one QUrl.
    QDesktopServices::setUrlHandler(scheme_, this, "open");
  }
  // A handler counts for the whole process; giving it up here returns the scheme to the desktop
  // for later tests.
  ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(scheme_); }
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }

 private:
  QString scheme_;
};

class Records : public qvtest::TabsFixture {
 protected:
  void SetUp() override {
    // Both registrations run before the base fixture sets up, so whatever it builds already finds
    // them.
    qv::register_hub_part();
    qv::web_chat_register();  // website customers are told in their chat
    TabsFixture::SetUp();
  }
  qv::ComplaintsTab* complaints() {
    // Pages are found by their place in the window. If another page stood there the cast would
    // give null, which the first test asserts against for both pages.
    return dynamic_cast<qv::ComplaintsTab*>(window_parts(win()).pages[7]);
  }
  qv::OrdersTab* orders() { return dynamic_cast<qv::OrdersTab*>(window_parts(win()).pages[9]); }
  // Takes a new snapshot at each call, so a check after a save sees the stored state and not the
  // page's copy.
  Json doc() { return acc().db().snapshot(); }
  static QString cell(QTableView* t, int row, int col) {
    return t->model()->index(row, col).data().toString();
  }
  static QColor color(QTableView* t, int row, int col) {
    // A cell without a colour gives an invalid QColor, which is equal to none of the tones.
    return t->model()->index(row, col).data(Qt::ForegroundRole).value<QColor>();
  }
  static QColor tone(const char* name) {
    return QColor(QString::fromStdString(qv::tone_color(name)));
  }
  static int rows(QTableView* t) { return t->model()->rowCount(); }
  static QStringList column(QTableView* t, int col) {
    QStringList out;
    for (int r = 0; r < rows(t); ++r) out << cell(t, r, col);
    return out;
  }
  // Finds the row by the id in its first column, so tests need not know the order. A missing id is
  // a non-fatal failure: the earlier selection stays and the test runs on with it.
  static void pick(QTableView* t, const QString& id) {
    for (int r = 0; r < rows(t); ++r)
      if (cell(t, r, 0) == id) {
        t->selectRow(r);
        return;
      }
    ADD_FAILURE() << "no row " << id.toStdString();
  }
  static void show_filter(qv::RecordsTab* p, const char* status) {
    // Chooses by the stored status, not by the label. The empty string stands for All, and a
    // status the box lacks gives index -1, which leaves nothing chosen.
    p->filter->setCurrentIndex(p->filter->findData(QString(status)));
  }
  QString tab_title(int index) { return window_parts(win()).tabs->tabText(index); }
  // The key may be missing until something is queued; the empty array lets size checks read 0
  // then.
  Json outgoing() { return doc().value("pending_outgoing_messages", Json::array()); }
  Json web_chat(const std::string& jid) { return qv::web_chat_of(jid); }
  void voice_file(const std::string& name) {
    std::filesystem::create_directories(acc().media_dir);
    // Four bytes will do, because the tests that use this file need it to exist and do not play
    // it.
    std::ofstream(acc().media_dir / name) << "RIFF";
  }
  static Json complaint(const char* id, Json status, const char* name, const char* jid = kWa) {
    Json c = {{"id", id},
              {"jid", jid},
              {"name", name},
              {"phone", "923001112223"},
              {"channel", "whatsapp"},
              {"text", "late"},
              {"audio", ""},
              {"note", ""},
              {"created", "01/02/2026 10:00:00 AM"}};
    // A null status leaves the key out, which is not the same as storing null.
    if (!status.is_null()) c["status"] = status;
    return c;
  }
  static Json order(const char* id, Json status, const char* name, const char* jid = kWa) {
    Json o = {{"id", id},
              {"jid", jid},
              {"name", name},
              {"phone", "923001112223"},
              {"item", "Pizza x2"},
              {"note", ""},
              {"channel", "whatsapp"},
              {"admin_note", ""},
              {"created", "01/02/2026 10:00:00 AM"}};
    if (!status.is_null()) o["status"] = status;
    return o;
  }
  // Seven complaints, newest first: three new, awkward names, texts and statuses.
  void seed_complaints() {
    voice_file("voice_1.ogg");
    acc().db().tx([](Json& d) {
      Json voice = complaint("C-0007", "new", "Sara");
      voice["text"] = "";
      voice["audio"] = "voice_1.ogg";
      Json web = complaint("C-0006", "new", "<b>Ali</b>", kWeb);
      web["channel"] = "web";
      web["text"] = "line one\nline two\r\nthree";
      Json bad_audio = complaint("C-0003", "in_progress", "Bad file");
      bad_audio["audio"] = "../secret.ogg";
      Json bare = {{"id", "C-0001"}};
      // The array order is the row order of the unfiltered list, and later tests index the stored
      // array by it: position 2 is C-0005, 3 is C-0004 and 5 is C-0002. Moving an entry here
      // breaks those checks.
      d["complaints"] = Json::array({voice, web, complaint("C-0005", "new", ""),
                                     complaint("C-0004", "resolved", "Zed"), bad_audio,
                                     complaint("C-0002", "lost", "Odd"), bare});
      d["settings"]["complaints_enabled"] = true;
    });
  }
  // Unlike seed_complaints this leaves the feature's setting alone, so the Orders page still
  // reports that orders are off although it lists them.
  void seed_orders() {
    acc().db().tx([](Json& d) {
      Json web = order("O-0005", "pending", "<i>Ana</i>", kWeb);
      web["channel"] = "web";
      web["note"] = "ring\ntwice";
      d["orders"] =
          Json::array({web, order("O-0004", "pending", ""), order("O-0003", "pending", "Bo"),
                       order("O-0002", "completed", "Cy"), order("O-0001", "odd", "Di")});
    });
  }
};

TEST_F(Records, EmptyListsShowTheEmptyLineAndNothingSelected) {
  acc().db().tx([](Json& d) {
    // One list is missing and the other is there but empty; both have to end in the same single
    // line.
    d.erase("complaints");
    d["orders"] = Json::array();
  });
  struct Case {
    qv::RecordsTab* page;
    int index;
    const char* empty;
    const char* title;
    const char* select;
    const char* state;
  };
  const Case cases[] = {
      {complaints(), 7, "No complaints.", "Complaints", "Select a complaint on the left.",
       "Complaint box is off. Turn it on in Settings > Complaint box."},
      {orders(), 9, "No orders yet.", "Orders", "Choose an order on the left.",
       "Orders are off. Turn them on in Settings > Orders."},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.page);
    EXPECT_TRUE(c.page->state_lbl->text().isEmpty());    // nothing read before the first refresh
    window_parts(win()).tabs->setCurrentIndex(c.index);  // the window refreshes the page it opens
    // Orders opens on its second filter entry, Pending, and Complaints on the first, which shows
    // everything.
    EXPECT_EQ(c.page->filter->currentIndex(), c.index == 9 ? 1 : 0);
    ASSERT_EQ(rows(c.page->table), 1);
    EXPECT_EQ(cell(c.page->table, 0, 0), c.empty);
    // The empty line is a real row of the model. It is stretched over the seven columns and can't
    // be selected, or a click would try to load a record that does not exist.
    EXPECT_EQ(c.page->table->columnSpan(0, 0), 7);
    EXPECT_FALSE(c.page->table->model()->flags(c.page->table->model()->index(0, 0)) &
                 Qt::ItemIsSelectable);
    EXPECT_EQ(tab_title(c.index), c.title);
    EXPECT_EQ(c.page->d_title->text(), c.select);
    EXPECT_EQ(c.page->state_lbl->text(), c.state);
    for (QWidget* w : std::initializer_list<QWidget*>{c.page->b_save, c.page->b_msg, c.page->b_del,
                                                      c.page->d_status, c.page->d_note})
      EXPECT_FALSE(w->isEnabled());
  }
  EXPECT_FALSE(orders()->b_done->isEnabled());
  EXPECT_EQ(complaints()->player->lbl->text(), "No voice message");
}

TEST_F(Records, ComplaintsListFilterAndCountedTitle) {
  seed_complaints();
  qv::ComplaintsTab* p = complaints();
  p->refresh();
  EXPECT_EQ(p->state_lbl->text(),
            "Complaint box is on. New complaints appear here (WhatsApp and website).");
  // C-0007, C-0006 and C-0005 are stored as new. C-0001 has no status, so it reads New in the
  // table but is not counted.
  EXPECT_EQ(tab_title(7), "Complaints (3)");
  EXPECT_EQ(column(p->table, 0),
            (QStringList{"C-0007", "C-0006", "C-0005", "C-0004", "C-0003", "C-0002", "C-0001"}));
  EXPECT_EQ(cell(p->table, 1, 2), "<b>Ali</b>");  // literal
  {                                               // and in its tooltip
    // The page is opened first so that the row has a place on screen to point at.
    window_parts(win()).tabs->setCurrentIndex(7);
    const QRect r = p->table->visualRect(p->table->model()->index(1, 2));
    ASSERT_FALSE(r.isEmpty());
    QHelpEvent e(QEvent::ToolTip, r.center(), p->table->viewport()->mapToGlobal(r.center()));
    QApplication::sendEvent(p->table->viewport(), &e);
    // Reads the tooltip the way Qt draws it, as HTML. Were the name not escaped, its tags would
    // vanish here and just Ali would be left.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    EXPECT_EQ(shown.toPlainText(), "<b>Ali</b>");
    QToolTip::hideText();
    // Qt hides a tooltip with a delay, so the test waits until it is gone and does not leave it to
    // the next one.
    EXPECT_TRUE(qvtest::spin_until([] { return !QToolTip::isVisible(); }, 3000));
  }
  EXPECT_EQ(cell(p->table, 2, 2), "-");
  EXPECT_EQ(cell(p->table, 6, 2), "-");
  EXPECT_EQ(column(p->table, 4), (QStringList{"WhatsApp", "Website", "WhatsApp", "WhatsApp",
                                              "WhatsApp", "WhatsApp", "WhatsApp"}));
  // There is no text after the microphone, so the cell ends with the separating space.
  EXPECT_EQ(cell(p->table, 0, 6), QString::fromUtf8("🎤 "));
  // A line feed and a carriage return with line feed each become one space, which keeps the
  // preview on a single line.
  EXPECT_EQ(cell(p->table, 1, 6), "line one line two three");
  // A status without a translation shows its lookup key, the prefix cst_ plus the stored word, so
  // lost reads cst_lost.
  EXPECT_EQ(column(p->table, 5),
            (QStringList{"New", "New", "New", "Resolved", "In progress", "cst_lost", "New"}));
  EXPECT_EQ(color(p->table, 0, 5), tone("bad"));
  EXPECT_EQ(color(p->table, 3, 5), tone("ok"));
  EXPECT_EQ(color(p->table, 4, 5), tone("wait"));
  EXPECT_EQ(color(p->table, 5, 5), tone("off"));  // unknown status
  EXPECT_EQ(color(p->table, 6, 5), tone("off"));  // no status: reads New, drawn off

  show_filter(p, "resolved");
  EXPECT_EQ(column(p->table, 0), QStringList{"C-0004"});
  EXPECT_EQ(tab_title(7), "Complaints (3)");  // counted over all
  show_filter(p, "new");
  EXPECT_EQ(column(p->table, 0),
            (QStringList{"C-0007", "C-0006", "C-0005"}));  // not the one without status
  // Changes the store without telling the page. The next filter still finds C-0003 in the page's
  // copy, although the store by then holds nothing but C-0009.
  acc().db().tx(
      [](Json& d) { d["complaints"] = Json::array({complaint("C-0009", "resolved", "X")}); });
  show_filter(p, "in_progress");  // a filter change reads nothing
  EXPECT_EQ(column(p->table, 0), QStringList{"C-0003"});
  p->refresh();
  EXPECT_EQ(column(p->table, 0), QStringList{"No complaints."});
  // The one record left is resolved, so no complaint is new and the title drops its count instead
  // of showing a zero.
  EXPECT_EQ(tab_title(7), "Complaints");
}

TEST_F(Records, ComplaintDetailPaneAndItsPlayer) {
  seed_complaints();
  qv::ComplaintsTab* p = complaints();
  p->refresh();
  // Plain text format shows the tags in a customer's name as typed; Qt's automatic format could
  // take them for markup.
  EXPECT_EQ(p->d_title->textFormat(), Qt::PlainText);
  EXPECT_EQ(p->d_meta->textFormat(), Qt::PlainText);

  pick(p->table, "C-0007");  // voice only
  EXPECT_EQ(p->d_title->text(), "C-0007 - Sara");
  EXPECT_EQ(p->d_meta->text(),
            QString::fromUtf8("923001112223 · WhatsApp · 01/02/2026 10:00:00 AM"));
  EXPECT_EQ(p->d_text->toPlainText(), "(voice message only - press Play)");
  EXPECT_EQ(p->player->path.toStdString(), (acc().media_dir / "voice_1.ogg").string());
  EXPECT_TRUE(p->player->b_play->isEnabled());
  EXPECT_TRUE(p->b_save->isEnabled());

  pick(p->table, "C-0006");
  EXPECT_EQ(p->d_title->text(), "C-0006 - <b>Ali</b>");
  EXPECT_EQ(p->d_meta->text(),
            QString::fromUtf8("923001112223 · Website · 01/02/2026 10:00:00 AM"));
  // The text box hands its lines back joined by plain line feeds, so the stored carriage return is
  // gone.
  EXPECT_EQ(p->d_text->toPlainText(), "line one\nline two\nthree");
  EXPECT_TRUE(p->player->path.isEmpty());
  EXPECT_EQ(p->player->lbl->text(), "No voice message");

  pick(p->table, "C-0005");
  EXPECT_EQ(p->d_title->text(), "C-0005 - 923001112223");  // no name: the phone
  pick(p->table, "C-0003");  // a file name that leaves the media folder
  EXPECT_TRUE(p->player->path.isEmpty());
  EXPECT_EQ(p->d_status->currentData().toString(), "in_progress");
  pick(p->table, "C-0002");  // unknown status: the box shows New
  EXPECT_EQ(p->d_status->currentText(), "New");
  pick(p->table, "C-0001");  // nothing but an id
  EXPECT_EQ(p->d_title->text(), "C-0001 - ");
  // Empty phone and date keep their separators, and a missing channel reads as WhatsApp.
  EXPECT_EQ(p->d_meta->text(), QString::fromUtf8(" · WhatsApp · "));

  show_filter(p, "resolved");  // a redraw drops the selection
  EXPECT_EQ(p->d_title->text(), "Select a complaint on the left.");
  EXPECT_FALSE(p->b_del->isEnabled());
}

TEST_F(Records, ComplaintSaveTellsTheCustomerOnlyOnAChangeOfStatus) {
  seed_complaints();
  qv::ComplaintsTab* p = complaints();
  p->refresh();
  pick(p->table, "C-0005");
  p->d_status->setCurrentIndex(p->d_status->findData("in_progress"));
  p->d_note->setPlainText("  called back\nstill waiting ");
  // Saving redraws the list, and a redraw drops the selection, so the page has to pick the same id
  // again. The checks on current and on the note below depend on that second selection.
  p->save();
  EXPECT_EQ(note(), "Complaint saved.");
  ASSERT_TRUE(p->current);  // selected again with its stored values
  EXPECT_EQ((*p->current)["id"], "C-0005");
  EXPECT_EQ(p->d_status->currentData().toString(), "in_progress");
  EXPECT_EQ(p->d_note->toPlainText(), "  called back\nstill waiting ");
  // The note is stored as typed, with its blanks at both ends.
  EXPECT_EQ(doc()["complaints"][2]["note"], "  called back\nstill waiting ");
  // C-0005 has left New, so the count falls from 3 to 2.
  EXPECT_EQ(tab_title(7), "Complaints (2)");
  ASSERT_EQ(outgoing().size(), 1u);
  EXPECT_EQ(outgoing()[0]["jid"], kWa);
  EXPECT_NE(outgoing()[0]["message"].get<std::string>().find("C-0005"), std::string::npos);

  p->d_note->clear();  // same status: the note only, nobody told
  p->save();
  EXPECT_EQ(outgoing().size(), 1u);
  EXPECT_EQ(doc()["complaints"][2]["note"], "");

  show_filter(p, "new");  // saved out of the filter: gone, nothing selected
  pick(p->table, "C-0006");
  p->d_status->setCurrentIndex(p->d_status->findData("resolved"));
  p->save();
  // Of the three that started as new, C-0005 is in progress and C-0006 is now resolved.
  EXPECT_EQ(column(p->table, 0), QStringList{"C-0007"});
  EXPECT_FALSE(p->current);
  EXPECT_EQ(p->d_title->text(), "Select a complaint on the left.");
  const Json chat = web_chat(kWeb);  // the website customer is told in the chat
  ASSERT_EQ(chat.size(), 1u);
  EXPECT_NE(chat[0].dump().find("C-0006"), std::string::npos);
  // Still the one message about C-0005: the website customer was told in the chat and not in the
  // queue as well.
  EXPECT_EQ(outgoing().size(), 1u);

  show_filter(p, "");
  pick(p->table, "C-0002");  // unknown status: Save sets the box's New
  p->save();
  EXPECT_EQ(doc()["complaints"][5]["status"], "new");
  EXPECT_EQ(outgoing().size(), 1u);

  pick(p->table, "C-0004");  // removed elsewhere while shown
  // Position 3 is C-0004. It disappears from the store while the page still shows it, so the save
  // finds no record, says so, and the list comes back without that row.
  acc().db().tx([](Json& d) { d["complaints"].erase(3); });
  EXPECT_EQ(error_of([&] { p->save(); }), "Complaint not found.");
  EXPECT_FALSE(column(p->table, 0).contains("C-0004"));
}

TEST_F(Records, DeleteAsksFirstAndMessagesGoThroughTheService) {
  seed_complaints();
  qv::ComplaintsTab* p = complaints();
  p->refresh();
  pick(p->table, "C-0007");
  run_with([&] { p->delete_record(); }, {press("No")});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains("Delete complaint C-0007?")) << boxes[0].toStdString();
  EXPECT_TRUE(boxes[0].contains("The complaint and its voice file are removed."));
  EXPECT_EQ(doc()["complaints"].size(), 7u);
  run_with([&] { p->delete_record(); }, {press("Yes")});
  EXPECT_EQ(doc()["complaints"].size(), 6u);
  // The voice file goes together with its record, as the question announced.
  EXPECT_FALSE(std::filesystem::exists(acc().media_dir / "voice_1.ogg"));
  EXPECT_EQ(note(), "Complaint deleted.");
  EXPECT_EQ(column(p->table, 0).first(), "C-0006");

  qv::OrdersTab* o = orders();
  seed_orders();
  o->refresh();
  pick(o->table, "O-0004");
  run_with([&] { o->delete_record(); }, {press("No")});
  // The list of boxes starts anew with each run_with, so this counts the order's question alone.
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains("Delete order O-0004?")) << boxes[0].toStdString();
  EXPECT_FALSE(boxes[0].contains("removed"));  // no second line
  EXPECT_EQ(doc()["orders"].size(), 5u);

  // The addressee shown literally; a cancelled or empty message queues nothing.
  pick(p->table, "C-0006");
  run_with([&] { p->message(); }, {press("Cancel")});
  EXPECT_TRUE(boxes[0].contains("<b>Ali</b>")) << boxes[0].toStdString();
  run_with([&] { p->message(); }, {press("Send")});
  // Pressing Send with nothing typed opens a second box with the refusal, after the message dialog
  // itself.
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_TRUE(boxes[1].endsWith("The message is empty.")) << boxes[1].toStdString();
  run_with([&] { o->message(); }, {[](QWidget* box) {
             box->findChild<QPlainTextEdit*>()->setPlainText("Your pizza is on its way");
             click(box, "Send");
           }});
  EXPECT_TRUE(boxes[0].contains("923001112223"));  // no name: the phone
  // One message in all shows that the cancelled and the empty attempt left nothing in the queue.
  ASSERT_EQ(outgoing().size(), 1u);
  EXPECT_EQ(outgoing()[0]["jid"], kWa);
  EXPECT_EQ(outgoing()[0]["message"], "Your pizza is on its way");
}

TEST_F(Records, ViewOnlyStaffCannotChangeThroughThePage) {
  seed_complaints();
  seed_orders();
  ASSERT_TRUE(
      vault->create_user("viewer", "viewpass", "employee", Json{{"complaints", 1}, {"orders", 1}})
          .ok);
  sign_in("viewer");
  for (qv::RecordsTab* p :
       {static_cast<qv::RecordsTab*>(complaints()), static_cast<qv::RecordsTab*>(orders())}) {
    p->refresh();
    // On All the table rows match the stored positions, so row 1 is C-0006 on one page and O-0004
    // on the other, the same entries that are checked at index 1 below.
    show_filter(p, "");
    p->table->selectRow(1);
    ASSERT_TRUE(p->current);
    // Moves the status box so that a save would have something to write if it were let through.
    p->d_status->setCurrentIndex(2);
    // Called directly, past the disabled buttons: refused before any service or question.
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { p->save(); }, [&] { p->delete_record(); }, [&] { p->message(); }}) {
      run_with(action);
      ASSERT_EQ(boxes.size(), 1);
      EXPECT_TRUE(boxes[0].endsWith(QString::fromStdString(qv::tr("m_no_permission"))))
          << boxes[0].toStdString();
    }
  }
  const Json d = doc();
  EXPECT_EQ(d["complaints"][1]["status"], "new");
  EXPECT_EQ(d["orders"][1]["status"], "pending");
  EXPECT_EQ(d["complaints"].size(), 7u);
  EXPECT_TRUE(outgoing().empty());
}

TEST_F(Records, OrdersFilterCountsAndTheCompletedButton) {
  seed_orders();
  qv::OrdersTab* p = orders();
  p->refresh();
  EXPECT_EQ(p->state_lbl->text(), "Orders are off. Turn them on in Settings > Orders.");
  EXPECT_EQ(column(p->table, 0), (QStringList{"O-0005", "O-0004", "O-0003"}));  // starts on Pending
  EXPECT_EQ(tab_title(9), "Orders (3)");
  EXPECT_EQ(cell(p->table, 0, 2), "<i>Ana</i>");
  EXPECT_EQ(cell(p->table, 1, 2), "-");
  EXPECT_EQ(cell(p->table, 0, 6), "ring twice");
  show_filter(p, "completed");
  EXPECT_EQ(column(p->table, 0), QStringList{"O-0002"});
  // The title counts pending orders in the whole list, so showing completed ones does not change
  // it.
  EXPECT_EQ(tab_title(9), "Orders (3)");
  show_filter(p, "");
  // Orders use the prefix ost_ where complaints use cst_.
  EXPECT_EQ(cell(p->table, 4, 5), "ost_odd");
  EXPECT_EQ(color(p->table, 4, 5), tone("off"));
  EXPECT_EQ(color(p->table, 0, 5), tone("wait"));

  pick(p->table, "O-0005");
  EXPECT_EQ(p->d_title->text(), "O-0005 - Pizza x2");
  EXPECT_EQ(p->d_meta->text(),
            QString::fromUtf8("<i>Ana</i> · 923001112223 · Website · 01/02/2026 10:00:00 AM"));
  // The pane keeps the line break that the table cell turned into a space.
  EXPECT_EQ(p->d_text->toPlainText(), "ring\ntwice");
  pick(p->table, "O-0004");
  EXPECT_EQ(p->d_text->toPlainText(), "-");
  EXPECT_TRUE(p->d_meta->text().startsWith(QString::fromUtf8("- · ")));
  pick(p->table, "O-0001");
  EXPECT_EQ(p->d_status->currentText(), "Pending");  // unknown status

  show_filter(p, "pending");
  pick(p->table, "O-0004");
  p->d_note->setPlainText("paid cash");
  // The status box is not touched before this: the button sets the status itself and saves the
  // typed note along with it.
  p->b_done->click();
  EXPECT_EQ(note(), "Order updated.");
  EXPECT_EQ(doc()["orders"][1]["status"], "completed");
  EXPECT_EQ(doc()["orders"][1]["admin_note"], "paid cash");
  // O-0004 no longer fits the Pending filter, so it leaves the list and takes the selection with
  // it.
  EXPECT_EQ(column(p->table, 0), (QStringList{"O-0005", "O-0003"}));
  EXPECT_FALSE(p->current);
  EXPECT_EQ(tab_title(9), "Orders (2)");
  ASSERT_EQ(outgoing().size(), 1u);

  show_filter(p, "");  // on All the order stays selected
  pick(p->table, "O-0004");
  p->d_note->setPlainText("again");
  p->b_done->click();  // already completed: the note only
  ASSERT_TRUE(p->current);
  EXPECT_EQ(p->d_status->currentText(), "Completed");
  EXPECT_EQ(doc()["orders"][1]["admin_note"], "again");
  EXPECT_EQ(outgoing().size(), 1u);

  pick(p->table, "O-0005");  // the website customer, cancelled with Save
  p->d_status->setCurrentIndex(p->d_status->findData("cancelled"));
  p->b_save->click();
  EXPECT_EQ(doc()["orders"][0]["status"], "cancelled");
  EXPECT_EQ(web_chat(kWeb).size(), 1u);
  // The cancelled web order went to the chat, so the queue still holds just the message about
  // O-0004.
  EXPECT_EQ(outgoing().size(), 1u);
}

TEST_F(Records, OrdersTickRedrawsOnlyWhenTheNumberOfOrdersChanged) {
  seed_orders();
  qv::OrdersTab* p = orders();
  p->refresh();
  // Calls tick by hand, so the test decides exactly how many calls the page has counted.
  auto ticks = [&](int n) {
    for (int i = 0; i < n; ++i) p->tick(win()->status());
  };
  auto add_order = [&] {
    acc().db().tx([](Json& d) {
      d["orders"].insert(d["orders"].begin(), order("O-0006", "pending", "New"));
    });
  };
  pick(p->table, "O-0004");
  p->d_note->setPlainText("typed");
  add_order();
  ticks(4);  // not yet the 5th call
  EXPECT_EQ(rows(p->table), 3);
  // The typed note is what a redraw would cost: it drops the selection and unsaved text with it,
  // as the next tick shows.
  EXPECT_EQ(p->d_note->toPlainText(), "typed");
  ticks(1);
  EXPECT_EQ(rows(p->table), 4);
  EXPECT_EQ(tab_title(9), "Orders (4)");
  EXPECT_FALSE(p->current);

  pick(p->table, "O-0004");
  p->d_note->setPlainText("typed");
  // After the insert, index 1 is O-0005. Completing it leaves six orders, so the fifth tick
  // changes nothing and the table goes on showing four rows, one of them out of date.
  acc().db().tx([](Json& d) { d["orders"][1]["status"] = "completed"; });  // same number
  ticks(5);
  EXPECT_TRUE(p->current);
  EXPECT_EQ(p->d_note->toPlainText(), "typed");
  EXPECT_EQ(rows(p->table), 4);
  // A missing list counts as no orders, which differs from six, so the next fifth call redraws.
  acc().db().tx([](Json& d) { d.erase("orders"); });
  ticks(4);
  EXPECT_EQ(rows(p->table), 4);
  ticks(1);
  EXPECT_EQ(column(p->table, 0), QStringList{"No orders yet."});
  // 4 + 1 + 5 + 4 + 1 calls. A redraw does not reset the counter, and nothing but this test has
  // ticked the page.
  EXPECT_EQ(p->ticks_, 15);
}

// ---- the voice-note player ---------------------------------------------------------------

class Player : public qvtest::ChromeTest {
 protected:
  // The switch is static and outlives the widgets, so it is put back for the tests that need a
  // player.
  void TearDown() override { qv::AudioPlayer::set_playback_allowed(true); }
  std::string file(const std::string& name, const std::string& bytes = "RIFF") {
    auto p = tmp.path() / name;
    // Binary mode writes the WAV bytes as they are, zeros and line feeds included.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
};

TEST_F(Player, PositionTexts) {
  // Times are cut to whole seconds, not rounded, and minutes run on past 59: 75400 ms is 75 s, so
  // 1:15; 599999 ms stays at 9:59; 3725000 ms is 3725 s, which is 62 minutes and 5 seconds.
  const std::pair<qint64, const char*> cases[] = {
      {0, "0:00"}, {5000, "0:05"}, {75400, "1:15"}, {599999, "9:59"}, {3725000, "62:05"}};
  qv::AudioPlayer w;
  for (const auto& [ms, text] : cases) {
    w.show_position(ms);
    EXPECT_EQ(w.lbl->text(), text) << ms;
  }
}

TEST_F(Player, NoFileStateAndTheExternalFallback) {
  // Has to come before the widget is built: w then has no player at all, and Play must take the
  // external way.
  qv::AudioPlayer::set_playback_allowed(false);
  // Catches the file addresses, so the test starts no desktop program.
  UrlRecorder files("file");
  qv::AudioPlayer w;
  EXPECT_EQ(w.player, nullptr);
  // No path, a path that does not exist and a folder all count as no file.
  for (const QString& path :
       {QString(), QString::fromStdString((tmp.path() / "missing.ogg").string()),
        QString::fromStdString(tmp.path().string())}) {
    w.set_file(path);
    EXPECT_EQ(w.lbl->text(), "No voice message") << path.toStdString();
    EXPECT_FALSE(w.b_play->isEnabled());
    EXPECT_FALSE(w.b_open->isEnabled());
  }
  w.set_file(QString());
  // Called directly, past the disabled buttons; without a file neither may open anything.
  w.toggle();
  w.open_external();
  EXPECT_TRUE(files.urls.isEmpty());

  // The space in the name makes sure that the path is turned into a proper file URL.
  const QString voice = QString::fromStdString(file("voice 1.ogg"));
  w.set_file(voice);
  EXPECT_TRUE(w.lbl->text().isEmpty());
  EXPECT_TRUE(w.b_play->isEnabled());
  w.b_play->click();  // no player: Play opens the file like Open file
  w.b_open->click();
  ASSERT_EQ(files.urls.size(), 2);
  EXPECT_EQ(files.urls[0], QUrl::fromLocalFile(voice));
  EXPECT_EQ(files.urls[1], QUrl::fromLocalFile(voice));
  EXPECT_EQ(w.b_play->text(), "Play");
}

#ifdef QV_HAVE_MULTIMEDIA
// A mono 16-bit PCM WAV of silence.
std::string wav_bytes(int ms, int rate = 8000) {
  // Size of the samples in bytes: samples per millisecond, times the length, times two bytes each.
  // 1500 ms at 8000 gives 8 * 1500 * 2 = 24000. The division comes first, so a rate that is no
  // multiple of 1000 loses its remainder.
  const std::uint32_t data = static_cast<std::uint32_t>(rate / 1000 * ms * 2);
  std::string out;
  // WAV numbers are little-endian, so the bytes are written lowest first whatever the host's own
  // order.
  auto u32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  auto u16 = [&out](std::uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
  };
  out += "RIFF";
  // The RIFF size covers everything after this field: 36 bytes of header and the samples, so 24036
  // for 1500 ms.
  u32(36 + data);
  out += "WAVEfmt ";
  // The format block has 16 bytes: PCM, one channel, the sample rate, bytes per second, bytes per
  // frame and bits per sample. The last three must agree with the two-byte samples counted above.
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * 2));
  u16(2);
  u16(16);
  out += "data";
  u32(data);
  out.append(data, '\0');
  return out;
}

TEST_F(Player, RealMediaPlayerLoadsAVoiceNote) {
  qv::AudioPlayer w;
  if (!w.player) GTEST_SKIP() << "no media back end";
  w.set_file(QString::fromStdString(file("note.wav", wav_bytes(1500))));
  // The length becomes known only after the file has been loaded in the background; read at once
  // it would still be 0.
  ASSERT_TRUE(qvtest::spin_until([&] { return w.player->duration() > 0; }, 10000));
  EXPECT_NEAR(static_cast<double>(w.player->duration()), 1500.0, 100.0);
  // 1500 ms is cut to one second, and so is any length within the 100 ms allowed above.
  w.show_position(w.player->duration());
  EXPECT_EQ(w.lbl->text(), "0:01");
  // The state is handed in directly, so the button's text is tested without playing a sound.
  w.show_play_state(QMediaPlayer::PlayingState);
  EXPECT_EQ(w.b_play->text(), "Pause");
  w.set_file(QString());  // another complaint: stopped, no file
  EXPECT_EQ(w.player->playbackState(), QMediaPlayer::StoppedState);
  w.show_play_state(QMediaPlayer::StoppedState);
  EXPECT_EQ(w.b_play->text(), "Play");
  EXPECT_EQ(w.lbl->text(), "No voice message");
}
#endif

}  // namespace

#include "records_tabs_test.moc"
