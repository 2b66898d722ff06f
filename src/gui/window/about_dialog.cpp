#include "gui/window/about_dialog.hpp"

#include <QFormLayout>
#include <QHBoxLayout>

#include "base/clock.hpp"
#include "base/paths.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {
// Addresses are shown without their scheme; the link keeps it.
QString shown_address(const QString& url) { return QString(url).remove("https://"); }
}  // namespace

QLabel* about_link(const QString& url, const QString& text) {
  const QString shown = text.isEmpty() ? url : text;
  auto* l = new QLabel("<a href='" + html_escape(url) +
                       "' style='color:" + QString::fromStdString(tone_color("info")) + "'>" +
                       html_escape(shown) + "</a>");
  l->setTextFormat(Qt::RichText);
  l->setOpenExternalLinks(true);
  return l;
}

AboutDialog::AboutDialog(QWidget* parent) : ThemedDialog(parent, qtr("act_about"), 460) {
  auto* row = new QHBoxLayout();
  auto* icon = new QLabel();
  icon->setPixmap(app_icon_pixmap(64));
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout();
  col->addWidget(bold(QString(APP_NAME) + "  " + APP_VERSION, 3));
  auto* about = new QLabel(qtr("about_text"));
  about->setTextFormat(Qt::PlainText);
  about->setWordWrap(true);
  col->addWidget(about);
  auto* form = new QFormLayout();
  form->addRow(form_label("about_developer"), bold(APP_DEVELOPER));
  auto* company = new QLabel(APP_COMPANY);
  company->setTextFormat(Qt::PlainText);
  form->addRow(form_label("about_company"), company);
  form->addRow(form_label("about_email"), about_link(QString("mailto:") + APP_EMAIL, APP_EMAIL));
  form->addRow("Facebook:", about_link(APP_FACEBOOK, shown_address(APP_FACEBOOK)));
  form->addRow(form_label("about_website"), about_link(APP_WEBSITE, shown_address(APP_WEBSITE)));
  col->addLayout(form);
  const QString year = QString::fromStdString(format_datetime(machine_now(), "%Y"));
  col->addWidget(
      hint(QString::fromUtf8("\u00A9 ") + year + " " + APP_COMPANY + ". " + qtr("about_rights")));
  row->addLayout(col, 1);
  body->addLayout(row);
  button_row({button(qtr("btn_close"), {.slot = [this] { accept(); }, .is_default = true})});
  adjustSize();
}

}  // namespace qv
