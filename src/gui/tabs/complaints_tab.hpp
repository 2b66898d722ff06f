#pragma once
// The complaints customers leave with the bot, on WhatsApp or the website: a
// status filter, the detail pane with the voice note's player, and the tab
// title with the number of new complaints. No tick: it shows new complaints
// when it is opened again or refreshed.
#include "gui/kit/audio_player.hpp"
#include "gui/tabs/records_tab.hpp"

namespace qv {

class ComplaintsTab : public RecordsTab {
 public:
  explicit ComplaintsTab(MainWindow* win);

  AudioPlayer* player;

 protected:
  QString state_text(const Json& snap) const override;
  std::vector<TableCell> cells(const Json& rec) const override;
  void show_record(const Json& rec) override;
  void show_nothing() override;
  QString delete_text() const override;
  SvcResult update_svc(const std::string& id, const Json& status, const Json& note) override;
  SvcResult delete_svc(const std::string& id) override;
};

}  // namespace qv
