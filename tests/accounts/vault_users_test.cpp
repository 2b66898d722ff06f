#include <gtest/gtest.h>

#include "accounts/password_vault.hpp"
#include "accounts/permissions.hpp"
#include "vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;

class VaultUsers : public qvtest::VaultFixture {};

TEST_F(VaultUsers, SetupRefusalsInOrder) {
  auto& s = v();
  struct {
    std::string name, pw, rep, want;
  } table[] = {
      {"ab", "secret1", "secret1", "User name: 3-32 letters, digits or . _ - @ (no spaces)."},
      {"boss", "12345", "12345", "The password needs at least 6 characters."},
      {"boss", "secret1", "Secret1", "The two new passwords are not the same."},
      {"boss", "secret1", "secret2", "The two new passwords are not the same."},
  };
  for (auto& t : table) EXPECT_EQ(s.setup_master(t.name, t.pw, t.rep).message, t.want) << t.name;
  EXPECT_FALSE(s.has_users());
  auto ok = s.setup_master("Boss", "      ", "      ");  // six blanks are enough
  EXPECT_EQ(ok.message, "Master Admin created. Log in with it.");
  EXPECT_EQ(count_logs("info", "Master Admin account created: Boss"), 1);
  EXPECT_EQ(s.setup_master("ab", "1", "2").message, "A Master Admin already exists.");
  Json rec = s.data["users"][0];
  EXPECT_EQ(rec["iter"], 1000);  // the current count (lowered in these tests)
  std::vector<std::string> keys;
  for (auto it = rec.begin(); it != rec.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"username", "role", "salt", "iter", "hash", "perms",
                                            "blocked", "fails", "locked_until", "created",
                                            "last_login"}));
  EXPECT_EQ(rec["created"], "03/03/2025 10:00:00 AM");
}

TEST_F(VaultUsers, NamesAndLookups) {
  struct {
    Json name;
    bool ok;
  } table[] = {{"abc", true},
               {std::string(32, 'a'), true},
               {"a.b_c@d-e", true},
               {"ab", false},
               {std::string(33, 'a'), false},
               {" bob", false},
               {"bo b", false},
               {"b\xc3\xb6.b", false},
               {"", false},
               {nullptr, false},
               {123, false}};
  for (auto& t : table) EXPECT_EQ(qv::PasswordVault::is_valid_user_name(t.name), t.ok) << t.name;

  two_users();
  auto& s = v();
  EXPECT_EQ(s.create_user("ANN", "xxxxxx", "", Json()).message, "This user name is already used.");
  EXPECT_EQ(s.create_user("b d", "x", "master", Json()).message,
            "There is only one Master Admin. Other accounts are employees with the permissions you "
            "give them.");
  EXPECT_EQ(s.create_user("cat", "12345", "", Json()).message,
            "The password needs at least 6 characters.");
  EXPECT_THROW((void)s.create_user("cat", "123456", "", Json::array({1})), std::invalid_argument);
  EXPECT_FALSE(s.get("cat"));
  ASSERT_TRUE(s.create_user("cat", std::string(200000, 'p'), "weird", Json()).ok);
  EXPECT_EQ(s.get(" CAT ")->at("role"), "employee");
  EXPECT_EQ(s.users().size(), 3u);
  EXPECT_EQ(s.masters_active("BOSS").size(), 0u);
  EXPECT_EQ(s.masters_active().size(), 1u);
}

TEST_F(VaultUsers, UpdateAndDelete) {
  two_users();
  auto& s = v();
  const std::string fixed = "The Master Admin cannot be blocked, deleted or made an employee.";
  EXPECT_EQ(s.update_user("boss", Json("employee")).message, fixed);
  EXPECT_EQ(s.update_user("boss", std::nullopt, std::nullopt, std::nullopt, true).message, fixed);
  EXPECT_EQ(s.delete_user("BOSS").message, fixed);
  EXPECT_EQ(s.update_user("ann", Json("master")).message.rfind("There is only one Master Admin", 0),
            0u);
  EXPECT_EQ(s.update_user("nobody").message, "User not found.");
  EXPECT_EQ(s.delete_user("nobody").message, "User not found.");

  // the master: only the password changes
  ASSERT_TRUE(
      s.update_user("boss", Json("master"), Json{{"members", 0}}, std::string("newboss1")).ok);
  EXPECT_EQ(s.get("boss")->at("perms"), qv::clean_perms(nullptr));
  EXPECT_TRUE(s.authenticate("boss", "newboss1").ok);

  // a short password refuses the whole change
  EXPECT_EQ(s.update_user(" Ann ", std::nullopt, Json{{"members", 0}}, std::string("abc")).message,
            "The password needs at least 6 characters.");
  EXPECT_EQ(s.get("ann")->at("perms")["members"], 2);

  // blocking keeps a ban; unblocking does not lift it
  for (int i = 0; i < 3; ++i) (void)s.authenticate("ann", "x");
  double until = s.data["users"][1]["locked_until"].get<double>();
  ASSERT_TRUE(s.update_user("ann", Json("employee"), std::nullopt, std::nullopt, true).ok);
  ASSERT_TRUE(s.update_user("ann", std::nullopt, std::nullopt, std::nullopt, false).ok);
  EXPECT_EQ(s.data["users"][1]["locked_until"].get<double>(), until);
  EXPECT_EQ(count_logs("info", "User changed: ann"), 2);

  ASSERT_TRUE(s.delete_user("ANN").ok);
  EXPECT_EQ(count_logs("info", "User deleted: ANN"), 1);
  EXPECT_FALSE(reopen().get("ann"));
}

TEST_F(VaultUsers, PublicViewMinutesLeft) {
  two_users();
  auto& s = v();
  struct {
    double left;
    int minutes;
    bool banned;
  } table[] = {{90, 2, true}, {60, 1, true}, {0.5, 0, true}, {-1, 0, false}};
  for (auto& t : table) {
    {
      std::lock_guard lk(s.lock);
      s.data["users"][1]["locked_until"] = epoch_at(t.left);
    }
    Json u = s.data["users"][1];
    Json view = *qv::PasswordVault::public_view(&u);
    EXPECT_EQ(view["ban_minutes_left"], t.minutes) << t.left;
    EXPECT_EQ(view["banned_until"] != 0, t.banned) << t.left;
    EXPECT_FALSE(view.contains("salt") || view.contains("hash") || view.contains("iter"));
  }
  Json fresh = s.data["users"][1];
  fresh.erase("locked_until");
  EXPECT_EQ(qv::PasswordVault::public_view(&fresh)->at("last_from"), "");
  EXPECT_FALSE(qv::PasswordVault::public_view(nullptr));
}

TEST(Permissions, CleanAndLevelTables) {
  Json base = qv::clean_perms(nullptr);
  EXPECT_EQ(base.size(), 11u);
  EXPECT_EQ(base["overview"], 1);
  EXPECT_EQ(qv::clean_perms(Json::array()), base);
  EXPECT_EQ(qv::clean_perms(Json::object()), base);
  Json c = qv::clean_perms({{"overview", 0},
                            {"orders", "2"},
                            {"members", 7},
                            {"rules", -1},
                            {"spam", "x"},
                            {"logs", 1.9},
                            {"admin", 2},
                            {"backup", nullptr},
                            {"settings", "1.5"},
                            {"broadcast", true}});
  Json want = base;
  want["overview"] = 0;
  want["orders"] = 2;
  want["members"] = 2;
  want["logs"] = 1;
  want["broadcast"] = 1;
  EXPECT_EQ(c, want);
  std::vector<std::string> order;
  for (auto it = c.begin(); it != c.end(); ++it) order.push_back(it.key());
  EXPECT_EQ(order, std::vector<std::string>(qv::PERM_AREAS.begin(), qv::PERM_AREAS.end()));
  Json nullover = qv::clean_perms({{"overview", nullptr}});
  EXPECT_EQ(nullover["overview"], 0);
  for (Json bad : {Json("text"), Json(3), Json::array({1})})
    EXPECT_THROW(qv::clean_perms(bad), std::invalid_argument) << bad;

  struct {
    Json user;
    std::string area;
    int level;
  } table[] = {
      {nullptr, "overview", 0},
      {Json::object(), "overview", 0},
      {{{"role", "master"}}, "protected", 2},
      {{{"role", "master"}}, "admin", 2},
      {{{"role", "master"}}, "made-up", 2},
      {{{"role", "employee"}, {"perms", {{"admin", 2}}}}, "admin", 0},
      {{{"role", "employee"}}, "overview", 1},
      {{{"role", "employee"}}, "members", 0},
      {{{"role", "employee"}, {"perms", {{"members", 2}}}}, "members", 2},
      {{{"role", "employee"}, {"perms", Json::array({1})}}, "overview", 1},
  };
  for (auto& t : table) EXPECT_EQ(qv::perm_level(t.user, t.area), t.level) << t.user << t.area;
}

}  // namespace

namespace {

TEST(PasswordHash, DerivationAndCheck) {
  const std::string salt = "00112233445566778899aabbccddeeff";
  std::string h = qv::PasswordVault::hash_password("", salt, 1000);
  EXPECT_EQ(h.size(), 64u);
  EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(qv::PasswordVault::hash_password("pw", "00112233445566778899AABBCCDDEEFF", 1000),
            qv::PasswordVault::hash_password("pw", salt, 1000));
  // PBKDF2-HMAC-SHA256("password", "salt", 1), a published test vector
  EXPECT_EQ(qv::PasswordVault::hash_password("password", "73616c74", 1),
            "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
  Json rec = {{"salt", salt},
              {"iter", 1000},
              {"hash", qv::PasswordVault::hash_password("Secret", salt, 1000)}};
  EXPECT_TRUE(qv::PasswordVault::password_matches(rec, "Secret"));
  EXPECT_FALSE(qv::PasswordVault::password_matches(rec, "secret"));
  rec["iter"] = 1001;
  EXPECT_FALSE(qv::PasswordVault::password_matches(rec, "Secret"));
  EXPECT_THROW(qv::PasswordVault::password_matches(Json{{"hash", "00"}}, "x"), std::runtime_error);
  EXPECT_THROW(qv::PasswordVault::password_matches(Json{{"salt", "zz"}, {"hash", "00"}}, "x"),
               std::runtime_error);
}

}  // namespace
