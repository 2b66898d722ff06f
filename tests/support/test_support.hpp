#pragma once
// Shared test helpers: a private temporary folder per test and waiting on a
// condition instead of sleeping.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace qvtest {

namespace fs = std::filesystem;

// Children get an explicit environment; the variables that steer the tests'
// stand-ins (the WhatsApp stand-in, the offline real engine, the fake npm, the
// speech stand-in) are let through by name, for every test program at its start.
inline const bool kStandInEnvPassed = ::setenv("QV_TEST_CHILD_ENV",
                                               "STAND_IN_CONTROL,NODE_OPTIONS,FAKE_NPM_WAIT,FAKE_"
                                               "NPM_OUT,FAKE_NPM_MAKE,FAKE_NPM_EXIT,FAKE_NPM_ENV,"
                                               "STANDIN_LOG",
                                               1) == 0;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline bool wait_for(const std::function<bool()>& pred,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << data;
}

}  // namespace qvtest
