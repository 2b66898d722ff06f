// What the Overview and Connection pages show, from the records they read.
#include "gui/tabs/tab_views.hpp"

#include <gtest/gtest.h>

#include "base/values.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"

namespace {

using qv::Json;
using qv::Toned;

// Memory and disk are rounded to whole megabytes, so 412.6 reads "413 MB" and 2048.4 reads "2048
// MB", while the processor share keeps one decimal.
TEST(UsageTiles, FiguresRoundAndCaptionsFallBack) {
  qv::set_current_lang("en");
  qv::ResourceSnapshot u;
  u.ram_mb = 412.6;
  u.cpu = 12.5;
  u.engines = 2;
  u.disk_mb = 2048.4;
  u.disk_free_gb = 120.3;
  u.total_ram_gb = 15.6;
  auto t = qv::usage_texts(u);
  EXPECT_EQ(t.ram, "413 MB");
  EXPECT_EQ(t.ram_caption, "Memory (RAM) / 15.6 GB");
  EXPECT_EQ(t.cpu, "12.5 %");
  EXPECT_EQ(t.cpu_caption, "Processor (2 engines)");
  EXPECT_EQ(t.disk, "2048 MB");
  EXPECT_EQ(t.disk_caption, "Disk used (120.3 GB free)");

  qv::ResourceSnapshot zero;  // before the monitor's first sample
  zero.cpu = 100;
  t = qv::usage_texts(zero);
  // A snapshot without a memory total drops the whole "/ ... GB" part of the caption instead of
  // showing a total of zero. The free disk figure has no such fallback: it stays in the caption
  // and reads "0 GB", without the decimal that 120.3 gets.
  EXPECT_EQ(t.ram, "0 MB");
  EXPECT_EQ(t.ram_caption, "Memory (RAM)");
  EXPECT_EQ(t.cpu, "100.0 %");
  EXPECT_EQ(t.cpu_caption, "Processor (0 engines)");
  EXPECT_EQ(t.disk_caption, "Disk used (0 GB free)");
}

// One summary record is viewed three times: as built, with its counters and member list changed,
// and in Arabic. Each view depends on the edits made to `d` before it, so the order of the steps
// matters.
TEST(Dashboard, TilesTonesWeekAndNewestMembers) {
  qv::set_current_lang("en");
  // "rules" is given as the text "4" while the other counts are numbers; the view has to turn it
  // into the number 4 expected below.
  Json d = {{"members", 9},
            {"rules", "4"},
            {"spam_24h", 3},
            {"pending", 0},
            {"blocked", 1},
            {"today", {{"incoming", 7}, {"replies", 5}, {"registrations", 2}}},
            {"week", Json::array({{{"short", "Mon"}, {"incoming", 1}, {"replies", 0}},
                                  {{"short", "Today"}, {"incoming", 7}, {"replies", 5}}})},
            {"recent", Json::array({{{"mobile_number", "923001"},
                                     {"name", "<b>Ali</b>"},
                                     {"registered_at", "01/02/2026 10:00:00 AM"}},
                                    {{"mobile_number", "923002"}}})}};
  auto v = qv::dashboard_view(d);
  // The position in the array is what ties a figure to its tile: members 9, incoming 7, replies 5,
  // registrations 2, rules 4, pending 0, spam 3, blocked 1. The order differs from that of the
  // record's keys.
  EXPECT_EQ(v.values, (std::array<long long, 8>{9, 7, 5, 2, 4, 0, 3, 1}));
  EXPECT_EQ(v.spam_tone, "bad");
  EXPECT_EQ(v.pending_tone, "");
  ASSERT_EQ(v.week.size(), 2u);
  EXPECT_EQ(v.week[0]["short"], "Mon");
  EXPECT_EQ(v.week[1]["short"], "Today");
  EXPECT_EQ(d["week"][1]["short"], "Today");  // the summary itself is left alone
  // Number, name and date are joined by three spaces, the date in brackets. The second member has
  // only a number, so neither separators nor empty brackets may remain. Markup in a name stays as
  // literal characters.
  EXPECT_EQ(v.recent,
            (std::vector<std::string>{"923001   <b>Ali</b>   (01/02/2026 10:00:00 AM)", "923002"}));

  // Swaps which counter is zero, so both tones are seen set and unset: spam goes from 3 ("bad") to
  // 0 (none), pending from 0 (none) to 2 ("wait"). An empty member list gives one placeholder
  // line, not an empty list.
  d["spam_24h"] = 0;
  d["pending"] = 2;
  d["recent"] = Json::array();
  v = qv::dashboard_view(d);
  EXPECT_EQ(v.spam_tone, "");
  EXPECT_EQ(v.pending_tone, "wait");
  EXPECT_EQ(v.recent, std::vector<std::string>{"No members yet."});

  qv::set_current_lang("ar");
  v = qv::dashboard_view(d);
  // The record's English "Today" is replaced by the translated label. This check is needed beside
  // the next one, which would also pass if the Arabic lookup returned the English word.
  EXPECT_NE(v.week[1]["short"], "Today");
  EXPECT_EQ(v.week[1]["short"], qv::tr("lbl_today"));
  // The language is shared by the whole process, so it is put back for whatever runs next.
  qv::set_current_lang("en");
}

// The message depends on the engine state, on whether a session is saved and on whether there is a
// QR matrix to draw.
TEST(QrPanel, MessageForEveryState) {
  qv::set_current_lang("en");
  // An empty message means the code itself is shown. The matrix matters only for "qr" here. Empty,
  // "weird" and "error" states are answered like "stopped", where the saved session decides
  // between the two "Start bot" texts.
  struct Case {
    std::string state;
    bool session, matrix;
    std::string want;
  } cases[] = {
      {"qr", false, true, ""},
      {"qr", false, false,
       "QR module is missing: install it on the Connection page under Components (plugins)."},
      {"connected", true, false, "Connected. No QR code needed."},
      {"starting", false, false, "Getting a QR code from WhatsApp..."},
      {"reconnecting", true, false, "Getting a QR code from WhatsApp..."},
      {"stopped", true, false, "Session saved. Press Start bot."},
      {"stopped", false, false, "Press Start bot. The QR code appears here in a few seconds."},
      {"", true, false, "Session saved. Press Start bot."},
      {"weird", false, false, "Press Start bot. The QR code appears here in a few seconds."},
      {"error", false, false, "Press Start bot. The QR code appears here in a few seconds."},
  };
  for (const auto& c : cases) {
    // A fresh status for each row keeps one case's state and session out of the next.
    qv::EngineStatus e;
    e.state = c.state;
    e.has_session = c.session;
    EXPECT_EQ(qv::qr_message(e, c.matrix), c.want) << c.state;
  }
}

// Checks the text and tone of each component first with nothing found, then with everything
// present; Node.js also has the step between, found but too old.
TEST(Components, PresenceOfEachComponent) {
  qv::set_current_lang("en");
  qv::ComponentFacts none;
  EXPECT_EQ(qv::component_presence("node", none).tone, "bad");
  EXPECT_NE(qv::component_presence("node", none).text.find("Node.js 20"), std::string::npos);
  // A version that was read but came back empty counts as no Node.js at all, not as an old one.
  qv::ComponentFacts blank;
  blank.node_version = "";
  EXPECT_EQ(qv::component_presence("node", blank), qv::component_presence("node", none));
  qv::ComponentFacts old;
  old.node_version = "v18.19.0";
  old.node_major = 18;
  EXPECT_EQ(qv::component_presence("node", old),
            (Toned{"v18.19.0 - too old: Node.js 20.19, 22.12 or later is needed", "bad"}));
  // A 20 before 20.19 cannot load the engine's library: the row says so too.
  qv::ComponentFacts early;
  // The major number alone cannot decide: 20.11.1 here and 20.19.0 below both carry major 20, yet
  // only the second is accepted.
  early.node_version = "v20.11.1";
  early.node_major = 20;
  EXPECT_EQ(qv::component_presence("node", early),
            (Toned{"v20.11.1 - too old: Node.js 20.19, 22.12 or later is needed", "bad"}));
  qv::ComponentFacts all;
  all.node_version = "v20.19.0";
  all.node_major = 20;
  all.engine_deps = all.qr_encoder = all.cloudflared = all.voice = all.mysql_driver = true;
  all.voice_model = "medium";
  // Missing parts fall into two groups: node, engine and qrcode are "bad", while cloudflared,
  // voice and mysql are only "wait", with a text that names what they are needed for.
  struct Case {
    const char* key;
    Toned absent, present;
  } cases[] = {
      {"node", {"", "bad"}, {"v20.19.0", "ok"}},
      {"engine", {"Not installed", "bad"}, {"Installed", "ok"}},
      {"qrcode",
       {"QR module is missing: install it on the Connection page under Components (plugins).",
        "bad"},
       {"Ready", "ok"}},
      {"cloudflared",
       {"Not installed (needed for the public website link)", "wait"},
       {"Installed", "ok"}},
      {"voice",
       {"Not installed (needed for offline voice messages)", "wait"},
       {"Ready (model medium)", "ok"}},
      {"mysql", {"Not installed (needed for MySQL rules)", "wait"}, {"Installed", "ok"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto absent = qv::component_presence(c.key, none);
    // The node row leaves its absent text empty because that wording was checked above by a
    // fragment; only its tone is compared here.
    if (!c.absent.text.empty()) {
      EXPECT_EQ(absent, c.absent);
    }
    EXPECT_EQ(absent.tone, c.absent.tone);
    EXPECT_EQ(qv::component_presence(c.key, all), c.present);
  }
}

// Follows a component's row through idle, running, finished and failed jobs. The facts in `f` are
// filled in step by step, so each check relies on what was set above it. In the calls, the fourth
// argument turns "Install" into "Reinstall" and the fifth, which says that a job is running,
// switches the button off.
TEST(Components, RowDuringAndAfterJobs) {
  qv::set_current_lang("en");
  qv::ComponentFacts f;  // Node.js not read yet
  qv::ComponentJob idle;
  auto r = qv::component_row("engine", f, idle, false, false);
  EXPECT_FALSE(r.button_enabled);  // the engine needs Node.js 20+
  EXPECT_EQ(r.button, "Install");
  EXPECT_FALSE(r.note);
  EXPECT_FALSE(r.bar_visible);
  // The node row does not wait for Node.js itself; otherwise it could never be installed from
  // here.
  EXPECT_TRUE(qv::component_row("node", f, idle, false, false).button_enabled);
  f.node_version = "v20.1.0";  // too old for the engine's library
  f.node_major = 20;
  EXPECT_FALSE(qv::component_row("engine", f, idle, false, false).button_enabled);
  // Only the version text changes while the major stays 20, so the button turns on because of the
  // minor version.
  f.node_version = "v20.19.0";
  EXPECT_TRUE(qv::component_row("engine", f, idle, false, false).button_enabled);
  EXPECT_EQ(qv::component_row("node", f, idle, true, false).button, "Reinstall");

  // A progress of -1 means that no percentage is known and gives a bar maximum of 0, which Qt
  // draws as a moving bar. With 40 the row switches to a 0 to 100 bar standing at 40. The job has
  // no result yet, so there is no note.
  qv::ComponentJob busy{true, -1, "Starting...", std::nullopt};
  r = qv::component_row("cloudflared", f, busy, false, true);
  EXPECT_EQ(r.status, (Toned{"Starting...", "wait"}));
  EXPECT_TRUE(r.bar_visible);
  EXPECT_EQ(r.bar_max, 0);  // the moving bar
  EXPECT_FALSE(r.button_enabled);
  EXPECT_FALSE(r.note);
  busy.progress = 40;
  r = qv::component_row("cloudflared", f, busy, false, true);
  EXPECT_EQ(r.bar_max, 100);
  EXPECT_EQ(r.bar_value, 40);
  // Another row while that job runs: no bar, button off.
  r = qv::component_row("mysql", f, idle, false, true);
  EXPECT_FALSE(r.bar_visible);
  EXPECT_FALSE(r.button_enabled);

  qv::ComponentJob done{false, 100, "Installed successfully", true};
  // `f.cloudflared` is still false here, so the row keeps "wait" although the job reports success
  // and the component is passed as present.
  r = qv::component_row("cloudflared", f, done, true, false);
  EXPECT_EQ(r.note, "Installed successfully");
  EXPECT_FALSE(r.bar_visible);
  EXPECT_EQ(r.status.tone, "wait");  // the presence check decides, not the job
  qv::ComponentJob failed{false, 0, "Installation failed. See the Errors log.", false};
  EXPECT_EQ(qv::component_row("voice", f, failed, false, false).note,
            "Installation failed. See the Errors log.");
  // With its cause, and gone with its bad tone once the component works.
  EXPECT_EQ(qv::component_row("node", f, failed, false, false, "Could not reach x").note,
            "Installation failed: Could not reach x");
  r = qv::component_row("node", f, failed, true, false, "Could not reach x");
  // An empty note is not the same as no note: the idle row above has no value at all, while a
  // failure that has been overtaken leaves an empty text.
  EXPECT_EQ(r.note, "");
  EXPECT_EQ(r.status, (Toned{"v20.19.0", "ok"}));

  // A failed install never sits beside a success tone, whatever is present; one that
  // failed with the component missing is gone once the component works.
  f.engine_deps = f.qr_encoder = f.cloudflared = f.voice = f.mysql_driver = true;
  f.voice_model = "small";
  // The last argument decides what an old failure does to a component that is present. With true
  // the row keeps its presence text, but the tone is forced to "bad" and the note stays. With
  // false both traces of the failure go. A successful job keeps the "ok" tone in either case.
  for (const char* key : {"node", "engine", "qrcode", "cloudflared", "voice", "mysql"}) {
    r = qv::component_row(key, f, failed, true, false, "", true);
    EXPECT_EQ(r.status.text, qv::component_presence(key, f).text) << key;
    EXPECT_EQ(r.status.tone, "bad") << key;
    EXPECT_EQ(r.note, "Installation failed. See the Errors log.") << key;
    r = qv::component_row(key, f, failed, true, false, "", false);
    EXPECT_EQ(r.status.tone, "ok") << key;
    EXPECT_EQ(r.note, "") << key;
    EXPECT_EQ(qv::component_row(key, f, done, true, false).status.tone, "ok") << key;
  }

  EXPECT_EQ(qv::session_view(true), (Toned{"Found, no scan needed", "ok"}));
  EXPECT_EQ(qv::session_view(false), (Toned{"None yet, scan the QR code once", "wait"}));
}

// Builds the record that website_view reads and keeps its addresses consistent: the local one is
// empty unless the server runs, and the public one is filled only when the tunnel's state is
// "running". A test therefore sets states, not addresses.
Json site(bool running, Json tunnel, Json sub = Json::object(), bool admin = true) {
  std::string local = running ? "http://127.0.0.1:8080" : "";
  std::string pub = qv::text_or_empty(tunnel.value("state", Json())) == "running"
                        ? tunnel.value("url", std::string())
                        : "";
  return {{"running", running}, {"local_url", local}, {"tunnel", tunnel},
          {"sub", sub},         {"admin", admin},     {"public_url", pub}};
}

TEST(WebsiteGroup, ServerTunnelAndAdminLines) {
  qv::set_current_lang("en");
  const Json stopped = {{"state", "stopped"}, {"url", ""}, {"message", ""}, {"installed", true}};
  // With the server off the admin line is off too, even though `site` leaves the admin page
  // switched on by default.
  auto v = qv::website_view(site(false, stopped), Json());
  EXPECT_EQ(v.server, (Toned{"Off", "off"}));
  EXPECT_EQ(v.web_button, "Turn on");
  EXPECT_EQ(v.local, "-");
  EXPECT_FALSE(v.local_open);
  EXPECT_EQ(v.admin, (Toned{"Off", "off"}));
  EXPECT_FALSE(v.admin_open);

  v = qv::website_view(site(true, stopped), Json());
  EXPECT_EQ(v.server, (Toned{"Running", "ok"}));
  EXPECT_EQ(v.web_button, "Turn off");
  EXPECT_EQ(v.local, "http://127.0.0.1:8080");
  EXPECT_EQ(v.pub, (Toned{"Not online", "off"}));
  EXPECT_EQ(v.tunnel_button, "Go online");
  EXPECT_TRUE(v.tunnel_enabled);
  EXPECT_FALSE(v.pub_buttons);
  // The admin address is the site's address plus "/admin". It uses the local address as long as no
  // public one exists and moves to the public one once the link is up, as checked below.
  EXPECT_EQ(v.admin, (Toned{"http://127.0.0.1:8080/admin", "ok"}));
  EXPECT_TRUE(v.admin_open);

  const Json up = {{"state", "running"}, {"url", "https://shop.example.site"}, {"installed", true}};
  v = qv::website_view(site(true, up), Json());
  EXPECT_EQ(v.pub, (Toned{"https://shop.example.site", "ok"}));
  EXPECT_EQ(v.tunnel_button, "Stop link");
  EXPECT_TRUE(v.pub_buttons);
  EXPECT_EQ(v.admin.text, "https://shop.example.site/admin");

  // The connector is marked as not installed on purpose: the button must stay enabled because of
  // the "starting" state, not because of the installation.
  const Json starting = {{"state", "starting"}, {"url", ""}, {"installed", false}};
  v = qv::website_view(site(true, starting), Json());
  EXPECT_EQ(v.pub, (Toned{"Connecting to Cloudflare...", "wait"}));
  EXPECT_EQ(v.tunnel_button, "Stop link");
  EXPECT_TRUE(v.tunnel_enabled);  // a connecting link can always be stopped
  EXPECT_FALSE(v.pub_buttons);
  EXPECT_EQ(v.admin.text, "http://127.0.0.1:8080/admin");

  // After an error the button offers a new start, so it follows `installed`. An empty message
  // leaves "Error: " with nothing behind it.
  for (bool installed : {true, false}) {
    const Json err = {{"state", "error"}, {"url", ""}, {"message", ""}, {"installed", installed}};
    v = qv::website_view(site(true, err), Json());
    EXPECT_EQ(v.pub, (Toned{"Error: ", "bad"}));
    EXPECT_EQ(v.tunnel_button, "Go online");
    EXPECT_EQ(v.tunnel_enabled, installed);
  }
  // This record has no "url" or "message" key, so the view must cope with their absence. A stopped
  // tunnel that is not installed names the missing part instead of "Not online".
  const Json missing = {{"state", "stopped"}, {"installed", false}};
  v = qv::website_view(site(true, missing), Json());
  EXPECT_EQ(v.pub, (Toned{"Not installed (needed for the public website link)", "wait"}));
  EXPECT_FALSE(v.tunnel_enabled);

  // The admin switch wins over a running server and link, and its text points to the setting,
  // unlike the plain "Off" of a stopped server.
  v = qv::website_view(site(true, up, Json::object(), false), Json());
  EXPECT_EQ(v.admin, (Toned{"Off (turn on in Settings > Website)", "off"}));
  EXPECT_FALSE(v.admin_open);
}

TEST(WebsiteGroup, WebsiteNameLines) {
  qv::set_current_lang("en");
  const Json t = {{"state", "stopped"}, {"installed", true}};
  // The host decides first. With one, the name is shown, followed by lines for a stop, an allowed
  // rename or a waiting request; an empty request object adds no line and a missing status counts
  // as "ok". Without one, `enabled` chooses between the invitation to pick a name and "not
  // available", which a null record gets as well. The button is enabled only in the rows that have
  // a host.
  struct Case {
    Json sub;
    Toned want;
    std::string button;
    bool enabled;
  } cases[] = {
      {{{"host", "shop.q.site"}, {"status", "disabled"}, {"rename_allowed", true}},
       {"shop.q.site (fixed)\nThis website name was stopped by the seller.\nYou may change the "
        "name 1 time now.",
        "bad"},
       "Set the new name (1 time)",
       true},
      {{{"host", "shop.q.site"}, {"status", "active"}, {"request", {{"name", "new-shop"}}}},
       {"shop.q.site (fixed)\nName change request waiting: new-shop", "ok"},
       "Ask for a name change",
       true},
      {{{"host", "shop.q.site"}, {"request", Json::object()}},
       {"shop.q.site (fixed)", "ok"},
       "Ask for a name change",
       true},
      {{{"host", ""}, {"enabled", true}},
       {"No name yet: press Go online and choose one.", "off"},
       "Ask for a name change",
       false},
      {{{"enabled", false}},
       {"Online website names are not available right now. Contact the seller.", "off"},
       "Ask for a name change",
       false},
      {Json(),
       {"Online website names are not available right now. Contact the seller.", "off"},
       "Ask for a name change",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sub.dump());
    auto v = qv::website_view(site(true, t, c.sub), Json());
    EXPECT_EQ(v.sub, c.want);
    EXPECT_EQ(v.sub_button, c.button);
    EXPECT_EQ(v.sub_enabled, c.enabled);
  }
}

// The domain record may be null or an empty object; both show the introduction and give the field
// no value.
TEST(WebsiteGroup, CustomDomainState) {
  qv::set_current_lang("en");
  const Json s = site(true, {{"state", "stopped"}, {"installed", true}});
  auto v = qv::website_view(s, Json());
  // `rfind` with position 0 tests only how the text begins, so the rest of the introduction may be
  // reworded.
  EXPECT_EQ(v.domain_info.rfind("Your own address instead of the random one", 0), 0u);
  EXPECT_FALSE(v.domain_field);
  EXPECT_FALSE(qv::website_view(s, Json::object()).domain_field);

  // The text is built in a fixed order: domain and status, then the message, then the name servers
  // under their heading. Markup in the message is kept as plain characters.
  v = qv::website_view(s, {{"domain", "myshop.pk"},
                           {"status", "nameservers_sent"},
                           {"message", "Add them <b>now</b>"},
                           {"nameservers", "a.ns.cf\nb.ns.cf"}});
  EXPECT_EQ(
      v.domain_info,
      "myshop.pk: add these name servers\nAdd them <b>now</b>\nName servers:\na.ns.cf\nb.ns.cf");
  EXPECT_EQ(v.domain_field, "myshop.pk");
  // A status without wording of its own is shown as it came. The missing message and the empty
  // name server list add no lines, so no heading is left over.
  v = qv::website_view(s, {{"domain", "myshop.pk"}, {"status", "on_hold"}, {"nameservers", ""}});
  EXPECT_EQ(v.domain_info, "myshop.pk: on_hold");
}

// Results come in two shapes, an object with "status" and "message" or an array of success flag,
// message and extra data; result_pair reduces both to a flag and a text.
TEST(Actions, ResultsUrlsAndNames) {
  EXPECT_EQ(qv::result_pair(Json{{"status", "error"}, {"message", "boom"}}),
            (std::pair<bool, std::string>{false, "boom"}));
  EXPECT_EQ(qv::result_pair(Json{{"status", "error"}}), (std::pair<bool, std::string>{false, ""}));
  EXPECT_EQ(qv::result_pair(Json::array({true, "ok", {{"need_name", false}}})),
            (std::pair<bool, std::string>{true, "ok"}));
  EXPECT_EQ(qv::result_extra(Json::array({false, "", {{"need_name", true}}}))["need_name"], true);
  // A third element that is not an object is replaced by an empty one, so a caller can still look
  // up keys in it.
  EXPECT_EQ(qv::result_extra(Json::array({true, "x", "y"})), Json::object());
  for (const char* good : {"http://127.0.0.1:8080/admin", "https://shop.q.site", "HTTPS://A.B"})
    EXPECT_TRUE(qv::openable_url(good)) << good;
  for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "http://", "ftp://x",
                          "smb://host/share", " https://x"})
    EXPECT_FALSE(qv::openable_url(bad)) << bad;
  EXPECT_EQ(qv::name_base(Json("q.site")), "q.site");
  EXPECT_EQ(qv::name_base(Json("")), "...");
  EXPECT_EQ(qv::name_base(Json()), "...");
}

// The number is the part of the id before ":" or "@", with "+" in front, so both forms of the id
// give the same text. An empty id and a null record both give "-".
TEST(Numbers, RowsOfTheAccountList) {
  qv::set_current_lang("en");
  EXPECT_EQ(qv::own_number(Json{{"id", "923001234567:12@s.whatsapp.net"}}), "+923001234567");
  EXPECT_EQ(qv::own_number(Json{{"id", "923001234567@s.whatsapp.net"}}), "+923001234567");
  EXPECT_EQ(qv::own_number(Json{{"id", ""}}), "-");
  EXPECT_EQ(qv::own_number(Json()), "-");
  qv::EngineStatus e;
  e.state = "connected";
  auto r = qv::account_row("a2", "<i>Shop</i>", true, e, "http://127.0.0.1:9000");
  // The row passed with true gets the arrow before its name; the name itself is not altered.
  EXPECT_EQ(r.name, "\u25B6 <i>Shop</i>");
  EXPECT_EQ(r.state, (Toned{"Connected", "ok"}));
  EXPECT_EQ(r.website, "http://127.0.0.1:9000");
  e.state = "conflict";
  r = qv::account_row("a2", "", false, e, std::nullopt);
  // An empty name stays empty and is not replaced by the id "a2". A missing website address, by
  // contrast, becomes "-".
  EXPECT_EQ(r.name, "");
  EXPECT_EQ(r.state, (Toned{"Opened elsewhere", "bad"}));
  EXPECT_EQ(r.website, "-");
}

}  // namespace
