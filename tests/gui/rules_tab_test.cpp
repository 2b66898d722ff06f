// The rule editor page in the real window, over a real account and the real
// rule services.
#include "gui/tabs/rules_tab.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "base/log.hpp"
#include "gui/kit/hours_editor.hpp"
#include "gui/kit/picture_picker.hpp"
#include "gui/tabs_fixture.hpp"
#include "records/faq_record.hpp"
#include "records/secrets.hpp"
#include "records/settings_lookup.hpp"
#include "rules/menus.hpp"
#include "rules/mysql_service.hpp"
#include "rules/rule_services.hpp"
#include "rules/support/test_http_server.hpp"
#include "support/mariadb_server.hpp"
#include "text/strings.hpp"

namespace {

using qv::Json;

// Drives the rule editor through its widgets and methods, and compares the form, the table and the
// stored list of rules with each other. The fixture's store writes a list and refreshes the page,
// while faqs and questions read the database again, so they show what was really saved. A rule is
// selected by its position in the stored list; table rows follow the menu tree, so the two numbers
// can differ. The later fixtures add a local HTTP server, a MySQL port that refuses connections
// and a real MariaDB server.
const QString EM = QString(QChar(0x2003));
const QString ARROW = QString::fromUtf8("\u21B3 ");
// The mark behind a rule that has sub-rules. The number counts direct children: in the first test
// A has C below it and D below C, and still shows 1.
QString kids(int n) { return QString::fromUtf8("  \u25B8 ") + QString::number(n); }

Json rule(const std::string& id, const std::string& q, const std::string& parent = "",
          Json extra = Json::object()) {
  Json r{{"id", id}, {"question", q}, {"answer", "ans " + q}, {"parent", parent}};
  // The extra fields are laid over the four basic ones, so a test can replace those as well as add
  // to them.
  for (auto& [k, v] : extra.items()) r[k] = v;
  return r;
}

class Rules : public qvtest::TabsFixture {
 protected:
  // Position 4 in the window is the rule page; the cast gives null if another page stands there.
  qv::RulesTab* page() { return dynamic_cast<qv::RulesTab*>(window_parts(win()).pages[4]); }
  void store(Json faqs) {
    acc().db().tx([&](Json& d) { d["faqs"] = std::move(faqs); });
    // The transaction changes just the database; the refresh makes the page show the new list.
    page()->refresh();
  }
  Json faqs() { return acc().db().snapshot()["faqs"]; }
  QString cell(int row, int col) {
    return page()->table->model()->index(row, col).data().toString();
  }
  QVariant cell_role(int row, int col, int role) {
    return page()->table->model()->index(row, col).data(role);
  }
  int rows() { return page()->table->model()->rowCount(); }
  QStringList column(int col) {
    QStringList out;
    for (int r = 0; r < rows(); ++r) out << cell(r, col);
    return out;
  }
  QStringList questions() {
    QStringList out;
    for (const auto& r : faqs()) out << QString::fromStdString(r["question"].get<std::string>());
    return out;
  }
  QStringList parent_items() {
    QStringList out;
    for (int i = 0; i < page()->f_parent->count(); ++i) out << page()->f_parent->itemText(i);
    return out;
  }
  // Chooses by the stored word, not by the label. Setting a choice that is already current is no
  // change for Qt, so the page is not told about it.
  void set_src(const char* src) { page()->f_src->setCurrentIndex(page()->f_src->findData(src)); }
  void set_mode(const char* m) { page()->f_mode->setCurrentIndex(page()->f_mode->findData(m)); }
  // Asks the form layout whether the row is hidden, which has an answer even while the page is not
  // the open tab.
  bool row_shown(QWidget* w) { return page()->form->isRowVisible(w); }
  void set_setting(const char* key, Json v) {
    acc().db().tx([&](Json& d) { d["settings"][key] = v; });
  }
  // A user who may only look at the rules.
  void sign_in_viewer() {
    ASSERT_TRUE(vault->create_user("val", "valpass", "employee", Json{{"rules", 1}}).ok);
    sign_in("val");
  }
};

// ---- the table ---------------------------------------------------------------------------

TEST_F(Rules, TableShowsTheMenuTreeWithStoredNumbersAndKeys) {
  store(Json::array({rule("a", "A"), rule("b", "B"), rule("c", "C", "a"), rule("d", "D", "c")}));
  // Column 0 is the stored position plus one, read in tree order: A, its child C, C's child D,
  // then B.
  EXPECT_EQ(column(0), (QStringList{"1", "3", "4", "2"}));
  // Each level adds one em space, but there is a single arrow however deep the rule lies.
  EXPECT_EQ(column(2),
            (QStringList{"A" + kids(1), EM + ARROW + "C" + kids(1), EM + EM + ARROW + "D", "B"}));
  QList<int> keys;
  // The role holds the position counted from 0. It is what ties a table row to its stored rule,
  // since row 1 here stands for position 2.
  for (int r = 0; r < rows(); ++r) keys << cell_role(r, 0, qv::ROLE_DATA).toInt();
  EXPECT_EQ(keys, (QList<int>{0, 2, 3, 1}));

  // Orphans, their children and a loop come last, flat, in stored order.
  store(Json::array({rule("y", "Y", "x"), rule("m", "M"), rule("x", "X", "gone"),
                     rule("p", "P", "q"), rule("q", "Q", "p")}));
  // Just M can be reached from the main menu. X names a parent that is gone, Y hangs on X, and P
  // and Q are each other's parent. They are still listed, so the user can open and repair them.
  EXPECT_EQ(column(2), (QStringList{"M", "Y", "X" + kids(1), "P" + kids(1), "Q" + kids(1)}));
  EXPECT_EQ(column(0), (QStringList{"2", "1", "3", "4", "5"}));
}

TEST_F(Rules, IconAndLiveApiCellsPerSource) {
  set_setting("credits_enabled", true);
  struct Case {
    Json extra;
    QString icon, api, tone;
  };
  const QString pin = QString::fromUtf8("\U0001F4CC");
  const QString card = QString::fromUtf8("  \U0001F4B3");
  // A {query} in the address means that the customer is asked first: get then reads GET ? and api
  // reads Asks customer. A text rule that has an address still reads Live data. Credits add a card
  // and the cost, 0 when none is stored, and give a plain rule the info tone. With neither, the
  // cell is a dash without a colour.
  const std::vector<Case> cases = {
      {{{"source", "mysql"}}, pin, "Database", "info"},
      {{{"source", "get"}, {"target_url", "http://h/?q={query}"}}, pin, "GET ?", "info"},
      {{{"source", "post"}, {"target_url", "http://h/"}}, pin, "POST", "info"},
      {{{"source", "api"}, {"target_url", "http://h/{query}"}}, pin, "Asks customer", "info"},
      {{{"source", "api"}, {"target_url", "http://h/"}, {"credit_on", true}, {"credit_cost", 3}},
       pin,
       "Live data" + card + "3",
       "ok"},
      {{{"target_url", "http://h/"}, {"source", "text"}}, pin, "Live data", "ok"},
      {{{"credit_on", true}, {"credit_cost", 3}}, pin, "-" + card + "3", "info"},
      {{{"credit_on", true}, {"emoji", "\U0001F354"}, {"image", "rule_1.png"}},
       QString::fromUtf8("\U0001F354 \U0001F5BC"),
       "-" + card + "0",
       "info"},
      {{{"image", "rule_2.png"}, {"emoji", ""}}, pin + QString::fromUtf8(" \U0001F5BC"), "-", ""},
  };
  Json list = Json::array();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Json r = rule("r" + std::to_string(i), "Q" + std::to_string(i));
    for (auto& [k, v] : cases[i].extra.items()) r[k] = v;
    if (!cases[i].extra.contains("credit_cost")) r.erase("credit_cost");
    list.push_back(r);
  }
  store(list);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // No case has a parent, so the table keeps the stored order and i names both the case and its
    // row.
    const int row = static_cast<int>(i);
    EXPECT_EQ(cell(row, 1), cases[i].icon) << i;
    EXPECT_EQ(cell(row, 3), cases[i].api) << i;
    QVariant color = cell_role(row, 3, Qt::ForegroundRole);
    if (cases[i].tone.isEmpty())
      EXPECT_FALSE(color.isValid()) << i;
    else
      EXPECT_EQ(color.value<QColor>(),
                QColor(QString::fromStdString(qv::tone_color(cases[i].tone.toStdString()))))
          << i;
  }
}

TEST_F(Rules, EmptyListShowsOneUnselectableRow) {
  store(Json::array());
  ASSERT_EQ(rows(), 1);
  EXPECT_EQ(cell(0, 0), "No rules yet. Fill in the form and press Save.");
  page()->table->selectRow(0);
  // Called by hand after trying to select the line, to show that the page does not take it for the
  // rule at position 0.
  page()->load_selected();
  EXPECT_FALSE(page()->edit_index.has_value());
  EXPECT_EQ(page()->mode->text(), "Adding a new rule.");
}

TEST_F(Rules, MoveButtonsFollowTheListBoundsAndRefreshKeepsTheForm) {
  store(Json::array({rule("a", "A"), rule("b", "B"), rule("c", "C")}));
  auto* p = page();
  struct Case {
    int pos;
    bool up, down;
  };
  // The middle rule comes last on purpose, because the refresh below goes on with it and expects
  // position 1.
  for (const Case c : {Case{0, false, true}, Case{2, true, false}, Case{1, true, true}}) {
    p->select(c.pos);
    EXPECT_EQ(p->b_up->isEnabled(), c.up) << c.pos;
    EXPECT_EQ(p->b_down->isEnabled(), c.down) << c.pos;
  }
  p->f_q->setText("typed");
  // A refresh redraws the table and clears its selection, but the rule being edited and the typed
  // text have to stay, or a redraw would cost the user unsaved work.
  p->refresh();
  EXPECT_EQ(p->edit_index, 1);
  EXPECT_EQ(p->f_q->text(), "typed");
  EXPECT_FALSE(p->table->selectionModel()->hasSelection());
  p->new_rule();
  EXPECT_FALSE(p->b_up->isEnabled());
  EXPECT_FALSE(p->b_down->isEnabled());
  EXPECT_FALSE(p->b_del->isEnabled());
  p->select(1);  // the same row again after New loads it again
  EXPECT_EQ(p->f_q->text(), "B");
}

TEST_F(Rules, ViewOnlyUserLoadsRulesButCannotMoveOrDelete) {
  store(Json::array({rule("a", "A"), rule("b", "B"), rule("c", "C")}));
  sign_in_viewer();
  // The middle rule could move either way and be deleted, so it is the missing right alone that
  // turns the three buttons off.
  page()->select(1);
  EXPECT_EQ(page()->f_q->text(), "B");
  EXPECT_FALSE(page()->b_up->isEnabled());
  EXPECT_FALSE(page()->b_down->isEnabled());
  EXPECT_FALSE(page()->b_del->isEnabled());
}

// ---- the form ----------------------------------------------------------------------------

TEST_F(Rules, ParentListIndentsByDepthAndLeavesOutTheEditedBranch) {
  store(Json::array({rule("a", "Burgers", "", {{"emoji", "\U0001F354"}}),
                     rule("b", "Zinger", "a", {{"emoji", ""}}),
                     rule("c", "Pepsi", "b", {{"emoji", "\U0001F964"}})}));
  auto* p = page();
  p->new_rule();
  // Sub-rules are indented with spaces, deeper ones further, and the emoji stands before the name
  // when one is stored.
  EXPECT_EQ(parent_items(),
            (QStringList{"Main menu", QString::fromUtf8("\U0001F354 Burgers"), "    Zinger",
                         QString::fromUtf8("      \U0001F964 Pepsi")}));
  EXPECT_EQ(p->f_parent->currentIndex(), 0);
  p->select(0);
  // Burgers leaves out itself and all that hangs below it, which here is everything. Offering
  // Zinger or Pepsi would let the user build a loop.
  EXPECT_EQ(parent_items(), (QStringList{"Main menu"}));
  p->select(1);
  // Zinger leaves out itself and Pepsi, so the main menu and Burgers remain.
  EXPECT_EQ(parent_items().size(), 2);
  EXPECT_EQ(p->f_parent->currentData().toString(), "a");
  p->select(2);
  EXPECT_EQ(parent_items().size(), 3);
  EXPECT_EQ(p->f_parent->currentData().toString(), "b");
}

TEST_F(Rules, NewRuleDefaultsAndStoredValuesOutsideTheRanges) {
  auto* p = page();
  p->new_rule();
  EXPECT_EQ(p->b_emoji->text(), QString::fromUtf8("\U0001F4CC"));
  EXPECT_TRUE(p->f_stay->isChecked());
  EXPECT_FALSE(p->f_order->isChecked());
  // Asks whether the box would show if the page did, so the answer does not depend on which tab is
  // open.
  EXPECT_FALSE(p->f_price_box->isVisibleTo(p));
  EXPECT_EQ(p->f_cur->currentText(), "PKR - Pakistani Rupee");
  EXPECT_EQ(p->f_price->value(), 0.0);
  EXPECT_FALSE(p->f_qty_box->isVisibleTo(p));
  EXPECT_EQ(p->f_qty_max->value(), 20);
  EXPECT_EQ(p->f_limit->value(), 5);
  EXPECT_EQ(p->f_ccost->value(), 1);
  EXPECT_EQ(p->f_mode->currentData().toString(), "full");
  EXPECT_EQ(p->f_btype->currentData().toString(), "json");
  EXPECT_EQ(p->f_cur->count(), 21);

  struct Case {
    Json extra;
    int qty;
    double price;
    QString cur, src, mode, btype, match;
    int limit, cost;
  };
  // The first case has values that make no sense, and falls back to 20, 0, PKR and text. In the
  // second, too large numbers are cut to the field's limit, 150 to 99 and 5e12 to 1e9; a limit of
  // 0 becomes 5, yet a cost of 0 is kept. The third names no source or mode, so the address makes
  // it api and the key makes it json; the text 7 is read as a number, and abc gives the default
  // cost 1.
  const std::vector<Case> cases = {
      {{{"qty_max", 0}, {"price", -5}, {"currency", "XYZ"}, {"source", "ftp"}},
       20,
       0,
       "PKR",
       "text",
       "full",
       "json",
       "exact",
       5,
       1},
      {{{"qty_max", 150},
        {"price", 5e12},
        {"currency", "USD"},
        {"http_mode", "odd"},
        {"http_body_type", "xml"},
        {"mysql_limit", 0},
        {"credit_cost", 0}},
       99,
       1e9,
       "USD",
       "text",
       "full",
       "json",
       "exact",
       5,
       0},
      {{{"json_key", "data.x"},
        {"target_url", "http://h/"},
        {"mysql_match", "contains"},
        {"mysql_limit", "7"},
        {"credit_cost", "abc"}},
       20,
       0,
       "PKR",
       "api",
       "json",
       "json",
       "contains",
       7,
       1},
  };
  Json list = Json::array();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Json r = rule("r" + std::to_string(i), "Q" + std::to_string(i));
    for (auto& [k, v] : cases[i].extra.items()) r[k] = v;
    list.push_back(r);
  }
  store(list);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    p->select(static_cast<int>(i));
    const auto& c = cases[i];
    EXPECT_EQ(p->f_qty_max->value(), c.qty) << i;
    EXPECT_EQ(p->f_price->value(), c.price) << i;
    EXPECT_EQ(p->f_cur->currentData().toString(), c.cur) << i;
    EXPECT_EQ(p->f_src->currentData().toString(), c.src) << i;
    EXPECT_EQ(p->f_mode->currentData().toString(), c.mode) << i;
    EXPECT_EQ(p->f_btype->currentData().toString(), c.btype) << i;
    EXPECT_EQ(p->f_match->currentData().toString(), c.match) << i;
    EXPECT_EQ(p->f_limit->value(), c.limit) << i;
    EXPECT_EQ(p->f_ccost->value(), c.cost) << i;
  }
  // A rule without id, parent or emoji, and header values stored as numbers.
  acc().db().tx([](Json& d) {
    d["faqs"] = Json::array({{{"question", "Bare"},
                              {"answer", "x"},
                              {"http_headers", {{"cookie", 42}, {"accept", nullptr}}}}});
  });
  p->refresh();
  p->select(0);
  EXPECT_EQ(p->f_q->text(), "Bare");
  EXPECT_EQ(p->b_emoji->text(), QString::fromUtf8("\U0001F4CC"));
  // A number is shown as its digits and a null as an empty field. Positions 0 and 4 are the cookie
  // and accept headers.
  EXPECT_EQ(p->f_hdr[0].second->text(), "42");
  EXPECT_EQ(p->f_hdr[4].second->text(), "");
  EXPECT_EQ(p->form_data()["emoji"], "\U0001F4CC");
}

TEST_F(Rules, StoredRuleSurvivesLoadAndSaveUnchanged) {
  set_setting("credits_enabled", true);
  Json full{{"emoji", "\U0001F354"},
            {"question", "Track"},
            {"answer", "Status: {result}"},
            {"target_url", "https://api.example.com/t?id={query}"},
            {"json_key", "data.s"},
            {"keywords", "track, order"},
            {"source", "post"},
            {"mysql_match", "contains"},
            {"mysql_limit", 9},
            {"sticky", true},
            {"credit_on", true},
            {"credit_cost", 0},
            {"credit_match", "ok"},
            {"http_headers", {{"cookie", "a=1"}, {"authorization", "Bearer z"}}},
            {"http_custom_headers", "X-Key: 1"},
            {"http_body", "{\"q\": \"{query}\"}"},
            {"http_body_type", "raw"},
            {"http_mode", "match"},
            {"http_match", "yes, ok"},
            {"submenu_stay", false},
            {"orderable", true},
            {"order_hours_on", true},
            {"order_hours_from", "07:05"},
            {"order_hours_to", "23:30"},
            {"order_hours_days", "0246"},
            {"price_on", true},
            {"price", 150.5},
            {"currency", "USD"},
            {"qty_ask", true},
            {"qty_max", 7}};
  // Saved through the service first, so before already has the shape that a save produces. The
  // comparison then tests just the way through the form and back.
  ASSERT_TRUE(qv::svc_save_faq(full).ok);
  // The empty id lets the service give one. The child needs the id that the first save made, so
  // that rule is read back first.
  ASSERT_TRUE(qv::svc_save_faq(rule("", "Child", faqs()[0]["id"].get<std::string>())).ok);
  const Json before = faqs();
  auto* p = page();
  p->refresh();
  for (int pos : {0, 1}) {
    p->select(pos);
    const Json form = p->form_data();
    ASSERT_EQ(form.size(), 40u);
    // The form does not carry the id, so the save has to keep the stored one; a new id would cut
    // the child off from its parent and fail the comparison below.
    EXPECT_FALSE(form.contains("id"));
    // The form has an entry for each known header although the rule sets just two, and the stored
    // rule must still come out as it was.
    EXPECT_EQ(form["http_headers"].size(), qv::HTTP_HEADER_FIELDS.size());
    p->save();
    EXPECT_EQ(note(), "Rule updated.");
    EXPECT_EQ(p->edit_index, pos);
  }
  const Json after = faqs();
  EXPECT_EQ(after, before);
  std::vector<std::string> keys;
  for (auto& [k, v] : after[0].items()) keys.push_back(k);
  // The order of the fields counts too: a saved rule lists them as FAQ_FIELDS does.
  EXPECT_EQ(keys, std::vector<std::string>(qv::FAQ_FIELDS.begin(), qv::FAQ_FIELDS.end()));

  // The shop currency is stored as empty, another code as itself.
  p->f_cur->setCurrentIndex(p->f_cur->findData("PKR"));
  EXPECT_EQ(p->form_data()["currency"], "");
  // With the shop on another currency the roles change: PKR is now written out and USD becomes
  // empty. The setting is in small letters and still matches USD.
  set_setting("order_currency", "usd");
  p->f_cur->setCurrentIndex(p->f_cur->findData("PKR"));
  EXPECT_EQ(p->form_data()["currency"], "PKR");
  p->f_cur->setCurrentIndex(p->f_cur->findData("USD"));
  EXPECT_EQ(p->form_data()["currency"], "");
}

TEST_F(Rules, RowsShownBySourceAndMode) {
  auto* p = page();
  p->new_rule();
  // url, key, ex_key, mode/headers/test, match words, body, mysql, sticky, credit
  struct Case {
    const char* src;
    const char* mode;
    std::array<bool, 9> shown;
  };
  // The flags follow the order in the comment above the struct. The mode counts for get and post
  // alone: api shows the key row even with match chosen, and text hides everything. With get, json
  // adds the key and its example, and match adds the words to look for. Post shows the same rows
  // as get, plus the body rows.
  const Case cases[] = {
      {"text", "json", {0, 0, 0, 0, 0, 0, 0, 0, 0}},  {"api", "match", {1, 1, 0, 0, 0, 0, 0, 1, 1}},
      {"mysql", "full", {0, 0, 0, 0, 0, 0, 1, 1, 1}}, {"get", "full", {1, 0, 0, 1, 0, 0, 0, 1, 1}},
      {"get", "json", {1, 1, 1, 1, 0, 0, 0, 1, 1}},   {"get", "match", {1, 0, 0, 1, 1, 0, 0, 1, 1}},
      {"post", "full", {1, 0, 0, 1, 0, 1, 0, 1, 1}},  {"post", "json", {1, 1, 1, 1, 0, 1, 0, 1, 1}},
      {"post", "match", {1, 0, 0, 1, 1, 1, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    set_src(c.src);
    set_mode(c.mode);
    const std::string what = std::string(c.src) + "/" + c.mode;
    EXPECT_EQ(row_shown(p->f_url), c.shown[0]) << what;
    EXPECT_EQ(row_shown(p->f_key), c.shown[1]) << what;
    EXPECT_EQ(row_shown(p->ex_key), c.shown[2]) << what;
    for (QWidget* w : {static_cast<QWidget*>(p->f_mode), static_cast<QWidget*>(p->g_headers),
                       static_cast<QWidget*>(p->b_test)})
      EXPECT_EQ(row_shown(w), c.shown[3]) << what;
    EXPECT_EQ(row_shown(p->f_hmatch), c.shown[4]) << what;
    EXPECT_EQ(row_shown(p->ex_hmatch), c.shown[4]) << what;
    for (QWidget* w : {static_cast<QWidget*>(p->f_btype), static_cast<QWidget*>(p->f_body),
                       static_cast<QWidget*>(p->ex_body)})
      EXPECT_EQ(row_shown(w), c.shown[5]) << what;
    // The first database row holds a layout instead of a single widget, so it is asked for by that
    // layout and the loop starts at 1.
    EXPECT_EQ(p->form->isRowVisible(p->db_rows_[0].layout), c.shown[6]) << what;
    for (std::size_t i = 1; i < p->db_rows_.size(); ++i)
      EXPECT_EQ(row_shown(p->db_rows_[i].widget), c.shown[6]) << what << i;
    EXPECT_EQ(row_shown(p->f_sticky), c.shown[7]) << what;
    EXPECT_EQ(row_shown(p->ex_sticky), c.shown[7]) << what;
    EXPECT_EQ(row_shown(p->f_credit), c.shown[8]) << what;
    EXPECT_FALSE(row_shown(p->g_credit)) << what;  // not ticked
  }
  // The label goes with its field.
  set_src("text");
  EXPECT_FALSE(p->form->labelForField(p->f_url)->isVisibleTo(p));
  EXPECT_EQ(p->src_hint->text(), QString::fromStdString(qv::tr("ex_src_text")));
  set_src("get");
  EXPECT_TRUE(p->form->labelForField(p->f_url)->isVisibleTo(p));
  EXPECT_EQ(p->src_hint->text(), QString::fromStdString(qv::tr("ex_src_get")));

  // The credit group follows the tick and the source; the notice the setting.
  p->f_credit->setChecked(true);
  EXPECT_TRUE(row_shown(p->g_credit));
  EXPECT_TRUE(p->credit_off->isVisibleTo(p->g_credit));
  set_setting("credits_enabled", true);
  set_src("text");
  EXPECT_FALSE(row_shown(p->g_credit));
  // Choosing text hides the group but leaves the tick alone, so going back to another source
  // brings the group back as it was.
  EXPECT_TRUE(p->f_credit->isChecked());
  set_src("mysql");
  EXPECT_TRUE(row_shown(p->g_credit));
  // The notice that credits are off is gone, because the page read the setting again when the
  // source changed.
  EXPECT_FALSE(p->credit_off->isVisibleTo(p->g_credit));
}

// The window runs in the bot's process: what the rule page reads of the document
// (whether credits are on, the shop's currency) it reads under the store's lock,
// so it never shows a change that a transaction of another thread still holds
// and then takes back.
TEST_F(Rules, TheFormNeverReadsWhatAnotherThreadsTransactionTakesBack) {
  qv::RulesTab* p = page();
  // The saved state is credits off and a shop on PKR, with EUR chosen in the form. Read correctly,
  // the notice shows and EUR is written out. Had the page seen the held values, the notice would
  // be hidden, and EUR would be stored as empty because it would be the shop's own currency.
  set_setting("credits_enabled", false);
  set_setting("shop_country", "");
  set_setting("order_currency", "PKR");
  p->new_rule();
  set_src("mysql");
  p->f_credit->setChecked(true);
  p->f_cur->setCurrentIndex(p->f_cur->findData("EUR"));
  ASSERT_EQ(p->f_cur->currentData().toString(), "EUR");
  struct Case {
    const char* what;
    const char* key;
    Json held;  // what the other transaction sets, then takes back
    std::function<bool()> shows_saved;
  };
  const Case cases[] = {
      {"credits off", "credits_enabled", true,
       [&] {
         p->show_source();
         return p->credit_off->isVisibleTo(p->g_credit);
       }},
      {"the shop's currency", "order_currency", "EUR",
       [&] { return p->form_data()["currency"] == "EUR"; }},
  };
  for (const Case& c : cases) {
    // Set from within the transaction, so the main thread starts to read once the change has been
    // made and not before.
    std::atomic<bool> inside{false};
    std::thread bot([&] {
      try {
        acc().db().tx([&](Json& d) {
          d["settings"][c.key] = c.held;
          inside = true;
          // Keeps the transaction open long enough for the read below to fall inside it. The
          // exception then makes tx take the change back.
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          throw std::runtime_error("taken back");
        });
      } catch (const std::runtime_error&) {
      }
    });
    while (!inside) std::this_thread::yield();
    // Must run before the join. It is meant to wait for the other thread's transaction and then
    // read the restored value; after the join no change would be held and the test would show
    // nothing.
    const bool saved = c.shows_saved();
    bot.join();
    EXPECT_TRUE(saved) << c.what;
  }
}

// ---- the column checklist ---------------------------------------------------------------

QStringList items(const qv::ColumnChecklist& c) {
  QStringList out;
  for (int i = 0; i < c.count(); ++i) {
    const auto* it = c.item(i);
    // An item has to be checkable as well as ticked, so the hint line, which has no flags, reads
    // as a minus.
    const bool tick = (it->flags() & Qt::ItemIsUserCheckable) && it->checkState() == Qt::Checked;
    out << (tick ? "+" : "-") + it->text();
  }
  return out;
}

TEST(ColumnChecklist, TicksTextAndColumns) {
  qv::ColumnChecklist c;
  EXPECT_EQ(c.count(), 0);
  EXPECT_EQ(c.text(), "");
  // Blanks around a name are cut and the empty part between the commas is dropped.
  c.setText(" id , , name");
  EXPECT_EQ(items(c), (QStringList{"+id", "+name"}));
  EXPECT_EQ(c.text(), "id, name");

  c.set_columns({"id", "name", "password"});
  c.setText("password, id");
  EXPECT_EQ(items(c), (QStringList{"+id", "-name", "+password"}));
  // The text follows the order of the list and not the order of typing, so password, id comes back
  // as id, password.
  EXPECT_EQ(c.text(), "id, password");

  c.setText("Name, extra");  // differs only in case: a second item
  EXPECT_EQ(items(c), (QStringList{"-id", "-name", "-password", "+Name", "+extra"}));
  c.item(4)->setCheckState(Qt::Unchecked);
  // Name is ticked and stays. Extra was unticked one line earlier and goes, as do name and
  // password, which belonged to the old columns.
  c.set_columns({"id", "x"});  // ticked extras stay, unticked ones go
  EXPECT_EQ(items(c), (QStringList{"-id", "-x", "+Name"}));

  c.clear();
  EXPECT_EQ(items(c), (QStringList{"-id", "-x"}));
  EXPECT_EQ(c.text(), "");
  c.set_columns({});
  // With no columns and no ticks the list holds one hint line. It counts as an item but adds
  // nothing to the text.
  ASSERT_EQ(c.count(), 1);
  EXPECT_EQ(c.item(0)->flags(), Qt::NoItemFlags);
  EXPECT_EQ(c.item(0)->text(), "Choose the table (or press Load) to see its columns here.");
  EXPECT_EQ(c.text(), "");
}

// ---- save, delete, move ------------------------------------------------------------------

// A saved new rule is the selected row, scrolled into sight, and the form edits it.
TEST_F(Rules, ASavedNewRuleIsSelectedAndScrolledIntoView) {
  auto* p = page();
  win()->resize(900, 560);
  window_parts(win()).tabs->setCurrentIndex(4);
  // Sixty rules are far more than a window of this height can show, so the new row at the end
  // starts out of sight. In a short list it would be visible without any scrolling.
  Json many = Json::array();
  for (int i = 0; i < 60; ++i)
    many.push_back(rule("r" + std::to_string(i), "Rule " + std::to_string(i)));
  store(many);
  QApplication::processEvents();
  p->new_rule();
  p->f_q->setText("Juice");
  p->f_a->setPlainText("Fresh");
  p->save();
  ASSERT_EQ(questions().size(), 61);
  const QModelIndex cur = p->table->currentIndex();
  ASSERT_TRUE(cur.isValid());
  EXPECT_EQ(cell(cur.row(), 2), "Juice");
  EXPECT_TRUE(p->table->selectionModel()->isRowSelected(cur.row(), {}));
  // Lets the layout and the scrolling finish before the row's place is measured.
  QApplication::processEvents();
  // A row that is partly in view is enough.
  EXPECT_TRUE(p->table->viewport()->rect().intersects(p->table->visualRect(cur)))
      << "row " << cur.row() << " out of sight";
  EXPECT_EQ(p->mode->text(), "Editing rule 61.");
}

// Scrolling down the form in a small window with the wheel over the menu field
// keeps the rule in its menu: a save afterwards moves nothing.
TEST_F(Rules, WheelOverTheMenuFieldScrollsTheFormAndASaveMovesNothing) {
  auto* p = page();
  // At its smallest size the window cannot show the whole form. The range check further down makes
  // sure of that, because a form that fits would have nothing to scroll.
  win()->resize(qv::MainWindow::MIN_WIDTH, qv::MainWindow::MIN_HEIGHT);
  window_parts(win()).tabs->setCurrentIndex(4);
  store(Json::array({rule("a", "Classic Pizza"), rule("b", "Chicken Tikka Pizza (large)"),
                     rule("c", "Large Deal"), rule("d", "Fajita", "a")}));
  p->select(3);
  QApplication::processEvents();
  ASSERT_EQ(p->f_parent->currentData().toString(), "a");
  // The group is the scroll area's content: its parent is the viewport, and the viewport's parent
  // is the area. Another widget in between would make the cast null.
  auto* area = qobject_cast<QScrollArea*>(p->group->parentWidget()->parentWidget());
  ASSERT_NE(area, nullptr);
  QScrollBar* bar = area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(0);
  for (int step = 0; step < 3; ++step) {
    const QPointF at(p->f_parent->width() / 2.0, p->f_parent->height() / 2.0);
    // One notch downwards, sent straight to the menu field. A plain combo box would take it and
    // step to the next entry; here the field must let it pass, so that it travels up to the scroll
    // area.
    QWheelEvent ev(at, p->f_parent->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(p->f_parent, &ev);
  }
  EXPECT_GT(bar->value(), 0);
  EXPECT_EQ(p->f_parent->currentData().toString(), "a");
  p->save();
  // Fajita, at position 3, still belongs to Classic Pizza.
  EXPECT_EQ(faqs()[3]["parent"], "a");
}

TEST_F(Rules, SaveAnswersForAddedMergedUpdatedAndRefused) {
  auto* p = page();
  store(Json::array({rule("a", "Tea"), rule("b", "Coffee")}));
  p->new_rule();
  p->f_q->setText("Juice");
  p->f_a->setPlainText("Fresh");
  p->save();
  EXPECT_EQ(note(), "New rule saved.");
  EXPECT_EQ(p->mode->text(), "Editing rule 3.");  // the new rule, selected
  EXPECT_EQ(questions(), (QStringList{"Tea", "Coffee", "Juice"}));
  // The save left the form editing rule 3. Without New, the next save would rename Juice instead
  // of adding a question.
  p->new_rule();

  p->f_q->setText("  tEA ");
  p->f_a->setPlainText("Green");
  p->save();
  EXPECT_EQ(note(), "This question already existed; its answer was updated.");
  // Questions are compared without regard to case or outer blanks, so this is taken for Tea. The
  // answer is replaced in the old rule and its id stays, which keeps sub-rules attached to it.
  EXPECT_EQ(faqs()[0]["answer"], "Green");
  EXPECT_EQ(faqs()[0]["id"], "a");

  struct Refusal {
    std::function<void()> fill;
    QString message;
  };
  const std::vector<Refusal> refusals = {
      {[&] { p->f_q->clear(); }, "Question and answer are both required."},
      {[&] {
         set_src("get");
         p->f_url->setText("ftp://x");
       },
       "The API URL must start with http:// or https://"},
      {[&] { set_src("mysql"); }, "Choose database, table and search column."},
      {[&] { p->f_q->setText("Coffee"); }, "This question already exists as rule 2."},
  };
  for (const auto& r : refusals) {
    // Loads the stored rule again, which undoes what the case before had filled in; each refusal
    // therefore has a single cause.
    p->select(0);
    r.fill();
    const QString typed = p->f_q->text();
    EXPECT_EQ(error_of([&] { p->save(); }), r.message);
    // A refused save leaves the typed text and the edited rule in place, so the user can correct
    // the one field and try again.
    EXPECT_EQ(p->f_q->text(), typed);
    EXPECT_EQ(p->edit_index, 0);
  }
  // A parent inside itself.
  store(Json::array({rule("a", "A"), rule("b", "B", "a")}));
  p->select(0);
  // The page leaves a rule's own branch out of this list, so the wrong parent is put in by hand to
  // reach the check made on saving.
  p->f_parent->addItem("B", "b");
  p->f_parent->setCurrentIndex(p->f_parent->count() - 1);
  EXPECT_EQ(error_of([&] { p->save(); }),
            "This rule cannot be put inside that menu (it would be inside itself).");
}

TEST_F(Rules, MoveSwapsSiblingsAndKeepsTheRuleLoaded) {
  store(Json::array({rule("a", "A"), rule("a1", "A1", "a"), rule("b", "B")}));
  auto* p = page();
  p->select(2);
  p->move(-1);
  // B changes places with A, the sibling before it, and not with A1, which stands directly before
  // it in the list but is in another menu. Positions 0 and 2 are swapped and A1 stays at 1.
  EXPECT_EQ(questions(), (QStringList{"B", "A1", "A"}));
  EXPECT_EQ(column(2), (QStringList{"B", "A" + kids(1), EM + ARROW + "A1"}));
  EXPECT_EQ(p->mode->text(), "Editing rule 1.");
  EXPECT_EQ(p->f_q->text(), "B");
  p->f_q->setText("unsaved");
  p->move(-1);  // no sibling before it: nothing moves, the rule is reloaded
  EXPECT_EQ(questions(), (QStringList{"B", "A1", "A"}));
  EXPECT_EQ(p->f_q->text(), "B");
  EXPECT_EQ(p->edit_index, 0);
}

TEST_F(Rules, DeleteAsksThenKeepsTheSubRules) {
  store(Json::array({rule("a", "A"), rule("a1", "A1", "a"), rule("b", "B")}));
  auto* p = page();
  p->select(0);
  run_with([&] { p->delete_rule(); }, {press("No")});
  EXPECT_EQ(questions().size(), 3);
  run_with([&] { p->delete_rule(); }, {press("Yes")});
  EXPECT_EQ(questions(), (QStringList{"A1", "B"}));
  // A1 moves up to the main menu, where A was, and does not go on pointing to an id that is gone.
  EXPECT_EQ(faqs()[0]["parent"], "");
  EXPECT_EQ(note(), "Rule deleted.");
  EXPECT_EQ(p->mode->text(), "Adding a new rule.");
  EXPECT_EQ(window_parts(win()).sb_rules->text(), "Rules: 2");
}

TEST_F(Rules, RuleChangedElsewhereIsRefusedAndTheListReloads) {
  store(Json::array({rule("a", "A"), rule("b", "B"), rule("c", "C")}));
  auto* p = page();
  p->select(1);
  p->f_a->setPlainText("mine");
  // Meanwhile the admin panel deletes A: B now stands at position 0.
  ASSERT_TRUE(qv::svc_delete_faq(0).ok);
  EXPECT_TRUE(error_of([&] { p->save(); }).startsWith("This rule was changed elsewhere"));
  EXPECT_EQ(faqs()[0]["answer"], "ans B");
  EXPECT_EQ(faqs()[1]["answer"], "ans C");  // C was not overwritten
  EXPECT_EQ(p->edit_index, 0);              // the form follows B
  EXPECT_EQ(p->f_a->toPlainText(), "mine");
  // The refusal has moved the form to B's new position and kept the typed answer, so the same save
  // now reaches the right rule.
  p->save();
  EXPECT_EQ(faqs()[0]["answer"], "mine");

  ASSERT_TRUE(qv::svc_move_faq(0, 1).ok);  // B and C swap elsewhere
  EXPECT_TRUE(error_of([&] { p->move(1); }).startsWith("This rule was changed elsewhere"));
  EXPECT_EQ(questions(), (QStringList{"C", "B"}));
  EXPECT_EQ(p->edit_index, 1);
  EXPECT_EQ(p->f_q->text(), "B");

  // B goes back to position 0 while the page still holds 1. Deleting by position alone would
  // remove C, even though the user was looking at B.
  ASSERT_TRUE(qv::svc_move_faq(1, -1).ok);
  run_with([&] { p->delete_rule(); }, {press("Yes")});
  EXPECT_EQ(questions(), (QStringList{"B", "C"}));  // C, now at 1, was not deleted
}

// ---- import and export -------------------------------------------------------------------

std::string slurp(const std::filesystem::path& p) {
  // Read in binary, so the comparison covers each byte of the file.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(Rules, ExportWritesTheExactFile) {
  auto* p = page();
  const auto path = tmp.path() / "out";
  // The path that the file dialog will answer with in this test.
  file_answer = QString::fromStdString(path.string());
  store(Json::array());
  p->export_json();
  // No rules still make a file, an empty list with no line feed after it.
  EXPECT_EQ(slurp(path), "[]");
  EXPECT_EQ(note(), "0 rules exported.");
  EXPECT_EQ(proposed_name, QDir::home().filePath("rules.json"));

  store(Json::array({{{"emoji", "\U0001F354"},
                      {"question", "Qeemat \"x\""},
                      {"price", 1.5},
                      {"http_headers", Json::object()},
                      {"tags", Json::array({1, "\u0627"})}}}));
  p->export_json();
  // Two blanks per level, fields in their stored order, letters outside ASCII written as they are,
  // an empty object on one line and no line feed at the end.
  EXPECT_EQ(slurp(path),
            "[\n  {\n    \"emoji\": \"\U0001F354\",\n    \"question\": \"Qeemat \\\"x\\\"\",\n"
            "    \"price\": 1.5,\n    \"http_headers\": {},\n    \"tags\": [\n      1,\n"
            "      \"\u0627\"\n    ]\n  }\n]");

  // A folder that cannot be written: an error box and no file.
  file_answer = QString::fromStdString((tmp.path() / "missing" / "r.json").string());
  EXPECT_TRUE(error_of([&] { p->export_json(); }).startsWith("Could not write the file: "));
  // A failed export must not create the missing folder on its way.
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "missing"));
}

TEST_F(Rules, ImportAcceptsTheFileShapesAndRefusesTheRest) {
  auto* p = page();
  store(Json::array());
  const auto path = tmp.path() / "in.json";
  file_answer = QString::fromStdString(path.string());
  // Writes the text to the chosen file and imports it. Gives the text of the error box, or an
  // empty string when none opened.
  auto import_text = [&](const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return error_of([&] { p->import_json(); });
  };
  struct Case {
    std::string text;
    QString box;   // an error box's text, else empty
    QString note;  // the status-bar note
  };
  const QString bad_shape =
      "Wrong JSON format. The file must contain a list of rules or {\"faqs\": [...]}.";
  // The cases run in order and build on each other. The third, which begins with a byte order
  // mark, adds Q1; the fourth finds it again as q1, because case does not count, and so reports 0
  // new and 1 updated. Entries that are no rules are counted as skipped, and a file of another
  // shape is refused as a whole.
  const std::vector<Case> cases = {
      {"[]", "", "Import finished: 0 new, 0 updated."},
      {"[\"a\", \"b\", \"c\"]", "",
       "Import finished: 0 new, 0 updated. 3 skipped (empty question or answer)."},
      {"\xEF\xBB\xBF[{\"question\": \"Q1\", \"answer\": \"A1\"}]", "",
       "Import finished: 1 new, 0 updated."},
      {"{\"faqs\": [{\"question\": \"q1\", \"answer\": \"B\"}], \"x\": 1}", "",
       "Import finished: 0 new, 1 updated."},
      {"7", bad_shape, ""},
      {"\"text\"", bad_shape, ""},
      {"{\"rules\": []}", bad_shape, ""},
  };
  for (const auto& c : cases) {
    // Clears the last note, so that a refused import is seen to write none and the old text can't
    // pass for a new one.
    win()->statusBar()->clearMessage();
    EXPECT_EQ(import_text(c.text), c.box) << c.text;
    EXPECT_EQ(note(), c.note) << c.text;
  }
  EXPECT_EQ(questions(), (QStringList{"q1"}));  // updated with all its fields
  EXPECT_EQ(faqs()[0]["answer"], "B");
  // An empty file, one that breaks off in the middle, and one with bytes that are not valid UTF-8.
  for (const std::string& bad :
       {std::string(), std::string("[{\"question\": "), std::string("[\"\xFF\xFE\"]")})
    EXPECT_TRUE(import_text(bad).startsWith("This is not a valid JSON file: ")) << bad;
  EXPECT_EQ(questions(), (QStringList{"q1"}));
  EXPECT_EQ(rows(), 1);
}

TEST_F(Rules, ExportedTreeRecreatesItselfInAnEmptyAccount) {
  store(Json::array());
  ASSERT_TRUE(qv::svc_save_faq(rule("", "Menu")).ok);
  ASSERT_TRUE(qv::svc_save_faq(rule("", "Inside", faqs()[0]["id"].get<std::string>())).ok);
  ASSERT_TRUE(qv::svc_save_faq(rule("", "Top")).ok);
  const Json before = faqs();
  auto* p = page();
  p->refresh();
  const auto path = tmp.path() / "rules.json";
  file_answer = QString::fromStdString(path.string());
  p->export_json();
  store(Json::array());
  run_with([&] { p->import_json(); });
  EXPECT_EQ(note(), "Import finished: 3 new, 0 updated.");
  // Equal down to the ids, which the file has to carry, because Inside finds its menu through
  // Menu's id.
  EXPECT_EQ(faqs(), before);
  EXPECT_EQ(column(2), (QStringList{"Menu" + kids(1), EM + ARROW + "Inside", "Top"}));
  run_with([&] { p->import_json(); });  // back into the same account: updates only
  EXPECT_EQ(note(), "Import finished: 0 new, 3 updated.");
  EXPECT_EQ(faqs(), before);
}

// ---- preview and the HTTP test -----------------------------------------------------------

TEST_F(Rules, PreviewShowsTheMainMenuOfTheFirstMember) {
  store(Json::array({rule("a", "Tea", "", {{"emoji", "*"}}), rule("b", "Sub", "a")}));
  auto* p = page();
  QString shown;
  auto grab = [&](QWidget* box) {
    shown = box->findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_TRUE(box->findChild<QPlainTextEdit*>()->isReadOnly());
    click(box, "Close");
  };
  run_with([&] { p->preview(); }, {grab});
  // Nobody is registered yet, so the preview is the menu for no particular member.
  EXPECT_EQ(shown, QString::fromStdString(qv::menu_text(acc().db().snapshot(), std::nullopt)));
  EXPECT_TRUE(shown.contains("Tea"));
  EXPECT_FALSE(shown.contains("Sub"));

  set_setting("credits_enabled", true);
  acc().db().tx([](Json& d) {
    // Two members with different credits, so taking the wrong one would give another text. The
    // last check shows that the member makes a difference at all; without it the comparison before
    // could pass for any user.
    d["registered_users"] = Json::array({{{"jid", "1@s.whatsapp.net"}, {"credits", 77}},
                                         {{"jid", "2@s.whatsapp.net"}, {"credits", 5}}});
  });
  run_with([&] { p->preview(); }, {grab});
  EXPECT_EQ(shown, QString::fromStdString(
                       qv::menu_text(acc().db().snapshot(), std::string("1@s.whatsapp.net"))));
  EXPECT_NE(shown, QString::fromStdString(qv::menu_text(acc().db().snapshot(), std::nullopt)));
}

class RulesHttpTest : public Rules {
 protected:
  void SetUp() override {
    // Both spellings are set because programs differ in which one they read. A proxy in the
    // environment would otherwise receive the requests meant for the server on this machine.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    Rules::SetUp();
    set_setting("api_error_msg", "API is down.");
  }
  // Presses Test and answers the prompt (when one opens) and the result dialog;
  // gives the two fields of the result dialog.
  std::pair<QString, QString> test(std::vector<Answer> before = {}) {
    QString reply, raw;
    bool enabled_while_open = false;
    // Added last, because the result dialog follows whatever prompt the caller has already
    // answered.
    before.push_back([&](QWidget* box) {
      auto fields = box->findChildren<QPlainTextEdit*>();
      // Two text fields are expected, the reply first and the raw answer second. With any other
      // number both strings stay empty.
      if (fields.size() == 2) {
        reply = fields[0]->toPlainText();
        raw = fields[1]->toPlainText();
      }
      // The request is finished when the result shows, so the button must be usable again before
      // the dialog is closed.
      enabled_while_open = page()->b_test->isEnabled();
      click(box, "Close");
    });
    const int expected = static_cast<int>(before.size());
    run_with([&] { page()->test_request(); }, before, expected);
    EXPECT_TRUE(enabled_while_open);
    return {reply, raw};
  }
};

TEST_F(RulesHttpTest, AddressCheckPromptAndResult) {
  auto* p = page();
  qvtest::TestHttpServer server([](const qvtest::SeenRequest&) {
    return qvtest::CannedReply{200, {{"Content-Type", "text/plain"}}, std::string(50000, 'x')};
  });
  p->new_rule();
  p->f_a->setPlainText("Got {result}");
  for (const char* bad : {"", "ftp://h/x"}) {
    set_src("get");
    p->f_url->setText(bad);
    EXPECT_EQ(error_of([&] { p->test_request(); }),
              "The API URL must start with http:// or https://");
  }
  set_src("text");  // a written answer keeps no address
  p->f_url->setText(QString::fromStdString(server.url("/t")));
  EXPECT_EQ(error_of([&] { p->test_request(); }),
            "The API URL must start with http:// or https://");

  // No {query}: sent at once with an empty value.
  set_src("get");
  // Blanks around the address and a scheme in capitals are both accepted.
  p->f_url->setText("  " + QString::fromStdString(server.url("/t")).replace("http", "HTTP") + " ");
  auto [reply, raw] = test();
  // The server sends 50000 characters and the dialog shows the first 20000.
  EXPECT_EQ(raw.size(), 20000);
  EXPECT_EQ(server.requests().size(), 1u);

  // {query}: the prompt shows 1001; cancelling sends nothing.
  p->f_url->setText(QString::fromStdString(server.url("/t?q={query}")));
  run_with([&] { p->test_request(); }, {[&](QWidget* box) {
             EXPECT_EQ(box->findChild<QLineEdit*>()->text(), "1001");
             click(box, "Cancel");
           }});
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(p->b_test->isEnabled());
  test({type({" 7 "}, "OK")});
  ASSERT_EQ(server.requests().size(), 2u);
  // The typed value is not trimmed: its blanks go into the address encoded as %20 on both sides of
  // the 7.
  EXPECT_EQ(server.requests()[1].target, "/t?q=%207%20");
}

TEST_F(RulesHttpTest, FailingServerGivesTheAnswerAndTheErrorText) {
  auto* p = page();
  qvtest::TestHttpServer server([](const qvtest::SeenRequest&) {
    return qvtest::CannedReply{500, {}, "<b>boom</b>"};
  });
  p->new_rule();
  set_src("post");
  p->f_url->setText(QString::fromStdString(server.url("/x")));
  p->f_a->setPlainText("Your order: {result}");
  auto [reply, raw] = test();
  // The account's error text takes the place of {result} in a paragraph of its own. The body of
  // the failed answer appears in neither field.
  EXPECT_EQ(reply, "Your order:\n\nAPI is down.");
  EXPECT_EQ(raw, "");
}

// ---- MySQL lists, without a server ------------------------------------------------------

// A loopback port that nothing listens on.
int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port in the address is 0, so the system picks a free one and getsockname reads it back.
  // The socket closes without ever listening, so a connection is refused, as long as no other
  // program takes the port in the meantime.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class RulesMySql : public Rules {
 protected:
  void SetUp() override {
    // The base fixture comes first, because the settings are written into the account it sets up.
    Rules::SetUp();
    set_setting("mysql_enabled", true);
    set_setting("mysql_host", "127.0.0.1");
    set_setting("mysql_port", closed_port());
    // A striking password that the tests can search for in boxes and log lines, where it must not
    // appear.
    set_setting("mysql_password", "Top-Secret-9");
  }
  void TearDown() override {
    // The driver check is shared by the whole process, so a test's own check must not outlast it.
    qv::MySQLService::set_driver_check({});
    Rules::TearDown();
  }
  // Lets the background results in (a refused connection answers at once).
  void settle(std::size_t lines = 0) {
    // Waits for the expected number of log lines, then keeps handling events for another 300 ms. A
    // result too many would arrive in that time, which is what lets callers check for an exact
    // number. With 0 the first wait ends at once.
    drained_until([&] { return mysql_lines().size() >= lines; });
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      win()->drain_ui_queue();
    }
  }
  std::vector<std::string> mysql_lines() {
    std::vector<std::string> out;
    for (const auto& e : qv::log_book().entries_after("error", mark))
      if (e.source == "mysql") out.push_back(e.level + " " + e.message);
    return out;
  }
};

TEST_F(RulesMySql, DriverMissingOrLookupsOffSendNothing) {
  auto* p = page();
  qv::MySQLService::set_driver_check([] { return false; });
  p->f_db->setEditText("typed");
  EXPECT_EQ(error_of([&] {
              p->load_databases();
              settle();
            }),
            "Install the 'MySQL connector' plugin first (Connection > Components (plugins)).");
  EXPECT_TRUE(p->b_dbload->isEnabled());
  EXPECT_EQ(p->f_db->currentText(), "typed");
  p->f_table->setEditText("orders");
  p->load_tables();
  p->load_columns();
  // Puts the normal driver check back, so from here on it is the setting that stops the reads.
  qv::MySQLService::set_driver_check({});
  set_setting("mysql_enabled", false);
  p->load_tables();
  // Sends the signal that the box gives when a user picks a table.
  p->f_table->activated(0);
  settle();
  EXPECT_TRUE(mysql_lines().empty());
  EXPECT_EQ(p->f_table->count(), 0);
}

TEST_F(RulesMySql, ServerDownGivesOneLinePerListAndKeepsTheTexts) {
  auto* p = page();
  // The blanks are there on purpose: the log below names the database without them, while the
  // field keeps what was typed.
  p->f_db->setEditText(" shop ");
  p->f_table->setEditText("orders");
  p->f_col->setEditText("order_no");
  const QString box = error_of([&] {
    p->load_databases();
    settle();
  });
  EXPECT_TRUE(box.startsWith("MySQL connection failed: ")) << box.toStdString();
  EXPECT_FALSE(box.contains("Top-Secret-9"));
  ASSERT_EQ(mysql_lines().size(), 1u);
  // A failed read of the databases is logged as an error and opens a box; the tables and columns
  // below are logged as warnings.
  EXPECT_EQ(mysql_lines()[0].rfind("error Could not read databases: ", 0), 0u);

  p->load_tables();
  // One call brings two lines, because reading the tables is followed by reading the columns. With
  // the line from the databases that makes three.
  settle(3);
  const auto lines = mysql_lines();
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1].rfind("warn Could not read tables of shop: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("warn Could not read columns of shop.orders: ", 0), 0u) << lines[2];
  EXPECT_EQ(p->f_db->currentText(), " shop ");
  EXPECT_EQ(p->f_table->currentText(), "orders");
  EXPECT_EQ(p->f_col->currentText(), "order_no");
  for (const auto& l : lines) EXPECT_EQ(l.find("Top-Secret-9"), std::string::npos);
}

TEST_F(RulesMySql, ColumnsOfAnEarlierRuleAreNotApplied) {
  store(Json::array({rule("m", "Order", "",
                          {{"source", "mysql"},
                           {"mysql_db", "shop"},
                           {"mysql_table", "orders"},
                           {"mysql_column", "order_no"},
                           {"mysql_skip", "note"}})}));
  auto* p = page();
  p->select(0);  // starts the column read
  EXPECT_EQ(p->f_col->currentText(), "order_no");
  EXPECT_EQ(p->f_skip->text(), "note");
  // Leaves the rule before its answer has been taken in, so a late result must not fill the empty
  // form.
  p->new_rule();
  settle(1);
  // The one line shows that the late answer did arrive, so the empty fields below are not just a
  // matter of bad timing.
  EXPECT_EQ(mysql_lines().size(), 1u) << ::testing::PrintToString(mysql_lines());
  EXPECT_EQ(p->f_col->currentText(), "");
  EXPECT_EQ(p->f_skip->text(), "");
  EXPECT_EQ(p->form_data()["mysql_column"], "");
}

// ---- MySQL lists from a real server ----------------------------------------------------

class RulesMySqlServer : public RulesMySql {
 protected:
  void SetUp() override {
    // The base fixture sets the refusing port and the plain password, so the real server's values
    // have to be written after it.
    RulesMySql::SetUp();
    set_setting("mysql_port", qvtest::test_mariadb().port);
    set_setting("mysql_user", qvtest::new_mariadb_user());
    // Stored in the hidden form, unlike the plain password of the base fixture, so connecting
    // depends on the page's side turning it back.
    set_setting("mysql_password", qv::hide_secret(qvtest::kShopPassword));
  }
  static QStringList items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  static QStringList listed(const qv::ColumnChecklist* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
  }
};

TEST_F(RulesMySqlServer, ListsComeFromTheServerAndKeepTheRulesTexts) {
  store(Json::array({rule("m", "Order", "",
                          {{"source", "mysql"},
                           {"mysql_db", "shop"},
                           {"mysql_table", "customers"},
                           {"mysql_column", "phone"},
                           {"mysql_skip", "note"}})}));
  auto* p = page();
  p->select(0);  // the rule's columns are read at once
  ASSERT_TRUE(drained_until([&] { return p->f_col->count() > 0; }));
  EXPECT_EQ(items(p->f_col), (QStringList{"id", "name", "phone", "status", "total", "order items",
                                          "placed", "note"}));
  EXPECT_EQ(p->f_col->currentText(), "phone");
  // The checklist offers the same columns in the same order, with the rule's own note ticked.
  EXPECT_EQ(listed(p->f_skip), items(p->f_col));
  EXPECT_EQ(p->f_skip->text(), "note");

  // Databases, then that database's tables, then the columns: system ones left out.
  p->load_databases();
  // One press fills the tables as well as the databases, so the test waits for both lists.
  ASSERT_TRUE(drained_until([&] { return p->f_db->count() > 0 && p->f_table->count() > 0; }));
  const QStringList dbs = items(p->f_db);
  EXPECT_TRUE(dbs.contains("shop")) << dbs.join(",").toStdString();
  for (const char* sys : {"information_schema", "mysql", "performance_schema", "sys"})
    EXPECT_FALSE(dbs.contains(sys)) << sys;
  EXPECT_EQ(p->f_db->currentText(), "shop");
  EXPECT_EQ(items(p->f_table), (QStringList{"customers", "odd"}));
  EXPECT_EQ(p->f_table->currentText(), "customers");
  EXPECT_TRUE(p->b_dbload->isEnabled());
  EXPECT_TRUE(mysql_lines().empty()) << ::testing::PrintToString(mysql_lines());

  // A database the server does not have: one warning per list, and the texts stay.
  p->f_db->setEditText(" nowhere ");
  p->load_tables();
  settle(2);
  const auto lines = mysql_lines();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("warn Could not read tables of nowhere: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("warn Could not read columns of nowhere.customers: ", 0), 0u)
      << lines[1];
  // The failed read empties the drop-down list but not the text in the field, so a save would
  // still keep the rule's table.
  EXPECT_EQ(p->f_table->count(), 0);
  EXPECT_EQ(p->f_db->currentText(), " nowhere ");
  EXPECT_EQ(p->f_table->currentText(), "customers");
  for (const auto& l : mysql_lines()) EXPECT_EQ(l.find(qvtest::kShopPassword), std::string::npos);
}

}  // namespace
