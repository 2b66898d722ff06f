#pragma once
// One message for every member not blocked: how many get it, the pacing rules
// the sender keeps to, how long that takes and today's use of the daily cap,
// all read once when the dialog opens.
#include <QLabel>
#include <QPlainTextEdit>
#include <cstdint>

#include "base/json.hpp"
#include "gui/chrome/dialogs.hpp"
#include "services/campaigns.hpp"

namespace qv {

class SendAllDialog : public ThemedDialog {
 public:
  explicit SendAllDialog(QWidget* parent);
  // The typed text without white space around it.
  QString message() const;

  std::int64_t n = 0;  // members not blocked when the dialog opened
  QPlainTextEdit* msg;
  QLabel* rules;  // rule summary, estimate and today's use, one per line
};

}  // namespace qv
