#pragma once
// The bulk campaigns of one kind ("send_all" or "broadcast") with their progress,
// each recipient's delivery mark, and the buttons that pause, resume, cancel or
// delete the selected one. The selection follows the campaign's id across refreshes.
#include <QTableView>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace qv {

class MainWindow;

// The document to read: `snap` when it is one, else a fresh snapshot put in `fresh`.
const Json& doc_or_fresh(const Json& snap, Json& fresh);

class CampaignView : public QWidget {
 public:
  CampaignView(MainWindow* win, std::string kind);

  // Campaign state -> tone; a state it lacks shows in "off".
  static const std::map<std::string, std::string, std::less<>> STATE_TONE;

  // The campaigns of this view's kind, newest first. A snapshot that is not a
  // document (null, empty) is replaced by a fresh one.
  std::vector<Json> camps(const Json& snap = Json()) const;
  // Both tables from one snapshot; the selected campaign stays selected by id.
  void refresh(const Json& snap = Json());
  // The recipients of the selected campaign.
  void show_detail(const Json& snap = Json());
  // "pause", "resume", "cancel" or "delete" on the selected campaign.
  void action(const std::string& word);

  MainWindow* const win;
  const std::string kind;
  QTableView* table;
  QTableView* detail;

 private:
  // The campaigns of this kind inside `doc`, without copying them.
  std::vector<const Json*> of_kind(const Json& doc) const;
  // Set while refresh refills the table, so the selection signal adds no snapshot.
  bool refilling_ = false;
};

}  // namespace qv
