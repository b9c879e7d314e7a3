// The window over the real engine and real files: copies of the generated
// edge fixture (same-named fields in several tables, a field name with two
// inner spaces, user tables named MSysX and msysLower, a table without text
// or memo fields). Listings are checked exactly; files written are read back
// both by our engine and by mdbtools' mdb-prop, an independent reader.
//
// Tests that write skip while the engine cannot write yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/engine.h"
#include "editor/test_window.h"
#include "tests/test_support.h"

namespace azl::testing {
namespace {

constexpr char kEdge[] = "generated/edge-jet4.mdb";

bool EngineCannotOpenYet(const std::string& path) {
  OpenOptions read_only;
  read_only.read_only = true;
  try {
    NewJetEngine()->OpenDatabase(path, read_only);
  } catch (const EngineError& e) {
    return e.text().find("not built yet") != std::string::npos;
  }
  return false;
}

bool EngineWritesSupported() {
  static const bool supported = [] {
    ScratchCopy copy(DataFile(kEdge));
    try {
      auto db = NewJetEngine()->OpenDatabase(copy.str());
      for (const auto& field : db->FindTableDef("Customers")->Fields()) {
        if (field->Name() == "City") field->SetAllowZeroLength(kTrue);
      }
    } catch (const EngineError& e) {
      if (e.number() == ErrorNumber::kInvalidOperation &&
          e.text().find("not yet supported") != std::string::npos) {
        return false;
      }
    }
    return true;
  }();
  return supported;
}

// AllowZeroLength of every field of table that stores it, as mdb-prop prints
// it ("yes" or "no"); fields without the property are absent.
std::map<std::string, std::string> MdbPropAllowZeroLength(const std::string& path,
                                                          const std::string& table) {
  std::map<std::string, std::string> out;
  const std::string command = "mdb-prop '" + path + "' '" + table + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run mdb-prop";
    return out;
  }
  std::string text;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  pclose(pipe);

  std::string field;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.rfind("name: ", 0) == 0) {
      field = line.substr(6);
    } else if (line.rfind("\tAllowZeroLength: ", 0) == 0) {
      out[field] = line.substr(18);
    }
  }
  return out;
}

class RealEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (EngineCannotOpenYet(copy_.str())) GTEST_SKIP() << "the engine cannot open files yet";
    w_.OpenFile(copy_.str());
    ASSERT_TRUE(w_.Msg.texts().empty()) << w_.Msg.texts().front();
  }

  void SkipUnlessWritesSupported() {
    if (!EngineWritesSupported()) GTEST_SKIP() << "the engine cannot write yet";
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

  ScratchCopy copy_{DataFile(kEdge)};
  std::unique_ptr<DBEngine> engine_ = NewJetEngine();
  TestWindow w_{*engine_};
};

TEST_F(RealEngineTest, TableListLeavesOutOnlyTablesStartingWithMSys) {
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

TEST_F(RealEngineTest, ShowListsSameNamedAndSpacedFieldsExactly) {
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

TEST_F(RealEngineTest, ShowOfSmallTablesListsOnlyTextAndMemo) {
  Select({"abc", "Empty Table", "msysLower", "NoText"});
  w_.PressShow();
  EXPECT_EQ(w_.Rtb1.Text(), "[T] T\tFalse\n[M] M\tFalse\n[T] Name\tTrue\n[T] T\tFalse\n");
}

TEST_F(RealEngineTest, ShowLeavesTheFileUntouched) {
  const std::string before = ReadFileBytes(copy_.path());
  w_.PressAll();
  w_.PressShow();
  w_.ChooseExit();
  EXPECT_EQ(ReadFileBytes(copy_.path()), before);
}

TEST_F(RealEngineTest, MissingFileAndFolderAreReportedAsBadPath) {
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

TEST_F(RealEngineTest, FileThatIsNoDatabaseIsReportedAndNotShown) {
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

TEST_F(RealEngineTest, UpdateSetsTextFieldsOnlyAndPersists) {
  SkipUnlessWritesSupported();
  Select({"Customers"});
  w_.PressUpdate();  // default boxes: text fields, allow
  ASSERT_TRUE(w_.Msg.texts().empty()) << w_.Msg.texts().front();
  const char kAfter[] =
      "[T] Name\tTrue\n[T] City\tTrue\n[M] Notes\tFalse\n[T] First  Name\tTrue\n[T] Größe\tTrue\n";
  EXPECT_EQ(w_.Rtb1.Text(), kAfter);
  w_.ChooseExit();

  EXPECT_EQ(ShownAfterReopen({"Customers"}), kAfter);
  const auto props = MdbPropAllowZeroLength(copy_.str(), "Customers");
  EXPECT_EQ(props.at("City"), "yes");
  EXPECT_EQ(props.at("First  Name"), "yes");
  EXPECT_EQ(props.count("Notes"), 0u);  // the memo was not touched
}

TEST_F(RealEngineTest, DisallowingPassesOverFalseFieldsAndWritesTrueOnes) {
  SkipUnlessWritesSupported();
  Select({"Customers"});
  w_.ZLF2.Click();  // text and memo
  w_.ALZ.Click();   // disallow
  w_.PressUpdate();
  ASSERT_TRUE(w_.Msg.texts().empty()) << w_.Msg.texts().front();
  w_.ChooseExit();

  EXPECT_EQ(ShownAfterReopen({"Customers"}),
            "[T] Name\tFalse\n[T] City\tFalse\n[M] Notes\tFalse\n[T] First  Name\tFalse\n"
            "[T] Größe\tFalse\n");
  const auto props = MdbPropAllowZeroLength(copy_.str(), "Customers");
  EXPECT_EQ(props.at("Name"), "no");
  EXPECT_EQ(props.at("Größe"), "no");
  EXPECT_EQ(props.count("Notes"), 0u);  // false and not acted on: still not stored
}

TEST_F(RealEngineTest, PickFlipsSameNamedFieldInEverySelectedTable) {
  SkipUnlessWritesSupported();
  Select({"Customers", "Orders"});
  w_.PressShow();
  w_.SetIndividually(true);
  w_.Rtb1.ClickAt(0, 5);  // "[T] Name\tTrue" of Customers
  ASSERT_TRUE(w_.Msg.texts().empty()) << w_.Msg.texts().front();
  w_.ChooseExit();

  EXPECT_EQ(ShownAfterReopen({"Customers", "Orders"}),
            "[T] Name\tFalse\n[T] City\tFalse\n[M] Notes\tFalse\n[T] First  Name\tFalse\n"
            "[T] Größe\tTrue\n[T] Name\tTrue\n[M] Remark\tTrue\n");
  EXPECT_EQ(MdbPropAllowZeroLength(copy_.str(), "Customers").at("Name"), "no");
  EXPECT_EQ(MdbPropAllowZeroLength(copy_.str(), "Orders").at("Name"), "yes");
}

TEST_F(RealEngineTest, PickOfNameWithInnerSpacesPersists) {
  SkipUnlessWritesSupported();
  Select({"Customers"});
  w_.PressShow();
  w_.SetIndividually(true);
  w_.Rtb1.ClickAt(3, 9);  // "[T] First  Name\tFalse"
  ASSERT_TRUE(w_.Msg.texts().empty()) << w_.Msg.texts().front();
  w_.ChooseExit();
  EXPECT_EQ(MdbPropAllowZeroLength(copy_.str(), "Customers").at("First  Name"), "yes");
}

}  // namespace
}  // namespace azl::testing
