// The Members page on a number with 20,000 members (200 blocked), 300 outbox
// entries and 80 send-to-all campaigns of 2,000 recipients, subscriptions off:
// opening the page, a keystroke of search, the send-to-all history and the CSV
// export, each beside the figure it is measured against in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/context.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "collector.hpp"
#include "engine/engine_manager.hpp"
#include "gui/tabs/members_tab.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "gui/window_probe.hpp"
#include "offscreen.hpp"
#include "records/settings_lookup.hpp"
#include "rules/credits.hpp"
#include "store/database.hpp"
#include "support/accounts.hpp"
#include "support/test_support.hpp"
#include "support/vault_env.hpp"
#include "targets.hpp"
#include "text/languages.hpp"
#include "web/front/tunnel.hpp"
#include "web/sites/website.hpp"

namespace {

using qv::Json;

// Fills one account with bulky records, opens the real window over it and times the Members page
// beside plain work on the same data: a snapshot, a substring scan and a buffered write. All
// benchmarks share one Install, so those that move the sub-tab or the search text put them back.
// The frame in run_offscreen calls the setup, the runs and then report, which turns the collected
// times into ratios.
constexpr int MEMBERS = 20000;

std::string jid_of(int i) { return std::to_string(923001000000LL + i) + "@s.whatsapp.net"; }

struct Install : qvbench::WindowInstall {
  std::filesystem::path csv;

  // The base constructor has loaded the accounts by now, so "a1" can be filled. The records go in
  // as one transaction before the window opens, so the page never shows a half-filled account.
  Install() {
    qv::ACCOUNTS().get("a1")->db().tx([](Json& d) {
      d["settings"]["business_topic"] = "own";
      d["settings"]["subs_enabled"] = false;
      Json users = Json::array();
      Json blocked = Json::array();
      for (int i = 0; i < MEMBERS; ++i) {
        // Every third member has a Devanagari wa_name, so search and export also meet multi-byte
        // text; credits run from 0 to 49.
        users.push_back(
            {{"jid", jid_of(i)},
             {"mobile_number", std::to_string(923001000000LL + i)},
             {"name", "Member " + std::to_string(i)},
             {"wa_name", i % 3 ? "WA " + std::to_string(i) : "सारा " + std::to_string(i)},
             {"registered_at", "18/12/2026 09:00:00 AM"},
             {"credits", i % 50},
             {"sub_until", 0}});
        if (i % 100 == 0) blocked.push_back(jid_of(i));
      }
      // Moved, since a copy would duplicate all 20,000 records.
      d["registered_users"] = std::move(users);
      d["blocked_users"] = std::move(blocked);
      Json outbox = Json::array();
      for (int i = 0; i < 300; ++i)
        outbox.push_back({{"id", "m" + std::to_string(i)},
                          {"jid", jid_of(i)},
                          {"to", jid_of(i)},
                          {"message", "Your order is ready\nthank you"},
                          {"time", "18/12/2026 10:00:00 AM"},
                          {"status", i % 2 ? "seen" : "delivered"},
                          {"status_time", "18/12/2026 10:01:00 AM"}});
      d["outgoing_history"] = std::move(outbox);
      Json camps = Json::array();
      for (int c = 0; c < 80; ++c) {
        Json rec = Json::array();
        // Recipients 0, 4, 8 and so on are pending, 500 of each 2,000. The 80 campaigns hold
        // 160,000 recipient records together, far more than there are members.
        for (int r = 0; r < 2000; ++r)
          rec.push_back({{"jid", jid_of(r)},
                         {"digits", std::to_string(923001000000LL + r)},
                         {"status", r % 4 ? "sent" : "pending"},
                         {"time", "18/12/2026 10:00:00 AM"}});
        camps.push_back({{"id", "c" + std::to_string(c)},
                         {"name", "All members"},
                         {"kind", "send_all"},
                         {"target", "All members"},
                         {"state", "done"},
                         {"created", "18/12/2026 09:00:00 AM"},
                         {"message", "Hello {name}"},
                         {"recipients", std::move(rec)}});
      }
      d["campaigns"] = std::move(camps);
    });
    open_window();
    // Index 2 is the Members page here and in page(); the two must change together.
    window_parts(win()).tabs->setCurrentIndex(2);
    csv = tmp.path() / "members.csv";
    // Stands in for the save dialog, which nobody could answer in an offscreen run; every export
    // gets the same path. The lambda holds this, so the Install must stay alive and in place, as
    // install() ensures.
    qv::window_hooks().save_file = [this](QWidget*, const QString&, const QString&,
                                          const QString&) {
      return QString::fromStdString(csv.string());
    };
    // The CSV benchmarks read page()->members without a refresh of their own, so this one keeps
    // them from depending on BM_OpenPage having run, as under a filter.
    page()->refresh();
  }
  // The cast yields null if page 2 is of another type.
  qv::MembersTab* page() { return dynamic_cast<qv::MembersTab*>(window_parts(win()).pages[2]); }
};

// Built on the first call, which must come after the QApplication exists because it creates
// widgets; main's setup makes that call, so no benchmark's time includes it.
Install& install() {
  static Install* i = new Install();  // kept: worker threads may outlive main
  return *i;
}

void BM_Snapshot(benchmark::State& state) {
  install();
  for (auto _ : state) benchmark::DoNotOptimize(qv::DB().snapshot());
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

// Refresh and the first paint of the members table.
void BM_OpenPage(benchmark::State& state) {
  qv::MembersTab* p = install().page();
  // The table has to be on the visible sub-tab, since Qt's repaint() does nothing for a hidden
  // widget.
  p->sub->setCurrentIndex(0);
  for (auto _ : state) {
    p->refresh();
    // repaint() paints before it returns; update() would only queue the work for an event loop
    // that is not running here, and the paint would go untimed.
    p->table->viewport()->repaint();
  }
}
BENCHMARK(BM_OpenPage)->Unit(benchmark::kMicrosecond);

// Two queries in turn, so every iteration is a change of the text.
void keystrokes(benchmark::State& state, const char* a, const char* b) {
  qv::MembersTab* p = install().page();
  p->sub->setCurrentIndex(0);
  bool flip = false;
  for (auto _ : state) {
    // flip starts false, so the first iteration sets a, the second b, and so on.
    p->search->setText((flip = !flip) ? a : b);
    p->table->viewport()->repaint();
  }
  // Leaves the whole list showing for the benchmarks that follow.
  p->search->clear();
}
// Each query is the full number of one member, 12345 or 12346.
void BM_KeyOneMatch(benchmark::State& state) { keystrokes(state, "923001012345", "923001012346"); }
// Every number starts with 92300, so both queries keep all 20,000 members.
void BM_KeyAllMatch(benchmark::State& state) { keystrokes(state, "92300", "9230"); }
BENCHMARK(BM_KeyOneMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyAllMatch)->Unit(benchmark::kMicrosecond);

// The floor of a keystroke: a lower-cased substring scan over prepared texts.
void scan(benchmark::State& state, const char* a, const char* b) {
  install();
  std::vector<std::string> texts;
  const Json snap = qv::DB().snapshot();
  for (const Json& u : snap["registered_users"]) {
    // The space after each field keeps a query from matching across the end of one field and the
    // start of the next.
    std::string hay;
    for (const char* key : {"name", "mobile_number", "wa_name", "jid", "lid", "pn_jid"})
      hay += qv::text_or_empty(qv::member_or_null(u, key)) + ' ';
    texts.push_back(qv::to_lower(hay));
  }
  bool flip = false;
  std::vector<std::size_t> kept;
  for (auto _ : state) {
    // Only the query is lower-cased inside the timing; the members' texts were prepared once
    // above.
    const std::string q = qv::to_lower((flip = !flip) ? a : b);
    // clear() keeps the capacity, so once the vector has grown the scan no longer allocates.
    kept.clear();
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i].find(q) != std::string::npos) kept.push_back(i);
    benchmark::DoNotOptimize(kept.data());
  }
}
void BM_ScanOneMatch(benchmark::State& state) { scan(state, "923001012345", "923001012346"); }
void BM_ScanAllMatch(benchmark::State& state) { scan(state, "92300", "9230"); }
BENCHMARK(BM_ScanOneMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanAllMatch)->Unit(benchmark::kMicrosecond);

// Switching to the send-to-all history and painting it.
void BM_OpenHistory(benchmark::State& state) {
  qv::MembersTab* p = install().page();
  // The history is at index 4, so at least five sub-tabs are needed.
  if (p->sub->count() <= 4) {
    state.SkipWithError("this build has no send-to-all history sub-tab");
    return;
  }
  for (auto _ : state) {
    // Selecting the sub-tab already in front changes nothing, so each iteration leaves and
    // returns; the time covers both switches.
    p->sub->setCurrentIndex(0);
    p->sub->setCurrentIndex(4);
    p->sub->widget(4)->repaint();
  }
  p->sub->setCurrentIndex(0);
}
BENCHMARK(BM_OpenHistory)->Unit(benchmark::kMicrosecond);

void BM_CsvExport(benchmark::State& state) {
  qv::MembersTab* p = install().page();
  for (auto _ : state) p->export_csv();
}
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMicrosecond);

// The export's bytes alone, without the file.
void BM_CsvBytes(benchmark::State& state) {
  // The fixed label keeps the snapshot and the label lookup out of this time.
  Install& in = install();
  for (auto _ : state)
    benchmark::DoNotOptimize(qv::MembersTab::members_csv(in.page()->members, "Credit"));
}
BENCHMARK(BM_CsvBytes)->Unit(benchmark::kMicrosecond);

// The floor of the export: the same bytes in one buffered write.
void BM_CsvBufferedWrite(benchmark::State& state) {
  Install& in = install();
  // Built before the loop, so only opening, writing and closing are timed. fclose belongs in the
  // timing because it hands over what is still buffered.
  const std::string bytes =
      qv::MembersTab::members_csv(in.page()->members, qv::credit_label(qv::DB().snapshot()));
  const std::filesystem::path out = in.tmp.path() / "plain.csv";
  for (auto _ : state) {
    std::FILE* f = std::fopen(out.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}
BENCHMARK(BM_CsvBufferedWrite)->Unit(benchmark::kMicrosecond);

void report(const qvbench::Collector& c) {
  const double snap = qvbench::find(c.ns, "BM_Snapshot");
  const double open = qvbench::find(c.ns, "BM_OpenPage");
  const double csv = qvbench::find(c.ns, "BM_CsvExport");
  const double plain = qvbench::find(c.ns, "BM_CsvBufferedWrite");
  if (snap > 0 && open > 0)
    qvbench::print_target("Open the Members page / one snapshot", open / snap, "<= 3",
                          open / snap <= 3);
  // The word picks the pair to compare: "one" sets BM_KeyOneMatch against BM_ScanOneMatch.
  for (const std::string which : {"one", "all"}) {
    const std::string suffix = (which == "one" ? "OneMatch" : "AllMatch");
    const double key = qvbench::find(c.ns, "BM_Key" + suffix);
    const double floor = qvbench::find(c.ns, "BM_Scan" + suffix);
    // Both ratios need positive times, so a pair is skipped when its keystroke, its scan or the
    // snapshot has none.
    if (snap <= 0 || key <= 0 || floor <= 0) continue;
    const std::string what = "Keystroke matching " + which;
    // With a snapshot of 20,000 us, a keystroke may take up to 2,000 us.
    qvbench::print_target((what + " / one snapshot").c_str(), key / snap, "<= 0.1",
                          key / snap <= 0.1);
    qvbench::print_target((what + " / plain scan").c_str(), key / floor, "<= 3", key / floor <= 3);
  }
  if (const double hist = qvbench::find(c.ns, "BM_OpenHistory"); snap > 0 && hist > 0)
    std::printf("Open the send-to-all history / one snapshot: %.3f (reported, no target)\n",
                hist / snap);
  if (csv > 0 && plain > 0)
    qvbench::print_target("CSV export / one buffered write", csv / plain, "<= 2", csv / plain <= 2);
  if (const double bytes = qvbench::find(c.ns, "BM_CsvBytes"); bytes > 0 && plain > 0)
    std::printf("CSV bytes alone / one buffered write: %.3f (reported, no target)\n",
                bytes / plain);
}

}  // namespace

int main(int argc, char** argv) {
  return qvbench::run_offscreen(
      argc, argv, [] { install(); }, report);
}
