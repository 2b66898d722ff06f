/*
 * Checks how failures that nobody handles are reported. A throw inside a spawned thread ends up as
 * a "crash" entry in the log book and the process continues; one that reaches std::terminate is
 * written to errors.log and ends the process. The first kind is watched in memory by polling, the
 * second from outside, through the exit code and the file a child process leaves behind. The
 * report text itself is checked directly, with a given stack.
 */
#include "base/crash.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "base/context.hpp"
#include "base/log.hpp"
#include "support/runtime_fixtures.hpp"
#include "support/test_support.hpp"

namespace {

// The log book is shared by the whole process, so a caller notes last_id() before it provokes a
// failure and gets just the newer entries.
std::vector<qv::LiveLogEntry> crashes_after(std::int64_t id) {
  std::vector<qv::LiveLogEntry> out;
  for (auto& e : qv::log_book().entries_after("error", id))
    if (e.source == "crash") out.push_back(e);
  return out;
}

TEST(Crash, AThrowingSpawnedThreadLeavesACrashEntryAndTheProcessGoesOn) {
  qvtest::FakeAccount shop("a1", "Shop A"), other("a2", "Other");
  qvtest::FakeAccounts accounts(&other, 2);
  const auto before = qv::log_book().last_id();
  {
    qv::using_account bind(&shop);
    qv::spawn([] { throw std::runtime_error("boom"); }, "order sender");
  }
  // The entry is written by another thread, so the test has to wait for it. ASSERT, because
  // front() below needs at least one entry.
  ASSERT_TRUE(qvtest::wait_for([&] { return !crashes_after(before).empty(); }));
  const auto e = crashes_after(before).front();
  EXPECT_EQ(e.level, "error");
  // The name is that of the account bound at the spawn, not of the selected "Other".
  EXPECT_TRUE(e.message.starts_with("[Shop A] Traceback (most recent call last):\n")) << e.message;
  EXPECT_NE(e.message.find("order sender"), std::string::npos);
  EXPECT_TRUE(e.message.ends_with("\n std::runtime_error: boom")) << e.message;

  // Anything thrown is caught, not only std::exception.
  qv::spawn([] { throw 42; });
  ASSERT_TRUE(qvtest::wait_for([&] { return crashes_after(before).size() == 2; }));
  EXPECT_TRUE(crashes_after(before)[1].message.ends_with("\n int"));
}

// throw_with_nested stores the exception being handled inside the new one. The report walks down
// to that cause and prints it first; the stack passed in goes with the outer failure only.
TEST(Crash, ReportShowsCausesFirstAndEndsWithTypeAndMessage) {
  std::exception_ptr e;
  try {
    try {
      throw std::invalid_argument("bad digit");
    } catch (...) {
      std::throw_with_nested(std::runtime_error("settings not saved"));
    }
  } catch (...) {
    e = std::current_exception();
  }
  EXPECT_EQ(qv::failure_report(e, "  at save\n"),
            "std::invalid_argument: bad digit\n\n"
            "The above exception was the direct cause of the following exception:\n\n"
            "Traceback (most recent call last):\n"
            "  at save\n"
            "std::runtime_error: settings not saved");
}

TEST(Crash, StackListsTheCallersOutermostFirst) {
  const std::string stack = qv::current_stack();
  EXPECT_TRUE(stack.starts_with("  at ")) << stack;
  EXPECT_TRUE(stack.ends_with("\n"));
}

[[noreturn]] void throw_logic_error() { throw std::logic_error("escaped"); }

// A failure that nothing catches (here: a throw through noexcept, and an
// exception leaving a plain thread) is logged, then the process ends with 1.
void die_uncaught(const std::string& dir, bool in_thread) {
  qv::install_exception_hooks();
  qv::install_exception_hooks();  // again: nothing accumulates
  qv::setup_logging(dir);
  if (in_thread) {
    // The exception leaves the thread's function and so calls std::terminate; join() does not
    // return.
    std::thread([] { throw std::runtime_error("escaped"); }).join();
  } else {
    // The throw cannot pass the noexcept lambda, which leads to std::terminate on the main thread.
    []() noexcept { throw_logic_error(); }();
  }
}

TEST(CrashDeathTest, UncaughtFailuresAreLoggedThenEndTheProcess) {
  for (bool in_thread : {false, true}) {
    // A new directory per round, so the second check cannot be met by the first round's log.
    qvtest::TempDir dir;
    // The death runs in a child process, so its log has to be read from disk. Exit code 1 also
    // tells the handler's ending from a plain abort, which would end by signal.
    EXPECT_EXIT(die_uncaught(dir.path().string(), in_thread), ::testing::ExitedWithCode(1), "");
    const std::string log = qvtest::read_file(dir / "errors.log");
    EXPECT_NE(log.find("[ERROR] [crash] Traceback (most recent call last):\n  at "),
              std::string::npos)
        << log;
    EXPECT_TRUE(log.ends_with(in_thread ? "\n std::runtime_error: escaped\n"
                                        : "\n std::logic_error: escaped\n"))
        << log;
  }
}

}  // namespace
