#pragma once
// Small pieces the Overview and Connection pages share.
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

namespace qv {

// The interface text of `key` as a QString.
QString qtr(std::string_view key);
inline QString qs(const std::string& s) { return QString::fromStdString(s); }
// Gives `page` its one scroll area and returns the transparent body to lay out.
QWidget* scrolled_body(QWidget* page);

}  // namespace qv
