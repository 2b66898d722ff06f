#pragma once
// One copy of the real program in server mode, reached with a raw HTTP client.
#include <signal.h>

#include <optional>

#include "app/app_support.hpp"
#include "base/json.hpp"
#include "base/process.hpp"
#include "support/raw_http.hpp"
#include "support/test_support.hpp"

namespace qvtest {

using qv::Json;

// One copy of the program in server mode; `start` runs it until `stop`.
class RunningSite {
 public:
  explicit RunningSite(const fs::path& dir) : exe_(install_copy(dir)), dir_(dir) {}
  ~RunningSite() {
    if (child_) {
      qv::kill_tree(child_->pid, SIGKILL);
      qv::wait_child(child_->pid);
    }
  }

  void start() {
    fs::remove(info_file());
    child_ = qv::spawn_process({exe_.string(), "--server"}, app_options(env_));
    ASSERT_TRUE(child_);
    ASSERT_TRUE(wait_for([&] {
      Json j = Json::parse(read_file(info_file()), nullptr, false);
      if (!j.is_object() || !j["ports"].is_object() || j["ports"].empty()) return false;
      info_ = j;
      return true;
    }));
    port_ = static_cast<std::uint16_t>(info_["ports"]["a1"].get<int>());
  }
  // Stops through the stop command; the exit code of the program.
  int stop() {
    auto r = post("/setup/stop", R"({"token":")" + token() + "\"}");
    EXPECT_TRUE(r && r->status == 200);
    output_ = drain(child_->out_fd);
    int code = qv::wait_child(child_->pid);
    child_.reset();
    return code;
  }

  // Extra environment of the next start.
  void set_env(std::map<std::string, std::string> env) { env_ = std::move(env); }
  const fs::path& dir() const { return dir_; }
  const fs::path& exe() const { return exe_; }
  // Waits for the program to end by itself; its exit code.
  int wait_exit() {
    output_ = drain(child_->out_fd);
    int code = qv::wait_child(child_->pid);
    child_.reset();
    return code;
  }

  fs::path info_file() const { return dir_ / ".sys" / "server.json"; }
  fs::path doc() const { return dir_ / "accounts" / "a1" / "bot_data.json"; }
  std::string token() const { return info_["stop"].get<std::string>(); }
  std::uint16_t port() const { return port_; }
  const std::string& output() const { return output_; }

  std::optional<RawReply> send(const std::string& raw, bool head = false) {
    RawHttpClient c(port_);
    return c.request(raw, head);
  }
  std::optional<RawReply> post(const std::string& path, const std::string& body,
                               const std::string& headers = {}) {
    return send("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers + "\r\n" +
                body);
  }
  std::string get_raw(const std::string& method, const std::string& path,
                      const std::string& headers = {}) {
    return method + " " + path + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port_) + "\r\n" +
           headers + "\r\n";
  }

 private:
  fs::path exe_, dir_;
  std::optional<qv::Child> child_;
  Json info_;
  std::uint16_t port_ = 0;
  std::string output_;
  std::map<std::string, std::string> env_;
};

}  // namespace qvtest
