/*
 * Shows the business topics in a searchable dialog and carries the choice through to the account.
 * The constructor reads the current topic and the choices once; each change of the search text
 * refills the list from that copy, and pick() leaves the selected key in chosen and accepts.
 * choose_topic() runs the dialog, stores the key through the service and reports a failure in the
 * window. It returns true only after the service accepted a new key; the rebuild of the window is
 * then still pending.
 */
#include "gui/chrome/topic_dialog.hpp"

#include <QPointer>
#include <QTimer>

#include "base/context.hpp"
#include "base/values.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/kit/widgets.hpp"
#include "rules/topics.hpp"
#include "store/database.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"

namespace qv {

TopicDialog::TopicDialog(QWidget* parent, bool first)
    : ThemedDialog(parent, qtr("topic_title"), 580, 640) {
  // Both values come from one snapshot, so the marked topic and the list agree; later changes to
  // the data do not reach an open dialog.
  Json d = DB().snapshot();
  cur = current_topic(d);
  items = topic_choices(d);
  if (first) {
    auto* alert = bold(qtr("topic_alert"));
    alert->setWordWrap(true);
    body->addWidget(alert);
  }
  body->addWidget(hint(qtr("hint_topic")));
  body->addWidget(example("ex_topic"));
  search = new QLineEdit();
  search->setPlaceholderText(qtr("topic_search_ph"));
  search->setClearButtonEnabled(true);
  body->addWidget(search);
  list = new QListWidget();
  QFont f = list->font();
  f.setPointSizeF(f.pointSizeF() + 2);
  list->setFont(f);
  body->addWidget(list, 1);
  empty = hint(qtr("topic_no_match"));
  body->addWidget(empty);
  QObject::connect(search, &QLineEdit::textChanged, this,
                   guarded([this](const QString& q) { fill(q); }, "topic search"));
  QObject::connect(list, &QListWidget::itemDoubleClicked, this,
                   guarded([this](QListWidgetItem*) { pick(); }, "topic pick"));
  button_row({button(qtr("btn_later"), {.slot = [this] { reject(); }, .kind = "ghost"}),
              button(qtr("btn_topic_choose"), {.slot = [this] { pick(); }, .is_default = true})});
  // Setting up the search box sends no textChanged, so the first fill is made by hand. It needs
  // list and empty, which exist by now.
  fill("");
  search->setFocus();
}

void TopicDialog::fill(const QString& q) {
  list->clear();
  Json rows = topic_search(Json(q.toStdString()), items);
  const bool ur = current_lang() == "ur";
  for (const auto& row : rows) {
    // Fields used here: 0 the key, 1 the text in front, 2 the name or 3 the Urdu one, 5 the saved
    // flag. A shorter row is skipped rather than read past its end.
    if (!row.is_array() || row.size() < 6) continue;
    const std::string key = text_of(row[0]);
    std::string name = text_of(row[ur ? 3 : 2]);
    std::string tag;
    if (key == cur)
      tag = "    \u2714 " + qv::tr("topic_current");
    else if (truthy(row[5]))
      tag = "    \u2022 " + qv::tr("topic_saved_tag");
    // Topic names are shown as plain list text, never markup.
    auto* item = new QListWidgetItem(QString::fromStdString(text_of(row[1]) + "   " + name + tag));
    item->setData(Qt::UserRole, QString::fromStdString(key));
    list->addItem(item);
    if (key == cur) list->setCurrentItem(item);
  }
  // When the search filters the current topic out, the first match is selected, so the default
  // button still has a row to take.
  if (list->currentRow() < 0 && list->count() > 0) list->setCurrentRow(0);
  empty->setVisible(list->count() == 0);
}

void TopicDialog::pick() {
  QListWidgetItem* item = list->currentItem();
  if (!item) return;
  chosen = item->data(Qt::UserRole).toString().toStdString();
  accept();
}

bool choose_topic(QWidget* win, bool first) {
  if (!may_change(win, "settings")) return false;
  TopicDialog dlg(win, first);
  if (dlg.exec() != QDialog::Accepted) return false;
  // Choosing the topic already set counts as no change: no question, no service call, no rebuild.
  if (!dlg.chosen || dlg.chosen->empty() || *dlg.chosen == dlg.cur) return false;
  const std::string key = *dlg.chosen;
  const TopicTemplate* t = find_topic(key);
  const std::string label = t ? topic_label(t) : tr("topic_own");
  if (!dlg.cur.empty() &&
      !confirm(win, qtr("lbl_topic"),
               QString::fromStdString(tr("q_topic_change", {TrArg("t", label)}))))
    return false;
  SvcResult r = svc_set_topic(Json(key));
  WindowHost* host = host_of(win);
  if (!r.ok) {
    if (host)
      host->notify(QString::fromStdString(r.message), true);
    else
      inform(win, QString::fromStdString(r.message), true);
    return false;
  }
  // The rebuild replaces the calling window: it runs once the caller has returned.
  QPointer<QWidget> alive(win ? win->window() : nullptr);
  // The guarded pointer turns null if the window is destroyed before the timer fires; the rebuild
  // is then skipped.
  QTimer::singleShot(0, guarded(
                            [alive, note = QString::fromStdString(r.message)] {
                              if (WindowHost* h = alive ? host_of(alive) : nullptr)
                                h->rebuild_window(note);
                            },
                            "topic rebuild"));
  return true;
}

}  // namespace qv
