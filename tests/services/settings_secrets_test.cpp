// Secret settings are stored only sealed, sealed before anything is written.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/seal.hpp"
#include "records/secrets.hpp"
#include "services/settings_save.hpp"
#include "services_fixture.hpp"

namespace {

using qv::Json;

class SettingsSecrets : public qvtest::ServicesTest {
 protected:
  qv::SvcResult save(const Json& form) { return qv::svc_save_settings(5, 15, form); }
  std::string stored(const char* key) { return settings()[key].get<std::string>(); }
  bool logged(const std::string& text) {
    for (auto kind : qv::LOG_KINDS)
      for (const auto& e : qv::log_book().entries_after(kind, mark))
        if (e.message.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SettingsSecrets, NewValuesAreSealedAndClearFlagsWin) {
  save({{"gemini_key", "  AIzaKey123  "}, {"mysql_password", " pass word "}});
  EXPECT_TRUE(stored("gemini_key").starts_with("enc:"));
  EXPECT_TRUE(stored("mysql_password").starts_with("enc:"));
  EXPECT_EQ(qv::reveal_secret(settings()["gemini_key"]), "AIzaKey123");
  EXPECT_EQ(qv::reveal_secret(settings()["mysql_password"]), " pass word ");  // blanks kept
  EXPECT_FALSE(logged("AIzaKey123"));
  EXPECT_EQ(qvtest::read_file(a1->db().path()).find("AIzaKey123"), std::string::npos);

  const std::string sealed = stored("gemini_key");
  for (const Json& keep : {Json(""), Json(nullptr), Json(false)}) {
    save({{"gemini_key", keep}, {"mysql_password", keep}});
    EXPECT_EQ(stored("gemini_key"), sealed);
  }
  save({{"gemini_key", std::string(300, 'k')}});
  EXPECT_EQ(qv::reveal_secret(settings()["gemini_key"]), std::string(200, 'k'));

  save({{"gemini_key", "new"}, {"gemini_key_clear", true}, {"mysql_password_clear", "1"}});
  EXPECT_EQ(stored("gemini_key"), "");
  EXPECT_EQ(stored("mysql_password"), "");

  save({{"gemini_key", "k2"}});
  save({{"gemini_key", "   "}});  // blanks only: an empty key
  EXPECT_EQ(stored("gemini_key"), "");
}

TEST_F(SettingsSecrets, APlainStoredSecretIsSealedAtTheNextSave) {
  change([](Json& d) {
    d["settings"]["gemini_key"] = "oldplain";
    d["settings"]["mysql_password"] = "dbpass";
  });
  save(Json::object());
  EXPECT_TRUE(stored("gemini_key").starts_with("enc:"));
  EXPECT_EQ(qv::reveal_secret(settings()["gemini_key"]), "oldplain");
  EXPECT_EQ(qv::reveal_secret(settings()["mysql_password"]), "dbpass");
}

TEST_F(SettingsSecrets, AVaultThatCannotSealStoresNothing) {
  qvtest::write_file(keys.tmp / "blocker", "x");
  keys.env.set("QEL_KEY_DIR", (keys.tmp / "blocker" / "keys").string());
  qv::forget_sealing_key();
  const Json before = doc();
  EXPECT_THROW(save({{"bot_name", "Changed"}, {"gemini_key", "secret-value"}}), std::runtime_error);
  EXPECT_EQ(doc()["settings"], before["settings"]);
  EXPECT_FALSE(logged("secret-value"));
}

}  // namespace
