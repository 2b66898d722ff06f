#pragma once
// The small factories every page and dialog is built from: painted icons, buttons,
// labels, read-only tables over a row model, layout tidying, and the guard that
// keeps exceptions out of the event loop.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QCheckBox>
#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/crash.hpp"

namespace qv {

// ---- painted icons ----------------------------------------------------------------

QPixmap app_icon_pixmap(int size = 64);
// "min", "max", "restore"; anything else is the close symbol. Drawn at twice `size`.
QIcon win_button_icon(const QString& kind, const QString& color, int size = 10);
QPixmap dot_pixmap(const QString& color, int size = 12);
// The style's standard icon by its enumerator name ("SP_MediaPlay"); throws
// std::invalid_argument for a name that is not one.
QIcon std_icon(const QString& name);

// ---- the guard ------------------------------------------------------------------------

// Wraps a slot, timer or lambda so that an exception is logged as a crash entry
// instead of crossing the event loop.
template <class F>
auto guarded(F fn, std::string where = {}) {
  return [fn = std::move(fn), where = std::move(where)](auto&&... args) mutable {
    try {
      fn(std::forward<decltype(args)>(args)...);
    } catch (...) {
      log_thread_failure(std::current_exception(), where);
    }
  };
}

// ---- factories ----------------------------------------------------------------------

// Every field has a default, so a designated initializer may leave any of them out.
struct ButtonOpts {
  std::function<void()> slot = {};
  QString icon = {};  // a standard icon name
  QString tip = {};
  bool is_default = false;
  QString kind = {};  // "ghost", "danger", "warn"
};
QPushButton* button(const QString& text, ButtonOpts opts = {});
// Labels show their text literally: names and notices are never read as markup.
// A form row's label: the key's text and ":", every "&" shown as itself (a form
// label has a buddy, which takes "&" as a shortcut marker: "Rules & FAQs").
QString form_label(std::string_view key);
QLabel* hint(const QString& text);
QLabel* bold(const QString& text, double size_delta = 0);
void tone_label(QLabel* label, const QString& text, const QString& tone);
QScrollArea* scroll_wrap(QWidget* widget);
// A form row with `field` under the fields and no label text. The row still gets
// an empty label: without one Qt's form takes the field's size hint as its
// floor instead of its height for the width, and a wrapped text that asked for
// more lines than it needs leaves an empty band below it.
void add_unlabelled_row(QFormLayout* form, QWidget* field);
// From now on the wheel over a combo box, spin box or slider inside a scroll area
// scrolls the area unless that field has keyboard focus, and never gives focus:
// scrolling down a form must not change its values. For the whole application;
// calling it again changes nothing.
void guard_form_wheels();
void repolish(QWidget* w);
// "&", "<" and ">" escaped, for texts put into rich-text labels.
QString html_escape(const QString& s);
// A tooltip that shows `s` literally: Qt renders a tooltip that looks like markup
// as rich text, so such a text is escaped inside a paragraph that keeps its lines.
QString plain_tip(const QString& s);

// ---- tables -----------------------------------------------------------------------------

inline constexpr int ROLE_DATA = Qt::UserRole;     // 256: the record key
inline constexpr int ROLE_SEARCH = ROLE_DATA + 1;  // 257: search text

struct TableCell {
  QString text;
  QString tone;  // empty: none
  TableCell(QString t = {}, QString tn = {}) : text(std::move(t)), tone(std::move(tn)) {}
  TableCell(const char* t) : text(QString::fromUtf8(t)) {}
  TableCell(const std::string& t) : text(QString::fromStdString(t)) {}
  TableCell(long long n) : text(QString::number(n)) {}
  TableCell(int n) : text(QString::number(n)) {}
};
struct TableRow {
  QVariant data;
  std::vector<TableCell> cells;
};

// Rows of a kit table: plain values, no item objects per cell.
class KitTableModel : public QAbstractTableModel {
 public:
  explicit KitTableModel(QStringList headers, QObject* parent = nullptr)
      : QAbstractTableModel(parent), headers_(std::move(headers)) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void set_rows(std::vector<TableRow> rows, QString empty_text);
  // Shows the rows of `all` at the positions `shown`, in that order, without
  // copying them (a filter over rows built once); column `number_col` (-1: none)
  // shows each shown row's place, counted from 1.
  void set_view(std::shared_ptr<const std::vector<TableRow>> all, std::vector<std::size_t> shown,
                int number_col, QString empty_text);
  // Rows whose cells are made when a view first asks for them: `keys` are the
  // rows' record keys, `make(r)` gives row r's cells. For long lists of which a
  // view shows a few.
  void set_lazy(std::vector<QVariant> keys, std::function<std::vector<TableCell>(std::size_t)> make,
                QString empty_text);
  bool placeholder() const { return placeholder_; }

 private:
  const TableRow& row_at(int r) const;
  QVariant key_at(int r) const;
  void drop_lazy() {
    lazy_keys_.clear();
    make_ = nullptr;
    made_.clear();
  }
  QStringList headers_;
  std::vector<TableRow> rows_;
  std::vector<QVariant> lazy_keys_;
  std::function<std::vector<TableCell>(std::size_t)> make_;  // set: the rows are lazy
  mutable std::vector<std::unique_ptr<TableRow>> made_;
  std::shared_ptr<const std::vector<TableRow>> all_;  // set: the rows come from set_view
  std::vector<std::size_t> shown_;
  int number_col_ = -1;
  bool placeholder_ = false;
  QString empty_text_;
};

// A row of widgets that goes on in a new line when the row is too narrow for
// them all (a page's action buttons in a small window), in the layout direction.
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6);
  ~FlowLayout() override;
  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int i) const override;
  QLayoutItem* takeAt(int i) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& r) override;

 private:
  int arrange(const QRect& r, bool apply) const;
  std::vector<QLayoutItem*> items_;
  int gap_;
};

// A check box whose text wraps onto more lines when the box is narrow: a long
// option in a narrow form is shown whole, never cut at the edge.
class WrapCheckBox : public QCheckBox {
 public:
  explicit WrapCheckBox(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  // The indicator's width and the gap before the text.
  int lead() const;
  QRect text_rect(int width) const;
};

// A one-line label that may be narrower than its text: it draws the text cut
// with "…" and then shows the whole text as its tooltip (over its own tip).
// text() stays the whole text.
class ElideLabel : public QLabel {
 public:
  explicit ElideLabel(const QString& text = {}, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;
  // The tooltip shown when the text is whole.
  void set_tip(const QString& tip);
  bool elided() const;
  // What is drawn in the room the label has now.
  QString shown_text() const;
  // Drawn instead when no letter of the text would be left beside the "…" (a
  // state's dot); the label is never narrower than it.
  void set_narrow_text(const QString& narrow);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QString tip_;
  QString narrow_;
};

// Draws each cell's text as an isolated run (FSI ... PDI): a customer's or the
// owner's text takes its own direction from its first letter, so an English
// question stays "Opening hours?" in a right-to-left table and an Urdu name keeps
// its punctuation in a left-to-right one.
class IsolatingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& value, const QLocale& locale) const override;
};
// The text as one isolated run, for widgets that draw it themselves.
QString isolated(const QString& text);
// Gives `view` the isolating delegate.
void isolate_cells(QAbstractItemView* view);

// A read-only table of whole-row single selection; `stretch_col` -1 stretches the last.
QTableView* make_table(const QStringList& headers, int stretch_col = -1);
void fill_table(QTableView* table, std::vector<TableRow> rows, const QString& empty_text);
// As fill_table, through KitTableModel::set_view.
void show_rows(QTableView* table, std::shared_ptr<const std::vector<TableRow>> all,
               std::vector<std::size_t> shown, int number_col, const QString& empty_text);
// As fill_table, through KitTableModel::set_lazy.
void fill_table_lazy(QTableView* table, std::vector<QVariant> keys,
                     std::function<std::vector<TableCell>(std::size_t)> make,
                     const QString& empty_text);

// A combo box's list of (text, data) choices held as plain values: thousands of
// them cost one reset, no item object each. QComboBox's own addItem still works.
class ChoiceModel : public QAbstractListModel {
 public:
  struct Choice {
    QString text;
    QVariant data;  // Qt::UserRole
  };
  explicit ChoiceModel(std::vector<Choice> choices, QObject* parent = nullptr)
      : QAbstractListModel(parent), choices_(std::move(choices)) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
  bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

 private:
  std::vector<Choice> choices_;
};

// The record key of the current row, or an invalid value.
QVariant selected_data(QTableView* table);
// Makes `row` the selected and current row (QTableView::selectRow takes the
// current cell's column from the view's left edge, which in a right-to-left view
// lies past the last column: the row is then chosen without a current row).
void select_row(QTableView* table, int row);
// Same margins and spacing everywhere below `root` (group boxes, tab widgets, forms).
void tidy_layouts(QWidget* root);
// Keeps every tab of `tabs` in sight: labels cut with "…" when the row is
// narrow, each with its whole text as tooltip (call once the tabs are added).
void keep_tabs_in_sight(QTabWidget* tabs);

}  // namespace qv
