// The Admin page and its dialogs in the real window, over the real staff store
// and the real WhatsApp admin services of a temporary account.
#include "gui/tabs/admin_tab.hpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "accounts/permissions.hpp"
#include "base/clock.hpp"
#include "base/fileio.hpp"
#include "bot/admin/wa_pin.hpp"
#include "gui/kit/theme.hpp"
#include "gui/tabs/staff_dialogs.hpp"
#include "gui/tabs_fixture.hpp"
#include "services/wa_admin_service.hpp"

namespace {

using qv::Json;
// Works the Admin page the way a user does: pick a row, call the page's action, answer its dialog
// with a scripted reply, then compare the table cells, the message boxes and the note with what
// the staff store (vault) or the account's document now holds. The permission editor is tested
// alone first, then the dialogs that contain it, then the actions. A refresh rebuilds the tables
// and drops the selection, so tests pick a row again before most actions. Tests that change a
// store directly call refresh() before they read the page.
const std::string ALI = "923001112222@s.whatsapp.net";
const std::string SARA = "923003334444@s.whatsapp.net";

// The texts come in the editor's own row order, so comparing the joined string checks the order of
// the areas as well as their levels.
QStringList box_texts(const qv::PermEditor& e) {
  QStringList out;
  for (const auto& [area, box] : e.boxes) out << box->currentText();
  return out;
}

class PermEditorTest : public qvtest::ChromeTest {};

TEST_F(PermEditorTest, LooseValuesBecomeLevels) {
  struct Case {
    Json value;
    int level;
  };
  // Levels are kept within 0 to 2: 5 drops to 2 and -1 rises to 0. A fraction is cut, 1.9 to 1, a
  // numeric string is read as its number, and text or null counts as hidden.
  const Case cases[] = {{5, 2}, {-1, 0}, {1.9, 1}, {"2", 2}, {"x", 0}, {nullptr, 0}};
  qv::PermEditor e;
  for (const auto& c : cases) {
    e.set(Json{{"orders", c.value}, {"admin", 2}, {"nonsense", 1}});
    EXPECT_EQ(e.get()["orders"], c.level) << c.value.dump();
  }
  // Only a missing overview reads as "View only"; a null one is hidden.
  e.set(Json{{"overview", nullptr}});
  EXPECT_EQ(e.get()["overview"], 0);
  e.set(Json::object());
  EXPECT_EQ(e.get()["overview"], 1);
  // Eleven areas with overview first: it alone falls back to level 1 when the map has no entry for
  // it.
  EXPECT_EQ(box_texts(e).join(","),
            "View only,Hidden,Hidden,Hidden,Hidden,Hidden,Hidden,Hidden,Hidden,Hidden,Hidden");
}

// The area names are form labels: an "&" in one is shown, never taken as a
// shortcut marker ("Rules_FAQs"); the Master Admin's rows are fixed texts.
TEST_F(PermEditorTest, AreaLabelsShowTheirAmpersandAndTheMastersRightsAreFixed) {
  qv::PermEditor e;
  auto* form = qobject_cast<QFormLayout*>(e.layout());
  ASSERT_NE(form, nullptr);
  QStringList labels;
  for (int row = 0; row < form->rowCount(); ++row)
    if (auto* l = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget()))
      labels << l->text();
  // Qt draws a doubled ampersand as a single one, so the raw label text has to hold two.
  EXPECT_TRUE(labels.contains("Rules && FAQs:")) << labels.join(" | ").toStdString();
  EXPECT_TRUE(labels.contains("Backup && restore:")) << labels.join(" | ").toStdString();

  // isVisible() is false for every child of a window that is not shown, so without this the
  // visibility checks below would fail or prove nothing.
  e.show();
  e.set(Json::object(), true);
  // The loops below use one index for both lists, so there must be one fixed text for each box.
  ASSERT_EQ(e.fixed_rows.size(), e.boxes.size());
  for (std::size_t i = 0; i < e.boxes.size(); ++i) {
    EXPECT_FALSE(e.boxes[i].second->isVisible()) << e.boxes[i].first;
    EXPECT_TRUE(e.fixed_rows[i]->isVisible()) << e.boxes[i].first;
    EXPECT_TRUE(e.fixed_rows[i]->text().endsWith("View + change")) << e.boxes[i].first;
  }
  // Loading a user who is not the master has to bring the boxes back, as one editor can be loaded
  // more than once.
  e.set(Json::object(), false);
  for (std::size_t i = 0; i < e.boxes.size(); ++i) {
    EXPECT_TRUE(e.boxes[i].second->isVisible());
    EXPECT_FALSE(e.fixed_rows[i]->isVisible());
  }
}

TEST_F(PermEditorTest, MasterLocksEveryRowUntilLoadedAgain) {
  qv::PermEditor e;
  // A new editor: everything hidden, overview included.
  const Json fresh = e.get();
  for (const auto& [area, level] : fresh.items()) EXPECT_EQ(level, 0) << area;
  const Json m{{"members", 1}, {"orders", 2}};
  // The map gives members only level 1, yet the master flag overrides it and every row shows full
  // rights.
  e.set(m, true);
  for (const auto& [area, box] : e.boxes) {
    EXPECT_EQ(box->currentText(), "View + change") << area;
    EXPECT_FALSE(box->isEnabled()) << area;
  }
  // The same map without the flag: the levels must come from the map again, not from what the
  // locked rows displayed.
  e.set(m, false);
  for (const auto& [area, box] : e.boxes) EXPECT_TRUE(box->isEnabled()) << area;
  const Json got = e.get();
  std::vector<std::string> keys;
  for (const auto& [area, level] : got.items()) {
    keys.push_back(area);
    EXPECT_TRUE(level.is_number_integer()) << area;
  }
  // get() returns an integer for each area in the order of PERM_AREAS, including areas the loaded
  // map did not have, such as backup, which comes back as 0.
  EXPECT_EQ(keys, std::vector<std::string>(qv::PERM_AREAS.begin(), qv::PERM_AREAS.end()));
  EXPECT_EQ(got["members"], 1);
  EXPECT_EQ(got["orders"], 2);
  EXPECT_EQ(got["overview"], 1);
  EXPECT_EQ(got["backup"], 0);
}

// Gives each test two registered members and a freshly filled page. Sara has no name on purpose,
// so the fallback "-" can be checked; the country code lets a number typed in local form be
// completed.
class Admin : public qvtest::TabsFixture {
 protected:
  void SetUp() override {
    TabsFixture::SetUp();
    // The base set-up has to run first, since it provides the account and the window used here.
    // The page is refreshed afterwards so that it reads these members.
    acc().db().tx([](Json& d) {
      d["settings"]["default_country_code"] = "92";
      d["registered_users"] =
          Json::array({{{"jid", ALI}, {"mobile_number", "+923001112222"}, {"name", "Ali"}},
                       {{"jid", SARA}, {"mobile_number", "+923003334444"}}});
    });
    page()->refresh();
  }
  // The page is found by its position among the window's pages; if another page takes place 10,
  // the cast gives null.
  qv::AdminTab* page() { return dynamic_cast<qv::AdminTab*>(window_parts(win()).pages[10]); }
  static QString cell(QTableView* t, int row, int col, int role = Qt::DisplayRole) {
    return t->model()->index(row, col).data(role).toString();
  }
  static int rows(QTableView* t) { return t->model()->rowCount(); }
  // The users table's row of `name`, or -1.
  int row_of(const QString& name) {
    for (int r = 0; r < rows(page()->users); ++r)
      if (cell(page()->users, r, 0) == name) return r;
    return -1;
  }
  // The row is looked up by name each time, because rows move when users are added or deleted.
  void pick(const QString& name) {
    const int r = row_of(name);
    if (r < 0) ADD_FAILURE() << "no user " << name.toStdString();
    page()->users->selectRow(r);
  }
  void pick_wa(int row) { page()->wa->selectRow(row); }
  QString status_of(const QString& name) {
    const int r = row_of(name);
    // "(none)" keeps a user who is missing from the table apart from one with any real status.
    return r < 0 ? "(none)" : cell(page()->users, r, 2);
  }
  // Sets a user's stored ban end and failure count directly in the store.
  void ban(const std::string& name, double until, bool blocked = false) {
    // The lock is held until the save is done, because u points into the store's own records. The
    // time is in seconds since the epoch, 0 meaning no ban, and both fields are overwritten on
    // each call: ban("cyd", 0, true) blocks without a timed ban.
    std::lock_guard lk(vault->lock);
    Json* u = vault->find_user_record(name);
    ASSERT_TRUE(u);
    (*u)["locked_until"] = until;
    (*u)["blocked"] = blocked;
    vault->save_vault();
  }
  Json admins() { return acc().db().snapshot().value("wa_admins", Json::array()); }
  // Answers a staff user dialog: name and password typed, then Save.
  static Answer user_form(const QString& name, const QString& pw) {
    // The texts are captured by value, since the reply runs later, when the dialog is open.
    return [name, pw](QWidget* w) {
      auto* d = dynamic_cast<qv::UserDialog*>(w);
      ASSERT_TRUE(d);
      // The name is read-only when editing, so callers pass an empty name there and it is never
      // typed.
      if (!d->name->isReadOnly()) d->name->setText(name);
      d->pw->setText(pw);
      click(w, "Save");
    };
  }
  // Answers a WhatsApp admin dialog: member by chat id (or "-"), number, PIN.
  static Answer wa_form(const std::string& jid, const QString& number, const QString& pin) {
    return [jid, number, pin](QWidget* w) {
      auto* d = dynamic_cast<qv::WaAdminDialog*>(w);
      ASSERT_TRUE(d);
      // When editing, the member and number fields are disabled and are left alone, so only the
      // PIN argument counts. When adding, an empty chat id stands for the "-" entry.
      if (d->member->isEnabled()) d->member->setCurrentIndex(d->member->findData(qv::qs(jid)));
      if (d->number->isEnabled()) d->number->setText(number);
      d->pin->setText(pin);
      click(w, "Save");
    };
  }
};

TEST_F(Admin, DialogsInAddAndEditMode) {
  {
    qv::UserDialog add(page());
    EXPECT_EQ(add.windowTitle(), "Add user");
    EXPECT_EQ(add.size(), QSize(520, 640));
    EXPECT_FALSE(add.name->isReadOnly());
    // A new user can only be an employee: the list has that one role and cannot be changed.
    EXPECT_EQ(add.role->count(), 1);
    EXPECT_EQ(add.role->currentText(), "Employee");
    EXPECT_FALSE(add.role->isEnabled());
    EXPECT_EQ(add.pw->echoMode(), QLineEdit::Password);
    add.name->setText("  neo  ");
    add.pw->setText(" pass word ");
    const Json v = add.values();
    EXPECT_EQ(v["username"], "neo");
    // The name loses its outer spaces but the password keeps them, as they are part of what the
    // user must type to log in.
    EXPECT_EQ(v["password"], " pass word ");
    EXPECT_EQ(v["role"], "employee");
    EXPECT_EQ(v["perms"]["overview"], 1);
  }
  {
    qv::UserDialog edit(page(), *vault->get("ann"));
    EXPECT_EQ(edit.windowTitle(), "Edit");
    EXPECT_EQ(edit.name->text(), "ann");
    EXPECT_TRUE(edit.name->isReadOnly());
    EXPECT_EQ(edit.values()["perms"]["members"], 2);
    // The stored password is never put in the field; an empty one means that it stays as it is.
    EXPECT_EQ(edit.values()["password"], "");
  }
  {
    qv::UserDialog boss(page(), *vault->get("boss"));
    EXPECT_EQ(boss.role->currentText(), "Master Admin");
    const Json v = boss.values();
    EXPECT_EQ(v["role"], "master");
    for (const auto& [area, box] : boss.perms->boxes) {
      EXPECT_FALSE(box->isEnabled()) << area;
      // The boxes are locked, but values() still reports level 2 for each area.
      EXPECT_EQ(v["perms"][area], 2) << area;
    }
  }
  {
    qv::WaAdminDialog add(page());
    QStringList items;
    for (int i = 0; i < add.member->count(); ++i) items << add.member->itemText(i);
    // The first entry stands for no member. The others join name and number, with "-" in place of
    // Sara's missing name.
    EXPECT_EQ(items.join("|"), QString::fromUtf8("-|Ali · +923001112222|- · +923003334444"));
    EXPECT_EQ(add.pin->placeholderText(), "1234");
    EXPECT_EQ(add.pin->echoMode(), QLineEdit::Password);
    // Ten characters are typed and the field keeps eight, a space and 1 to 7; values() then trims
    // the space, which leaves seven digits.
    add.pin->setText(" 123456789");
    EXPECT_EQ(add.pin->text(), " 1234567");  // eight characters at most
    add.number->setText(" 0300 1 ");
    const Json v = add.values();
    EXPECT_EQ(v["pin"], "1234567");
    EXPECT_EQ(v["number"], "0300 1");
    EXPECT_EQ(v["jid"], "");
    add.pin->clear();
    // An emptied PIN is reported as null, not as an empty string.
    EXPECT_TRUE(add.values()["pin"].is_null());
  }
  {
    // A master record with a PIN whose member is gone: "-", all 2 and changeable.
    const Json entry{{"jid", "gone@s.whatsapp.net"}, {"role", "master"}, {"pin", {{"salt", "a"}}}};
    // The chat id matches no registered member, and the PIN is a record, not text. The dialog can
    // therefore only hint with dots that a PIN exists.
    qv::WaAdminDialog edit(page(), entry);
    EXPECT_EQ(edit.member->currentText(), "-");
    EXPECT_FALSE(edit.member->isEnabled());
    EXPECT_FALSE(edit.number->isEnabled());
    EXPECT_EQ(edit.pin->placeholderText(), QString::fromUtf8("••••"));
    EXPECT_EQ(edit.pin->text(), "");
    for (const auto& [area, box] : edit.perms->boxes) {
      // Unlike a staff master, a WhatsApp master keeps boxes that can be changed; level 2 is only
      // where they start.
      EXPECT_TRUE(box->isEnabled()) << area;
      EXPECT_EQ(box->currentIndex(), 2) << area;
    }
  }
}

TEST_F(Admin, UserStatusesAndTheBlockButton) {
  // With the clock held still, the time left is exactly what each case asks for, however slowly
  // the test runs.
  qv::PinnedClock clock(qv::make_utc(2026, 5, 1, 12));
  // The clock counts milliseconds, while the store keeps ban ends in seconds.
  const double now = static_cast<double>(clock.now().time_since_epoch().count()) / 1000.0;
  ASSERT_TRUE(vault->create_user("cyd", "cypass1", "employee", Json()).ok);
  struct Case {
    double left;
    bool blocked;
    const char* status;
  };
  // Minutes are rounded up, so 61 seconds show as 2. Half a second shows 0 min but still counts as
  // banned, and a block wins over a ban that is still running.
  const Case cases[] = {{60, false, "banned 1 min"},    {61, false, "banned 2 min"},
                        {3600, false, "banned 60 min"}, {0.5, false, "banned 0 min"},
                        {600, true, "blocked"},         {0, false, "active"}};
  for (const auto& c : cases) {
    // No time left is stored as 0, not as the present moment, so that case has no ban at all.
    ban("ann", c.left ? now + c.left : 0, c.blocked);
    page()->refresh();
    EXPECT_EQ(status_of("ann"), c.status) << c.left;
    // Despite its name this holds the expected colour of either kind: each case with time left
    // uses the bad tone, the active one the ok tone.
    const QString bad = QString::fromStdString(qv::tone_color(c.left ? "bad" : "ok"));
    EXPECT_EQ(
        page()->users->model()->index(row_of("ann"), 2).data(Qt::ForegroundRole).value<QColor>(),
        QColor(bad));
  }
  EXPECT_EQ(status_of("boss"), "active");
  EXPECT_EQ(cell(page()->users, 0, 1), "Master Admin");
  EXPECT_EQ(status_of("cyd"), "active");
  EXPECT_EQ(cell(page()->users, row_of("cyd"), 3), "-");  // never logged in

  // Nothing chosen: the four buttons off; a blocked user's button unblocks.
  EXPECT_FALSE(page()->b_edit->isEnabled());
  EXPECT_EQ(page()->b_block->text(), "Block");
  ban("cyd", 0, true);
  page()->refresh();
  pick("cyd");
  EXPECT_TRUE(page()->b_del->isEnabled());
  EXPECT_EQ(page()->b_block->text(), "Unblock");
  pick("boss");  // one's own row: enabled too
  EXPECT_TRUE(page()->b_block->isEnabled());
  EXPECT_EQ(page()->b_block->text(), "Block");
}

TEST_F(Admin, OwnAccountRefusedBeforeAnyQuestion) {
  const QString not_self = "You cannot do this to your own account.";
  pick("boss");
  EXPECT_EQ(error_of([&] { page()->block_user(); }), not_self);
  // One box means the refusal was all that appeared.
  ASSERT_EQ(boxes.size(), 1);
  pick("boss");
  EXPECT_EQ(error_of([&] { page()->delete_user(); }), not_self);
  ASSERT_EQ(boxes.size(), 1);  // no delete question came first
  EXPECT_TRUE(vault->get("boss"));

  // Demoting oneself: the role read back from the dialog is checked before the store.
  pick("boss");
  // The master's role cannot be changed in the dialog, so its item data is swapped to make
  // values() return employee. The new password typed with it shows whether any part of the edit
  // was saved.
  run_with([&] { page()->edit_user(); }, {[](QWidget* w) {
             auto* d = dynamic_cast<qv::UserDialog*>(w);
             d->role->setItemData(0, "employee");
             d->pw->setText("brandnew");
             click(w, "Save");
           }});
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_TRUE(boxes[1].endsWith(not_self));
  // The old password still works, so the refused edit stored nothing.
  EXPECT_TRUE(vault->authenticate("boss", "secret1").ok);

  // The Master Admin editing itself as itself: a new password, permissions ignored.
  pick("boss");
  run_with([&] { page()->edit_user(); }, {user_form("", "brandnew")});
  EXPECT_EQ(note(), "User saved.");
  EXPECT_TRUE(vault->authenticate("boss", "brandnew").ok);
  // Unban on one's own row goes ahead.
  pick("boss");
  run_with([&] { page()->unban_user(); });
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(note(), "Ban removed: the user can log in again.");
}

TEST_F(Admin, UserActionsReportAndRefresh) {
  // Add: refused (the store checks the name first), then saved.
  run_with([&] { page()->add_user(); }, {user_form("", "")});
  // Name and password are both empty here, and the name error is the one reported.
  EXPECT_TRUE(boxes.last().endsWith("User name: 3-32 letters, digits or . _ - @ (no spaces)."));
  // Five characters, one short of the minimum.
  run_with([&] { page()->add_user(); }, {user_form("cyd", "12345")});
  EXPECT_TRUE(boxes.last().endsWith("The password needs at least 6 characters."));
  // Names are compared without regard to case, so ANN clashes with ann.
  run_with([&] { page()->add_user(); }, {user_form("ANN", "annpass2")});
  EXPECT_TRUE(boxes.last().endsWith("This user name is already used."));
  // A refusal still rebuilds the page: a user added elsewhere shows.
  ASSERT_TRUE(vault->create_user("elsewhere", "pass123", "employee", Json()).ok);
  run_with([&] { page()->add_user(); }, {user_form("x", "pass123")});
  EXPECT_NE(status_of("elsewhere"), "(none)");
  // The page stores the trimmed name but the password with its spaces, as the login below
  // confirms.
  run_with([&] { page()->add_user(); }, {user_form("  cyd  ", " pass 1 ")});
  EXPECT_EQ(note(), "User saved.");
  EXPECT_TRUE(vault->authenticate("cyd", " pass 1 ").ok);
  EXPECT_EQ(status_of("cyd"), "active");

  // Edit: a short new password is refused and changes nothing; empty keeps it.
  pick("cyd");
  run_with([&] { page()->edit_user(); }, {user_form("", "12345")});
  EXPECT_TRUE(boxes.last().endsWith("The password needs at least 6 characters."));
  pick("cyd");
  run_with([&] { page()->edit_user(); }, {user_form("", "")});
  EXPECT_EQ(note(), "User saved.");
  // Neither the refused short password nor the empty one replaced the old password.
  EXPECT_TRUE(vault->authenticate("cyd", " pass 1 ").ok);

  // Block toggles; the Master Admin cannot be blocked.
  pick("cyd");
  run_with([&] { page()->block_user(); });
  EXPECT_EQ(status_of("cyd"), "blocked");
  pick("cyd");
  EXPECT_EQ(page()->b_block->text(), "Unblock");
  // The same action undoes the block; what it does depends on the user's present state.
  run_with([&] { page()->block_user(); });
  EXPECT_EQ(status_of("cyd"), "active");
  EXPECT_EQ(note(), "User saved.");

  // Delete: No keeps the user and the selection (no refresh); Yes deletes.
  pick("cyd");
  QString asked;
  run_with([&] { page()->delete_user(); }, {press("No")});
  EXPECT_TRUE(boxes.last().contains("Delete: cyd")) << boxes.last().toStdString();
  EXPECT_TRUE(page()->sel());
  EXPECT_TRUE(vault->get("cyd"));
  // No new pick is needed, because answering No left the row selected.
  run_with([&] { page()->delete_user(); }, {press("Yes")});
  EXPECT_EQ(note(), "User deleted.");
  EXPECT_FALSE(vault->get("cyd"));
  EXPECT_EQ(status_of("cyd"), "(none)");
  // The refresh after the deletion leaves no row chosen, which switches the button off.
  EXPECT_FALSE(page()->b_edit->isEnabled());
}

TEST_F(Admin, EveryActionNeedsTheMasterAdmin) {
  sign_in("ann");
  const std::vector<std::pair<const char*, std::function<void()>>> actions = {
      {"add_user", [&] { page()->add_user(); }},
      {"edit_user", [&] { page()->edit_user(); }},
      {"block_user", [&] { page()->block_user(); }},
      {"unban_user", [&] { page()->unban_user(); }},
      {"delete_user", [&] { page()->delete_user(); }},
      {"add_wa", [&] { page()->add_wa(); }},
      {"edit_wa", [&] { page()->edit_wa(); }},
      {"remove_wa", [&] { page()->remove_wa(); }},
      {"save_guard", [&] { page()->save_guard(); }}};
  // Made through the service so that a WhatsApp row can be selected: without one, edit_wa and
  // remove_wa return silently and would never reach the rights check.
  ASSERT_TRUE(qv::svc_wa_admin_save(ALI, "employee", Json()).ok);
  page()->refresh();
  const Json cfg_before = vault->cfg();
  for (const auto& [name, action] : actions) {
    // Both tables get a selection in every round, so that a missing row cannot be the reason for a
    // refusal.
    pick("boss");
    pick_wa(0);
    // Differs from the stored limit, so a save that slipped through would show in the
    // configuration compared at the end.
    page()->max_fails->setValue(20);
    EXPECT_TRUE(error_of(action).startsWith("Only the Master Admin")) << name;
    // A single box shows that the refusal came before any dialog or question.
    EXPECT_EQ(boxes.size(), 1) << name;
  }
  EXPECT_EQ(vault->users().size(), 2u);
  EXPECT_EQ(admins().size(), 1u);
  EXPECT_EQ(vault->cfg(), cfg_before);
}

TEST_F(Admin, WhatsAppAdminsAndTheirPins) {
  // Add with a PIN typed with other signs: only its digits are stored.
  run_with([&] { page()->add_wa(); }, {wa_form(ALI, "", "12-34")});
  EXPECT_EQ(note(), "WhatsApp admin saved.");
  ASSERT_EQ(admins().size(), 1u);
  EXPECT_TRUE(qv::pin_matches(admins()[0]["pin"], "1234"));
  EXPECT_EQ(cell(page()->wa, 0, 0), "Ali");
  EXPECT_EQ(cell(page()->wa, 0, 2), "Employee");
  EXPECT_EQ(cell(page()->wa, 0, 3), QString::fromUtf8("✓"));

  // Edit with the PIN empty keeps it; Add with it empty removes it.
  pick_wa(0);
  run_with([&] { page()->edit_wa(); }, {wa_form("", "", "")});
  EXPECT_TRUE(qv::pin_matches(admins()[0]["pin"], "1234"));
  // Adding a member who is already an admin updates that entry instead of making a second one; the
  // count of 2 further down depends on this.
  run_with([&] { page()->add_wa(); }, {wa_form(ALI, "", "")});
  EXPECT_FALSE(admins()[0].contains("pin"));
  EXPECT_EQ(cell(page()->wa, 0, 3), "-");
  pick_wa(0);
  run_with([&] { page()->edit_wa(); }, {wa_form("", "", "9")});
  EXPECT_TRUE(qv::pin_matches(admins()[0]["pin"], "9"));
  pick_wa(0);
  // Text without a digit is not the same as an empty field: nothing is left after filtering, and
  // the stored PIN is removed.
  run_with([&] { page()->edit_wa(); }, {wa_form("", "", "abc")});
  EXPECT_FALSE(admins()[0].contains("pin"));

  // A typed number becomes a member first; a non-number is refused; neither gives the pick text.
  run_with([&] { page()->add_wa(); }, {wa_form("", "0300 5556666", "")});
  EXPECT_EQ(note(), "WhatsApp admin saved.");
  ASSERT_EQ(admins().size(), 2u);
  EXPECT_EQ(admins()[1]["jid"], "923005556666@s.whatsapp.net");
  EXPECT_EQ(rows(page()->wa), 2);
  run_with([&] { page()->add_wa(); }, {wa_form("", "12ab", "")});
  EXPECT_TRUE(
      boxes.last().endsWith("Wrong number. Write it with the country code, e.g. +923001234567."));
  run_with([&] { page()->add_wa(); }, {wa_form("", "", "")});
  EXPECT_TRUE(boxes.last().endsWith("Choose a member or write a new number."));
  EXPECT_EQ(admins().size(), 2u);

  // Edit of an admin whose member was deleted is refused.
  acc().db().tx([](Json& d) { d["registered_users"].erase(0); });
  // Ali was the first member and is now gone from the members, but his admin entry is still row 0
  // of the table.
  pick_wa(0);
  run_with([&] { page()->edit_wa(); }, {wa_form("", "", "")});
  EXPECT_TRUE(boxes.last().endsWith("Member not found."));

  // Remove asks with the chat id; No keeps it, Yes removes it.
  pick_wa(0);
  QString asked;
  // The member's name can no longer be looked up, so the question has to show the chat id. The
  // reply notes that label before it answers No.
  run_with([&] { page()->remove_wa(); }, {[&](QWidget* w) {
             for (auto* l : w->findChildren<QLabel*>())
               if (l->text() == qv::qs(ALI)) asked = l->text();
             click(w, "No");
           }});
  EXPECT_EQ(asked, qv::qs(ALI));
  EXPECT_EQ(admins().size(), 2u);
  pick_wa(0);
  run_with([&] { page()->remove_wa(); }, {press("Yes")});
  EXPECT_EQ(note(), "WhatsApp admin removed.");
  EXPECT_EQ(admins().size(), 1u);

  // Nothing selected: nothing happens.
  page()->wa->clearSelection();
  page()->wa->setCurrentIndex({});
  // With neither a selected nor a current row, both actions return without a dialog or an error.
  run_with([&] { page()->edit_wa(); });
  run_with([&] { page()->remove_wa(); });
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Admin, LooseAdminRecordsShowTheirFallbacks) {
  acc().db().tx([](Json& d) { d.erase("wa_admins"); });
  page()->refresh();
  // With no list at all the table still has one row, a placeholder of dashes.
  EXPECT_EQ(rows(page()->wa), 1);
  EXPECT_EQ(cell(page()->wa, 0, 0), "-");
  acc().db().tx([](Json& d) {
    d["wa_admins"] = Json::array({{{"jid", "x@lid"}, {"name", "<b>Bo</b>"}},
                                  {{"jid", "y@lid"}, {"number", "+92300"}, {"role", "boss"}},
                                  "junk"});
  });
  page()->refresh();
  // Three entries but two rows: the one that is not an object is skipped.
  ASSERT_EQ(rows(page()->wa), 2);
  EXPECT_EQ(cell(page()->wa, 0, 0), "<b>Bo</b>");
  // Without a number the chat id is shown in its place.
  EXPECT_EQ(cell(page()->wa, 0, 1), "x@lid");
  EXPECT_EQ(cell(page()->wa, 0, 2), "Employee");
  EXPECT_EQ(cell(page()->wa, 1, 0), "-");
  EXPECT_EQ(cell(page()->wa, 1, 1), "+92300");
  // A missing role reads as Employee, while an unknown one shows its text key, "role_" and the
  // stored value.
  EXPECT_EQ(cell(page()->wa, 1, 2), "role_boss");
}

TEST_F(Admin, EveryTenthTickRefreshes) {
  auto* p = page();
  // Set to zero because the tick count decides when a refresh is due, and the expected rounds are
  // counted from here.
  p->ticks_ = 0;
  std::vector<int> refreshed;
  for (int i = 1; i <= 21; ++i) {
    // Each round adds a user behind the page's back, so the row count grows only in a round whose
    // tick refreshed. The 21 rounds cover two refreshes and the tick after the second.
    ASSERT_TRUE(vault->create_user("user" + std::to_string(i), "pass123", "", Json()).ok);
    const int before = rows(p->users);
    p->tick(qv::WindowStatus{});
    if (rows(p->users) != before) refreshed.push_back(i);
  }
  EXPECT_EQ(refreshed, (std::vector<int>{10, 20}));
  // Unsaved values in the boxes go at the refresh a tick makes.
  p->max_fails->setValue(7);
  while (p->ticks_ % 10 != 9) p->tick(qv::WindowStatus{});
  // The loop takes the count from 21 to 29, and none of those ticks touches the typed 7. The next
  // one is the thirtieth and puts back the stored 3.
  EXPECT_EQ(p->max_fails->value(), 7);
  p->tick(qv::WindowStatus{});
  EXPECT_EQ(p->max_fails->value(), 3);
}

TEST_F(Admin, LoginGuardStoresItsBoundsOrSaysItWasNotSaved) {
  auto* p = page();
  EXPECT_EQ(p->max_fails->minimum(), 1);
  EXPECT_EQ(p->max_fails->maximum(), 20);
  EXPECT_EQ(p->ban_min->maximum(), 10080);
  EXPECT_EQ(p->ban_min->suffix(), " min");
  // Both values sit on their upper bounds, to show that the limits themselves are accepted and
  // stored unchanged. 10080 minutes are seven days.
  p->max_fails->setValue(20);
  p->ban_min->setValue(10080);
  run_with([&] { p->save_guard(); });
  EXPECT_EQ(note(), "Saved.");
  EXPECT_EQ(vault->cfg(), (Json{{"max_fails", 20}, {"ban_minutes", 10080}}));

  // Neither copy of the store writable: an error box, not "Saved.".
  keys.env.set("QEL_KEY_DIR", (keys.tmp / "blocker" / "keys").string());
  qvtest::write_file(keys.tmp / "blocker", "x");
  // The other copy is blocked in the same way: its folder is removed and a file takes the name.
  std::filesystem::remove_all(qv::paths().BASE_DIR / ".sys");
  qvtest::write_file(qv::paths().BASE_DIR / ".sys", "x");
  p->max_fails->setValue(4);
  EXPECT_EQ(error_of([&] { p->save_guard(); }),
            "The login protection was not saved: user store not writable");
}

}  // namespace
