// The Connection page in the real window, over real accounts and the stand-ins.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QTest>
#include <atomic>
#include <thread>

#include "base/values.hpp"
#include "components/components.hpp"
#include "components/installer_fixture.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/qr_decode.hpp"
#include "gui/tabs_fixture.hpp"
#include "records/secrets.hpp"
#include "text/strings.hpp"

namespace {

using qv::Json;
using qvtest::spin_until;

// The QR encoder and the tunnel timings are set for the whole process, so a test that changes them
// would affect the next one. `TearDown` restores both, whatever the test did.
class Connection : public qvtest::TabsFixture {
 protected:
  void TearDown() override {
    // The encoder comes back before the base class takes the window down, the timings only
    // afterwards, so a link that is stopped during teardown still uses the test's short waits.
    qv::set_qrcode_handle(qv::builtin_qrcode());
    TabsFixture::TearDown();
    qv::set_tunnel_timings({});
  }
  // Updates the page by hand with the window's present status, so a test decides exactly when the
  // page looks.
  void tick() { conn()->tick(win()->status()); }
  // The tunnel client's stand-in in bin, polled and stopped quickly.
  static void install_tunnel_client() {
    std::filesystem::create_directories(qv::paths().BIN_DIR);
    std::filesystem::copy_file(QV_FAKE_CLOUDFLARED, qv::paths().BIN_DIR / "cloudflared",
                               std::filesystem::copy_options::overwrite_existing);
    // Call this before the first `toggle_tunnel`. The poll runs at 40 ms and gives up after 500
    // ms, which keeps a start or stop within a test's patience.
    qv::TunnelTimings t;
    t.poll_interval = std::chrono::milliseconds(40);
    t.poll_timeout = std::chrono::milliseconds(500);
    t.kill = {std::chrono::milliseconds(400), std::chrono::milliseconds(2000)};
    qv::set_tunnel_timings(t);
  }
  // The website-name service's answer to sub_get: names under names.test, and
  // a1's name `host` (none when empty).
  static Json names_answer(const std::string& host, bool rename_allowed) {
    // With an empty `host` the list stays empty: names are on offer but this account has none,
    // which is the state that makes the page ask for one.
    Json subs = Json::array();
    if (!host.empty())
      subs.push_back({{"acc_id", "a1"}, {"host", host}, {"rename_allowed", rename_allowed}});
    return Json{{"sub", {{"enabled", true}, {"base", "names.test"}}}, {"subdomains", subs}};
  }
  std::vector<std::string> actions_sent() {
    // `sent` is shared with the code that answers the requests, so it is read under its lock and
    // copied out; the caller can then go through the copy freely.
    std::lock_guard lock(sent_mu);
    std::vector<std::string> out;
    for (const auto& r : sent) out.push_back(qv::text_of(r["action"]));
    return out;
  }
};

TEST_F(Connection, QrCodeFromTheEngineReportAndThePanelMessages) {
  qv::set_qrcode_handle(qv::builtin_qrcode());
  // The cast pointer is gone after this statement. The reference stays good only because the
  // account goes on holding its engine part.
  qv::EngineManager& eng =
      *std::static_pointer_cast<qv::EngineManager>(acc().part(qv::AccountPart::engine));
  const std::string code = "2@Qv8kLmN0pQ,rStUvWxYz0123456789==,AbCdEfGh";
  // The report is fed in directly, so no engine process is needed to reach this state.
  eng.update_status({{"state", "qr"}, {"qr", code}});
  tick();
  qv::ConnectionTab* p = conn();
  ASSERT_TRUE(p->qr->matrix());
  EXPECT_EQ(p->qr->message(), "");
  EXPECT_EQ(p->st->text(), "Waiting for QR scan");
  // The code is read back from the grabbed pixels. A matrix that exists but is painted too small,
  // cropped or mirrored would not give the same text.
  auto found = qvtest::decode_qr(p->qr->grab().toImage());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], code);

  eng.update_status({{"state", "connected"}, {"me", {{"id", "923001112222:7@s.whatsapp.net"}}}});
  tick();
  // Connecting has to drop the old matrix too; otherwise a used code would stay on show above the
  // new message.
  EXPECT_FALSE(p->qr->matrix());
  EXPECT_EQ(p->qr->message(), "Connected. No QR code needed.");
  EXPECT_EQ(p->st->text(), "Connected");

  qv::set_qrcode_handle(nullptr);  // no encoder: the engine's code has no matrix
  eng.update_status({{"state", "qr"}, {"qr", code}});
  tick();
  EXPECT_FALSE(p->qr->matrix());
  EXPECT_EQ(p->qr->message(),
            "QR module is missing: install it on the Connection page under Components (plugins).");

  // Start and Stop follow `running` alone; Log out is never touched.
  qv::WindowStatus st;
  // State "error" with `running` true is the telling mix: Stop is on and Start is off, so the
  // buttons cannot be following the state's name.
  st.engine.state = "error";
  st.engine.running = true;
  p->tick(st);
  EXPECT_FALSE(p->b_start->isEnabled());
  EXPECT_TRUE(p->b_stop->isEnabled());
  EXPECT_TRUE(p->b_logout->isEnabled());
  st.engine.state = "stopped";
  st.engine.running = false;
  // With the engine stopped, a saved session decides the message: with one, Start is enough;
  // without one, a QR code is announced.
  st.engine.has_session = true;
  p->tick(st);
  EXPECT_EQ(p->qr->message(), "Session saved. Press Start bot.");
  EXPECT_TRUE(p->b_start->isEnabled());
  EXPECT_FALSE(p->b_stop->isEnabled());
  st.engine.has_session = false;
  p->tick(st);
  EXPECT_EQ(p->qr->message(), "Press Start bot. The QR code appears here in a few seconds.");
}

TEST_F(Connection, TheCoversSayTheyHideTheQrCodeAndTheComponents) {
  std::vector<std::string> said;
  // Protected has no meta-object of its own: find it among the widgets.
  for (auto* w : conn()->findChildren<QWidget*>())
    if (auto* shield = dynamic_cast<qv::Protected*>(w))
      for (auto* label : shield->cover->findChildren<QLabel*>())
        said.push_back(label->text().toStdString());
  // Compares whole label texts, so a sentence that is only part of a longer one does not count.
  auto has = [&](const std::string& text) {
    return std::find(said.begin(), said.end(), text) != said.end();
  };
  EXPECT_TRUE(has("The QR code for linking WhatsApp shows only after the admin password."));
  EXPECT_TRUE(
      has("The components (WhatsApp engine, QR module, plugins) and their Install buttons open "
          "only with the admin password."));
  // A cover with a different sentence would still hide its content, so the wrong text has to be
  // ruled out by name.
  EXPECT_FALSE(has("Error log, system log and plugin details open only with the admin password."));
}

TEST_F(Connection, ComponentsGridHasFourteenRows) {
  // The 14 counts rows of the grid layout, not components; `rows` holds the six components
  // themselves.
  EXPECT_EQ(conn()->comp_grid->rowCount(), 14);
  EXPECT_EQ(conn()->rows.size(), 6u);
}

// A page that counts the component reads it starts.
struct CountingPage : qv::ConnectionTab {
  using ConnectionTab::ConnectionTab;
  // Replaces the base version without calling it, so a count shows how often `tick` asks for a
  // refresh and nothing is read in the background.
  void refresh() override { ++refreshes; }
  int refreshes = 0;
};

TEST_F(Connection, InstallJobsDisableEveryRowAndEndInOneRefresh) {
  // Holds the fake installation open until the test lets it go, which makes the busy state last as
  // long as the checks need.
  std::atomic<bool> release{false};
  qv::COMPONENTS().set_installer("voice", [&](qv::ComponentManager& cm) {
    cm.update_job("voice", {.progress = 40, .text = std::string("Downloading")});
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // An exception is how an installer reports failure. Its text appears after "Installation
    // failed: " in the row's note below.
    throw std::runtime_error("the model did not arrive");
  });
  CountingPage page(win());
  page.tick(win()->status());  // the first tick: no refresh
  EXPECT_EQ(page.refreshes, 0);
  EXPECT_EQ(note().toStdString(), "");
  page.install("voice");
  EXPECT_EQ(note(), "Installation started. Progress is shown next to the component.");
  // The installation runs beside the test, so the ticks have to wait until it has reported its 40.
  ASSERT_TRUE(spin_until([&] { return qv::COMPONENTS().job("voice").progress == 40; }));
  page.tick(win()->status());
  page.tick(win()->status());
  EXPECT_EQ(page.refreshes, 0);  // idle to busy and busy to busy
  // One job blocks the buttons of all rows, but only the row being installed shows a progress bar.
  for (const auto& [key, row] : page.rows) {
    EXPECT_FALSE(row.btn->isEnabled()) << key;
    EXPECT_EQ(!row.bar->isHidden(), key == "voice") << key;
  }
  EXPECT_EQ(page.rows["voice"].status->text(), "Downloading");
  EXPECT_EQ(page.rows["voice"].bar->value(), 40);

  // A second job while one runs is refused, as is a user below the Master Admin.
  EXPECT_EQ(error_of([&] { page.install("mysql"); }),
            "Another installation is running. Please wait.");
  // The job is still running here, yet the answer is the access message and not "Another
  // installation is running": the user's rank is checked first.
  sign_in("ann");
  EXPECT_EQ(error_of([&] { page.install("mysql"); }).toStdString(), qv::tr("m_master_only"));
  sign_in("boss");

  release = true;
  ASSERT_TRUE(spin_until([] { return !qv::COMPONENTS().any_busy(); }));
  // The first tick sees busy turn to idle and refreshes; the second sees idle again and must not.
  // That makes exactly one.
  page.tick(win()->status());
  page.tick(win()->status());
  EXPECT_EQ(page.refreshes, 1);
  EXPECT_TRUE(page.rows["voice"].bar->isHidden());
  EXPECT_EQ(page.rows["voice"].note->text(), "Installation failed: the model did not arrive");
  EXPECT_FALSE(page.rows["voice"].note->isHidden());
  EXPECT_EQ(page.rows["voice"].status->text(), "Not installed (needed for offline voice messages)");
  EXPECT_TRUE(page.rows["mysql"].btn->isEnabled());
  // The installer set above refers to the local `release`, which ends with this test, so it has to
  // be replaced before then.
  qv::COMPONENTS().set_installer("voice", [](qv::ComponentManager&) {
    throw std::runtime_error("voice: not available in this build");
  });
}

// Start bot with a Node.js too old for the engine's library says so with the version
// it needs, on the Connection page, and offers the Node.js install right there.
TEST_F(Connection, StartWithATooOldNodeOffersItsInstall) {
  qvtest::write_fake_runtime(qv::paths().RUNTIME_NODE_DIR, "v20.11.1");
  // Done after the fake runtime is written, so that the next start reads v20.11.1 and not a
  // version found earlier.
  qv::ENGINE().reset_node_version();
  std::atomic<int> installs{0};
  qv::COMPONENTS().set_installer("node", [&](qv::ComponentManager&) { ++installs; });
  const std::string asked =
      qv::tr("m_node_old", {{"v", "v20.11.1"}}) + "\n\n" + qv::tr("q_install_node");
  // No comes first: the count covers both rounds, so a final 1 means that the first round
  // installed nothing.
  for (const char* answer : {"No", "Yes"}) {
    SCOPED_TRACE(answer);
    run_with([&] { win()->start_bot(); }, {press(answer)}, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QString::fromStdString(asked))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("20.19, 22.12 or later is needed"));
  }
  // The installation is a background job, so the count is read only after it has ended.
  ASSERT_TRUE(spin_until([&] { return !qv::COMPONENTS().any_busy(); }));
  EXPECT_EQ(installs.load(), 1);  // only the Yes installs
}

TEST_F(Connection, CheckAgainReadsNodeAndGatesTheEngineButton) {
  qv::ConnectionTab* p = conn();
  const auto node = qv::paths().RUNTIME_NODE_DIR;
  // v20.11.1 is below 20.19 and is refused, while v20.19.0 is the lowest accepted version of its
  // line. A runtime that prints nothing counts as missing. Only the accepted version opens the
  // engine's button and turns Install into Reinstall.
  struct Case {
    std::string prints, status, node_button;
    bool engine_button;
  } cases[] = {
      {"v18.19.0", "v18.19.0 - too old: Node.js 20.19, 22.12 or later is needed", "Install", false},
      {"v20.11.1", "v20.11.1 - too old: Node.js 20.19, 22.12 or later is needed", "Install", false},
      {"v20.19.0", "v20.19.0", "Reinstall", true},
      {"", qv::tr("chk_node_missing"), "Install", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prints);
    qvtest::write_fake_runtime(node, c.prints);
    // The version is read in the background. Putting -1 here first lets the wait below tell a new
    // result from the one left by the round before.
    p->node_versions_ = {"unread", -1};
    p->refresh();
    ASSERT_TRUE(spin_until([&] { return p->node_versions_.second != -1; }));
    EXPECT_EQ(p->rows["node"].status->text().toStdString(), c.status);
    EXPECT_EQ(p->rows["node"].btn->text().toStdString(), c.node_button);
    EXPECT_EQ(p->rows["engine"].btn->isEnabled(), c.engine_button);
  }
  EXPECT_EQ(p->session_lbl->text(), "None yet, scan the QR code once");
}

TEST_F(Connection, WebsiteSwitchAddressesAndCopy) {
  // Port 0 lets the system pick a free port, so tests cannot collide on one. The address therefore
  // has to be asked for below and cannot be written down.
  acc().db().tx([](Json& d) { d["settings"]["web_port"] = 0; });
  qv::ConnectionTab* p = conn();
  std::vector<QString> opened;
  // Collects the addresses instead of opening a real browser.
  p->browser = [&](const QString& u) { opened.push_back(u); };
  tick();
  EXPECT_EQ(p->web_state->text(), "Off");
  EXPECT_EQ(p->web_local->text(), "-");
  EXPECT_FALSE(p->b_local_open->isEnabled());
  p->open_admin();  // nothing runs: nothing opens
  EXPECT_TRUE(opened.empty());

  p->toggle_website();
  // No tick comes in between: the switch has to repaint the page itself.
  EXPECT_EQ(p->web_state->text(), "Running");
  EXPECT_EQ(p->b_web->text(), "Turn off");
  const QString local = QString::fromStdString(qv::WEBSITE().local_url());
  EXPECT_TRUE(local.startsWith("http://127.0.0.1:"));
  EXPECT_EQ(p->web_local->text(), local);
  p->b_local_open->click();
  p->open_admin();
  EXPECT_EQ(opened, (std::vector<QString>{local, local + "/admin"}));
  // Neither address may reach the browser: `opened` still holds just the two from before.
  p->open_url("file:///etc/passwd");
  p->open_url("javascript:alert(1)");
  EXPECT_EQ(opened.size(), 2u);

  // A known clipboard text and an emptied status bar make a wrong copy or a stray note visible.
  QApplication::clipboard()->setText("before");
  window_parts(win()).status_bar->clearMessage();
  p->copy_public();  // no link: nothing copied, no note
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  EXPECT_EQ(note(), "");

  p->toggle_website();
  EXPECT_EQ(p->web_state->text(), "Off");
}

TEST_F(Connection, WhileTheLinkRunsOpenAdminUsesThePublicAddress) {
  install_tunnel_client();
  acc().db().tx([](Json& d) {
    d["settings"]["web_port"] = 0;
    // With a saved host and token the link can start without asking for a name, which is why no
    // dialog has to be answered here.
    d["settings"]["web_sub_host"] = "shop.names.test";
    d["settings"]["web_sub_token"] = qv::hide_secret(Json("tok|ready_after=0"));
  });
  qv::ConnectionTab* p = conn();
  std::vector<QString> opened;
  p->browser = [&](const QString& u) { opened.push_back(u); };
  tick();
  p->toggle_tunnel();  // starts the website too
  ASSERT_TRUE(drained_until([] { return qv::TUNNEL().state() == "running"; }));
  tick();
  EXPECT_EQ(p->web_public->text(), "https://shop.names.test");
  // The page's own button opens the bare address, and `open_admin` adds /admin to the same one.
  // Both have to prefer the public address while the link runs.
  p->open_admin();
  p->b_pub_open->click();
  EXPECT_EQ(opened,
            (std::vector<QString>{"https://shop.names.test/admin", "https://shop.names.test"}));

  // Stopped again: back to the local address.
  p->toggle_tunnel();
  opened.clear();
  p->open_admin();
  // Stopping the link leaves the website on, so there is still a local address to fall back to.
  EXPECT_EQ(opened,
            std::vector<QString>{QString::fromStdString(qv::WEBSITE().local_url()) + "/admin"});
}

TEST_F(Connection, TheDomainFieldIsLeftAloneWhileItHasTheFocus) {
  names = [](const Json& req) -> std::optional<Json> {
    if (req["action"] == "domain_request")
      return Json{{"request_ok", true},
                  {"domain", {{"domain", "myshop.pk"}, {"status", "active"}}}};
    return std::nullopt;
  };
  // Requested without the page, so that a known domain exists for a tick to put into the field.
  ASSERT_TRUE(qv::SITE_NAMES().request_domain(Json("myshop.pk")).ok);
  // A field can take the focus only when its page is showing and its window is active, so both are
  // arranged first.
  window_parts(win()).tabs->setCurrentIndex(1);
  win()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(win()));
  qv::ConnectionTab* p = conn();
  p->web_domain->setFocus();
  ASSERT_TRUE(spin_until([&] { return p->web_domain->hasFocus(); }));
  // Emptied to write another domain, then the first letters: no tick refills it.
  p->web_domain->clear();
  tick();
  EXPECT_EQ(p->web_domain->text(), "");
  QTest::keyClicks(p->web_domain, "ne");
  tick();
  EXPECT_EQ(p->web_domain->text(), "ne");
  // Deleting by keyboard keeps the focus, so an empty field alone must not bring the domain back.
  p->web_domain->selectAll();
  QTest::keyClick(p->web_domain, Qt::Key_Backspace);
  tick();
  EXPECT_EQ(p->web_domain->text(), "");
  // Left empty: the next tick shows the requested domain.
  p->web_domain->clearFocus();
  // Focus is the one thing that changed since the last tick, so the refill that follows can only
  // come from losing it.
  ASSERT_FALSE(p->web_domain->hasFocus());
  tick();
  EXPECT_EQ(p->web_domain->text(), "myshop.pk");
}

TEST_F(Connection, NamesOfBlanksOnlyEndEveryNameDialogWithNothingSent) {
  install_tunnel_client();
  acc().db().tx([](Json& d) { d["settings"]["web_port"] = 0; });
  // The service's reply refers to this variable, so giving it a new value changes what the next
  // `sub_get` returns.
  Json answer = names_answer("", false);
  names = [&](const Json& req) -> std::optional<Json> {
    if (req["action"] == "sub_get") return answer;
    // Any other request is refused with a message, so one sent by mistake leaves a trace as well
    // as an entry in the list of actions.
    return Json{{"sub_error", "odd"}, {"sub_message", "Refused"}};
  };
  qv::ConnectionTab* p = conn();
  // The first start of the link asks for a name.
  run_with([&] { p->toggle_tunnel(); }, {type({" \t  "}, "Go online")}, 1);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_NE(boxes[0].indexOf("NAME.names.test"), -1);
  // The one rename, and the change request (with a reason).
  answer = names_answer("old.names.test", true);
  (void)qv::SITE_NAMES().sub_call("sub_get", acc());
  run_with([&] { p->sub_action(); }, {type({"   "}, "Save")});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_NE(boxes[0].indexOf("NAME.names.test"), -1);
  // Without the right to rename, the same button leads to a change request, whose dialog has a
  // second field for the reason.
  answer = names_answer("old.names.test", false);
  (void)qv::SITE_NAMES().sub_call("sub_get", acc());
  // The reason is filled in, so the blank name alone must be what ends the dialog.
  run_with([&] { p->sub_action(); }, {type({"  ", "a better name"}, "Send")});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_NE(boxes[0].indexOf("old.names.test (fixed)"), -1);

  // Lets anything still waiting come through first; a late request or note would otherwise escape
  // the checks.
  QApplication::processEvents();
  win()->drain_ui_queue();
  for (const auto& a : actions_sent()) EXPECT_EQ(a, "sub_get");
  EXPECT_EQ(note(), "");
  EXPECT_EQ(qv::TUNNEL().state(), "stopped");
}

TEST_F(Connection, CustomDomainAndWebsiteNameActions) {
  qv::ConnectionTab* p = conn();
  names = [](const Json& req) -> std::optional<Json> {
    if (req["action"] == "domain_request")
      return Json{{"request_ok", true},
                  {"message", "Request <b>received</b>"},
                  {"domain",
                   {{"domain", req["domain"]},
                    {"status", "nameservers_sent"},
                    {"message", "Set <i>both</i>"},
                    {"nameservers", "a.ns.test\nb.ns.test"}}}};
    return std::nullopt;
  };
  // A blank field does nothing, not even the Master Admin check.
  sign_in("ann");
  p->web_domain->setText("   ");
  // The signed-in user would be refused, so an empty `boxes` shows that the blank field is noticed
  // before the access check.
  run_with([&] { p->apply_domain(); });
  EXPECT_TRUE(boxes.isEmpty());
  p->web_domain->setText("myshop.pk");
  EXPECT_EQ(error_of([&] { p->apply_domain(); }).toStdString(), qv::tr("m_master_only"));
  sign_in("boss");

  // No website name yet: refused before any access check or dialog.
  EXPECT_EQ(error_of([&] { p->sub_action(); }), "No website name yet. Press Go online first.");

  run_with([&] { p->apply_domain(); }, {press("Yes")});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_NE(boxes[0].indexOf("Request the domain myshop.pk?"), -1);
  // The answer arrives after `apply_domain` has returned, so the note has to be waited for.
  ASSERT_TRUE(spin_until([&] { return note() == "Request <b>received</b>"; }));
  // The message comes from the service. As plain text its tags appear as written and cannot format
  // the label.
  EXPECT_EQ(p->domain_info->textFormat(), Qt::PlainText);
  EXPECT_EQ(
      p->domain_info->text(),
      "myshop.pk: add these name servers\nSet <i>both</i>\nName servers:\na.ns.test\nb.ns.test");
  EXPECT_EQ(p->web_domain->text(), "myshop.pk");  // not cleared
  // What the owner typed stays; an empty field takes the state's domain.
  p->web_domain->setText("other.pk");
  // The field does not have the focus here, so the typed text is kept because the field is not
  // empty, not because someone is writing in it.
  p->paint_website();
  EXPECT_EQ(p->web_domain->text(), "other.pk");
  p->web_domain->clear();
  p->paint_website();
  EXPECT_EQ(p->web_domain->text(), "myshop.pk");
}

TEST_F(Connection, TheNameDialogOpensOnFirstLinkStartAndAgainAfterARefusal) {
  install_tunnel_client();
  names = [](const Json& req) -> std::optional<Json> {
    // Names are enabled but none is listed for the account, so the first start has to ask for one.
    if (req["action"] == "sub_get")
      return Json{{"sub", {{"enabled", true}, {"base", "names.test"}}}};
    if (req["action"] == "sub_claim")
      return Json{{"sub_error", "odd"},
                  {"sub_message", "The name <i>" + qv::text_of(req["name"]) + "</i> is taken."}};
    return std::nullopt;
  };
  qv::ConnectionTab* p = conn();
  tick();
  ASSERT_TRUE(p->b_tunnel->isEnabled());
  // The four answers meet four boxes in turn: the name dialog, the confirmation, the refusal and
  // the dialog again, which Cancel ends.
  run_with([&] { p->toggle_tunnel(); },
           {type({"  My-Shop "}, "Go online"), press("Yes"), press("OK"), press("Cancel")}, 4);
  ASSERT_EQ(boxes.size(), 4);
  // The first start only learns that a name is needed: straight to the dialog.
  EXPECT_NE(boxes[0].indexOf("NAME.names.test"), -1);
  // The recorded text shows a field's content in square brackets, so "[]" is an empty name field.
  EXPECT_NE(boxes[0].indexOf("[]"), -1);
  EXPECT_NE(boxes[1].indexOf("Make my-shop.names.test?"), -1);
  EXPECT_NE(boxes[2].indexOf("The name <i>my-shop</i> is taken."), -1);
  EXPECT_NE(boxes[3].indexOf("[my-shop]"), -1);  // again, with the refused name
  std::lock_guard lock(sent_mu);
  ASSERT_FALSE(sent.empty());
  // The claim is still the last request, so Cancel sent nothing more. "  My-Shop " went out
  // trimmed and in lower case.
  EXPECT_EQ(sent.back()["name"], "my-shop");
}

// Each action that waits on the website-name service, held there until the
// number was switched: its result is shown nowhere, whether it arrives before
// the window is rebuilt for the other number (the page drops it) or after (the
// old window's queue is closed).
struct LateCase {
  const char* name;
  const char* held;  // the request the service answers late
  // A plain function pointer, so an action cannot capture anything and takes what it needs from
  // the page it is given.
  void (*start)(qv::ConnectionTab*);
  QStringList typed = {};    // into the action's dialog, if it has one
  // Null means that the action opens no dialog. `typed` is then not used either.
  const char* ok = nullptr;  // ... then this button
};

// GoogleTest finds this by its name and prints the case's name in a failure instead of the raw
// bytes of the struct.
void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

// The flag is true when the window is rebuilt before the late answer arrives, false when it is
// rebuilt after.
class LateResult : public Connection,
                   public ::testing::WithParamInterface<std::tuple<LateCase, bool>> {};

TEST_P(LateResult, AResultThatArrivesAfterTheNumberChangedIsDropped) {
  const LateCase& c = std::get<0>(GetParam());
  const bool rebuilt_first = std::get<1>(GetParam());
  install_tunnel_client();
  acc().db().tx([](Json& d) { d["settings"]["web_port"] = 0; });
  ASSERT_TRUE(qv::ACCOUNTS().add("Second").ok);
  // Both flags are touched by the test and by the waiting request, hence atomic. `asked` says that
  // the request has arrived, `release` lets it be answered.
  std::atomic<bool> release{false}, asked{false};
  names = [&](const Json& req) -> std::optional<Json> {
    // Requests other than the held one are answered at once, with a name that may not be changed;
    // that leads `sub_action` to the change request.
    if (req["action"] != c.held) return names_answer("shop.names.test", false);
    asked = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A refusal, or for a first link start the need of a name: either would show.
    return Json{{"request_ok", false},
                {"message", "Too late to show"},
                {"sub_error", "late"},
                {"sub_message", "Too late to show"},
                {"sub", {{"enabled", true}, {"base", "names.test"}}}};
  };
  // Without a known name `sub_action` stops with an error before it sends anything. The other two
  // actions need no such start, and for the link the same call would be held and block the test.
  if (std::string(c.held) == "sub_request") (void)qv::SITE_NAMES().sub_call("sub_get", acc());
  // Kept because `win()` gives the new window after a rebuild.
  qv::MainWindow* old = win();
  std::vector<Answer> answers;
  if (c.ok) answers.push_back(type(c.typed, c.ok));
  run_with([&] { c.start(conn()); }, answers);
  // The number may change only once the request is really under way; earlier, the test would not
  // cover a late answer.
  ASSERT_TRUE(spin_until([&] { return asked.load(); }));
  qv::ACCOUNTS().select("a2");
  auto rebuild = [&] {
    old->rebuild_window({});
    ASSERT_TRUE(rebuilt_from(old));
  };
  if (rebuilt_first) rebuild();
  run_with([&] {
    release = true;
    // The condition is never true, so this waits the full 600 ms and gives a wrong box or note
    // time to appear.
    spin_until([] { return false; }, 600);
    // Without a rebuild the result sits in the old window's queue. Draining it makes the page meet
    // the result and drop it; otherwise the test would pass without trying that path.
    if (!rebuilt_first) old->drain_ui_queue();
  });
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_NE(note(), "Too late to show");
  if (!rebuilt_first) rebuild();
}

// Three actions by two orders of events make six tests.
INSTANTIATE_TEST_SUITE_P(
    Connection, LateResult,
    ::testing::Combine(::testing::Values(LateCase{"CustomDomain",
                                                  "domain_request",
                                                  [](qv::ConnectionTab* p) {
                                                    p->web_domain->setText("late.pk");
                                                    p->apply_domain();
                                                  },
                                                  {},
                                                  "Yes"},
                                         LateCase{"TunnelStart", "sub_get",
                                                  [](qv::ConnectionTab* p) { p->toggle_tunnel(); }},
                                         LateCase{"NameRequest",
                                                  "sub_request",
                                                  [](qv::ConnectionTab* p) { p->sub_action(); },
                                                  {"new-name", ""},
                                                  "Send"}),
                       ::testing::Bool()),
    [](const auto& info) {
      // Gives names such as CustomDomainAfterTheRebuild. GoogleTest needs them unique and made of
      // letters and digits.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "AfterTheRebuild" : "BeforeTheRebuild");
    });

TEST_F(Connection, ARenameAsksWithTheLowerCasedNameAndTheBase) {
  names = [](const Json& req) -> std::optional<Json> {
    if (req["action"] == "sub_get")
      return Json{{"sub", {{"enabled", true}, {"base", "names.test"}}},
                  {"subdomains",
                   {{{"acc_id", "a1"}, {"host", "old.names.test"}, {"rename_allowed", true}}}}};
    return std::nullopt;
  };
  (void)qv::SITE_NAMES().sub_call("sub_get", acc());
  qv::ConnectionTab* p = conn();
  p->paint_website();
  // The label tells the owner that this rename is the only one, which follows from
  // `rename_allowed` in the answer.
  EXPECT_EQ(p->b_sub->text(), "Set the new name (1 time)");
  EXPECT_TRUE(p->b_sub->isEnabled());
  // Counted after `sub_get`, so that request does not hide one sent by the rename.
  const auto before = sent.size();
  // Blanks are cut and capitals lowered before the confirmation, so the owner agrees to the name
  // in its final form, new-name.names.test.
  run_with([&] { p->sub_action(); }, {type({"  New-Name "}, "Save"), press("No")});
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_NE(boxes[0].indexOf("NAME.names.test"), -1);
  EXPECT_NE(boxes[1].indexOf("Make new-name.names.test?"), -1);
  EXPECT_EQ(sent.size(), before);  // No: nothing sent
}

TEST_F(Connection, AViewOnlyUserSeesTheStatesWithEveryControlOff) {
  // Level 1 for "connection" lets the user open the page and read it, but not act on it.
  ASSERT_TRUE(vault->create_user("vic", "vicpass", "employee", Json{{"connection", 1}}).ok);
  sign_in("vic");
  window_parts(win()).tabs->setCurrentIndex(1);
  // The whole window ticks here, so the rights pass through the same path as in normal use.
  win()->tick();
  qv::ConnectionTab* p = conn();
  EXPECT_EQ(p->web_state->text(), "Off");
  for (QPushButton* b : {p->b_web, p->b_tunnel, p->b_sub, p->b_domain, p->b_start, p->b_logout})
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  for (const auto& [key, row] : p->rows) EXPECT_FALSE(row.btn->isEnabled()) << key;
  // Read-only and not disabled, so the domain can still be selected and copied.
  EXPECT_TRUE(p->web_domain->isReadOnly());
}

}  // namespace
