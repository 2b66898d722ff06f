#pragma once
// Window chrome shared by the main window and every dialog: the themed title bar,
// the frameless dialog frame and the message boxes built on it.
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace qv {

// The window's menu bar: asks for the width its menus take. Qt's own size of a
// right-to-left menu bar measures the flipped item places and comes out short,
// so the last menus would go behind the "»" button though there is room.
class TitleMenuBar : public QMenuBar {
 public:
  using QMenuBar::QMenuBar;
  QSize sizeHint() const override;
};

class TitleBar : public QFrame {
 public:
  // The window variant (34 px: icon, title, menu bar, clock, chip, minimise,
  // maximise, close) or the dialog variant (32 px: icon, title, close).
  TitleBar(QWidget* window, const QString& title, QMenuBar* menubar = nullptr,
           QLabel* chip = nullptr, bool dialog = false);
  void toggle_max();
  void update_max_icon();

  QWidget* window_;
  bool dialog;
  QLabel* title;
  QLabel* clock = nullptr;
  QToolButton* btn_min = nullptr;
  QToolButton* btn_max = nullptr;
  QToolButton* btn_close = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // Gives the clock room for a few characters before the title and the chip get
  // more than their least; the menus keep theirs.
  void fit_clock();
  QToolButton* win_btn(const QString& name, const QIcon& icon, const QString& tip,
                       std::function<void()> slot);
  QString icon_color_;
};

class ThemedDialog : public QDialog {
 public:
  // height 0: as tall as the content needs.
  ThemedDialog(QWidget* parent, const QString& title, int width = 420, int height = 0);
  // One right-aligned row of buttons at the bottom of `body`.
  void button_row(std::initializer_list<QPushButton*> buttons);
  void button_row(const std::vector<QPushButton*>& buttons);

  TitleBar* titlebar;
  QVBoxLayout* body;

 protected:
  void showEvent(QShowEvent* e) override;
};

struct MessageButton {
  QString label_text;
  QVariant value;  // returned when pressed; an invalid value counts as none
  QString kind;
  bool is_default = false;
};

// The one message box: a tone dot, an optional bold title, an optional text and
// the buttons; the pressed button's value, or an invalid value when closed.
QVariant message_dialog(QWidget* parent, const QString& title, const QString& text,
                        const QString& icon_tone, const std::vector<MessageButton>& buttons);
void inform(QWidget* parent, const QString& text, bool error = false);
bool confirm(QWidget* parent, const QString& title, const QString& text, bool danger = false);

}  // namespace qv

namespace qv {

struct InputField {
  QString key, label, initial, placeholder;
};

// A small form of single-line fields with OK and Cancel; checks nothing itself.
class InputDialog : public ThemedDialog {
 public:
  InputDialog(QWidget* parent, const QString& title, const std::vector<InputField>& fields,
              const QString& ok_text);
  // Each field's text, blanks trimmed, in field order.
  std::vector<std::pair<QString, QString>> values() const;
  QString value(const QString& key) const;

  std::vector<std::pair<QString, QLineEdit*>> edits;
  // Asked when OK is pressed; false keeps the dialog open with what was typed.
  std::function<bool()> check;
};

// A free-text message to one customer; Enter starts a new line.
class MessageDialog : public ThemedDialog {
 public:
  MessageDialog(QWidget* parent, const QString& who);
  QString message() const;

  QPlainTextEdit* text;
};

}  // namespace qv

#include <QEvent>

namespace qv {

// Resizing a frameless window by its edges: a resize cursor while the mouse rests
// in the band along the edges, and a left press there handed to the platform.
class EdgeResizer {
 public:
  static constexpr int MARGIN = 6;
  explicit EdgeResizer(QWidget* window) : window_(window) {}
  // The edges under a global point, or nothing (also while maximised or full screen).
  std::optional<Qt::Edges> edges_at(const QPoint& gpos) const;
  static Qt::CursorShape cursor_for(Qt::Edges edges);
  // True when a system resize started: the caller then consumes the event.
  bool handle(QObject* obj, QEvent* event);
  void poll_cursor();
  void release();
  bool cursor_set() const { return cursor_set_; }

 private:
  QWidget* window_;
  bool cursor_set_ = false;
};

}  // namespace qv
