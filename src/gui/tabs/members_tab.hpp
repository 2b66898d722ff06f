#pragma once
// Where staff look after the account's customers: the verified members with a
// search, the verifications under way, the blocked numbers and the messages sent
// from the window with their delivery marks.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/svc_result.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/campaign_view.hpp"
#include "gui/window/tab.hpp"

namespace qv {

class MembersTab : public Tab {
 public:
  explicit MembersTab(MainWindow* win);

  // One snapshot fills every table and the sub-tab counts.
  void refresh() override;
  // Every third call repaints the outbox or the send-to-all history while it is shown.
  void tick(const WindowStatus& st) override;
  // The members table from `members` and the search text; never reads the document.
  void render_members();
  void paint_outbox(const Json& snap);

  // The selected entry of `members` (by its chat id), or nothing.
  std::optional<Json> current_member() const;
  void update_buttons();
  // The member's name, else its number, else its chat id.
  static std::string who(const Json& m);
  // Shows a member action's result, then reloads the page and the status counts.
  void after_member_action(const SvcResult& result);
  // While true the member buttons stay off and a double-click opens nothing.
  bool view_only() const;

  // Writes every member of the last refresh to a CSV file the user picks.
  void export_csv();
  // The file's bytes: BOM, header and one CRLF row per member.
  static std::string members_csv(const std::vector<Json>& members, const std::string& credit_word);

  void message();
  void rename();
  // The credits and subscription dialog of the selected member; the page
  // refreshes once when it closes.
  void credits();
  // One message to every member not blocked, as a send-to-all campaign.
  void send_all();
  void add_contact();
  void toggle_block();
  void toggle_web();
  void clear_web_chat();
  void delete_member();
  void reset_pending();
  void unblock_selected();

  QTabWidget* sub;
  QLineEdit* search;
  QTableView* table;
  QLabel* count;
  QPushButton* b_msg;
  QPushButton* b_rename;
  QPushButton* b_credits;
  QPushButton* b_block;
  QPushButton* b_web;
  QPushButton* b_webchat;
  QPushButton* b_delete;
  QTableView* pending;
  QTableView* blocked;
  QTableView* outbox;
  CampaignView* sendall;
  // Copies of the member records with `is_blocked` and `web_blocked`, document order.
  std::vector<Json> members;

 private:
  // The service on the chat id of `t`'s current row; "Select a row first." without one.
  void act_on_row(QTableView* t, SvcResult (*service)(std::string_view));
  // Per member, built once per refresh: its row (column 0 left for the number)
  // and its lower-cased search text, so a keystroke only filters.
  std::shared_ptr<std::vector<TableRow>> rows_ = std::make_shared<std::vector<TableRow>>();
  std::vector<std::string> search_texts_;
  int ticks_ = 0;
};

}  // namespace qv
