#pragma once
// The live logs in the window: one view per log kind that copies the new
// entries of its ring as coloured lines, and the Logs page holding the three
// views (errors and system behind protected panels) with their counts.
#include <QPlainTextEdit>
#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "gui/window/tab.hpp"

namespace qv {

class LogView : public QWidget {
 public:
  static constexpr int MAX_LINES = 3000;
  // Scroll steps above the bottom within which new lines still follow the end.
  static constexpr int STICK_STEPS = 4;

  // `book` is where the entries come from; the process's own when null.
  explicit LogView(std::string kind, LogBook* book = nullptr);

  // Appends the entries of the kind's ring newer than `last_id`.
  void poll();
  // Opens the kind's log file in the desktop's application for it.
  void open_file();
  // Empties the box; entries already shown do not come back.
  void clear_view();
  // Clears the kind's ring, count and file after the rights and password checks.
  void clear_log();

  // One entry as the rich-text line the box shows (time, [source], message).
  static QString line_html(const LiveLogEntry& e);

  const std::string kind;
  QPlainTextEdit* box;
  std::int64_t last_id = 0;

 private:
  LogBook& book_;
};

class LogsTab : public Tab {
 public:
  explicit LogsTab(MainWindow* win);

  void refresh() override;
  // Polls every view (activity, error, system), then the titles.
  void tick(const WindowStatus& st) override;
  void update_titles();
  // Makes the error view's sub-tab current (also while it is covered).
  void show_errors();

  QTabWidget* sub;
  std::vector<LogView*> views;  // LOG_KINDS order
};

}  // namespace qv
