#pragma once
// The sign-in page the main window shows while it is locked.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "base/json.hpp"
#include "gui/chrome/protected.hpp"

namespace qv {

class LockScreen : public QWidget {
  Q_OBJECT  // the setup screen finds it by its type

      public : explicit LockScreen(WindowHost* win, QWidget* parent = nullptr);
  // Every showing starts here: password and message emptied, focus on the
  // password when a user name is kept, else on the user name.
  void prepare();
  // Signs in with the typed name (trimmed) and password (exactly as typed).
  void unlock();
  void tick() {}

  WindowHost* win;
  QLineEdit* user;
  QLineEdit* pw;
  QLabel* err;
  QPushButton* btn;
};

// The start screens' card: centred on a transparent page, a third of the free
// height above it, opening with the icon, a bold title and a centred hint.
struct StartCard {
  int width, icon_size;
  QMargins margins;
  int spacing;
  QString title;
  double title_delta;
  QString sub;
};
QVBoxLayout* start_card(QWidget* page, const StartCard& c);

// A signed-in user's way into the window: the user becomes the window's, the
// sign-in is logged, and the pages open by the user's rights.
void open_window_for(WindowHost* win, const Json& user);

}  // namespace qv
