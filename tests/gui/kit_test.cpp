/*
 * Checks the Qt widget kit by looking at real palettes, style sheets, widgets and painted pixels.
 * The current theme and the log book are shared by the whole process, so the fixture resets the
 * theme around each test and remembers the log position, which lets a test read just the errors
 * logged since it began. Image files go to a temporary program folder and are read back pixel by
 * pixel. Builders such as button() and make_table() return raw pointers, which the tests hold in a
 * unique_ptr. The wheel test sends events to a shown scroll area, because it needs real focus and
 * a real scroll range.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/log.hpp"
#include "base/paths.hpp"
#include "gui/gui_support.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"
#include "records/themes.hpp"
#include "support/test_support.hpp"

namespace {

using qv::Json;

class Kit : public ::testing::Test {
 protected:
  // The paths must be set before a test paints images, because those are written under BASE_DIR.
  // The log mark is taken last, so entries logged by the set-up itself are not counted against the
  // test.
  void SetUp() override {
    qv::init_program_paths(tmp.path() / "quelvane");
    qv::set_theme("midnight_gold");
    mark = qv::log_book().last_id();
  }
  // Tests switch the shared theme and one even erases a key from it. Setting the default again
  // refills it, so the next test does not inherit the change.
  void TearDown() override { qv::set_theme("midnight_gold"); }
  // Gives the errors logged since SetUp as "source: message", so one prefix can check both parts,
  // as in "ui: Could not create UI images: ".
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& e : qv::log_book().entries_after("error", mark))
      out.push_back(e.source + ": " + e.message);
    return out;
  }
  // QColor::name() gives lower-case #rrggbb and drops the alpha, so this compares the three colour
  // channels only.
  static std::string hex(const QColor& c) { return c.name().toStdString(); }

  qvtest::TempDir tmp;
  // The id of the newest log entry at the end of SetUp; entries_after() takes it as an exclusive
  // lower bound.
  std::int64_t mark = 0;
};

TEST_F(Kit, CurrentThemeIsRefilledInPlace) {
  // The reference is taken before the switch and never renewed: each later read through it shows
  // that set_theme() changed the same object.
  Json& cur = qv::CUR();
  qv::set_theme("ocean_blue");
  // Code that keeps a reference to CUR() relies on this address staying the same when the theme
  // changes.
  EXPECT_EQ(&cur, &qv::CUR());
  EXPECT_EQ(cur.size(), 26u);
  EXPECT_EQ(cur["key"], "ocean_blue");
  EXPECT_EQ(cur["dark"], false);
  EXPECT_EQ(qv::tone_color("ok"), "#1d8a4f");
  // An unknown name does not keep ocean_blue; it falls back to midnight_gold, with the full 26
  // entries.
  qv::set_theme("no_such_theme");
  EXPECT_EQ(cur["key"], "midnight_gold");
  EXPECT_EQ(cur.size(), 26u);
  // "dark" and "key" are real entries of the theme but not tones, so looking the name up in the
  // theme is not enough. They get the same fallback colour as an unknown name.
  for (const char* t : {"", "nonsense", "name", "dark", "key"})
    EXPECT_EQ(qv::tone_color(t), "#8c97ae") << t;
  // The fallback colour comes from the theme's "off" entry. With that entry gone a fixed grey is
  // the last resort, so a tone lookup still returns a colour.
  cur.erase("off");
  EXPECT_EQ(qv::tone_color("nonsense"), "#8a8a8a");
}

TEST_F(Kit, PaletteRolesAndDisabledGroup) {
  QPalette p = qv::build_palette(qv::CUR());
  EXPECT_EQ(hex(p.color(QPalette::Active, QPalette::Highlight)), "#b48a35");
  EXPECT_EQ(hex(p.color(QPalette::Active, QPalette::HighlightedText)), "#ffffff");
  EXPECT_EQ(hex(p.color(QPalette::Active, QPalette::Text)), "#e6eaf2");
  // Disabled text takes the muted colour where active text has #e6eaf2. Without a disabled group
  // of its own, a disabled field would look like an enabled one.
  EXPECT_EQ(hex(p.color(QPalette::Disabled, QPalette::Text)), "#8c97ae");
  EXPECT_EQ(hex(p.color(QPalette::Disabled, QPalette::WindowText)), "#8c97ae");
  // The inactive group is checked too, since a window that loses focus is painted from it.
  EXPECT_EQ(hex(p.color(QPalette::Inactive, QPalette::Window)), "#0d1424");
  EXPECT_EQ(hex(p.color(QPalette::Active, QPalette::Dark)), "#111a2d");
  EXPECT_EQ(hex(p.color(QPalette::Active, QPalette::PlaceholderText)), "#8c97ae");
}

TEST_F(Kit, StyleSheetColoursAndImages) {
  // One row per theme, with the colours expected in the finished sheet. They are written out as
  // literals, so a change in how a shade is worked out shows up here.
  struct Case {
    const char* theme;
    const char* border;
    const char* hover1;
    const char* hover2;
    const char* check;
  } cases[] = {
      {"midnight_gold", "#99752d", "#dbbb6f", "#b89141", "#5b6579"},
      {"emerald_night", "#1f7c5a", "#52c597", "#329972", "#586a63"},
      {"royal_purple", "#6950b1", "#b196f1", "#8368d3", "#66607b"},
      {"ocean_blue", "#1f54a4", "#508be3", "#326cc5", "#a8b0b9"},
      {"pearl_white", "#186b49", "#3fa67d", "#2a8661", "#b0aea8"},
  };
  for (const auto& c : cases) {
    qv::set_theme(c.theme);
    std::string qss = qv::build_qss(qv::CUR()).toStdString();
    EXPECT_EQ(qss.front(), '\n');
    EXPECT_EQ(qss.back(), '\n');
    // Without assets the sheet must not mention an image at all.
    EXPECT_EQ(qss.find("image:"), std::string::npos);
    EXPECT_NE(qss.find(std::string("border: 1px solid ") + c.border + ";\n"), std::string::npos)
        << c.theme;
    // The whole rule is matched, both gradient stops and the closing brace, so the two hover
    // colours cannot pass by turning up in some other rule.
    EXPECT_NE(qss.find(std::string("QPushButton:hover { background: qlineargradient(x1:0, y1:0, "
                                   "x2:0, y2:1, stop:0 ") +
                       c.hover1 + ", stop:1 " + c.hover2 + "); }"),
              std::string::npos)
        << c.theme;
    EXPECT_NE(qss.find(std::string("border-radius: 3px; border: 1px solid ") + c.check),
              std::string::npos)
        << c.theme;
  }
  qv::UiAssets all{{"check", "/a/check.png"}, {"down", "/a/down.png"}, {"up", "/a/up.png"}};
  std::string qss = qv::build_qss(qv::CUR(), all).toStdString();
  std::size_t n = 0;
  // Searching on from at + 1 steps past the match just found; starting at the same position again
  // would never end.
  for (auto at = qss.find("image:"); at != std::string::npos; at = qss.find("image:", at + 1)) ++n;
  // Three images give five properties, so some of them are used in more than one rule.
  EXPECT_EQ(n, 5u);
  EXPECT_NE(qss.find("QMenu::indicator:checked { image: url(\"/a/check.png\"); background:"),
            std::string::npos);
  EXPECT_NE(qss.find("image: url(\"/a/check.png\"); }\n"), std::string::npos);  // last in rule 85
  // An empty entry gives no property.
  qss = qv::build_qss(qv::CUR(), {{"check", ""}}).toStdString();
  EXPECT_EQ(qss.find("image:"), std::string::npos);
}

TEST_F(Kit, PaintedStyleSheetImages) {
  auto assets = qv::make_ui_assets(qv::CUR());
  // Each theme has a folder named after its key, so the images of two themes never overwrite each
  // other.
  std::string dir = (qv::paths().BASE_DIR / "ui_assets" / "midnight_gold").string();
  ASSERT_EQ(assets, (qv::UiAssets{{"check", dir + "/check.png"},
                                  {"down", dir + "/down.png"},
                                  {"up", dir + "/up.png"}}));
  // The images are loaded from the returned paths, so this also proves that the files were written
  // and can be read. The assertion above has already shown that the three names are present.
  QImage down(QString::fromStdString(assets["down"])), up(QString::fromStdString(assets["up"])),
      check(QString::fromStdString(assets["check"]));
  ASSERT_EQ(down.size(), QSize(32, 32));
  EXPECT_TRUE(down.hasAlphaChannel());
  EXPECT_EQ(down.pixelColor(0, 0).alpha(), 0);
  // The arrows are sampled one row either side of the middle: y 15 for the down arrow, y 17 for
  // the up arrow.
  EXPECT_EQ(down.pixelColor(16, 15), QColor("#8c97ae"));
  EXPECT_EQ(up.pixelColor(16, 17), QColor("#8c97ae"));
  // This point lies on the stroke of the tick. Its colour follows the theme: #17120a here, white
  // in ocean_blue further down.
  EXPECT_EQ(check.pixelColor(13, 22), QColor("#17120a"));
  EXPECT_EQ(check.pixelColor(24, 24).alpha(), 0);
  // A second call with the files already in place gives the same paths.
  EXPECT_EQ(qv::make_ui_assets(qv::CUR()), assets);

  qv::set_theme("ocean_blue");
  auto ocean = qv::make_ui_assets(qv::CUR());
  EXPECT_EQ(QImage(QString::fromStdString(ocean["check"])).pixelColor(13, 22), QColor("#ffffff"));
  EXPECT_EQ(QImage(QString::fromStdString(ocean["down"])).pixelColor(16, 15), QColor("#627288"));
  // Painting the ocean_blue set leaves the midnight_gold files where they were.
  EXPECT_TRUE(std::filesystem::exists(dir + "/check.png"));
  EXPECT_TRUE(errors().empty());
}

TEST_F(Kit, ImagesThatCannotBeMadeGiveNoneAndOneError) {
  // A copy, so that removing "muted" does not touch the current theme.
  Json t = qv::CUR();
  t.erase("muted");
  // The result is all or nothing: one missing colour empties the whole set, although check.png is
  // already on disk.
  EXPECT_TRUE(qv::make_ui_assets(t).empty());
  EXPECT_TRUE(std::filesystem::exists(qv::paths().BASE_DIR / "ui_assets/midnight_gold/check.png"));
  // A folder that cannot be made: a file stands where it should be.
  qvtest::write_file(qv::paths().BASE_DIR / "ui_assets" / "ocean_blue", "x");
  // The folder for this theme would have the same path as the plain file just written, so it
  // cannot be created.
  qv::set_theme("ocean_blue");
  EXPECT_TRUE(qv::make_ui_assets(qv::CUR()).empty());
  auto e = errors();
  // Two failed calls, one error each: a failure is not reported once per image.
  ASSERT_EQ(e.size(), 2u);
  for (const auto& line : e)
    EXPECT_TRUE(line.starts_with("ui: Could not create UI images: ")) << line;
}

TEST_F(Kit, PaintedIconsAndDots) {
  QPixmap icon = qv::app_icon_pixmap();
  ASSERT_EQ(icon.size(), QSize(64, 64));
  EXPECT_EQ(qvtest::pixel(icon, 0, 0).alpha(), 0);
  EXPECT_EQ(qvtest::pixel(icon, 32, 19), QColor("#17120a"));
  QColor inside = qvtest::pixel(icon, 32, 30);
  // The body of the icon is opaque, but its red channel is given as a range, 0xb4 to 0xd8 (180 to
  // 216), so the exact shade at this point is left open.
  EXPECT_EQ(inside.alpha(), 255);
  EXPECT_LE(inside.red(), 0xd8);
  EXPECT_GE(inside.red(), 0xb4);
  EXPECT_EQ(qv::app_icon_pixmap(36).size(), QSize(36, 36));

  // Ten logical pixels at a ratio of 2 make 20 device pixels a side. The coordinates below are
  // device pixels.
  QPixmap min = qv::win_button_icon("min", "#ffffff").pixmap(QSize(10, 10), 2.0);
  EXPECT_EQ(min.size(), QSize(20, 20));
  EXPECT_EQ(min.devicePixelRatio(), 2.0);
  // The minimise bar fills rows 9 and 10 from x 1 to x 18. Full alpha in both rows means the line
  // is sharp and not smeared over a third; column 0 and row 12 stay clear.
  for (int x : {1, 10, 18}) {
    EXPECT_EQ(qvtest::pixel(min, x, 9).alpha(), 255) << x;
    EXPECT_EQ(qvtest::pixel(min, x, 10).alpha(), 255) << x;
  }
  EXPECT_EQ(qvtest::pixel(min, 0, 10).alpha(), 0);
  EXPECT_EQ(qvtest::pixel(min, 10, 12).alpha(), 0);
  // Converts to QImage, whose == compares the pixels; QPixmap has no such comparison.
  auto img = [](const QString& kind) {
    return qv::win_button_icon(kind, "#ffffff").pixmap(QSize(10, 10), 2.0).toImage();
  };
  // An empty or unknown kind draws the close sign. The last check guards against all kinds simply
  // looking alike.
  EXPECT_EQ(img("close"), img(""));
  EXPECT_EQ(img("close"), img("whatever"));
  EXPECT_NE(img("close"), img("max"));

  QPixmap dot = qv::dot_pixmap("#4cc38a");
  EXPECT_EQ(dot.size(), QSize(12, 12));
  EXPECT_EQ(qvtest::pixel(dot, 5, 5), QColor("#4cc38a"));
  EXPECT_EQ(qvtest::pixel(dot, 0, 0).alpha(), 0);

  EXPECT_FALSE(qv::std_icon("SP_MediaPlay").isNull());
  // A misspelt icon name throws instead of giving an empty icon, and button() lets the same
  // exception through.
  EXPECT_THROW(qv::std_icon("SP_MediaPlai"), std::invalid_argument);
  EXPECT_THROW(qv::button("x", {.icon = "SP_Nope"}), std::invalid_argument);
}

TEST_F(Kit, ButtonsAndLabels) {
  int clicks = 0;
  std::unique_ptr<QPushButton> b(qv::button("Go", {.slot = [&] { ++clicks; }, .kind = "ghost"}));
  // A checkable button reports checked, then unchecked, on two clicks. The slot takes no argument
  // and must run both times.
  b->setCheckable(true);
  b->click();
  b->click();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(b->property("kind").toString(), "ghost");
  EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
  std::unique_ptr<QPushButton> plain(qv::button("Plain"));
  plain->click();
  // Without a kind the property is left unset, which is not the same as an empty string.
  EXPECT_FALSE(plain->property("kind").isValid());
  EXPECT_TRUE(plain->toolTip().isEmpty());
  EXPECT_TRUE(plain->icon().isNull());

  // A failing slot is logged as a crash and never leaves the event loop.
  std::unique_ptr<QPushButton> bad(
      qv::button("Bad", {.slot = [] { throw std::runtime_error("slot broke"); }}));
  // click() calls the slot directly, so an exception that was not caught would come out of this
  // line and fail the test.
  bad->click();
  bool logged = false;
  // Other errors may have been logged as well, so one matching entry is enough.
  for (const auto& e : qv::log_book().entries_after("error", mark))
    logged |= e.source == "crash" && e.message.find("slot broke") != std::string::npos;
  EXPECT_TRUE(logged);

  std::unique_ptr<QLabel> h(qv::hint("<b>Ali</b> & co"));
  EXPECT_EQ(h->objectName(), "Hint");
  EXPECT_TRUE(h->wordWrap());
  // Plain text format keeps names typed with < or & from being read as markup.
  EXPECT_EQ(h->textFormat(), Qt::PlainText);
  // Serves twice: first its untouched font is the measure for bold(), then it is the label that
  // changes tone.
  std::unique_ptr<QLabel> base(new QLabel("x"));
  std::unique_ptr<QLabel> big(qv::bold("<i>Big</i>", 3));
  EXPECT_TRUE(big->font().bold());
  EXPECT_EQ(big->font().pointSizeF(), base->font().pointSizeF() + 3);
  EXPECT_EQ(big->textFormat(), Qt::PlainText);
  qv::tone_label(base.get(), "Down", "bad");
  // The second tone replaces the first. If the styles were appended, the sheet below would still
  // hold the "bad" colour.
  qv::tone_label(base.get(), "Up", "ok");
  EXPECT_EQ(base->styleSheet(), "color: #4cc38a; font-weight: 700;");
  EXPECT_EQ(base->text(), "Up");

  auto* named = new QWidget();
  named->setObjectName("Page");
  // scroll_wrap() names a page "Transparent" only when it has no name, since a style rule may
  // depend on the name given. The area owns the page from here on.
  std::unique_ptr<QScrollArea> a1(qv::scroll_wrap(named));
  std::unique_ptr<QScrollArea> a2(qv::scroll_wrap(new QWidget()));
  EXPECT_EQ(named->objectName(), "Page");
  EXPECT_EQ(a2->widget()->objectName(), "Transparent");
  EXPECT_TRUE(a2->objectName().isEmpty());
  EXPECT_EQ(a2->frameShape(), QFrame::NoFrame);
  EXPECT_TRUE(a2->widgetResizable());

  EXPECT_EQ(qv::html_escape(""), "");
  // An ampersand is escaped even where it already begins an entity, so the text shows exactly as
  // typed. Double quotes are left alone, so the result does not suit a double-quoted attribute.
  EXPECT_EQ(qv::html_escape("a &amp; <b> \"q\""), "a &amp;amp; &lt;b&gt; \"q\"");
  // 256 is Qt::UserRole, the first role Qt leaves to programs; the search role takes the next
  // number.
  EXPECT_EQ(qv::ROLE_DATA, 256);
  EXPECT_EQ(qv::ROLE_SEARCH, 257);
}

TEST_F(Kit, TablesOverRowModel) {
  std::unique_ptr<QTableView> t(qv::make_table({"Id", "Name", "State", "Note"}));
  auto* h = t->horizontalHeader();
  EXPECT_TRUE(h->stretchLastSection());
  EXPECT_EQ(h->sectionResizeMode(0), QHeaderView::ResizeToContents);
  EXPECT_FALSE(t->verticalHeader()->isVisible());
  EXPECT_EQ(t->verticalHeader()->defaultSectionSize(), 26);
  EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(t->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(t->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_TRUE(t->alternatingRowColors());
  EXPECT_FALSE(t->isSortingEnabled());
  // The second argument names the column that stretches. The last column then fits its contents,
  // as the others do, and no longer takes the spare width.
  std::unique_ptr<QTableView> s(qv::make_table({"A", "B", "C"}, 1));
  EXPECT_FALSE(s->horizontalHeader()->stretchLastSection());
  EXPECT_EQ(s->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
  EXPECT_EQ(s->horizontalHeader()->sectionResizeMode(2), QHeaderView::ResizeToContents);

  // Fetched once and used after both fills, so fill_table() has to keep the same model in the
  // view.
  auto* m = t->model();
  // With no rows, the note becomes a single row that spans all four columns.
  qv::fill_table(t.get(), {}, "Nothing yet");
  ASSERT_EQ(m->rowCount(), 1);
  EXPECT_EQ(t->columnSpan(0, 0), 4);
  EXPECT_EQ(m->index(0, 0).data().toString(), "Nothing yet");
  EXPECT_EQ(m->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor("#8c97ae"));
  // Enabled but not selectable: the note must not be taken for a record. Even as the current row
  // it yields no data.
  EXPECT_EQ(m->flags(m->index(0, 0)), Qt::ItemIsEnabled);
  EXPECT_FALSE(m->index(0, 0).data(qv::ROLE_DATA).isValid());
  t->setCurrentIndex(m->index(0, 0));
  EXPECT_FALSE(qv::selected_data(t.get()).isValid());

  // The second row gives two cells for four columns. The missing ones show nothing but still carry
  // the row's key, so a click on them finds the record.
  qv::fill_table(t.get(),
                 {{QString("C-0001"), {"C-0001", "<b>Ali</b>", qv::TableCell("Open", "bad")}},
                  {QString("C-0002"), {"C-0002", 42}}},
                 "Nothing yet");
  ASSERT_EQ(m->rowCount(), 2);
  // The span left by the note must be undone, or the first record would cover its whole row with
  // one cell.
  EXPECT_EQ(t->columnSpan(0, 0), 1);
  EXPECT_EQ(m->index(0, 1).data().toString(), "<b>Ali</b>");
  // Tooltips go through Qt's rich-text guess: a name that looks like markup is
  // still shown as typed.
  const QString tip = m->index(0, 1).data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(Qt::mightBeRichText(tip));
  // A document turns the tooltip back into what the user reads, which must be the name as it was
  // typed.
  QTextDocument doc;
  doc.setHtml(tip);
  EXPECT_EQ(doc.toPlainText(), "<b>Ali</b>");
  EXPECT_EQ(m->index(0, 0).data(Qt::ToolTipRole).toString(), "C-0001");
  EXPECT_EQ(m->index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor("#ef6b6b"));
  EXPECT_TRUE(m->index(0, 2).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(m->index(0, 1).data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(m->index(1, 1).data().toString(), "42");
  EXPECT_FALSE(m->index(1, 3).data().isValid());
  for (int c = 0; c < 4; ++c) EXPECT_EQ(m->index(1, c).data(qv::ROLE_DATA).toString(), "C-0002");
  EXPECT_FALSE(qv::selected_data(t.get()).isValid());  // nothing selected after a fill
  t->selectRow(1);
  // The current cell is moved to column 2, which has no text in this row; the key is found all the
  // same.
  t->setCurrentIndex(m->index(1, 2));
  EXPECT_EQ(qv::selected_data(t.get()).toString(), "C-0002");
  EXPECT_NE(m->flags(m->index(0, 0)) & Qt::ItemIsSelectable, 0);
  EXPECT_EQ(m->flags(m->index(0, 0)) & Qt::ItemIsEditable, 0);
}

TEST_F(Kit, TidyLayouts) {
  QWidget root;
  auto* outer = new QVBoxLayout(&root);
  // Below the group box minimum on purpose: this layout belongs to a plain widget and has to keep
  // its 3.
  outer->setSpacing(3);
  auto* g1 = new QGroupBox("One");
  auto* l1 = new QVBoxLayout(g1);
  l1->setSpacing(4);
  auto* g2 = new QGroupBox("Two");
  auto* l2 = new QVBoxLayout(g2);
  l2->setSpacing(10);
  auto* tabs = new QTabWidget();
  auto* inner = new QTabWidget();
  // A tab widget inside another one, to show that the tidying reaches nested widgets.
  tabs->addTab(inner, "x");
  auto* formbox = new QGroupBox("Form");
  auto* form = new QFormLayout(formbox);
  form->addRow("Name", new QLabel("v"));
  for (QWidget* w : std::initializer_list<QWidget*>{g1, g2, tabs, formbox}) outer->addWidget(w);

  qv::tidy_layouts(&root);
  qv::tidy_layouts(&root);  // a second run changes nothing more
  // The spacing is a minimum for group boxes: 4 is raised to 8, while 10 stays 10.
  EXPECT_EQ(l1->spacing(), 8);
  EXPECT_EQ(l2->spacing(), 10);
  EXPECT_EQ(l1->contentsMargins(), QMargins(12, 16, 12, 12));
  EXPECT_EQ(outer->spacing(), 3);
  for (auto* tw : {tabs, inner}) {
    EXPECT_FALSE(tw->usesScrollButtons());
    EXPECT_EQ(tw->tabBar()->elideMode(), Qt::ElideRight);
    EXPECT_FALSE(tw->tabBar()->expanding());
    EXPECT_FALSE(tw->tabBar()->drawBase());
  }
  EXPECT_EQ(form->verticalSpacing(), 8);
  EXPECT_EQ(form->horizontalSpacing(), 12);
  EXPECT_EQ(form->rowWrapPolicy(), QFormLayout::WrapLongRows);
  EXPECT_EQ(form->fieldGrowthPolicy(), QFormLayout::AllNonFixedFieldsGrow);
}

// A row chosen by the program (a kept or a new record) is the current row in
// either direction, shown or not yet shown: the pages read their record from
// the current row.
TEST_F(Kit, ARowChosenByKeyIsCurrentInBothDirections) {
  for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    // Before a view is shown its columns have not been laid out, so both states are tried in both
    // directions.
    for (bool shown : {false, true}) {
      SCOPED_TRACE(std::string(dir == Qt::RightToLeft ? "right to left" : "left to right") +
                   (shown ? ", shown" : ", not shown"));
      QTableView* t = qv::make_table({"Name", "Number"});
      std::unique_ptr<QTableView> own(t);
      t->setLayoutDirection(dir);
      t->resize(400, 200);
      if (shown) t->show();
      qv::fill_table(t, {{QString("a"), {"Ali", "1"}}, {QString("b"), {"Bano", "2"}}}, "-");
      // Lets the pending layout work finish before the row is chosen.
      QApplication::processEvents();
      qv::select_row_by_data(t, QString("b"));
      EXPECT_EQ(qv::selected_data(t).toString(), "b");
      EXPECT_EQ(t->selectionModel()->selectedRows().size(), 1);
    }
  }
}

// One step of the wheel, down, over the middle of `w`.
void wheel_down(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  // An angle delta of 120 is one notch of an ordinary wheel; the minus sign turns it towards the
  // user, which scrolls down.
  QWheelEvent ev(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  // sendEvent() returns after delivery, so the event can live on the stack, and application-wide
  // event filters see it as they would a real one.
  QApplication::sendEvent(w, &ev);
}

// The wheel over a field of a scrolled form scrolls the form and leaves the
// value alone (a rule once moved to another menu that way); the field the user
// clicked or tabbed into takes the wheel. A wheel never gives focus.
TEST_F(Kit, WheelOverAFieldScrollsTheFormUntilTheFieldHasFocus) {
  qv::guard_form_wheels();
  qv::guard_form_wheels();  // once is enough, twice does no harm
  auto* page = new QWidget();
  auto* lay = new QVBoxLayout(page);
  auto* combo = new QComboBox();
  combo->addItems({"Classic Pizza", "Chicken Tikka Pizza (large)", "Large Deal"});
  auto* editable = new QComboBox();
  editable->setEditable(true);
  editable->addItems({"shop", "stock", "orders"});
  auto* spin = new QSpinBox();
  spin->setRange(0, 100);
  // Start values lie away from the end that a downward step moves to, so a step that is let
  // through always shows as a change.
  spin->setValue(50);
  auto* money = new QDoubleSpinBox();
  money->setRange(0, 1000);
  money->setValue(250);
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setRange(0, 100);
  slider->setValue(50);
  auto* time = new QTimeEdit(QTime(10, 0));
  for (QWidget* f : std::initializer_list<QWidget*>{combo, editable, spin, money, slider, time})
    lay->addWidget(f);
  // Makes the page far taller than the 200 pixel area, so there is something to scroll.
  lay->addSpacing(3000);
  std::unique_ptr<QScrollArea> area(qv::scroll_wrap(page));
  area->resize(300, 200);
  area->show();
  // A widget has focus only while its window is active, and the checks below ask for hasFocus().
  QApplication::setActiveWindow(area.get());
  QApplication::processEvents();
  QScrollBar* bar = area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);

  struct Case {
    // The value is read as a double for all fields, so one loop can compare an index, an amount
    // and a time of day.
    const char* name;
    QWidget* field;
    std::function<double()> value;
  };
  const Case cases[] = {
      {"combo", combo, [&] { return double(combo->currentIndex()); }},
      {"editable combo", editable, [&] { return double(editable->currentIndex()); }},
      {"spin box", spin, [&] { return double(spin->value()); }},
      {"money", money, [&] { return money->value(); }},
      {"slider", slider, [&] { return double(slider->value()); }},
      {"time", time, [&] { return double(time->time().msecsSinceStartOfDay()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the focus away from the field of the previous case and goes back to the top, so that
    // each case starts alike.
    area->setFocus();
    bar->setValue(0);
    const double before = c.value();
    wheel_down(c.field);
    EXPECT_EQ(c.value(), before);
    EXPECT_GT(bar->value(), 0) << "the form did not scroll";
    EXPECT_FALSE(c.field->hasFocus()) << "the wheel gave the field focus";
    c.field->setFocus();
    ASSERT_TRUE(c.field->hasFocus());
    // Read after setFocus(), so the comparison covers the second wheel step alone.
    const int scrolled = bar->value();
    wheel_down(c.field);
    EXPECT_NE(c.value(), before) << "the focused field ignores the wheel";
    EXPECT_EQ(bar->value(), scrolled);
  }
  // Outside a scrolled form the wheel is Qt's own.
  QComboBox lone;
  lone.addItems({"a", "b"});
  lone.show();
  // The guard is still installed, but this box has no scroll area around it, so the step moves it
  // from index 0 to 1.
  wheel_down(&lone);
  EXPECT_EQ(lone.currentIndex(), 1);
}

}  // namespace
