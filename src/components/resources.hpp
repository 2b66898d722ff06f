#pragma once
// What the program costs: memory and processor time of the program and of its
// engine and tunnel-client children, the size of its data folders and the free
// disk space. One background thread samples every 5 s and runs the hourly
// clean-ups of old website chats and unreferenced voice notes.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"

namespace qv {

class Account;

// ---- measurements (never fail towards the caller: 0 or no result) ----------

struct ProcUsage {
  std::uint64_t mem_bytes = 0;  // resident set
  double cpu_seconds = 0.0;     // user + system, children excluded
};

// The machine's physical memory in bytes; 0 when unknown.
std::uint64_t total_ram_bytes();
// The "MemTotal:" figure of a meminfo text, in bytes; 0 without one.
std::uint64_t meminfo_total_bytes(std::string_view meminfo);
// Memory and processor time of one process; nothing when it cannot be read.
std::optional<ProcUsage> proc_usage(pid_t pid);
// The same from the text of a /proc/<pid>/stat file, with the tick rate and page size.
std::optional<ProcUsage> parse_proc_stat(std::string_view stat, long ticks, long page_size);
// Bytes of the files below a folder (links to files followed, links to folders
// not entered); 0 for a missing folder or a path naming a file.
std::uint64_t folder_size(const std::filesystem::path& path);

// Rounds to one decimal as "%.1f" does in the C locale (ties to even on the binary value).
double round1(double v);

// ---- the monitor ------------------------------------------------------------

struct ResourceSnapshot {
  double ram_mb = 0.0;
  double cpu = 0.0;
  int engines = 0;
  double disk_mb = 0.0;
  std::vector<std::pair<std::string, double>> parts;  // accounts, engine, node, ...
  double disk_free_gb = 0.0;
  double total_ram_gb = 0.0;
  std::string updated;
  // The eight keys in their fixed order.
  Json to_json() const;
};

// Everything the monitor asks of the machine, replaceable so tests pin it.
struct ResourceSystem {
  std::function<double()> mono_seconds;                      // monotonic clock
  std::function<double()> wall_seconds;                      // epoch seconds
  std::function<unsigned()> cpu_count;                       // logical processors
  std::function<std::optional<std::uint64_t>()> free_bytes;  // where BASE_DIR lies
  std::function<std::optional<ProcUsage>(pid_t)> usage;      // per process
  std::function<std::uint64_t()> total_ram;
  std::function<void()> cleanups;            // the hourly clean-ups
  std::function<void()> pause;               // between passes (5 s)
  std::function<std::vector<pid_t>()> pids;  // empty: the program and its children
  static ResourceSystem real();
};

class ResourceMonitor {
 public:
  static constexpr int CLEANUP_EVERY = 720;   // passes: about an hour at 5 s each
  static constexpr double DISK_EVERY = 60.0;  // seconds, strictly more

  explicit ResourceMonitor(ResourceSystem sys = ResourceSystem::real());
  ResourceMonitor(const ResourceMonitor&) = delete;
  ResourceMonitor& operator=(const ResourceMonitor&) = delete;

  // The program's own id first, then each running engine and tunnel client.
  std::vector<pid_t> pids() const;
  // One measurement merged into the figures; errors reach the caller.
  void sample();
  // One pass of the thread: a sample, the clean-ups on passes 0, 720, ...;
  // a failure is logged and the pass still counts.
  void run_pass(long n);
  ResourceSnapshot snapshot() const;
  // Starts the thread once (bound to no account, never stopped); later calls do nothing.
  void start();
  bool started() const { return started_.load(); }

  static void cleanup_web_chats();
  static void cleanup_voice(int days = 7);

 private:
  ResourceSystem sys_;
  mutable std::mutex lock_;
  ResourceSnapshot data_;
  std::map<pid_t, std::pair<double, double>> prev_;  // pid -> (cpu seconds, mono time)
  double disk_at_ = 0.0;
  std::atomic<bool> started_{false};
};

// Built at start-up after the staff vault; never destroyed (its thread outlives main).
ResourceMonitor& RESOURCES();

// The website chat store hands in its purge of old messages (true when it removed any).
void set_web_chats_purge_hook(std::function<bool(Json&)> purge);
// The tunnel hands in how to read an account's running tunnel-client id;
// without it no account has a tunnel process.
void set_tunnel_pid_reader(std::function<std::optional<pid_t>(Account&)> reader);

}  // namespace qv
