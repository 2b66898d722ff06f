/*
 * Checks how the staff password vault signs people in: counting wrong passwords, bans, the
 * separate limits for each way in, password changes, re-hashing of older records, and the same
 * under several threads. Most tests create the master "boss" and the employee "ann" with
 * two_users(), then compare messages, the stored record and the log. The fixture pins the clock,
 * so time moves just where a test calls at(). v() gives the current vault, and reopen() builds a
 * new one over the same files, which ends references to the earlier one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "accounts/password_vault.hpp"
#include "base/digest.hpp"
#include "text/strings.hpp"
#include "vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;
using qvtest::read_file;

class VaultLogin : public qvtest::VaultFixture {};

TEST_F(VaultLogin, WrongPasswordsBanAndTheBanRunsOut) {
  two_users();
  auto& s = v();
  EXPECT_EQ(s.authenticate("ann", "x").message,
            "Wrong password. 2 more wrong tries and this account is banned for 60 minutes.");
  // the count is stored: a new start goes on from it
  auto& s2 = reopen();
  // Capitals and the trailing space do not matter: this is still ann, and the try is her second.
  // From here on s refers to a destroyed vault, so the test goes on with s2.
  EXPECT_EQ(s2.authenticate("ANN ", "x", "website 10.0.0.1").message,
            "Wrong password. 1 more wrong tries and this account is banned for 60 minutes.");
  EXPECT_EQ(count_logs("warn", "Wrong password for 'ann' (website 10.0.0.1), try 2 of 3"), 1);
  EXPECT_EQ(s2.authenticate("ann", "x").message,
            "Too many wrong passwords: this account is banned for 60 minutes (a Master Admin can "
            "unban it in the Admin tab).");
  EXPECT_EQ(count_logs("info", "User 'ann' banned for 60 min after 3 wrong passwords (software)"),
            1);
  // Users are stored in the order they were made: boss is 0 and ann is 1.
  Json stored = s2.data["users"][1];
  // The count returns to zero when the ban begins, so after the ban she has all three tries again.
  // The end is stored in epoch seconds, 60 minutes after the pinned start.
  EXPECT_EQ(stored["fails"], 0);
  EXPECT_DOUBLE_EQ(stored["locked_until"].get<double>(), epoch_at(3600));

  // The remaining time is cut to whole seconds, rounded up to minutes, and shown as at least 1: 61
  // s gives 2, 60.5 s counts as 60 and gives 1, and 0.5 s still gives 1. The field `left` serves
  // just as the failure text.
  struct {
    double at, left;
    int minutes;
  } table[] = {{0, 3600, 60}, {3539, 61, 2}, {3539.5, 60.5, 1}, {3599.5, 0.5, 1}};
  for (auto& t : table) {
    at(t.at);
    // The password is right in each round; a running ban refuses it all the same.
    EXPECT_EQ(s2.authenticate("ann", "annpass").message,
              "Too many wrong passwords: this account is banned for " + std::to_string(t.minutes) +
                  " minutes (a Master Admin can unban it in the Admin tab).")
        << t.left;
  }
  EXPECT_EQ(reopen().data["users"][1]["fails"], 0);  // refusals during a ban count nothing
  // Exactly at the stored end the ban is over: the next wrong password is judged as a first one.
  at(3600);
  EXPECT_EQ(v().authenticate("ann", "x").message,
            "Wrong password. 2 more wrong tries and this account is banned for 60 minutes.");
  auto ok = v().authenticate("ann", "annpass", "website 1.2.3.4");
  ASSERT_TRUE(ok.ok);
  EXPECT_EQ(ok.user["last_from"], "website 1.2.3.4");
  // The start is 10:00 in a zone pinned to UTC, and at(3600) moved the clock on by one hour.
  EXPECT_EQ(ok.user["last_login"], "03/03/2025 11:00:00 AM");
  EXPECT_FALSE(ok.user.contains("hash"));
  // Signing in cleared the wrong try made just before it.
  EXPECT_EQ(v().get("ann")->at("fails"), 0);
}

TEST_F(VaultLogin, BlockedUnknownAndRefusalCosts) {
  two_users();
  auto& s = v();
  // The last argument sets the block; a field passed as nullopt stays as it is.
  ASSERT_TRUE(s.update_user("ann", std::nullopt, std::nullopt, std::nullopt, true).ok);
  auto d0 = qv::pbkdf2_derivations();
  EXPECT_EQ(s.authenticate("ann", "annpass").message,
            "This account is blocked by the Master Admin.");
  // The block is looked at before any hashing, so even the right password costs no derivation and
  // leaves the record alone.
  EXPECT_EQ(qv::pbkdf2_derivations(), d0);
  EXPECT_EQ(s.get("ann")->at("fails"), 0);
  EXPECT_EQ(s.get("ann")->at("last_login"), "");

  // an unknown name costs one derivation at the current count, like a known one
  std::string longname(40, 'z');
  EXPECT_EQ(s.authenticate(longname, "pw", "website").message, "Wrong user name or password.");
  EXPECT_EQ(qv::pbkdf2_derivations(), d0 + 1);
  // The typed name is cut to 32 of its 40 letters before it goes into the log.
  EXPECT_EQ(
      count_logs("warn", "Login with unknown user name '" + std::string(32, 'z') + "' (website)"),
      1);
  EXPECT_EQ(s.authenticate("boss", "bad").message,
            "Wrong password. 2 more wrong tries and this account is banned for 60 minutes.");
  // One derivation for the unknown name and one for boss, so both kinds of refusal take similar
  // work.
  EXPECT_EQ(qv::pbkdf2_derivations(), d0 + 2);
}

TEST_F(VaultLogin, ProtectionSettings) {
  two_users();
  auto& s = v();
  EXPECT_EQ(s.cfg(), (Json{{"max_fails", 3}, {"ban_minutes", 60}}));
  // The rows cover values below the range, above it, convertible ones ("5" is read as 5, 2.7 is
  // cut to 2), and unusable ones, which give the defaults 3 and 60. 1e30 must end at the upper
  // limit and not overflow on its way to an integer.
  struct {
    Json mf, bm;
    int want_mf, want_bm;
  } table[] = {{0, 0, 1, 1},
               {50, 20000, 20, 10080},
               {"5", 2.7, 5, 2},
               {nullptr, "x", 3, 60},
               {"x", 1e30, 3, 10080}};
  for (auto& t : table) {
    auto r = s.set_cfg(t.mf, t.bm);
    EXPECT_EQ(r.message, "Saved.");
    EXPECT_EQ(s.cfg(), (Json{{"max_fails", t.want_mf}, {"ban_minutes", t.want_bm}}));
    EXPECT_EQ(open_copy(copy1())["cfg"], s.cfg());
  }
  EXPECT_EQ(count_logs("info", "Login protection: 5 wrong passwords -> 2 min ban"), 1);
  {
    std::lock_guard lk(s.lock);
    // Written past set_cfg() to show that cfg() limits values on reading as well: 99 comes back as
    // 20.
    s.data["cfg"] = {{"max_fails", 99}};
  }
  EXPECT_EQ(s.cfg()["max_fails"], 20);

  // lowering the limit bans at the next wrong password
  ASSERT_TRUE(s.set_cfg(5, 60).ok);
  // Three wrong tries stay below the limit of 5. With the limit lowered to 2, the fourth must ban,
  // which a test for exactly 2 would miss; the count has to be compared as "at least".
  for (int i = 0; i < 3; ++i) (void)s.authenticate("ann", "x");
  ASSERT_TRUE(s.set_cfg(2, 60).ok);
  EXPECT_EQ(s.authenticate("ann", "x").message.rfind("Too many wrong passwords", 0), 0u);
  // unban in any letter case; the log shows the name as typed
  auto u = s.unban("ANN");
  EXPECT_EQ(u.message, "Ban removed: the user can log in again.");
  EXPECT_EQ(count_logs("info", "User unbanned: ANN"), 1);
  EXPECT_TRUE(s.authenticate("ann", "annpass").ok);
  EXPECT_EQ(s.unban("nobody").message, "User not found.");
}

TEST_F(VaultLogin, MasterCheckAndOwnPassword) {
  two_users();
  auto& s = v();
  auto r = s.check_master("ann", "annpass", "software (hidden parts)");
  EXPECT_EQ(r.message, "This needs a Master Admin user name and password.");
  // The password is checked before the role, so ann's correct login is recorded although the
  // master check refuses her.
  EXPECT_EQ(s.get("ann")->at("last_from"), "software (hidden parts)");
  EXPECT_TRUE(s.check_master("boss", "secret1").ok);

  // The rows follow the order of the checks. Two differing new passwords are reported before the
  // current one is tried, so the first row costs nothing and the second still has 2 tries left.
  // The length is judged after the current password was accepted, and an empty new password saves
  // without changing it.
  struct {
    std::string current, nw, rep, want;
  } table[] = {
      {"wrong", "abcdef1", "abcdef2", "The two new passwords are not the same."},
      {"wrong", "abcdef1", "abcdef1",
       "Wrong password. 2 more wrong tries and this account is banned for 60 minutes."},
      {"annpass", "abc", "abc", "The password needs at least 6 characters."},
      {"annpass", "", "", "User saved."},
  };
  for (auto& t : table)
    EXPECT_EQ(s.change_own_password("ann", t.current, t.nw, t.rep).message, t.want);
  // The current password goes through the normal sign-in, which leaves this label as the place of
  // the last login.
  EXPECT_EQ(s.get("ann")->at("last_from"), "password change");
  EXPECT_TRUE(s.authenticate("ann", "annpass").ok);
  EXPECT_TRUE(s.change_own_password("ann", "annpass", "newpass", "newpass").ok);
  EXPECT_FALSE(s.authenticate("ann", "annpass").ok);
  EXPECT_TRUE(s.authenticate("ann", "newpass").ok);
}

TEST_F(VaultLogin, WindowLevelsFollowTheStore) {
  two_users();
  auto& s = v();
  qv::CURRENT_USER().clear();
  EXPECT_EQ(qv::gui_level("overview"), 0);
  auto r = s.authenticate("ann", "annpass");
  qv::CURRENT_USER().set(r.user);
  EXPECT_EQ(qv::gui_level("members"), 2);
  ASSERT_TRUE(s.update_user("ann", std::nullopt, Json{{"members", 1}}).ok);
  // The new level counts at once, without another login, because it is looked up in the store.
  EXPECT_EQ(qv::gui_level("members"), 1);
  ASSERT_TRUE(s.delete_user("ann").ok);
  // With the record gone, the copy taken at login answers. That copy still has the 2 from before
  // the update.
  EXPECT_EQ(qv::gui_level("members"), 2);  // the view kept at login
  EXPECT_EQ(qv::gui_level("admin"), 0);
  // CURRENT_USER is global and the fixture's TearDown does not clear it, so the test has to.
  qv::CURRENT_USER().clear();
}

TEST_F(VaultLogin, OlderRecordsMoveToTheCurrentCount) {
  // The fixture lowers the count to 1000 for speed; this test needs the real one as the target of
  // the upgrade.
  qv::PasswordVault::set_iter(qv::PasswordVault::DEFAULT_ITER);
  const std::string salt = "00112233445566778899aabbccddeeff";
  // boss names his old count, while "old" has none and was hashed with 300000, the count a record
  // without the field is checked with.
  Json users = Json::array({
      {{"username", "boss"},
       {"role", "master"},
       {"salt", salt},
       {"iter", 1000},
       {"hash", qv::PasswordVault::hash_password("secret1", salt, 1000)}},
      {{"username", "old"},
       {"role", "employee"},
       {"salt", salt},
       {"hash", qv::PasswordVault::hash_password("oldpass", salt, 300000)}},
  });
  // The file has to be in place before the first v(), which opens the vault.
  seal_into(copy1(), Json{{"v", 2}, {"users", users}, {"cfg", Json::object()}}.dump());
  auto& s = v();
  EXPECT_FALSE(s.authenticate("old", "OLDPASS").ok);
  EXPECT_EQ(s.data["users"][1].value("iter", Json()),
            Json());  // a wrong password changes nothing else
  for (auto [name, pw] : {std::pair{"boss", "secret1"}, std::pair{"old", "oldpass"}}) {
    ASSERT_TRUE(s.authenticate(name, pw).ok) << name;
    // Just the first copy was seeded, so finding the new record in the second shows that the save
    // reaches both.
    Json rec = open_copy(copy2())["users"][name == std::string("boss") ? 0 : 1];
    EXPECT_EQ(rec["iter"], 600000);
    // Re-hashing takes a fresh salt instead of using the old one again.
    EXPECT_NE(rec["salt"], salt);
    EXPECT_EQ(rec["salt"].get<std::string>().size(), 32u);
    EXPECT_TRUE(qv::PasswordVault::password_matches(rec, pw));
  }
  auto d0 = qv::pbkdf2_derivations();
  EXPECT_TRUE(reopen().authenticate("old", "oldpass").ok);
  // One derivation checks the password; hashing again would have added another.
  EXPECT_EQ(qv::pbkdf2_derivations(), d0 + 1);  // no second re-hash
}

TEST_F(VaultLogin, NoSecretReachesALog) {
  fs::create_directories(env.tmp / "logs");
  // With files open, the test can search the written text as well as the entries in memory.
  qv::log_book().open_files(env.tmp / "logs");
  two_users();
  auto& s = v();
  (void)s.authenticate("ann", "Wr0ngSecretA");
  (void)s.authenticate("nobody", "Wr0ngSecretB");
  (void)s.change_own_password("ann", "annpass", "Fresh!Secret", "Fresh!Secret");
  (void)s.setup_master("x", "Wr0ngSecretC", "Wr0ngSecretC");
  std::vector<std::string> secrets = {"Wr0ngSecretA", "Wr0ngSecretB", "Wr0ngSecretC",
                                      "Fresh!Secret", "annpass",      "secret1"};
  // Salts and hashes count as secrets too. They are read after the password change, so ann's new
  // ones are included.
  for (const Json& u : s.data["users"]) {
    secrets.push_back(u["salt"].get<std::string>());
    secrets.push_back(u["hash"].get<std::string>());
  }
  for (auto& e : logs())
    for (auto& secret : secrets) EXPECT_EQ(e.message.find(secret), std::string::npos) << e.message;
  int files = 0;
  for (auto& f : fs::directory_iterator(env.tmp / "logs")) {
    std::string text = read_file(f.path());
    // Counts the files that have text, since a search through empty logs would prove nothing.
    files += !text.empty();
    for (auto& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << f.path();
  }
  EXPECT_GE(files, 2);  // the security and activity lines were written
}

}  // namespace

namespace {

class VaultThreads : public qvtest::VaultFixture {};

TEST_F(VaultThreads, ReadersNeverSeeAHalfChangeWhileLoginsRun) {
  two_users();
  auto& s = v();
  // Each of the four threads types a wrong password at i = 0, 2 and 4, which makes 12 at most. A
  // limit of 20 keeps ann from being banned in whatever order the tries land.
  ASSERT_TRUE(s.set_cfg(20, 1).ok);
  qv::CURRENT_USER().set(*s.get("ann"));
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!stop) {
      EXPECT_TRUE(s.has_users());
      auto users = s.users();
      EXPECT_GE(users.size(), 2u);
      EXPECT_EQ(s.master_name(), "boss");
      EXPECT_EQ(qv::gui_level("members"), 2);
      ++reads;
    }
  });
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        (void)s.authenticate("ann", i % 2 ? "annpass" : "wrong");
        (void)s.create_user("t" + std::to_string(t) + "u" + std::to_string(i), "password", "",
                            Json());
      }
    });
  for (auto& t : ts) t.join();
  // Set after the writers have ended, so the reader runs alongside all of their work.
  stop = true;
  reader.join();
  qv::CURRENT_USER().clear();
  EXPECT_GT(reads.load(), 0);
  // boss and ann plus 4 threads with 5 new users each. The reopened vault must give the same 22,
  // so no save may overwrite another thread's user.
  EXPECT_EQ(s.users().size(), 22u);
  EXPECT_EQ(reopen().users().size(), 22u);
}

}  // namespace

namespace {

using qv::SignInFrom;

// The helpers build the expected texts through tr(), with a separate wording for each way in.
// Their fixed 60 is the default ban length, so they fit tests that leave that setting alone.
class VaultGuard : public qvtest::VaultFixture {
 protected:
  static std::string banned_remote(int m) { return qv::tr("m_user_banned_remote", {{"m", m}}); }
  static std::string banned(int m) { return qv::tr("m_user_banned", {{"m", m}}); }
  static std::string banned_panel(int m) { return qv::tr("m_user_banned_panel", {{"m", m}}); }
  static std::string left(int n) { return qv::tr("m_login_wrong_left_ban", {{"n", n}, {"m", 60}}); }
  static std::string left_out(int n) {
    return qv::tr("m_login_wrong_left_outside", {{"n", n}, {"m", 60}});
  }
  static std::string left_panel(int n) {
    return qv::tr("m_login_wrong_left_panel", {{"n", n}, {"m", 60}});
  }
};

// What counts where: wrong passwords over the website cap only that door's sign-ins
// and never touch the record; wrong passwords at the window ban the record.
TEST_F(VaultGuard, WebsiteFailuresCapOnlyTheirDoor) {
  two_users();
  auto& s = v();
  const auto R = SignInFrom::remote, H = SignInFrom::here, W = SignInFrom::web_here;
  struct Try {
    std::string user, pw;
    SignInFrom from;
    std::string want;  // "" = signs in
  };
  // The steps run in order on one vault, and each expected text depends on the counts left by the
  // steps before it; moving or adding a row shifts the later ones.
  const std::vector<Try> steps = {
      {"boss", "x", R, left_out(2)},
      {"boss", "x", R, left_out(1)},
      {"boss", "x", R, banned_remote(60)},
      {"boss", "secret1", R, banned_remote(60)},  // the right password from outside too
      {"boss", "secret1", H, ""},                 // this computer is not refused
      {"boss", "secret1", W, ""},
      {"boss", "secret1", R, banned_remote(60)},  // and its sign-in lifts nothing
      {"boss", "x", W, left_panel(2)},            // the website here is a door of its own
      {"boss", "x", W, left_panel(1)},
      {"boss", "x", W, banned_panel(60)},
      {"boss", "secret1", W, banned_panel(60)},
      {"boss", "secret1", H, ""},  // the window still signs in
      {"boss", "x", H, left(2)},   // failures at the window count apart
      {"ann", "x", R, left_out(2)},
      {"ann", "annpass", R, ""},  // a success from outside starts the count again
      {"ann", "x", R, left_out(2)},
      {"ann", "x", W, left_panel(2)},
      {"ann", "x", H, left(2)},
      {"ann", "x", H, left(1)},
      {"ann", "x", H, banned(60)},  // the record's ban, as before
      {"ann", "annpass", R, banned(60)},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& t = steps[i];
    auto r = s.authenticate(t.user, t.pw, "test", t.from);
    EXPECT_EQ(r.ok, t.want.empty()) << i;
    EXPECT_EQ(r.message, t.want) << i;
  }
  // Nothing from outside reached the stored record.
  auto boss = reopen().get("boss").value();
  // This 1 is the wrong password boss typed at the window after his last sign-in there. His three
  // failures from outside and three through the local website left nothing in the record.
  EXPECT_EQ(boss["fails"], 1);
  EXPECT_EQ(boss["banned_until"], 0);
  EXPECT_EQ(count_logs("info", "Sign-ins of 'boss' from outside this computer refused for 60 min"),
            1);
  EXPECT_EQ(count_logs("info", "Sign-ins of 'boss' through the website on this computer refused"),
            1);
  // The cap is in memory and ends with the guard's minutes, or an unban.
  auto& fresh = v();
  for (int i = 0; i < 3; ++i) (void)fresh.authenticate("boss", "x", "test", R);
  EXPECT_EQ(fresh.authenticate("boss", "secret1", "test", R).message, banned_remote(60));
  // As with a stored ban, the cap has ended when the clock reaches its last second.
  at(3600);
  EXPECT_TRUE(fresh.authenticate("boss", "secret1", "test", R).ok);
  for (auto door : {R, W})
    for (int i = 0; i < 3; ++i) (void)fresh.authenticate("boss", "x", "test", door);
  // One unban lifts the caps of both ways in, which the two sign-ins below confirm.
  ASSERT_TRUE(fresh.unban("boss").ok);
  EXPECT_TRUE(fresh.authenticate("boss", "secret1", "test", R).ok);
  EXPECT_TRUE(fresh.authenticate("boss", "secret1", "test", W).ok);
}

TEST_F(VaultGuard, HiddenPartsGuessesCountAgainstTheTypist) {
  two_users();
  auto& s = v();
  for (auto from : {SignInFrom::remote, SignInFrom::here}) {
    ASSERT_TRUE(s.unban("ann").ok);
    // Five guesses are more than the limit of three, so boss would be shut out if they counted
    // against him. They count against ann, who typed them, and she is then refused through the
    // same way in even with her own right password.
    for (int i = 0; i < 5; ++i) (void)s.check_master_for("ann", "boss", "guess", "test", from);
    EXPECT_TRUE(s.authenticate("boss", "secret1", "test", SignInFrom::remote).ok);
    EXPECT_TRUE(s.authenticate("boss", "secret1", "test", SignInFrom::here).ok);
    EXPECT_EQ(s.get("boss")->at("fails"), 0);
    EXPECT_FALSE(s.authenticate("ann", "annpass", "test", from).ok);
  }
  // The last round was typed at this computer, which bans in the stored record; guesses from
  // outside set just the cap in memory.
  EXPECT_NE(s.get("ann")->at("banned_until"), 0);  // the wrong guesses typed here
  ASSERT_TRUE(s.unban("ann").ok);
  // The third guess reports the cap; the right one opens; a non-master name costs nothing.
  (void)s.check_master_for("ann", "boss", "guess", "test", SignInFrom::remote);
  (void)s.check_master_for("ann", "boss", "guess", "test", SignInFrom::remote);
  EXPECT_TRUE(s.check_master_for("ann", "boss", "guess", "test", SignInFrom::remote).capped);
  ASSERT_TRUE(s.unban("ann").ok);
  auto ok = s.check_master_for("ann", "boss", "secret1", "test", SignInFrom::remote);
  EXPECT_TRUE(ok.ok);
  // The answer carries the master whose password was given, not ann, who asked.
  EXPECT_EQ(ok.user["username"], "boss");
  EXPECT_EQ(s.check_master_for("ann", "ann", "annpass", "test").message, qv::tr("m_need_master"));
  EXPECT_EQ(s.get("ann")->at("fails"), 0);
}

TEST_F(VaultGuard, PasswordStampChangesOnlyWithThePassword) {
  two_users();
  auto& s = v();
  const std::string first = s.password_stamp("ann");
  EXPECT_EQ(first.size(), 32u);
  ASSERT_TRUE(s.authenticate("ANN", "annpass").ok);
  (void)s.authenticate("ann", "wrong");
  // The sign-in changed the last login and the wrong try changed the count, so the stamp must not
  // depend on either of them.
  EXPECT_EQ(s.password_stamp("ann"), first);
  ASSERT_TRUE(s.update_user("ann", std::nullopt, Json{{"members", 1}}).ok);
  EXPECT_EQ(s.password_stamp("ann"), first);
  ASSERT_TRUE(s.change_own_password("ann", "annpass", "newpass", "newpass").ok);
  const std::string second = s.password_stamp("ann");
  EXPECT_NE(second, first);
  // A password set through update_user() changes the stamp just as the user's own change does.
  ASSERT_TRUE(s.update_user("ann", std::nullopt, std::nullopt, std::string("resetpw")).ok);
  EXPECT_NE(s.password_stamp("ann"), second);
  EXPECT_EQ(s.password_stamp("nobody"), "");
}

class VaultGuardThreads : public qvtest::VaultFixture {};

// Derivations run side by side; each outcome is still counted once, on the
// record as it is when the derivation ends.
TEST_F(VaultGuardThreads, ConcurrentWrongTriesCountExactly) {
  // Set before two_users(), so that ann's record is hashed with this count and each try takes that
  // long.
  qv::PasswordVault::set_iter(20000);  // long enough for the tries to overlap
  two_users();
  // Starts n threads that wait for each other and then all try a wrong password at once. `capped`
  // adds up the answers that report reaching the limit, and the vault is fetched through v()
  // because reopen() replaces it between runs.
  const auto together = [&](int n, SignInFrom from, std::atomic<int>& capped) {
    auto& s = v();
    std::atomic<int> ready{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < n; ++i)
      ts.emplace_back([&] {
        ++ready;
        while (ready < n) std::this_thread::yield();
        if (s.authenticate("ann", "wrong", "test", from).capped) ++capped;
      });
    for (auto& t : ts) t.join();
  };
  std::atomic<int> capped{0};
  ASSERT_TRUE(v().set_cfg(20, 60).ok);
  together(10, SignInFrom::here, capped);
  // Ten tries stay under the limit of 20, so none is refused and a lost update would show as a
  // smaller number.
  EXPECT_EQ(v().get("ann")->at("fails"), 10);
  EXPECT_EQ(reopen().get("ann")->at("fails"), 10);
  auto& s2 = v();
  ASSERT_TRUE(s2.unban("ann").ok);
  ASSERT_TRUE(s2.set_cfg(3, 60).ok);
  together(10, SignInFrom::here, capped);
  // With a limit of 3, the third counted try bans. The others were already deriving, yet they must
  // neither report the cap again nor write a second log line. The first run added nothing, as it
  // never reached its limit.
  EXPECT_EQ(capped.load(), 1);
  EXPECT_EQ(count_logs("info", "User 'ann' banned for 60 min"), 1);
  ASSERT_TRUE(s2.unban("ann").ok);
  ASSERT_TRUE(s2.set_cfg(10, 60).ok);
  capped = 0;
  together(10, SignInFrom::remote, capped);
  EXPECT_EQ(capped.load(), 1);  // the tenth, and only it
  // The clock has not moved, so the right password is refused with the full 60 minutes left.
  EXPECT_EQ(s2.authenticate("ann", "annpass", "test", SignInFrom::remote).message,
            qv::tr("m_user_banned_remote", {{"m", 60}}));
}

}  // namespace
