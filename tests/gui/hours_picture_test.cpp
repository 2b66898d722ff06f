// The two shared form widgets: the opening-hours editor and the picture picker,
// over a real account's media folder.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/kit/hours_editor.hpp"
#include "gui/kit/picture_picker.hpp"
#include "gui/window_fixture.hpp"
#include "records/media.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;

class Hours : public qvtest::WindowTest {};

TEST_F(Hours, BuiltWithTheNineteenZonesAndNothingShown) {
  qv::HoursEditor e("opt_wa_hours_on");
  EXPECT_EQ(e.on->text(), "WhatsApp bot works only at these times");
  ASSERT_EQ(e.tz->count(), 19);
  EXPECT_EQ(e.tz->itemText(0), "Same as Settings > General");
  EXPECT_EQ(e.tz->itemData(0).toString(), "");
  EXPECT_EQ(e.tz->itemText(1), "Automatic (computer clock)");
  EXPECT_EQ(e.tz->itemData(1).toString(), "auto");
  EXPECT_EQ(e.tz->itemData(2).toString(), "+05:00");
  EXPECT_EQ(e.tz->itemText(18), "USA / Canada West (UTC-08:00)");
  EXPECT_EQ(e.days[0]->text(), "Mon");
  EXPECT_EQ(e.days[6]->text(), "Sun");
  EXPECT_EQ(e.t_from->displayFormat(), "h:mm AP");
  EXPECT_TRUE(e.body->isHidden());
  EXPECT_TRUE(e.status->isHidden());
  e.on->setChecked(true);
  EXPECT_FALSE(e.body->isHidden());
  e.on->setChecked(false);
  EXPECT_TRUE(e.body->isHidden());
}

TEST_F(Hours, StoredGroupsShowCleanedAndComeBackInStoredForm) {
  struct Case {
    Json src;
    QString from_shown;
    Json want;  // on, from, to, days, tz
  };
  const Json defaults = {false, "09:00", "22:00", "0123456", ""};
  const Case cases[] = {
      {Json(), "9:00 AM", defaults},
      {Json::object(), "9:00 AM", defaults},
      // one-digit hour, junk in the days, the machine's clock
      {{{"order_hours_on", true},
        {"order_hours_from", "7:05"},
        {"order_hours_to", "17:30"},
        {"order_hours_days", "5313x9"},
        {"order_hours_tz", "auto"}},
       "7:05 AM",
       {true, "07:05", "17:30", "135", "auto"}},
      // impossible times and an unknown zone fall back
      {{{"order_hours_on", "yes"},
        {"order_hours_from", "24:00"},
        {"order_hours_to", "9x"},
        {"order_hours_days", ""},
        {"order_hours_tz", "+99:00"}},
       "9:00 AM",
       {true, "09:00", "22:00", "0123456", ""}},
      {{{"order_hours_from", "10:5"},
        {"order_hours_to", "02:00"},
        {"order_hours_days", "89"},
        {"order_hours_tz", "-08:00"}},
       "9:00 AM",
       {false, "09:00", "02:00", "0123456", "-08:00"}},
  };
  for (const auto& c : cases) {
    qv::HoursEditor e("opt_rule_hours_on");
    e.set(c.src, "order_hours");
    EXPECT_EQ(e.t_from->text(), c.from_shown) << c.src.dump();
    EXPECT_EQ(e.body->isHidden(), !c.want[0].get<bool>()) << c.src.dump();
    const Json got = e.values("order_hours");
    const Json want = {{"order_hours_on", c.want[0]},
                       {"order_hours_from", c.want[1]},
                       {"order_hours_to", c.want[2]},
                       {"order_hours_days", c.want[3]},
                       {"order_hours_tz", c.want[4]}};
    EXPECT_EQ(got.dump(), want.dump()) << c.src.dump();
    // a rule record holds no settings key: no status line
    EXPECT_TRUE(e.status->isHidden()) << c.src.dump();
  }
}

TEST_F(Hours, NoDayTickedIsStoredEmptyAndReadsAsEveryDay) {
  qv::HoursEditor e("opt_web_hours_on");
  e.set(Json::object(), "web_hours");
  for (auto* d : e.days) d->setChecked(false);
  const Json v = e.values("web_hours");
  EXPECT_EQ(v["web_hours_days"], "");
  e.set(v, "web_hours");
  for (auto* d : e.days) EXPECT_TRUE(d->isChecked());
}

TEST_F(Hours, StatusLineOnlyForASettingsMapAndAKnownPrefix) {
  const Json settings = {{"wa_hours_on", false}, {"order_hours_on", false}};
  qv::HoursEditor e("opt_order_hours_on");
  e.set(settings, "order_hours");
  EXPECT_FALSE(e.status->isHidden());
  EXPECT_TRUE(e.status->text().contains("(timing off: always open)"))
      << e.status->text().toStdString();
  // The line tells the saved state: edits do not change it, nor does unticking.
  const QString before = e.status->text();
  e.on->setChecked(true);
  e.on->setChecked(false);
  EXPECT_EQ(e.status->text(), before);
  EXPECT_FALSE(e.status->isHidden());
  // A prefix that is not an hours group loads the widgets, leaves the line.
  e.status->setText("kept");
  e.set({{"wa_hours_on", true}, {"foo_on", true}, {"foo_from", "08:00"}}, "foo");
  EXPECT_EQ(e.status->text(), "kept");
  EXPECT_EQ(e.t_from->text(), "8:00 AM");
}

class Picture : public qvtest::WindowTest {
 protected:
  // Choosing needs the right to change the area: the Master Admin is signed in.
  void SetUp() override {
    WindowTest::SetUp();
    users();
    qv::CURRENT_USER().set(*vault->get("boss"));
  }
  fs::path media() { return qv::media_dir(); }
  // A file in the test folder (not the media folder) of `size` bytes.
  fs::path outside(const std::string& name, std::size_t size) {
    const fs::path p = tmp.path() / name;
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
    return p;
  }
  std::string png_in_media(const std::string& name) {
    fs::create_directories(media());
    QPixmap pm(20, 10);
    pm.fill(Qt::red);
    EXPECT_TRUE(pm.save(QString::fromStdString((media() / name).string()), "PNG"));
    return name;
  }
  // Chooses `path` and returns the error box's text ("" when none opened).
  QString choose(qv::PicturePicker& p, const fs::path& path) {
    file_answer = QString::fromStdString(path.string());
    QString box;
    // Lives only for this call, so no answer is left armed for a later dialog.
    QTimer t;
    t.setInterval(10);
    QObject::connect(&t, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      for (auto* l : w->findChildren<QLabel*>())
        if (l->wordWrap() && !l->text().isEmpty()) box = l->text();
      for (auto* b : w->findChildren<QAbstractButton*>()) {
        b->click();
        return;
      }
    });
    t.start();
    p.choose();
    return box;
  }
};

TEST_F(Picture, ShowsWhatTheNameResolvesTo) {
  png_in_media("logo_a.png");
  std::ofstream(media() / "notes.png") << "not a picture";
  struct Case {
    std::string name;
    bool picture, removable;
  };
  const Case cases[] = {
      {"", false, false},
      {"logo_a.png", true, true},
      {"notes.png", false, true},  // exists, but no image
      {"gone.png", false, false},
      {"../logo_a.png", false, false},  // unsafe names never reach the disk
      {".logo_a.png", false, false},
      {"a b.png", false, false},
      {std::string(121, 'a'), false, false},
  };
  qv::PicturePicker p("logo", "settings", 64);
  EXPECT_EQ(p.thumb->size(), QSize(64, 64));
  for (const auto& c : cases) {
    p.set_name(c.name);
    EXPECT_EQ(p.name, c.name);
    const bool has_picture = p.thumb->pixmap().isNull() == false;
    EXPECT_EQ(has_picture, c.picture) << c.name;
    EXPECT_EQ(p.thumb->text(), c.picture ? "" : "none") << c.name;
    EXPECT_EQ(p.b_remove->isEnabled(), c.removable) << c.name;
  }
  p.set_name("logo_a.png");
  EXPECT_LE(p.thumb->pixmap().width(), 64);
  p.clear();
  EXPECT_EQ(p.name, "");
  EXPECT_FALSE(p.b_remove->isEnabled());
  EXPECT_TRUE(fs::exists(media() / "logo_a.png"));  // never deleted
}

TEST_F(Picture, ChoosingImportsIntoTheMediaFolderWithinTheSizeCap) {
  qv::PicturePicker p("rule", "rules", 48);
  p.set_name(png_in_media("rule_old.png"));

  file_answer.clear();  // cancelled
  p.choose();
  EXPECT_EQ(p.name, "rule_old.png");

  struct Refused {
    fs::path file;
    QString message;
  };
  const Refused refused[] = {
      {outside("big.png", 5242881), "The picture is bigger than 5 MB."},
      {outside("doc.txt", 10), "Choose a PNG, JPG, WEBP or GIF picture."},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(choose(p, r.file), r.message);
    EXPECT_EQ(p.name, "rule_old.png");
  }

  // Exactly 5 MB, upper-case extension, content no picture: imported all the same.
  EXPECT_EQ(choose(p, outside("SHOT.JPG", 5242880)), "");
  EXPECT_EQ(p.name.rfind("rule_", 0), 0u) << p.name;
  EXPECT_EQ(fs::path(p.name).extension(), ".jpg");
  EXPECT_EQ(fs::file_size(media() / p.name), 5242880u);
  EXPECT_EQ(p.thumb->text(), "none");
  EXPECT_TRUE(p.b_remove->isEnabled());
  EXPECT_TRUE(fs::exists(media() / "rule_old.png"));
}

}  // namespace
