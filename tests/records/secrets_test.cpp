// Secret settings stored sealed: the stored form, what reads back as nothing,
// and the repair of secrets found in plain form.
#include "records/secrets.hpp"

#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "base/log.hpp"
#include "store/database.hpp"
#include "support/vault_env.hpp"

namespace {

using qv::hide_secret;
using qv::Json;
using qv::reveal_secret;
namespace fs = std::filesystem;

TEST(Secrets, HiddenFormRoundTripsAndIsNeverTheSameTwice) {
  // Sets up the key folder that sealing reads, so it has to exist before the first hide_secret
  // call.
  qvtest::VaultEnv env;
  const std::string urdu = "میرا خفیہ پاس ورڈ 123";
  std::string a = hide_secret(urdu), b = hide_secret(urdu);
  for (const std::string& h : {a, b}) {
    ASSERT_TRUE(h.starts_with("enc:")) << h;
    // Dropping the four characters of "enc:" leaves strict Base64, whose decoded bytes begin with
    // the format tag "A1".
    auto blob = qv::decode_base64_strict(h.substr(4));
    ASSERT_TRUE(blob.has_value()) << h;
    EXPECT_EQ(blob->substr(0, 2), "A1");
    EXPECT_EQ(h.find(urdu), std::string::npos);
    EXPECT_EQ(reveal_secret(h), urdu);
  }
  // Equal inputs must give different stored forms, so stored values cannot be compared to find out
  // whether two secrets match.
  EXPECT_NE(a, b);
  EXPECT_EQ(reveal_secret(Json(a)), urdu);
}

TEST(Secrets, EmptyAndHiddenValuesAreLeftAlone) {
  qvtest::VaultEnv env;
  for (const Json& v : {Json(), Json(""), Json(false)}) {
    EXPECT_EQ(hide_secret(v), "") << v.dump();
    EXPECT_EQ(reveal_secret(v), "") << v.dump();
  }
  // The prefix alone decides that a value counts as hidden. It is returned unchanged even when it
  // could not be opened, which keeps a second pass from sealing twice.
  EXPECT_EQ(hide_secret("enc:whatever"), "enc:whatever");
  EXPECT_EQ(hide_secret("enc:"), "enc:");
  // Plain values, the prefix in capitals included, are used as stored.
  for (const std::string plain : {"ENC:x", "sk-plain", " enc:x"})
    EXPECT_EQ(reveal_secret(plain), plain);
  // A number is taken as its text, so 12345 comes back as the string "12345" both directly and
  // after hiding.
  EXPECT_EQ(reveal_secret(Json(12345)), "12345");
  EXPECT_EQ(reveal_secret(hide_secret(Json(12345))), "12345");
}

TEST(Secrets, WhatCannotBeOpenedReadsAsNothing) {
  qvtest::VaultEnv env;
  std::string good = hide_secret("secret");
  std::string blob = *qv::decode_base64_strict(good.substr(4));
  std::string flipped = blob;
  // Flipping the lowest bit of the last byte leaves length and tag intact, so only the integrity
  // check of the seal can notice it.
  flipped.back() = static_cast<char>(flipped.back() ^ 0x01);
  // Sealed directly, so the seal itself opens and the refusal comes from the text check on the
  // content.
  std::string not_utf8 = "enc:" + qv::encode_base64(qv::seal_secret("\xff\xfe"));

  std::string other_key;
  {
    qvtest::VaultEnv elsewhere;  // another installation's key folder
    other_key = hide_secret("secret");
  }
  // The inner environment used another key. Dropping the cached one makes the next call load the
  // key of this folder again, and the assertion after it proves that the empty results below come
  // from the stored values.
  qv::forget_sealing_key();
  ASSERT_EQ(reveal_secret(good), "secret");

  // "bad padding" takes size - 5 characters from position 4, which cuts just the last character.
  struct Case {
    std::string name, stored;
  } cases[] = {
      {"prefix alone", "enc:"},
      {"not Base64", "enc:@@@@"},
      {"bad padding", "enc:" + good.substr(4, good.size() - 5)},
      {"blanks", "enc: " + good.substr(4)},
      {"flipped byte", "enc:" + qv::encode_base64(flipped)},
      {"cut short", "enc:" + qv::encode_base64(blob.substr(0, 20))},
      {"unknown tag", "enc:" + qv::encode_base64("Z9" + blob.substr(2))},
      {"tag only", "enc:" + qv::encode_base64("A")},
      {"not UTF-8 inside", not_utf8},
      {"another key folder", other_key},
  };
  for (const auto& c : cases) EXPECT_EQ(reveal_secret(c.stored), "") << c.name;
}

TEST(Secrets, PlainSecretsAreHiddenWhenTheDocumentLoads) {
  qvtest::VaultEnv env;
  const fs::path file = env.tmp / "acc" / "bot_data.json";
  fs::create_directories(file.parent_path());
  Json d = {{"settings",
             {{"gemini_key", "AIza-plain-key"},
              {"mysql_password", "p@ss wörd"},
              {"web_sub_token", ""},
              {"welcome_msg", "hi"}}}};
  qvtest::write_file(file, d.dump());
  {
    // The inner scope closes the database before the files are read from disk.
    qv::Database db(file);
    Json s = db.snapshot()["settings"];
    EXPECT_EQ(reveal_secret(s["gemini_key"]), "AIza-plain-key");
    EXPECT_EQ(reveal_secret(s["mysql_password"]), "p@ss wörd");
    EXPECT_TRUE(s["gemini_key"].get<std::string>().starts_with("enc:"));
    EXPECT_EQ(s["web_sub_token"], "");
  }
  for (const fs::path& f : fs::directory_iterator(file.parent_path())) {  // backups too
    std::string on_disk = qvtest::read_file(f);
    EXPECT_EQ(on_disk.find("AIza-plain-key"), std::string::npos) << f;
    // Only the ASCII start of the password is searched, so the check holds however the "ö" is
    // written in JSON.
    EXPECT_EQ(on_disk.find("p@ss"), std::string::npos) << f;
  }
  EXPECT_NE(qvtest::read_file(file).find("\"hi\""), std::string::npos);
}

TEST(Secrets, ASecretThatCannotBeSealedStaysWithOneWarning) {
  qvtest::VaultEnv env;
  qvtest::write_file(env.tmp / "blocker", "x");
  // The parent of this path is a regular file, so creating the folder fails whatever rights the
  // user has.
  env.env.set("QEL_KEY_DIR", (env.tmp / "blocker" / "keys").string());  // cannot be made
  // Without this, a key still cached in memory could seal the value and the failure would not
  // occur.
  qv::forget_sealing_key();
  auto mark = qv::log_book().last_id();
  Json settings = {{"gemini_key", "AIza-unsealable"}, {"mysql_password", "enc:kept"}};
  // False reports that nothing was changed: one value could not be sealed and the other already
  // had the prefix.
  EXPECT_FALSE(qv::hide_plain_secrets(settings));
  EXPECT_EQ(settings["gemini_key"], "AIza-unsealable");
  EXPECT_EQ(settings["mysql_password"], "enc:kept");
  EXPECT_THROW(hide_secret("AIza-unsealable"), std::runtime_error);
  std::vector<std::string> lines;
  for (auto kind : qv::LOG_KINDS)
    for (const auto& e : qv::log_book().entries_after(kind, mark)) lines.push_back(e.message);
  // The direct hide_secret call above falls inside the counted range too, so it has to throw
  // without logging a line of its own.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("gemini_key"), std::string::npos);
  EXPECT_EQ(lines[0].find("AIza-unsealable"), std::string::npos);
}

}  // namespace
