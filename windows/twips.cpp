#include "windows/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace azl::ui {

double logicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

int twipsToPixels(int twips, double dpi) {
  return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

int twipsToPixels(int twips) { return twipsToPixels(twips, logicalDpi()); }

int pixelsToTwips(int pixels) {
  return static_cast<int>(std::lround(pixels * kTwipsPerInch / logicalDpi()));
}

QRect twipsRect(int left, int top, int width, int height) {
  return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
               twipsToPixels(height));
}

}  // namespace azl::ui
