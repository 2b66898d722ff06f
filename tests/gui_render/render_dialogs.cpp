// Renders each window-chrome dialog and painted widget offscreen to PNG, in two
// themes, for a look at them: <build>/renders/<theme>/<name>.png.
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>

#include "core/json.hpp"
#include "core/paths.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/emoji_dialog.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/painted.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/kit/theme.hpp"
#include "gui/window/about_dialog.hpp"
#include "gui/window/lock_screen.hpp"
#include "gui/window/setup_screen.hpp"
#include "gui/kit/widgets.hpp"
#include "text/languages.hpp"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication app(argc, argv);
  const std::filesystem::path out = std::filesystem::path(QV_BUILD_DIR) / "renders";
  qv::init_program_paths(out / "data" / "quelvane");
  qv::set_current_lang("en");
  for (const char* theme : {"midnight_gold", "pearl_white"}) {
    qv::set_theme(theme);
    auto assets = qv::make_ui_assets(qv::CUR());
    app.setPalette(qv::build_palette(qv::CUR()));
    app.setStyleSheet(qv::build_qss(qv::CUR(), assets));
    std::filesystem::create_directories(out / theme);
    auto save = [&](const char* name, QWidget& w) {
      w.show();
      QApplication::processEvents();
      w.grab().save(QString::fromStdString((out / theme / (std::string(name) + ".png")).string()));
      w.hide();
    };
    {
      qv::ThemedDialog box(nullptr, "Quelvane", 430);
      box.body->addWidget(qv::bold("Delete this rule?", 1));
      box.body->addWidget(qv::hint("The rule and its answers are removed."));
      box.button_row({qv::button("Yes", {.kind = "danger"}), qv::button("No", {.is_default = true, .kind = "ghost"})});
      box.adjustSize();
      save("message_box", box);
    }
    {
      qv::InputDialog in(nullptr, "Add number", {{"name", "Name", "Shop 2", ""}}, "OK");
      save("input_dialog", in);
      qv::MessageDialog md(nullptr, "Ali");
      save("message_dialog", md);
      qv::NoticeDialog nd(nullptr, qv::Json{{"id", 1}, {"title", "New version"}, {"body", "Update soon."},
                                            {"level", "warning"}, {"time", "18/12/2026"}});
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
      save("qr_waiting", qr);
      qv::WeekChart chart;
      chart.resize(700, 130);
      std::vector<qv::WeekDay> week;
      for (int i = 0; i < 7; ++i) week.push_back({QString("D%1").arg(i), 3 * i, 2 * i});
      chart.set_data(week);
      save("week_chart", chart);
    }
  }
  return 0;
}
