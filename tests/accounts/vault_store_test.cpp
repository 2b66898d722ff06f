#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "accounts/password_vault.hpp"
#include "base/unicode.hpp"
#include "vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;
using qvtest::read_file;
using qvtest::write_file;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

class VaultStore : public qvtest::VaultFixture {};

TEST_F(VaultStore, NoCopyIsAFreshStoreAndWritesNothing) {
  auto& s = v();
  EXPECT_EQ(s.state(), "none");
  EXPECT_FALSE(s.has_users());
  EXPECT_FALSE(s.has_password());
  EXPECT_FALSE(s.has_legacy());
  EXPECT_EQ(s.master_name(), "");
  EXPECT_FALSE(fs::exists(copy1()));
  EXPECT_FALSE(fs::exists(copy2()));
  EXPECT_EQ(count_logs("error", ""), 0);
}

TEST_F(VaultStore, CopiesAreEqualPrivateAsciiJsonWithAGrowingSequence) {
  two_users();
  ASSERT_TRUE(fs::exists(copy1()) && fs::exists(copy2()));
  EXPECT_EQ(read_file(copy1()), read_file(copy2()));
  EXPECT_EQ(read_file(copy1()).substr(0, 2), "A1");
  for (const auto& p : {copy1(), copy2()}) EXPECT_EQ(mode_of(p), 0600u) << p;
  EXPECT_EQ(mode_of(copy2().parent_path()), 0700u);

  {
    std::lock_guard lk(v().lock);
    v().data["note"] = "caf\xc3\xa9 \xf0\x9f\x98\x80";
    v().save_vault();
  }
  std::string text = qv::unseal_secret(read_file(copy1()));
  EXPECT_EQ(text.rfind("{\"v\": 2, \"users\": [{\"username\": \"boss\", \"role\": \"master\", ", 0),
            0u)
      << text;
  EXPECT_NE(text.find("\"note\": \"caf\\u00e9 \\ud83d\\ude00\""), std::string::npos);
  for (unsigned char c : text) EXPECT_LT(c, 0x80);
  EXPECT_EQ(text.back(), '}');
  EXPECT_EQ(open_copy(copy1())["seq"], 3);  // one per save: setup, create, note
  std::string before = read_file(copy1());
  {
    std::lock_guard lk(v().lock);
    v().save_vault();
  }
  EXPECT_NE(read_file(copy1()), before);  // a new nonce each time
  EXPECT_EQ(reopen().master_name(), "boss");
}

TEST_F(VaultStore, LoadsTheNewestReadableCopy) {
  two_users();
  const std::string old1 = read_file(copy1());
  ASSERT_TRUE(v().delete_user("ann").ok);
  // an old backup put back over the first copy: the newer second copy wins
  write_file(copy1(), old1);
  auto& s = reopen();
  EXPECT_FALSE(s.get("ann"));
  EXPECT_EQ(count_logs("warn", "User store copy " + copy1().string() + " is older than " +
                                   copy2().string() + " (save 2 < 3)"),
            1);

  // only the second copy: loaded; the next save makes the first again
  fs::remove(copy1());
  auto& s2 = reopen();
  EXPECT_EQ(s2.master_name(), "boss");
  ASSERT_TRUE(s2.create_user("cy.d", "cydpass", "", Json()).ok);
  EXPECT_EQ(read_file(copy1()), read_file(copy2()));

  // a save cut short between the copies: the whole newer copy wins, the
  // temporary file of the interrupted one is ignored
  const std::string old2 = read_file(copy2());
  ASSERT_TRUE(s2.delete_user("cy.d").ok);
  write_file(copy2(), old2);
  write_file(fs::path(copy2()) += ".tmp", "half a copy");
  EXPECT_FALSE(reopen().get("cy.d"));
}

TEST_F(VaultStore, DamagedCopiesAreLoggedAndKeptBeforeTheyAreReplaced) {
  two_users();
  std::string bad = read_file(copy1());
  bad[10] = static_cast<char>(bad[10] ^ 1);
  write_file(copy1(), bad);
  auto& s = reopen();
  EXPECT_EQ(s.state(), "ok");
  EXPECT_EQ(count_logs("error", "User store copy could not be read (" + copy1().string() + "): "),
            1);

  // both damaged: unreadable, then a first-run setup keeps their bytes in backups
  std::string bad2 = read_file(copy2());
  bad2.resize(bad2.size() - 3);
  write_file(copy2(), bad2);
  auto& s2 = reopen();
  EXPECT_EQ(s2.state(), "unreadable");
  EXPECT_FALSE(s2.has_users());
  ASSERT_TRUE(s2.setup_master("newboss", "secret2", "secret2").ok);
  EXPECT_EQ(s2.state(), "ok");
  EXPECT_EQ(open_copy(copy1())["users"][0]["username"], "newboss");
  EXPECT_EQ(read_file(copy1()), read_file(copy2()));
  std::vector<std::string> kept;
  for (auto& e : fs::directory_iterator(qv::paths().BACKUP_DIR)) {
    EXPECT_EQ(e.path().filename().string().rfind("sv.dat.unreadable-20250303-100000", 0), 0u);
    kept.push_back(read_file(e.path()));
  }
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> want{bad, bad2};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(kept, want);
  EXPECT_EQ(
      count_logs("warn", "User store copy " + copy1().string() + " could not be read: kept as "),
      1);
}

TEST_F(VaultStore, BadContentTable) {
  struct Case {
    const char* what;
    std::string bytes;  // the whole file
    std::string state;  // with no other copy
    bool logged;
  } cases[] = {
      {"other tag", "Z9" + std::string(40, 'x'), "unreadable", true},
      {"empty file", "", "unreadable", true},
      {"not utf-8", qv::seal_secret("{\"users\": [\"\xff\"]}"), "unreadable", true},
      {"not json", qv::seal_secret("{\"users\": ["), "unreadable", true},
      {"an array", qv::seal_secret("[]"), "unreadable", true},
      {"an empty object", qv::seal_secret("{}"), "unreadable", false},
      {"users not a list", qv::seal_secret("{\"users\": {\"a\": 1}}"), "unreadable", false},
  };
  for (const auto& c : cases) {
    write_file(copy2(), c.bytes);
    mark = qv::log_book().last_id();
    auto& s = reopen();
    EXPECT_EQ(s.state(), c.state) << c.what;
    EXPECT_EQ(count_logs("error", "User store copy could not be read (") == 1, c.logged) << c.what;
  }
  // shapes inside a document never crash and never make a login
  seal_into(
      copy2(),
      "{\"users\": [5, {\"role\": \"master\"}, {\"username\": \"bob\", \"role\": \"employee\", "
      "\"salt\": \"00\", \"iter\": 1000, \"hash\": \"00\", \"fails\": \"x\", \"perms\": [1]}], "
      "\"cfg\": []}");
  auto& s = reopen();
  EXPECT_EQ(s.master_name(), "bob");  // the only real record, promoted in memory
  EXPECT_EQ(s.users().size(), 1u);
  EXPECT_EQ(s.users()[0]["perms"], Json::object());
  EXPECT_EQ(s.cfg(), (Json{{"max_fails", 3}, {"ban_minutes", 60}}));
  EXPECT_FALSE(s.authenticate("bob", "nope").ok);
  EXPECT_FALSE(s.authenticate("", "nope").ok);
}

TEST_F(VaultStore, OlderFormBecomesLegacyAndCfgIsAdded) {
  std::string salt = "00112233445566778899aabbccddeeff";
  Json old = {{"hash", qv::PasswordVault::hash_password("oldpw", salt, 300000)}, {"salt", salt}};
  seal_into(copy1(), old.dump());
  auto& s = v();
  EXPECT_TRUE(s.has_legacy());
  EXPECT_EQ(s.state(), "none");
  EXPECT_EQ(s.setup_master("bad name", "secret1", "secret1", "wrong").message,
            "The old software password is wrong.");
  ASSERT_TRUE(s.setup_master("boss", "secret1", "secret1", "oldpw").ok);
  EXPECT_FALSE(s.has_legacy());
  EXPECT_FALSE(open_copy(copy2()).contains("legacy"));

  // a document without cfg gets it after the members already there
  seal_into(copy1(), "{\"users\": [], \"extra\": 1}");
  fs::remove(copy2());
  auto& s2 = reopen();
  ASSERT_TRUE(s2.setup_master("boss", "secret1", "secret1").ok);
  std::string text = qv::unseal_secret(read_file(copy1()));
  EXPECT_LT(text.find("\"extra\": 1"), text.find("\"cfg\": {}"));
}

TEST_F(VaultStore, OneMasterIsRepairedAtStart) {
  auto rec = [](const std::string& name, const std::string& role) {
    return Json{{"username", name}, {"role", role}, {"salt", "00"}, {"hash", "00"}};
  };
  seal_into(copy1(),
            Json{{"v", 2},
                 {"users", {rec("m1", "master"), rec("m2", "master"), rec("m3", "master")}},
                 {"cfg", Json::object()}}
                .dump());
  auto& s = v();
  EXPECT_EQ(s.master_name(), "m1");
  EXPECT_EQ(
      count_logs(
          "warn",
          "'m2' was a second Master Admin -> now an employee (only one Master Admin is allowed)"),
      1);
  EXPECT_EQ(count_logs("warn", "'m3' was a second Master Admin"), 1);
  Json stored = open_copy(copy2());
  EXPECT_EQ(stored["seq"], 1);  // saved once
  EXPECT_EQ(stored["users"][2]["role"], "employee");
  EXPECT_EQ(stored["users"][2]["perms"]["backup"], 2);
  EXPECT_EQ(stored["users"][2]["perms"].size(), 11u);

  // no master: the first user is promoted in memory, nothing is written
  seal_into(copy1(), Json{{"users", {rec("e1", "employee"), rec("e2", "employee")}}}.dump());
  fs::remove(copy2());
  std::string before = read_file(copy1());
  auto& s2 = reopen();
  EXPECT_EQ(s2.master_name(), "e1");
  EXPECT_EQ(read_file(copy1()), before);
  EXPECT_FALSE(fs::exists(copy2()));
}

TEST_F(VaultStore, UnwritableCopies) {
  two_users();
  // a file where the first copy's folder should be
  env.env.set("QEL_KEY_DIR", (env.tmp / "blocker" / "keys").string());
  write_file(env.tmp / "blocker", "x");
  ASSERT_TRUE(v().create_user("dan", "danpass", "", Json()).ok);
  EXPECT_EQ(count_logs("error", "Could not write the user store (" +
                                    (env.tmp / "blocker" / "keys" / "sv.dat").string() + "): "),
            1);
  EXPECT_TRUE(reopen().get("dan"));

  // neither copy writable: the change is refused and undone
  fs::remove_all(qv::paths().BASE_DIR / ".sys");
  write_file(qv::paths().BASE_DIR / ".sys", "x");
  mark = qv::log_book().last_id();
  auto r = v().create_user("eve", "evepass", "", Json());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "user store not writable");
  EXPECT_FALSE(v().get("eve"));
  EXPECT_EQ(count_logs("error", "User store not saved: user store not writable"), 1);
  auto pw = v().update_user("dan", std::nullopt, std::nullopt, std::string("newpass1"));
  EXPECT_FALSE(pw.ok);
  EXPECT_TRUE(v().authenticate("dan", "danpass").ok);  // the old password still holds
  EXPECT_FALSE(v().delete_user("dan").ok);
  EXPECT_TRUE(v().get("dan"));
  // a login that only moves counters still answers as usual
  EXPECT_EQ(v().authenticate("dan", "wrong").message,
            "Wrong password. 2 more wrong tries and this account is banned for 60 minutes.");
}

TEST_F(VaultStore, SetupFailureIsUndone) {
  qv::sealing_key();  // the key itself stays reachable
  write_file(qv::paths().BASE_DIR / ".sys", "x");
  env.env.set("QEL_KEY_DIR", (qv::paths().BASE_DIR / ".sys" / "k").string());
  auto& s = v();
  auto r = s.setup_master("boss", "secret1", "secret1");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Could not save the password: user store not writable");
  EXPECT_FALSE(s.has_users());
}

TEST_F(VaultStore, AppDataMovesTheFirstCopyAndSecondProgramNeverWrites) {
  env.env.set("APPDATA", (env.tmp / "appdata").string());
  auto paths = qv::PasswordVault::vault_file_paths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], env.tmp / "appdata" / "Microsoft" / "Crypto" / "QEL" / "sv.dat");
  EXPECT_EQ(paths[1], copy2());
  seal_into(copy1(),
            Json{{"users", Json::array({{{"username", "keyfolder"}, {"role", "master"}}})}}.dump());
  auto& s = v();
  EXPECT_FALSE(s.has_users());  // the key folder's copy is not read
  ASSERT_TRUE(s.setup_master("boss", "secret1", "secret1").ok);
  EXPECT_TRUE(fs::exists(paths[0]));
  EXPECT_EQ(open_copy(copy1())["users"][0]["username"], "keyfolder");

  // a copy of the program beside a running one reads but never writes
  std::string before = read_file(paths[0]);
  auto& ro = reopen(false);
  EXPECT_TRUE(ro.has_users());
  EXPECT_FALSE(ro.create_user("ann", "annpass", "", Json()).ok);
  EXPECT_FALSE(ro.authenticate("boss", "wrong").ok);
  EXPECT_EQ(read_file(paths[0]), before);
}

TEST_F(VaultStore, AnotherUserCanReadNeitherCopyNorKey) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
  two_users();
  // the other user may pass the folders: only the files' own modes may stop it
  for (fs::path p = env.key_dir(); p != env.tmp.path().parent_path(); p = p.parent_path())
    fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
  for (fs::path p = copy2().parent_path(); p != env.tmp.path().parent_path(); p = p.parent_path())
    fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
  for (const auto& p : {copy1(), copy2(), env.key_file()}) {
    std::string cmd = "setpriv --reuid=65534 --regid=65534 --clear-groups cat '" + p.string() +
                      "' >/dev/null 2>&1";
    EXPECT_NE(std::system(cmd.c_str()), 0) << p;
  }
}

}  // namespace

namespace {

class VaultOlderForm : public qvtest::VaultFixture {};

TEST_F(VaultOlderForm, AnUncheckedXorCopyNeverOutranksASealedOne) {
  auto x1 = [](const std::string& text) {
    std::string key = qv::machine_bound_key(), out = "X1";
    for (std::size_t i = 0; i < text.size(); ++i) out += static_cast<char>(text[i] ^ key[i % 32]);
    return out;
  };
  auto doc = [](const std::string& name, int seq) {
    return Json{{"users", Json::array({{{"username", name}, {"role", "master"}}})}, {"seq", seq}}
        .dump();
  };
  write_file(copy1(), x1(doc("fromxor", 99)));
  seal_into(copy2(), doc("sealed", 1));
  EXPECT_EQ(v().master_name(), "sealed");
  // alone, the older form is read, and sealed at the next save
  fs::remove(copy2());
  auto& s = reopen();
  EXPECT_EQ(s.master_name(), "fromxor");
  ASSERT_TRUE(s.create_user("ann", "annpass", "", Json()).ok);
  EXPECT_EQ(read_file(copy1()).substr(0, 2), "A1");
}

}  // namespace
