// The event rules, as cases that every front-end's main window must pass
// with its real controls (windows/qt/event_rules_test.cpp,
// windows/win32/event_rules_test.cpp):
//   - a program change of a box value or of a list item's selected flag runs
//     its handler at once, nested, before the change returns;
//   - a user's click on a box, a button or a list item runs its handler;
//   - an engine error in a handler is reported, never thrown through the
//     toolkit's event dispatch, and the window stays usable.
// A front-end supplies a WindowDriver over a freshly built, shown main
// window with a real engine and no database open, whose message boxes are
// caught rather than shown.
#ifndef AZLEDIT_WINDOWS_TESTING_EVENT_RULE_CASES_H_
#define AZLEDIT_WINDOWS_TESTING_EVENT_RULE_CASES_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "editor/vetra.h"

namespace azl::testing {

// What a control shows on the screen: its pixels, row by row, as the
// toolkit reads them back (whatever lies over the control included).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  friend bool operator==(const Picture&, const Picture&) = default;
};

// Keys as the user presses them.
enum class Key { kTab, kShiftTab, kEnter, kSpace };

// Controls are named by their control names ("ZLF(2)", "ShoBtn", "Lbx").
class WindowDriver {
 public:
  virtual ~WindowDriver() = default;
  virtual azl::Vetra& Logic() = 0;
  virtual azl::VetraControls Controls() = 0;
  // What a user does, as the toolkit delivers it (mouse events or the
  // control's own click), not through the editor's interfaces.
  virtual void UserClick(const std::string& control) = 0;
  virtual void UserClickListItem(int index, bool withCtrl) = 0;
  // A click, or a double-click, with the left button on the name of line
  // `line` (from 0) of the listing.
  virtual void UserClickListingLine(int line, bool twice) = 0;
  // A key pressed and released on the control that has the focus, as the
  // toolkit delivers keys to the window (the dialog keys included).
  virtual void UserPressKey(Key key) = 0;
  // "OPEN ", the dialog answered with `path`.
  virtual void UserOpens(const std::string& path) = 0;
  // Gives a control the focus, as the program would.
  virtual void Focus(const std::string& control) = 0;
  // What the user sees.
  virtual bool IsShown(const std::string& control) = 0;  // not hidden itself
  virtual bool IsChecked(const std::string& control) = 0;
  virtual std::string CaptionOf(const std::string& control) = 0;
  virtual std::string ListingText() = 0;
  virtual std::string FocusedControl() = 0;  // "" when no control has it
  virtual Picture PictureOf(const std::string& control) = 0;
  virtual std::vector<std::string> Messages() = 0;  // message boxes shown so far
  virtual bool WindowIsOpen() = 0;
};

struct EventRuleCase {
  const char* name;
  void (*run)(WindowDriver& window);
};

const std::vector<EventRuleCase>& EventRuleCases();

inline std::ostream& operator<<(std::ostream& out, const EventRuleCase& c) {
  return out << c.name;
}

}  // namespace azl::testing

#endif  // AZLEDIT_WINDOWS_TESTING_EVENT_RULE_CASES_H_
