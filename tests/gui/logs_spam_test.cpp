// The live log views and the Logs page, and the Spam page, over the real log
// book, the real staff store and the real services.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QScrollBar>
#include <QTextBlock>
#include <QUrl>
#include <atomic>
#include <thread>

#include "accounts/password_vault.hpp"
#include "base/clock.hpp"
#include "base/log.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/kit/theme.hpp"
#include "gui/tabs/logs_tab.hpp"
#include "gui/tabs/spam_tab.hpp"
#include "gui/tabs_fixture.hpp"

namespace qvtest_logs {

// Records the URLs the desktop is asked to open (Qt's URL-handler hook).
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // In the order the requests came, which the log file test relies on.
  QList<QUrl> urls;
 public slots:
  // Found by its name through Qt's meta-object system, so it has to stay a slot called "open", the
  // name passed to setUrlHandler().
  void open(const QUrl& u) { urls << u; }
};

}  // namespace qvtest_logs

namespace {

using qv::Json;
using qv::LogView;

// A tone's colour as the view writes it, and as the box paints it.
QString raw(std::string_view tone) { return QString::fromStdString(qv::tone_color(tone)); }
// Passing through QColor brings any notation to #rrggbb, the form in which color_at() reports what
// was painted.
QString color(std::string_view tone) { return QColor(raw(tone)).name(); }

// Each block of the box (one per entry) as plain text; none for an empty box.
QStringList box_lines(const LogView& v) {
  QStringList out;
  // An empty text document still has one empty block; without this test an empty box would count
  // as one line.
  if (v.box->document()->isEmpty()) return out;
  for (QTextBlock b = v.box->document()->begin(); b.isValid(); b = b.next()) out << b.text();
  return out;
}

// The colour the box paints the block's character at `pos` in.
QString color_at(const QTextBlock& b, int pos) {
  for (auto it = b.begin(); !it.atEnd(); ++it) {
    // A fragment's position counts from the start of the document, `pos` from the start of the
    // block. With a block at 100, a fragment at 120 of length 5 covers positions 20 to 24.
    const QTextFragment f = it.fragment();
    if (pos >= f.position() - b.position() && pos < f.position() - b.position() + f.length())
      return f.charFormat().foreground().color().name();
  }
  return {};
}

// A view over a log book of its own, so no other logger of the process shows in it.
class LogViewTest : public qvtest::ChromeTest {
 protected:
  // Declared before the view, which holds a pointer to it: members are destroyed in reverse order,
  // so the book outlives the view.
  qv::LogBook book;
  LogView view{"error", &book};
  // The kind is fixed to "error", the one this view shows; level and source vary independently of
  // it.
  void add(const std::string& message, const char* level = "error", const char* source = "app") {
    book.add(source, message, level, "error");
  }
};

TEST_F(LogViewTest, PollAppendsOnlyNewEntriesOldestFirst) {
  view.poll();
  EXPECT_EQ(view.last_id, 0);
  EXPECT_TRUE(view.box->toPlainText().isEmpty());

  // An entry of another kind in the same book must not show, although it uses up an id.
  book.add("app", "other kind", "info", "system");
  add("first");
  add("second");
  view.poll();
  const QStringList lines = box_lines(view);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith("[app] first"));
  EXPECT_TRUE(lines[1].endsWith("[app] second"));
  // The newest entry is of the view's own kind, so both ids agree here.
  EXPECT_EQ(view.last_id, book.last_id());
  // Nothing new was logged, so a second poll must not repeat the two lines.
  view.poll();
  EXPECT_EQ(box_lines(view).size(), 2);

  // Clear view keeps last_id: the cleared lines never come back.
  view.clear_view();
  view.poll();
  EXPECT_TRUE(view.box->toPlainText().isEmpty());
  add("third");
  view.poll();
  ASSERT_EQ(box_lines(view).size(), 1);
  EXPECT_TRUE(box_lines(view)[0].endsWith("third"));
}

TEST_F(LogViewTest, MarkupShowsLiterallyAndLinesTakeTheirLevelColour) {
  // Built by hand and passed straight to line_html(), so its line break is still a real one. It
  // becomes <br> with two hard spaces as an indent; entries that go through the book follow a
  // different path, shown below.
  qv::LiveLogEntry e{.id = 1,
                     .time = "18/12/2026 09:00:00 AM",
                     .source = "<i>x</i>",
                     .level = "warn",
                     .message = "a<b>\nc"};
  const QString html = LogView::line_html(e);
  EXPECT_TRUE(
      html.contains("<span style='color:" + raw("wait") + "'>a&lt;b&gt;<br>&nbsp;&nbsp;c</span>"))
      << html.toStdString();
  EXPECT_TRUE(html.contains("[&lt;i&gt;x&lt;/i&gt;]</b>"));
  EXPECT_TRUE(
      html.startsWith("<span style='color:" + raw("muted") + "'>18/12/2026 09:00:00 AM</span> "));

  struct Case {
    const char* level;
    const char* tone;
  };
  const Case cases[] = {{"error", "bad"}, {"warn", "wait"}, {"info", "text"}, {"other", "text"}};
  for (const auto& c : cases) {
    // Markup is put into both the source and the message, since each has to be escaped.
    add(std::string("<b>") + c.level + "</b> one\ntwo & three", c.level, "<img src=x>");
    view.poll();
    // The newest entry is at the end, so the last block belongs to this case.
    const QTextBlock b = view.box->document()->lastBlock();
    // A line break in logged text arrives escaped: the entry stays one line.
    EXPECT_EQ(b.text().section(' ', 3),
              QString("[<img src=x>] <b>%1</b> one\\ntwo & three").arg(c.level))
        << c.level;
    // The message takes the colour of its level, while the bracketed source is in the accent
    // colour at any level.
    EXPECT_EQ(color_at(b, b.text().indexOf("one")), color(c.tone)) << c.level;
    EXPECT_EQ(color_at(b, b.text().indexOf("[")), color("accent1"));
  }
  // Four entries, four blocks: the line breaks in the messages added none.
  EXPECT_EQ(view.box->document()->blockCount(), 4);
}

TEST_F(LogViewTest, NewLinesFollowTheEndOnlyWithinFourSteps) {
  view.resize(600, 300);
  // The view is shown at a fixed size so that the scroll bar gets a real range.
  view.show();
  for (int i = 0; i < 200; ++i) add("line " + std::to_string(i));
  view.poll();
  QScrollBar* bar = view.box->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 10);
  EXPECT_EQ(bar->value(), bar->maximum());  // starts at the bottom and stays there

  struct Case {
    int steps_up;
    bool follows;
  };
  // Four steps from the end still counts as being at the end, five does not. The user who scrolled
  // up to read must not be pulled down by new lines.
  for (const Case c : {Case{4, true}, Case{5, false}, Case{0, true}, Case{40, false}}) {
    bar->setValue(bar->maximum() - c.steps_up);
    // Read back from the bar, which limits the value to its range, and not worked out again from
    // steps_up.
    const int before = bar->value();
    add("one more");
    view.poll();
    if (c.follows)
      EXPECT_EQ(bar->value(), bar->maximum()) << c.steps_up;
    else
      EXPECT_EQ(bar->value(), before) << c.steps_up;
  }
}

TEST_F(LogViewTest, KeepsTheNewestThreeThousandLines) {
  int n = 0;
  for (int round = 0; round < 3; ++round) {
    // Three rounds of 1100 make entries 0 to 3299. The view keeps 3000, so the oldest 300 go and
    // "entry 300" comes first. The limit is crossed in the third round, with lines from earlier
    // polls already in the box.
    for (int i = 0; i < 1100; ++i) add("entry " + std::to_string(n++) + "\nsecond line");
    view.poll();
  }
  const QStringList lines = box_lines(view);
  ASSERT_EQ(lines.size(), LogView::MAX_LINES);
  EXPECT_TRUE(lines.front().contains("entry 300\\nsecond line")) << lines.front().toStdString();
  EXPECT_TRUE(lines.back().contains("entry 3299\\nsecond line"));
}

TEST_F(LogViewTest, OtherThreadsLoggingWhileItPollsLoseNoOrder) {
  // Atomic because the writer sets it while this thread reads it. It is set after the last add, so
  // the polling loop ends only once all entries are logged.
  std::atomic<bool> done{false};
  constexpr int total = 6000;
  std::thread writer([&] {
    for (int i = 0; i < total; ++i) add("n" + std::to_string(i));
    done = true;
  });
  while (!done) view.poll();
  writer.join();
  // Entries may have been added between the last poll of the loop and the end of the writer; this
  // poll fetches them.
  view.poll();
  // Entries may have left the ring before a poll saw them, but what shows is in
  // logging order, without repeats, up to the newest.
  const QStringList lines = box_lines(view);
  int last = -1;
  for (const QString& l : lines) {
    // Takes the digits after the last " n" of the line, so "[app] n57" gives 57.
    const int k = l.section(" n", -1).toInt();
    // Strictly greater rules out repeats and wrong order but allows gaps. Starting from -1 lets
    // entry 0 pass.
    ASSERT_GT(k, last) << l.toStdString();
    last = k;
  }
  EXPECT_EQ(last, total - 1);
  EXPECT_EQ(view.last_id, book.last_id());
}

// ---- in the window ---------------------------------------------------------------------------

class LogsPage : public qvtest::TabsFixture {
 protected:
  // Looks the page up at every call. The cast gives null if another kind of page sits at that
  // index.
  qv::LogsTab* page() {
    return dynamic_cast<qv::LogsTab*>(window_parts(win()).pages[qv::MainWindow::LOGS_TAB]);
  }
  // Signs `name` in with `perms` (the employee "ann" of the fixture).
  void as_ann(const Json& perms) {
    // The rights are stored before signing in, so the session begins with them.
    ASSERT_TRUE(vault->update_user("ann", std::nullopt, perms).ok);
    sign_in("ann");
  }
};

TEST_F(LogsPage, TitlesCountEntriesAndClearingTheSystemLogShowsItsOwnLine) {
  qv::LogsTab* p = page();
  ASSERT_TRUE(p);
  // The page reads the log book of the whole process, so it is emptied first to make the counts
  // start from zero.
  for (auto k : qv::LOG_KINDS) qv::log_book().clear(k);
  p->refresh();
  // At zero the title has no number; "(0)" is not shown.
  EXPECT_EQ(p->sub->tabText(0), "Activity");
  EXPECT_EQ(p->sub->tabText(1), "Errors");
  qv::add_log("bot", "replied", "info", "activity");
  qv::add_log("bot", "replied again", "info", "activity");
  // One tick updates both the titles and the views.
  p->tick({});
  EXPECT_EQ(p->sub->tabText(0), "Activity (2)");
  EXPECT_TRUE(box_lines(*p->views[0]).last().endsWith("[bot] replied again"));

  LogView* sys = p->views[2];
  qv::add_log("engine", "engine output", "info", "system");
  p->tick({});
  ASSERT_FALSE(sys->box->toPlainText().isEmpty());
  // Kept to show that clearing does not set the view back: it goes on from the same id.
  const auto id_before = sys->last_id;
  run_with([&] { sys->clear_log(); }, {type({"secret1"}, "OK")});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains("Clear the System log")) << boxes[0].toStdString();
  EXPECT_TRUE(sys->box->toPlainText().isEmpty());
  EXPECT_EQ(sys->last_id, id_before);
  // Clearing the system log is itself logged there. That entry is newer than last_id, so the next
  // tick shows it as the only line, and the title counts 1.
  p->tick({});
  EXPECT_EQ(p->sub->tabText(2), "System (1)");
  ASSERT_EQ(box_lines(*sys).size(), 1);
  EXPECT_TRUE(box_lines(*sys)[0].contains("[security]"));
}

TEST_F(LogsPage, OnlyTheMasterClearsProtectedLogsAndTheAreaGuardsTheRest) {
  qv::add_log("app", "kept error", "error");
  const QString master_only =
      "Only the Master Admin (logged in with his own account) can change this. You can only look "
      "at it.";
  const QString no_right = "You do not have permission for this. Ask the Master Admin.";
  // The rights given, the view to clear, the text the dialog must contain and the button that
  // closes it.
  struct Case {
    Json perms;
    int view;
    QString box;  // what the one box opened says
    const char* answer;
  };
  // Level 2 for logs is not enough for the errors and system logs, which are for the master alone.
  // Level 1 is refused on the activity log, while level 2 gets as far as the password question,
  // which is then cancelled.
  const Case cases[] = {
      {{{"logs", 2}}, 1, master_only, "OK"},
      {{{"logs", 2}}, 2, master_only, "OK"},
      {{{"logs", 1}}, 0, no_right, "OK"},
      {{{"logs", 2}}, 0, "Clear the Activity log", "Cancel"},
  };
  for (const auto& c : cases) {
    as_ann(c.perms);
    // Taken after signing in and right before the attempt.
    const auto count = qv::log_book().counts();
    LogView* v = page()->views[static_cast<std::size_t>(c.view)];
    run_with([&] { v->clear_log(); }, {press(c.answer)});
    ASSERT_EQ(boxes.size(), 1) << c.view;
    EXPECT_TRUE(boxes[0].contains(c.box)) << boxes[0].toStdString();
    // Refused or cancelled: nothing cleared.
    EXPECT_GE(qv::log_book().counts().of(qv::LOG_KINDS[static_cast<std::size_t>(c.view)]),
              count.by_kind[static_cast<std::size_t>(c.view)]);
  }
  EXPECT_GE(qv::log_book().counts().of("error"), 1);

  // With the right password the employee clears the activity log.
  qv::add_log("bot", "to be cleared", "info", "activity");
  run_with([&] { page()->views[0]->clear_log(); }, {type({"annpass"}, "OK")});
  EXPECT_EQ(boxes.size(), 1);
  // Looks for the one message and not for an empty log, so entries written later do not disturb
  // the check.
  for (const auto& e : qv::log_book().entries_after("activity", 0))
    EXPECT_NE(e.message, "to be cleared");
}

TEST_F(LogsPage, OpeningTheErrorsPicksTheCoveredMiddleSubTab) {
  // Puts the covers into the locked state, so the errors view is expected to be disabled below.
  qv::Protected::set_all(false);
  qv::LogsTab* p = page();
  // Starts from another tab, so that the jump to the Logs page is visible.
  window_parts(win()).tabs->setCurrentIndex(0);
  win()->open_logs(true);
  EXPECT_EQ(window_parts(win()).tabs->currentIndex(), qv::MainWindow::LOGS_TAB);
  EXPECT_EQ(p->sub->currentIndex(), 1);
  // The errors tab holds the cover, and the view sits inside it, so the tab's widget is not the
  // view itself.
  auto* cover = dynamic_cast<qv::Protected*>(p->sub->widget(1));
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->content, p->views[1]);
  EXPECT_FALSE(p->views[1]->isEnabled());
  EXPECT_EQ(p->sub->widget(0), p->views[0]);  // the activity view is not covered

  // The menu's Logs keeps the chosen sub-tab; a user without the area gets nothing.
  window_parts(win()).tabs->setCurrentIndex(0);
  win()->open_logs();
  EXPECT_EQ(window_parts(win()).tabs->currentIndex(), qv::MainWindow::LOGS_TAB);
  EXPECT_EQ(p->sub->currentIndex(), 1);
  sign_in("ann");  // members only
  // Read after signing in, since the check is that open_logs() leaves this user's tab alone.
  const int shown = window_parts(win()).tabs->currentIndex();
  win()->open_logs(true);
  EXPECT_EQ(window_parts(win()).tabs->currentIndex(), shown);
  EXPECT_NE(shown, qv::MainWindow::LOGS_TAB);
}

TEST_F(LogsPage, OpenLogFileAsksForTheKindsFile) {
  qvtest_logs::UrlRecorder rec;
  // While the handler is set, file URLs go to the recorder and no program is started on the
  // desktop.
  QDesktopServices::setUrlHandler("file", &rec, "open");
  for (LogView* v : page()->views) v->open_file();
  // The handler must go before `rec` does, as Qt would otherwise keep a pointer to a dead object.
  // Doing it before the assertions covers an early return too.
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(rec.urls.size(), 3);
  const QString dir = QString::fromStdString(qv::paths().LOG_DIR.string());
  EXPECT_EQ(rec.urls[0].toLocalFile(), dir + "/activity.log");
  // The file names do not simply repeat the kinds: "error" is kept in errors.log.
  EXPECT_EQ(rec.urls[1].toLocalFile(), dir + "/errors.log");
  EXPECT_EQ(rec.urls[2].toLocalFile(), dir + "/system.log");
}

// ---- the Spam page -------------------------------------------------------------------------

class SpamPage : public qvtest::TabsFixture {
 protected:
  qv::SpamTab* page() { return dynamic_cast<qv::SpamTab*>(window_parts(win()).pages[6]); }
  static QString cell(QTableView* t, int row, int col) {
    return t->model()->index(row, col).data().toString();
  }
  Json doc() { return acc().db().snapshot(); }
  // Row 0 is a full record, row 1 has no more than an id and a time stamp, and row 2 is the same
  // sender as row 0 with an empty name. The sender of row 1 is already blocked.
  void seed() {
    acc().db().tx([](Json& d) {
      const std::string now = "18/12/2026 10:00:00 AM";
      const std::int64_t stamp = qv::now_ms();  // entries past a day are trimmed
      d["spam_logs"] = Json::array({
          {{"jid", "1@s.whatsapp.net"},
           {"number", "923001111111 (1@s.whatsapp.net)"},
           {"name", "<b>Ali</b>"},
           {"message", "buy\nnow\nplease"},
           {"time", now},
           {"timestamp", stamp}},
          {{"jid", "2@s.whatsapp.net"}, {"timestamp", stamp}},
          {{"jid", "1@s.whatsapp.net"},
           {"number", "923001111111 (1@s.whatsapp.net)"},
           {"name", ""},
           {"message", "again"},
           {"time", now},
           {"timestamp", stamp}},
      });
      d["blocked_users"] = Json::array({"2@s.whatsapp.net"});
    });
  }
  // Counts the copies instead of asking whether there is one, so a sender blocked twice is
  // noticed.
  int blocked_copies(const std::string& jid) {
    int n = 0;
    const Json d = doc();
    for (const auto& j : d["blocked_users"]) n += j == jid;
    return n;
  }
};

TEST_F(SpamPage, EmptyLogShowsItsRowAndBlockAsksForASelection) {
  qv::SpamTab* p = page();
  ASSERT_TRUE(p);
  p->refresh();
  // The single row is the note for an empty log, spread over all five columns.
  ASSERT_EQ(p->table->model()->rowCount(), 1);
  EXPECT_EQ(cell(p->table, 0, 0), "No spam in the last 24 hours.");
  EXPECT_EQ(p->table->columnSpan(0, 0), 5);
  // Trying to select the note must not count as choosing a record.
  p->table->selectRow(0);
  EXPECT_EQ(error_of([&] { p->block(); }), "Select a row first.");
}

TEST_F(SpamPage, RowsShowRecordsLiterallyAndBlockNamesTheChatId) {
  seed();
  qv::SpamTab* p = page();
  p->refresh();
  ASSERT_EQ(p->table->model()->rowCount(), 3);
  EXPECT_EQ(cell(p->table, 0, 2), "<b>Ali</b>");
  // Line breaks in a message become spaces, so a record stays one line high.
  EXPECT_EQ(cell(p->table, 0, 3), "buy now please");
  EXPECT_EQ(cell(p->table, 0, 4), "");
  // No name, time, number or message: empty cells and "-".
  EXPECT_EQ(cell(p->table, 1, 0), "");
  EXPECT_EQ(cell(p->table, 1, 1), "");
  EXPECT_EQ(cell(p->table, 1, 2), "-");
  EXPECT_EQ(cell(p->table, 1, 3), "");
  EXPECT_EQ(cell(p->table, 1, 4), "Blocked");
  // An empty name shows the same dash as a missing one.
  EXPECT_EQ(cell(p->table, 2, 2), "-");

  // No to the question blocks nothing.
  p->table->selectRow(2);
  run_with([&] { p->block(); }, {press("No")});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains("Block 1@s.whatsapp.net?")) << boxes[0].toStdString();
  // The question names the chat id that will be blocked, not the number shown in the table.
  EXPECT_FALSE(boxes[0].contains("923001111111"));
  EXPECT_EQ(blocked_copies("1@s.whatsapp.net"), 0);

  // Selected again, so this step does not depend on what the refused attempt left selected.
  p->table->selectRow(2);
  run_with([&] { p->block(); }, {press("Yes")});
  EXPECT_EQ(blocked_copies("1@s.whatsapp.net"), 1);
  EXPECT_EQ(note(), "Blocked. Messages from this number are now ignored.");
  // Blocking goes by sender: rows 0 and 2 share one id, so both change although only row 2 was
  // chosen.
  EXPECT_EQ(cell(p->table, 0, 4), "Blocked");
  EXPECT_EQ(cell(p->table, 2, 4), "Blocked");
  EXPECT_EQ(doc()["spam_logs"].size(), 3u);

  // An already blocked sender keeps one copy.
  window_parts(win()).status_bar->clearMessage();
  p->table->selectRow(1);
  run_with([&] { p->block(); }, {press("Yes")});
  EXPECT_EQ(blocked_copies("2@s.whatsapp.net"), 1);
  EXPECT_EQ(note(), "Blocked. Messages from this number are now ignored.");
}

TEST_F(SpamPage, ClearAsksThenChecksThePasswordAndKeepsTheBlockList) {
  seed();
  qv::SpamTab* p = page();
  p->refresh();
  run_with([&] { p->clear(); }, {press("No")});
  // The box count covers the latest run_with() alone: here just the question, below the question
  // plus the password box.
  EXPECT_EQ(boxes.size(), 1);  // no password question
  run_with([&] { p->clear(); }, {press("Yes"), press("Cancel")});
  EXPECT_EQ(boxes.size(), 2);
  EXPECT_EQ(doc()["spam_logs"].size(), 3u);
  run_with([&] { p->clear(); }, {press("Yes"), type({"wrong"}, "OK")});
  // Question, password box and error message; the records are still there.
  EXPECT_EQ(boxes.size(), 3);  // the wrong password's message
  EXPECT_EQ(doc()["spam_logs"].size(), 3u);

  run_with([&] { p->clear(); }, {press("Yes"), type({"secret1"}, "OK")});
  EXPECT_EQ(boxes.size(), 2);
  EXPECT_TRUE(doc()["spam_logs"].empty());
  // Clearing removes the records, not the block: the sender blocked beforehand stays blocked.
  EXPECT_EQ(blocked_copies("2@s.whatsapp.net"), 1);
  EXPECT_EQ(note(), "Spam log cleared.");
  EXPECT_EQ(cell(p->table, 0, 0), "No spam in the last 24 hours.");
}

TEST_F(SpamPage, ViewOnlyUsersChangeNothing) {
  seed();
  // Level 1 lets the user look at the page but not change anything.
  ASSERT_TRUE(vault->update_user("ann", std::nullopt, Json{{"spam", 1}}).ok);
  sign_in("ann");
  qv::SpamTab* p = page();
  p->refresh();
  // A row with a record is selected, so the refusal cannot be the "Select a row first." message
  // for that reason.
  p->table->selectRow(0);
  const QString refusal = error_of([&] { p->block(); });
  EXPECT_EQ(boxes.size(), 1);  // no question before the refusal
  // Both actions are refused with the same words, so the check for the right comes before any
  // question.
  EXPECT_EQ(error_of([&] { p->clear(); }), refusal);
  EXPECT_EQ(blocked_copies("1@s.whatsapp.net"), 0);
  EXPECT_EQ(doc()["spam_logs"].size(), 3u);
}

}  // namespace

#include "logs_spam_test.moc"
