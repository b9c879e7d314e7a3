// The kind boxes, the allow box and the reset.
#include <gtest/gtest.h>

#include "dbengine/testing/memory_engine.h"
#include "editor/testing/test_window.h"

namespace azl::testing {
namespace {

// Each test gets a fresh in-memory engine and a window built over it; engine_ must stay declared
// before w_, because members are initialized in declaration order and w_ takes engine_ by
// reference.
class OptionsTest : public ::testing::Test {
 protected:
  MemoryEngine engine_;
  TestWindow w_{engine_};
};

struct BoxesCase {
  CheckValue text, memo;
  ModeCode mode;
};

// UpdMode starts at 90, which matches no row, so each expected mode can only come from
// ModeFromBoxes. Both-unchecked reads like memo only.
TEST_F(OptionsTest, ModeFromBoxesFollowsTheTable) {
  constexpr BoxesCase kCases[] = {
      {kChecked, kUnchecked, 10},
      {kUnchecked, kChecked, 12},
      {kChecked, kChecked, 1},
      {kUnchecked, kUnchecked, 12},  // never left so by a handler
  };
  for (const BoxesCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "text " << c.text << " memo " << c.memo);
    w_.ZLF1.Preset(c.text);
    w_.ZLF2.Preset(c.memo);
    w_.vetra.UpdMode = 90;
    w_.vetra.ModeFromBoxes();
    EXPECT_EQ(w_.vetra.UpdMode, c.mode);
  }
}

struct ClickCase {
  const char* what;
  CheckValue text_before, memo_before;
  int clicked;
  CheckValue text_after, memo_after;
  ModeCode mode;
};

// Click toggles the box and then runs ZLF_Click. In the first case, TEXT 1 and MEMO 0 with box 1
// clicked, TEXT drops to 0 and the sum is 0. That gives other = 3 - 1 = 2, set to kChecked - 0, so
// MEMO ends checked and the mode is 12.
TEST_F(OptionsTest, KindBoxClicksKeepOneCheckedAndSetTheMode) {
  constexpr ClickCase kCases[] = {
      {"clearing the only TEXT checks MEMO", 1, 0, 1, 0, 1, 12},
      {"clearing the only MEMO checks TEXT", 0, 1, 2, 1, 0, 10},
      {"adding MEMO to TEXT", 1, 0, 2, 1, 1, 1},
      {"then clearing TEXT", 1, 1, 1, 0, 1, 12},
      {"clearing MEMO of both", 1, 1, 2, 1, 0, 10},
      {"adding TEXT to MEMO", 0, 1, 1, 1, 1, 1},
  };
  for (const ClickCase& c : kCases) {
    SCOPED_TRACE(c.what);
    w_.ZLF1.Preset(c.text_before);
    w_.ZLF2.Preset(c.memo_before);
    // Starting at 0 shows that the mode comes from the boxes after the click, not from a value
    // left over from the last case.
    w_.vetra.UpdMode = 0;
    (c.clicked == 1 ? w_.ZLF1 : w_.ZLF2).Click();
    EXPECT_EQ(w_.ZLF1.Value(), c.text_after);
    EXPECT_EQ(w_.ZLF2.Value(), c.memo_after);
    EXPECT_EQ(w_.vetra.UpdMode, c.mode);
    // The guard must be lowered after every click, or the next click would return early.
    EXPECT_EQ(w_.vetra.OptBusy, kFalse);
  }
}

TEST_F(OptionsTest, NestedKindBoxClickWhileBusyDoesNothing) {
  // The re-check of the other box runs ZLF_Click nested; with OptBusy set a
  // call changes neither the boxes nor the mode.
  Vetra::HandlerScope outer(w_.vetra);  // the handler that set OptBusy
  w_.vetra.OptBusy = kTrue;
  w_.vetra.UpdMode = 90;
  // With OptBusy set, ZLF_Click returns before re-checking, so for the moment neither box is
  // checked.
  w_.ZLF1.Click();  // clears the only checked box
  EXPECT_EQ(w_.ZLF1.Value(), kUnchecked);
  EXPECT_EQ(w_.ZLF2.Value(), kUnchecked);
  EXPECT_EQ(w_.vetra.UpdMode, 90);
  EXPECT_EQ(w_.vetra.OptBusy, kTrue);
  // The outer handler then checks a box again and lowers its guard.
  w_.ZLF1.SetValue(kChecked);
  // SetValue runs the nested handler again, and it still returns early, so the mode stays 90.
  EXPECT_EQ(w_.vetra.UpdMode, 90);
  w_.vetra.OptBusy = kFalse;
}

// A fresh window's allow box starts checked, so the first click clears it and the caption follows
// the new value.
TEST_F(OptionsTest, AllowBoxCaptionFollowsItsValue) {
  w_.ALZ.Click();
  EXPECT_EQ(w_.ALZ.caption(), "        NO");
  w_.ALZ.Click();
  EXPECT_EQ(w_.ALZ.caption(), "        YES");
}

struct ResetCase {
  const char* what;
  CheckValue text, memo, allow;
  ModeCode mode_before, mode_after;
};

// Only boxes whose value changes run their handlers. For memo only, checking TEXT gives 1 and
// clearing MEMO gives 10. In the three default rows nothing changes, so the mode before is kept.
TEST_F(OptionsTest, ResetRestoresDefaultsAndSetsModeOnlyThroughChangedBoxes) {
  constexpr ResetCase kCases[] = {
      {"defaults keep a show run's 0", 1, 0, 1, 0, 0},
      {"defaults keep a pick's 90", 1, 0, 1, 90, 90},
      {"defaults keep 10", 1, 0, 0, 10, 10},
      {"memo only", 0, 1, 1, 12, 10},
      {"both", 1, 1, 0, 1, 10},
  };
  for (const ResetCase& c : kCases) {
    SCOPED_TRACE(c.what);
    w_.ZLF1.Preset(c.text);
    w_.ZLF2.Preset(c.memo);
    w_.ALZ.Preset(c.allow);
    w_.ALZ.SetCaption(c.allow ? "        YES" : "        NO");
    w_.ALZfram.SetVisible(true);
    // A non-null AlzWant shows that the reset clears it.
    w_.vetra.AlzWant = &w_.ALZ;
    w_.vetra.UpdMode = c.mode_before;

    w_.PressCancel();

    EXPECT_EQ(w_.ZLF1.Value(), kChecked);
    EXPECT_EQ(w_.ZLF2.Value(), kUnchecked);
    EXPECT_EQ(w_.ALZ.Value(), kChecked);
    EXPECT_EQ(w_.ALZ.caption(), "        YES");
    EXPECT_FALSE(w_.ALZfram.IsVisible());
    EXPECT_EQ(w_.vetra.AlzWant, nullptr);
    EXPECT_EQ(w_.vetra.UpdMode, c.mode_after);
  }
}

// All boxes already hold their defaults, so only the reset's own SetCaption restores the text.
TEST_F(OptionsTest, ResetRewritesTheCaptionEvenWhenNoBoxChanges) {
  w_.ALZ.SetCaption("something else");
  w_.PressCancel();
  EXPECT_EQ(w_.ALZ.caption(), "        YES");
}

}  // namespace
}  // namespace azl::testing
