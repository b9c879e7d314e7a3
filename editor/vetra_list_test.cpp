// The table list: which names it holds, list clicks and the "ALL" toggle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/testing/memory_engine.h"
#include "editor/testing/test_window.h"

namespace azl::testing {
namespace {

constexpr char kPath[] = "/data/list.mdb";
constexpr char kOtherPath[] = "/data/other.mdb";

MemoryTable Table(std::string name) { return {std::move(name), {Text("Name", kTrue)}}; }

class ListTest : public ::testing::Test {
 protected:
  ListTest() {
    engine_.AddFile(kPath, {Table("A"), Table("B"), Table("C")});
    engine_.AddFile(kOtherPath, {Table("X"), Table("Y")});
  }

  // Puts the window in a state a list event must change or keep.
  void DirtyOptions() {
    w_.ALZfram.SetVisible(true);
    w_.ZLF2.Click();  // text and memo
    w_.ALZ.Click();   // disallow
    w_.Rtb1.SetText("[T] Name\tTrue\n");
    w_.vetra.ListText = "[T] Name\tTrue\n";
  }

  MemoryEngine engine_;
  TestWindow w_{engine_};
};

TEST_F(ListTest, SystemTablesAreLeftOutByCaseSensitivePrefix) {
  engine_.AddFile("/data/sys.mdb", {Table("MSysObjects"), Table("MSysX"), Table("msysLower"),
                                    Table("MSYSUpper"), Table("MSy"), Table("MS"), Table("abc"),
                                    Table("Customers"), Table("MSys")});
  w_.OpenFile("/data/sys.mdb");
  EXPECT_EQ(w_.Lbx.items(),
            (std::vector<std::string>{"msysLower", "MSYSUpper", "MSy", "MS", "abc", "Customers"}));
}

TEST_F(ListTest, ClickSelectingATableShowsShowFieldsAndResetsOptions) {
  w_.OpenFile(kPath);
  DirtyOptions();
  w_.Lbx.Click("B");

  EXPECT_TRUE(w_.ShoBtn.IsVisible());
  EXPECT_EQ(w_.Rtb1.Text(), "");
  EXPECT_EQ(w_.vetra.ListText, "");
  EXPECT_FALSE(w_.ALZfram.IsVisible());
  EXPECT_EQ(w_.ZLF2.Value(), kUnchecked);
  EXPECT_EQ(w_.ALZ.Value(), kChecked);
  EXPECT_EQ(w_.vetra.UpdMode, kModeText);
}

TEST_F(ListTest, ClickLeavingNoTableSelectedHidesShowFields) {
  w_.OpenFile(kPath);
  w_.Lbx.Click("A");
  w_.Lbx.CtrlClick("C");
  ASSERT_TRUE(w_.ShoBtn.IsVisible());
  w_.Lbx.CtrlClick("A");
  EXPECT_TRUE(w_.ShoBtn.IsVisible());
  w_.Lbx.CtrlClick("C");
  EXPECT_FALSE(w_.ShoBtn.IsVisible());
}

TEST_F(ListTest, SelectionChangesWhileListBusyLeaveStateAlone) {
  w_.OpenFile(kPath);
  w_.Lbx.Click("A");
  DirtyOptions();
  w_.ShoBtn.SetVisible(false);
  const ModeCode mode = w_.vetra.UpdMode;
  {
    // The changes arrive inside a handler that holds the list busy, as a
    // run's reselection does.
    Vetra::HandlerScope outer(w_.vetra);
    w_.vetra.ListBusy = kTrue;

    for (int i = 0; i < 3; ++i) {
      w_.Lbx.SetSelected(i, true);
      w_.Lbx.SetSelected(i, false);
    }
    w_.Lbx.Click("C");

    EXPECT_EQ(w_.Lbx.SelectedItems(), std::vector<std::string>{"C"});
    EXPECT_EQ(w_.Rtb1.Text(), "[T] Name\tTrue\n");
    EXPECT_EQ(w_.vetra.ListText, "[T] Name\tTrue\n");
    EXPECT_TRUE(w_.ALZfram.IsVisible());
    EXPECT_EQ(w_.ZLF2.Value(), kChecked);
    EXPECT_EQ(w_.ALZ.Value(), kUnchecked);
    EXPECT_EQ(w_.vetra.UpdMode, mode);
    EXPECT_FALSE(w_.ShoBtn.IsVisible());
    EXPECT_EQ(w_.vetra.ListBusy, kTrue);
    w_.vetra.ListBusy = kFalse;  // as the outer handler ends
  }
}

TEST_F(ListTest, AllTogglesSelectionRegardlessOfHandSelection) {
  w_.OpenFile(kPath);
  DirtyOptions();
  w_.PressAll();  // on: everything selected, options untouched
  EXPECT_EQ(w_.Lbx.SelectedItems(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(w_.ShoBtn.IsVisible());
  EXPECT_EQ(w_.Rtb1.Text(), "");
  EXPECT_TRUE(w_.ALZfram.IsVisible());
  EXPECT_EQ(w_.ZLF2.Value(), kChecked);
  EXPECT_EQ(w_.ALZ.Value(), kUnchecked);
  EXPECT_EQ(w_.vetra.ListBusy, kFalse);

  w_.Lbx.Click("B");  // by hand in between
  DirtyOptions();
  w_.PressAll();  // off: cleared, options reset, "SHOW FIELDS" hidden
  EXPECT_TRUE(w_.Lbx.SelectedItems().empty());
  EXPECT_FALSE(w_.ShoBtn.IsVisible());
  EXPECT_EQ(w_.Rtb1.Text(), "");
  EXPECT_FALSE(w_.ALZfram.IsVisible());
  EXPECT_EQ(w_.ZLF2.Value(), kUnchecked);
  EXPECT_EQ(w_.ALZ.Value(), kChecked);
}

TEST_F(ListTest, AllOnEmptyListStillTogglesShowFields) {
  engine_.AddFile("/data/empty.mdb", {});
  w_.OpenFile("/data/empty.mdb");
  w_.PressAll();
  EXPECT_TRUE(w_.ShoBtn.IsVisible());
  w_.PressShow();
  EXPECT_EQ(w_.Rtb1.Text(), "");
  w_.PressAll();
  EXPECT_FALSE(w_.ShoBtn.IsVisible());
}

TEST_F(ListTest, AllContinuesItsToggleAcrossOpens) {
  w_.OpenFile(kPath);
  w_.PressAll();  // on
  w_.OpenFile(kOtherPath);
  w_.PressAll();  // the toggle goes off first, though nothing is selected
  EXPECT_TRUE(w_.Lbx.SelectedItems().empty());
  EXPECT_FALSE(w_.ShoBtn.IsVisible());
  w_.PressAll();
  EXPECT_EQ(w_.Lbx.SelectedItems(), (std::vector<std::string>{"X", "Y"}));
  EXPECT_TRUE(w_.ShoBtn.IsVisible());
}

TEST_F(ListTest, ListingPanelStaysVisibleWithEmptyListingAfterSelectionChange) {
  w_.OpenFile(kPath);
  w_.Lbx.Click("A");
  w_.PressShow();
  ASSERT_EQ(w_.Rtb1.Text(), "[T] Name\tTrue\n");
  w_.Lbx.CtrlClick("B");
  EXPECT_TRUE(w_.Fram1.IsVisible());
  EXPECT_EQ(w_.Rtb1.Text(), "");
}

}  // namespace
}  // namespace azl::testing
