// The windows as drawn: captions, places and sizes in twips, colours and
// fonts of the main window Vetra and the splash window frmSplash, shared by
// both front-ends (windows/qt/ and windows/win32/), which only turn them into
// their toolkit's pixels, colours and faces. Nothing here depends on a
// toolkit.
//
// Places are (left, top) and sizes width x height in twips (1/1440 inch),
// relative to the control's container. Colours are &H00BBGGRR& values: blue
// in the high byte, red in the low one.
#ifndef AZLEDIT_WINDOWS_DESIGN_DESIGN_H_
#define AZLEDIT_WINDOWS_DESIGN_DESIGN_H_

#include <cstdint>
#include <string_view>

namespace azl::design {

struct Place {
  int left, top, width, height;
};

// One control of the design: its control name (what a front-end names the
// widget, so that a widget found while debugging leads back to its row), its
// caption ("" for none) and its place.
struct Control {
  const char* name;
  const char* caption;
  Place place;
};

struct Font {
  const char* family;
  double points;
  bool bold = false;
  bool italic = false;
};

// The caption of both windows.
inline constexpr char kWindowCaption[] = "Allow/Dissallow Zero length fields in Access Tables";
// The program's title: it captions the message boxes and the password prompt.
inline constexpr char kProgramTitle[] = "azledit";

// Colours of the design, named after what they are.
inline constexpr std::uint32_t kPaleYellow = 0x00EFFFFF;
inline constexpr std::uint32_t kPaleGreen = 0x00EFFFEF;
inline constexpr std::uint32_t kPaleOrange = 0x00CFEFFF;

// The dialog font of the platform the design was drawn on. Controls without
// a font of their own were sized for it, so the client area takes it (or its
// stand-in) rather than a larger default of the system.
inline constexpr Font kDialogFont{"MS Sans Serif", 8.0};

// The family that stands in for `family` where the system lacks it: a free
// face with the same metrics (Liberation Sans for Arial and for the bitmap
// face MS Sans Serif, Liberation Mono for Courier New, DejaVu Sans for the
// bitmap face "Small Fonts", Comic Neue for Comic Sans MS). Null for a face
// without a stand-in.
const char* StandInFamily(std::string_view family);

// ---- The main window Vetra ----

inline constexpr int kVetraLeft = 1665;
inline constexpr int kVetraTop = 1185;
inline constexpr int kVetraClientWidth = 7395;
inline constexpr int kVetraClientHeight = 7380;

// Where the window departs from its drawn design. The design was drawn for a
// system whose faces and controls differ from ours, and with metric
// stand-ins some captions and controls would be cut. The window's outer size
// and every place stay as drawn; only these change, each the least that lets
// every word and border show:
//   - Frame1, the line across the top: as wide as the client area (drawn
//     8925 twips wide, wider than the window).
//   - Fram1, the listing panel: 4815 x 6675 twips (drawn 4740 x 6600), so
//     that the listing's right border and scroll bar, the "Set Individually"
//     box and the heading " Allow Zero Length " lie inside it, and the
//     legend below the listing with its border.
//   - Lbx: as tall as the part of its panel below it, down to a whole number
//     of rows (drawn 4155 twips, taller than its panel), so that every row
//     it has room for shows whole and the current row can be scrolled into
//     sight. The front-end fits it; the place below is the drawn one.
//   - Label1 and Label2, the listing's headings: Arial 11.25 (drawn 12), so
//     that " Allow Zero Length " fits its label on one line.
//   - Label5, the hint under "ALL": 7 points (drawn in the dialog font, 8),
//     so that its words fit its two lines.
inline constexpr Control kFrame1{"Frame1", "", {0, 0, kVetraClientWidth, 45}};
inline constexpr Control kLblDBnam{"lblDBnam", "Db name", {315, 90, 6855, 270}};
inline constexpr Control kFram2{"Fram2", "", {150, 585, 2160, 2415}};
inline constexpr Control kLabel4{"Label4", " TABLE NAMES ", {0, 0, 2160, 330}};
inline constexpr Control kLbx{"Lbx", "", {0, 405, 2160, 4155}};
inline constexpr Control kFram3{"Fram3", "", {150, 3045, 2160, 870}};
inline constexpr Control kAllBtn{"AllBtn", "ALL", {0, 75, 870, 300}};
inline constexpr Control kShoBtn{"ShoBtn", "SHOW FIELDS", {1110, 75, 1050, 300}};
inline constexpr Control kLabel5{
    "Label5", " Multiple Select. Use mouse  with SHIFT or CTRL keys", {15, 480, 1995, 390}};
inline constexpr Control kALZfram{"ALZfram", "ALLOW ZERO LENGTH'S", {150, 4050, 2160, 2370}};
inline constexpr Control kALZ{"ALZ", "        YES", {180, 240, 1590, 300}};
inline constexpr Control kFrame3{"Frame3", "", {30, 570, 2100, 45}};
inline constexpr Control kZLF1{"ZLF(1)", "TEXT FIELDS", {180, 885, 1590, 300}};
inline constexpr Control kZLF2{"ZLF(2)", "MEMO FIELDS", {180, 1290, 1590, 435}};
inline constexpr Control kGoBtn1{"GoBtn(1)", "UpDate", {105, 1815, 780, 405}};
inline constexpr Control kCanclBtn{"CanclBtn", "Cancel", {1275, 1815, 780, 405}};
inline constexpr Control kFram1{"Fram1", "", {2385, 570, 4815, 6675}};
inline constexpr Control kLabel1{"Label1", " Field Name ", {15, 0, 1395, 330}};
inline constexpr Control kLabel2{"Label2", " Allow Zero Length ", {2715, 0, 2040, 330}};
inline constexpr Control kRtb1{"Rtb1", "", {30, 375, 4785, 5895}};
inline constexpr Control kLabel3{"Label3", " [T] = TEXT   [ M] = MEMO ", {45, 6300, 1905, 270}};
inline constexpr Control kOptSing{"OptSing", "Set Individually", {3195, 6300, 1605, 270}};
inline constexpr Control kClosBtn{"ClosBtn", "", {165, 6675, 525, 465}};
inline constexpr Control kClosLbl{"ClosLbl", "CLOSE", {795, 6810, 525, 195}};

// The menu bar: one menu with an item, a separator line and an item.
inline constexpr char kDbmCaption[] = "DataBase";
inline constexpr char kOpenDbCaption[] = "OPEN ";
inline constexpr char kExitPrgCaption[] = "Exit Program";

inline constexpr Font kLblDBnamFont{"Arial", 11.25, /*bold=*/true};
inline constexpr Font kLabel4Font{"Arial", 12};
inline constexpr Font kShoBtnFont{"Small Fonts", 6.75};
inline constexpr Font kLabel5Font{"MS Sans Serif", 7};
inline constexpr Font kListingHeadingFont{"Arial", 11.25};  // Label1, Label2
inline constexpr Font kRtb1Font{"Courier New", 9.75};
inline constexpr Font kLabel3Font{"Arial", 8.25};

// The listing view's one tab stop, from its left edge: the value after the
// tab of every listing line starts under the heading " Allow Zero Length ".
inline constexpr int kListingTabStop = 3600;

// The file-open dialog: its one filter, shown as the name and matched by
// the pattern, and the file name it first shows.
inline constexpr char kDialogFilterName[] = "Access Db  (*.mdb)";
inline constexpr char kDialogFilterPattern[] = "*.mdb";
inline constexpr char kDialogInitialFileName[] = "*.mdb";

// The size of the close button's two pictures, in pixels.
inline constexpr int kClosePictureSize = 32;

// ---- The splash window frmSplash ----

inline constexpr int kSplashClientWidth = 6435;
inline constexpr int kSplashClientHeight = 3720;
inline constexpr int kTimer1IntervalMs = 400;
// The doubled ampersand of the design shows as one.
inline constexpr Control kSplashLabel3{"Label3", "Text & Memofields ", {1305, 1515, 3765, 570}};
inline constexpr Control kSplashLabel4{"Label4", "Blanket update. Zero lengths ", {390, 720, 5625, 570}};
// L2's caption is the credit line, "azledit VERSION".
inline constexpr Control kSplashL2{"L2", "", {2730, 2520, 3585, 225}};
inline constexpr Font kSplashTitleFont{"Comic Sans MS", 20.25, false, /*italic=*/true};
inline constexpr Font kSplashCreditFont{"Comic Sans MS", 8.25, false, /*italic=*/true};
// How far L2 drifts down and to the left on each growing tick.
inline constexpr int kCreditDriftTwips = 8;

}  // namespace azl::design

#endif  // AZLEDIT_WINDOWS_DESIGN_DESIGN_H_
