// Every text of the window fits its place: each page, the start screens and the
// dialogs at the smallest window, the first window and 1366 x 768, in English
// and in Urdu (right to left, a taller script). A failing row names the widget
// and its text.
#include <gtest/gtest.h>

#include <QFormLayout>
#include <QGlyphRun>
#include <QMenu>
#include <QMenuBar>
#include <QRawFont>
#include <QSet>
#include <QSplitter>
#include <QTabBar>
#include <QTextLayout>
#include <QToolButton>
#include <chrono>
#include <climits>

#include "gui/chrome/emoji_dialog.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/topic_dialog.hpp"
#include "gui/fit_check.hpp"
#include "gui/tabs/rules_tab.hpp"
#include "gui/tabs/send_all_dialog.hpp"
#include "gui/tabs/staff_dialogs.hpp"
#include "gui/tabs_fixture.hpp"
#include "gui/window/about_dialog.hpp"
#include "gui/window/lock_screen.hpp"
#include "gui/window/setup_screen.hpp"
#include "rules/topics.hpp"

namespace {

using qv::Json;

class FitTest : public qvtest::WindowTest {
 protected:
  // A window in `lang` with the Master Admin signed in.
  qv::MainWindow* window_in(const std::string& lang) {
    qv::set_current_lang(lang);
    if (!vault->has_users()) users();
    // A chosen topic: the window's own topic prompt (a modal dialog, due a moment
    // after a tick) never opens in the middle of the walk and holds it forever.
    qv::DB().tx([](Json& d) { d["settings"]["business_topic"] = "own"; });
    if (ctrl && ctrl->window) close_window();
    open();
    sign_in("boss");
    return win();
  }
  static void settle(QWidget* w) {
    for (int i = 0; i < 3; ++i) {
      QApplication::sendPostedEvents();
      QApplication::processEvents();
    }
    (void)w;
  }
};

const QSize SIZES[] = {
    {qv::MainWindow::MIN_WIDTH, qv::MainWindow::MIN_HEIGHT}, {780, 500}, {1366, 768}};

// At the first window's 780 x 500 the title bar's menus all have room; the clock
// gives way, cut with "…" after a few characters of the time and whole in its
// tooltip. At the smallest window nothing of the bar is pushed past its edge,
// and going back and forth between sizes leaves the menus as wide as they were.
TEST_F(FitTest, FirstWindowTitleBarShowsEveryMenuAndCutsOnlyTheClock) {
  for (const char* lang : {"en", "ur"}) {
    SCOPED_TRACE(lang);
    qv::MainWindow* w = window_in(lang);
    w->resize(780, 500);
    w->tick();
    settle(w);
    for (auto* ext : window_parts(w).menubar->findChildren<QToolButton*>())
      EXPECT_FALSE(ext->isVisible()) << "menus behind the extension button";
    EXPECT_GE(window_parts(w).menubar->width(), window_parts(w).menubar->sizeHint().width());
    const int menus = window_parts(w).menubar->width();
    auto* clock = dynamic_cast<qv::ElideLabel*>(window_parts(w).titlebar->clock);
    ASSERT_NE(clock, nullptr);
    ASSERT_FALSE(clock->text().isEmpty());
    const QString shown = clock->fontMetrics().elidedText(clock->text(), Qt::ElideRight,
                                                          clock->contentsRect().width());
    // "🕒 " and at least six characters of the day and date before the "…" (the
    // time's isolate marks draw nothing).
    QString drawn = shown;
    drawn.remove(QChar(0x2066)).remove(QChar(0x2069));
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_GE(shown.size(), 3 + 6 + 1)
        << "the clock shows \"" << shown.toStdString() << "\" in " << clock->width() << " px";
    w->grab();  // paints: the tooltip follows what is shown
    EXPECT_TRUE(clock->elided());
    EXPECT_TRUE(clock->toolTip().startsWith(clock->text())) << clock->toolTip().toStdString();
    clock->setText(clock->text() + "  (UTC+05:00) a long zone name");
    w->grab();
    EXPECT_TRUE(clock->toolTip().startsWith(clock->text())) << clock->toolTip().toStdString();
    EXPECT_FALSE(clock->geometry().intersects(window_parts(w).titlebar->btn_min->geometry()));
    EXPECT_FALSE(clock->geometry().intersects(window_parts(w).menubar->geometry()));

    for (QSize size : {QSize(qv::MainWindow::MIN_WIDTH, qv::MainWindow::MIN_HEIGHT),
                       QSize(1366, 768), QSize(780, 500)}) {
      w->resize(size);
      settle(w);
      const QRect bar(QPoint(0, 0), window_parts(w).titlebar->size());
      for (QWidget* part :
           window_parts(w).titlebar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (part->isVisible()) {
          EXPECT_TRUE(bar.contains(part->geometry()))
              << size.width() << " px: " << part->metaObject()->className()
              << " past the bar's edge";
        }
      }
      for (auto* ext : window_parts(w).menubar->findChildren<QToolButton*>())
        EXPECT_FALSE(ext->isVisible()) << size.width() << " px: menus behind the extension button";
    }
    EXPECT_EQ(window_parts(w).menubar->width(), menus)
        << "the menus' width drifts with the window's";
  }
}

// The title bar's state chip always shows something of the state: cut with "…"
// where there is room, else the coloured dot alone, never an empty pill.
TEST_F(FitTest, TitleBarChipIsNeverEmpty) {
  for (const char* lang : {"en", "ur"}) {
    SCOPED_TRACE(lang);
    qv::MainWindow* w = window_in(lang);
    auto* chip = dynamic_cast<qv::ElideLabel*>(window_parts(w).chip);
    ASSERT_NE(chip, nullptr);
    for (QSize size : {QSize(qv::MainWindow::MIN_WIDTH, qv::MainWindow::MIN_HEIGHT),
                       QSize(780, 500), QSize(1366, 768)}) {
      w->resize(size);
      w->tick();
      settle(w);
      w->grab();
      ASSERT_FALSE(chip->text().isEmpty());
      const QString shown = chip->shown_text();
      const QString seen = QString(shown).remove(QChar(0x2026)).trimmed();
      EXPECT_FALSE(seen.isEmpty())
          << size.width() << " px: the chip shows \"" << shown.toStdString() << "\" in "
          << chip->contentsRect().width() << " px";
      EXPECT_LE(chip->fontMetrics().horizontalAdvance(shown), chip->contentsRect().width())
          << size.width() << " px: " << shown.toStdString();
      EXPECT_TRUE(chip->isVisible());
    }
  }
}

// From 1100 px all eleven tabs are in sight without scroll arrows; a cut label
// has its whole text as tooltip.
TEST_F(FitTest, AllTabsShowFrom1100PixelsWithoutScrollArrows) {
  for (const char* lang : {"en", "ur"}) {
    SCOPED_TRACE(lang);
    qv::MainWindow* w = window_in(lang);
    for (int width : {1100, 1366}) {
      w->resize(width, 700);
      settle(w);
      QTabWidget* tabs = window_parts(w).tabs;
      QTabBar* bar = tabs->tabBar();
      for (auto* arrow : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(arrow->isVisible()) << width;
      for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i)) continue;
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << width << " tab " << i;
        EXPECT_EQ(tabs->tabToolTip(i), tabs->tabText(i).replace("&&", "&"));
      }
    }
  }
}

// The families a laid-out `word` is drawn from in `font`: more than one means a
// fallback font inside the word, which breaks the joining of its letters.
QSet<QString> families_drawing(const QString& word, const QFont& font) {
  QTextLayout layout(word, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QSet<QString> out;
  for (const QGlyphRun& run : layout.glyphRuns()) out.insert(run.rawFont().familyName());
  return out;
}

// Each script's words come from one font of the window's: the Urdu word with
// its heh goal (U+06C1), an Arabic and a Hindi word, in their own languages.
TEST_F(FitTest, EachScriptsWordsAreDrawnFromOneFont) {
  struct Sample {
    const char* lang;
    const char16_t* word;
  };
  const Sample samples[] = {{"ur", u"\u0646\u06C1\u06CC\u06BA"},  // nahin
                            {"ur", u"\u06C1\u0679\u0627\u0626\u06CC\u06BA"},
                            {"ar", u"\u0627\u0644\u0628\u0648\u062A"},
                            {"hi", u"\u092B\u093C\u093E\u0907\u0932"}};
  for (const Sample& s : samples) {
    const QString word = QString::fromUtf16(s.word);
    SCOPED_TRACE(std::string(s.lang) + " " + word.toStdString());
    qv::MainWindow* w = window_in(s.lang);
    for (QWidget* part : {static_cast<QWidget*>(window_parts(w).menubar),
                          static_cast<QWidget*>(window_parts(w).sb_state)}) {
      const QSet<QString> fams = families_drawing(word, part->font());
      EXPECT_EQ(fams.size(), 1) << part->font().family().toStdString() << " draws it from "
                                << QStringList(fams.values()).join(", ").toStdString();
    }
  }
}

// In Urdu and Arabic no menu entry marks a letter for Alt: the underline would
// cut a joined word in two. English keeps its marks.
TEST_F(FitTest, RightToLeftMenusCarryNoMnemonics) {
  for (const char* lang : {"ur", "ar", "en"}) {
    SCOPED_TRACE(lang);
    qv::MainWindow* w = window_in(lang);
    int marked = 0;
    for (QAction* a : window_parts(w).menubar->actions()) {
      const QString t = QString(a->text()).replace("&&", "");
      if (t.contains('&')) ++marked;
      for (QAction* e : a->menu() ? a->menu()->actions() : QList<QAction*>{})
        if (QString(e->text()).replace("&&", "").contains('&')) ++marked;
    }
    if (std::string(lang) == "en")
      EXPECT_GT(marked, 0);
    else
      EXPECT_EQ(marked, 0);
  }
}

// The rule form packs its rows: between one shown row's last line and the next
// row there is only the form's spacing, at any size and in both languages (a
// wrapping tick box once took the height of its narrowest shape and left a
// band of empty space under its text).
TEST_F(FitTest, RuleFormHasNoEmptyBandsBetweenItsRows) {
  std::string report;
  for (const char* lang : {"en", "ur"}) {
    qv::MainWindow* w = window_in(lang);
    window_parts(w).tabs->setCurrentIndex(4);
    auto* page = dynamic_cast<qv::RulesTab*>(window_parts(w).pages[4]);
    ASSERT_NE(page, nullptr);
    for (QSize size :
         {QSize(1366, 768), QSize(qv::MainWindow::MIN_WIDTH, qv::MainWindow::MIN_HEIGHT),
          QSize(780, 500)}) {
      w->resize(size);
      settle(w);
      QFormLayout* form = page->form;
      // Each shown row's top and the bottom of what it draws.
      std::vector<std::pair<int, int>> rows;
      for (int r = 0; r < form->rowCount(); ++r) {
        if (!form->isRowVisible(r)) continue;
        int top = INT_MAX, bottom = INT_MIN;
        for (auto role :
             {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
          QLayoutItem* item = form->itemAt(r, role);
          if (!item || item->isEmpty()) continue;
          if (auto* l = qobject_cast<QLabel*>(item->widget()); l && l->text().isEmpty()) continue;
          const QRect g = item->geometry();
          if (g.height() <= 0) continue;
          int drawn = g.bottom();
          if (QWidget* wd = item->widget(); wd && wd->hasHeightForWidth())
            drawn = std::min(drawn, g.top() + wd->heightForWidth(g.width()) - 1);
          top = std::min(top, g.top());
          bottom = std::max(bottom, drawn);
        }
        if (top != INT_MAX) rows.emplace_back(top, bottom);
      }
      ASSERT_GT(rows.size(), 10u);
      const int spacing = std::max(0, form->verticalSpacing());
      for (std::size_t i = 1; i < rows.size(); ++i) {
        const int gap = rows[i].first - rows[i - 1].second - 1;
        if (gap > spacing + 12)
          report += std::string(lang) + " " + std::to_string(size.width()) + "x" +
                    std::to_string(size.height()) + ": " + std::to_string(gap) +
                    " px empty above row at y " + std::to_string(rows[i].first) + "\n";
      }
    }
  }
  EXPECT_TRUE(report.empty()) << report;
}

// The status bar's fields get the room their texts need, also when the texts
// arrived while the bar was hidden behind the lock screen.
TEST_F(FitTest, StatusBarFieldsSizeToTheirTexts) {
  qv::MainWindow* w = window_in("en");
  w->resize(780, 500);
  w->lock_now();
  settle(w);
  sign_in("boss");
  w->tick();
  settle(w);
  const qv::MainWindowProbe parts = window_parts(w);
  ASSERT_TRUE(parts.status_bar->isVisible());
  for (QLabel* l : {parts.sb_state, parts.sb_user, parts.sb_members, parts.sb_rules}) {
    if (l->text().isEmpty()) continue;
    EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
  }
}

// The first frame after signing in at the lock screen: the status bar was out of
// sight until then, and its fields must not keep the widths they had there.
TEST_F(FitTest, StatusBarFieldsFitOnTheFirstFrameAfterSigningIn) {
  users();
  for (const char* lang : {"en", "ur"}) {
    SCOPED_TRACE(lang);
    qv::set_current_lang(lang);
    close_window();
    qv::CURRENT_USER().clear();
    ctrl = std::make_unique<qv::AppController>(qApp);
    ctrl->locked = true;
    qv::MainWindow* w = ctrl->show_window();
    const qv::MainWindowProbe parts = window_parts(w);
    ASSERT_TRUE(parts.locked);
    w->resize(780, 500);
    w->grab();  // the lock screen is painted
    parts.lock_screen->user->setText("boss");
    parts.lock_screen->pw->setText("secret1");
    parts.lock_screen->unlock();
    ASSERT_FALSE(parts.locked);
    QApplication::processEvents();  // one turn of the loop, as before the next paint
    w->grab();                      // what the owner sees first
    ASSERT_TRUE(parts.status_bar->isVisible());
    for (QLabel* l : {parts.sb_state, parts.sb_user, parts.sb_members, parts.sb_rules}) {
      if (l->text().isEmpty()) continue;
      EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text()))
          << "\"" << l->text().toStdString() << "\" is cut";
    }
  }
}

// Every page a user can reach: each tab, each of its inner tabs and each entry
// of a side list of pages.
TEST_F(FitTest, EveryPageFitsAtEachSizeInEnglishAndUrdu) {
  std::string report;
  int pages = 0;
  for (const char* lang : {"en", "ur"}) {
    qv::MainWindow* w = window_in(lang);
    qv::Protected::set_all(true);
    for (QSize size : SIZES) {
      w->resize(size);
      settle(w);
      const std::string where = std::string(lang) + " " + std::to_string(size.width()) + "x" +
                                std::to_string(size.height());
      qvtest::for_each_page(
          window_parts(w).tab_page,
          [&](const QString& path) {
            ++pages;
            auto rows = qvtest::unfit_texts(w);
            // A background check may have set a text in the last turn (the MySQL
            // finder's): its layout follows at the next, before anything is seen.
            // On a loaded machine the check's answer may come seconds later.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!rows.empty() && std::chrono::steady_clock::now() < until) {
              QApplication::processEvents(QEventLoop::AllEvents, 25);
              settle(w);
              rows = qvtest::unfit_texts(w);
            }
            if (!rows.empty())
              report += where + " " + path.toStdString() + ":\n" + qvtest::unfit_rows(rows);
          },
          [&] { settle(w); });
    }
    qv::Protected::set_all(false);
  }
  // Eleven tabs, the inner tabs of Members, Broadcast and Logs and the pages of
  // Settings, in each size and language.
  EXPECT_GT(pages, 2 * 3 * 30);
  EXPECT_TRUE(report.empty()) << report;
}

// The first-run screen and the lock screen, at each size and in both languages.
TEST_F(FitTest, StartScreensFitAtEachSize) {
  std::string report;
  auto check = [&](qv::MainWindow* w, const std::string& what) {
    for (QSize size : SIZES) {
      w->resize(size);
      settle(w);
      const auto rows = qvtest::unfit_texts(w);
      if (!rows.empty())
        report += what + " " + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                  ":\n" + qvtest::unfit_rows(rows);
    }
  };
  for (const char* lang : {"en", "ur"}) {
    qv::set_current_lang(lang);
    if (ctrl && ctrl->window) close_window();
    open();
    win()->tick();
    ASSERT_EQ(window_parts(win()).body_stack->currentWidget(), window_parts(win()).setup_screen);
    check(win(), std::string(lang) + " first-run screen");
  }
  users();
  for (const char* lang : {"en", "ur"}) {
    qv::set_current_lang(lang);
    close_window();
    open();
    ASSERT_TRUE(window_parts(win()).locked);
    check(win(), std::string(lang) + " lock screen");
  }
  EXPECT_TRUE(report.empty()) << report;
}

// The dialogs at their own sizes, in both languages.
TEST_F(FitTest, DialogsFitInEnglishAndUrdu) {
  qv::init_topics();
  std::string report;
  for (const char* lang : {"en", "ur"}) {
    qv::MainWindow* w = window_in(lang);
    struct Made {
      const char* name;
      std::function<QDialog*()> make;
    };
    const Made dialogs[] = {
        {"new user", [&] { return new qv::UserDialog(w); }},
        {"Master Admin", [&] { return new qv::UserDialog(w, *vault->get("boss")); }},
        {"WhatsApp admin", [&] { return new qv::WaAdminDialog(w); }},
        {"topic", [&] { return new qv::TopicDialog(w, true); }},
        {"about", [&] { return new qv::AboutDialog(w); }},
        {"notices", [&] { return new qv::NoticesDialog(w); }},
        {"emoji", [&] { return new qv::EmojiDialog(w); }},
        {"send to all", [&] { return new qv::SendAllDialog(w); }},
    };
    for (const auto& d : dialogs) {
      QDialog* dlg = d.make();
      dlg->setModal(false);
      dlg->show();
      settle(dlg);
      const auto rows = qvtest::unfit_texts(dlg);
      if (!rows.empty())
        report += std::string(lang) + " " + d.name + ":\n" + qvtest::unfit_rows(rows);
      dlg->close();
      delete dlg;
    }
  }
  EXPECT_TRUE(report.empty()) << report;
}

}  // namespace

#include "gui/chrome/dialogs.hpp"
#include "gui/tabs/accounts_group.hpp"
#include "gui/tabs/admin_tab.hpp"
#include "gui/tabs/connection_tab.hpp"
#include "gui/tabs/members_tab.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/tabs/records_tab.hpp"
#include "gui/tabs/rules_tab.hpp"
#include "services/wa_admin_service.hpp"

namespace {

using qv::qtr;

// Every dialog the window opens, opened the way the window opens it: each
// opener's dialog is measured as it is on screen, then closed.
class DialogFit : public qvtest::TabsFixture {
 protected:
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  }
  template <class T>
  T* page(int i) {
    return dynamic_cast<T*>(window_parts(win()).pages[static_cast<std::size_t>(i)]);
  }
  // Chooses the row of `key` on its page, shown as a user has it.
  void pick(QTableView* t, const QString& key) {
    QTabWidget* tabs = window_parts(win()).tabs;
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->isAncestorOf(t)) tabs->setCurrentIndex(i);
    settle();
    for (int r = 0; r < t->model()->rowCount(); ++r)
      if (t->model()->index(r, 0).data(qv::ROLE_DATA).toString() == key) {
        // As a click on the row does.
        t->selectionModel()->setCurrentIndex(
            t->model()->index(r, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
      }
    ADD_FAILURE() << "no row " << key.toStdString();
  }
  void seed() {
    acc().db().tx([](Json& d) {
      d["registered_users"] = Json::array(
          {{{"jid", "923001112222@s.whatsapp.net"}, {"name", "Customer 1"}, {"credits", 5}}});
      d["complaints"] = Json::array({{{"id", "C-0001"},
                                      {"jid", "923001112222@s.whatsapp.net"},
                                      {"name", "Customer 1"},
                                      {"phone", "923001112222"},
                                      {"channel", "whatsapp"},
                                      {"text", "late"},
                                      {"audio", ""},
                                      {"note", ""},
                                      {"status", "new"},
                                      {"created", "01/02/2026 10:00:00 AM"}}});
    });
    ASSERT_TRUE(qv::svc_wa_admin_save("923001112222@s.whatsapp.net", "employee", Json()).ok);
  }
  // Opens the dialog of `open`, measures it and closes it; a row per text that
  // does not fit, or one saying that no dialog opened.
  std::string measure(const std::string& name, const std::function<void()>& open) {
    std::string out;
    bool opened = false;
    QTimer* waiting = qvtest::ModalDriver::arm([&](QWidget* dlg) {
      opened = true;
      settle();
      const auto rows = qvtest::unfit_texts(dlg);
      if (!rows.empty()) out += name + ":\n" + qvtest::unfit_rows(rows);
      if (auto* d = qobject_cast<QDialog*>(dlg)) d->reject();
    });
    open();
    settle();
    if (!opened) {
      delete waiting;
      out += name + ": no dialog opened\n";
    }
    return out;
  }
};

TEST_F(DialogFit, EveryDialogTheWindowOpensFitsInEnglishAndUrdu) {
  seed();
  const QString member = "923001112222@s.whatsapp.net";
  struct Opener {
    const char* name;
    std::function<void()> open;
  };
  const std::vector<Opener> openers = {
      {"about", [&] { win()->about(); }},
      {"notices",
       [&] {  // what Help's entry runs
         qv::NoticesDialog dlg(win());
         dlg.exec();
       }},
      {"topic", [&] { qv::choose_topic(win(), false); }},
      {"message box", [&] { qv::inform(win(), qtr("q_quit_text"), true); }},
      {"question", [&] { qv::confirm(win(), qtr("q_quit_title"), qtr("q_quit_text"), true); }},
      {"reveal protected", [&] { qv::reveal_protected(win()); }},
      {"password", [&] { qv::ask_password(win(), qtr("q_clear_spam")); }},
      {"add number", [&] { page<qv::ConnectionTab>(1)->accounts->add(); }},
      {"rename number",
       [&] {
         auto* g = page<qv::ConnectionTab>(1)->accounts;
         g->table->selectRow(0);
         g->rename();
       }},
      {"send to all", [&] { page<qv::MembersTab>(2)->send_all(); }},
      {"add contact", [&] { page<qv::MembersTab>(2)->add_contact(); }},
      {"message to a member",
       [&] {
         auto* m = page<qv::MembersTab>(2);
         m->refresh();
         pick(m->table, member);
         m->message();
       }},
      {"rename a member",
       [&] {
         auto* m = page<qv::MembersTab>(2);
         pick(m->table, member);
         m->rename();
       }},
      {"credits",
       [&] {
         auto* m = page<qv::MembersTab>(2);
         pick(m->table, member);
         m->credits();
       }},
      {"emoji", [&] { page<qv::RulesTab>(4)->pick_emoji(); }},
      {"menu preview", [&] { page<qv::RulesTab>(4)->preview(); }},
      {"HTTP test result",
       [&] {
         page<qv::RulesTab>(4)->show_test_result(
             Json::array({"Your order 1001: delivered", true, "{\"status\": \"delivered\"}"}));
       }},
      {"message about a complaint",
       [&] {
         auto* r = page<qv::RecordsTab>(7);
         r->refresh();
         pick(r->table, "C-0001");
         r->message();
       }},
      {"add user", [&] { page<qv::AdminTab>(10)->add_user(); }},
      {"edit an employee",
       [&] {
         auto* a = page<qv::AdminTab>(10);
         a->refresh();
         pick(a->users, "ann");
         a->edit_user();
       }},
      {"edit the Master Admin",
       [&] {
         auto* a = page<qv::AdminTab>(10);
         pick(a->users, "boss");
         a->edit_user();
       }},
      {"delete a user",
       [&] {
         auto* a = page<qv::AdminTab>(10);
         pick(a->users, "ann");
         a->delete_user();
       }},
      {"add WhatsApp admin", [&] { page<qv::AdminTab>(10)->add_wa(); }},
      {"edit WhatsApp admin",
       [&] {
         auto* a = page<qv::AdminTab>(10);
         a->refresh();
         pick(a->wa, member);
         a->edit_wa();
       }},
  };
  std::string report;
  for (const char* lang : {"en", "ur"}) {
    qv::set_current_lang(lang);
    close_window();
    open();
    sign_in("boss");
    qv::Protected::set_all(true);
    for (QSize size :
         {QSize(qv::MainWindow::MIN_WIDTH, qv::MainWindow::MIN_HEIGHT), QSize(1366, 768)}) {
      win()->resize(size);
      settle();
      const std::string where = std::string(lang) + " " + std::to_string(size.width()) + "x" +
                                std::to_string(size.height()) + " ";
      for (const auto& o : openers) report += measure(where + o.name, o.open);
    }
  }
  EXPECT_TRUE(report.empty()) << report;
}

}  // namespace
