#pragma once
// A thumbnail with Choose and Remove for a picture that the account stores by
// media file name. Choosing copies the file into the media folder at once;
// nothing here ever deletes a media file. Choosing needs level 2 in `area`.
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <string>
#include <string_view>

namespace qv {

class PicturePicker : public QWidget {
 public:
  PicturePicker(std::string_view prefix, std::string_view area, int size = 56,
                QWidget* parent = nullptr);

  // Shows the media file `name` ("" for none); the name is kept even when it
  // does not resolve to a file.
  void set_name(const std::string& name);
  void choose();
  void clear();

  std::string prefix;
  std::string area;
  std::string name;
  int box_size;
  QLabel* thumb;
  QPushButton* b_remove;
};

}  // namespace qv
