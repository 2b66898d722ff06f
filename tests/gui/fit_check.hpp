#pragma once
// Does every text fit its widget? Walks the labels, buttons, check boxes, group
// titles, table headers, tab bars and menu bars shown under a widget and
// measures each text with the widget's own font against the room it has. A text
// may be cut only where cutting is meant (an ElideLabel, a tab bar that elides).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "gui/kit/widgets.hpp"
#include "gui/tabs/nav_tabs.hpp"

namespace qvtest {

struct Unfit {
  QString widget;  // class and object name, with the nearest named parent
  QString text;
  int need = 0;
  int room = 0;
  std::string row() const {
    return (widget + "  \"" + text.left(60) + "\"  needs " + QString::number(need) + " px, has " +
            QString::number(room))
        .toStdString();
  }
};

inline QString widget_name(const QWidget* w) {
  QString name = w->metaObject()->className();
  if (!w->objectName().isEmpty()) name += "#" + w->objectName();
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (!p->objectName().isEmpty() && !p->objectName().startsWith("qt_")) {
      name += " in " + QString(p->metaObject()->className()) + "#" + p->objectName();
      break;
    }
  return name;
}

// Shown on screen: visible up to the window and not of zero size.
inline bool on_screen(const QWidget* w) {
  return w->isVisible() && w->width() > 0 && w->height() > 0;
}

inline std::vector<Unfit> unfit_texts(QWidget* root) {
  std::vector<Unfit> out;
  auto add = [&](const QWidget* w, const QString& text, int need, int room) {
    if (need > room) out.push_back({widget_name(w), text, need, room});
  };
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.prepend(root);
  for (QWidget* w : all) {
    if (!on_screen(w)) continue;
    if (auto* el = dynamic_cast<qv::ElideLabel*>(w)) {
      // Cut where cutting is meant, but then with the whole text as its tooltip.
      if (!el->text().isEmpty() && el->elided() && !el->toolTip().startsWith(el->text()))
        add(el, el->text() + " (cut, no tooltip)", 1, 0);
      continue;
    }
    if (auto* lw = qobject_cast<QListWidget*>(w)) {
      // A list of choices (the pages of Settings, the topics): the view cuts a
      // long entry with "…" and shows no tooltip, so each entry must fit.
      const int room = lw->viewport()->width();
      if (lw->horizontalScrollBar()->isVisible()) add(lw, "list scrolls sideways", 1, 0);
      for (int i = 0; i < lw->count(); ++i) {
        const QListWidgetItem* it = lw->item(i);
        if (it->isHidden() || it->text().isEmpty()) continue;
        const int icon = it->icon().isNull() ? 0 : lw->iconSize().width() + 8;
        if (lw->wordWrap()) {
          // Wrapped: the entry's lines fit the height its row has, no word
          // wider than the row.
          const QRect row = lw->visualItemRect(it);
          const QRect need = lw->fontMetrics().boundingRect(QRect(0, 0, room - icon - 8, 1 << 20),
                                                            Qt::TextWordWrap, it->text());
          add(lw, it->text(), need.width() + icon + 8, room);
          add(lw, it->text() + " (lines)", need.height(), row.height() + 1);
          continue;
        }
        add(lw, it->text(), lw->fontMetrics().horizontalAdvance(it->text()) + icon + 8, room);
      }
      continue;
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->text().isEmpty() || !l->pixmap().isNull()) continue;
      const QRect cr = l->contentsRect();
      const int indent = l->indent() > 0 ? l->indent() : 0;
      const int room = cr.width() - 2 * l->margin() - indent;
      if (l->wordWrap()) {
        // A wrapped text fits when its lines are as tall as the label allows
        // and no single word is wider than the label.
        const int h = l->heightForWidth(l->width());
        add(l, l->text(), h, l->height() + 1);
        continue;
      }
      QString plain = l->text();
      // A label with a buddy shows "&&" as "&" and takes a lone "&" as a marker.
      if (l->buddy()) plain = plain.replace("&&", QChar(1)).remove('&').replace(QChar(1), "&");
      if (l->textFormat() == Qt::RichText ||
          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(plain))) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(plain);
        plain = doc.toPlainText();
        add(l, plain, static_cast<int>(doc.idealWidth()), room + 1);
        continue;
      }
      for (const QString& line : plain.split('\n'))
        add(l, line, l->fontMetrics().horizontalAdvance(line), room + 1);
      continue;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      if (b->text().isEmpty()) continue;
      // The style's own size for the text and icon, against the button's width.
      add(b, b->text(), b->sizeHint().width(), b->width() + 1);
      continue;
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
      if (g->title().isEmpty()) continue;
      add(g, g->title(), g->fontMetrics().horizontalAdvance(g->title()) + 16, g->width());
      continue;
    }
    if (auto* h = qobject_cast<QHeaderView*>(w)) {
      auto* m = h->model();
      if (!m) continue;
      const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
      for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i)) continue;
        const QString t = m->headerData(i, h->orientation(), Qt::DisplayRole).toString();
        if (t.isEmpty()) continue;
        add(h, t, h->fontMetrics().horizontalAdvance(t) + 2 * margin, h->sectionSize(i) + 1);
      }
      continue;
    }
    if (auto* tb = qobject_cast<QTabBar*>(w)) {
      // Scroll arrows mean tabs are out of sight.
      for (auto* arrow : tb->findChildren<QToolButton*>())
        if (arrow->isVisible()) add(tb, "scroll arrows", 1, 0);
      // A cut tab label is meant only with its whole text as tooltip; no tab
      // reaches past the window's edge.
      const QRect in_window(QPoint(0, 0), tb->window()->size());
      for (int i = 0; i < tb->count(); ++i) {
        if (!tb->isTabVisible(i)) continue;
        const QRect r(tb->mapTo(tb->window(), tb->tabRect(i).topLeft()), tb->tabRect(i).size());
        if (!in_window.contains(r)) add(tb, tb->tabText(i) + " (past the window's edge)", 1, 0);
        const int need =
            tb->fontMetrics().horizontalAdvance(QString(tb->tabText(i)).replace("&&", "&")) +
            (tb->tabIcon(i).isNull() ? 0 : tb->iconSize().width() + 4) + 16;
        const bool cut = tb->elideMode() == Qt::ElideNone || need > tb->tabRect(i).width();
        if (cut && need > tb->tabRect(i).width() && tb->tabToolTip(i).isEmpty())
          add(tb, tb->tabText(i) + " (cut, no tooltip)", need, tb->tabRect(i).width());
      }
      continue;
    }
    if (auto* mb = qobject_cast<QMenuBar*>(w)) {
      // The "»" button holds the menus that found no room.
      for (auto* ext : mb->findChildren<QToolButton*>())
        if (ext->isVisible()) add(mb, "menus behind the extension button", 1, 0);
      continue;
    }
    if (auto* sa = qobject_cast<QScrollArea*>(w)) {
      // A body wider than its view is cut or scrolled sideways.
      if (sa->widget() && sa->widget()->isVisible())
        add(sa, "body wider than its view", sa->widget()->width(), sa->viewport()->width() + 1);
      continue;
    }
  }
  return out;
}

// One place where a user picks a page: a tab widget or a side list of pages.
struct PageSwitch {
  QTabWidget* tabs = nullptr;
  qv::NavTabs* nav = nullptr;
  QWidget* widget() const { return tabs ? static_cast<QWidget*>(tabs) : nav; }
  int count() const { return tabs ? tabs->count() : nav->count(); }
  bool shown(int i) const { return tabs ? tabs->isTabVisible(i) : !nav->list->item(i)->isHidden(); }
  QString label(int i) const {
    return tabs ? tabs->tabText(i).replace("&&", "&") : nav->list->item(i)->text();
  }
  QWidget* page(int i) const { return tabs ? tabs->widget(i) : nav->stack->widget(i); }
  int current() const { return tabs ? tabs->currentIndex() : nav->currentIndex(); }
  void go(int i) const { tabs ? tabs->setCurrentIndex(i) : nav->setCurrentIndex(i); }
};

// The page switches shown under `scope` that no other switch under it holds.
inline std::vector<PageSwitch> outer_switches(QWidget* scope) {
  std::vector<PageSwitch> all;
  for (QWidget* w : scope->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    if (auto* t = qobject_cast<QTabWidget*>(w))
      all.push_back({t, nullptr});
    else if (auto* n = dynamic_cast<qv::NavTabs*>(w))
      all.push_back({nullptr, n});
  }
  std::vector<PageSwitch> out;
  for (const auto& s : all) {
    bool inner = false;
    for (const auto& o : all)
      if (o.widget() != s.widget() && o.widget()->isAncestorOf(s.widget())) inner = true;
    if (!inner) out.push_back(s);
  }
  return out;
}

// Brings up every page a user can reach under `scope`, inner tabs and side lists
// included, and calls `visit` with the path of labels to it ("Members › History").
// Each switch is put back on its page after.
inline void for_each_page(QWidget* scope, const std::function<void(const QString& path)>& visit,
                          const std::function<void()>& settle, const QString& path = {}) {
  const auto switches = outer_switches(scope);
  if (switches.empty()) {
    visit(path);
    return;
  }
  for (const auto& s : switches) {
    const int was = s.current();
    for (int i = 0; i < s.count(); ++i) {
      if (!s.shown(i)) continue;
      s.go(i);
      settle();
      for_each_page(s.page(i), visit, settle,
                    path.isEmpty() ? s.label(i) : path + " › " + s.label(i));
    }
    s.go(was);
    settle();
  }
}

inline std::string unfit_rows(const std::vector<Unfit>& rows) {
  std::string s;
  for (const auto& r : rows) s += "  " + r.row() + "\n";
  return s;
}

}  // namespace qvtest
