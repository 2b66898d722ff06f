#pragma once
// Reads QR codes back from a painted image with a real decoder.
#include <zbar.h>

#include <QImage>
#include <string>
#include <vector>

namespace qvtest {

// Every symbol zbar finds in a grey-scale copy of the image.
inline std::vector<std::string> decode_qr(const QImage& image) {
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

}  // namespace qvtest
