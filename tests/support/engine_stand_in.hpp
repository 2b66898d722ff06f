#pragma once
// The real engine script run by the real Node.js against the stand-in WhatsApp
// library. A data folder gets the program's own link to Node.js and the engine
// packages (the stand-in, and the real HTTP client and logger of the script
// tests' node_modules); the test drives the stand-in through its control folder
// (STAND_IN_CONTROL): commands go in as files, the calls and events the stand-in
// reports come back as JSON lines, each with the pid of the engine that made it.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "support/test_support.hpp"

namespace qvtest {

inline fs::path engine_js_dir() { return fs::path(QV_SOURCE_DIR) / "tests" / "engine" / "js"; }

// The Node.js on the test's own PATH; empty when there is none.
inline fs::path real_node() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    auto colon = rest.find(':');
    fs::path cand = fs::path(std::string(rest.substr(0, colon))) / "node";
    if (access(cand.c_str(), X_OK) == 0) return cand;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

// Gives the program folder `base` a working engine runtime; the reason when it
// cannot, else "".
inline std::string install_engine_runtime(const fs::path& base) {
  fs::path node = real_node();
  if (node.empty()) return "Node.js is not on PATH";
  const fs::path modules = engine_js_dir() / "node_modules";
  for (const char* name : {"axios", "pino"})
    if (!fs::exists(modules / name / "package.json"))
      return std::string(name) +
             " is missing: run npm ci in tests/engine/js (scripts/deps does it)";
  fs::create_directories(base / "runtime" / "node" / "bin");
  fs::create_symlink(node, base / "runtime" / "node" / "bin" / "node");
  const fs::path nm = base / "node_modules";
  fs::create_directories(nm / "@whiskeysockets");
  fs::create_directory_symlink(engine_js_dir() / "stand-in" / "baileys",
                               nm / "@whiskeysockets" / "baileys");
  for (const char* name : {"axios", "pino"})
    fs::create_directory_symlink(modules / name, nm / name);
  return "";
}

inline fs::path engine_real_dir() { return fs::path(QV_SOURCE_DIR) / "tests" / "engine" / "real"; }

// Gives the program folder `base` an engine runtime on the real WhatsApp library
// (tests/engine/real): the reason when it cannot, else "". Run the engine with
// NODE_OPTIONS = offline_node_options() so that it reaches no server.
inline std::string install_real_engine_runtime(const fs::path& base) {
  fs::path node = real_node();
  if (node.empty()) return "Node.js is not on PATH";
  const fs::path modules = engine_real_dir() / "node_modules";
  if (!fs::exists(modules / "@whiskeysockets" / "baileys" / "package.json"))
    return "the real WhatsApp library is missing: run npm ci in tests/engine/real (scripts/deps "
           "does it)";
  fs::create_directories(base / "runtime" / "node" / "bin");
  fs::create_symlink(node, base / "runtime" / "node" / "bin" / "node");
  fs::create_directory_symlink(modules, base / "node_modules");
  return "";
}
// The Node.js option that keeps an engine on the real library off the network.
inline std::string offline_node_options() {
  return "--require " + (engine_real_dir() / "offline.cjs").string();
}

// Writes a saved WhatsApp session in the real library's own format into `dir`;
// false when Node.js failed.
inline bool write_real_session(const fs::path& dir) {
  const fs::path lib = engine_real_dir() / "node_modules" / "@whiskeysockets" / "baileys";
  std::string cmd =
      "'" + real_node().string() + "' -e \"require(process.argv[1]).useMultiFileAuthState(" +
      "process.argv[2]).then((a) => a.saveCreds())\" '" + lib.string() + "' '" + dir.string() + "'";
  return std::system(cmd.c_str()) == 0 && fs::exists(dir / "creds.json");
}

// True while the process runs (a zombie counts as ended).
inline bool process_alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (pid <= 0 || !std::getline(in, stat)) return false;
  auto paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// A program folder `base` whose one account, "a1" (Shop), is selected: the
// account's folder.
inline fs::path write_one_account(const fs::path& base) {
  write_file(base / "app_settings.json",
             R"({"accounts":[{"id":"a1","name":"Shop"}],"selected":"a1"})");
  return base / "accounts" / "a1";
}

// The processes that run the script at `script` (read from /proc).
inline std::set<pid_t> engines_running(const fs::path& script) {
  std::set<pid_t> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = read_file(e.path() / "cmdline");
    for (char& c : cmdline)
      if (c == '\0') c = ' ';
    pid_t pid = std::stoi(name);
    if (cmdline.find(script.string()) != std::string::npos && process_alive(pid)) out.insert(pid);
  }
  return out;
}

class StandIn {
 public:
  explicit StandIn(fs::path dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }
  const fs::path& dir() const { return dir_; }

  // One command for the stand-in's socket, written whole before it can be seen.
  // Tests send from several threads: each command gets a number of its own.
  void send(const qv::Json& m) {
    std::string name = "cmd-" + std::to_string(++next_) + ".json";
    fs::path tmp = dir_ / ("." + name + ".tmp");
    write_file(tmp, m.dump());
    fs::rename(tmp, dir_ / name);
  }
  void emit(std::string_view event, const qv::Json& data) {
    send({{"op", "emit"}, {"event", event}, {"data", data}});
  }
  void open(const qv::Json& user) { send({{"op", "open"}, {"user", user}}); }
  // A customer's text message arriving on the socket.
  void customer_says(const std::string& jid, const std::string& id, const std::string& text) {
    emit("messages.upsert", {{"type", "notify"},
                             {"messages",
                              {{{"key", {{"remoteJid", jid}, {"id", id}, {"fromMe", false}}},
                                {"pushName", "Ali"},
                                {"message", {{"conversation", text}}}}}}});
  }

  // Every report so far, oldest first (a line still being written is left out).
  std::vector<qv::Json> events() const {
    std::vector<qv::Json> out;
    std::ifstream in(dir_ / "events.jsonl");
    for (std::string line; std::getline(in, line);) {
      qv::Json j = qv::Json::parse(line, nullptr, false);
      if (!j.is_discarded()) out.push_back(std::move(j));
    }
    return out;
  }
  // The arguments of each call of `fn` (by any engine, or by the engine `pid`).
  std::vector<qv::Json> calls(std::string_view fn, pid_t pid = 0) const {
    std::vector<qv::Json> out;
    for (const auto& e : events())
      if (e.value("ev", "") == "call" && e.value("fn", "") == fn &&
          (pid == 0 || e.value("pid", 0) == pid))
        out.push_back(e["args"]);
    return out;
  }
  // The texts sent to `jid` (by any engine, or by the engine `pid`), oldest first.
  std::vector<std::string> texts_to(const std::string& jid, pid_t pid = 0) const {
    std::vector<std::string> out;
    for (const qv::Json& args : calls("sendMessage", pid))
      if (args[0] == jid && args[1].contains("text")) out.push_back(args[1]["text"]);
    return out;
  }
  // Whether the engine `pid` has made its WhatsApp socket.
  bool has_socket(pid_t pid) const {
    for (const auto& e : events())
      if (e.value("ev", "") == "socket" && e.value("pid", 0) == pid) return true;
    return false;
  }
  // Waits for the engine that `eng` runs, other than `before`, to make its
  // socket; its pid, or 0 when none did in time.
  template <class Engine>
  pid_t engine_with_socket(Engine& eng, pid_t before = 0) const {
    pid_t pid = 0;
    bool made = wait_for([&] {
      pid = eng.current_pid();
      return pid > 0 && pid != before && has_socket(pid);
    });
    return made ? pid : 0;
  }
  // Every engine that reported.
  std::set<pid_t> pids() const {
    std::set<pid_t> out;
    for (const auto& e : events()) out.insert(e.value("pid", 0));
    out.erase(0);
    return out;
  }

  // Kills every engine that reported and still runs the script at `script`
  // (checked, so a reused pid is never hit), so no test leaves a Node.js behind.
  void kill_engines(const fs::path& script) const {
    for (pid_t pid : pids()) {
      if (!process_alive(pid)) continue;
      std::string cmdline = read_file("/proc/" + std::to_string(pid) + "/cmdline");
      if (cmdline.find(script.string()) != std::string::npos) ::kill(pid, SIGKILL);
    }
  }

 private:
  fs::path dir_;
  std::atomic<int> next_{0};
};

// Ends whatever engine of `script` a failed test left running.
struct EngineReaper {
  const StandIn& stand_in;
  fs::path script;
  ~EngineReaper() { stand_in.kill_engines(script); }
};

}  // namespace qvtest
