#pragma once
// One member's credit balance, subscription and credit history, with the
// actions that change them. The member is fixed by its chat id when the dialog
// opens, so a member removed or changed elsewhere gets the service's refusal,
// never an action on another member.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <string>

#include "base/json.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/kit/widgets.hpp"

namespace qv {

class Tab;

// The newest entries of `jid` in the credit log, as history rows.
inline constexpr std::size_t CREDIT_HISTORY_ROWS = 200;
std::vector<TableRow> credit_history_rows(const Json& snap, const std::string& jid);

class CreditsDialog : public ThemedDialog {
 public:
  // `page` shows the services' results; `who` names the member in the title.
  CreditsDialog(Tab* page, std::string jid, const QString& who);

  // Balance, subscription and history from one fresh snapshot.
  void paint();
  // "add", "cut" or "set" with the typed amount.
  void act(const std::string& kind);
  // "add" days, "set" the last day; anything else ends the subscription now.
  void sub_act(const std::string& kind);

  const std::string jid;
  QLabel* bal;
  QSpinBox* amount;
  QLineEdit* note;
  QTableView* hist;
  QGroupBox* sg;
  QLabel* sub_lbl;
  QSpinBox* sdays;
  QLineEdit* sdate;

 private:
  Tab* page_;
};

}  // namespace qv
