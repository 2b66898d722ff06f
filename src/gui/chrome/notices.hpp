#pragma once
// Notices from the seller: one card per notice, the pop-up for one unseen notice
// and the list of all of them; and the page helpers every page shares.
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <functional>
#include <string>

#include "base/json.hpp"
#include "gui/chrome/dialogs.hpp"
#include "text/strings.hpp"

namespace qv {

// Notice level -> tone; any other level is "info".
QString notice_tone(const std::string& level);
// A card for one notice; every text shown literally.
QFrame* notice_widget(const Json& n);

class NoticeDialog : public ThemedDialog {
 public:
  NoticeDialog(QWidget* parent, const Json& n);
};

// Where the list reads the current notices of a side ("software"); the notices
// feed installs it. Without one the list is empty.
void set_notices_source(std::function<Json(const std::string& side)> source);

class NoticesDialog : public ThemedDialog {
 public:
  explicit NoticesDialog(QWidget* parent);
};

// "Example: " and the key's text, as an example line under a field.
QLabel* example(std::string_view key, std::initializer_list<TrArg> values = {});
QScrollArea* page_scroll(QWidget* widget);
// The signed-in user's password again before a destructive action (exactly as
// typed); with nobody signed in, a danger question instead.
bool ask_password(QWidget* parent, const QString& reason);

}  // namespace qv
