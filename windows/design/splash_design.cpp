/*
 * Builds the credit caption, the twip offset that centres the splash on the screen, and the timer
 * steps that grow and move the credit line.
 */
#include "windows/design/splash_design.h"

#include "windows/design/twips.h"

namespace azl::design {

std::string CreditLine(const char* version) { return std::string("azledit ") + version; }

ScreenPlace CentredOnScreen(int screenWidth, int screenHeight, int outerWidth, int outerHeight,
                            double dpi) {
  // At 96 DPI this is 15, so a 1920-pixel screen and a 400-pixel window give CentredTwips(28800,
  // 6000) = 11400.
  const double twipsPerPixel = kTwipsPerInch / dpi;
  return {CentredTwips(screenWidth * twipsPerPixel, outerWidth * twipsPerPixel),
          CentredTwips(screenHeight * twipsPerPixel, outerHeight * twipsPerPixel)};
}

SplashSchedule::Step SplashSchedule::Tick() {
  ++Cnt;
  if (Cnt < 15) {
    creditTop_ += kCreditDriftTwips;
    creditRight_ -= kCreditDriftTwips;
    return Step::kGrowCredit;
  }
  // After Start, ticks with Cnt 15 to 19 fall through here; past 20 every tick returns kNothing
  // again.
  if (Cnt == 20) return Step::kShowMain;
  return Step::kNothing;
}

}  // namespace azl::design
