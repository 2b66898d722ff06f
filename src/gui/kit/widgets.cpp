/*
 * Supplies the painted icons, ready-made widgets, layouts and item models that the interface is
 * put together from, with their colours read from the current palette through tone_color. A table
 * is a QTableView over a KitTableModel: the fill functions pass through refill, which has the
 * model reset itself and then sets the span and empties the selection. The model answers from one
 * of three sources, of which each setter installs one and clears the others. Two event filters
 * change behaviour from outside a widget: one steers wheel events in forms, the other ties a blank
 * label to its field. FlowLayout, WrapCheckBox and ElideLabel work out their own sizes, and their
 * size methods must agree with what they place or paint.
 */
#include "gui/kit/widgets.hpp"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QLinearGradient>
#include <QMetaEnum>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QWheelEvent>
#include <algorithm>
#include <stdexcept>

#include "gui/kit/theme.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

// Looked up at each call, so a pixmap painted earlier keeps the old colours after a change of
// theme and has to be painted again.
QColor cur_color(const char* name) { return QColor(QString::fromStdString(tone_color(name))); }

// A new QPixmap holds undefined pixels, hence the fill before anything is painted on it.
QPixmap blank(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  return pm;
}

}  // namespace

// ---- painted icons ------------------------------------------------------------------

QPixmap app_icon_pixmap(int size) {
  // Every measure below is a share of the size, so the drawing scales: at 64 the corner radius is
  // 14.08 and the pen 4.8 wide.
  const double s = size;
  QPixmap pm = blank(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QLinearGradient g(0, 0, s, s);
  g.setColorAt(0, cur_color("accent1"));
  g.setColorAt(1, cur_color("accent2"));
  p.setBrush(g);
  QPainterPath box;
  box.addRoundedRect(QRectF(0, 0, s, s), 0.22 * s, 0.22 * s);
  p.fillPath(box, p.brush());
  QPen pen(cur_color("accent_text"), 0.075 * s, Qt::SolidLine);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // A rectangle whose lower left corner is pulled down to 0.76, which makes the tail; closeSubpath
  // draws the left side back up.
  QPainterPath bubble(QPointF(0.27 * s, 0.30 * s));
  bubble.lineTo(0.73 * s, 0.30 * s);
  bubble.lineTo(0.73 * s, 0.62 * s);
  bubble.lineTo(0.42 * s, 0.62 * s);
  bubble.lineTo(0.27 * s, 0.76 * s);
  bubble.closeSubpath();
  p.drawPath(bubble);
  p.end();
  return pm;
}

// Paints at twice the asked size for sharp lines on dense screens: size 10 gives a 20 by 20 pixmap
// that takes up 10 by 10. Any kind other than "min", "max" and "restore" gets the cross.
QIcon win_button_icon(const QString& kind, const QString& color, int size) {
  const int s = 2 * size;
  QPixmap pm = blank(s);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen{QColor(color)};
  pen.setWidth(2);
  pen.setStyle(Qt::SolidLine);
  pen.setCapStyle(Qt::SquareCap);
  pen.setJoinStyle(Qt::BevelJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  if (kind == "min") {
    p.drawLine(2, s / 2, s - 2, s / 2);
  } else if (kind == "max") {
    p.drawRect(2, 2, s - 4, s - 4);
  } else if (kind == "restore") {
    // The front square in full, then only the top and right edges of the one behind it. With s =
    // 20 the square spans 2 to 14 across and 6 to 18 down, and the edges run from (6, 2) to (18,
    // 2) and on to (18, 14).
    p.drawRect(2, 6, s - 8, s - 8);
    p.drawLine(6, 2, s - 2, 2);
    p.drawLine(s - 2, 2, s - 2, s - 6);
  } else {
    p.drawLine(3, 3, s - 3, s - 3);
    p.drawLine(s - 3, 3, 3, s - 3);
  }
  p.end();
  // Set after the painting, since the coordinates above count real pixels; with the ratio already
  // set, the painter would scale them by two and draw past the edge.
  pm.setDevicePixelRatio(2);
  return QIcon(pm);
}

QPixmap dot_pixmap(const QString& color, int size) {
  QPixmap pm = blank(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(color));
  // Inset by one pixel on each side so that the smoothed rim is not cut off: size 10 gives a
  // circle 8 wide.
  p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
  p.end();
  return pm;
}

QIcon std_icon(const QString& name) {
  const QMetaEnum e = QMetaEnum::fromType<QStyle::StandardPixmap>();
  bool ok = false;
  // The name must be spelled as the enum key, such as "SP_DialogOkButton". The flag tells a failed
  // lookup from a real value, and failure throws.
  int v = e.keyToValue(name.toUtf8().constData(), &ok);
  if (!ok) throw std::invalid_argument("not a standard icon: " + name.toStdString());
  return QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(v));
}

// ---- factories --------------------------------------------------------------------------

QPushButton* button(const QString& text, ButtonOpts o) {
  // The icon is looked up first: an unknown name makes no button at all.
  QIcon icon = o.icon.isEmpty() ? QIcon() : std_icon(o.icon);
  auto* b = new QPushButton(text);
  // A dynamic property that style sheet selectors can match. Changing it on a button already
  // polished takes a repolish() to show.
  if (!o.kind.isEmpty()) b->setProperty("kind", o.kind);
  b->setCursor(Qt::PointingHandCursor);
  if (!o.icon.isEmpty()) b->setIcon(icon);
  if (!o.tip.isEmpty()) b->setToolTip(o.tip);
  if (o.is_default) b->setDefault(true);
  // An empty slot is not connected at all. The button is also the context object, so the
  // connection and the captured slot go away with it.
  if (o.slot)
    QObject::connect(b, &QPushButton::clicked, b,
                     guarded([slot = std::move(o.slot)](bool) { slot(); }, "button"));
  return b;
}

QLabel* hint(const QString& text) {
  auto* l = new QLabel(text);
  // Without this QLabel guesses the format, and a text that looks like markup would be rendered as
  // such.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setObjectName("Hint");
  return l;
}

QLabel* bold(const QString& text, double size_delta) {
  auto* l = new QLabel(text);
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  f.setBold(true);
  // The delta is in points: 2 turns a 9 pt font into 11 pt. Zero skips the call, which leaves the
  // font's size as it was set.
  if (size_delta != 0) f.setPointSizeF(f.pointSizeF() + size_delta);
  l->setFont(f);
  return l;
}

void tone_label(QLabel* label, const QString& text, const QString& tone) {
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  // The tone is resolved to a fixed colour here, so the label does not follow a later change of
  // theme until this is called again.
  label->setStyleSheet("color: " + QString::fromStdString(tone_color(tone.toStdString())) +
                       "; font-weight: 700;");
}

namespace {

// A scroll bar is a QAbstractSlider too, but turning the wheel over it is meant to scroll, so it
// is taken out again.
bool wheel_sets_value(const QObject* o) {
  return (qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o) ||
          qobject_cast<const QAbstractSlider*>(o)) &&
         !qobject_cast<const QScrollBar*>(o);
}

// Sees every event of the application; only wheel and polish events of value
// fields do anything.
class FormWheelGuard : public QObject {
 public:
  using QObject::QObject;
  // Returning true keeps the event from the field, false lets it through.
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type type = e->type();
    // The type is compared first because this runs for every event of the application, and the
    // casts are needed only for two types.
    if ((type != QEvent::Wheel && type != QEvent::Polish) || !wheel_sets_value(watched))
      return false;
    auto* field = static_cast<QWidget*>(watched);
    // Qt's WheelFocus would hand the field focus on the first step, and with it the wheel.
    if (field->focusPolicy() == Qt::WheelFocus) field->setFocusPolicy(Qt::StrongFocus);
    // Polish arrives before a widget is first shown, so the focus policy is already changed when
    // the first wheel event comes. A field that has the focus, by click or Tab, keeps the wheel
    // for itself.
    if (type == QEvent::Polish || field->hasFocus()) return false;
    QScrollArea* area = nullptr;
    // Looks for the nearest scroll area among the ancestors. A field outside of one has nothing to
    // scroll and handles the wheel as usual, focused or not.
    for (QWidget* p = field->parentWidget(); p && !area; p = p->parentWidget())
      area = qobject_cast<QScrollArea*>(p);
    if (!area) return false;
    auto* we = static_cast<QWheelEvent*>(e);
    QWidget* view = area->viewport();
    // The same wheel step, with its local position converted to the viewport's coordinates; the
    // global position stays.
    QWheelEvent to_form(view->mapFromGlobal(we->globalPosition()), we->globalPosition(),
                        we->pixelDelta(), we->angleDelta(), we->buttons(), we->modifiers(),
                        we->phase(), we->inverted(), we->source());
    // The viewport is not a value field, so this filter lets the new event pass and does not loop.
    // sendEvent returns after delivery, so the event can live on the stack.
    QCoreApplication::sendEvent(view, &to_form);
    return true;
  }
};

}  // namespace

void guard_form_wheels() {
  // The pointer turns null when the application object deletes the guard, so a later application
  // gets a new one. Repeated calls install nothing more, and a call before the application exists
  // does nothing.
  static QPointer<FormWheelGuard> guard;
  if (guard || !qApp) return;
  guard = new FormWheelGuard(qApp);
  qApp->installEventFilter(guard);
}

namespace {

// The empty label of an unlabelled row: shown and hidden with its field, so a
// hidden field's row takes no room.
class RowBlank : public QLabel {
 public:
  // Takes over a hidden state the field already has, since the filter sees only the changes that
  // come after it.
  explicit RowBlank(QWidget* field) {
    if (field->isHidden()) setVisible(false);  // never shown here: it has no parent yet
    field->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    // These two events tell that the field itself was shown or hidden within its parent. Plain
    // Show and Hide also come when the whole window does so, which must not change the row.
    if (e->type() == QEvent::ShowToParent) setVisible(true);
    if (e->type() == QEvent::HideToParent) setVisible(false);
    return false;
  }
};

}  // namespace

void add_unlabelled_row(QFormLayout* form, QWidget* field) {
  form->addRow(new RowBlank(field), field);
}

// The area takes ownership of the widget, and the caller owns the area. A widget that already has
// an object name keeps it, so rules matched on that name still hold.
QScrollArea* scroll_wrap(QWidget* widget) {
  auto* area = new QScrollArea();
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  if (widget->objectName().isEmpty()) widget->setObjectName("Transparent");
  area->setWidget(widget);
  return area;
}

// Style sheet rules are matched when a widget is polished, so a changed property or object name
// shows only after this round trip.
void repolish(QWidget* w) {
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}

QString html_escape(const QString& s) {
  QString out = s;
  // The ampersand must go first; replaced last, it would also escape the ampersands of the
  // entities just written for the angle brackets.
  out.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
  return out;
}

QString plain_tip(const QString& s) {
  // Qt tooltips apply this same guess. Text it would take for markup is escaped and wrapped in a
  // paragraph that keeps spaces and line breaks; other text goes through unchanged.
  if (!Qt::mightBeRichText(s)) return s;
  return "<p style='white-space:pre-wrap'>" + html_escape(s) + "</p>";
}

// ---- tables ---------------------------------------------------------------------------------

int KitTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Tested before the sources: an empty list still reports one row, the line that holds the empty
  // text.
  if (placeholder_) return 1;
  if (make_) return static_cast<int>(lazy_keys_.size());
  return static_cast<int>(all_ ? shown_.size() : rows_.size());
}

int KitTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant KitTableModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
    return headers_[section];
  return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags KitTableModel::flags(const QModelIndex& index) const {
  if (placeholder_) return Qt::ItemIsEnabled;  // the empty-list line is never selectable
  return QAbstractTableModel::flags(index);
}

QVariant KitTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The empty-list line has text in column 0 alone, which the view spans over all columns.
  // ROLE_DATA gives an invalid value here, so row_at and key_at are never reached without rows.
  if (placeholder_) {
    if (index.column() != 0) return {};
    if (role == Qt::DisplayRole) return empty_text_;
    if (role == Qt::ForegroundRole) return QColor(QString::fromStdString(tone_color("off")));
    return {};
  }
  // Answered before row_at so that reading a key does not build the cells of a lazy row.
  if (role == ROLE_DATA) return key_at(index.row());
  const TableRow& row = row_at(index.row());
  // Numbers follow the position in the view, not in the source: a filtered list still counts 1, 2,
  // 3. The cell's own text in this column is not shown.
  if (index.column() == number_col_ && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
    return QString::number(index.row() + 1);
  // A row may have fewer cells than there are headers; the remaining columns stay blank.
  if (index.column() >= static_cast<int>(row.cells.size())) return {};
  const TableCell& cell = row.cells[static_cast<std::size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      return cell.text;
    case Qt::ToolTipRole:
      return plain_tip(cell.text);
    case Qt::ForegroundRole:
      if (!cell.tone.isEmpty())
        return QColor(QString::fromStdString(tone_color(cell.tone.toStdString())));
      return {};
    case Qt::FontRole:
      if (!cell.tone.isEmpty()) {
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    default:
      return {};
  }
}

// Picks the source: lazy rows, a view into a shared list, or own rows. With shown_ = {4, 7}, row 1
// gives entry 7 of the shared list. The row is not range-checked, and the reference holds only
// until the next set_ call.
const TableRow& KitTableModel::row_at(int r) const {
  const auto i = static_cast<std::size_t>(r);
  if (make_) {
    // Built at the first request and then kept, so make_ runs at most once for a row that it
    // returned normally.
    if (!made_[i]) made_[i] = std::make_unique<TableRow>(TableRow{lazy_keys_[i], make_(i)});
    return *made_[i];
  }
  return all_ ? (*all_)[shown_[i]] : rows_[i];
}

QVariant KitTableModel::key_at(int r) const {
  return make_ ? lazy_keys_[static_cast<std::size_t>(r)] : row_at(r).data;
}

// `make` runs later, when the view asks for a cell, so whatever it captures must last until the
// model is refilled. It is given the position in `keys`.
void KitTableModel::set_lazy(std::vector<QVariant> keys,
                             std::function<std::vector<TableCell>(std::size_t)> make,
                             QString empty_text) {
  beginResetModel();
  placeholder_ = keys.empty();
  rows_.clear();
  all_.reset();
  shown_.clear();
  number_col_ = -1;
  // Emptied before the resize, which alone would keep rows cached from the previous keys.
  made_.clear();
  made_.resize(keys.size());
  lazy_keys_ = std::move(keys);
  make_ = std::move(make);
  empty_text_ = std::move(empty_text);
  endResetModel();
}

void KitTableModel::set_rows(std::vector<TableRow> rows, QString empty_text) {
  beginResetModel();
  // Read before the move below, after which `rows` no longer tells.
  placeholder_ = rows.empty();
  rows_ = std::move(rows);
  // make_ is tested first in rowCount and row_at, so one left over would hide the new rows.
  drop_lazy();
  all_.reset();
  shown_.clear();
  number_col_ = -1;
  empty_text_ = std::move(empty_text);
  endResetModel();
}

// Shares the full list instead of copying it, so a new filter or order needs only a new `shown`.
// Each index in `shown` must lie within `all`, and `all` may be null only when `shown` is empty.
void KitTableModel::set_view(std::shared_ptr<const std::vector<TableRow>> all,
                             std::vector<std::size_t> shown, int number_col, QString empty_text) {
  beginResetModel();
  placeholder_ = shown.empty();
  rows_.clear();
  drop_lazy();
  all_ = std::move(all);
  shown_ = std::move(shown);
  number_col_ = number_col;
  empty_text_ = std::move(empty_text);
  endResetModel();
}

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  // A layout owns its items, and QLayout does not delete those a subclass stores. The widgets
  // themselves belong to their parent and stay.
  for (QLayoutItem* item : items_) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int i) const {
  return i >= 0 && i < count() ? items_[static_cast<std::size_t>(i)] : nullptr;
}

// The caller owns the returned item. Null for an index out of range is part of the QLayout
// contract: loops take items until they get it.
QLayoutItem* FlowLayout::takeAt(int i) {
  if (i < 0 || i >= count()) return nullptr;
  QLayoutItem* item = items_[static_cast<std::size_t>(i)];
  items_.erase(items_.begin() + i);
  return item;
}

// The largest single item decides, since in the narrowest case each one stands on a line of its
// own.
QSize FlowLayout::minimumSize() const {
  QSize s;
  for (QLayoutItem* item : items_) s = s.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // One line when there is room for it.
  int w = 0, h = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    // The gap is added only between items: widths 50 and 30 with a gap of 6 ask for 86.
    w += (w ? gap_ : 0) + item->sizeHint().width();
    h = std::max(h, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& r) {
  QLayout::setGeometry(r);
  arrange(r, true);
}

// Places items from left to right and starts a new line when the next does not fit; returns the
// height used, margins included. With `apply` false it only measures. Example without margins:
// widths 50, 40, 30, all 20 high, gap 6, area 100. The second ends at 96 and fits, the third would
// end at 132 and moves to y = 26, so the result is 46.
int FlowLayout::arrange(const QRect& r, bool apply) const {
  const QRect area = r.marginsRemoved(contentsMargins());
  int x = area.x(), y = area.y(), line = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    // An item wider than the whole area is narrowed to it.
    const QSize hint = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
    // QRect::right() is the last column inside the rectangle, hence the + 1.
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      x = area.x();
      y += line + gap_;
      line = 0;
    }
    // Positions are computed left to right and mirrored here for right-to-left layouts, within `r`
    // so that the margins swap sides too.
    if (apply)
      item->setGeometry(QStyle::visualRect(
          parentWidget() ? parentWidget()->layoutDirection() : QGuiApplication::layoutDirection(),
          r, QRect(QPoint(x, y), hint)));
    x += hint.width() + gap_;
    line = std::max(line, hint.height());
  }
  return y + line - r.y() + contentsMargins().bottom();
}

WrapCheckBox::WrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Layouts call heightForWidth only when the size policy announces it.
  p.setHeightForWidth(true);
  setSizePolicy(p);
}

// The room before the text. Measuring and painting both use it; if they differed, the text would
// wrap in other places than the height was computed for.
int WrapCheckBox::lead() const {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  return style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this) +
         style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, this);
}

QRect WrapCheckBox::text_rect(int width) const {
  // At least 1, so a very narrow box still gives a valid rectangle. The huge height below leaves
  // the number of lines open.
  const int text_w = std::max(1, width - lead() - 2);
  return fontMetrics().boundingRect(QRect(0, 0, text_w, 100000), Qt::TextWordWrap, text());
}

QSize WrapCheckBox::sizeHint() const {
  const QSize one_line = QCheckBox::sizeHint();
  // Asks for one line up to a common form width; beyond it the text wraps.
  const int w = std::min(one_line.width(), 360);
  return {w, heightForWidth(w)};
}

QSize WrapCheckBox::minimumSizeHint() const {
  // The longest word must fit on its line.
  int word = 0;
  for (const QString& part : text().split(' ', Qt::SkipEmptyParts))
    word = std::max(word, fontMetrics().horizontalAdvance(part));
  const int w = std::min(lead() + word + 2, QCheckBox::sizeHint().width());
  // One line high: the layouts ask heightForWidth for the width the box gets. The
  // height at the narrowest width would stand as the form's floor, and its room
  // is then spread over the rows as empty bands.
  return {w, heightForWidth(QCheckBox::sizeHint().width())};
}

int WrapCheckBox::heightForWidth(int width) const {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, this);
  return std::max({indicator, text_rect(width).height(), QCheckBox::sizeHint().height()}) +
         (text_rect(width).height() > fontMetrics().height() ? 4 : 0);
}

void WrapCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  const int ind_w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this);
  const int ind_h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, this);
  const int first_line = fontMetrics().height();
  // A copy, so that only the indicator's rectangle changes.
  QStyleOptionButton ind = opt;
  // Centres the indicator on the first text line, not on the whole box: a line of 18 and an
  // indicator of 14 put it at y = 4. One much taller than the line stays at the top edge.
  ind.rect = QStyle::visualRect(layoutDirection(), rect(),
                                QRect(0, std::max(0, (first_line - ind_h) / 2 + 2), ind_w, ind_h));
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &ind, &p, this);
  const QRect text_area = QStyle::visualRect(layoutDirection(), rect(),
                                             QRect(lead(), 2, width() - lead(), height() - 2));
  style()->drawItemText(
      &p, text_area,
      static_cast<int>(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignTop)) |
          Qt::TextWordWrap,
      palette(), isEnabled(), text(), foregroundRole());
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = text_area.adjusted(-1, -1, 1, 1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}

ElideLabel::ElideLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // Eliding measures the raw characters, so the text must not be read as markup.
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

// Lets a layout squeeze the label down to "…" or the narrow text, whichever is wider, where QLabel
// would ask for its whole text.
QSize ElideLabel::minimumSizeHint() const {
  const QSize s = QLabel::minimumSizeHint();
  const QMargins m = contentsMargins();
  const int least = std::max(fontMetrics().horizontalAdvance(QString::fromUtf8("…")),
                             fontMetrics().horizontalAdvance(narrow_) + 1);
  return {least + m.left() + m.right(), s.height()};
}

void ElideLabel::set_narrow_text(const QString& narrow) {
  if (narrow == narrow_) return;
  narrow_ = narrow;
  // The minimum width depends on the narrow text, so the layout has to ask again.
  updateGeometry();
  update();
}

void ElideLabel::set_tip(const QString& tip) {
  tip_ = tip;
  // A cut text is given whole in the tooltip, with the label's own tip on a new line below; a text
  // that fits shows the own tip alone.
  setToolTip(elided() ? text() + (tip_.isEmpty() ? QString() : "\n" + tip_) : tip_);
}

bool ElideLabel::elided() const {
  return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QString ElideLabel::shown_text() const {
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
  if (narrow_.isEmpty() || shown == text()) return shown;
  // The narrow text steps in only when nothing but the "…" is left: "1…" is still shown as it is.
  // The copy is needed because remove() changes the string it is called on.
  if (QString(shown).remove(QChar(0x2026)).trimmed().isEmpty()) return narrow_;
  return shown;
}

void ElideLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = contentsRect();
  const QString shown = shown_text();
  style()->drawItemText(&p, r,
                        static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
                        palette(), isEnabled(), shown, foregroundRole());
  // The tooltip follows what is shown: the text changes without a resize (a clock).
  const QString want = shown != text() ? text() + (tip_.isEmpty() ? QString() : "\n" + tip_) : tip_;
  // Compared first because this runs at every paint, and setToolTip sends an event at each call.
  if (toolTip() != want) setToolTip(want);
}

void ElideLabel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  // A new width can change whether the text is cut, and with it the tooltip.
  set_tip(tip_);
}

QString form_label(std::string_view key) {
  // A single ampersand in a label with a buddy field marks a shortcut and disappears; doubled, it
  // is shown as one.
  return QString::fromStdString(tr(key)).replace('&', "&&") + ":";
}

QString isolated(const QString& text) {
  if (text.isEmpty()) return text;
  // First strong isolate and pop directional isolate: the text takes its direction from its own
  // first strong letter and does not reorder with its surroundings. Empty text stays empty, so
  // tests for it still work.
  return QChar(0x2068) + text + QChar(0x2069);
}

QString IsolatingDelegate::displayText(const QVariant& value, const QLocale& locale) const {
  // Only the painted text gets the marks; the model's data stays without them.
  return isolated(QStyledItemDelegate::displayText(value, locale));
}

// A view does not own its delegate, so the view is made its parent to have it deleted too.
void isolate_cells(QAbstractItemView* view) { view->setItemDelegate(new IsolatingDelegate(view)); }

QTableView* make_table(const QStringList& headers, int stretch_col) {
  auto* t = new QTableView();
  t->setModel(new KitTableModel(headers, t));
  isolate_cells(t);
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(26);
  t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setAlternatingRowColors(true);
  t->setWordWrap(false);
  t->setSortingEnabled(false);
  auto* h = t->horizontalHeader();
  h->setHighlightSections(false);
  // With a negative stretch_col the last column fills the remaining width; otherwise the chosen
  // column does and the others fit their contents.
  h->setStretchLastSection(stretch_col < 0);
  for (int i = 0; i < headers.size(); ++i)
    h->setSectionResizeMode(
        i, i == stretch_col ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
  return t;
}

namespace {
// Fills the table's model through `fill`, then spans the empty-list line and
// leaves nothing selected.
template <class Fill>
void refill(QTableView* table, bool empty, Fill fill) {
  // The cast is unchecked: the table must carry a KitTableModel, as make_table gives it.
  auto* m = static_cast<KitTableModel*>(table->model());
  // Spans belong to the view, so the one of an earlier empty list has to go, or the first real row
  // would stay merged.
  table->clearSpans();
  fill(*m);
  if (empty && m->columnCount() > 1) table->setSpan(0, 0, 1, m->columnCount());
  table->setCurrentIndex(QModelIndex());
  table->clearSelection();
}
}  // namespace

void fill_table(QTableView* table, std::vector<TableRow> rows, const QString& empty_text) {
  // Taken before the lambda moves the rows away; the same holds for the keys and indexes in the
  // two functions below.
  const bool empty = rows.empty();
  refill(table, empty, [&](KitTableModel& m) { m.set_rows(std::move(rows), empty_text); });
}

void fill_table_lazy(QTableView* table, std::vector<QVariant> keys,
                     std::function<std::vector<TableCell>(std::size_t)> make,
                     const QString& empty_text) {
  const bool empty = keys.empty();
  refill(table, empty,
         [&](KitTableModel& m) { m.set_lazy(std::move(keys), std::move(make), empty_text); });
}

void show_rows(QTableView* table, std::shared_ptr<const std::vector<TableRow>> all,
               std::vector<std::size_t> shown, int number_col, const QString& empty_text) {
  const bool empty = shown.empty();
  refill(table, empty, [&](KitTableModel& m) {
    m.set_view(std::move(all), std::move(shown), number_col, empty_text);
  });
}

int ChoiceModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(choices_.size());
}

QVariant ChoiceModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(choices_.size())) return {};
  const Choice& c = choices_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole || role == Qt::EditRole) return c.text;
  if (role == Qt::UserRole) return c.data;
  return {};
}

// Stores the text under the display and edit roles alike, and the value under UserRole. Other
// roles are refused and signal no change.
bool ChoiceModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= static_cast<int>(choices_.size())) return false;
  Choice& c = choices_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    c.text = value.toString();
  } else if (role == Qt::UserRole) {
    c.data = value;
  } else {
    return false;
  }
  emit dataChanged(index, index, {role});
  return true;
}

bool ChoiceModel::insertRows(int row, int count, const QModelIndex& parent) {
  // A row equal to the count appends. The new choices are blank until setData fills them.
  if (parent.isValid() || row < 0 || row > rowCount() || count <= 0) return false;
  // The last row is inclusive: 3 rows inserted at 2 are announced as 2 to 4.
  beginInsertRows(parent, row, row + count - 1);
  choices_.insert(choices_.begin() + row, static_cast<std::size_t>(count), Choice{});
  endInsertRows();
  return true;
}

bool ChoiceModel::removeRows(int row, int count, const QModelIndex& parent) {
  if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount()) return false;
  beginRemoveRows(parent, row, row + count - 1);
  choices_.erase(choices_.begin() + row, choices_.begin() + row + count);
  endRemoveRows();
  return true;
}

// Goes by the current row, not the selection. After a refill there is none, so the result is
// invalid until a row is chosen.
QVariant selected_data(QTableView* table) {
  QModelIndex cur = table->currentIndex();
  if (!cur.isValid() || cur.row() < 0) return {};
  return table->model()->index(cur.row(), 0).data(ROLE_DATA);
}

// A row out of range gives an invalid index and leaves the selection as it is. Otherwise the row
// becomes current and selected in one step, so selected_data finds it.
void select_row(QTableView* table, int row) {
  const QModelIndex at = table->model()->index(row, 0);
  if (!at.isValid() || !table->selectionModel()) return;
  table->selectionModel()->setCurrentIndex(
      at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Tabs that do not fit are shortened instead of scrolled, so each gets its full name as a tooltip
// unless it has one. Tabs added later need another call.
void keep_tabs_in_sight(QTabWidget* tabs) {
  tabs->setUsesScrollButtons(false);
  tabs->setElideMode(Qt::ElideRight);
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabToolTip(i).isEmpty()) tabs->setTabToolTip(i, tabs->tabText(i).replace("&&", "&"));
}

// Searches all levels below `root` but not `root` itself, and touches only what exists now, so it
// belongs after the widgets and their layouts are built.
void tidy_layouts(QWidget* root) {
  for (auto* g : root->findChildren<QGroupBox*>()) {
    QLayout* l = g->layout();
    if (!l) continue;
    l->setContentsMargins(12, 16, 12, 12);
    // Raises a small spacing to 8 and leaves a larger one alone.
    l->setSpacing(std::max(l->spacing(), 8));
  }
  for (auto* tw : root->findChildren<QTabWidget*>()) {
    keep_tabs_in_sight(tw);
    tw->tabBar()->setExpanding(false);
    tw->tabBar()->setDrawBase(false);
  }
  // A drop-down asks for room by a fixed length, not by its longest choice (a
  // time zone's name): the list that opens still shows every choice whole.
  for (auto* c : root->findChildren<QComboBox*>())
    if (c->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow) {
      // Only boxes still on Qt's default policy are changed; one set on purpose keeps its own.
      c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      // About 140 px of text whatever the font ("X" is wide in some scripts' fonts).
      const int x = std::max(1, c->fontMetrics().horizontalAdvance(QLatin1Char('X')));
      // An "X" of 8 pixels gives 17 characters; one of 30 gives 4, raised to 6. A larger minimum
      // already set wins.
      c->setMinimumContentsLength(std::max({c->minimumContentsLength(), 140 / x, 6}));
    }
  for (auto* f : root->findChildren<QFormLayout*>()) {
    f->setVerticalSpacing(8);
    f->setHorizontalSpacing(12);
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    f->setRowWrapPolicy(QFormLayout::WrapLongRows);
    f->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
}

}  // namespace qv
