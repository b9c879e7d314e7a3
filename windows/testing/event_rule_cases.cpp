#include "windows/testing/event_rule_cases.h"

#include <gtest/gtest.h>

namespace azl::testing {
namespace {

void ProgramChangeOfTextBoxRunsItsHandlerNested(WindowDriver& window) {
  // Clearing the only checked kind box makes its handler check the other:
  // done by the time SetValue returns.
  window.Controls().ZLF1.SetValue(azl::kUnchecked);
  EXPECT_TRUE(window.IsChecked("ZLF(2)"));
  EXPECT_EQ(window.Logic().UpdMode, azl::kModeMemo);
}

void UserClickOnBoxRunsItsHandler(WindowDriver& window) {
  window.Controls().ALZfram.SetVisible(true);  // where the user can reach the boxes
  window.UserClick("ZLF(2)");
  EXPECT_TRUE(window.IsChecked("ZLF(2)"));
  EXPECT_EQ(window.Logic().UpdMode, azl::kModeTextAndMemo);
  window.UserClick("ALZ");
  EXPECT_FALSE(window.IsChecked("ALZ"));
  EXPECT_EQ(window.CaptionOf("ALZ"), "        NO");
}

void ProgramSelectionChangeRunsListHandlerNested(WindowDriver& window) {
  azl::ListBox& lbx = window.Controls().Lbx;
  lbx.AddItem("Customers");
  lbx.AddItem("Orders");
  window.Controls().Rtb1.SetText("[T] Name\tTrue\n");
  EXPECT_FALSE(window.IsShown("ShoBtn")) << "adding items runs nothing";

  lbx.SetSelected(1, true);
  EXPECT_TRUE(window.IsShown("ShoBtn"));
  EXPECT_EQ(window.ListingText(), "");
  EXPECT_EQ(lbx.CurrentText(), "Orders");
  EXPECT_TRUE(lbx.Selected(1));
  EXPECT_FALSE(lbx.Selected(0));
}

void UserCtrlClickAddsToTheSelection(WindowDriver& window) {
  azl::ListBox& lbx = window.Controls().Lbx;
  for (const char* name : {"A", "B", "C"}) lbx.AddItem(name);
  window.UserClickListItem(0, /*withCtrl=*/false);
  window.UserClickListItem(2, /*withCtrl=*/true);
  EXPECT_TRUE(lbx.Selected(0));
  EXPECT_FALSE(lbx.Selected(1));
  EXPECT_TRUE(lbx.Selected(2));
  EXPECT_TRUE(window.IsShown("ShoBtn"));
}

void EngineErrorInAHandlerIsReportedAndTheWindowStaysUsable(WindowDriver& window) {
  // A table selected but no database open: the run's first lookup fails.
  window.Controls().Lbx.AddItem("Gone");
  window.Controls().Lbx.SetSelected(0, true);
  window.UserClick("ShoBtn");
  ASSERT_EQ(window.Messages().size(), 1u);
  EXPECT_EQ(window.Logic().ListBusy, azl::kFalse);
  EXPECT_TRUE(window.WindowIsOpen());
  // Usable: the next event runs its handler as before.
  window.Controls().ZLF1.SetValue(azl::kUnchecked);
  EXPECT_EQ(window.Logic().UpdMode, azl::kModeMemo);
}

}  // namespace

const std::vector<EventRuleCase>& EventRuleCases() {
  static const std::vector<EventRuleCase> kCases = {
      {"ProgramChangeOfTextBoxRunsItsHandlerNested", ProgramChangeOfTextBoxRunsItsHandlerNested},
      {"UserClickOnBoxRunsItsHandler", UserClickOnBoxRunsItsHandler},
      {"ProgramSelectionChangeRunsListHandlerNested", ProgramSelectionChangeRunsListHandlerNested},
      {"UserCtrlClickAddsToTheSelection", UserCtrlClickAddsToTheSelection},
      {"EngineErrorInAHandlerIsReportedAndTheWindowStaysUsable",
       EngineErrorInAHandlerIsReportedAndTheWindowStaysUsable},
  };
  return kCases;
}

}  // namespace azl::testing
