// The numbers list of the Connection page: rows, selection and the four actions.
#include "gui/tabs/accounts_group.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemModel>

#include "gui/kit/widgets.hpp"
#include "gui/tabs_fixture.hpp"
#include "text/strings.hpp"

namespace {

using qv::Json;
using qvtest::spin_until;

// Drives the numbers list inside a real window: a test calls one of the group's actions, scripts
// the answers to its dialogs through run_with(), then checks the table, the texts collected in
// boxes and the account manager. The table is read after group()->tick(), which brings its rows up
// to date. Opening, renaming, adding or removing a number rebuilds the window, so the helpers look
// up the group and its model afresh on every call, and a pointer kept across a rebuild must not be
// used.
class NumberList : public qvtest::TabsFixture {
 protected:
  qv::AccountsGroup* group() { return conn()->accounts; }
  QAbstractItemModel* model() { return group()->table->model(); }
  QString cell(int row, int col) { return model()->index(row, col).data().toString(); }
  // Rows are matched by the account id stored under ROLE_DATA in column 0, not by the shown name.
  // An id that is not listed leaves the selection as it was.
  void select(const QString& id) {
    for (int i = 0; i < model()->rowCount(); ++i)
      if (model()->index(i, 0).data(qv::ROLE_DATA) == id) group()->table->selectRow(i);
  }
  QString selected() { return qv::selected_data(group()->table).toString(); }
};

TEST_F(NumberList, WithoutARowOpenDoesNothingAndRenameRemoveAsk) {
  group()->tick();
  ASSERT_EQ(model()->rowCount(), 1);
  // The triangle marks the number the window is showing; the tests below use it to tell which row
  // is open.
  EXPECT_EQ(cell(0, 0), QString::fromUtf8("\u25B6 ") + QString::fromStdString(acc().name()));
  EXPECT_EQ(cell(0, 1), "-");
  EXPECT_EQ(cell(0, 2), "Not connected");
  EXPECT_EQ(cell(0, 3), "-");
  qv::MainWindow* old = win();
  EXPECT_EQ(error_of([&] { group()->switch_to(); }), "");
  EXPECT_EQ(error_of([&] { group()->rename(); }), "Select a row first.");
  EXPECT_EQ(error_of([&] { group()->remove(); }), "Select a row first.");
  // A user below the Master Admin: the row check still comes first for Remove.
  sign_in("ann");
  EXPECT_EQ(error_of([&] { group()->remove(); }), "Select a row first.");
  EXPECT_EQ(error_of([&] { group()->add(); }).toStdString(), qv::tr("m_master_only"));
  select("a1");
  // With a row chosen the same call now gets as far as the rights check, which proves the order of
  // the two checks.
  EXPECT_EQ(error_of([&] { group()->remove(); }).toStdString(), qv::tr("m_master_only"));
  EXPECT_FALSE(ctrl->rebuild_pending());
  EXPECT_EQ(win(), old);
}

TEST_F(NumberList, TheLastNumberStaysAndABlankRenameStillRebuilds) {
  group()->tick();
  select("a1");
  run_with([&] { group()->remove(); }, {press("Yes"), type({"secret1"}, "OK")});
  // Three boxes: the question, the password prompt and the refusal. The last-number rule is
  // therefore applied only after both answers.
  ASSERT_EQ(boxes.size(), 3);
  EXPECT_TRUE(boxes[2].endsWith("The last number cannot be removed."));
  EXPECT_FALSE(ctrl->rebuild_pending());

  qv::MainWindow* old = win();
  run_with([&] { group()->rename(); }, {type({"   "}, "Save")});
  // The list of boxes starts again with each run_with(), so these two are the name prompt and its
  // error.
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_TRUE(boxes[1].endsWith("Write a name."));
  EXPECT_TRUE(rebuilt_from(old));
}

TEST_F(NumberList, AddOpenRenameAndRemoveANumber) {
  // The prefix has 14 characters, so the name has 74; the cut to 40 checked below leaves the
  // prefix and 26 of the x's.
  const std::string markup = "<b>Shop</b> & " + std::string(60, 'x');
  qv::MainWindow* old = win();
  run_with([&] { group()->add(); }, {type({QString::fromStdString(markup)}, "Save")});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_NE(boxes[0].indexOf("[WhatsApp 2]"), -1);  // the offered name
  give_topic("a2");
  ASSERT_TRUE(rebuilt_from(old));
  EXPECT_EQ(qv::ACCOUNTS().selected().id(), "a1");  // the new number is listed, not shown
  group()->tick();
  ASSERT_EQ(model()->rowCount(), 2);
  EXPECT_EQ(cell(1, 0).toStdString(), markup.substr(0, 40));  // shown as it is, cut by the manager
  EXPECT_TRUE(cell(0, 0).startsWith(QString::fromUtf8("\u25B6 ")));

  // The selection follows the account id across ticks.
  select("a2");
  group()->tick();
  EXPECT_EQ(selected(), "a2");

  // A double click opens the row's account.
  old = win();
  // Column 2 instead of the name column: a double click on another cell of the row opens the
  // number too.
  const QModelIndex idx = model()->index(1, 2);
  emit group()->table->doubleClicked(idx);
  ASSERT_TRUE(rebuilt_from(old));
  EXPECT_EQ(qv::ACCOUNTS().selected().id(), "a2");
  group()->tick();
  EXPECT_TRUE(cell(1, 0).startsWith(QString::fromUtf8("\u25B6 ")));
  // Opening the number already shown does nothing.
  select("a2");
  group()->switch_to();
  EXPECT_FALSE(ctrl->rebuild_pending());

  // Rename keeps plain text; remove moves the folder into backups.
  old = win();
  run_with([&] { group()->rename(); }, {type({"Delivery"}, "Save")});
  ASSERT_TRUE(rebuilt_from(old));
  EXPECT_EQ(acc("a2").name(), "Delivery");
  // Read before the removal, because the account can no longer be asked for its folder afterwards.
  const auto folder = acc("a2").dir;
  group()->tick();
  select("a2");
  old = win();
  run_with([&] { group()->remove(); }, {press("Yes"), type({"secret1"}, "OK")});
  EXPECT_NE(boxes[0].indexOf("Remove 'Delivery'?"), -1);
  ASSERT_TRUE(rebuilt_from(old));
  EXPECT_FALSE(qv::ACCOUNTS().get("a2"));
  EXPECT_FALSE(std::filesystem::exists(folder));
  // Only the start of the backup folder's name is fixed, so the folder is searched for by its
  // prefix.
  bool kept = false;
  for (const auto& e : std::filesystem::directory_iterator(qv::paths().BACKUP_DIR))
    kept = kept || e.path().filename().string().rfind("removed-a2-", 0) == 0;
  EXPECT_TRUE(kept);
  EXPECT_EQ(note(), "Number removed. Its data was moved to the backups folder.");
}

TEST_F(NumberList, TheNumbersMenuAddsThroughTheConnectionPage) {
  QAction* add = nullptr;
  for (QAction* a : window_parts(win()).actions)
    if (a->text() == "Add number") add = a;
  ASSERT_TRUE(add);
  run_with([&] { add->trigger(); }, {press("Cancel")});
  // The menu entry brings the Connection page to the front before its prompt, and Cancel leaves
  // the single account alone.
  EXPECT_EQ(window_parts(win()).tabs->currentIndex(), 1);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_NE(boxes[0].indexOf("[WhatsApp 2]"), -1);
  EXPECT_EQ(qv::ACCOUNTS().count(), 1);
}

}  // namespace
