// Lengths of the window design are in twips, 1/1440 inch. This is the one
// place that turns them into Qt's logical pixels, from the logical DPI of the
// primary screen (96 DPI gives 15 twips per pixel).
#ifndef AZLEDIT_WINDOWS_TWIPS_H_
#define AZLEDIT_WINDOWS_TWIPS_H_

#include <QRect>

namespace azl::ui {

inline constexpr int kTwipsPerInch = 1440;

// The logical DPI of the primary screen (96 when there is no screen yet).
double logicalDpi();

// Rounded to the nearest pixel, so that a place and a size given in twips
// land on the same pixels whichever way they are added up.
int twipsToPixels(int twips);
int twipsToPixels(int twips, double dpi);
int pixelsToTwips(int pixels);

// A place and size in twips, as the design gives them.
QRect twipsRect(int left, int top, int width, int height);

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_TWIPS_H_
