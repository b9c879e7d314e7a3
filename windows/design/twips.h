// Twips (1/1440 inch), the unit of the window design, and pixels. Both
// front-ends convert through here, each with its system's logical DPI
// (96 DPI gives 15 twips per pixel).
#ifndef AZLEDIT_WINDOWS_DESIGN_TWIPS_H_
#define AZLEDIT_WINDOWS_DESIGN_TWIPS_H_

namespace azl::design {

inline constexpr int kTwipsPerInch = 1440;

// Rounded to the nearest pixel, so that a place and a size given in twips
// land on the same pixels whichever way they are added up.
int TwipsToPixels(int twips, double dpi);
int PixelsToTwips(int pixels, double dpi);

// The offset that centres a window on the screen, both sizes in twips: the
// difference rounded to a whole number (a half to the even neighbour), then
// halved by integer division, which truncates toward zero.
int CentredTwips(double screen, double window);

}  // namespace azl::design

#endif  // AZLEDIT_WINDOWS_DESIGN_TWIPS_H_
