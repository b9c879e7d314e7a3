// Lengths of the window design are in twips, 1/1440 inch. This is the one
// place that turns them into Qt's logical pixels, from the logical DPI of the
// primary screen (96 DPI gives 15 twips per pixel), by the conversion both
// front-ends share (windows/design/twips.h).
#ifndef AZLEDIT_WINDOWS_QT_TWIPS_H_
#define AZLEDIT_WINDOWS_QT_TWIPS_H_

#include <QRect>

#include "windows/design/design.h"
#include "windows/design/twips.h"

namespace azl::ui {

using azl::design::kTwipsPerInch;

// The logical DPI of the primary screen (96 when there is no screen yet).
double logicalDpi();

int twipsToPixels(int twips);
int pixelsToTwips(int pixels);

// A place and size in twips, as the design gives them.
QRect twipsRect(int left, int top, int width, int height);
QRect twipsRect(const azl::design::Place& place);

}  // namespace azl::ui

#endif  // AZLEDIT_WINDOWS_QT_TWIPS_H_
