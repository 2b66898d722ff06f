// An error storm in the log view: 1,500 new entries between two polls, beside
// the same 1,500 lines appended to a bare text box in one go; and a poll with
// nothing new, which the Logs page makes every second for each view.
#include "gui/tabs/logs_tab.hpp"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdio>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/paths.hpp"
#include "gui/kit/theme.hpp"
#include "offscreen.hpp"
#include "support/test_support.hpp"
#include "targets.hpp"
#include "text/languages.hpp"

namespace {

constexpr int STORM = 1500;

std::string message(int i) {
  return "Send failed to 92300" + std::to_string(1000000 + i) + ": <timeout> after 30 s & retry " +
         std::to_string(i % 7) + " of 6";
}

void storm(qv::LogBook& book) {
  for (int i = 0; i < STORM; ++i) book.add("engine", message(i), "error", "error");
}

void BM_PollStorm(benchmark::State& state) {
  qv::LogBook book;
  qv::LogView view("error", &book);
  view.resize(900, 600);
  view.show();
  for (auto _ : state) {
    state.PauseTiming();
    view.clear_view();
    storm(book);
    QApplication::processEvents();
    state.ResumeTiming();
    view.poll();
  }
}
BENCHMARK(BM_PollStorm)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BareAppend(benchmark::State& state) {
  qv::LogBook book;
  storm(book);
  QString html;
  for (const auto& e : book.entries_after("error", 0))
    html += "<p>" + qv::LogView::line_html(e) + "</p>";
  QPlainTextEdit box;
  box.resize(900, 600);
  box.show();
  for (auto _ : state) {
    state.PauseTiming();
    box.clear();
    QApplication::processEvents();
    state.ResumeTiming();
    box.appendHtml(html);
  }
}
BENCHMARK(BM_BareAppend)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PollNothingNew(benchmark::State& state) {
  qv::LogBook book;
  storm(book);
  qv::LogView view("error", &book);
  view.resize(900, 600);
  view.show();
  view.poll();
  for (auto _ : state) view.poll();
}
BENCHMARK(BM_PollNothingNew)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  static qvtest::TempDir* tmp = nullptr;
  auto setup = [] {
    tmp = new qvtest::TempDir();  // kept to the process end
    qv::init_program_paths(tmp->path() / "quelvane");
    qv::set_current_lang("en");
    qv::set_theme("midnight_gold");
  };
  return qvbench::run_offscreen(argc, argv, setup, [](const qvbench::Collector& c) {
    const double poll = qvbench::find(c.ns, "BM_PollStorm");
    const double bare = qvbench::find(c.ns, "BM_BareAppend");
    const double idle = qvbench::find(c.ns, "BM_PollNothingNew");
    if (poll > 0 && bare > 0 && idle > 0) {
      qvbench::print_target("Poll of 1,500 new entries / bare append of the same lines",
                            poll / bare, "<= 2", poll / bare <= 2);
      // As the inverse, so the figure shows: a poll of 1,500 is this many idle polls.
      qvbench::print_target("Poll of 1,500 entries / poll with nothing new", poll / idle, ">= 1000",
                            poll / idle >= 1000);
    }
  });
}
