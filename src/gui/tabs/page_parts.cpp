#include "gui/tabs/page_parts.hpp"

#include <QVBoxLayout>

#include "gui/kit/gui_text.hpp"
#include "gui/kit/widgets.hpp"
#include "text/strings.hpp"

namespace qv {

QWidget* scrolled_body(QWidget* page) {
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget();
  body->setObjectName("Transparent");
  outer->addWidget(scroll_wrap(body));
  return body;
}

QTabWidget* sub_tabs_page(QWidget* page) {
  auto* v = new QVBoxLayout(scrolled_body(page));
  v->setContentsMargins(8, 8, 8, 8);
  auto* sub = new QTabWidget();
  sub->setObjectName("SubTabs");
  v->addWidget(sub);
  return sub;
}

QStringList headers(std::initializer_list<const char*> keys) {
  QStringList out;
  for (const char* k : keys) out << qtr(k);
  return out;
}

void select_row_by_data(QTableView* table, const QVariant& key) {
  if (!key.isValid()) return;
  for (int r = 0; r < table->model()->rowCount(); ++r)
    if (table->model()->index(r, 0).data(ROLE_DATA) == key) {
      select_row(table, r);
      return;
    }
}

}  // namespace qv
