// Show, update and their field pass, over an in-memory database.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "dbengine/testing/memory_engine.h"
#include "editor/testing/test_window.h"

namespace azl::testing {
namespace {

constexpr char kPath[] = "/data/shop.mdb";

std::vector<MemoryTable> ShopTables() {
  return {
      {"Customers",
       {Other(kTypeLong, "ID"), Text("Name", kTrue), Text("City"), Memo("Notes"),
        Other(kTypeBoolean, "Active")}},
      {"Orders", {Text("Name"), Other(kTypeDouble, "Amount"), Memo("Remark", kTrue)}},
      {"NoText", {Other(kTypeLong, "N"), Other(kTypeDate, "D"), Other(kTypeLongBinary, "Blob")}},
  };
}

// Opens a file and selects tables by clicking them, as the user does.
void OpenAndSelect(TestWindow& w, const std::string& path,
                   std::initializer_list<const char*> tables) {
  w.OpenFile(path);
  bool first = true;
  for (const char* t : tables) {
    if (first) {
      w.Lbx.Click(t);
    } else {
      w.Lbx.CtrlClick(t);
    }
    first = false;
  }
}

class RunTest : public ::testing::Test {
 protected:
  RunTest() { engine_.AddFile(kPath, ShopTables()); }
  Truth Stored(const char* table, const char* field) {
    return engine_.StoredField(kPath, table, field).allow_zero_length;
  }

  MemoryEngine engine_;
  TestWindow w_{engine_};
};

TEST_F(RunTest, ShowListsTextAndMemoFieldsOfSelectedTablesInListOrder) {
  // Selected in the other order: the listing still follows the list.
  OpenAndSelect(w_, kPath, {"Orders", "Customers"});
  w_.PressShow();

  EXPECT_EQ(w_.Rtb1.Text(),
            "[T] Name\tTrue\n[T] City\tFalse\n[M] Notes\tFalse\n"
            "[T] Name\tFalse\n[M] Remark\tTrue\n");
  EXPECT_EQ(engine_.total_set_calls(kPath), 0);
  EXPECT_EQ(engine_.flushes(kPath), 0);
  EXPECT_EQ(w_.vetra.UpdMode, kModeShowOnly);
  EXPECT_TRUE(w_.Fram1.IsVisible());
  EXPECT_TRUE(w_.ALZfram.IsVisible());
  EXPECT_EQ(w_.vetra.ShowOnly, kFalse);
  EXPECT_EQ(w_.vetra.ListBusy, kFalse);
  EXPECT_EQ(w_.vetra.AlzWant, nullptr);  // a show run leaves it as the reset set it
  EXPECT_EQ(w_.Lbx.SelectedItems(), (std::vector<std::string>{"Customers", "Orders"}));
}

TEST_F(RunTest, TableWithoutTextOrMemoAddsNoLine) {
  OpenAndSelect(w_, kPath, {"NoText"});
  w_.PressShow();
  EXPECT_EQ(w_.Rtb1.Text(), "");
  EXPECT_TRUE(w_.Fram1.IsVisible());
}

TEST_F(RunTest, RunWithNoTableSelectedEmptiesListingAndWritesNothing) {
  w_.OpenFile(kPath);
  w_.Rtb1.SetText("stale");
  w_.PressUpdate();
  EXPECT_EQ(w_.Rtb1.Text(), "");
  EXPECT_TRUE(w_.Fram1.IsVisible());
  EXPECT_EQ(w_.vetra.UpdMode, kModeText);  // 0 after the open, normalised
  EXPECT_EQ(engine_.total_set_calls(kPath), 0);
}

struct ModeCase {
  const char* what;
  bool memo_click, text_click;  // clicks on the kind boxes, memo first
  ModeCode mode;
  bool text_written, memo_written;
};

TEST(RunModeTest, ModeDecidesWhichKindIsWritten) {
  constexpr ModeCase kCases[] = {
      {"text only (10)", false, false, kModeText, true, false},
      {"text and memo (1)", true, false, kModeTextAndMemo, true, true},
      {"memo only (12)", true, true, kModeMemo, false, true},
  };
  for (const ModeCase& c : kCases) {
    SCOPED_TRACE(c.what);
    MemoryEngine engine;
    engine.AddFile(kPath, {{"T", {Text("t"), Memo("m"), Other(kTypeLong, "n")}}});
    TestWindow w(engine);
    OpenAndSelect(w, kPath, {"T"});
    if (c.memo_click) w.ZLF2.Click();
    if (c.text_click) w.ZLF1.Click();
    w.PressUpdate();

    EXPECT_EQ(w.vetra.UpdMode, c.mode);
    const std::string t = c.text_written ? "True" : "False";
    const std::string m = c.memo_written ? "True" : "False";
    EXPECT_EQ(w.Rtb1.Text(), "[T] t\t" + t + "\n[M] m\t" + m + "\n");
    EXPECT_EQ(engine.StoredField(kPath, "T", "t").set_calls, c.text_written ? 1 : 0);
    EXPECT_EQ(engine.StoredField(kPath, "T", "m").set_calls, c.memo_written ? 1 : 0);
    EXPECT_EQ(engine.StoredField(kPath, "T", "n").set_calls, 0);
  }
}

struct ActedOnCase {
  CheckValue individually;
  Truth current;
  CheckValue allow;
  Truth after;
  int set_calls;  // SetAllowZeroLength calls, whether or not they change the file
};

TEST(RunActedOnTest, FieldIsPassedOverOnlyWhenFalseAndAllowBoxUnchecked) {
  // base = (Set Individually ? -1 : 0) OR current; acted on when
  // base XOR allow-box value != 0. The box value is 1, not -1, so a true
  // field is written with true again.
  constexpr ActedOnCase kCases[] = {
      {0, kFalse, 0, kFalse, 0}, {0, kFalse, 1, kTrue, 1},
      {0, kTrue, 0, kFalse, 1},  {0, kTrue, 1, kTrue, 1},
      {1, kFalse, 0, kFalse, 1}, {1, kFalse, 1, kTrue, 1},
      {1, kTrue, 0, kFalse, 1},  {1, kTrue, 1, kTrue, 1},
  };
  for (const ActedOnCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "individually " << c.individually << " current "
                                      << c.current << " allow " << c.allow);
    MemoryEngine engine;
    engine.AddFile(kPath, {{"T", {Text("t", c.current)}}});
    TestWindow w(engine);
    OpenAndSelect(w, kPath, {"T"});
    w.SetIndividually(c.individually == kChecked);
    if (c.allow == kUnchecked) w.ALZ.Click();
    w.PressUpdate();

    const MemoryField& f = engine.StoredField(kPath, "T", "t");
    EXPECT_EQ(f.allow_zero_length, c.after);
    EXPECT_EQ(f.set_calls, c.set_calls);
    EXPECT_EQ(w.Rtb1.Text(), std::string("[T] t\t") + (c.after ? "True" : "False") + "\n");
  }
}

TEST_F(RunTest, UpdateAfterShowTakesModeFromKindBoxes) {
  // The boxes were set to "MEMO FIELDS" only before the last show run; the
  // update must not fall back to text fields.
  OpenAndSelect(w_, kPath, {"Customers"});
  w_.PressShow();
  w_.ZLF2.Click();
  w_.ZLF1.Click();
  w_.PressShow();
  ASSERT_EQ(w_.vetra.UpdMode, kModeShowOnly);
  w_.PressUpdate();

  EXPECT_EQ(w_.vetra.UpdMode, kModeMemo);
  EXPECT_EQ(Stored("Customers", "Notes"), kTrue);
  EXPECT_EQ(Stored("Customers", "City"), kFalse);
  EXPECT_EQ(engine_.StoredField(kPath, "Customers", "Name").set_calls, 0);
}

TEST_F(RunTest, UpdateAfterShowAndResetWithDefaultBoxesSetsTextOnly) {
  OpenAndSelect(w_, kPath, {"Customers"});
  w_.PressShow();
  w_.PressCancel();
  w_.PressUpdate();
  EXPECT_EQ(w_.vetra.UpdMode, kModeText);
  EXPECT_EQ(w_.Rtb1.Text(), "[T] Name\tTrue\n[T] City\tTrue\n[M] Notes\tFalse\n");
}

TEST_F(RunTest, RunReselectingTablesDoesNotResetOptionsOrSelection) {
  // The run deselects and reselects each selected item; the nested list
  // clicks must not reset the options (that would drop the allow box and
  // the memo mode in the middle of the update).
  OpenAndSelect(w_, kPath, {"Customers", "Orders"});
  w_.PressShow();
  w_.ZLF2.Click();  // text and memo
  w_.ALZ.Click();   // disallow
  w_.PressUpdate();

  EXPECT_TRUE(w_.ALZfram.IsVisible());
  EXPECT_EQ(w_.ZLF2.Value(), kChecked);
  EXPECT_EQ(w_.ALZ.Value(), kUnchecked);
  EXPECT_EQ(w_.vetra.UpdMode, kModeTextAndMemo);
  EXPECT_EQ(w_.vetra.AlzWant, &w_.ALZ);
  EXPECT_EQ(w_.Rtb1.Text(),
            "[T] Name\tFalse\n[T] City\tFalse\n[M] Notes\tFalse\n"
            "[T] Name\tFalse\n[M] Remark\tFalse\n");
  EXPECT_EQ(w_.Lbx.SelectedItems(), (std::vector<std::string>{"Customers", "Orders"}));
  EXPECT_EQ(w_.Lbx.CurrentText(), "Orders");
}

// Every selected table's writes go to the engine as one bulk write, which
// shares its syncs; the listing then shows what it wrote.
TEST_F(RunTest, UpdateRunWritesOnceAndFlushesOnceAndShowRunNever) {
  OpenAndSelect(w_, kPath, {"Customers", "Orders"});
  w_.PressShow();
  EXPECT_EQ(engine_.flushes(kPath), 0);
  w_.ZLF2.Click();
  w_.PressUpdate();
  EXPECT_EQ(engine_.flushes(kPath), 1);
  EXPECT_EQ(engine_.file(kPath).bulk_writes, 1);
  EXPECT_EQ(w_.Rtb1.Text(),
            "[T] Name\tTrue\n[T] City\tTrue\n[M] Notes\tTrue\n"
            "[T] Name\tTrue\n[M] Remark\tTrue\n");
}

TEST_F(RunTest, EngineErrorDuringUpdateIsReportedAndWindowStaysUsable) {
  engine_.FailWrite(kPath, "Orders", "Name", ErrorNumber::kInvalidOperation);
  OpenAndSelect(w_, kPath, {"Customers", "Orders"});
  w_.Rtb1.SetText("before");
  w_.PressUpdate();

  ASSERT_EQ(w_.Msg.texts().size(), 1u);
  EXPECT_EQ(w_.Msg.texts()[0], "Error 3219\n\nCannot change the design of 'Name'.");
  EXPECT_EQ(w_.vetra.ListBusy, kFalse);
  EXPECT_EQ(w_.vetra.ShowOnly, kFalse);
  EXPECT_EQ(w_.Rtb1.Text(), "");                     // the run's cleared listing stays
  EXPECT_EQ(Stored("Customers", "City"), kTrue);     // written before the failure
  EXPECT_EQ(engine_.flushes(kPath), 1);              // and made durable
  EXPECT_EQ(w_.Host.unloads(), 0);

  // The window goes on: list clicks react again, and a show run works.
  w_.Lbx.Click("Orders");
  EXPECT_TRUE(w_.ShoBtn.IsVisible());
  w_.PressShow();
  EXPECT_EQ(w_.Rtb1.Text(), "[T] Name\tFalse\n[M] Remark\tTrue\n");
}

// A table gone from the file since the list was filled stops the run
// there; the tables before it are written all the same.
TEST_F(RunTest, TableThatCannotBeReadStopsUpdateAfterEarlierTablesAreWritten) {
  OpenAndSelect(w_, kPath, {"Customers", "Orders"});
  auto& tables = engine_.file(kPath).tables;
  std::erase_if(tables, [](const MemoryTable& t) { return t.name == "Orders"; });
  w_.ZLF2.Click();  // text and memo
  w_.PressUpdate();

  ASSERT_EQ(w_.Msg.texts().size(), 1u);
  EXPECT_EQ(w_.Msg.texts()[0].rfind("Error 3265\n\n", 0), 0u);  // the read, not a write
  EXPECT_EQ(Stored("Customers", "City"), kTrue);
  EXPECT_EQ(Stored("Customers", "Notes"), kTrue);
  EXPECT_EQ(engine_.flushes(kPath), 1);
  EXPECT_EQ(w_.Rtb1.Text(), "");
}

TEST_F(RunTest, EngineErrorDuringShowClearsShowRequest) {
  OpenAndSelect(w_, kPath, {"Customers"});
  w_.vetra.Db->Close();  // the database went away behind the window
  w_.PressShow();

  ASSERT_EQ(w_.Msg.texts().size(), 1u);
  EXPECT_EQ(w_.Msg.texts()[0].rfind("Error 3420\n\n", 0), 0u);
  EXPECT_EQ(w_.vetra.ShowOnly, kFalse);
  EXPECT_EQ(w_.vetra.ListBusy, kFalse);
  EXPECT_EQ(w_.Rtb1.Text(), "");
  EXPECT_FALSE(w_.ALZfram.IsVisible());  // the show command stopped with its run
}

}  // namespace
}  // namespace azl::testing
