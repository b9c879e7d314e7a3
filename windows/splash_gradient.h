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
#ifndef AZLEDIT_WINDOWS_SPLASH_GRADIENT_H_
#define AZLEDIT_WINDOWS_SPLASH_GRADIENT_H_

#include <QImage>
#include <QRgb>
#include <vector>

namespace azl::ui {

// One colour per row, rows 0 to the rounded height inclusive.
std::vector<QRgb> splashGradientRows(double clientHeight);

// The gradient drawn as lines one pixel high across `width` pixels, on an
// image as high as the client area (the row past it is not drawn).
QImage splashGradientImage(int width, double clientHeight);

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_SPLASH_GRADIENT_H_
