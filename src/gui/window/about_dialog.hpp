#pragma once
// The About box: name, version, what the program does, the maker's contact rows
// and the rights line.
#include <QLabel>

#include "gui/chrome/dialogs.hpp"

namespace qv {

// The maker's identity as the About box shows it.
inline constexpr const char* APP_DEVELOPER = "The Quelvane team";
inline constexpr const char* APP_EMAIL = "support@quelvane.site";
inline constexpr const char* APP_FACEBOOK = "https://www.facebook.com/quelvane";
inline constexpr const char* APP_WEBSITE = "https://quelvane.site";

// A label with one link that opens outside the program; shows `text`, or the
// address when `text` is empty, both escaped so they read literally.
QLabel* about_link(const QString& url, const QString& text = {});

class AboutDialog : public ThemedDialog {
 public:
  explicit AboutDialog(QWidget* parent);
};

}  // namespace qv
