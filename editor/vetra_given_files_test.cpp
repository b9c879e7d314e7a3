// Files given to the window rather than chosen in its dialog (the program's
// arguments, a drop): one file opens as "OPEN " opens a chosen one, without
// the dialog; several, or a folder, get a plain word and change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/testing/memory_engine.h"
#include "editor/testing/test_window.h"

namespace azl::testing {
namespace {

constexpr char kPath[] = "/data/shop.mdb";
constexpr char kOtherPath[] = "/data/other.mdb";

class GivenFilesTest : public ::testing::Test {
 protected:
  GivenFilesTest() {
    engine_.AddFile(kPath, {{"Customers", {Text("Name", kTrue)}}, {"Orders", {Memo("Remark")}}});
    engine_.AddFile(kOtherPath, {{"X", {Text("x")}}});
  }

  MemoryEngine engine_;
  TestWindow w_{engine_};
};

TEST_F(GivenFilesTest, OneFileOpensAsIfChosenInTheDialogWithoutShowingIt) {
  w_.ZLF2.Click();
  w_.GiveFiles({{kPath}});

  EXPECT_EQ(w_.Dlg.shown(), 0);
  EXPECT_EQ(w_.lblDBnam.Caption(), kPath);
  EXPECT_EQ(w_.Lbx.items(), (std::vector<std::string>{"Customers", "Orders"}));
  EXPECT_TRUE(w_.Fram3.IsVisible());
  EXPECT_FALSE(w_.ShoBtn.IsVisible());
  EXPECT_EQ(w_.ZLF2.Value(), kUnchecked) << "the options are reset";
  EXPECT_TRUE(w_.Msg.texts().empty());
  // The dialog keeps the name, as it keeps a chosen one: the next "OPEN "
  // starts from it and, the names matching, closes the shown file first.
  EXPECT_EQ(w_.Dlg.FileName(), kPath);
  EXPECT_EQ(w_.vetra.InitFile, "*.mdb");
  w_.OpenAndCancel();
  EXPECT_EQ(w_.lblDBnam.Caption(), "");
  EXPECT_EQ(engine_.open_databases(), 0);
}

TEST_F(GivenFilesTest, AFileGivenWhileAnotherIsShownReplacesIt) {
  w_.OpenFile(kPath);
  w_.Lbx.Click("Orders");
  w_.PressShow();
  w_.GiveFiles({{kOtherPath}});

  EXPECT_EQ(w_.lblDBnam.Caption(), kOtherPath);
  EXPECT_EQ(w_.Lbx.items(), std::vector<std::string>{"X"});
  EXPECT_FALSE(w_.Fram1.IsVisible());
  EXPECT_EQ(engine_.open_databases(), 1);
}

TEST_F(GivenFilesTest, PasswordIsAskedForAsWhenChosen) {
  engine_.AddFile("/data/locked.mdb", {{"T", {Text("t")}}}, "s3cret");
  w_.Password.AnswerNext("s3cret");
  w_.GiveFiles({{"/data/locked.mdb"}});

  EXPECT_EQ(w_.Password.asked_paths(), std::vector<std::string>{"/data/locked.mdb"});
  EXPECT_EQ(w_.Lbx.items(), std::vector<std::string>{"T"});
  EXPECT_TRUE(w_.Msg.texts().empty());
}

TEST_F(GivenFilesTest, FailuresAreReportedAsAnyFailedOpen) {
  engine_.FailOpen("/data/bad.mdb", ErrorNumber::kNotDatabase, "not a database");
  const struct {
    const char* path;
    const char* message;
  } kCases[] = {
      {"/data/nosuch.mdb", "/data/nosuch.mdb\n\nPath/Filename incorrect"},
      {"/data/bad.mdb", "/data/bad.mdb\n\nThis file is not an Access database, or it is damaged."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    TestWindow w(engine_);
    w.GiveFiles({{c.path}});
    EXPECT_EQ(w.Msg.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(w.Dlg.FileName(), "*.mdb") << "the dialog starts over";
    EXPECT_EQ(w.Lbx.Count(), 0);
    EXPECT_EQ(w.Dlg.shown(), 0);
  }
}

TEST_F(GivenFilesTest, SeveralFilesOrAFolderGetAPlainWordAndChangeNothing) {
  const struct {
    std::vector<GivenFile> files;
    const char* message;
  } kCases[] = {
      {{{kOtherPath}, {"/data/more.mdb"}}, "Please give one database file at a time."},
      {{{"/data/archive", /*folder=*/true}},
       "/data/archive\n\nThis is a folder. Please give one database file."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    TestWindow w(engine_);
    w.OpenFile(kPath);
    w.GiveFiles(c.files);
    EXPECT_EQ(w.Msg.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(w.lblDBnam.Caption(), kPath);
    EXPECT_EQ(w.Lbx.items(), (std::vector<std::string>{"Customers", "Orders"}));
    ASSERT_NE(w.vetra.Db, nullptr);
    EXPECT_TRUE(w.vetra.Db->IsOpen());
    EXPECT_EQ(w.Dlg.FileName(), kPath);
  }
}

}  // namespace
}  // namespace azl::testing
