// The splash window's colour gradient, row by row.
//
// The rows run from the top (row 0) to the row at the client height, one past
// the last visible row (the loop's bound is inclusive). Row n has red 96,
// green = the client height - n and blue = 256 - (n \ step), where step =
// (height \ 256) + 1 makes the blue fall by one every `step` rows; a
// component above 255 counts as 255. So a window under 256 pixels high starts
// at (96, height, 255) and darkens to about (96, 0, 256 - height).
//
// The arithmetic is that of 16-bit integers: the height is rounded to a
// whole number before the integer division \ (which truncates), and every
// rounding sends a half to the even neighbour. The height is a real number
// because a window's height in pixels need not be whole.
#ifndef AZLEDIT_WINDOWS_DESIGN_SPLASH_GRADIENT_H_
#define AZLEDIT_WINDOWS_DESIGN_SPLASH_GRADIENT_H_

#include <vector>

namespace azl::design {

struct Rgb {
  int red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One colour per row, rows 0 to the rounded height inclusive.
std::vector<Rgb> SplashGradientRows(double clientHeight);

}  // namespace azl::design

#endif  // AZLEDIT_WINDOWS_DESIGN_SPLASH_GRADIENT_H_
