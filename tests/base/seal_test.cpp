/*
 * Checks that secrets sealed under a key kept in a file open again, and how blobs tagged A1, D1
 * and X1 are told apart. Each test creates a VaultEnv before it touches a key, because that object
 * supplies the key file and folder. The process caches the sealing key, so a change to the file
 * takes effect after forget_sealing_key drops the cached copy. The last test lets threads, then
 * forked processes, race to create one key file.
 */
#include "base/seal.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "base/log.hpp"
#include "support/vault_env.hpp"

namespace {

namespace fs = std::filesystem;
using qvtest::read_file;
using qvtest::write_file;

// Returns the message of a failed open, since EXPECT_THROW would compare the exception type alone.
std::string error_of(std::string_view blob) {
  try {
    qv::unseal_secret(blob);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "<no error>";
}

unsigned mode_of(const fs::path& p) {
  // Zeroed first, so a path that stat cannot reach reads as mode 0 and fails the comparison with
  // 0600 or 0700.
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(Seal, SealsAndOpensWithAFreshNonceEachTime) {
  qvtest::VaultEnv env;
  std::string empty = qv::seal_secret("");
  EXPECT_EQ(empty.size(), 30u);
  EXPECT_EQ(empty.substr(0, 2), "A1");
  EXPECT_EQ(qv::unseal_secret(empty), "");

  // The explicit length keeps the zero byte at index 4; built from the bare literal, the string
  // would end after "pass".
  std::string data("pass\0word \xc3\xa9", 12);
  std::string a = qv::seal_secret(data), b = qv::seal_secret(data);
  EXPECT_EQ(a.size(), data.size() + 30);
  EXPECT_NE(a, b);
  EXPECT_EQ(qv::unseal_secret(a), data);
  EXPECT_EQ(qv::unseal_secret(b), data);
  EXPECT_EQ(read_file(env.key_file()).size(), 32u);
  EXPECT_EQ(mode_of(env.key_file()), 0600u);
  EXPECT_EQ(mode_of(env.key_dir()), 0700u);
}

TEST(Seal, AnyChangedByteAfterTheTagFailsAuthentication) {
  qvtest::VaultEnv env;
  std::string sealed = qv::seal_secret("secret");
  // Starts behind the two tag bytes, so each flip hits the body and not the choice of format. Six
  // bytes of text seal to 36, so i runs from 2 to 35.
  for (std::size_t i = 2; i < sealed.size(); ++i) {
    std::string bad = sealed;
    bad[i] = static_cast<char>(bad[i] ^ 0x01);
    EXPECT_THROW(qv::unseal_secret(bad), std::runtime_error) << "byte " << i;
  }
  // cut short: under 30 bytes and over
  EXPECT_THROW(qv::unseal_secret(sealed.substr(0, 29)), std::runtime_error);
  // 35 bytes remain, still more than the 30 an empty secret takes, so length alone does not give
  // this cut away.
  EXPECT_THROW(qv::unseal_secret(sealed.substr(0, sealed.size() - 1)), std::runtime_error);
}

TEST(Seal, UnknownTagsAndWindowsForm) {
  qvtest::VaultEnv env;
  for (std::string blob :
       {std::string(), std::string("A"), std::string("a1") + std::string(40, 'x'),
        std::string("Z9") + std::string(40, 'x'), std::string("1A")})
    EXPECT_EQ(error_of(blob), "unknown vault format") << blob;
  // DPAPI belongs to Windows; on the POSIX system this test needs, the tag is recognised but the
  // blob cannot be opened.
  EXPECT_EQ(error_of("D1" + std::string(40, 'x')), "DPAPI failed");
  EXPECT_FALSE(fs::exists(env.key_file()));  // none of these needs the key
}

TEST(Seal, OlderXorFormIsReadWithTheMachineKey) {
  qvtest::VaultEnv env;
  std::string key = qv::machine_bound_key();
  ASSERT_EQ(key.size(), 32u);
  // A bare tag is a valid empty secret in this form, whereas an empty A1 blob still takes 30
  // bytes.
  EXPECT_EQ(qv::unseal_secret("X1"), "");
  // Longer than the 32-byte key, so the last 8 bytes need the key to start over.
  std::string data(40, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  std::string blob = "X1";
  for (std::size_t i = 0; i < data.size(); ++i) blob += static_cast<char>(data[i] ^ key[i % 32]);
  EXPECT_EQ(qv::unseal_secret(blob), data);
  // byte 32 reuses key byte 0
  EXPECT_EQ(static_cast<char>(blob[2 + 32] ^ key[0]), data[32]);
  // the machine key follows the home folder
  env.env.set("HOME", (env.tmp / "other-home").string());
  EXPECT_NE(qv::machine_bound_key(), key);
}

TEST(Seal, KeyFolderFollowsTheEnvironment) {
  qvtest::VaultEnv env;
  const std::string t = env.tmp.path().string();
  // QEL_KEY_DIR wins and is used as it stands; next comes XDG_CONFIG_HOME, then .config in the
  // home folder, both with Quelvane appended. An empty variable counts as unset.
  struct Case {
    std::optional<std::string> qel, xdg;
    std::string want;
  } cases[] = {
      {t + "/k", t + "/x", t + "/k"},
      {"", t + "/x", t + "/x/Quelvane"},
      {std::nullopt, t + "/x", t + "/x/Quelvane"},
      {std::nullopt, "", t + "/home/.config/Quelvane"},
      {std::nullopt, std::nullopt, t + "/home/.config/Quelvane"},
  };
  for (const auto& c : cases) {
    env.env.set("QEL_KEY_DIR", c.qel);
    env.env.set("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(qv::key_folder(), c.want) << c.qel.value_or("<unset>");
    EXPECT_FALSE(fs::exists(c.want));  // reading the folder makes nothing
  }
  // XDG_CONFIG_HOME is still unset from the last case, so the key lands under the home folder.
  env.env.set("QEL_KEY_DIR", std::nullopt);
  qv::seal_secret("x");
  EXPECT_EQ(read_file(env.tmp / "home/.config/Quelvane/master.key").size(), 32u);
}

TEST(Seal, KeyOfTheWrongLengthIsKeptAsideAndReplaced) {
  for (std::size_t len : {31u, 33u}) {
    qvtest::VaultEnv env;
    std::string sealed = qv::seal_secret("kept");
    std::string bad(len, 'k');
    // The good key is still cached at this point, so the bad file goes unnoticed until the cache
    // is dropped.
    write_file(env.key_file(), bad);
    qv::forget_sealing_key();  // a new start
    // Taken just before the load, so the warning count below covers this load alone.
    auto mark = qv::log_book().last_id();
    std::string fresh = qv::sealing_key();
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_EQ(read_file(env.key_file()), fresh);
    EXPECT_THROW(qv::unseal_secret(sealed), std::runtime_error);
    int kept = 0;
    for (auto& e : fs::directory_iterator(env.key_dir()))
      if (e.path().filename().string().rfind("master.key.bad-", 0) == 0) {
        ++kept;
        EXPECT_EQ(read_file(e.path()), bad);
      }
    EXPECT_EQ(kept, 1);
    int warned = 0;
    // Warnings are filed under the "error" kind, so the level must be checked as well.
    for (auto& e : qv::log_book().entries_after("error", mark))
      if (e.source == "security" && e.level == "warn") ++warned;
    EXPECT_EQ(warned, 1);
  }
}

TEST(Seal, KeyFileLifecycle) {
  qvtest::VaultEnv env;
  // no key yet: opening "A1" makes one, then fails
  std::string foreign = "A1" + std::string(40, 'z');
  EXPECT_THROW(qv::unseal_secret(foreign), std::runtime_error);
  EXPECT_EQ(read_file(env.key_file()).size(), 32u);

  // a wider mode is narrowed at the next load
  qv::forget_sealing_key();
  fs::permissions(env.key_file(), fs::perms(0644));
  std::string sealed = qv::seal_secret("data");
  EXPECT_EQ(mode_of(env.key_file()), 0600u);

  // deleted while running: the cached key goes on; a new start makes a new key
  fs::remove(env.key_file());
  EXPECT_EQ(qv::unseal_secret(sealed), "data");
  EXPECT_EQ(qv::unseal_secret(qv::seal_secret("more")), "more");
  qv::forget_sealing_key();
  EXPECT_THROW(qv::unseal_secret(sealed), std::runtime_error);

  // a key that cannot be read is an error, never a new key
  qv::forget_sealing_key();
  fs::remove(env.key_file());
  // A folder in the file's place exists but cannot be read as a key, even when the tests run as
  // root, whom permission bits would not stop.
  fs::create_directories(env.key_file());
  EXPECT_THROW(qv::seal_secret("x"), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(env.key_file()));
  fs::remove(env.key_file());
  EXPECT_EQ(qv::unseal_secret(qv::seal_secret("again")), "again");  // the next call tries again
}

TEST(Seal, ThreadsAndProcessesMakingTheFirstKeyAgreeOnOne) {
  qvtest::VaultEnv env;
  std::vector<std::string> keys(8);
  {
    std::vector<std::thread> ts;
    // Each thread writes its own element of a vector sized beforehand, so no lock is needed.
    for (auto& k : keys) ts.emplace_back([&k] { k = qv::sealing_key(); });
    for (auto& t : ts) t.join();
  }
  for (auto& k : keys) EXPECT_EQ(k, read_file(env.key_file()));

  // separate programs share only the file
  fs::remove(env.key_file());
  // The pipe is a starting gate and carries no data. A child blocks in read until every write end
  // is closed, then gets 0 and goes on. Each child must therefore close its own copy of go[1], or
  // its read would never return.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> kids;
  for (int i = 0; i < 6; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      char c;
      if (::read(go[0], &c, 1) < 0) ::_exit(3);
      // fork copied the parent's cached key; without this call the child would return that key and
      // not look at the file.
      qv::forget_sealing_key();
      // A child has to end through _exit, or it would run on as a second copy of the test program.
      try {
        write_file(env.tmp / ("kid" + std::to_string(i)), qv::sealing_key());
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    kids.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);  // releases every child at once
  for (pid_t pid : kids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal fails on
    // the first half.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string key = read_file(env.key_file());
  EXPECT_EQ(key.size(), 32u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(read_file(env.tmp / ("kid" + std::to_string(i))), key);
}

}  // namespace
