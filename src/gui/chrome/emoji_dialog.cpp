/*
 * Fills the grid once with an item for each emoji of the table and from then on filters by hiding
 * items, never by rebuilding the list. Typing in the search box and choosing a category both lead
 * to apply_filter, which reads the two widgets afresh, so neither handler passes anything on.
 * Hovering writes the glyph and its name into the foot line. A click goes through pick, which
 * stores the glyph and accepts the dialog.
 */
#include "gui/chrome/emoji_dialog.hpp"

#include <QHBoxLayout>

#include "gui/kit/gui_text.hpp"
#include "gui/kit/widgets.hpp"
#include "text/emoji.hpp"
#include "text/strings.hpp"

namespace qv {

EmojiDialog::EmojiDialog(QWidget* parent) : ThemedDialog(parent, qtr("dlg_emoji_title"), 440, 520) {
  auto* top = new QHBoxLayout();
  search = new QLineEdit();
  search->setPlaceholderText(qtr("dlg_emoji_search"));
  search->setClearButtonEnabled(true);
  top->addWidget(search, 1);
  cat = new QComboBox();
  // The empty item data stands for "all": apply_filter takes an empty category as no limit.
  cat->addItem(qtr("cat_all"), QString());
  const auto& data = EMOJI_DATA();
  for (size_t i = 0; i < data.size(); ++i) {
    QString name = QString::fromStdString(data[i].name);
    // The data is the table's own name whatever label is shown, because the grid items carry that
    // name too. A category beyond the end of EMOJI_CAT_KEYS shows the name itself.
    cat->addItem(i < EMOJI_CAT_KEYS.size() ? qtr(EMOJI_CAT_KEYS[i]) : name, name);
  }
  // Index 0 is "all", so this starts on the table's first category. The signals are not connected
  // yet, so the call at the end of the constructor does the first filtering.
  cat->setCurrentIndex(1);
  top->addWidget(cat);
  body->addLayout(top);

  grid = new QListWidget();
  grid->setViewMode(QListView::ListMode);
  grid->setFlow(QListView::LeftToRight);
  grid->setWrapping(true);
  grid->setResizeMode(QListView::Adjust);
  grid->setMovement(QListView::Static);
  grid->setUniformItemSizes(true);
  grid->setGridSize(QSize(46, 46));
  grid->setSpacing(0);
  grid->setTextElideMode(Qt::ElideNone);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without mouse tracking itemEntered would come only while a button is held down.
  grid->setMouseTracking(true);
  grid->setLayoutDirection(Qt::LeftToRight);  // also under a right-to-left interface
  QFont f("Segoe UI Emoji");
  f.setPointSize(16);
  grid->setFont(f);
  grid->setStyleSheet("QListWidget::item { padding: 0; margin: 0; border-radius: 6px; }");
  int count = 0;
  for (const auto& c : data) {
    QString cat_name = QString::fromStdString(c.name);
    for (const auto& e : c.entries) {
      QString name = QString::fromStdString(e.name);
      auto* item = new QListWidgetItem(QString::fromStdString(e.emoji));
      item->setToolTip(name);
      item->setTextAlignment(Qt::AlignCenter);
      item->setSizeHint(QSize(44, 44));
      item->setData(ROLE_DATA, cat_name);
      // Lower case here and in the query makes the search ignore case.
      item->setData(ROLE_SEARCH, (name + " " + cat_name).toLower());
      grid->addItem(item);
      ++count;
    }
  }
  body->addWidget(grid, 1);
  foot = hint(QString::fromStdString(qv::tr("dlg_emoji_count", {TrArg("n", count)})));
  body->addWidget(foot);

  connect(search, &QLineEdit::textChanged, this,
          guarded([this](const QString&) { apply_filter(); }, "emoji"));
  connect(cat, &QComboBox::currentIndexChanged, this,
          guarded([this](int) { apply_filter(); }, "emoji"));
  // Only a click picks: Enter on the current item (activation) does not.
  connect(grid, &QListWidget::itemClicked, this,
          guarded([this](QListWidgetItem* it) { pick(it); }, "emoji"));
  connect(
      grid, &QListWidget::itemEntered, this,
      guarded([this](QListWidgetItem* it) { foot->setText(it->text() + "   " + it->toolTip()); },
              "emoji"));
  apply_filter();
}

void EmojiDialog::apply_filter() {
  const QString query = search->text().trimmed().toLower();
  const QString chosen = cat->currentData().toString();
  for (int i = 0; i < grid->count(); ++i) {
    auto* item = grid->item(i);
    // A search looks through all categories and ignores the chosen one; the category counts again
    // once the box is empty or holds only blanks.
    bool show = !query.isEmpty() ? item->data(ROLE_SEARCH).toString().contains(query)
                                 : chosen.isEmpty() || item->data(ROLE_DATA).toString() == chosen;
    item->setHidden(!show);
  }
}

void EmojiDialog::pick(QListWidgetItem* item) {
  if (!item) return;
  selected = item->text();
  accept();
}

}  // namespace qv
