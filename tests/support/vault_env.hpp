#pragma once
// A private key folder, config folder and home for tests of sealed storage:
// QEL_KEY_DIR, XDG_CONFIG_HOME and HOME point into a temp folder, APPDATA is
// unset, and the cached key is forgotten before and after, as at a new start.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "base/seal.hpp"
#include "support/test_support.hpp"

namespace qvtest {

// Several variables set or unset for the life of the object, each put back after.
class EnvOverrides {
 public:
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  ~EnvOverrides() {
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class VaultEnv {
 public:
  VaultEnv() {
    env.set("QEL_KEY_DIR", (tmp / "keys").string());
    env.set("XDG_CONFIG_HOME", (tmp / "xdg").string());
    env.set("HOME", (tmp / "home").string());
    env.set("APPDATA", std::nullopt);
    qv::forget_sealing_key();
  }
  ~VaultEnv() { qv::forget_sealing_key(); }
  fs::path key_dir() const { return tmp / "keys"; }
  fs::path key_file() const { return tmp / "keys" / "master.key"; }

  TempDir tmp;
  EnvOverrides env;
};

}  // namespace qvtest
