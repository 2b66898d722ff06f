// Runs the real executable from a private folder, as a user would.
#include "text/startup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <sstream>

#include "app/app_support.hpp"
#include "base/process.hpp"
#include "support/test_support.hpp"
#include "text/strings.hpp"

namespace fs = std::filesystem;
using qvtest::TempDir;

namespace {

using qvtest::install_copy;
using qvtest::Reaper;
using qvtest::run_to_end;
using qvtest::RunResult;

bool wait_line(int fd, std::string& out, const std::string& needle) {
  fcntl(fd, F_SETFL, O_NONBLOCK);
  return qvtest::wait_for([&] {
    char buf[1024];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, n);
    return out.find(needle) != std::string::npos;
  });
}

// Starts a copy, waits for its server banner, stops it with SIGTERM; the output
// and the exit code come back.
RunResult serve_until_banner(const std::vector<std::string>& argv,
                             std::map<std::string, std::string> env = {}) {
  RunResult r;
  auto child = qv::spawn_process(argv, qvtest::app_options(std::move(env)));
  EXPECT_TRUE(child);
  if (!child) return r;
  Reaper reaper{child->pid};
  EXPECT_TRUE(wait_line(child->out_fd, r.out, "Quelvane 2.0.0 - server mode")) << r.out;
  kill(child->pid, SIGTERM);
  r.code = qv::wait_child(child->pid);
  close(child->out_fd);
  return r;
}

}  // namespace

TEST(WantServer, DecisionTable) {
  struct Case {
    std::vector<std::string> args;
    bool gui;
    bool server;
  } cases[] = {
      {{}, true, false},
      {{}, false, true},
      {{"--server"}, true, true},
      {{"--tray", "--server"}, true, true},
      {{"status"}, true, true},
      {{"--tray", "status"}, true, false},
      {{"Status"}, true, false},
      {{"STOP"}, true, false},
      {{"online", "shop"}, true, true},
      {{"setup"}, true, true},
      {{"stop"}, true, true},
      {{"--tray"}, true, false},
  };
  for (const auto& c : cases) {
    std::string label;
    for (auto& a : c.args) label += a + " ";
    EXPECT_EQ(qv::want_server(c.args, c.gui), c.server) << label << " gui=" << c.gui;
  }
}

// The loader's own error decides what the user reads and what to do about it.
TEST(GuiLoadFailure, SaysWhatFailedWithTheMatchingAdvice) {
  const std::string mod = "/opt/q/libquelvane_gui.so";
  struct Case {
    std::string dl_error;
    std::string first_line;
    std::string advice;
  } cases[] = {
      {mod + ": cannot open shared object file: No such file or directory",
       "The window module libquelvane_gui.so was not found beside the program in /opt/q.",
       "Copy the module"},
      {"libQt6Widgets.so.6: cannot open shared object file: No such file or directory",
       "Qt 6 is not installed (libQt6Widgets.so.6 is missing).", "sudo apt-get install"},
      {"libqrencode.so.4: cannot open shared object file: No such file or directory",
       "A library the window needs is not installed (libqrencode.so.4 is missing).",
       "sudo apt-get install"},
      {mod + ": invalid ELF header",
       "The window module could not be loaded (" + mod + ": invalid ELF header).",
       "Copy the module"},
      {"/lib/libQt6Core.so.6: version `Qt_6.6' not found (required by " + mod + ")",
       "The installed Qt is older than the window needs", "sudo apt-get install"},
      {"", "The window module " + mod + " is not this program's: it has no entry point.",
       "Copy the module"},
  };
  for (const auto& c : cases) {
    const std::string text = qv::gui_load_failure_text(mod, c.dl_error);
    EXPECT_EQ(text.rfind(c.first_line, 0), 0u) << c.dl_error << "\n" << text;
    EXPECT_NE(text.find(c.advice), std::string::npos) << text;
    // Only a missing Qt is a reason to install Qt.
    if (c.advice == "Copy the module") {
      EXPECT_EQ(text.find("apt-get"), std::string::npos) << text;
      EXPECT_NE(text.find("--server"), std::string::npos) << text;
    }
  }
}

#ifdef QV_MODULE_NEEDS_GONE
// The real program beside a module it cannot load: the message names the cause.
TEST(GuiLoadFailure, RealProgramNamesADamagedModuleAndAMissingLibrary) {
  TempDir tmp;
  auto exe = install_copy(tmp / "app");
  const fs::path mod = tmp / "app" / qv::GUI_MODULE_NAME;
  const std::map<std::string, std::string> env{{"DISPLAY", ":97"}};

  qvtest::write_file(mod, "not a library");
  RunResult damaged = run_to_end({exe.string()}, env);
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.out.find("The window module could not be loaded (" + mod.string()),
            std::string::npos)
      << damaged.out;
  EXPECT_EQ(damaged.out.find("Qt 6 is not installed"), std::string::npos) << damaged.out;

  fs::copy_file(QV_MODULE_NEEDS_GONE, mod, fs::copy_options::overwrite_existing);
  RunResult missing = run_to_end({exe.string()}, env);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find(std::string("A library the window needs is not installed (") +
                             QV_GONE_LIBRARY + " is missing)."),
            std::string::npos)
      << missing.out;
}
#endif

TEST(Startup, ServerThroughSymlinkKeepsDataBesideRealExecutableAndStopsOnSigterm) {
  TempDir tmp;
  auto exe = install_copy(tmp / "real");
  fs::create_directories(tmp / "links");
  fs::create_symlink(exe, tmp / "links" / "q");
  qv::SpawnOptions opt = qvtest::app_options();
  opt.cwd = tmp.path();
  auto child = qv::spawn_process({(tmp / "links" / "q").string(), "--server"}, opt);
  ASSERT_TRUE(child);
  Reaper reaper{child->pid};
  std::string out;
  ASSERT_TRUE(wait_line(child->out_fd, out, "Quelvane 2.0.0")) << out;
  EXPECT_TRUE(fs::is_directory(tmp / "real" / "logs"));
  EXPECT_TRUE(fs::is_directory(tmp / "real" / "backups"));
  EXPECT_FALSE(fs::exists(tmp / "links" / "logs"));
  EXPECT_FALSE(fs::exists(tmp / "logs"));
  kill(child->pid, SIGTERM);
  EXPECT_EQ(qv::wait_child(child->pid), 0);
  close(child->out_fd);
}

TEST(Startup, SecondCopyFindsTheFirstThroughTheInstanceLock) {
  TempDir tmp;
  auto first = install_copy(tmp / "one");
  auto second = install_copy(tmp / "two");
  qv::SpawnOptions opt = qvtest::app_options();
  auto child = qv::spawn_process({first.string(), "--server"}, opt);
  ASSERT_TRUE(child);
  Reaper reaper{child->pid};
  std::string out;
  ASSERT_TRUE(wait_line(child->out_fd, out, "Quelvane 2.0.0")) << out;
  RunResult r = run_to_end({second.string(), "--server"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find(qv::tr("m_already_open")), std::string::npos) << r.out;
  // A copy that finds another one running loads no account and writes no document.
  EXPECT_FALSE(fs::exists(tmp / "two" / "accounts"));
  kill(child->pid, SIGTERM);
  EXPECT_EQ(qv::wait_child(child->pid), 0);
  close(child->out_fd);
}

TEST(Startup, RunsWithStandardStreamsClosed) {
  TempDir tmp;
  auto exe = install_copy(tmp / "app");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setpgid(0, 0);
    setenv("PATH", "/nonexistent-qv-test-path", 1);
    close(1);
    close(2);
    execl(exe.c_str(), exe.c_str(), "--server", (char*)nullptr);
    ::_exit(127);
  }
  Reaper reaper{pid};
  ASSERT_TRUE(qvtest::wait_for([&] { return fs::is_directory(tmp / "app" / "backups"); }));
  // The start line in the system log shows it reached its wait loop.
  ASSERT_TRUE(qvtest::wait_for([&] {
    return qvtest::read_file(tmp / "app" / "logs" / "system.log").find("started in server mode") !=
           std::string::npos;
  }));
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Startup, FileNamedLogsInTheWayFailsClearly) {
  TempDir tmp;
  auto exe = install_copy(tmp / "app");
  qvtest::write_file(tmp / "app" / "logs", "not a folder");
  RunResult r = run_to_end({exe.string(), "--server"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("logs"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("in the way"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(tmp / "app" / "backups"));
}

// A file where the backups folder belongs stops only what needs the folder: the
// accounts start and serve, one error line names the folder, and an account
// whose damaged journal cannot be copied there stays not loaded, untouched.
TEST(Startup, BackupsFolderThatCannotBeMadeStopsOnlyWhatNeedsIt) {
  TempDir tmp;
  const fs::path app = tmp / "app";
  auto exe = install_copy(app);
  qvtest::write_file(app / "app_settings.json",
                     R"({"accounts":[{"id":"a1","name":"One"},{"id":"a2","name":"Two"}],)"
                     R"("selected":"a1"})");
  for (const char* id : {"a1", "a2"})
    qvtest::write_file(app / "accounts" / id / "bot_data.json", "{}");
  // A journal whose header is damaged and whose records check against nothing.
  const fs::path journal = app / "accounts" / "a2" / "bot_data.json.journal";
  const std::string journal_text(64, 'x');
  qvtest::write_file(journal, journal_text);
  qvtest::write_file(app / "backups", "a file where the folder belongs");

  RunResult r = serve_until_banner({exe.string(), "--server"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("start-up failed"), std::string::npos) << r.out;
  const std::string errors = qvtest::read_file(app / "logs" / "errors.log");
  std::vector<std::string> folder_lines;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);)
    if (line.find("The backups folder " + (app / "backups").string()) != std::string::npos)
      folder_lines.push_back(line);
  ASSERT_EQ(folder_lines.size(), 1u) << errors;
  EXPECT_NE(folder_lines[0].find("ERROR"), std::string::npos) << folder_lines[0];
  EXPECT_NE(folder_lines[0].find("a file of that name is in the way"), std::string::npos)
      << folder_lines[0];
  // The account that needed a copy names the reason and keeps its files.
  EXPECT_NE(errors.find("Account a2 could not be loaded: cannot keep a copy of " +
                        journal.string() + ": cannot create " + (app / "backups").string()),
            std::string::npos)
      << errors;
  EXPECT_EQ(qvtest::read_file(journal), journal_text);
  EXPECT_EQ(qvtest::read_file(app / "accounts" / "a2" / "bot_data.json"), "{}");
  // The other one loaded and made its first save.
  EXPECT_TRUE(fs::exists(app / "accounts" / "a1" / "bot_data.json.bak"));
  EXPECT_NE(qvtest::read_file(app / "accounts" / "a1" / "bot_data.json"), "{}");
  EXPECT_TRUE(fs::is_regular_file(app / "backups"));
}

TEST(Startup, ServerAndCommandWordsNeverTouchABrokenWindowModule) {
  TempDir tmp;
  auto exe = install_copy(tmp / "app");
  qvtest::write_file(tmp / "app" / qv::GUI_MODULE_NAME, "this is not a library");
  std::map<std::string, std::string> display{{"DISPLAY", ":99"}};
  // A broken module with a display: which file could not be loaded, and how to
  // run without it; exit 1.
  const std::string missing = "The window module could not be loaded (";
  RunResult broken = run_to_end({exe.string()}, display);
  EXPECT_EQ(broken.code, 1);
  EXPECT_EQ(broken.out.rfind(missing, 0), 0u) << broken.out;
  EXPECT_NE(broken.out.find(qv::GUI_MODULE_NAME), std::string::npos) << broken.out;
  EXPECT_NE(broken.out.find("--server"), std::string::npos) << broken.out;
  // A command word answers without loading it.
  RunResult cmd = run_to_end({exe.string(), "status"}, display);
  EXPECT_EQ(cmd.code, 2) << cmd.out;
  EXPECT_EQ(cmd.out.find(missing), std::string::npos) << cmd.out;
  // --server runs without ever opening it.
  RunResult server = serve_until_banner({exe.string(), "--server"}, display);
  EXPECT_EQ(server.code, 0);
  EXPECT_EQ(server.out.find(missing), std::string::npos) << server.out;
}

TEST(Startup, NoWindowModuleMeansServer) {
  TempDir tmp;
  auto exe = install_copy(tmp / "app");
  EXPECT_EQ(serve_until_banner({exe.string()}, {{"DISPLAY", ":99"}}).code, 0);
}

TEST(Startup, SupervisorRunsTheServerAsItsChildAndEndsWithTheInterrupt) {
  TempDir tmp;
  auto exe = install_copy(tmp / "app");
  qv::SpawnOptions opt = qvtest::app_options();
  auto child = qv::spawn_process({exe.string(), "--supervise", "--server"}, opt);
  ASSERT_TRUE(child);
  Reaper reaper{child->pid};
  std::string out;
  ASSERT_TRUE(wait_line(child->out_fd, out, "Quelvane 2.0.0")) << out;
  // SIGTERM to the supervisor ends the child too, and the supervisor dies of it.
  kill(child->pid, SIGTERM);
  int code = qv::wait_child(child->pid);
  EXPECT_EQ(code, -SIGTERM);
  close(child->out_fd);
}

// A command word looks for the running service first: without its information
// file every word, known or not, gets the not-running text; with one, an unknown
// word gets the usage. It never opens the data or takes the instance lock (a
// copy holding the lock would load the accounts).
TEST(Startup, CommandWordsFindTheServiceFirstAndTouchNothing) {
  TempDir tmp;
  auto exe = install_copy(tmp / "app");
  const fs::path info = tmp / "app" / ".sys" / "server.json";
  struct Case {
    std::optional<std::string> info;
    std::vector<std::string> args;
    std::string key;
  };
  const Case cases[] = {
      {std::nullopt, {"status"}, "cli_not_running"},
      {std::nullopt, {"--server", "frobnicate"}, "cli_not_running"},
      {R"({"ports": {}})", {"--server", "frobnicate"}, "cli_not_running"},
      {"not json", {"--server", "stop"}, "cli_not_running"},
      {R"({"pid": 1, "ports": {"a1": 8123}, "stop": "x"})",
       {"--server", "frobnicate"},
       "cli_usage"},
      {R"({"pid": 1, "ports": {"a1": 8123}, "stop": "x"})",
       {"--server", "--user", "x", "setup"},
       "cli_usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    fs::remove(info);
    if (c.info) qvtest::write_file(info, *c.info);
    std::vector<std::string> argv{exe.string()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = run_to_end(argv);
    EXPECT_EQ(r.code, 2) << r.out;
    // No unit is installed for this copy: it is started as the program itself.
    const std::string want =
        c.key == "cli_not_running"
            ? qv::tr("cli_not_running_plain", {{"c", exe.string() + " --server"}})
            : qv::tr(c.key);
    EXPECT_EQ(r.out, want + "\n");
  }
  EXPECT_FALSE(fs::exists(tmp / "app" / "accounts"));
  EXPECT_FALSE(fs::exists(tmp / "app" / "app_settings.json"));
}

// Everything a fresh start makes that holds customers' data or the owner's
// settings is private to the program's user.
TEST(Startup, FreshStartMakesPrivateFilesAndFolders) {
  TempDir tmp;
  auto exe = install_copy(tmp / "app");
  EXPECT_EQ(serve_until_banner({exe.string(), "--server"}).code, 0);
  auto mode = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  };
  const fs::path app = tmp / "app";
  for (const char* dir :
       {"accounts", "accounts/a1", "accounts/a1/media", "backups", "logs", ".sys"})
    EXPECT_EQ(mode(app / dir), 0700u) << dir;
  for (const char* file :
       {"app_settings.json", "accounts/a1/bot_data.json", "accounts/a1/bot_data.json.bak"})
    EXPECT_EQ(mode(app / file), 0600u) << file;
}
