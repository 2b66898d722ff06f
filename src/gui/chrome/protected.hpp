#pragma once
// Panels that stay blurred and covered until the Master Admin reveals them; one
// flag for every panel of every window, cleared when the window locks.
#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <string_view>
#include <vector>

namespace qv {

// What the chrome needs of the main window; the main window implements it.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // An error shows as a modal box; otherwise a status-bar note.
  virtual void notify(const QString& text, bool error = false) = 0;
  // Replaces this window by a newly built one (the controller's rebuild) and shows
  // `note` (when not empty) in the new window's status bar. Called from the event
  // loop, never from inside a handler of this window.
  virtual void rebuild_window(const QString& note) = 0;
  // Locking shows the lock screen and readies it (a lock without any staff user
  // unlocks instead); unlocking shows the pages again. The start screens call it.
  virtual void set_locked(bool /*locked*/) {}
  // Shows and enables the pages by the signed-in user's levels.
  virtual void apply_access() {}
};
// The host of a widget's window: the window itself when it is a host, else nothing.
WindowHost* host_of(QWidget* w);

class Protected : public QWidget {
 public:
  // `hint_key` names what the cover hides.
  explicit Protected(QWidget* content, const char* hint_key = "hint_protected");
  // As wide as the cover's texts need, when the content alone is narrower.
  QSize minimumSizeHint() const override;
  void apply();
  void unlock();
  static void set_all(bool on);
  static bool revealed() { return revealed_; }
  // The live panels, oldest first (destroyed ones are dropped by set_all).
  static std::vector<QPointer<Protected>>& all();

  QWidget* content;
  QFrame* cover;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  static inline bool revealed_ = false;
  std::vector<QPointer<QAbstractButton>> held_;
  QLabel* note_ = nullptr;
};

// Asks for the Master Admin's name and password and checks them; the password
// is checked exactly as typed and never kept.
bool reveal_protected(QWidget* parent);
// True for the Master Admin; otherwise the refusal is shown and false.
bool master_only(QWidget* win);
// True when the signed-in user has at least `need` in `area`; otherwise
// `refusal` is shown as an error (through the window when it is a host) and false.
bool level_or_refuse(QWidget* win, std::string_view area, int need, const QString& refusal);
// The check before a change: level 2 in `area`, else m_no_permission.
bool may_change(QWidget* win, std::string_view area);

}  // namespace qv
