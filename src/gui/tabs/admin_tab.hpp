#pragma once
// The Master Admin's page: the staff users with their status, the login
// protection, and the WhatsApp admins of the current account.
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/svc_result.hpp"
#include "gui/window/tab.hpp"

namespace qv {

class AdminTab : public Tab {
 public:
  explicit AdminTab(MainWindow* win);

  // Both tables and the two protection values from the stored data.
  void refresh() override;
  // Every 10th call refreshes.
  void tick(const WindowStatus& st) override;
  // The public record of the chosen user, or nothing.
  std::optional<Json> sel() const;
  // The signed-in window user's name, or "".
  static std::string me();
  void update_buttons();
  void save_guard();

  void add_user();
  void edit_user();
  void block_user();
  void unban_user();
  void delete_user();
  void add_wa();
  void edit_wa();
  void remove_wa();

  QTableView* users;
  std::vector<Json> list;
  QTableView* wa;
  std::vector<Json> wa_list;
  QPushButton* b_edit;
  QPushButton* b_block;
  QPushButton* b_unban;
  QPushButton* b_del;
  QSpinBox* max_fails;
  QSpinBox* ban_min;
  int ticks_ = 0;

 private:
  // Every action first: only the Master Admin changes anything here.
  bool master() const;
  // True (after the refusal) when `u` is the signed-in user's own record.
  bool refuse_self(const Json& u) const;
  // Shows a service result, then rebuilds the page.
  void finish(const SvcResult& result);
};

}  // namespace qv
