// The windows under the keyboard and the mouse, as cases that every
// front-end's main window must pass with its real controls (run beside the
// event rules, with the same WindowDriver):
//   - a double-click on a listing line is two picks of that line;
//   - Tab and Shift+Tab go round the controls in the design's focus order,
//     the listing included;
//   - Enter and Space press every button that has the focus;
//   - a long path wraps its label, which stays behind the panels;
//   - every control that takes the focus shows that it has it.
#ifndef AZLEDIT_WINDOWS_TESTING_USER_INPUT_CASES_H_
#define AZLEDIT_WINDOWS_TESTING_USER_INPUT_CASES_H_

#include <vector>

#include "windows/testing/event_rule_cases.h"

namespace azl::testing {

const std::vector<EventRuleCase>& UserInputCases();

}  // namespace azl::testing

#endif  // AZLEDIT_WINDOWS_TESTING_USER_INPUT_CASES_H_
