// The option boxes and the reset: the kind boxes ZLF(1) "TEXT FIELDS" and
// ZLF(2) "MEMO FIELDS" choose the mode, the allow box ALZ the value an
// update writes.
//
// Invariant: after every handler at least one kind box is checked. It holds
// at window load, ZLF_Click re-checks the other box when a click clears the
// only checked one, and the reset checks "TEXT FIELDS".
#include <string>

#include "editor/vetra.h"

namespace azl {
namespace {
// The allow box's captions: eight spaces before each word.
constexpr const char* kAllowYes = "        YES";
constexpr const char* kAllowNo = "        NO";
}  // namespace

void Vetra::ZLF_Click(std::int16_t index) {
  // Setting the other box below runs this handler again, nested; that call
  // must not re-check or recompute while this one is half done.
  if (OptBusy != kFalse) return;
  HandlerScope scope(*this);
  OptBusy = kTrue;
  if (ZLF(1).Value() + ZLF(2).Value() == 0) {
    // The click has just cleared the only checked box: check the other.
    const auto other = static_cast<std::int16_t>(3 - index);
    ZLF(other).SetValue(static_cast<CheckValue>(kChecked - ZLF(index).Value()));
  }
  ModeFromBoxes();
  OptBusy = kFalse;
}

void Vetra::ALZ_Click() {
  HandlerScope scope(*this);
  c_.ALZ.SetCaption(c_.ALZ.Value() != kUnchecked ? kAllowYes : kAllowNo);
}

void Vetra::CanclBtn_Click() {
  HandlerScope scope(*this);
  // Each change below runs the box's handler nested: checking "TEXT FIELDS"
  // sets the mode to 10 (or 1 while "MEMO FIELDS" is still checked), and
  // clearing "MEMO FIELDS" then sets 10. A box already at its default runs
  // nothing, so the mode may keep 0 or 90 here; the next update turns those
  // into the boxes' mode.
  c_.ZLF1.SetValue(kChecked);
  c_.ZLF2.SetValue(kUnchecked);
  c_.ALZ.SetValue(kChecked);
  c_.ALZ.SetCaption(kAllowYes);
  c_.ALZfram.SetVisible(false);
  AlzWant = nullptr;
}

}  // namespace azl
