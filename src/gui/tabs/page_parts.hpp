#pragma once
// Small pieces the Overview and Connection pages share.
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QVariant>
#include <QWidget>
#include <initializer_list>
#include <string>
#include <string_view>

#include "gui/kit/gui_text.hpp"

namespace qv {

// Gives `page` its one scroll area and returns the transparent body to lay out.
QWidget* scrolled_body(QWidget* page);
// A page made of sub-tabs: its scroll area, 8 px margins and the "SubTabs" widget.
QTabWidget* sub_tabs_page(QWidget* page);
// The interface texts of `keys`, in order (table headers).
QStringList headers(std::initializer_list<const char*> keys);
// Makes the first row whose record key is `key` the current one; none: nothing.
void select_row_by_data(QTableView* table, const QVariant& key);

}  // namespace qv
