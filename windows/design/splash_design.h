// The splash window frmSplash as drawn, and its schedule: where the window
// goes on the screen, and what each tick of its timer does.
//
// The schedule (Cnt, a 16-bit counter): activation sets Cnt to 7 and starts
// the timer; each tick adds 1; while Cnt is under 15 the credit line L2
// grows to Cnt points and drifts 8 twips down and 8 to the left; at 20 the
// timer stops and the main window takes over. So the first seven ticks grow
// the line from 8 to 14 points, ticks eight to twelve change nothing, and
// the thirteenth, about 5.2 seconds after activation, hands over.
#ifndef AZLEDIT_WINDOWS_DESIGN_SPLASH_DESIGN_H_
#define AZLEDIT_WINDOWS_DESIGN_SPLASH_DESIGN_H_

#include <cstdint>
#include <string>

#include "windows/design/design.h"

namespace azl::design {

inline constexpr int kSplashClientWidth = 6435;
inline constexpr int kSplashClientHeight = 3720;
inline constexpr int kTimer1IntervalMs = 400;

inline constexpr Font kSplashTitleFont{"Comic Sans MS", 20.25, false, /*italic=*/true};
inline constexpr Font kSplashCreditFont{"Comic Sans MS", 8.25, false, /*italic=*/true};

// The labels, all hidden until activation shows L2 and Label4; Label3 never
// shows. Label3 and Label4 keep their drawn size and centre their caption in
// it; L2 fits its caption and keeps its right edge where the schedule puts
// it. The doubled ampersand of Label3's design shows as one.
inline constexpr ControlDesign kSplashLabel3{
    "Label3", Kind::kLabel, "", "Text & Memofields ", {1305, 1515, 3765, 570},
    &kSplashTitleFont, kHighlightText, kCentred, false, -1, -1, nullptr};
inline constexpr ControlDesign kSplashLabel4{
    "Label4", Kind::kLabel, "", "Blanket update. Zero lengths ", {390, 720, 5625, 570},
    &kSplashTitleFont, kHighlightText, kCentred, false, -1, -1, nullptr};
inline constexpr ControlDesign kSplashL2{
    "L2", Kind::kLabel, "", "", {2730, 2520, 3585, 225},
    &kSplashCreditFont, kHighlightText, kRightAligned | kAutoSize, false, -1, -1, nullptr};

// L2's caption: the program and its version.
std::string CreditLine(const char* version);

// Where the splash goes: centred on the screen by its outer size, frame and
// caption included, in twips (see CentredTwips). Sizes in pixels at `dpi`.
struct ScreenPlace {
  int left, top;  // twips from the screen's top left corner
};
ScreenPlace CentredOnScreen(int screenWidth, int screenHeight, int outerWidth, int outerHeight,
                            double dpi);

class SplashSchedule {
 public:
  enum class Step {
    kNothing,
    kGrowCredit,  // L2 to creditPoints() points, its right edge and top moved
    kShowMain,    // the timer stopped: show the main window, close the splash
  };

  // Form_activate's last step, before the timer starts.
  void Start() { Cnt = 7; }
  // Timer1_Timer.
  Step Tick();

  double creditPoints() const { return Cnt; }
  // L2's right edge and top, in twips. It drifts by 8 twips a tick, less
  // than a pixel, so its place is kept in twips and converted each time.
  int creditRight() const { return creditRight_; }
  int creditTop() const { return creditTop_; }

  // First the gradient's row counter, then the timer's tick counter.
  std::int16_t Cnt = 0;

 private:
  static constexpr int kCreditDriftTwips = 8;
  int creditRight_ = kSplashL2.place.left + kSplashL2.place.width;
  int creditTop_ = kSplashL2.place.top;
};

}  // namespace azl::design

#endif  // AZLEDIT_WINDOWS_DESIGN_SPLASH_DESIGN_H_
