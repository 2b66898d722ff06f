// Switching the interface language and the window theme.
#include "services/appearance.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "records/settings_table.hpp"
#include "rules/topic_examples.hpp"
#include "services_fixture.hpp"
#include "store/database.hpp"
#include "text/bot_msgs.hpp"

namespace {

using qv::Json;

// Switches the language and the theme on two accounts and checks the current language, the saved
// program settings and the texts in each account's document. A text that equals a default of some
// language is replaced by the new language's default, while a text of the shop's own stays. One
// test makes a save fail through the store's save hook, to see that the other account is still
// changed and the failure is logged.
class Appearance : public qvtest::ServicesTest {
 protected:
  // The save hook is shared by the whole process and may refer to a test's locals, so it is
  // cleared here even when a test ends early.
  void TearDown() override {
    qv::Database::set_save_step_hook({});
    ServicesTest::TearDown();
  }
  // The result is dereferenced unchecked, so the key must have a default in that language.
  static std::string def(const char* key, const char* lang) { return *qv::lang_default(key, lang); }
  void set_texts(qv::Account& acc, const Json& values) {
    acc.db().tx([&](Json& d) {
      for (auto& [k, v] : values.items()) d["settings"][k] = v;
    });
  }
};

TEST_F(Appearance, UntouchedTextsFollowTheLanguageOwnTextsStay) {
  // The spaces around the default show that a text still counts as untouched when only outer
  // blanks differ.
  set_texts(*a1, {{"welcome_msg", "  " + def("welcome_msg", "en") + " "},
                  {"thanks_msg", "Our own thanks"},
                  {"not_found_msg", def("not_found_msg", "hi")}});
  set_texts(*a2, {{"welcome_msg", "Welcome to Two!"}});
  a2->db().tx([](Json& d) { d["settings"].erase("thanks_msg"); });
  // Fills the cache first, so the size of 0 after the switch shows that the switch emptied it.
  qv::topic_example_set("pizza");
  ASSERT_GT(qv::topic_example_cache_size(), 0u);

  qv::svc_set_language("ur");
  EXPECT_EQ(qv::current_lang(), "ur");
  EXPECT_EQ(app_file()["settings"]["ui_language"], "ur");
  EXPECT_EQ(qv::topic_example_cache_size(), 0u);
  const Json s1 = doc(*a1)["settings"], s2 = doc(*a2)["settings"];
  EXPECT_EQ(s1["welcome_msg"], def("welcome_msg", "ur"));
  EXPECT_EQ(s1["thanks_msg"], "Our own thanks");
  EXPECT_EQ(s1["not_found_msg"], def("not_found_msg", "ur"));  // another language's default
  EXPECT_EQ(s2["welcome_msg"], "Welcome to Two!");
  EXPECT_EQ(s2["thanks_msg"], def("thanks_msg", "ur"));  // a missing text is written

  // The ur default written by the first switch counts as untouched in its turn, so a second switch
  // replaces it.
  qv::svc_set_language("ro");
  EXPECT_EQ(doc(*a1)["settings"]["welcome_msg"], qv::DEFAULT_SETTINGS["welcome_msg"]);
}

TEST_F(Appearance, CodesOutsideTheListMeanEnglish) {
  for (const Json& code : {Json("fr"), Json("UR"), Json(nullptr), Json(3), Json::array({"ur"})}) {
    // Each round starts from hi, so en can only come from the call under test.
    qv::set_current_lang("hi");
    qv::svc_set_language(code);
    EXPECT_EQ(qv::current_lang(), "en") << code.dump();
    EXPECT_EQ(app_file()["settings"]["ui_language"], "en");
  }
}

TEST_F(Appearance, AFailingAccountIsLoggedAndTheOthersStillChange) {
  std::atomic<int> saves{0};
  qv::Database::set_save_step_hook([&](std::string_view step) {
    // The counter moves only at these two steps: the first one sees 0 and throws, the later ones
    // see 1 or more and pass.
    if ((step == "appended" || step == "written") && saves++ == 0)
      throw std::runtime_error("disk full");
  });
  qv::svc_set_language("hi");
  qv::Database::set_save_step_hook({});
  EXPECT_EQ(doc(*a2)["settings"]["welcome_msg"], def("welcome_msg", "hi"));
  // The failed account's file is as it was.
  EXPECT_EQ(Json::parse(qvtest::read_file(a1->db().path()))["settings"]["welcome_msg"],
            def("welcome_msg", "en"));
  bool logged = false;
  for (const auto& e : qv::log_book().entries_after("error", mark))
    logged = logged || (e.source == "app" && e.level == "error" &&
                        e.message.find("Language messages not changed: ") != std::string::npos &&
                        e.message.find("disk full") != std::string::npos);
  EXPECT_TRUE(logged);
}

TEST_F(Appearance, ThemeKeysOutsideTheFiveStoreTheDefault) {
  struct Case {
    Json given;
    const char* want;
  } cases[] = {{"ocean_blue", "ocean_blue"},    {"pearl_white", "pearl_white"},
               {"Ocean_Blue", "midnight_gold"}, {"neon", "midnight_gold"},
               {nullptr, "midnight_gold"},      {7, "midnight_gold"}};
  for (const auto& c : cases) {
    qv::svc_set_theme(c.given);
    EXPECT_EQ(app_file()["settings"]["ui_theme"], c.want) << c.given.dump();
  }
}

}  // namespace
