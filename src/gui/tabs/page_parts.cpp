#include "gui/tabs/page_parts.hpp"

#include <QVBoxLayout>

#include "gui/kit/widgets.hpp"
#include "text/strings.hpp"

namespace qv {

QString qtr(std::string_view key) { return QString::fromStdString(tr(key)); }

QWidget* scrolled_body(QWidget* page) {
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget();
  body->setObjectName("Transparent");
  outer->addWidget(scroll_wrap(body));
  return body;
}

}  // namespace qv
