// The events of the main window's controls and the handler each one runs:
// one table, which every window layer binds (windows/qt/, windows/win32/,
// and the editor tests' window). A window layer knows only how an event of
// its toolkit reaches the table: which signal or notification of a control
// is its click, where a mouse button is released over the listing, and how
// files reach the window (a drop, the program's arguments).
//
// No other events are handled: not the window's unload, resize or paint,
// and not the listing's change; "Set Individually" (OptSing) has no handler,
// the logic only reads its value. The window's load is the window layer's
// own (the listing view's colour and tab stop).
#ifndef AZLEDIT_EDITOR_VETRA_EVENTS_H_
#define AZLEDIT_EDITOR_VETRA_EVENTS_H_

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/vetra.h"

namespace azl {

enum class ControlEvent {
  // A menu item chosen or a button pressed; for a check box, every change of
  // its value; for the list, every change of its selection.
  kClick,
  // A mouse button released over the listing view.
  kMouseUp,
  // Files given to the window: dropped on it, or named when the program
  // started (raised by the window itself, "Vetra").
  kFilesGiven,
};

// What an event carries. A mouse-up: button 1 left, 2 right, 4 middle;
// shift 1 Shift, 2 Ctrl, 4 Alt; the point in twips from the view's top left
// corner. Files given: the files. Other events carry nothing.
struct EventArgs {
  int button = 0;
  int shift = 0;
  int x = 0;
  int y = 0;
  std::vector<GivenFile> files;

  static EventArgs MouseUp(int button, int shift, int x, int y) {
    EventArgs args;
    args.button = button;
    args.shift = shift;
    args.x = x;
    args.y = y;
    return args;
  }
  static EventArgs Files(std::vector<GivenFile> given) {
    EventArgs args;
    args.files = std::move(given);
    return args;
  }
};

struct EventBinding {
  const char* control;  // the control or menu item's name, as in the design
  ControlEvent event;
  void (*handler)(Vetra& vetra, const EventArgs& args);
};

// Every binding of the main window, in the design's order of its controls.
std::span<const EventBinding> VetraEvents();

// The binding of control's event, or null when it has none.
const EventBinding* FindEventBinding(std::string_view control, ControlEvent event);

}  // namespace azl

#endif  // AZLEDIT_EDITOR_VETRA_EVENTS_H_
