// Renders each window-chrome dialog and painted widget offscreen to PNG, in two
// themes, for a look at them: <build>/renders/<theme>/<name>.png.
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "engine/node_runtime.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/emoji_dialog.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/painted.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/chrome/topic_dialog.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/window/about_dialog.hpp"
#include "gui/window/lock_screen.hpp"
#include "gui/window/setup_screen.hpp"
#include "rules/topics.hpp"
#include "support/accounts.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"

// Takes each of two themes in turn, applies it to the whole application, then builds every dialog
// or widget with sample content and writes its picture. Widgets that can simply be shown go
// through `save`; boxes that block in their own event loop go through `save_modal`. The account,
// topics and language are prepared once, before the first theme, and both rounds share them.
int main(int argc, char** argv) {
  // Qt picks its platform when the QApplication is built, so this has to come first; the 1
  // replaces a value the caller's session may have set.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication app(argc, argv);
  const std::filesystem::path out = std::filesystem::path(QV_BUILD_DIR) / "renders";
  // An account of its own for the topic chooser, which reads the account's rules.
  std::filesystem::remove_all(out / "data");
  qvtest::load_program_accounts(out / "data", {qv::register_bot_part});
  qv::init_topics();
  qv::set_current_lang("en");
  for (const char* theme : {"midnight_gold", "pearl_white"}) {
    // Set before the assets, palette and style sheet, which are all built from CUR().
    qv::set_theme(theme);
    auto assets = qv::make_ui_assets(qv::CUR());
    app.setPalette(qv::build_palette(qv::CUR()));
    app.setStyleSheet(qv::build_qss(qv::CUR(), assets));
    // Saving a pixmap creates no folders, so the theme's folder must exist before the first
    // picture.
    std::filesystem::create_directories(out / theme);
    auto save = [&](const char* name, QWidget& w) {
      w.show();
      // Lets the pending layout and polish events run, so the grab shows the final arrangement.
      QApplication::processEvents();
      w.grab().save(QString::fromStdString((out / theme / (std::string(name) + ".png")).string()));
      w.hide();
    };
    // The real message boxes run their own modal loop: saved from inside it, then closed.
    auto save_modal = [&](const char* name, const std::function<void()>& open) {
      QTimer poll;
      poll.setInterval(10);
      QObject::connect(&poll, &QTimer::timeout, [&] {
        // Null while no modal widget is up or when it is not a QDialog; the timer then simply
        // tries again 10 ms later.
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        // Stopped before events are processed, or another tick could enter this handler again and
        // save twice.
        poll.stop();
        QApplication::processEvents();
        d->grab().save(
            QString::fromStdString((out / theme / (std::string(name) + ".png")).string()));
        // Ends the box's modal loop, which lets the blocked `open()` below return.
        d->reject();
      });
      // Must be running before `open()`, which does not return until the box is closed.
      poll.start();
      open();
    };
    save_modal("message_box", [] {
      (void)qv::confirm(nullptr, "Delete this rule?", "The rule and its answers are removed.",
                        true);
    });
    save_modal("message_box_error",
               [] { qv::inform(nullptr, "The backup file could not be written.", true); });
    {
      qv::TopicDialog topic(nullptr, true);
      save("topic_dialog", topic);
    }
    {
      qv::InputDialog in(nullptr, "Add number", {{"name", "Name", "Shop 2", ""}}, "OK");
      save("input_dialog", in);
      qv::MessageDialog md(nullptr, "Ali");
      save("message_dialog", md);
      qv::NoticeDialog nd(nullptr, qv::Json{{"id", 1},
                                            {"title", "New version"},
                                            {"body", "Update soon."},
                                            {"level", "warning"},
                                            {"time", "18/12/2026"}});
      save("notice_dialog", nd);
      qv::NoticesDialog list(nullptr);
      save("notices_dialog", list);
      qv::EmojiDialog emoji(nullptr);
      save("emoji_dialog", emoji);
      qv::AboutDialog about(nullptr);
      save("about_dialog", about);
    }
    {
      qv::LockScreen lock(nullptr);
      lock.resize(780, 500);
      save("lock_screen", lock);
      qv::SetupScreen setup(nullptr);
      // A child hidden explicitly stays hidden when its parent is shown, so the picture leaves
      // `old` out.
      setup.old->hide();
      setup.resize(780, 500);
      save("setup_screen", setup);
    }
    {
      auto* content = new QWidget();
      (new QVBoxLayout(content))->addWidget(qv::button("Clear log"));
      qv::Protected p(content);
      p.resize(400, 220);
      save("protected_panel", p);
    }
    {
      qv::QRWidget qr;
      // No matrix, only a text: the state before there is a code to scan.
      qr.set_matrix(nullptr, QString::fromStdString(qv::tr("qr_press_start")));
      save("qr_waiting", qr);
      qv::QRWidget code;
      if (auto m = qv::qr_matrix("2@Qv8kLmN0pQ,rStUvWxYz0123456789==,AbCdEfGh"))
        code.set_matrix(std::make_shared<const qv::QrModules>(*m));
      save("qr_code", code);
      qv::WeekChart chart;
      chart.resize(700, 130);
      std::vector<qv::WeekDay> week;
      // Rising sample values, from D0 with 0 and 0 to D6 with 18 and 12, so an empty day is drawn
      // too.
      for (int i = 0; i < 7; ++i) week.push_back({QString("D%1").arg(i), 3 * i, 2 * i});
      chart.set_data(week);
      save("week_chart", chart);
    }
  }
  return 0;
}
