#pragma once
// What the Complaints and Orders pages share: a status filter over the list of
// one kind of customer record, the table, a detail pane with status box and
// staff note, and the Save / Message / Delete actions through the services. The
// two pages differ only in the texts, columns and detail lines they give here.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/svc_result.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/window/tab.hpp"

namespace qv {

struct RecordStatus {
  const char* status;
  const char* tone;
};

// The fixed parts of one page.
struct RecordsLayout {
  const char* area;           // permission area and the document's list key
  const char* status_prefix;  // label key = prefix + status
  std::vector<RecordStatus> statuses;
  const char* all_key;
  int start_filter;  // the filter's first item, chosen before it draws anything
  std::vector<const char*> header_keys;
  int stretch_col;
  const char* group_key;
  int text_min_height;
  const char* empty_key;
  const char* tab_key;
  const char* select_key;
  const char* delete_key;  // the delete question, {id} filled
  const char* example_key;
  const char* note_field;  // the staff note's field
  bool done_button;        // a Completed button before Save, the default one
};

class RecordsTab : public Tab {
 public:
  // Re-reads the list and the page's switch from a snapshot, then redraws.
  void refresh() override;
  // The table from `items` under the filter, the tab title, the detail pane.
  void render_list();
  // The selected record in the detail pane, or the nothing-selected state.
  void load();
  // Stores `status` (none: the status box's) and the whole note box, then
  // reloads and selects the record again.
  void save(const std::optional<std::string>& status = std::nullopt);
  void message();
  void delete_record();
  void select_record(const std::string& id);

  const RecordsLayout shape;
  std::vector<Json> items;
  std::optional<Json> current;

  QLabel* state_lbl;
  QComboBox* filter;
  QTableView* table;
  QLabel* d_title;
  QLabel* d_meta;
  QPlainTextEdit* d_text;
  QComboBox* d_status;
  QPlainTextEdit* d_note;
  QPushButton* b_done = nullptr;
  QPushButton* b_save;
  QPushButton* b_msg;
  QPushButton* b_del;

 protected:
  // The page calls load() once its own parts are in place.
  RecordsTab(MainWindow* win, RecordsLayout layout);
  // The detail pane's column, for a page's own widgets.
  QVBoxLayout* detail;

  // The page's switch line from the snapshot.
  virtual QString state_text(const Json& snap) const = 0;
  // The cells of a record's row, in column order.
  virtual std::vector<TableCell> cells(const Json& rec) const = 0;
  // Title, meta line and text of a selected record.
  virtual void show_record(const Json& rec) = 0;
  // What the nothing-selected state adds (a player emptied).
  virtual void show_nothing() {}
  // The second line of the delete question.
  virtual QString delete_text() const { return {}; }
  virtual SvcResult update_svc(const std::string& id, const Json& status, const Json& note) = 0;
  virtual SvcResult delete_svc(const std::string& id) = 0;

  // The status's label; a missing status reads as the first one.
  QString status_label(const Json& status) const;
  // The status cell: its label in the tone of the stored status (`off` otherwise).
  TableCell status_cell(const Json& status) const;
  static QString channel_text(const Json& rec);
  static QString one_line(QString s);
  // A record's field as text, "" when missing; `dash` in place of an empty one.
  static QString text_at(const Json& rec, const char* key, const char* dash = "");

 private:
  std::string status_or_first(const Json& status) const;
};

}  // namespace qv
