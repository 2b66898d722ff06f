// The QR panel's drawing read back by a real decoder.
#include <gtest/gtest.h>

#include "engine/node_runtime.hpp"
#include "gui/chrome/painted.hpp"
#include "gui/kit/theme.hpp"
#include "gui/qr_decode.hpp"

namespace {

TEST(QrPanel, DrawnCodesDecodeToTheirText) {
  qv::set_theme("midnight_gold");
  std::string long_text;
  for (int i = 0; i < 30; ++i) long_text += "0123456789";
  const std::string texts[] = {"2@AbCdEf,ghIJ==,xyz", long_text,
                               "ڈاک خانہ — café 😀 #12"};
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

}  // namespace
