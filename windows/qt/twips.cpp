#include "windows/qt/twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace azl::ui {

double logicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

int twipsToPixels(int twips) { return azl::design::TwipsToPixels(twips, logicalDpi()); }

int pixelsToTwips(int pixels) { return azl::design::PixelsToTwips(pixels, logicalDpi()); }

QRect twipsRect(int left, int top, int width, int height) {
  return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
               twipsToPixels(height));
}

QRect twipsRect(const azl::design::Place& place) {
  return twipsRect(place.left, place.top, place.width, place.height);
}

}  // namespace azl::ui
