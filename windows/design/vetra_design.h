// The main window Vetra as drawn: its controls, containers first, each
// with its caption, place, font, colour, settings, starting state and place
// in the focus order; its menu; and the listing view's one tab stop. A
// front-end builds the window by going down kVetraControls once, making each
// control in its container; the events and their handlers are the editor's
// table (editor/vetra_events.h).
#ifndef AZLEDIT_WINDOWS_DESIGN_VETRA_DESIGN_H_
#define AZLEDIT_WINDOWS_DESIGN_VETRA_DESIGN_H_

#include <string_view>
#include <vector>

#include "windows/design/design.h"

namespace azl::design {

// The window's own name: files given to the window are its event.
inline constexpr char kVetraName[] = "Vetra";

inline constexpr int kVetraLeft = 1665;
inline constexpr int kVetraTop = 1185;
inline constexpr int kVetraClientWidth = 7395;
inline constexpr int kVetraClientHeight = 7380;

inline constexpr Font kLblDBnamFont{"Arial", 11.25, /*bold=*/true};
inline constexpr Font kLabel4Font{"Arial", 12};
inline constexpr Font kShoBtnFont{"Small Fonts", 6.75};
inline constexpr Font kLabel5Font{"MS Sans Serif", 7};
inline constexpr Font kListingHeadingFont{"Arial", 11.25};  // Label1, Label2
inline constexpr Font kRtb1Font{"Courier New", 9.75};
inline constexpr Font kLabel3Font{"Arial", 8.25};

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
//   - Label1 and Label2, the listing's headings: Arial 11.25 (drawn 12), and
//     not auto-sized, so that " Allow Zero Length " fits its label on one
//     line: their captions never change, and a wrapped word would drop under
//     the listing.
//   - Label5, the hint under "ALL": 7 points (drawn in the dialog font, 8),
//     so that its words fit its two lines.
//   - The panels take no focus of their own (drawn first and second in the
//     focus order, and Fram3 fifth): they hold nothing to type into, so the
//     order runs over their controls.
inline constexpr ControlDesign kVetraControls[] = {
    // name, kind, container, caption, place, font, back colour, settings,
    // visible, value, tab position, purpose
    {"Frame1", Kind::kLine, "", "", {0, 0, kVetraClientWidth, 45}, nullptr, kNoColour, 0,
     true, -1, -1, "Separator"},
    {"lblDBnam", Kind::kLabel, "", "Db name", {315, 90, 6855, 270}, &kLblDBnamFont,
     kPaleYellow, kAutoSize | kWordWrap, true, -1, -1, nullptr},
    {"Fram2", Kind::kPanel, "", "", {150, 585, 2160, 2415}, nullptr, kNoColour, 0, true, -1,
     -1, "Tables"},
    {"Label4", Kind::kLabel, "Fram2", " TABLE NAMES ", {0, 0, 2160, 330}, &kLabel4Font,
     kPaleYellow, kBorder | kCentred, true, -1, -1, nullptr},
    {"Lbx", Kind::kListBox, "Fram2", "", {0, 405, 2160, 4155}, nullptr, kPaleYellow, 0, true,
     -1, 1, "Table names"},
    {"Fram3", Kind::kPanel, "", "", {150, 3045, 2160, 870}, nullptr, kNoColour, 0, false, -1,
     -1, "Table selection"},
    {"AllBtn", Kind::kButton, "Fram3", "ALL", {0, 75, 870, 300}, nullptr, kNoColour, 0, true,
     -1, 7, nullptr},
    {"ShoBtn", Kind::kButton, "Fram3", "SHOW FIELDS", {1110, 75, 1050, 300}, &kShoBtnFont,
     kPaleOrange, 0, false, -1, 8, nullptr},
    {"Label5", Kind::kLabel, "Fram3", " Multiple Select. Use mouse  with SHIFT or CTRL keys",
     {15, 480, 1995, 390}, &kLabel5Font, kPaleGreen, kWordWrap, true, -1, -1, nullptr},
    {"ALZfram", Kind::kFrame, "", "ALLOW ZERO LENGTH'S", {150, 4050, 2160, 2370}, nullptr,
     kNoColour, 0, false, -1, -1, nullptr},
    {"ALZ", Kind::kCheckBox, "ALZfram", "        YES", {180, 240, 1590, 300}, nullptr,
     kNoColour, 0, true, 1, 6, nullptr},
    {"Frame3", Kind::kLine, "ALZfram", "", {30, 570, 2100, 45}, nullptr, kNoColour, 0, true,
     -1, -1, "Separator"},
    {"ZLF(1)", Kind::kCheckBox, "ALZfram", "TEXT FIELDS", {180, 885, 1590, 300}, nullptr,
     kNoColour, 0, true, 1, 2, nullptr},
    {"ZLF(2)", Kind::kCheckBox, "ALZfram", "MEMO FIELDS", {180, 1290, 1590, 435}, nullptr,
     kNoColour, 0, true, 0, 3, nullptr},
    {"GoBtn(1)", Kind::kButton, "ALZfram", "UpDate", {105, 1815, 780, 405}, nullptr,
     kNoColour, 0, true, -1, 4, nullptr},
    {"CanclBtn", Kind::kButton, "ALZfram", "Cancel", {1275, 1815, 780, 405}, nullptr,
     kNoColour, 0, true, -1, 5, nullptr},
    {"Fram1", Kind::kPanel, "", "", {2385, 570, 4815, 6675}, nullptr, kNoColour, 0, false, -1,
     -1, "Fields"},
    {"Label1", Kind::kLabel, "Fram1", " Field Name ", {15, 0, 1395, 330},
     &kListingHeadingFont, kPaleYellow, kBorder, true, -1, -1, nullptr},
    {"Label2", Kind::kLabel, "Fram1", " Allow Zero Length ", {2715, 0, 2040, 330},
     &kListingHeadingFont, kPaleYellow, kBorder, true, -1, -1, nullptr},
    {"Rtb1", Kind::kListing, "Fram1", "", {30, 375, 4785, 5895}, &kRtb1Font, kPaleYellow, 0,
     true, -1, 0, "Fields and whether they allow zero length"},
    {"Label3", Kind::kLabel, "Fram1", " [T] = TEXT   [ M] = MEMO ", {45, 6300, 1905, 270},
     &kLabel3Font, kPaleYellow, kBorder | kAutoSize, true, -1, -1, nullptr},
    {"OptSing", Kind::kCheckBox, "Fram1", "Set Individually", {3195, 6300, 1605, 270},
     nullptr, kAppWorkspace, 0, true, 0, 10, nullptr},
    {"ClosBtn", Kind::kPictureButton, "", "", {165, 6675, 525, 465}, nullptr, kNoColour, 0,
     true, -1, 9, "Close"},
    {"ClosLbl", Kind::kLabel, "", "CLOSE", {795, 6810, 525, 195}, nullptr, kNoColour,
     kAutoSize, true, -1, -1, nullptr},
};

// A control of kVetraControls by name. REQUIRES: there is one.
const ControlDesign& VetraControl(std::string_view name);
// The controls that take the focus, in the focus order.
std::vector<const ControlDesign*> VetraFocusOrder();

// The menu bar: one menu, and its items in order; an item captioned "-" is
// a separator line.
struct MenuItemDesign {
  const char* name;
  const char* caption;
};
inline constexpr MenuItemDesign kDbm{"Dbm(0)", "DataBase"};
inline constexpr MenuItemDesign kDbmItems[] = {
    {"OpenDb", "OPEN "},
    {"Dash2", "-"},
    {"ExitPrg", "Exit Program"},
};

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

}  // namespace azl::design

#endif  // AZLEDIT_WINDOWS_DESIGN_VETRA_DESIGN_H_
