// The main window's backup and restore (File menu): the whole document to a JSON
// file the user picks, and back from one after a question that tells what it holds.
#include <QDateTime>
#include <QDir>
#include <exception>

#include "accounts/password_vault.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/values.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/window/main_window.hpp"
#include "services/backups.hpp"
#include "text/strings.hpp"

namespace qv {

void MainWindow::backup() {
  if (!allowed("backup", 1)) return;
  const QString name = "backup-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmm") + ".json";
  const QString path = window_hooks().save_file(this, qtr("act_backup"),
                                                QDir::home().filePath(name), "JSON (*.json)");
  if (path.isEmpty()) return;
  SvcResult r;
  try {
    r = svc_backup_to(path.toStdString());
  } catch (const std::exception& e) {
    // A file that cannot be written is the user's to know, not only the log's.
    add_log("crash", std::string("Backup failed: ") + e.what(), "error");
    r = {false, e.what()};
  }
  notify(qs(r.message), !r.ok);
}

namespace {

// "\n\n" and what the chosen file holds, for the question before a restore;
// nothing for a file that is no readable document (the restore then says why).
QString restore_counts(const QString& path) {
  try {
    const Json doc = Json::parse(read_whole_file(path.toStdString()));
    if (!doc.is_object()) return {};
    const auto count = [&](const char* key) {
      const Json& v = member_or_null(doc, key);
      return std::to_string(v.is_array() || v.is_object() ? v.size() : 0);
    };
    return "\n\n" + qtr("q_restore_counts", {{"m", count("registered_users")},
                                             {"o", count("orders")},
                                             {"c", count("complaints")},
                                             {"r", count("faqs")}});
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

void MainWindow::restore() {
  if (!allowed("backup", 2)) return;
  const QString path = window_hooks().open_file(this, qtr("act_restore"), "JSON (*.json)");
  if (path.isEmpty()) return;
  if (!confirm(this, qtr("q_restore_title"), qtr("q_restore_text") + restore_counts(path), true))
    return;
  const Json me = CURRENT_USER().user();
  RestoreBy by;
  if (me.is_object()) {
    by.master = text_of(me.value("role", Json(""))) == "master";
    by.who = text_of(me.value("username", Json("")));
    by.user = me;
  } else {
    by.master = !VAULT().has_users();  // nobody to sign in: the owner's own window
  }
  SettingsSaveResult r;
  try {
    r = svc_restore_from(path.toStdString(), by);
  } catch (const std::exception& e) {
    add_log("crash", std::string("Restore failed: ") + e.what(), "error");
    r.ok = false;
    r.message = e.what();
  }
  notify(qs(with_corrections(r)), !r.ok);
  if (r.ok) refresh_current();
}

}  // namespace qv
