#pragma once
// Failures that nothing caught go to the error log as "crash" entries instead of
// being printed to the standard error stream.
#include <exception>
#include <string>
#include <string_view>

namespace qv {

// Installs the handler of failures that nothing caught (std::terminate: an
// exception leaving the main flow or a thread body not started by spawn, a
// throw through noexcept). It logs the report with source "crash", level
// "error", then ends the process with exit status 1 through std::quick_exit
// (handlers registered with std::at_quick_exit run, static destructors do not).
// Installing again replaces the same handler; nothing accumulates.
void install_exception_hooks();

// A failure as plain text: the failures that caused it first (nested
// exceptions), then "Traceback (most recent call last):", `stack` (one frame a
// line, outermost first) and the closing line "<type>: <message>".
std::string failure_report(std::exception_ptr e, std::string_view stack = {});

// Logs a thread body's failure as a crash entry (spawn uses it; so may any
// other thread start that catches everything). `where` names the body that
// failed and is shown as its outermost frame.
void log_thread_failure(std::exception_ptr e, std::string_view where = {});

// The caller's call stack, outermost call first, one "  at ..." line each
// (best effort: symbol names need the executable's exported symbols).
std::string current_stack(int skip_frames = 0);

}  // namespace qv
