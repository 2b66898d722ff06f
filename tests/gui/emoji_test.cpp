// The rule-icon picker over the built-in emoji table.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "base/paths.hpp"
#include "gui/chrome/emoji_dialog.hpp"
#include "gui/gui_support.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "support/test_support.hpp"
#include "text/languages.hpp"

namespace {

using qvtest::ModalDriver;

// Drives the icon picker through its own widgets: the category box and search field decide which
// grid items are hidden, the footer names the hovered icon, and a click leaves its result in
// `selected`. Each case builds a fresh dialog, so nothing carries over between them. Where the
// dialog runs modally, the driver is armed before exec(), which blocks until the dialog closes.
class Emoji : public qvtest::ChromeTest {};

// Goes by the hidden flag, not by what is scrolled into view, so it also works on a dialog that
// was never shown.
QStringList visible(const qv::EmojiDialog& d) {
  QStringList out;
  for (int i = 0; i < d.grid->count(); ++i)
    if (!d.grid->item(i)->isHidden()) out << d.grid->item(i)->text();
  return out;
}

// Finds filtered-out items too, and gives null when no item has exactly this text.
QListWidgetItem* item_of(const qv::EmojiDialog& d, const QString& emoji) {
  for (int i = 0; i < d.grid->count(); ++i)
    if (d.grid->item(i)->text() == emoji) return d.grid->item(i);
  return nullptr;
}

const QString COUNT_LINE = "879 icons. Point at an icon to see its name.";

TEST_F(Emoji, OpensOnTheFirstCategoryAndFiltersByCategoryOrSearch) {
  qv::EmojiDialog d(nullptr);
  EXPECT_EQ(d.size(), QSize(440, 520));
  EXPECT_EQ(d.grid->count(), 879);
  EXPECT_EQ(d.cat->count(), 12);
  EXPECT_EQ(d.cat->currentText(), "Food & drinks");
  EXPECT_EQ(d.cat->currentData().toString(), "Food & Drinks");
  EXPECT_EQ(d.cat->itemData(0).toString(), "");
  EXPECT_TRUE(d.search->text().isEmpty());
  // The grid already holds all 879 items; the opening category hides all but 126 of them.
  EXPECT_EQ(visible(d).size(), 126);
  EXPECT_EQ(d.foot->text(), COUNT_LINE);
  EXPECT_EQ(d.grid->item(0)->data(qv::ROLE_SEARCH).toString(), "samosa / dumpling food & drinks");

  const int ALL = 0, FOOD = 1, HEARTS = 7;
  struct Case {
    int cat;
    QString query;
    int shown;
    QString only;  // the one item shown, when one
  } cases[] = {
      {ALL, "", 879, ""},
      {HEARTS, "", 19, ""},
      {HEARTS, "samosa", 1, "🥟"},  // a search looks through every category
      {HEARTS, "", 19, ""},           // cleared: the category again
      {FOOD, " PIZZA ", 1, "🍕"},
      {FOOD, "hot dog", 1, "🌭"},
      {FOOD, "dog hot", 0, ""},  // one piece, not word by word
      {FOOD, "food", 127, ""},   // the category's 126 and "Face Savouring Delicious Food"
      {FOOD, "hearts", 20, ""},  // the 19 hearts and "... Three Hearts"
      {HEARTS, "   ", 19, ""},   // blanks only count as empty
      {FOOD, "🍕", 0, ""},        // names only, never the glyphs
      {FOOD, QString(5000, 'a'), 0, ""},
  };
  // The rows share one dialog and run in order, so each starts from the category and query the row
  // before left behind.
  for (const auto& c : cases) {
    d.cat->setCurrentIndex(c.cat);
    d.search->setText(c.query);
    auto shown = visible(d);
    EXPECT_EQ(shown.size(), c.shown) << c.cat << " " << c.query.left(20).toStdString();
    // EXPECT_EQ above does not stop the test, so the size is checked again before shown[0] is
    // read.
    if (!c.only.isEmpty() && shown.size() == 1) {
      EXPECT_EQ(shown[0], c.only);
    }
  }
  EXPECT_EQ(d.foot->text(), COUNT_LINE);
  EXPECT_EQ(d.grid->item(0)->text(), "🥟");  // filtering never reorders

  // The field's own clear button brings the chosen category back.
  d.cat->setCurrentIndex(HEARTS);
  d.search->setText("samosa");
  auto buttons = d.search->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 1);
  buttons[0]->click();
  EXPECT_TRUE(d.search->text().isEmpty());
  EXPECT_EQ(visible(d).size(), 19);
}

TEST_F(Emoji, HoverPutsTheNameInTheFooterAndItStays) {
  qv::EmojiDialog d(nullptr);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  auto* pizza = item_of(d, "🍕");
  ASSERT_TRUE(pizza);
  // visualItemRect gives viewport coordinates, so the mouse events go to the viewport and not to
  // the grid.
  QTest::mouseMove(d.grid->viewport(), d.grid->visualItemRect(pizza).center());
  ASSERT_TRUE(qvtest::spin_until([&] { return d.foot->text() != COUNT_LINE; }, 2000));
  EXPECT_EQ(d.foot->text(), "🍕   Pizza");
  // Leaving the grid must not bring the count line back; the event turn lets a reset show up
  // before the check.
  QTest::mouseMove(d.search, QPoint(5, 5));
  QApplication::processEvents();
  EXPECT_EQ(d.foot->text(), "🍕   Pizza");
}

TEST_F(Emoji, OnlyAClickPicksAndEscapeLeavesNothing) {
  {
    qv::EmojiDialog d(nullptr);
    ModalDriver::arm([&d](QWidget*) {
      auto* scales = item_of(d, "⚖️");
      d.grid->setCurrentItem(scales);
      d.grid->setFocus();
      QTest::keyClick(d.grid, Qt::Key_Return);  // activation alone picks nothing
      QTest::keyClick(d.grid, Qt::Key_Enter);
      EXPECT_TRUE(d.isVisible());
      EXPECT_FALSE(d.selected.has_value());
      // A hidden item has no usable rectangle to click, so the search first makes it visible under
      // any category, then the grid scrolls to it.
      d.search->setText("scales");
      d.grid->scrollToItem(scales);
      QTest::mouseClick(d.grid->viewport(), Qt::LeftButton, {},
                        d.grid->visualItemRect(scales).center());
    });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    ASSERT_TRUE(d.selected.has_value());
    // The pick keeps both code points, the sign and its variation selector U+FE0F.
    EXPECT_EQ(*d.selected, QString::fromUtf8("\u2696\uFE0F"));
  }
  {
    qv::EmojiDialog d(nullptr);
    ModalDriver::arm([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_FALSE(d.selected.has_value());
  }
}

}  // namespace
