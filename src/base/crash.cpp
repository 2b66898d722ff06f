/*
 * Turns exceptions and call stacks into text reports and hands them to the error log. describe()
 * takes one exception apart, failure_report() follows its chain of causes and joins them with a
 * stack, and two callers log the result: the terminate handler, which then ends the process, and
 * log_thread_failure(), which returns to its thread. The terminate flags keep a second failure
 * from disturbing a report in progress.
 */
#include "base/crash.hpp"

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "base/log.hpp"

namespace qv {

namespace {

std::string demangle(const char* name) {
  if (!name) return "unknown exception";
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. A name it
  // cannot decode is returned unchanged.
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                             std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// std::throw_with_nested wraps the thrown type; show the type the code threw.
std::string exception_type_name(const std::exception& ex) {
  std::string t = demangle(typeid(ex).name());
  constexpr std::string_view wrap = "std::_Nested_exception<";
  // For "std::_Nested_exception<std::runtime_error>", 42 characters with a 23-character prefix,
  // this keeps the 18 in between: "std::runtime_error".
  if (t.rfind(wrap, 0) == 0 && t.back() == '>')
    t = t.substr(wrap.size(), t.size() - wrap.size() - 1);
  return t;
}

struct Failure {
  std::string type;
  std::string message;
  std::exception_ptr cause;
};

// Rethrowing is the way to reach the object behind an exception_ptr. The handlers go from
// std::exception to plain strings to anything else, for which only the type name can be told.
// `cause` stays null when nothing is nested, and that ends the chain in failure_report().
Failure describe(std::exception_ptr e) {
  Failure f;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    f.type = exception_type_name(ex);
    f.message = ex.what();
    if (auto* nested = dynamic_cast<const std::nested_exception*>(&ex))
      f.cause = nested->nested_ptr();
  } catch (const std::string& s) {
    f.type = "std::string";
    f.message = s;
  } catch (const char* s) {
    f.type = "const char*";
    f.message = s ? s : "";
  } catch (...) {
    const std::type_info* ti = abi::__cxa_current_exception_type();
    f.type = ti ? demangle(ti->name()) : "unknown exception";
  }
  return f;
}

std::string closing_line(const Failure& f) {
  return f.message.empty() ? f.type : f.type + ": " + f.message;
}

std::string frame_line(const char* symbol_line) {
  // glibc: "module(mangled+0x12) [0xaddr]", or "module(+0x1c0e) [0xaddr]" for a
  // function that is not exported: then the module offset, for addr2line.
  const std::string s = symbol_line ? symbol_line : "?";
  const auto open = s.find('(');
  const auto close = s.find(')', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return "  at " + s + "\n";
  std::string module = s.substr(0, open);
  if (auto slash = module.rfind('/'); slash != std::string::npos) module = module.substr(slash + 1);
  const std::string inside = s.substr(open + 1, close - open - 1);
  const auto plus = inside.find('+');
  const std::string name = inside.substr(0, plus);
  if (!name.empty()) return "  at " + demangle(name.c_str()) + " (" + module + ")\n";
  const std::string offset = plus == std::string::npos ? "" : inside.substr(plus);
  return "  at ?? (" + module + offset + ")\n";
}

std::atomic<bool> g_terminating{false};
thread_local bool t_terminating = false;

[[noreturn]] void on_terminate() noexcept {
  // Must come before the g_terminating test: a thread that fails inside its own report would find
  // that flag set and wait forever for itself.
  if (t_terminating) std::_Exit(1);  // failed again while reporting
  t_terminating = true;
  if (g_terminating.exchange(true)) {
    // Another thread is writing its report and will end the process.
    for (;;) ::pause();
  }
  try {
    // Skipping one more frame leaves on_terminate itself out of the stack.
    const std::string stack = current_stack(1);
    // Null when terminate was reached without an exception, for example by destroying a
    // std::thread that is still joinable.
    const auto e = std::current_exception();
    std::string report = e ? failure_report(e, stack)
                           : "Traceback (most recent call last):\n" + stack +
                                 "std::terminate: called without an active exception";
    add_log_report("crash", report, "error");
  } catch (...) {
  }
  std::quick_exit(1);
}

}  // namespace

void install_exception_hooks() { std::set_terminate(on_terminate); }

std::string current_stack(int skip_frames) {
  void* frames[64];
  // At most 64 frames are captured, counted from the innermost, so a deeper stack loses its
  // outermost calls.
  const int n = ::backtrace(frames, 64);
  // backtrace_symbols returns one block that holds the strings too, so a single free releases
  // everything. If it returns null, each frame prints as "  at ?".
  std::unique_ptr<char*, void (*)(void*)> names(::backtrace_symbols(frames, n), std::free);
  std::string out;
  // frames[0] is this function; the outermost call is the last frame.
  for (int i = n - 1; i > skip_frames; --i) out += frame_line(names ? names.get()[i] : nullptr);
  return out;
}

std::string failure_report(std::exception_ptr e, std::string_view stack) {
  if (!e) return "Traceback (most recent call last):\n" + std::string(stack) + "no failure";
  // The front is the exception that was caught and each later entry is the cause of the one
  // before; the chain stops at 32 entries.
  std::vector<Failure> chain{describe(e)};
  while (chain.back().cause && chain.size() < 32) chain.push_back(describe(chain.back().cause));
  std::string report;
  // Walks from the deepest cause towards the front but stops before it. With B caused by A the
  // chain is {B, A}: A is printed here, and B closes the report below the stack.
  for (auto it = chain.rbegin(); it + 1 != chain.rend(); ++it)
    report += closing_line(*it) +
              "\n\nThe above exception was the direct cause of the following exception:\n\n";
  report += "Traceback (most recent call last):\n";
  report += stack;
  report += closing_line(chain.front());
  return report;
}

void log_thread_failure(std::exception_ptr e, std::string_view where) {
  std::string frame;
  if (!where.empty()) frame = "  in thread body " + std::string(where) + "\n";
  try {
    add_log_report("crash", failure_report(e, frame), "error");
  } catch (...) {
    // reporting must never end the thread's caller
  }
}

}  // namespace qv
