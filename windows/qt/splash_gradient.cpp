/*
 * Paints the design's gradient rows as horizontal lines one pixel high, top down, on a white RGB32
 * image.
 */
#include "windows/qt/splash_gradient.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "windows/design/splash_gradient.h"

namespace azl::ui {

QImage splashGradientImage(int width, double clientHeight) {
  const std::vector<azl::design::Rgb> rows = azl::design::SplashGradientRows(clientHeight);
  // Rounded up: a clientHeight of 300.4 gives 301 pixel rows.
  const int height = static_cast<int>(std::ceil(clientHeight));
  // Clamped so that a zero or negative size still makes a valid image.
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Stops at whichever is shorter, so rows without a colour stay white from the fill.
  for (int y = 0; y < height && y < static_cast<int>(rows.size()); ++y) {
    const azl::design::Rgb& row = rows[static_cast<std::size_t>(y)];
    painter.setPen(QColor(row.red, row.green, row.blue));
    painter.drawLine(0, y, width - 1, y);
  }
  return image;
}

}  // namespace azl::ui
