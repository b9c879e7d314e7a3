/*
 * Finds a main-window control's design by a linear search of kVetraControls, and lists the
 * controls that take the focus, sorted by tabPosition.
 */
#include "windows/design/vetra_design.h"

#include <algorithm>
#include <cassert>

namespace azl::design {

const ControlDesign& VetraControl(std::string_view name) {
  const auto found = std::find_if(std::begin(kVetraControls), std::end(kVetraControls),
                                  [name](const ControlDesign& c) { return name == c.name; });
  assert(found != std::end(kVetraControls));
  return *found;
}

std::vector<const ControlDesign*> VetraFocusOrder() {
  std::vector<const ControlDesign*> order;
  for (const ControlDesign& control : kVetraControls) {
    // Rows with -1 are left out, so the panels, frames, lines and labels of the table get no
    // focus.
    if (control.tabPosition >= 0) order.push_back(&control);
  }
  std::sort(order.begin(), order.end(), [](const ControlDesign* a, const ControlDesign* b) {
    return a->tabPosition < b->tabPosition;
  });
  return order;
}

}  // namespace azl::design
