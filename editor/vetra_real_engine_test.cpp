// The window over the real engine and real files: copies of the generated
// edge fixture (same-named fields in several tables, a field name with two
// inner spaces, user tables named MSysX and msysLower, a table without text
// or memo fields). Listings are checked exactly; files written are read back
// both by our engine and by mdbtools' mdb-prop, an independent reader.
//
// mdbtools is installed with the project's test dependencies; without it
// only its checks are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/engine.h"
#include "editor/testing/test_window.h"
#ifndef _WIN32
#include "tests/lock_holder_process.h"
#endif
#include "tests/mdbtools.h"
#include "tests/test_support.h"

namespace azl::testing {
namespace {

// The same tables in a Jet 4 file and in an ACE file.
class RealEngineTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    w_.OpenFile(copy_.str());
    ASSERT_TRUE(w_.Msg.texts().empty()) << w_.Msg.texts().front();
  }

  void Select(std::initializer_list<const char*> tables) {
    bool first = true;
    for (const char* t : tables) {
      first ? w_.Lbx.Click(t) : w_.Lbx.CtrlClick(t);
      first = false;
    }
  }

  // The listing a fresh window shows for these tables of the file now.
  std::string ShownAfterReopen(std::initializer_list<const char*> tables) {
    auto engine = NewJetEngine();
    TestWindow w(*engine);
    w.OpenFile(copy_.str());
    bool first = true;
    for (const char* t : tables) {
      first ? w.Lbx.Click(t) : w.Lbx.CtrlClick(t);
      first = false;
    }
    w.PressShow();
    return w.Rtb1.Text();
  }

  ScratchCopy copy_{DataFile(GetParam())};
  std::unique_ptr<DBEngine> engine_ = NewJetEngine();
  TestWindow w_{*engine_};
};

TEST_P(RealEngineTest, TableListLeavesOutOnlyTablesStartingWithMSys) {
  std::vector<std::string> expected = {"abc", "Customers", "Empty Table", "msysLower", "NoText",
                                       "Orders"};
  for (int i = 1; i <= 200; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "Gen%03d", i);
    expected.push_back(name);
  }
  std::vector<std::string> listed = w_.Lbx.items();
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(w_.Fram3.IsVisible());
  EXPECT_FALSE(w_.ShoBtn.IsVisible());
}

TEST_P(RealEngineTest, ShowListsSameNamedAndSpacedFieldsExactly) {
  Select({"Orders", "Customers"});
  w_.PressShow();
  EXPECT_EQ(w_.Rtb1.Text(),
            "[T] Name\tTrue\n"
            "[T] City\tFalse\n"
            "[M] Notes\tFalse\n"  // not stored: reads false
            "[T] First  Name\tFalse\n"
            "[T] Größe\tTrue\n"
            "[T] Name\tFalse\n"
            "[M] Remark\tTrue\n");
}

TEST_P(RealEngineTest, ShowOfSmallTablesListsOnlyTextAndMemo) {
  Select({"abc", "Empty Table", "msysLower", "NoText"});
  w_.PressShow();
  EXPECT_EQ(w_.Rtb1.Text(), "[T] T\tFalse\n[M] M\tFalse\n[T] Name\tTrue\n[T] T\tFalse\n");
}

TEST_P(RealEngineTest, ShowLeavesTheFileUntouched) {
  const std::string before = ReadFileBytes(copy_.path());
  w_.PressAll();
  w_.PressShow();
  w_.ChooseExit();
  EXPECT_EQ(ReadFileBytes(copy_.path()), before);
}

TEST_P(RealEngineTest, MissingFileAndFolderAreReportedAsBadPath) {
  const std::string missing_file = (copy_.path().parent_path() / "nosuch.mdb").string();
  const std::string missing_folder = (copy_.path().parent_path() / "nodir" / "x.mdb").string();
  for (const std::string& path : {missing_file, missing_folder}) {
    SCOPED_TRACE(path);
    auto engine = NewJetEngine();
    TestWindow w(*engine);
    w.OpenFile(path);
    EXPECT_EQ(w.Msg.texts(), std::vector<std::string>{path + "\n\nPath/Filename incorrect"});
    EXPECT_EQ(w.Dlg.FileName(), "*.mdb");
  }
}

TEST_P(RealEngineTest, FileThatIsNoDatabaseIsReportedAndNotShown) {
  ScratchDir dir;
  const std::string path = (dir.path() / "notes.mdb").string();
  WriteFileBytes(path, std::string(4096, 'x'));
  w_.OpenFile(path);
  ASSERT_EQ(w_.Msg.texts().size(), 1u);
  EXPECT_EQ(w_.Msg.texts()[0].rfind(path + "\n\n", 0), 0u);
  EXPECT_GT(w_.Msg.texts()[0].size(), path.size() + 2);  // the engine's words follow
  EXPECT_EQ(w_.lblDBnam.Caption(), "");
  EXPECT_FALSE(w_.Fram3.IsVisible());
  EXPECT_EQ(w_.Lbx.Count(), 0);
}

TEST_P(RealEngineTest, UpdateSetsTextFieldsOnlyAndPersists) {
  Select({"Customers"});
  w_.PressUpdate();  // default boxes: text fields, allow
  ASSERT_TRUE(w_.Msg.texts().empty()) << w_.Msg.texts().front();
  const char kAfter[] =
      "[T] Name\tTrue\n[T] City\tTrue\n[M] Notes\tFalse\n[T] First  Name\tTrue\n[T] Größe\tTrue\n";
  EXPECT_EQ(w_.Rtb1.Text(), kAfter);
  w_.ChooseExit();

  EXPECT_EQ(ShownAfterReopen({"Customers"}), kAfter);
  if (!HaveMdbTools()) return;
  const std::string path = copy_.str();
  EXPECT_EQ(MdbPropAllowZeroLength(path, "Customers", "City"), "yes");
  EXPECT_EQ(MdbPropAllowZeroLength(path, "Customers", "First  Name"), "yes");
  EXPECT_EQ(MdbPropAllowZeroLength(path, "Customers", "Notes"), std::nullopt);  // untouched
}

TEST_P(RealEngineTest, DisallowingPassesOverFalseFieldsAndWritesTrueOnes) {
  Select({"Customers"});
  w_.ZLF2.Click();  // text and memo
  w_.ALZ.Click();   // disallow
  w_.PressUpdate();
  ASSERT_TRUE(w_.Msg.texts().empty()) << w_.Msg.texts().front();
  w_.ChooseExit();

  EXPECT_EQ(ShownAfterReopen({"Customers"}),
            "[T] Name\tFalse\n[T] City\tFalse\n[M] Notes\tFalse\n[T] First  Name\tFalse\n"
            "[T] Größe\tFalse\n");
  if (!HaveMdbTools()) return;
  const std::string path = copy_.str();
  EXPECT_EQ(MdbPropAllowZeroLength(path, "Customers", "Name"), "no");
  EXPECT_EQ(MdbPropAllowZeroLength(path, "Customers", "Größe"), "no");
  // False and not acted on: still not stored.
  EXPECT_EQ(MdbPropAllowZeroLength(path, "Customers", "Notes"), std::nullopt);
}

TEST_P(RealEngineTest, PickFlipsSameNamedFieldInEverySelectedTable) {
  Select({"Customers", "Orders"});
  w_.PressShow();
  w_.SetIndividually(true);
  w_.Rtb1.ClickAt(0, 5);  // "[T] Name\tTrue" of Customers
  ASSERT_TRUE(w_.Msg.texts().empty()) << w_.Msg.texts().front();
  w_.ChooseExit();

  EXPECT_EQ(ShownAfterReopen({"Customers", "Orders"}),
            "[T] Name\tFalse\n[T] City\tFalse\n[M] Notes\tFalse\n[T] First  Name\tFalse\n"
            "[T] Größe\tTrue\n[T] Name\tTrue\n[M] Remark\tTrue\n");
  if (!HaveMdbTools()) return;
  EXPECT_EQ(MdbPropAllowZeroLength(copy_.str(), "Customers", "Name"), "no");
  EXPECT_EQ(MdbPropAllowZeroLength(copy_.str(), "Orders", "Name"), "yes");
}

TEST_P(RealEngineTest, PickOfNameWithInnerSpacesPersists) {
  Select({"Customers"});
  w_.PressShow();
  w_.SetIndividually(true);
  w_.Rtb1.ClickAt(3, 9);  // "[T] First  Name\tFalse"
  ASSERT_TRUE(w_.Msg.texts().empty()) << w_.Msg.texts().front();
  w_.ChooseExit();
  EXPECT_EQ(ShownAfterReopen({"Customers"}),
            "[T] Name\tTrue\n[T] City\tFalse\n[M] Notes\tFalse\n[T] First  Name\tTrue\n"
            "[T] Größe\tTrue\n");
  if (!HaveMdbTools()) return;
  EXPECT_EQ(MdbPropAllowZeroLength(copy_.str(), "Customers", "First  Name"), "yes");
}

INSTANTIATE_TEST_SUITE_P(EdgeFiles, RealEngineTest,
                         ::testing::Values("generated/edge-jet4.mdb", "generated/edge-ace.accdb"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "Jet4" : "Ace");
                         });

// Opening real files the engine must refuse or must ask a password for
// (copies: the window opens files for writing).
class RealEngineOpenTest : public ::testing::Test {
 protected:
  std::unique_ptr<DBEngine> engine_ = NewJetEngine();
  TestWindow w_{*engine_};
};

TEST_F(RealEngineOpenTest, PasswordProtectedFileOpensWithTheRightAnswerOnly) {
  ScratchCopy copy(DataFile("real/jet4-password-protected.mdb"));
  const std::string path = copy.str();
  w_.Password.AnswerNext("guess");
  w_.OpenFile(path);
  EXPECT_EQ(w_.Password.asked_paths(), std::vector<std::string>{path});
  ASSERT_EQ(w_.Msg.texts().size(), 1u);
  EXPECT_EQ(w_.Msg.texts()[0].rfind(path + "\n\n", 0), 0u);
  EXPECT_EQ(w_.Msg.texts()[0].find("guess"), std::string::npos);
  EXPECT_EQ(w_.Lbx.Count(), 0);
  EXPECT_FALSE(w_.Fram3.IsVisible());

  w_.Password.AnswerNext("password");
  w_.OpenFile(path);
  EXPECT_EQ(w_.Msg.texts().size(), 1u);
  EXPECT_EQ(w_.lblDBnam.Caption(), path);
  EXPECT_EQ(w_.Lbx.items(), std::vector<std::string>{"Table1"});
  w_.Lbx.Click("Table1");
  w_.PressShow();
  EXPECT_EQ(w_.Rtb1.Text(), "[T] Data\tTrue\n");
}

// Calculated fields are listed (reading False) with their result's kind;
// the blanket update passes them over, a pick of one is refused.
TEST_F(RealEngineOpenTest, CalculatedFieldsArePassedOverByUpdateAndRefusedByPick) {
  ScratchCopy copy(DataFile("real/ace14-calculated-fields.accdb"));
  w_.OpenFile(copy.str());
  EXPECT_EQ(w_.Lbx.items(), std::vector<std::string>{"Table1"});
  w_.Lbx.Click("Table1");
  w_.ZLF2.Click();  // text and memo
  w_.ALZ.Click();   // disallow
  w_.PressUpdate();
  ASSERT_TRUE(w_.Msg.texts().empty()) << w_.Msg.texts().front();
  const char kAfter[] =
      "[T] FirstName\tFalse\n[T] LastName\tFalse\n[T] LastFirst\tFalse\n"
      "[T] City\tFalse\n[M] AllNames\tFalse\n";
  EXPECT_EQ(w_.Rtb1.Text(), kAfter);

  const std::string before = ReadFileBytes(copy.path());
  w_.PressShow();
  w_.SetIndividually(true);
  w_.Rtb1.ClickAt(4, 5);  // "[M] AllNames\tFalse"
  ASSERT_EQ(w_.Msg.texts().size(), 1u);
  EXPECT_NE(w_.Msg.texts()[0].find("3219"), std::string::npos) << w_.Msg.texts()[0];
  EXPECT_NE(w_.Msg.texts()[0].find("AllNames"), std::string::npos) << w_.Msg.texts()[0];
  w_.ChooseExit();
  EXPECT_EQ(ReadFileBytes(copy.path()), before);
}

// The blanket update through "UpDate" over tables whose catalog pages are
// full: each table gets a property blob, its catalog row moves to another
// page, and mdbtools reads the values and the unchanged rows back.
TEST_F(RealEngineOpenTest, UpdateOverTablesWithoutBlobsOnFullCatalogPages) {
  ScratchCopy copy(DataFile("generated/bare-tables-jet4.mdb"));
  const std::vector<std::string> tables = {"Bare001", "Bare002", "Bare003", "Bare004", "Bare005"};
  std::map<std::string, std::optional<std::string>> exported;
  const bool mdbtools = HaveMdbTools();
  for (const std::string& t : tables) {
    if (mdbtools) exported[t] = MdbExport(copy.str(), t);
  }
  w_.OpenFile(copy.str());
  bool first = true;
  for (const std::string& t : tables) {
    first ? w_.Lbx.Click(t) : w_.Lbx.CtrlClick(t);
    first = false;
  }
  w_.ZLF2.Click();  // text and memo; the allow box stays checked
  w_.PressUpdate();
  ASSERT_TRUE(w_.Msg.texts().empty()) << w_.Msg.texts().front();
  std::string expected;
  for (std::size_t i = 0; i < tables.size(); ++i) expected += "[T] Title\tTrue\n[M] Notes\tTrue\n";
  EXPECT_EQ(w_.Rtb1.Text(), expected);
  w_.ChooseExit();
  if (!mdbtools) return;
  EXPECT_EQ(MdbUserTables(copy.str()).size(), 400u);
  for (const std::string& t : tables) {
    SCOPED_TRACE(t);
    EXPECT_EQ(MdbPropAllowZeroLength(copy.str(), t, "Title"), "yes");
    EXPECT_EQ(MdbPropAllowZeroLength(copy.str(), t, "Notes"), "yes");
    EXPECT_EQ(MdbExport(copy.str(), t), exported[t]);
  }
}

// An Office-encrypted .accdb asks for its password the same way.
TEST_F(RealEngineOpenTest, OfficeEncryptedFileOpensWithTheRightAnswerOnly) {
  ScratchCopy copy(DataFile("real/ace14-agile-encrypted.accdb"));
  const std::string path = copy.str();
  const std::string before = ReadFileBytes(copy.path());
  w_.Password.AnswerNext("Password");
  w_.OpenFile(path);
  EXPECT_EQ(w_.Password.asked_paths(), std::vector<std::string>{path});
  ASSERT_EQ(w_.Msg.texts().size(), 1u);
  EXPECT_EQ(w_.Msg.texts()[0].rfind(path + "\n\n", 0), 0u);
  EXPECT_EQ(w_.Msg.texts()[0].find("Password"), std::string::npos);
  EXPECT_EQ(w_.lblDBnam.Caption(), "");
  EXPECT_EQ(w_.Lbx.Count(), 0);

  w_.Password.AnswerNext("password");
  w_.OpenFile(path);
  EXPECT_EQ(w_.Msg.texts().size(), 1u);
  EXPECT_EQ(w_.lblDBnam.Caption(), path);
  EXPECT_EQ(w_.Lbx.items(), std::vector<std::string>{"Table1"});
  w_.Lbx.Click("Table1");
  w_.PressShow();
  EXPECT_EQ(w_.Rtb1.Text(), "[T] Data\tTrue\n");
  EXPECT_EQ(ReadFileBytes(copy.path()), before);
}

#ifndef _WIN32
// While another user has the file open (lock_holder plays one), the window
// opens and lists it; an update and a pick are refused in plain words that
// name them, write nothing, and leave the window usable; once they leave,
// both write. While the window has the file open, they can join.
TEST_F(RealEngineOpenTest, FileAnotherUserHasOpenListsAndWritesOnceTheyLeave) {
  ScratchCopy copy(DataFile("generated/edge-jet4.mdb"));
  const std::string path = copy.str();
  const std::string lock_path = path.substr(0, path.size() - 4) + ".ldb";
  const std::string before = ReadFileBytes(copy.path());
  {
    LockHolderProcess other(lock_path, "PC-OTHER", "Admin");
    ASSERT_EQ(other.user(), 1) << other.first_line();
    w_.OpenFile(path);
    EXPECT_TRUE(w_.Msg.texts().empty());
    EXPECT_EQ(w_.lblDBnam.Caption(), path);
    w_.Lbx.Click("Customers");
    w_.PressShow();
    EXPECT_NE(w_.Rtb1.Text().find("[T] City\tFalse"), std::string::npos) << w_.Rtb1.Text();

    const std::function<void()> kWrites[] = {
        [&] { w_.PressUpdate(); },
        [&] {
          w_.PressShow();
          w_.SetIndividually(true);
          w_.Rtb1.ClickAt(0, 5);  // "[T] Name\t..."
          w_.SetIndividually(false);
        },
    };
    for (const auto& write : kWrites) {
      const std::size_t shown = w_.Msg.texts().size();
      write();
      ASSERT_EQ(w_.Msg.texts().size(), shown + 1);
      const std::string& text = w_.Msg.texts().back();
      EXPECT_NE(text.find("Error 3045"), std::string::npos) << text;
      EXPECT_NE(text.find("user 'Admin' on computer 'PC-OTHER'"), std::string::npos) << text;
      EXPECT_NE(text.find("try again once they have closed it"), std::string::npos) << text;
      EXPECT_EQ(ReadFileBytes(copy.path()), before);
    }
  }
  const std::size_t shown = w_.Msg.texts().size();
  w_.PressUpdate();  // default boxes: text fields, allow
  EXPECT_EQ(w_.Msg.texts().size(), shown) << w_.Msg.texts().back();
  EXPECT_NE(w_.Rtb1.Text().find("[T] City\tTrue"), std::string::npos) << w_.Rtb1.Text();
  // The window holds place 2; the place the first user left is free.
  LockHolderProcess joiner(lock_path, "PC-OTHER", "Admin");
  EXPECT_EQ(joiner.user(), 1) << joiner.first_line();
}
#endif

}  // namespace
}  // namespace azl::testing
