#include "windows/splash_gradient.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace azl::ui {
namespace {

// Rounds half to even (the default floating-point rounding mode).
std::int16_t roundToInt16(double value) {
  return static_cast<std::int16_t>(std::nearbyint(value));
}

int component(int value) { return std::min(value, 255); }

}  // namespace

std::vector<QRgb> splashGradientRows(double clientHeight) {
  const std::int16_t last = roundToInt16(clientHeight);
  const std::int16_t step = static_cast<std::int16_t>(last / 256 + 1);
  std::vector<QRgb> rows;
  rows.reserve(static_cast<std::size_t>(std::max<int>(last, 0)) + 1);
  for (std::int16_t cnt = 0; cnt <= last; ++cnt) {
    const int blue = 256 - cnt / step;
    const int green = roundToInt16(clientHeight - cnt);
    rows.push_back(qRgb(96, component(green), component(blue)));
  }
  return rows;
}

QImage splashGradientImage(int width, double clientHeight) {
  const std::vector<QRgb> rows = splashGradientRows(clientHeight);
  const int height = static_cast<int>(std::ceil(clientHeight));
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int y = 0; y < height && y < static_cast<int>(rows.size()); ++y) {
    painter.setPen(QColor::fromRgb(rows[static_cast<std::size_t>(y)]));
    painter.drawLine(0, y, width - 1, y);
  }
  return image;
}

}  // namespace azl::ui
