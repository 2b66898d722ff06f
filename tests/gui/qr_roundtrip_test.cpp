// The QR panel's drawing read back by a real decoder.
#include <gtest/gtest.h>

#include "base/paths.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/node_runtime.hpp"
#include "gui/chrome/painted.hpp"
#include "gui/kit/theme.hpp"
#include "gui/qr_decode.hpp"
#include "gui/tabs_fixture.hpp"
// The stand-in's emit() is no Qt signal; nothing below emits one.
#undef emit
#include "support/engine_stand_in.hpp"

namespace {

using qvtest::spin_until;

// Draws QR codes with the panel widget, grabs the widget as a picture and gives that to decode_qr,
// so a drawing that zbar cannot read, or reads as something else, fails. The first test puts
// matrices straight into a QRWidget. The second sends its code through a running engine and the
// bridge to the Connection page, and its fixture owns both and stops them.
TEST(QrPanel, DrawnCodesDecodeToTheirText) {
  qv::set_theme("midnight_gold");
  std::string long_text;
  // Thirty rounds of ten digits make 300 characters, which need a much larger matrix than the
  // short first text.
  for (int i = 0; i < 30; ++i) long_text += "0123456789";
  const std::string texts[] = {"2@AbCdEf,ghIJ==,xyz", long_text, "ڈاک خانہ — café 😀 #12"};
  for (const auto& text : texts) {
    auto m = qv::qr_matrix(text);
    ASSERT_TRUE(m) << text;
    qv::QRWidget panel;
    panel.set_matrix(std::make_shared<const qv::QrModules>(*m));
    auto found = qvtest::decode_qr(panel.grab().toImage());
    ASSERT_EQ(found.size(), 1u) << text << " (" << m->size() << " rows)";
    EXPECT_EQ(found[0], text);
  }
}

// The real engine script on the stand-in WhatsApp library, reporting through a
// real bridge, and the Connection page's QR panel read back.
class QrFromTheEngine : public qvtest::TabsFixture {
 protected:
  // The engine stops while its bridge still runs, then leftover engine processes are killed, and
  // the bridge goes last. Both pointers are still null when the test was skipped early.
  void TearDown() override {
    if (eng) (void)eng->stop_engine();
    stand_in.kill_engines(qv::paths().NODE_SCRIPT);
    if (bridge) {
      bridge->stop();
      bridge->server().wait_idle(std::chrono::seconds(10));
    }
    TabsFixture::TearDown();
  }
  qvtest::StandIn stand_in{tmp.path() / "stand-in"};
  // Points at the same folder as stand_in.
  qvtest::ScopedEnv control{"STAND_IN_CONTROL", (tmp.path() / "stand-in").string()};
  std::unique_ptr<qv::EngineBridge> bridge;
  std::shared_ptr<qv::EngineManager> eng;
};

TEST_F(QrFromTheEngine, TheEnginesCodeIsDrawnAndDecodesToItsText) {
  const std::string why = qvtest::install_engine_runtime(qv::paths().BASE_DIR);
  if (!why.empty()) GTEST_SKIP() << why;
  qv::set_qrcode_handle(qv::builtin_qrcode());
  bridge = std::make_unique<qv::EngineBridge>();
  bridge->start();
  qv::set_internal_port(bridge->port());
  eng = std::static_pointer_cast<qv::EngineManager>(acc().part(qv::AccountPart::engine));
  ASSERT_TRUE(eng->start_engine().ok());
  ASSERT_NE(stand_in.engine_with_socket(*eng), 0) << "no engine made its socket";

  const std::string code = "2@StandInQr8kLm,rStUvWxYz0123456789==,AbCdEfGh";
  stand_in.emit("connection.update", {{"qr", code}});
  // The event crosses from another process, so the state is polled before the page is ticked.
  ASSERT_TRUE(spin_until([&] { return eng->state() == "qr"; }, 15000));
  qv::ConnectionTab* p = conn();
  p->tick(win()->status());
  ASSERT_TRUE(p->qr->matrix());
  EXPECT_EQ(p->qr->message(), "");
  auto found = qvtest::decode_qr(p->qr->grab().toImage());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], code);
}

}  // namespace
