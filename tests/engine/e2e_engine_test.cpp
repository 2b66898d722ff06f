// The whole WhatsApp path in one process, on the stand-in WhatsApp library in
// the data folder's node_modules.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>

#include "bot/admin/wa_pin.hpp"
#include "e2e_fixture.hpp"
#include "engine_fixture.hpp"
#include "shop/outgoing.hpp"
#include "support/engine_stand_in.hpp"
#include "support/test_support.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;

const std::string kChat = "923001234567@s.whatsapp.net";
const Json kShop = {{"id", "923110000000:7@s.whatsapp.net"}, {"name", "Shop"}};

class EngineEndToEnd : public qvtest::EngineEndToEndBase {
 protected:
  std::string install_runtime(const fs::path& base) override {
    return qvtest::install_engine_runtime(base);
  }
  void SetUp() override {
    EngineEndToEndBase::SetUp();
    if (HasFatalFailure()) return;
    acc->db().tx([](Json& d) {
      d["delay_seconds"] = 0;  // no typing pause or unread spell before answers
      d["settings"]["seen_delay_mode"] = "off";
      d["registered_users"].push_back(
          {{"jid", kChat}, {"name", "Ali"}, {"mobile_number", "923001234567"}});
    });
    qv::set_bridge_bot({});  // the account's own bot answers
  }
  void TearDown() override {
    if (eng) (void)eng->stop_engine();
    stand_in.kill_engines(qv::paths().NODE_SCRIPT);
    EngineEndToEndBase::TearDown();
  }

  // Waits for a running engine other than `before` to make its socket; its pid.
  pid_t engine_with_socket(pid_t before = 0) {
    pid_t pid = stand_in.engine_with_socket(*eng, before);
    EXPECT_NE(pid, 0) << "no engine made its socket";
    return pid;
  }

  qvtest::StandIn stand_in{tmp / "stand-in"};
  qvtest::ScopedEnv control{"STAND_IN_CONTROL", (tmp / "stand-in").string()};
};

TEST_F(EngineEndToEnd, QrChatStaffMessageCrashAndLogout) {
  ASSERT_TRUE(eng->start_engine().ok());
  pid_t first = engine_with_socket();
  ASSERT_GT(first, 0);
  EXPECT_EQ(qvtest::read_file(qv::paths().NODE_SCRIPT), qv::node_bot_script());

  // The QR code reaches the status and the QR file.
  const std::string qr = "2@e2eQrCode,AbCdEf==,GhIj==";
  stand_in.emit("connection.update", {{"qr", qr}});
  ASSERT_TRUE(reaches("qr"));
  EXPECT_TRUE(eng->status().has_qr);
  EXPECT_EQ(eng->qr(), qr);
  EXPECT_TRUE(eng->qr_image().has_value());
  EXPECT_EQ(qvtest::read_file(acc->qr_file), qr);

  // Paired: the session is saved and the connection opens.
  stand_in.emit("creds.update", Json::object());
  ASSERT_TRUE(qvtest::wait_for([&] { return eng->has_session(); }));
  stand_in.open(kShop);
  ASSERT_TRUE(reaches("connected"));
  EXPECT_EQ(eng->status().me, kShop);
  EXPECT_FALSE(eng->status().has_qr);
  EXPECT_EQ(qvtest::read_file(acc->qr_file), "CONNECTED");

  // A customer's "menu" is answered by the bot through the socket.
  stand_in.customer_says(kChat, "IN1", "menu");
  ASSERT_TRUE(qvtest::wait_for([&] { return !stand_in.texts_to(kChat, first).empty(); }));
  std::string menu = stand_in.texts_to(kChat, first)[0];
  EXPECT_NE(menu.find("Sample Question"), std::string::npos) << menu;

  // A staff message goes out, then its receipts raise its status.
  std::string id;
  acc->db().tx([&](Json& d) { id = qv::queue_message(d, kChat, "Your order is ready"); });
  ASSERT_TRUE(qvtest::wait_for([&] { return history_entry(id).value("status", "") == "sent"; }));
  auto texts = stand_in.texts_to(kChat, first);
  EXPECT_EQ(texts.back(), "Your order is ready");
  EXPECT_TRUE(acc->db().snapshot()["pending_outgoing_messages"].empty());
  ASSERT_NO_FATAL_FAILURE(expect_receipts_followed(stand_in, kChat, id));

  // A crashed engine is started again as a new process on the saved session.
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  pid_t second = engine_with_socket(first);
  ASSERT_GT(second, 0);
  EXPECT_FALSE(qvtest::process_alive(first));
  EXPECT_EQ(eng->restarts_scheduled(), 1u);
  EXPECT_TRUE(eng->has_session());
  EXPECT_TRUE(eng->desired());
  stand_in.open(kShop);
  ASSERT_TRUE(reaches("connected"));

  // Logout: the engine logs out of WhatsApp, the session is gone, nothing runs.
  auto out = eng->logout();
  EXPECT_TRUE(out.ok()) << out.message;
  EXPECT_EQ(stand_in.calls("logout", second).size(), 1u);
  EXPECT_EQ(eng->state(), "logged_out");
  EXPECT_FALSE(eng->has_session());
  EXPECT_FALSE(fs::exists(acc->auth_dir));
  EXPECT_FALSE(eng->is_running());
  EXPECT_TRUE(qvtest::wait_for([&] { return !qvtest::process_alive(second); }));
  EXPECT_EQ(qvtest::read_file(acc->qr_file), "DISCONNECTED");
  EXPECT_EQ(stand_in.pids(), (std::set<pid_t>{first, second}));
}

}  // namespace

namespace {

TEST_F(EngineEndToEnd, AdminPanelBehindItsPinOverTheSocket) {
  acc->db().tx([](Json& d) {
    d["wa_admins"] = Json::array({{{"jid", kChat}, {"pin", qv::make_pin_record("4321")}}});
  });
  ASSERT_TRUE(eng->start_engine().ok());
  pid_t pid = engine_with_socket();
  ASSERT_GT(pid, 0);
  stand_in.emit("creds.update", Json::object());
  ASSERT_TRUE(qvtest::wait_for([&] { return eng->has_session(); }));
  stand_in.open(kShop);
  ASSERT_TRUE(reaches("connected"));

  auto nth_text = [&](std::size_t n) {
    EXPECT_TRUE(qvtest::wait_for([&] { return stand_in.texts_to(kChat, pid).size() > n; }));
    auto texts = stand_in.texts_to(kChat, pid);
    return texts.size() > n ? texts[n] : std::string();
  };
  stand_in.customer_says(kChat, "A1", "admin");
  EXPECT_EQ(nth_text(0), "🔒 Admin panel ka PIN bhejein:");
  stand_in.customer_says(kChat, "A2", "PIN 43-21");
  EXPECT_EQ(nth_text(1).rfind("⚙️ *Admin panel* (", 0), 0u);
  stand_in.customer_says(kChat, "A3", "1");
  EXPECT_EQ(nth_text(2).rfind("📊 *Aaj ka hisaab*\n\nMembers: 1\n", 0), 0u);
}

}  // namespace
