#pragma once
// The dialogs in which the Master Admin enters a staff user or a WhatsApp admin,
// and the permission form both embed. They only collect values: the vault and the
// WhatsApp admin service check and store them.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "gui/chrome/dialogs.hpp"

namespace qv {

// One drop-down of the three levels per permission area, in area order.
class PermEditor : public QWidget {
 public:
  PermEditor();
  // Loads a map as the vault cleans it; `master` shows every area at 2, locked.
  void set(const Json& perms, bool master = false);
  // Every area with the level of its drop-down, in area order.
  Json get() const;

  std::vector<std::pair<std::string, QComboBox*>> boxes;
  // Per area, the locked text shown instead of the drop-down for the Master Admin.
  std::vector<QLabel*> fixed_rows;
};

class UserDialog : public ThemedDialog {
 public:
  static constexpr int WIDTH = 520, HEIGHT = 640;
  // `user`: the public record to edit, or null to add a user.
  explicit UserDialog(QWidget* parent, const Json& user = nullptr);
  // {username (trimmed), role, password (as typed), perms}.
  Json values() const;

  QLineEdit* name;
  QComboBox* role;
  QLineEdit* pw;
  PermEditor* perms;
};

class WaAdminDialog : public ThemedDialog {
 public:
  static constexpr int PIN_MAX = 8;
  // `entry`: the admin record to edit, or null (or empty) to add one.
  explicit WaAdminDialog(QWidget* parent, const Json& entry = nullptr);
  // {jid, number (trimmed), role, pin (trimmed, null when empty), perms}.
  Json values() const;

  QComboBox* member;
  QLineEdit* number;
  QComboBox* role;
  QLineEdit* pin;
  PermEditor* perms;
};

// Overwrites a secret's bytes before the string lets go of them.
void wipe(std::string& secret);

}  // namespace qv
