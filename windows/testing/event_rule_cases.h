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

#include <ostream>
#include <string>
#include <vector>

#include "editor/vetra.h"

namespace azl::testing {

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
  // What the user sees.
  virtual bool IsShown(const std::string& control) = 0;  // not hidden itself
  virtual bool IsChecked(const std::string& control) = 0;
  virtual std::string CaptionOf(const std::string& control) = 0;
  virtual std::string ListingText() = 0;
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
