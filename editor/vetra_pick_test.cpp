// Picking one field by a mouse release over its listing line.
#include <gtest/gtest.h>

#include <string>

#include "dbengine/testing/memory_engine.h"
#include "editor/testing/test_window.h"

namespace azl::testing {
namespace {

constexpr char kPath[] = "/data/pick.mdb";
// The show run's listing of Customers, Orders and Stock; Stock's only field
// is a number that happens to be called Name.
constexpr char kShown[] =
    "[T] Name\tTrue\n"         // line 0, Customers
    "[T] First  Name\tFalse\n" // line 1
    "[M] Notes\tFalse\n"       // line 2
    "[T] Name\tFalse\n";       // line 3, Orders

class PickTest : public ::testing::Test {
 protected:
  // The exact listing pins which field each line number names. Stock's number field and Customers'
  // Code are left out because only text and memo fields are listed.
  PickTest() {
    engine_.AddFile(kPath, {
        {"Customers", {Text("Name", kTrue), Text("First  Name"), Memo("Notes"),
                       Other(kTypeLong, "Code")}},
        {"Orders", {Text("Name")}},
        {"Stock", {Other(kTypeLong, "Name")}},
    });
    w_.OpenFile(kPath);
    w_.PressAll();
    w_.PressShow();
    EXPECT_EQ(w_.Rtb1.Text(), kShown);
    w_.SetIndividually(true);
  }
  // This reads the engine's stored value, so the checks do not depend on the listing.
  Truth Stored(const char* table, const char* field) {
    return engine_.StoredField(kPath, table, field).allow_zero_length;
  }

  MemoryEngine engine_;
  TestWindow w_{engine_};
};

TEST_F(PickTest, ReleaseAnywhereOnLinePicksThatLinesField) {
  const struct {
    int column;
    int button;
  } kCases[] = {
      {0, 1}, {2, 1},    // in the kind mark
      {6, 1},            // in the name
      {10, 2}, {12, 4},  // in the value column, right and middle button
      {100, 1},          // past the end of the line
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "column " << c.column << " button " << c.button);
    MemoryEngine engine;
    engine.AddFile(kPath, {{"T", {Text("Name"), Memo("Notes")}}});
    TestWindow w(engine);
    w.OpenFile(kPath);
    w.Lbx.Click("T");
    w.PressShow();
    w.SetIndividually(true);
    w.Rtb1.ClickAt(1, c.column, c.button);

    EXPECT_EQ(w.vetra.PickName, "Notes");
    EXPECT_EQ(w.vetra.UpdMode, kModePick);
    EXPECT_EQ(w.Rtb1.Text(), "[T] Name\tFalse\n[M] Notes\tTrue\n");
    // Only the picked name is written, and the pick ends in a single flush.
    EXPECT_EQ(engine.StoredField(kPath, "T", "Name").set_calls, 0);
    EXPECT_EQ(engine.flushes(kPath), 1);
  }
}

// The span runs from the space after "[T]" to the tab. Trimming drops that leading space and keeps
// the double inner space.
TEST_F(PickTest, NameWithInnerSpacesIsPickedWhole) {
  w_.Rtb1.ClickAt(1, 8);
  EXPECT_EQ(w_.vetra.PickName, "First  Name");
  EXPECT_EQ(Stored("Customers", "First  Name"), kTrue);
}

TEST_F(PickTest, SameNameFlipsInEverySelectedTableButOnlyTextOrMemo) {
  w_.Rtb1.ClickAt(3, 5);
  EXPECT_EQ(w_.Rtb1.Text(),
            "[T] Name\tFalse\n[T] First  Name\tFalse\n[M] Notes\tFalse\n[T] Name\tTrue\n");
  EXPECT_EQ(Stored("Customers", "Name"), kFalse);
  EXPECT_EQ(Stored("Orders", "Name"), kTrue);
  EXPECT_EQ(engine_.StoredField(kPath, "Stock", "Name").set_calls, 0);
}

// The caret sits after the last line feed, so nothing is selected and the name is empty.
// GoBtn_Click still runs and lists again.
TEST_F(PickTest, ReleaseBelowLastLineFlipsNothingButListsAgain) {
  w_.Rtb1.PlaceCaretAtEnd();
  w_.vetra.RTB1_MouseUp(1, 0, 0, 0);
  EXPECT_EQ(w_.vetra.PickName, "");
  EXPECT_EQ(w_.vetra.UpdMode, kModePick);
  EXPECT_EQ(engine_.total_set_calls(kPath), 0);
  EXPECT_EQ(w_.Rtb1.Text(), kShown);
}

// With OptSing unchecked the handler returns first, so the mode left by PressShow stays.
TEST_F(PickTest, WithoutSetIndividuallyReleaseChangesNothing) {
  w_.SetIndividually(false);
  w_.Rtb1.ClickAt(2, 5);
  EXPECT_EQ(w_.vetra.PickName, "");
  EXPECT_EQ(w_.vetra.UpdMode, kModeShowOnly);
  EXPECT_EQ(engine_.total_set_calls(kPath), 0);
  EXPECT_EQ(engine_.flushes(kPath), 0);
  EXPECT_EQ(w_.Rtb1.Text(), kShown);
}

// Each pick flips the stored value, so two releases make two writes and end where they began.
TEST_F(PickTest, EachReleaseFlipsAgainSoADoubleClickRestores) {
  w_.Rtb1.ClickAt(2, 5);
  EXPECT_EQ(Stored("Customers", "Notes"), kTrue);
  w_.Rtb1.ClickAt(2, 5);
  EXPECT_EQ(Stored("Customers", "Notes"), kFalse);
  EXPECT_EQ(engine_.StoredField(kPath, "Customers", "Notes").set_calls, 2);
  EXPECT_EQ(w_.Rtb1.Text(), kShown);
}

TEST_F(PickTest, ReleaseInListingEmptiedBySelectionChangeListsNewSelection) {
  // Clearing Customers empties the listing. The release finds no name, and listing again shows
  // only Orders, since Stock has no text or memo field.
  w_.Lbx.CtrlClick("Customers");  // Orders and Stock stay selected
  ASSERT_EQ(w_.Rtb1.Text(), "");
  w_.Rtb1.ClickAt(0, 3);
  EXPECT_EQ(w_.vetra.PickName, "");
  EXPECT_EQ(engine_.total_set_calls(kPath), 0);
  EXPECT_EQ(w_.Rtb1.Text(), "[T] Name\tFalse\n");
}

TEST_F(PickTest, UpdateAfterPickTakesModeFromBoxesInsteadOfFlippingAgain) {
  w_.Rtb1.ClickAt(2, 5);  // Notes -> True
  w_.SetIndividually(false);
  // Update takes the text-fields mode from the boxes. Memo Notes is not touched and keeps the True
  // from the pick.
  w_.PressUpdate();
  EXPECT_EQ(w_.vetra.UpdMode, kModeText);
  EXPECT_EQ(Stored("Customers", "Notes"), kTrue);
  EXPECT_EQ(w_.Rtb1.Text(),
            "[T] Name\tTrue\n[T] First  Name\tTrue\n[M] Notes\tTrue\n[T] Name\tTrue\n");

  w_.PressShow();
  EXPECT_EQ(w_.vetra.UpdMode, kModeShowOnly);
}

}  // namespace
}  // namespace azl::testing
