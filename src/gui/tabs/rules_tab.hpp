#pragma once
// Where the owner builds the account's rule tree: the rules as an indented menu
// tree on the left, one rule's form on the right, and the live lookups (HTTP
// test, MySQL schema lists), import, export and the menu preview around them.
// Rules are addressed by their position in `rules`, the stored order.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/window/tab.hpp"

namespace qv {

// A slot for a signal whose arguments it drops, guarded like every slot.
template <class F>
auto on_signal(F fn) {
  return guarded([fn = std::move(fn)](auto&&...) mutable { fn(); });
}

// Selects the item whose data is `value`; the first item when none carries it.
void set_by_data(QComboBox* combo, const QString& value);

class HoursEditor;
class PicturePicker;

// The "Columns to skip" field: one tick box per column of the chosen table,
// read and written like a line of comma-separated names.
class ColumnChecklist : public QListWidget {
 public:
  ColumnChecklist();
  // Keeps what is ticked now, then lists `cols` (and the ticked extras after them).
  void set_columns(const std::vector<QString>& cols);
  QStringList checked() const;
  QString text() const;
  void setText(const QString& value);
  // Unticks everything; the known columns stay listed.
  void clear();
  void clear_items();
  void list_columns();

  std::vector<QString> columns_;
  std::vector<QString> wanted_columns_;
};

// One row of the MySQL block: its field is either a widget or a layout.
struct FormRowField {
  QWidget* widget = nullptr;
  QLayout* layout = nullptr;
};

class RulesTab : public Tab {
 public:
  explicit RulesTab(MainWindow* win);
  void resizeEvent(QResizeEvent* e) override;

  // ---- table ----
  void refresh() override;
  void update_move();
  // (position, depth) in menu-tree order; leftovers at depth 0 in stored order.
  static std::vector<std::pair<int, int>> tree_order(const std::vector<Json>& rules);

  // ---- form ----
  void pick_emoji();
  void fill_parents(const Json& r);
  void fill_http(const Json& r);
  void new_rule();
  void load_selected();
  Json form_data() const;
  void show_source();
  void set_row_visible(const FormRowField& w, bool on);

  // ---- actions ----
  void save();
  void delete_rule();
  void move(int d);
  void select(int position);
  void import_json();
  void export_json();
  void preview();
  void test_request();
  // The result dialog of one test; `res` is (reply, found, raw) or an error record.
  void show_test_result(const Json& res);
  // The export file's text: the rules as a JSON list, two blanks per level.
  static std::string export_text(const std::vector<Json>& rules);
  // Characters of the server's answer shown in the test dialog.
  static constexpr std::size_t RAW_SHOWN = 20000;

  // ---- MySQL lists ----
  static void refill_combo(QComboBox* combo, const QStringList& items, const QString& keep);
  void load_databases();
  void load_tables();
  void load_columns();

  // Below this page width the list and the form are stacked, not side by side.
  static constexpr int STACK_BELOW = 1000;
  QSplitter* splitter;
  QTableView* table;
  QPushButton* b_up;
  QPushButton* b_down;
  QGroupBox* group;
  QFormLayout* form;
  QPushButton* b_save;
  QPushButton* b_del;
  QLabel* mode;
  std::vector<Json> rules;
  std::optional<int> edit_index;
  bool loading_ = false;

  QString emoji;
  QPushButton* b_emoji;
  PicturePicker* f_pic = nullptr;
  QLineEdit* f_q;
  QLineEdit* f_kw;
  QPlainTextEdit* f_a;
  QComboBox* f_parent;
  QCheckBox* f_stay;
  QCheckBox* f_order;
  QCheckBox* f_price_on;
  QWidget* f_price_box;
  QComboBox* f_cur;
  QDoubleSpinBox* f_price;
  QCheckBox* f_qty_on;
  QSpinBox* f_qty_max;
  QWidget* f_qty_box;
  HoursEditor* f_order_hours = nullptr;

  QCheckBox* f_sticky;
  QLabel* ex_sticky;
  QCheckBox* f_credit;
  QGroupBox* g_credit;
  QSpinBox* f_ccost;
  QLineEdit* f_cmatch;
  QLabel* credit_off;

  QComboBox* f_src;
  QLabel* src_hint;

  QLineEdit* f_url;
  QLineEdit* f_key;
  QComboBox* f_mode;
  QLabel* ex_key;
  QLineEdit* f_hmatch;
  QLabel* ex_hmatch;
  QGroupBox* g_headers;
  std::vector<std::pair<std::string, QLineEdit*>> f_hdr;
  QPlainTextEdit* f_custom;
  QComboBox* f_btype;
  QPlainTextEdit* f_body;
  QLabel* ex_body;
  QPushButton* b_test;

  QComboBox* f_db;
  QPushButton* b_dbload;
  QComboBox* f_table;
  QComboBox* f_col;
  QComboBox* f_match;
  QLineEdit* f_show;
  ColumnChecklist* f_skip;
  QSpinBox* f_limit;
  QCheckBox* f_counter;
  QLineEdit* f_counter_text;
  QLabel* ex_counter;
  std::vector<FormRowField> db_rows_;

 private:
  void build_form_top();
  void build_http_rows();
  void build_mysql_rows();
  void build_credit_rows();
  // The stored id of the rule at `edit_index` ("" for none).
  std::string edited_id() const;
  std::optional<int> position_of(const std::string& id) const;
  // After a refusal because the list changed: reload and point the form at the
  // rule's new position.
  void follow_moved_rule(const std::string& id);
  // Drops schema results of loads started before the form changed rule.
  void forget_schema_loads();
  bool view_only() const;

  // Each list load takes the next number; a result is applied only while its
  // number is still the newest (a newer load or another rule drops it).
  std::uint64_t db_seq_ = 0, table_seq_ = 0, col_seq_ = 0;
  std::uint64_t loads_ = 0;  // rules loaded into the form so far
};

}  // namespace qv
