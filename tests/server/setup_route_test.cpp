// The setup routes on a real website, with a store that fails to save.
#include <gtest/gtest.h>

#include "accounts/password_vault.hpp"
#include "server/server_state.hpp"
#include "server/setup.hpp"
#include "store/database.hpp"
#include "support/vault_env.hpp"
#include "web/web_fixture.hpp"

namespace {

using qv::Json;

class SetupRoute : public qvtest::WebFixture {
 protected:
  void SetUp() override {
    WebFixture::SetUp();
    qv::init_vault(true);
    qv::set_has_users_resolver([] { return qv::VAULT().has_users(); });
    qv::register_setup_routes();
    mode.on = true;
    std::lock_guard lock(qv::SERVER().code_mu);
    qv::SERVER().code = "482913";
    qv::SERVER().fails = 0;
  }
  void TearDown() override {
    qv::Database::set_save_step_hook(nullptr);
    WebFixture::TearDown();
  }
  qvtest::VaultEnv env;
};

TEST_F(SetupRoute, AFinishThatCannotSaveSaysSoAndChangesNoSetting) {
  auto admin_on = [&] {
    return acc->db().read(
        [](const Json& d) { return d["settings"].value("web_admin_enabled", Json()); });
  };
  const Json before = admin_on();
  qv::Database::set_save_step_hook([](std::string_view step) {
    if (step == "appended") throw std::runtime_error("disk full");
  });
  auto r = post("/setup/api", R"({"action": "master", "code": "482 913", "username": "boss",
                                  "password": "secret1", "repeat": "secret1"})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  // The store says it once per spell of failed saves; the route adds no line of its own.
  EXPECT_EQ(r->json(), (Json{{"ok", false}, {"message", qv::tr("m_save_failed")}}));
  EXPECT_EQ(lines("web", "error").size(), 0u);
  qv::Database::set_save_step_hook(nullptr);
  EXPECT_EQ(admin_on(), before);
  // The Master Admin was made: the next try is told the setup is done.
  EXPECT_EQ(post("/setup/api", R"({"code": "482913"})")->json()["done"], true);
}

TEST_F(SetupRoute, StatusGivesThePublicAddressOnlyWhileTheTunnelRuns) {
  auto state = std::make_shared<std::string>("starting");
  qv::web_register_tunnel_status([state](qv::Account&) {
    return Json{{"state", *state}, {"url", "https://lucky.quelvane.site"}};
  });
  const auto public_url = [&] { return get("/setup/status")->json()["public_url"]; };
  EXPECT_EQ(public_url(), "");
  *state = "running";
  EXPECT_EQ(public_url(), "https://lucky.quelvane.site");
  EXPECT_EQ(get("/setup/status", "CF-Connecting-IP: 127.0.0.1\r\n")->status, 404);
}

}  // namespace
