// The tables both front-ends build from: each event of the editor's table
// is raised by a control of the main window's design that can raise it, and
// the splash's timer follows its schedule tick by tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "editor/vetra_events.h"
#include "windows/design/splash_design.h"
#include "windows/design/vetra_design.h"

namespace {

namespace d = azl::design;

// A kFilesGiven binding must name the window itself, a menu binding must be a click, and any other
// binding needs a control in kVetraControls whose kind can raise its event.
TEST(VetraDesign, EveryBoundEventHasAControlThatRaisesIt) {
  for (const azl::EventBinding& binding : azl::VetraEvents()) {
    SCOPED_TRACE(binding.control);
    if (binding.event == azl::ControlEvent::kFilesGiven) {
      EXPECT_STREQ(binding.control, d::kVetraName);
      continue;
    }
    // Separator items are excluded, so a binding named after one falls through to the control
    // lookup and fails there.
    const bool menuItem = std::any_of(std::begin(d::kDbmItems), std::end(d::kDbmItems),
                                      [&](const d::MenuItemDesign& item) {
                                        return std::string_view(item.name) == binding.control &&
                                               std::string_view(item.caption) != "-";
                                      });
    if (menuItem) {
      EXPECT_EQ(binding.event, azl::ControlEvent::kClick);
      continue;
    }
    const auto* design = std::find_if(std::begin(d::kVetraControls), std::end(d::kVetraControls),
                                      [&](const d::ControlDesign& c) {
                                        return std::string_view(c.name) == binding.control;
                                      });
    ASSERT_NE(design, std::end(d::kVetraControls)) << "no such control";
    // Only the listing may raise mouse-up; other events need a button, picture button, check box
    // or list box.
    if (binding.event == azl::ControlEvent::kMouseUp) {
      EXPECT_EQ(design->kind, d::Kind::kListing);
    } else {
      EXPECT_TRUE(design->kind == d::Kind::kButton || design->kind == d::Kind::kPictureButton ||
                  design->kind == d::Kind::kCheckBox || design->kind == d::Kind::kListBox);
    }
  }
}

// Follows a front-end going down the table once: each container must be an earlier row and a panel
// or frame, or the child would have nowhere to be made.
TEST(VetraDesign, EveryControlSitsInAContainerMadeBeforeIt) {
  std::vector<std::string_view> made;
  for (const d::ControlDesign& control : d::kVetraControls) {
    SCOPED_TRACE(control.name);
    const std::string_view container = control.container;
    if (!container.empty()) {
      EXPECT_NE(std::find(made.begin(), made.end(), container), made.end());
      const d::Kind kind = d::VetraControl(container).kind;
      EXPECT_TRUE(kind == d::Kind::kPanel || kind == d::Kind::kFrame);
    }
    // Every row is recorded, containers or not, so any earlier row counts as made.
    made.push_back(control.name);
  }
}

// Start sets Cnt to 7; ticks 1 to 7 take the credit to 8 through 14 points, ticks 8 to 12 (Cnt 15
// to 19) do nothing, and tick 13 reaches 20.
TEST(SplashSchedule, SevenTicksGrowTheCreditLineAndTheThirteenthHandsOver) {
  d::SplashSchedule schedule;
  schedule.Start();
  const int right = schedule.creditRight();
  const int top = schedule.creditTop();
  for (int tick = 1; tick <= 7; ++tick) {
    SCOPED_TRACE(tick);
    EXPECT_EQ(schedule.Tick(), d::SplashSchedule::Step::kGrowCredit);
    EXPECT_EQ(schedule.creditPoints(), 7 + tick);
  }
  // Seven ticks of 8 twips each give 56.
  EXPECT_EQ(schedule.creditRight(), right - 56);  // 8 twips a tick, down and left
  EXPECT_EQ(schedule.creditTop(), top + 56);
  for (int tick = 8; tick <= 12; ++tick) {
    SCOPED_TRACE(tick);
    EXPECT_EQ(schedule.Tick(), d::SplashSchedule::Step::kNothing);
  }
  EXPECT_EQ(schedule.Tick(), d::SplashSchedule::Step::kShowMain);
  // The handover tick does not move the credit line, so it stays where the seventh tick left it.
  EXPECT_EQ(schedule.creditRight(), right - 56);
}

}  // namespace
