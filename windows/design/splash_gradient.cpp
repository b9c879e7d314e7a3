/*
 * Builds one colour per row of the splash gradient with 16-bit integer arithmetic: the height
 * rounds half to even into an int16, and each row's green and blue come from it and the row
 * counter.
 */
#include "windows/design/splash_gradient.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace azl::design {
namespace {

// Rounds half to even (the default floating-point rounding mode).
std::int16_t RoundToInt16(double value) {
  return static_cast<std::int16_t>(std::nearbyint(value));
}

int Component(int value) { return std::min(value, 255); }

}  // namespace

std::vector<Rgb> SplashGradientRows(double clientHeight) {
  const std::int16_t last = RoundToInt16(clientHeight);
  const std::int16_t step = static_cast<std::int16_t>(last / 256 + 1);
  std::vector<Rgb> rows;
  // The max keeps a negative rounded height from turning into a huge size_t.
  rows.reserve(static_cast<std::size_t>(std::max<int>(last, 0)) + 1);
  for (std::int16_t cnt = 0; cnt <= last; ++cnt) {
    // For height 600: last 600, step 3, so row 400 gives blue 256 - 133 = 123 and green 200.
    const int blue = 256 - cnt / step;
    const int green = RoundToInt16(clientHeight - cnt);
    rows.push_back(Rgb{96, Component(green), Component(blue)});
  }
  return rows;
}

}  // namespace azl::design
