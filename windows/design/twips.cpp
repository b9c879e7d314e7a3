#include "windows/design/twips.h"

#include <cmath>

namespace azl::design {

int TwipsToPixels(int twips, double dpi) {
  return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

int PixelsToTwips(int pixels, double dpi) {
  return static_cast<int>(std::lround(pixels * kTwipsPerInch / dpi));
}

int CentredTwips(double screen, double window) {
  // nearbyint rounds a half to even in the default rounding mode.
  return static_cast<int>(std::nearbyint(screen - window)) / 2;
}

}  // namespace azl::design
