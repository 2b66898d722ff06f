/*
 * Shows a small preview of one stored picture and lets the user replace or drop it. Choosing
 * checks the right to change, asks for a file, imports it and passes the new name to set_name();
 * Remove passes an empty one. set_name() is thus where the name, the preview and the Remove button
 * are updated together.
 */
#include "gui/kit/picture_picker.hpp"

#include <QHBoxLayout>
#include <QPixmap>

#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/window/main_window.hpp"
#include "records/media.hpp"
#include "rules/members_service.hpp"

namespace qv {

PicturePicker::PicturePicker(std::string_view pfx, std::string_view area_, int size,
                             QWidget* parent)
    : QWidget(parent), prefix(pfx), area(area_), box_size(size) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  thumb = new QLabel();
  thumb->setObjectName("Thumb");
  thumb->setTextFormat(Qt::PlainText);
  thumb->setFixedSize(box_size, box_size);
  thumb->setAlignment(Qt::AlignCenter);
  // "None" in a script wider than the box: smaller, and on two lines if need be.
  thumb->setWordWrap(true);
  QFont small = thumb->font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  thumb->setFont(small);
  lay->addWidget(thumb);
  lay->addWidget(
      button(qtr("btn_choose_picture"),
             {.slot = [this] { choose(); }, .icon = "SP_DialogOpenButton", .kind = "ghost"}));
  b_remove = button(qtr("btn_remove"),
                    {.slot = [this] { clear(); }, .icon = "SP_TrashIcon", .kind = "ghost"});
  lay->addWidget(b_remove);
  lay->addStretch(1);
  // Sets the empty state; it needs thumb and b_remove, so it stays last.
  set_name("");
}

void PicturePicker::set_name(const std::string& n) {
  name = n;
  const std::string path = media_path(name);
  QPixmap pm;
  if (!path.empty()) pm.load(QString::fromStdString(path));
  // Null covers both no path and a file that cannot be decoded; either shows the text.
  if (pm.isNull()) {
    thumb->clear();
    thumb->setText(qtr("lbl_no_picture"));
  } else {
    // The shape is kept: a picture of 200 x 100 in a box of 56 becomes 56 x 28.
    thumb->setPixmap(pm.scaled(box_size, box_size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  b_remove->setEnabled(!path.empty());
}

void PicturePicker::choose() {
  // The copy into the media folder is a change of the account's data.
  if (!may_change(this, area)) return;
  const QString path = window_hooks().open_file(this, qtr("btn_choose_picture"),
                                                "Images (*.png *.jpg *.jpeg *.webp *.gif)");
  if (path.isEmpty()) return;
  const SvcResult r = svc_import_picture(path.toStdString(), prefix);
  if (!r.ok) {
    inform(this, QString::fromStdString(r.message), true);
    return;
  }
  // On success message holds the media file name of the import, not a text for the user.
  set_name(r.message);
}

void PicturePicker::clear() { set_name(""); }

}  // namespace qv
