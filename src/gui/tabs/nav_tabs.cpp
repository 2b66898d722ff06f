#include "gui/tabs/nav_tabs.hpp"

#include <QHBoxLayout>

#include "gui/kit/widgets.hpp"

namespace qv {

void wrap_list_entries(QListWidget* list) {
  list->setWordWrap(true);
  list->setTextElideMode(Qt::ElideNone);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setResizeMode(QListView::Adjust);
}

NavTabs::NavTabs() {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(8);
  list = new QListWidget();
  list->setObjectName("NavList");
  list->setFixedWidth(170);
  wrap_list_entries(list);
  stack = new QStackedWidget();
  lay->addWidget(list);
  lay->addWidget(stack, 1);
  connect(list, &QListWidget::currentRowChanged, stack, &QStackedWidget::setCurrentIndex);
}

void NavTabs::addTab(QWidget* widget, const QString& text, const QString& icon) {
  auto* item = new QListWidgetItem(icon.isEmpty() ? QIcon() : std_icon(icon), text);
  list->addItem(item);
  stack->addWidget(widget);
  if (list->count() == 1) list->setCurrentRow(0);
}

}  // namespace qv
