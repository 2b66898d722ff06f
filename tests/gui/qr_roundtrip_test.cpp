// The QR panel's drawing read back by a real decoder.
#include <gtest/gtest.h>
#include <zbar.h>

#include <QImage>

#include "engine/node_runtime.hpp"
#include "gui/chrome/painted.hpp"
#include "gui/kit/theme.hpp"

namespace {

// Every symbol zbar finds in a grey-scale copy of the image.
std::vector<std::string> decode(const QImage& image) {
  QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  std::vector<unsigned char> data;
  data.reserve(static_cast<std::size_t>(grey.width() * grey.height()));
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* line = grey.constScanLine(y);
    data.insert(data.end(), line, line + grey.width());
  }
  zbar::ImageScanner scanner;
  scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::Image img(static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()), "Y800",
                  data.data(), data.size());
  scanner.scan(img);
  std::vector<std::string> out;
  for (auto s = img.symbol_begin(); s != img.symbol_end(); ++s) out.push_back(s->get_data());
  img.set_data(nullptr, 0);
  return out;
}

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
    auto found = decode(panel.grab().toImage());
    ASSERT_EQ(found.size(), 1u) << text << " (" << m->size() << " rows)";
    EXPECT_EQ(found[0], text);
  }
}

}  // namespace
