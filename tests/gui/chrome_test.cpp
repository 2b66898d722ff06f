#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "core/paths.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/painted.hpp"
#include "gui/gui_support.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "support/test_support.hpp"
#include "text/languages.hpp"

namespace {

using qvtest::ModalDriver;

class Chrome : public qvtest::ChromeTest {};

// What the next message box showed, read while it is open, then answered.
struct SeenBox {
  QStringList buttons, kinds;
  QString default_button, title;
  QColor dot;
  QStringList labels;
};

void answer_box(SeenBox* seen, std::function<void(QWidget*)> then) {
  ModalDriver::arm([seen, then](QWidget* w) {
    seen->title = w->windowTitle();
    for (auto* b : w->findChildren<QPushButton*>()) {
      seen->buttons << b->text();
      seen->kinds << b->property("kind").toString();
      if (b->isDefault()) seen->default_button = b->text();
    }
    for (auto* l : w->findChildren<QLabel*>()) {
      if (!l->pixmap().isNull() && l->pixmap().width() == 14)
        seen->dot = l->pixmap().toImage().pixelColor(7, 7);
      else if (l->objectName() != "TitleText" && !l->text().isEmpty())
        seen->labels << l->text();
    }
    then(w);
  });
}

void key(QWidget* w, int k) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, static_cast<Qt::Key>(k)); }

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
      {false, [](QWidget* w) { dynamic_cast<qv::TitleBar*>(w->findChild<QFrame*>("TitleBar"))->btn_close->click(); }, false},
      {true, [](QWidget* w) {
         for (auto* b : w->findChildren<QPushButton*>())
           if (b->text() == "Yes") b->click();
       }, true},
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
    EXPECT_EQ(seen.labels, (QStringList{"Delete <b>it</b>?", "Gone for good."}));
  }
}

TEST_F(Chrome, InformAndTheBareMessageBox) {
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
  EXPECT_FALSE(qv::message_dialog(nullptr, "", "", "info", {}).isValid());
  EXPECT_TRUE(seen.buttons.isEmpty());
  EXPECT_TRUE(seen.labels.isEmpty());
  // A button whose value is none answers like a close.
  answer_box(&seen, [](QWidget* w) { w->findChildren<QPushButton*>().front()->click(); });
  EXPECT_FALSE(qv::message_dialog(nullptr, "T", "x", "ok", {{"Maybe", QVariant(), "", true}}).isValid());
}

TEST_F(Chrome, ThemedDialogSizes) {
  auto shown_size = [](qv::ThemedDialog& d) {
    d.show();
    qvtest::spin_until([&] { return d.isVisible(); });
    QSize s = d.size();
    d.hide();
    return s;
  };
  qv::ThemedDialog a(nullptr, "A");
  a.body->addWidget(new QLabel("one line"));
  qv::ThemedDialog b(nullptr, "B", 420, 0);
  b.body->addWidget(new QLabel("one line"));
  QSize sa = shown_size(a), sb = shown_size(b);
  EXPECT_EQ(sa.width(), 420);
  EXPECT_EQ(sa, sb);
  EXPECT_LT(sa.height(), 120);
  EXPECT_GE(sa.height(), 32 + 14 + 14);
  qv::ThemedDialog c(nullptr, "C", 420, 300);
  c.body->addWidget(new QLabel("x"));
  EXPECT_EQ(shown_size(c), QSize(420, 300));
  qv::ThemedDialog d(nullptr, "D", 420, 100);
  auto* tall = new QWidget();
  tall->setMinimumHeight(400);
  d.body->addWidget(tall);
  EXPECT_GE(shown_size(d).height(), 400);
  EXPECT_EQ(a.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint);
  EXPECT_EQ(a.body->contentsMargins(), QMargins(16, 14, 16, 14));
  EXPECT_EQ(a.body->spacing(), 10);
}

TEST_F(Chrome, TitleBarVariants) {
  qv::ThemedDialog dlg(nullptr, "Dialog");
  auto* bar = dlg.titlebar;
  EXPECT_EQ(bar->height(), 32);
  EXPECT_EQ(bar->clock, nullptr);
  EXPECT_EQ(bar->btn_min, nullptr);
  EXPECT_EQ(bar->btn_max, nullptr);
  EXPECT_EQ(bar->btn_close->size(), QSize(40, 32));
  EXPECT_EQ(bar->btn_close->focusPolicy(), Qt::NoFocus);
  dlg.show();
  QTest::mouseDClick(bar, Qt::LeftButton);
  EXPECT_FALSE(dlg.isMaximized());

  QWidget win;
  auto* chip = new QLabel("Online");
  qv::TitleBar main(&win, "Quelvane", nullptr, chip);
  EXPECT_EQ(main.height(), 34);
  ASSERT_NE(main.clock, nullptr);
  EXPECT_EQ(main.clock->toolTip(), "Country time");
  EXPECT_EQ(main.btn_min->size(), QSize(44, 34));
  EXPECT_EQ(main.btn_max->toolTip(), "Maximize");
  EXPECT_EQ(main.btn_close->objectName(), "WinClose");
  win.showMaximized();
  qvtest::spin_until([&] { return win.isMaximized(); });
  main.update_max_icon();
  EXPECT_EQ(main.btn_max->toolTip(), "Restore");
}

TEST_F(Chrome, InputAndMessageDialogs) {
  qv::InputDialog in(nullptr, "Add",
                     {{"name", "Name", "  Old  ", ""}, {"phone", "Mobile", "", "+92..."}}, "OK");
  in.show();
  qvtest::spin_until([&] { return in.isVisible(); });
  auto* first = in.edits[0].second;
  EXPECT_EQ(in.focusWidget(), first);
  EXPECT_EQ(first->selectedText(), "  Old  ");
  EXPECT_EQ(in.edits[1].second->placeholderText(), "+92...");
  in.edits[1].second->setText("\t0300 123 \t");
  EXPECT_EQ(in.values(), (std::vector<std::pair<QString, QString>>{{"name", "Old"}, {"phone", "0300 123"}}));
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
  EXPECT_EQ(md.message(), "Hello\nthere");
  bool literal = false;
  for (auto* l : md.findChildren<QLabel*>()) literal |= l->text() == "Message to <b>Ali</b>:";
  EXPECT_TRUE(literal);
}

// A matrix with every module dark.
std::shared_ptr<const qv::QrModules> full(int n) {
  return std::make_shared<const qv::QrModules>(static_cast<std::size_t>(n),
                                               std::vector<bool>(static_cast<std::size_t>(n), true));
}

TEST_F(Chrome, QrPanelGeometry) {
  qv::QRWidget qr;
  struct Case {
    int rows, start, white;
  } cases[] = {{25, 18, 12}, {61, 14, 8}, {69, 37, 31}, {214, -1, -7}};
  for (const auto& c : cases) {
    qr.set_matrix(full(c.rows));
    QImage img = qr.grab().toImage();
    if (c.start > 0) {
      EXPECT_EQ(img.pixelColor(c.start, c.start), QColor("#000000")) << c.rows;
      EXPECT_EQ(img.pixelColor(c.start - 1, c.start), QColor("#ffffff")) << c.rows;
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
  EXPECT_EQ(img.pixelColor(25, 18), QColor("#000000"));
  EXPECT_EQ(img.pixelColor(31, 24), QColor("#000000"));
  EXPECT_EQ(img.pixelColor(32, 18), QColor("#ffffff"));
  EXPECT_EQ(img.pixelColor(24, 18), QColor("#ffffff"));

  qr.show();
  qvtest::spin_until([&] { return qr.paints() > 0; });
  QApplication::processEvents();
  int before = qr.paints();
  qr.set_matrix(one, "ignored");
  QApplication::processEvents();
  EXPECT_EQ(qr.paints(), before);
  qr.set_matrix(std::make_shared<const qv::QrModules>(*one), "ignored");
  qvtest::spin_until([&] { return qr.paints() > before; });
  EXPECT_GT(qr.paints(), before);

  // Waiting: no rows, or none, shows the dashed card and the phone.
  for (auto waiting : {std::shared_ptr<const qv::QrModules>(),
                       std::make_shared<const qv::QrModules>()}) {
    qr.set_matrix(waiting, "Press Start");
    img = qr.grab().toImage();
    EXPECT_EQ(img.pixelColor(91, 70), QColor("#8c97ae"));  // the phone's left side
    EXPECT_NE(img.pixelColor(106, 70), QColor("#000000"));
  }
}

TEST_F(Chrome, WeekChartBars) {
  qv::WeekChart chart;
  chart.resize(700, 130);
  QImage empty(700, 130, QImage::Format_ARGB32);
  empty.fill(Qt::transparent);
  chart.set_data(std::vector<qv::WeekDay>{});
  chart.setAttribute(Qt::WA_NoSystemBackground);
  std::vector<qv::WeekDay> week(7);
  for (int i = 0; i < 7; ++i) week[static_cast<std::size_t>(i)] = {QString("D%1").arg(i), 0, 0};
  week[0].incoming = 10;
  week[0].replies = 5;
  chart.set_data(week);
  QImage img = chart.grab().toImage();
  // Baseline at y 112; the first incoming bar fills x 35..49 from y 6 down.
  EXPECT_GT(img.pixelColor(400, 112).alpha(), 100);  // the 1 px line over the row boundary
  EXPECT_EQ(img.pixelColor(400, 100).alpha(), 0);
  EXPECT_EQ(img.pixelColor(42, 8).alpha(), 255);
  EXPECT_NE(img.pixelColor(42, 8), img.pixelColor(34, 8));
  EXPECT_NE(img.pixelColor(58, 60), img.pixelColor(58, 58 - 2 - 53));  // replies half as tall
  // All zeros: 1.5 px bars on the baseline only.
  for (auto& d : week) d.incoming = d.replies = 0;
  chart.set_data(week);
  img = chart.grab().toImage();
  EXPECT_EQ(img.pixelColor(42, 100), img.pixelColor(30, 100));
}

}  // namespace

namespace {

TEST(EdgeResizer, BandsCornersAndRefusal) {
  QWidget win;
  win.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  win.setGeometry(100, 200, 400, 300);
  qv::EdgeResizer r(&win);
  const int L = win.frameGeometry().left(), R = win.frameGeometry().right();
  const int T = win.frameGeometry().top(), B = win.frameGeometry().bottom();
  const int midy = (T + B) / 2, midx = (L + R) / 2;
  struct Case {
    QPoint p;
    std::optional<Qt::Edges> edges;
  } cases[] = {
      {{L + 6, midy}, Qt::LeftEdge},  {{L + 7, midy}, std::nullopt},
      {{L - 1, midy}, Qt::LeftEdge},  {{L - 2, midy}, std::nullopt},
      {{R - 6, midy}, Qt::RightEdge}, {{R - 7, midy}, std::nullopt},
      {{R + 1, midy}, Qt::RightEdge}, {{midx, T}, Qt::TopEdge},
      {{midx, B + 1}, Qt::BottomEdge},
      {{L, T}, Qt::LeftEdge | Qt::TopEdge},
  };
  for (const auto& c : cases) EXPECT_EQ(r.edges_at(c.p), c.edges) << c.p.x() << "," << c.p.y();
  using E = Qt::Edge;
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
  QMouseEvent right(QEvent::MouseButtonPress, QPointF(2, 150), QPointF(L + 2, midy), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  EXPECT_FALSE(r.handle(&win, &right));
  win.showMaximized();
  qvtest::spin_until([&] { return win.isMaximized(); });
  EXPECT_FALSE(r.edges_at({L, midy}));
  r.release();
  EXPECT_FALSE(r.cursor_set());
}

}  // namespace
