#include "server/server_cli.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "base/fileio.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "net/http_client.hpp"
#include "server/server_link.hpp"
#include "services/autostart.hpp"
#include "text/languages.hpp"
#include "text/startup.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

CliTiming g_timing;
std::optional<bool> g_terminal;
std::FILE* g_in = nullptr;
std::FILE* g_out = nullptr;
std::FILE* g_err = nullptr;

std::FILE* in() { return g_in ? g_in : stdin; }
std::FILE* out() { return g_out ? g_out : stdout; }
std::FILE* err() { return g_err ? g_err : stderr; }

void say(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out());
  std::fputc('\n', out());
  std::fflush(out());
}

// Lines for a person on a terminal; the raw answer for a pipe or a script.
bool to_terminal() { return g_terminal ? *g_terminal : ::isatty(::fileno(out())) == 1; }

// How to start the service again: through systemd when its unit is there,
// else the program itself.
std::string not_running_text() {
  if (os_autostart_unit_present()) return tr("cli_not_running");
  return tr("cli_not_running_plain", {{"c", paths().APP_EXE.string() + " --server"}});
}

// A component as one phrase: installed (with its version), being installed, or
// missing with the reason the service knows.
std::string component_phrase(const Json& c) {
  if (truthy(member_or_null(c, "busy"))) {
    const Json& pct = member_or_null(c, "progress");
    return tr("cli_installing",
              {{"p", pct.is_number() && pct.get<int>() >= 0 ? std::to_string(pct.get<int>()) + " %"
                                                            : std::string("…")}});
  }
  if (truthy(member_or_null(c, "ok"))) {
    std::string version = text_or_empty(member_or_null(c, "version"));
    return version.empty() ? tr("cli_present_plain") : tr("cli_present", {{"v", version}});
  }
  std::string why = text_or_empty(member_or_null(c, "why"));
  return tr("cli_missing", {{"w", why.empty() ? std::string("-") : why}});
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One line of input without its line end; the end of input is an error.
std::string read_line() {
  std::string line;
  int c;
  while ((c = std::fgetc(in())) != EOF && c != '\n') line += static_cast<char>(c);
  if (c == EOF && line.empty()) throw std::runtime_error("no more input at the prompt");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void show_prompt(const std::string& label) {
  std::string p = label + ": ";
  std::fwrite(p.data(), 1, p.size(), out());
  std::fflush(out());
}

std::string ask(const std::string& label) {
  show_prompt(label);
  return trim(read_line());
}

// Echo is restored if the program is interrupted at a hidden prompt.
termios g_saved_tty{};
int g_tty_fd = -1;
void restore_tty_and_die(int sig) {
  if (g_tty_fd >= 0) ::tcsetattr(g_tty_fd, TCSAFLUSH, &g_saved_tty);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// A password: echo off on a terminal; from a pipe, one plain line.
std::string ask_hidden(const std::string& label) {
  show_prompt(label);
  int fd = ::fileno(in());
  if (!::isatty(fd) || ::tcgetattr(fd, &g_saved_tty) != 0) return read_line();
  termios quiet = g_saved_tty;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  g_tty_fd = fd;
  auto old_int = ::signal(SIGINT, restore_tty_and_die);
  auto old_term = ::signal(SIGTERM, restore_tty_and_die);
  ::tcsetattr(fd, TCSAFLUSH, &quiet);
  std::optional<std::string> line;
  std::string error;
  try {
    line = read_line();
  } catch (const std::exception& e) {
    error = e.what();
  }
  ::tcsetattr(fd, TCSAFLUSH, &g_saved_tty);
  g_tty_fd = -1;
  ::signal(SIGINT, old_int);
  ::signal(SIGTERM, old_term);
  say("");  // the typed line end was not echoed
  if (!line) throw std::runtime_error(error);
  return *line;
}

const Json& field(const Json& answer, std::string_view key) { return member_or_null(answer, key); }

std::string message_or(const Json& answer, const std::string& fallback) {
  std::string m = text_or_empty(field(answer, "message"));
  return m.empty() ? fallback : m;
}

constexpr int kSetupPasswordTries = 3;

class Command {
 public:
  Command(const std::vector<std::string>& args, LocalInfo where)
      : args_(args), info_(std::move(where.info)), base_(std::move(where.base)) {}

  // The word after the first `name`; "" when it is the last word; none when absent.
  std::optional<std::string> opt(std::string_view name) const {
    for (std::size_t i = 0; i < args_.size(); ++i)
      if (args_[i] == name) return i + 1 < args_.size() ? args_[i + 1] : std::string();
    return std::nullopt;
  }
  std::string opt_or_ask(std::string_view name, const std::string& label, bool hidden) const {
    auto v = opt(name);
    if (v && !v->empty()) return *v;
    return hidden ? ask_hidden(label) : ask(label);
  }

  int stop() {
    const Json& token = field(info_, "stop");
    (void)http_json(
        base_ + "/setup/stop",
        Json{{"token", token.is_string() ? token.get<std::string>() : text_or_empty(token)}});
    HttpLimits probe;
    probe.timeout = std::chrono::milliseconds(g_timing.probe_timeout_ms);
    for (int i = 0; i < g_timing.stop_probes; ++i) {
      pause_ms(g_timing.stop_wait_ms);
      bool answered = false;
      try {
        answered = http_send("GET", base_ + "/setup/status", {}, std::nullopt, probe).status < 400;
      } catch (...) {
      }
      if (!answered) {
        say(tr("cli_stopped"));
        return 0;
      }
    }
    return 1;
  }

  int status() {
    const Json st = http_json(base_ + "/setup/status");
    if (opt("--json") || !to_terminal()) {
      say(to_json_text(st, 2));
      return 0;
    }
    if (field(st, "setup_needed") == true)
      say(tr("cli_setup_pending", {{"u", base_ + "/setup"}}));
    else
      say(tr("cli_admin_at", {{"u", base_ + "/admin"}}));
    if (std::string url = text_or_empty(field(st, "public_url")); !url.empty())
      say(tr("cli_public_at", {{"u", url + "/admin"}}));
    const Json d = http_json(base_ + "/setup/details");
    const Json& accounts = field(d, "accounts");
    if (accounts.is_array())
      for (const auto& a : accounts) {
        const std::string state = text_or_empty(field(a, "state"));
        const std::string key = "st_" + state;
        say(tr("cli_wa_line", {{"n", text_or_empty(field(a, "name"))},
                               {"s", STRINGS().contains(key) ? tr(key) : state}}));
      }
    say(tr("cli_node_line", {{"s", component_phrase(field(d, "node"))}}));
    say(tr("cli_engine_line", {{"s", component_phrase(field(d, "engine"))}}));
    return 0;
  }

  // A finished setup: said so, with the address that comes next.
  int setup_is_done() {
    say(tr("setup_done"));
    say(tr("cli_admin_at", {{"u", base_ + "/admin"}}));
    return 0;
  }

  int setup() {
    std::string code;
    if (auto c = opt("--code")) {
      code = *c;
    } else if (auto file = read_file_text(paths().SETUP_CODE_FILE); file && is_valid_utf8(*file)) {
      code = trim(*file);
    } else {
      // The code file goes when the setup ends: a finished install is told so
      // before anything is asked.
      if (field(http_json(base_ + "/setup/status"), "setup_needed") == false)
        return setup_is_done();
      code = ask(tr("setup_code"));
    }
    Json st = http_json(base_ + "/setup/api", Json{{"action", "status"}, {"code", code}});
    if (truthy(field(st, "done"))) return setup_is_done();
    if (!truthy(field(st, "ok"))) {
      say(message_or(st, "?"));
      return 1;
    }
    say(tr("setup_master_hint"));
    std::string user = opt_or_ask("--user", tr("ph_username"), false);
    auto given = opt("--password");
    const bool typed = !given || given->empty();
    std::string legacy;
    if (auto old = opt("--old-password"); old && !old->empty())
      legacy = *old;
    else if (truthy(field(st, "legacy")))
      legacy = ask_hidden("Old password");
    // A typed password the server refuses (too short, not repeated alike) is
    // asked again, so the owner need not start over.
    const std::string short_pw = tr("m_pw_short6"), mismatch = tr("m_pw_mismatch");
    for (int attempt = 1;; ++attempt) {
      std::string password, repeat;
      if (!typed) {
        password = repeat = *given;
      } else {
        password = ask_hidden(tr("ph_password"));
        repeat = ask_hidden(tr("lbl_pw_repeat"));
      }
      Json r = http_json(base_ + "/setup/api", Json{{"action", "master"},
                                                    {"code", code},
                                                    {"username", user},
                                                    {"password", password},
                                                    {"repeat", repeat},
                                                    {"legacy", legacy}});
      const std::string message = message_or(r, "");
      say(message);
      if (truthy(field(r, "ok"))) break;
      if (!typed || attempt >= kSetupPasswordTries || (message != short_pw && message != mismatch))
        return 1;
    }
    say(base_ + "/admin");
    return 0;
  }

  int online() {
    std::string name;
    for (std::size_t i = 1; i < args_.size(); ++i) {
      if (args_[i] == "--user" || args_[i] == "--password") {
        ++i;
        continue;
      }
      if (!args_[i].starts_with("-")) {
        name = args_[i];
        break;
      }
    }
    HttpCookieJar jar;
    std::string user = opt_or_ask("--user", tr("ph_username"), false);
    std::string password = opt_or_ask("--password", tr("ph_password"), true);
    Json login = http_json(base_ + "/admin/api/login",
                           Json{{"username", user}, {"password", password}}, {}, &jar);
    if (!truthy(field(login, "ok"))) {
      say(message_or(login, "?"));
      return 1;
    }
    std::string csrf = text_or_empty(field(login, "csrf"));
    Json r =
        http_json(base_ + "/admin/api/action", Json{{"action", "tunnel_start"}, {"name", name}},
                  {{"X-CSRF-Token", csrf}}, &jar);
    if (truthy(field(r, "need_name"))) {
      say(message_or(r, "") + "\n" +
          tr("cli_online_usage", {{"b", text_or_empty(field(r, "base"))}}));
      return 1;
    }
    say(message_or(r, ""));
    if (!truthy(field(r, "ok"))) return 1;
    for (int i = 0; i < g_timing.online_polls; ++i) {
      pause_ms(g_timing.online_wait_ms);
      const Json st = http_json(base_ + "/setup/status");
      const Json& url = field(st, "public_url");
      if (url.is_string() && !url.get<std::string>().empty()) {
        say(url.get<std::string>() + "/admin");
        return 0;
      }
    }
    say(tr("cli_still_connecting"));
    return 0;
  }

 private:
  const std::vector<std::string>& args_;
  Json info_;
  std::string base_;
};

}  // namespace

void set_cli_timing(const CliTiming& timing) { g_timing = timing; }

void set_cli_terminal(std::optional<bool> terminal) { g_terminal = terminal; }

void set_cli_streams(std::FILE* in_, std::FILE* out_, std::FILE* err_) {
  g_in = in_;
  g_out = out_;
  g_err = err_;
}

int server_cli(const std::string& word, const std::vector<std::string>& args) {
  try {
    LocalInfo where = local_info();
    if (where.base.empty()) {
      say(not_running_text());
      return 2;
    }
    Command cmd(args, std::move(where));
    if (word == "stop") return cmd.stop();
    if (word == "status") return cmd.status();
    if (word == "setup") return cmd.setup();
    if (word == "online") return cmd.online();
    say(tr("cli_usage"));
    return 2;
  } catch (const HttpFailure&) {
    // A server file left behind by a server that is gone: the same as none.
    say(not_running_text());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(err(), "%s: %s\n", APP_NAME, e.what());
    std::fflush(err());
    return 1;
  }
}

int run_command_line(const std::vector<std::string>& args) {
  std::size_t at = command_word_at(args);
  const bool help = asks_help(args);
  if (at >= args.size() && !help) return 2;
  init_texts();
  // The interface language, read without the settings store (which would write).
  try {
    auto text = read_file_text(paths().APP_CFG_FILE);
    if (text && json_nesting_depth(*text) <= 64) {
      Json cfg = Json::parse(*text);
      std::string lang =
          text_or_empty(member_or_null(member_or_null(cfg, "settings"), "ui_language"));
      if (is_lang_code(lang)) set_current_lang(lang);
    }
  } catch (...) {
  }
  if (help) {
    say(tr("cli_help"));
    return 0;
  }
  return server_cli(args[at],
                    std::vector<std::string>(args.begin() + static_cast<long>(at), args.end()));
}

}  // namespace qv
