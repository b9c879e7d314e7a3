// The windows as drawn: what a control of either window is (its kind, its
// container, caption, place, font, colour, settings, starting state and
// place in the focus order), shared by both front-ends (windows/qt/ and
// windows/win32/), which only turn each kind into their toolkit's control
// and twips, colours and faces into theirs. Nothing here depends on a
// toolkit. The main window's table is vetra_design.h, the splash window's
// splash_design.h.
//
// Places are (left, top) and sizes width x height in twips (1/1440 inch),
// relative to the control's container. Colours are &H00BBGGRR& values: blue
// in the high byte, red in the low one; &H80000000& plus an index names a
// colour of the system instead.
#ifndef AZLEDIT_WINDOWS_DESIGN_DESIGN_H_
#define AZLEDIT_WINDOWS_DESIGN_DESIGN_H_

#include <cstdint>
#include <string_view>

namespace azl::design {

struct Place {
  int left, top, width, height;
};

struct Font {
  const char* family;
  double points;
  bool bold = false;
  bool italic = false;
};

// What a control is, as far as a front-end must tell kinds apart to make
// one.
enum class Kind {
  kLine,           // a frame without caption, so thin that it shows as a line
  kLabel,
  kPanel,          // a borderless picture box that holds controls
  kFrame,          // a frame with a caption that holds controls
  kListBox,        // extended multiple selection, not sorted
  kButton,         // drawn in its back colour when it has one (graphical style)
  kPictureButton,  // graphical, with a picture, and a second one while pressed
  kCheckBox,
  kListing,        // the rich-text box that shows the listing
};

// Settings a label or a button may have beyond its kind.
enum Setting : unsigned {
  kBorder = 1u << 0,        // a single border
  kCentred = 1u << 1,       // the caption centred (else left-aligned)
  kRightAligned = 1u << 2,
  kAutoSize = 1u << 3,      // the size follows the caption
  kWordWrap = 1u << 4,      // with kAutoSize: the width stays, the height follows
};

// A back colour: a design colour (&H00BBGGRR&), a system colour
// (&H80000000& + the system's colour index), or none (the control's own).
using Colour = std::uint32_t;
inline constexpr Colour kNoColour = 0xFFFFFFFF;
inline constexpr Colour kPaleYellow = 0x00EFFFFF;  // red 255, green 255, blue 239
inline constexpr Colour kPaleGreen = 0x00EFFFEF;   // 239, 255, 239
inline constexpr Colour kPaleOrange = 0x00CFEFFF;  // 255, 239, 207
inline constexpr Colour kAppWorkspace = 0x8000000C;   // the application workspace
inline constexpr Colour kHighlightText = 0x8000000E;  // the text of a highlight

inline constexpr bool IsSystemColour(Colour colour) {
  return colour != kNoColour && (colour & 0x80000000u) != 0;
}
// The system's colour index of a system colour (12 application workspace,
// 14 highlight text, as Windows numbers them).
inline constexpr int SystemColourIndex(Colour colour) { return static_cast<int>(colour & 0xFF); }

// One control of a window, as drawn.
struct ControlDesign {
  // The control name: what a front-end names the widget, so that a widget
  // found while debugging leads back to its row.
  const char* name;
  Kind kind;
  const char* container;  // a control name, or "" for the window's client area
  const char* caption;    // "" for none
  Place place;
  const Font* font;       // null: the window's default font
  Colour back;
  unsigned settings;      // Setting bits
  bool visible;           // at first display (its container may still hide it)
  int value;              // a check box's value (0 or 1); -1 for other kinds
  int tabPosition;        // its place in the focus order from 0; -1: takes no focus
  // What the control is for, told to accessibility tools where there is no
  // caption to tell it (null where the caption does).
  const char* purpose;
};

// The caption of both windows.
inline constexpr char kWindowCaption[] = "Allow/Dissallow Zero length fields in Access Tables";
// The program's title: it captions the message boxes and the password prompt.
inline constexpr char kProgramTitle[] = "azledit";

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

}  // namespace azl::design

#endif  // AZLEDIT_WINDOWS_DESIGN_DESIGN_H_
