// The dashboard page in the real window, over a real account.
#include <gtest/gtest.h>

#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QSet>
#include <QStyledItemDelegate>

#include "base/clock.hpp"
#include "components/resources.hpp"
#include "gui/tabs/tab_views.hpp"
#include "gui/tabs_fixture.hpp"
#include "services/maintenance.hpp"
#include "text/strings.hpp"

namespace {

using qv::Json;

class Overview : public qvtest::TabsFixture {};

// The texts a widget draws, in drawing order: its painting recorded, then
// replayed onto an engine that keeps only the text items.
QStringList drawn_texts(QWidget* w) {
  struct Engine : QPaintEngine {
    // Claiming every feature keeps QPainter from emulating some of them, which could turn text
    // into paths before it reaches drawTextItem.
    Engine() : QPaintEngine(AllFeatures) {}
    // QPainter only becomes active when begin returns true; with false nothing would be replayed
    // and the list would stay empty.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& t) override { texts << t.text(); }
    Type type() const override { return User; }
    QStringList texts;
  };
  struct Device : QPaintDevice {
    QPaintEngine* paintEngine() const override { return &engine; }
    // The painter asks the device for its size and resolution before drawing. The default of 1000
    // answers the width and height queries among others, so the device is never empty, while
    // resolution and pixel ratio get plain unscaled values.
    int metric(PaintDeviceMetric m) const override {
      switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
          return 96;
        case PdmDepth:
          return 32;
        case PdmDevicePixelRatio:
          return 1;
        case PdmDevicePixelRatioScaled:
          // Qt expects this ratio multiplied by its own fixed scale factor, so a ratio of 1 is
          // reported as that factor and not as 1.
          return static_cast<int>(devicePixelRatioFScale());
        default:
          return 1000;
      }
    }
    // paintEngine() is const but must hand out a non-const pointer, hence mutable.
    mutable Engine engine;
  };
  QPicture picture;
  w->render(&picture);
  Device dev;
  QPainter p(&dev);
  picture.play(&p);
  p.end();
  return dev.engine.texts;
}

TEST_F(Overview, NewAccountThenFiguresTonesAndNewestMembers) {
  qv::OverviewTab* p = overview();
  ASSERT_TRUE(p);
  // With the rule left in place, the check below that every tile reads 0 would fail.
  acc().db().tx([](Json& d) { d["faqs"] = Json::array(); });  // the starter rule
  p->refresh();
  for (const char* key : qv::TILE_KEYS) EXPECT_EQ(p->vals[key]->text(), "0") << key;
  EXPECT_EQ(p->vals["spam"]->styleSheet(), "");
  // An empty member list still has one row, the placeholder, so the count is 1 and not 0.
  ASSERT_EQ(p->recent->count(), 1);
  EXPECT_EQ(p->recent->item(0)->text(), "No members yet.");

  acc().db().tx([](Json& d) {
    Json users = Json::array();
    // Eight members are stored oldest first, two more than the list shows. Reversed and cut to
    // six, the rows run from member 8 down to member 3, which is why row 5 is checked against M3.
    // Member 8 has an empty name to show that the gap closes, and the tags in the other names must
    // appear as typed.
    for (int i = 1; i <= 8; ++i)
      users.push_back({{"mobile_number", "92300000" + std::to_string(i)},
                       {"name", i == 8 ? "" : "<b>M" + std::to_string(i) + "</b>"},
                       {"registered_at", "t" + std::to_string(i)}});
    d["registered_users"] = users;
  });
  const auto now = qv::now_ms();
  acc().db().tx([now](Json& d) {
    d["spam_logs"] =
        Json::array({{{"number", "1"}, {"timestamp", now}}, {{"number", "2"}, {"timestamp", now}}});
  });
  p->refresh();
  EXPECT_EQ(p->vals["members"]->text(), "8");
  EXPECT_EQ(p->vals["spam"]->text(), "2");
  // Two spam entries turn the number to the "bad" tone, while pending and blocked are still 0 and
  // keep an empty style sheet.
  EXPECT_EQ(p->vals["spam"]->styleSheet(),
            QString::fromStdString("color: " + qv::tone_color("bad") + ";"));
  EXPECT_EQ(p->vals["pending"]->styleSheet(), "");
  EXPECT_EQ(p->vals["blocked"]->styleSheet(), "");
  ASSERT_EQ(p->recent->count(), 6);
  EXPECT_EQ(p->recent->item(0)->text(), "923000008   (t8)");  // newest first, no name
  EXPECT_EQ(p->recent->item(5)->text(), "923000003   <b>M3</b>   (t3)");

  acc().db().tx([](Json& d) { d["spam_logs"] = Json::array(); });
  p->refresh();
  EXPECT_EQ(p->vals["spam"]->text(), "0");
  EXPECT_EQ(p->vals["spam"]->styleSheet(), "");
}

// Overview alone shows the shop's traffic, not its customers or its rules, and
// no engine button; the rights that see them bring them back.
TEST_F(Overview, WhatIsShownFollowsTheRightsOfWhoIsSignedIn) {
  qv::OverviewTab* p = overview();
  acc().db().tx([](Json& d) {
    // One stored member gives the newest-members list something to withhold.
    d["registered_users"] = Json::array({{{"mobile_number", "923001112223"}, {"name", "Ali"}}});
  });
  // The number beside each right is its level. Connection at 1 leaves the engine buttons hidden
  // and at 2 shows them, while members and rules are already shown at 1.
  struct Case {
    Json perms;
    bool members, rules, drive;
  } cases[] = {
      {{{"overview", 1}}, false, false, false},
      {{{"overview", 1}, {"members", 1}}, true, false, false},
      {{{"overview", 1}, {"rules", 1}, {"connection", 1}}, false, true, false},
      {{{"overview", 1}, {"connection", 2}}, false, false, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(vault->update_user("ann", std::nullopt, c.perms).ok) << c.perms.dump();
    // Signing in again after the update makes the new rights those of the current user before the
    // page is refreshed.
    sign_in("ann");
    p->refresh();
    for (const char* k : {"members", "pending", "blocked"})
      EXPECT_EQ(!p->tiles[k]->isHidden(), c.members) << k << " " << c.perms.dump();
    EXPECT_EQ(!p->tiles["rules"]->isHidden(), c.rules) << c.perms.dump();
    EXPECT_FALSE(p->tiles["incoming"]->isHidden());
    // isHidden() reads the widget's own flag, so the result does not depend on whether the page or
    // window around it is on screen.
    EXPECT_EQ(!p->newest->isHidden(), c.members) << c.perms.dump();
    // Without the members right the list must hold no rows at all, not even the placeholder;
    // hiding the box alone would leave the names in the widget.
    EXPECT_EQ(p->recent->count() > 0, c.members) << c.perms.dump();
    EXPECT_EQ(!p->b_start->isHidden(), c.drive) << c.perms.dump();
    EXPECT_EQ(!p->b_stop->isHidden(), c.drive) << c.perms.dump();
  }
  sign_in("boss");
  p->refresh();
  EXPECT_FALSE(p->newest->isHidden());
  EXPECT_FALSE(p->b_start->isHidden());
}

// A part the record lacks is left out with its brackets; names of either
// direction are drawn as isolated runs.
TEST_F(Overview, NewestMembersLeaveOutWhatIsNotKnown) {
  qv::OverviewTab* p = overview();
  struct Case {
    Json member;
    const char* line;
  } cases[] = {
      {{{"mobile_number", "Customer 12"}, {"name", "Ali"}}, "Customer 12   Ali"},
      {{{"mobile_number", "Customer 12"}, {"registered_at", ""}}, "Customer 12"},
      {{{"name", "Sara"}, {"registered_at", "t1"}}, "Sara   (t1)"},
      {{{"registered_at", "t2"}}, "(t2)"},
  };
  for (const auto& c : cases) {
    acc().db().tx([&](Json& d) { d["registered_users"] = Json::array({c.member}); });
    p->refresh();
    ASSERT_EQ(p->recent->count(), 1);
    EXPECT_EQ(p->recent->item(0)->text().toStdString(), c.line) << c.member.dump();
  }
  // The isolating marks are added only when the delegate displays a row. The item's own text stays
  // free of them, which is why the comparisons above contain none.
  auto* d = dynamic_cast<QStyledItemDelegate*>(p->recent->itemDelegate());
  ASSERT_NE(d, nullptr);
  // U+2068 opens an isolated run whose direction follows its first strong character, and U+2069
  // closes it. In a right-to-left line this keeps the question mark at the end of the English
  // text.
  EXPECT_EQ(d->displayText(QString("Opening hours?"), QLocale()),
            QString(QChar(0x2068)) + "Opening hours?" + QChar(0x2069));
}

TEST_F(Overview, ANewAccountsWeekEndsInTodayOfTheInterfaceLanguage) {
  qv::set_current_lang("ur");
  qv::OverviewTab* p = overview();
  // The chart is painted at its widget size, so it gets a fixed one that does not depend on the
  // window layout.
  p->chart->resize(700, 130);
  p->refresh();
  // Urdu names may be drawn in more than one piece: the drawn texts read as the
  // week's seven names one after the other.
  const QString drawn = drawn_texts(p->chart).join("");
  // The expected names come from the same service data as the page but bypass the widget, so a
  // difference points to the drawing.
  const qv::DashboardView v = qv::dashboard_view(qv::svc_dashboard());
  ASSERT_EQ(v.week.size(), 7u);
  QString want;
  QSet<QString> names;
  for (const auto& day : v.week) {
    want += QString::fromStdString(day["short"].get<std::string>());
    names << QString::fromStdString(day["short"].get<std::string>());
  }
  EXPECT_EQ(drawn, want);
  EXPECT_TRUE(drawn.endsWith(QString::fromUtf8("\u0622\u062c")));  // today
  // A set drops duplicates, so seven entries mean that no label repeats. Today's word takes the
  // place of its weekday name, leaving six weekdays before it.
  EXPECT_EQ(names.size(), 7);                                      // six weekdays and today
  // The six weekdays are the interface language's day names, never English ones.
  QStringList urdu_days;
  for (int i = 0; i < 7; ++i)
    urdu_days << QString::fromStdString(qv::tr("day_" + std::to_string(i)));
  // Stops before index 6, the last entry, because that one holds the word for today and not a day_
  // name.
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_TRUE(urdu_days.contains(QString::fromStdString(v.week[i]["short"].get<std::string>())))
        << v.week[i]["short"];
}

// Each count with a tone colours its own number only, and the next zero clears it.
TEST_F(Overview, ANonZeroCountColoursOnlyItsNumberUntilTheNextZero) {
  qv::OverviewTab* p = overview();
  const auto now = qv::now_ms();
  // Each row carries two edits of the stored data: some makes the count non-zero and none brings
  // it back to 0. They run in that order, with a refresh after each, so every row leaves the tiles
  // clear for the next.
  struct Case {
    const char* tile;
    const char* tone;
    std::function<void(Json&)> some, none;
  } cases[] = {
      {"pending", "wait",
       [now](Json& d) {
         d["pending_verifications"] = {
             {"5@s.whatsapp.net", {{"step", "awaiting_otp"}, {"created", now}}},
             {"6@s.whatsapp.net", {{"step", "awaiting_otp"}, {"created", now}}}};
       },
       [](Json& d) { d["pending_verifications"] = Json::object(); }},
      {"spam", "bad",
       [now](Json& d) {
         d["spam_logs"] = Json::array({{{"number", "1"}, {"timestamp", now}}});
       },
       [](Json& d) { d["spam_logs"] = Json::array(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tile);
    acc().db().tx(c.some);
    p->refresh();
    EXPECT_NE(p->vals[c.tile]->text(), "0");
    // All tiles are checked, not just the one that changed, so a colour spilling onto a neighbour
    // fails. Wrapping c.tile in std::string makes the comparison go by content; two const char
    // pointers would compare addresses.
    for (const char* key : qv::TILE_KEYS)
      EXPECT_EQ(p->vals[key]->styleSheet(),
                key == std::string(c.tile)
                    ? QString::fromStdString("color: " + qv::tone_color(c.tone) + ";")
                    : QString())
          << key;
    acc().db().tx(c.none);
    p->refresh();
    EXPECT_EQ(p->vals[c.tile]->text(), "0");
    for (const char* key : qv::TILE_KEYS) EXPECT_EQ(p->vals[key]->styleSheet(), "") << key;
  }
}

TEST_F(Overview, StatusCardFollowsTheEngine) {
  qv::OverviewTab* p = overview();
  qv::WindowStatus st;
  st.engine.state = "connected";
  st.engine.running = true;
  st.engine.connected_since = "18/12/2026 09:00:00 AM";
  st.engine.me = {{"id", "923001112222:3@s.whatsapp.net"}, {"name", "Shop"}};
  // tick() takes the whole status as an argument, so a hand-built one drives the card without a
  // real connection.
  p->tick(st);
  EXPECT_EQ(p->st_title->text(), "Connected");
  EXPECT_NE(p->st_sub->text().indexOf("+923001112222"), -1);
  EXPECT_EQ(p->st_since->text(), "Connected since 18/12/2026 09:00:00 AM");
  EXPECT_FALSE(p->b_start->isEnabled());
  EXPECT_TRUE(p->b_stop->isEnabled());

  // connected_since keeps its earlier value here, so the blank line below shows that the state
  // decides whether the time appears. The buttons swap because running is now false.
  st.engine.state = "reconnecting";  // a connection time without a connection
  st.engine.running = false;
  p->tick(st);
  EXPECT_EQ(p->st_since->text(), "");
  EXPECT_TRUE(p->b_start->isEnabled());
  EXPECT_FALSE(p->b_stop->isEnabled());

  // The usage tiles show the monitor's latest sample.
  const auto want = qv::usage_texts(qv::RESOURCES().snapshot());
  // In each pair, first is the label with the figure and second the one with its caption.
  EXPECT_EQ(p->use["ram"].first->text().toStdString(), want.ram);
  EXPECT_EQ(p->use["cpu"].second->text().toStdString(), want.cpu_caption);
  EXPECT_EQ(p->use["disk"].second->text().toStdString(), want.disk_caption);
}

}  // namespace
