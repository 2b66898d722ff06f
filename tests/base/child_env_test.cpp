// What of the program's environment a child process gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/process.hpp"
#include "support/vault_env.hpp"

namespace {

// Cuts an entry at its first '=', so a value that itself holds '=' leaves the name whole. The set
// hides a name that occurs twice, which is why the PATH entries are counted separately further
// down.
std::set<std::string> names_of(const std::vector<std::string>& env) {
  std::set<std::string> out;
  for (const auto& kv : env) out.insert(kv.substr(0, kv.find('=')));
  return out;
}

TEST(ChildEnvironment, EachKindKeepsItsOwnVariablesAndNothingElse) {
  qvtest::EnvOverrides env;
  // The value here is itself a variable name. The variable it names is expected in both restricted
  // environments, while QV_TEST_CHILD_ENV is in neither wanted set.
  env.set("QV_TEST_CHILD_ENV", "QV_STEERS_A_STAND_IN");
  env.set("QV_STEERS_A_STAND_IN", "1");
  // Sets the names to keep and the names to drop alike, so the result does not depend on what the
  // machine happens to define.
  for (const char* name : {"PATH",
                           "HOME",
                           "LANG",
                           "LC_ALL",
                           "LC_CTYPE",
                           "TZ",
                           "HTTP_PROXY",
                           "https_proxy",
                           "NO_PROXY",
                           "no_proxy",
                           "SSL_CERT_FILE",
                           "SSL_CERT_DIR",
                           "NODE_EXTRA_CA_CERTS",
                           "npm_config_registry",
                           "NPM_CONFIG_CAFILE",
                           "QEL_KEY_DIR",
                           "AWS_SECRET_ACCESS_KEY",
                           "LD_PRELOAD",
                           "NODE_OPTIONS",
                           "DISPLAY",
                           "TUNNEL_TOKEN"})
    env.set(name, std::string("v-") + name);
  const std::set<std::string> local = {
      "PATH", "HOME", "LANG", "LC_ALL", "LC_CTYPE", "TZ", "QV_STEERS_A_STAND_IN"};
  // An online child gets the local names plus those for proxies, certificates and npm. Names left
  // out of both sets, such as LD_PRELOAD and TUNNEL_TOKEN, must not reach either kind.
  std::set<std::string> online = local;
  online.insert({"HTTP_PROXY", "https_proxy", "NO_PROXY", "no_proxy", "SSL_CERT_FILE",
                 "SSL_CERT_DIR", "NODE_EXTRA_CA_CERTS", "npm_config_registry",
                 "NPM_CONFIG_CAFILE"});

  qv::SpawnOptions opt;
  // ENGINE_TOKEN stands for an added name, PATH for one that collides with the parent's "v-PATH".
  opt.env_add = {{"ENGINE_TOKEN", "t"}, {"PATH", "/given"}};
  struct Case {
    qv::ChildEnv kind;
    std::set<std::string> want;
  } cases[] = {{qv::ChildEnv::local, local}, {qv::ChildEnv::online, online}};
  for (const auto& c : cases) {
    opt.env = c.kind;
    const auto got = qv::child_environment(opt);
    std::set<std::string> want = c.want;
    want.insert("ENGINE_TOKEN");
    // Whatever else the machine's environment holds stays out too.
    EXPECT_EQ(names_of(got), want) << static_cast<int>(c.kind);
    // The first count proves that the given PATH arrived; the second, that the parent's entry is
    // not left beside it.
    EXPECT_EQ(std::count(got.begin(), got.end(), "PATH=/given"), 1);
    EXPECT_EQ(std::count_if(got.begin(), got.end(),
                            [](const std::string& kv) { return kv.starts_with("PATH="); }),
              1);
  }
  // The program's own restarts and system tools still get everything.
  opt.env = qv::ChildEnv::inherit;
  // Tests for presence and not equality, since an inherited environment also holds whatever the
  // machine defines.
  const auto all = names_of(qv::child_environment(opt));
  for (const char* name : {"AWS_SECRET_ACCESS_KEY", "DISPLAY", "QEL_KEY_DIR", "LD_PRELOAD"})
    EXPECT_TRUE(all.count(name)) << name;
}

}  // namespace
