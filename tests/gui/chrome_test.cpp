/*
 * Shows the message boxes, dialogs, title bar, painted widgets and edge resizer one at a time and
 * checks what a user would see: texts, sizes, focus and single pixels. Message boxes block until
 * answered, so `answer_box` arms a driver first; it records the open box in a `SeenBox` and then
 * closes it with a key or a click. Painted widgets are grabbed into an image and compared pixel by
 * pixel, or as runs of painted pixels from `painted_runs`. The expected positions are whole-pixel
 * results of the layout arithmetic, so a change to a margin, bar width or colour in the widgets
 * has to be repeated here.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include "base/paths.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/painted.hpp"
#include "gui/gui_support.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "support/test_support.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"

namespace {

using qvtest::ModalDriver;

class Chrome : public qvtest::ChromeTest {};

// What the next message box showed, read while it is open, then answered.
struct SeenBox {
  // The two lists run in parallel: `kinds[i]` is the "kind" property of the button whose text is
  // `buttons[i]`, and a button without that property gives an empty string.
  QStringList buttons, kinds;
  QString default_button, title;
  QColor dot;
  QStringList labels;
};

// Call this before the code that opens the box, since that code returns only after the box is
// closed. `seen` is held as a plain pointer and filled while the box is open, so it must live
// until then. `then` runs last because it normally closes the box, after which there is nothing
// left to read.
void answer_box(SeenBox* seen, std::function<void(QWidget*)> then) {
  ModalDriver::arm([seen, then](QWidget* w) {
    seen->title = w->windowTitle();
    for (auto* b : w->findChildren<QPushButton*>()) {
      seen->buttons << b->text();
      seen->kinds << b->property("kind").toString();
      if (b->isDefault()) seen->default_button = b->text();
    }
    for (auto* l : w->findChildren<QLabel*>()) {
      // The coloured dot is told from other pictures by its 14 px width, and (7, 7) is its middle,
      // clear of the smoothed rim. Labels with no text are left out, so an empty `labels` means
      // that no text was shown, not that no label exists.
      if (!l->pixmap().isNull() && l->pixmap().width() == 14)
        seen->dot = l->pixmap().toImage().pixelColor(7, 7);
      else if (l->objectName() != "TitleText" && !l->text().isEmpty())
        seen->labels << l->text();
    }
    then(w);
  });
}

// A key press goes to whichever child holds the focus, as a real one would, and to the window
// itself when none does. Return therefore reaches the focused button instead of skipping the box's
// focus order.
void key(QWidget* w, int k) {
  QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, static_cast<Qt::Key>(k));
}

// Six ways to answer, with the dangerous and the ordinary box mixed. Return gives true in the
// ordinary box and false in the dangerous one, because the default button moves from Yes to No;
// Escape gives false in both.
TEST_F(Chrome, ConfirmAnswersByKeyAndButton) {
  struct Case {
    bool danger;
    std::function<void(QWidget*)> act;
    bool expected;
  } cases[] = {
      {false, [](QWidget* w) { key(w, Qt::Key_Return); }, true},
      {true, [](QWidget* w) { key(w, Qt::Key_Return); }, false},
      {false, [](QWidget* w) { key(w, Qt::Key_Escape); }, false},
      {true, [](QWidget* w) { key(w, Qt::Key_Escape); }, false},
      {false,
       [](QWidget* w) {
         // The bar is looked up by its object name as a plain frame, then cast to its real type to
         // reach `btn_close`. Closing has to count as No.
         dynamic_cast<qv::TitleBar*>(w->findChild<QFrame*>("TitleBar"))->btn_close->click();
       },
       false},
      {true,
       [](QWidget* w) {
         // In the dangerous box Return answers No, so Yes has to be clicked itself to get true.
         for (auto* b : w->findChildren<QPushButton*>())
           if (b->text() == "Yes") b->click();
       },
       true},
  };
  for (auto& c : cases) {
    SeenBox seen;
    answer_box(&seen, c.act);
    EXPECT_EQ(qv::confirm(nullptr, "Delete <b>it</b>?", "Gone for good.", c.danger), c.expected)
        << c.danger;
    EXPECT_EQ(seen.title, "Quelvane");
    EXPECT_EQ(seen.buttons, (QStringList{"Yes", "No"}));
    EXPECT_EQ(seen.kinds, (QStringList{c.danger ? "danger" : "", "ghost"}));
    EXPECT_EQ(seen.default_button, c.danger ? "No" : "Yes");
    EXPECT_EQ(seen.dot, QColor(c.danger ? "#ef6b6b" : "#6aa7f0"));
    // The markup in the question comes back character for character, and the order is fixed: the
    // question first, then the detail.
    EXPECT_EQ(seen.labels, (QStringList{"Delete <b>it</b>?", "Gone for good."}));
  }
}

TEST_F(Chrome, InformAndTheBareMessageBox) {
  // The error flag changes the dot's colour and nothing else: the single OK button, its default
  // state and the text are the same in both rounds.
  for (bool error : {false, true}) {
    SeenBox seen;
    answer_box(&seen, [](QWidget* w) { key(w, Qt::Key_Return); });
    qv::inform(nullptr, "Saved.", error);
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
    EXPECT_EQ(seen.default_button, "OK");
    EXPECT_EQ(seen.dot, QColor(error ? "#ef6b6b" : "#4cc38a"));
    EXPECT_EQ(seen.labels, QStringList{"Saved."});
  }
  SeenBox seen;
  answer_box(&seen, [](QWidget* w) { key(w, Qt::Key_Escape); });
  // With no buttons Escape is the way out, and the invalid QVariant means "no answer". Callers
  // have to tell it from a valid value that happens to be false.
  EXPECT_FALSE(qv::message_dialog(nullptr, "", "", "info", {}).isValid());
  EXPECT_TRUE(seen.buttons.isEmpty());
  EXPECT_TRUE(seen.labels.isEmpty());
  // A button whose value is none answers like a close.
  answer_box(&seen, [](QWidget* w) { w->findChildren<QPushButton*>().front()->click(); });
  EXPECT_FALSE(
      qv::message_dialog(nullptr, "T", "x", "ok", {{"Maybe", QVariant(), "", true}}).isValid());
}

TEST_F(Chrome, ThemedDialogSizes) {
  // The size is read only once the dialog is visible, because the layout settles it while showing.
  // Hiding it again keeps one dialog from affecting the next.
  auto shown_size = [](qv::ThemedDialog& d) {
    d.show();
    qvtest::spin_until([&] { return d.isVisible(); });
    QSize s = d.size();
    d.hide();
    return s;
  };
  qv::ThemedDialog a(nullptr, "A");
  a.body->addWidget(new QLabel("one line"));
  // `b` spells out 420 by 0 while `a` passes no size. Their equality below shows that these are
  // the defaults, and that height 0 means "as high as the content".
  qv::ThemedDialog b(nullptr, "B", 420, 0);
  b.body->addWidget(new QLabel("one line"));
  QSize sa = shown_size(a), sb = shown_size(b);
  EXPECT_EQ(sa.width(), 420);
  EXPECT_EQ(sa, sb);
  EXPECT_LT(sa.height(), 120);
  // The floor is the 32 px title bar plus the 14 px top and bottom margins, 60 px in all. Together
  // with the line above, one line of text has to land between 60 and 119 px.
  EXPECT_GE(sa.height(), 32 + 14 + 14);
  qv::ThemedDialog c(nullptr, "C", 420, 300);
  c.body->addWidget(new QLabel("x"));
  EXPECT_EQ(shown_size(c), QSize(420, 300));
  // The given height is a lower bound, not a fixed one: content that needs 400 px makes a dialog
  // asked for at 100 px grow instead of cutting it off.
  qv::ThemedDialog d(nullptr, "D", 420, 100);
  auto* tall = new QWidget();
  tall->setMinimumHeight(400);
  d.body->addWidget(tall);
  EXPECT_GE(shown_size(d).height(), 400);
  // Compared as a whole, so an extra window hint fails as well. The frame has to be absent because
  // the dialog carries its own title bar.
  EXPECT_EQ(a.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint);
  EXPECT_EQ(a.body->contentsMargins(), QMargins(16, 14, 16, 14));
  EXPECT_EQ(a.body->spacing(), 10);
}

TEST_F(Chrome, TitleBarVariants) {
  qv::ThemedDialog dlg(nullptr, "Dialog");
  auto* bar = dlg.titlebar;
  EXPECT_EQ(bar->height(), 32);
  // A dialog's bar leaves these three pointers null, so code that works on any bar must test them
  // before use.
  EXPECT_EQ(bar->clock, nullptr);
  EXPECT_EQ(bar->btn_min, nullptr);
  EXPECT_EQ(bar->btn_max, nullptr);
  EXPECT_EQ(bar->btn_close->size(), QSize(40, 32));
  EXPECT_EQ(bar->btn_close->focusPolicy(), Qt::NoFocus);
  dlg.show();
  // With no maximize button, the double click that would maximize a normal window has to do
  // nothing here.
  QTest::mouseDClick(bar, Qt::LeftButton);
  EXPECT_FALSE(dlg.isMaximized());

  QWidget win;
  auto* chip = new QLabel("Online");
  // The main window's form of the bar is 34 px high against the dialog's 32, and has the clock and
  // the minimize and maximize buttons that the dialog's bar lacks.
  qv::TitleBar main(&win, "Quelvane", nullptr, chip);
  EXPECT_EQ(main.height(), 34);
  ASSERT_NE(main.clock, nullptr);
  EXPECT_EQ(main.clock->toolTip(), "Country time");
  EXPECT_EQ(main.btn_min->size(), QSize(44, 34));
  EXPECT_EQ(main.btn_max->toolTip(), "Maximize");
  EXPECT_EQ(main.btn_close->objectName(), "WinClose");
  win.showMaximized();
  // The window system may apply the maximized state later, so the test waits for it before the
  // icon is updated; `update_max_icon` would otherwise still find a normal window.
  qvtest::spin_until([&] { return win.isMaximized(); });
  main.update_max_icon();
  EXPECT_EQ(main.btn_max->toolTip(), "Restore");
}

TEST_F(Chrome, InputAndMessageDialogs) {
  // Each field is given as key, label, starting text and placeholder. `edits` keeps the same
  // order, pairing a key with its line edit.
  qv::InputDialog in(nullptr, "Add",
                     {{"name", "Name", "  Old  ", ""}, {"phone", "Mobile", "", "+92..."}}, "OK");
  in.show();
  qvtest::spin_until([&] { return in.isVisible(); });
  auto* first = in.edits[0].second;
  EXPECT_EQ(in.focusWidget(), first);
  // The starting text is selected, blanks included, so the first key typed replaces it. Trimming
  // happens only in `values`.
  EXPECT_EQ(first->selectedText(), "  Old  ");
  EXPECT_EQ(in.edits[1].second->placeholderText(), "+92...");
  in.edits[1].second->setText("\t0300 123 \t");
  // Blanks and tabs are cut at both ends only: "\t0300 123 \t" becomes "0300 123", with the inner
  // space kept.
  EXPECT_EQ(in.values(),
            (std::vector<std::pair<QString, QString>>{{"name", "Old"}, {"phone", "0300 123"}}));
  in.hide();

  qv::MessageDialog md(nullptr, "<b>Ali</b>");
  md.show();
  qvtest::spin_until([&] { return md.isVisible(); });
  EXPECT_EQ(md.size(), QSize(440, 270));
  EXPECT_EQ(md.focusWidget(), md.text);
  QTest::keyClicks(md.text, "  Hello");
  QTest::keyClick(md.text, Qt::Key_Return);
  QTest::keyClicks(md.text, "there  ");
  EXPECT_TRUE(md.isVisible());  // Enter was a new line, not Send
  // The typed text is "  Hello", a line break and "there  ". The outer blanks go, and the line
  // break inside stays.
  EXPECT_EQ(md.message(), "Hello\nthere");
  bool literal = false;
  for (auto* l : md.findChildren<QLabel*>()) literal |= l->text() == "Message to <b>Ali</b>:";
  EXPECT_TRUE(literal);
}

// A matrix with every module dark.
std::shared_ptr<const qv::QrModules> full(int n) {
  // With each module dark the grid is one solid square, so its first black pixel gives the grid's
  // start directly.
  return std::make_shared<const qv::QrModules>(
      static_cast<std::size_t>(n), std::vector<bool>(static_cast<std::size_t>(n), true));
}

// The panel is 212 px square and modules are whole pixels. 69 rows at 2 px make 138, so the grid
// starts at (212 - 138) / 2 = 37, and the white margin begins 6 px earlier, at 31. 61 rows at 3 px
// make 183, and 14.5 is cut to 14.
TEST_F(Chrome, QrPanelGeometry) {
  qv::QRWidget qr;
  struct Case {
    int rows, start, white;
  } cases[] = {{25, 18, 12}, {61, 14, 8}, {69, 37, 31}, {214, -1, -7}};
  for (const auto& c : cases) {
    qr.set_matrix(full(c.rows));
    QImage img = qr.grab().toImage();
    // 214 rows at 1 px are wider than the panel: the start is -1 and no white margin is left to
    // look at. Both far corners must be black instead.
    if (c.start > 0) {
      EXPECT_EQ(img.pixelColor(c.start, c.start), QColor("#000000")) << c.rows;
      EXPECT_EQ(img.pixelColor(c.start - 1, c.start), QColor("#ffffff")) << c.rows;
      // Row 106 is the middle of the panel, so this meets the straight side of the white area and
      // not one of its corners.
      EXPECT_EQ(img.pixelColor(c.white, 106), QColor("#ffffff")) << c.rows;
      EXPECT_NE(img.pixelColor(c.white - 1, 106), QColor("#ffffff")) << c.rows;
    } else {
      EXPECT_EQ(img.pixelColor(0, 0), QColor("#000000"));
      EXPECT_EQ(img.pixelColor(211, 211), QColor("#000000"));
    }
  }
  // A 25-row grid: 7 px modules, the last ending at 18 + 175.
  auto m = std::make_shared<qv::QrModules>(25, std::vector<bool>(25, false));
  (*m)[0][1] = true;
  std::shared_ptr<const qv::QrModules> one = m;
  qr.set_matrix(one, "ignored");
  QImage img = qr.grab().toImage();
  // The first index is the row: module [0][1] covers x 25 to 31 and y 18 to 24. With the indexes
  // swapped the dark square would start at (18, 25).
  EXPECT_EQ(img.pixelColor(25, 18), QColor("#000000"));
  EXPECT_EQ(img.pixelColor(31, 24), QColor("#000000"));
  EXPECT_EQ(img.pixelColor(32, 18), QColor("#ffffff"));
  EXPECT_EQ(img.pixelColor(24, 18), QColor("#ffffff"));

  qr.show();
  qvtest::spin_until([&] { return qr.paints() > 0; });
  QApplication::processEvents();
  // Taken after the first paint and after pending events, so that a repaint left over from showing
  // is not counted later.
  int before = qr.paints();
  qr.set_matrix(one, "ignored");
  QApplication::processEvents();
  EXPECT_EQ(qr.paints(), before);
  // An equal copy at another address does repaint, while the same pointer above did not: the
  // matrix is compared by pointer. Changing a matrix in place would therefore not show; a new one
  // must be passed.
  qr.set_matrix(std::make_shared<const qv::QrModules>(*one), "ignored");
  qvtest::spin_until([&] { return qr.paints() > before; });
  EXPECT_GT(qr.paints(), before);

  // Waiting: no rows, or none, shows the dashed card and the phone.
  for (auto waiting :
       {std::shared_ptr<const qv::QrModules>(), std::make_shared<const qv::QrModules>()}) {
    qr.set_matrix(waiting, "Press Start");
    img = qr.grab().toImage();
    EXPECT_EQ(img.pixelColor(91, 70), QColor("#8c97ae"));  // the phone's left side
    EXPECT_NE(img.pixelColor(106, 70), QColor("#000000"));
  }
}

// The waiting card's text as the card must paint it: muted 1 px pen, the
// widget's font, wrapped and centred in the rectangle under the phone.
QImage with_text(QImage img, const QFont& font, const QString& text) {
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(font);
  p.setPen(QPen(QColor(QString::fromStdString(qv::tone_color("muted"))), 1));
  // The phone's top is at 46.64, so the text starts at 106.64 and its 97.36 px of height end at
  // 204, 8 px above the panel's bottom.
  const double py = 212 * 0.22;
  p.drawText(QRectF(16, py + 60, 180, 212 - (py + 68)),
             Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
  return img;
}

TEST_F(Chrome, QrWaitingCardShowsItsMessage) {
  qv::QRWidget blank;
  const QImage card = blank.grab().toImage();  // dashed card and phone, no text
  const QString press = QString::fromStdString(qv::tr("qr_press_start"));  // wraps
  for (const QString& text : {press, QString("Connected.")}) {
    qv::QRWidget qr;
    qr.set_matrix(nullptr, text);
    const QImage shown = qr.grab().toImage();
    EXPECT_NE(shown, card) << text.toStdString();
    EXPECT_EQ(shown, with_text(card, qr.font(), text)) << text.toStdString();
    // One more character must make a difference. This proves that the equality above depends on
    // the text and not only on the card around it.
    EXPECT_NE(shown, with_text(card, qr.font(), text + "!")) << text.toStdString();
  }
}

// Where a row (or a column) of the image is painted: runs [from, to) of pixels
// with more alpha than `min`.
using Runs = std::vector<std::pair<int, int>>;
// `at` is a y for a row and an x for a column. The loop goes one step past the end, where `on` is
// false without a pixel being read, so a run that touches the edge is still closed: a full 700 px
// row gives {0, 700}.
Runs painted_runs(const QImage& img, int at, bool row, int min = 0) {
  Runs out;
  const int n = row ? img.width() : img.height();
  int from = -1;
  for (int i = 0; i <= n; ++i) {
    const bool on = i < n && (row ? img.pixelColor(i, at) : img.pixelColor(at, i)).alpha() > min;
    if (on && from < 0) from = i;
    if (!on && from >= 0) {
      out.emplace_back(from, i);
      from = -1;
    }
  }
  return out;
}

TEST_F(Chrome, WeekChartSlotsBarsAndBaseline) {
  // Day 0 holds the week's largest value; day 3 has no incoming beside the largest replies.
  std::vector<qv::WeekDay> week(7);
  // The fields are label, incoming and replies. Empty labels keep text out of the image, so that
  // the runs hold bars and baseline alone.
  for (int i = 0; i < 7; ++i) week[static_cast<std::size_t>(i)] = {"", 4, 6};
  week[0] = {"", 10, 5};
  week[3] = {"", 0, 10};
  struct Case {
    int width;
    int slot, bw;  // the incoming bar of a day spans slot * i + slot / 2 - bw - 1 ... - 1
  } cases[] = {{700, 100, 14}, {280, 40, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    qv::WeekChart chart;
    chart.setAttribute(Qt::WA_NoSystemBackground);  // unpainted pixels stay transparent
    chart.resize(c.width, 130);
    chart.set_data(week);
    const QImage img = chart.grab().toImage();
    ASSERT_EQ(img.size(), QSize(c.width, 130));
    // Across row 100 every bar but day 3's incoming one: two equal bars with a
    // 2 px gap centred on each slot.
    Runs bars;
    for (int i = 0; i < 7; ++i) {
      // For 700 px and day 1 the centre is 150: the incoming bar covers 135 to 148 and the replies
      // bar 151 to 164. Day 3 has no incoming run here because its 1.5 px stub lies below row 100.
      const int cx = c.slot * i + c.slot / 2;
      if (i != 3) bars.emplace_back(cx - c.bw - 1, cx - 1);
      bars.emplace_back(cx + 1, cx + c.bw + 1);
    }
    EXPECT_EQ(painted_runs(img, 100, true), bars);
    // Heights on the one scale of the largest value (10): chart height 106,
    // standing on the baseline at y 112; 0 still shows 1.5 px.
    auto column = [&](int x) { return painted_runs(img, x, false, 0); };
    // These are the middle columns of day 0's two bars: 42 and 58 at 700 px, 14 and 26 at 280 px.
    const int in0 = c.slot / 2 - c.bw / 2 - 1, rep0 = c.slot / 2 + c.bw / 2 + 1;
    // Bars stand on y 112, yet the runs end at 113, because the lower half of the baseline also
    // colours row 112.
    EXPECT_EQ(column(in0), (Runs{{6, 113}}));                 // 10: full height
    EXPECT_EQ(column(rep0), (Runs{{59, 113}}));               // 5: half, 53 px
    EXPECT_EQ(column(3 * c.slot + rep0), (Runs{{6, 113}}));   // 10 beside a 0
    EXPECT_EQ(column(3 * c.slot + in0), (Runs{{110, 113}}));  // 0: from 110.5
    EXPECT_EQ(img.pixelColor(3 * c.slot + in0, 111).alpha(), 255);
    // The baseline: one 1 px line over the whole width, half on rows 111 and 112.
    for (int x : {0, c.slot, c.width - 1}) EXPECT_EQ(column(x), (Runs{{111, 113}})) << x;
  }
}

TEST_F(Chrome, WeekChartEmptyAndAllZeros) {
  qv::WeekChart chart;
  chart.resize(700, 130);
  QWidget bare;
  bare.resize(700, 130);
  const QImage background = bare.grab().toImage();
  // Real data is painted first, so the empty week after it must remove something. Otherwise a
  // chart that never painted would pass too.
  chart.set_data(std::vector<qv::WeekDay>(7, {"Mon", 3, 1}));
  ASSERT_NE(chart.grab().toImage(), background);
  chart.set_data(std::vector<qv::WeekDay>{});
  EXPECT_EQ(chart.grab().toImage(), background);  // not even the baseline

  // All zeros: every bar 1.5 px high on the baseline (y 110.5 to 112): it shows
  // half on row 110 and fills row 111, where between bars only the line's half is.
  chart.setAttribute(Qt::WA_NoSystemBackground);
  // Here the largest value is 0 and gives no scale to divide by, so the smallest bar height has to
  // carry the whole chart.
  chart.set_data(std::vector<qv::WeekDay>(7, {"", 0, 0}));
  const QImage img = chart.grab().toImage();
  const Runs thin = painted_runs(img, 110, true);
  ASSERT_EQ(thin.size(), 14u);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 2; ++j) {
      // Day 0's bars start at 35 and 51, day 1's at 135 and 151: the same 14 px bars and 2 px gap
      // as in the test above.
      const int left = 100 * i + 35 + j * 16, mid = left + 7;
      const auto& run = thin[static_cast<std::size_t>(2 * i + j)];
      // The run on row 110 may be narrower than the 14 px bar, down to 11, but may not reach
      // outside it.
      EXPECT_GE(run.first, left) << i << j;
      EXPECT_LE(run.second, left + 14) << i << j;
      EXPECT_GT(run.second - run.first, 10) << i << j;
      // Half coverage is an alpha near 127; the wide limits leave room for the painter's rounding.
      const int half = img.pixelColor(mid, 110).alpha();
      EXPECT_GT(half, 64) << i << j;
      EXPECT_LT(half, 192) << i << j;
      EXPECT_EQ(img.pixelColor(mid, 111).alpha(), 255) << i << j;
      EXPECT_LT(img.pixelColor(left - 1, 111).alpha(), 255) << i << j;
    }
  EXPECT_EQ(painted_runs(img, 111, true), (Runs{{0, 700}}));
  EXPECT_EQ(painted_runs(img, 112, true), (Runs{{0, 700}}));
  EXPECT_TRUE(painted_runs(img, 109, true).empty());
}

}  // namespace

namespace {

TEST(EdgeResizer, BandsCornersAndRefusal) {
  QWidget win;
  win.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  win.setGeometry(100, 200, 400, 300);
  qv::EdgeResizer r(&win);
  // QRect's right and bottom are the last pixels inside: left 100 with width 400 gives 499, not
  // 500. The band limits below count from these.
  const int L = win.frameGeometry().left(), R = win.frameGeometry().right();
  const int T = win.frameGeometry().top(), B = win.frameGeometry().bottom();
  const int midy = (T + B) / 2, midx = (L + R) / 2;
  // The left band is eight pixels wide, from one outside the frame to six inside: 99 to 106 when L
  // is 100. The right band mirrors it, and a corner reports both of its edges.
  struct Case {
    QPoint p;
    std::optional<Qt::Edges> edges;
  } cases[] = {
      {{L + 6, midy}, Qt::LeftEdge},   {{L + 7, midy}, std::nullopt},
      {{L - 1, midy}, Qt::LeftEdge},   {{L - 2, midy}, std::nullopt},
      {{R - 6, midy}, Qt::RightEdge},  {{R - 7, midy}, std::nullopt},
      {{R + 1, midy}, Qt::RightEdge},  {{midx, T}, Qt::TopEdge},
      {{midx, B + 1}, Qt::BottomEdge}, {{L, T}, Qt::LeftEdge | Qt::TopEdge},
  };
  for (const auto& c : cases) EXPECT_EQ(r.edges_at(c.p), c.edges) << c.p.x() << "," << c.p.y();
  using E = Qt::Edge;
  // Opposite corners share a cursor, since they are dragged along the same diagonal.
  EXPECT_EQ(qv::EdgeResizer::cursor_for(E::LeftEdge | E::TopEdge), Qt::SizeFDiagCursor);
  EXPECT_EQ(qv::EdgeResizer::cursor_for(E::RightEdge | E::BottomEdge), Qt::SizeFDiagCursor);
  EXPECT_EQ(qv::EdgeResizer::cursor_for(E::RightEdge | E::TopEdge), Qt::SizeBDiagCursor);
  EXPECT_EQ(qv::EdgeResizer::cursor_for(E::LeftEdge | E::BottomEdge), Qt::SizeBDiagCursor);
  EXPECT_EQ(qv::EdgeResizer::cursor_for(E::RightEdge), Qt::SizeHorCursor);
  EXPECT_EQ(qv::EdgeResizer::cursor_for(E::BottomEdge), Qt::SizeVerCursor);

  // Where the platform refuses a system resize the press goes on to the widget.
  win.show();
  QCursor::setPos(L + 2, midy);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 150), QPointF(L + 2, midy), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  EXPECT_FALSE(r.handle(&win, &press));
  // A right press at the same spot is not a resize either and also has to stay unhandled.
  QMouseEvent right(QEvent::MouseButtonPress, QPointF(2, 150), QPointF(L + 2, midy),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  EXPECT_FALSE(r.handle(&win, &right));
  win.showMaximized();
  qvtest::spin_until([&] { return win.isMaximized(); });
  // A maximized window has no edges to drag, even at a point that was inside the left band before.
  EXPECT_FALSE(r.edges_at({L, midy}));
  r.release();
  EXPECT_FALSE(r.cursor_set());
}

}  // namespace
