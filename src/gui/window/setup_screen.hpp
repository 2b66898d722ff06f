#pragma once
// The first-run page: the owner creates the Master Admin while the vault holds
// no staff user.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "gui/chrome/protected.hpp"

namespace qv {

class SetupScreen : public QWidget {
 public:
  explicit SetupScreen(WindowHost* win, QWidget* parent = nullptr);
  // Called at each switch to this screen: the old-password field only while
  // the vault holds the old single password; a store that cannot be read here
  // is said in the bad tone.
  void prepare();
  // Asks the vault for the Master Admin; on success the new Master Admin is
  // signed in with the password just typed (the lock screen keeps the name for
  // later locks).
  void create();

  WindowHost* win;
  QLineEdit* old;
  QLineEdit* name;
  QLineEdit* pw;
  QLineEdit* pw2;
  QLabel* err;
  QPushButton* btn;
};

}  // namespace qv
