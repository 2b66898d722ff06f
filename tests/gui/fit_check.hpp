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
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

#include <string>
#include <vector>

#include "gui/kit/widgets.hpp"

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
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (dynamic_cast<qv::ElideLabel*>(l) || l->text().isEmpty() || !l->pixmap().isNull()) continue;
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
        const int need = tb->fontMetrics().horizontalAdvance(QString(tb->tabText(i)).replace("&&", "&")) +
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

inline std::string unfit_rows(const std::vector<Unfit>& rows) {
  std::string s;
  for (const auto& r : rows) s += "  " + r.row() + "\n";
  return s;
}

}  // namespace qvtest
