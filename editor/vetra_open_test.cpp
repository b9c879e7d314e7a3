// Opening and closing a database through the file dialog.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dbengine/testing/memory_engine.h"
#include "editor/handler_guard.h"
#include "editor/testing/test_window.h"

namespace azl::testing {
namespace {

constexpr char kPath[] = "/data/shop.mdb";
constexpr char kOtherPath[] = "/data/other.mdb";

class OpenTest : public ::testing::Test {
 protected:
  OpenTest() {
    engine_.AddFile(kPath, {{"Customers", {Text("Name", kTrue)}}, {"Orders", {Memo("Remark")}}});
    engine_.AddFile(kOtherPath, {{"X", {Text("x")}}});
  }

  // A shown database with a table selected and a show run done.
  void ShowDatabase() {
    w_.OpenFile(kPath);
    w_.Lbx.Click("Customers");
    w_.PressShow();
    ASSERT_TRUE(w_.ALZfram.IsVisible());
    ASSERT_TRUE(w_.Fram1.IsVisible());
  }

  void ExpectWindowWithoutDatabase() {
    EXPECT_EQ(w_.lblDBnam.Caption(), "");
    EXPECT_FALSE(w_.Fram3.IsVisible());
    EXPECT_FALSE(w_.ShoBtn.IsVisible());
    EXPECT_EQ(w_.Lbx.Count(), 0);
    EXPECT_TRUE(w_.vetra.Db == nullptr || !w_.vetra.Db->IsOpen());
    EXPECT_EQ(engine_.open_databases(), 0);
  }

  MemoryEngine engine_;
  TestWindow w_{engine_};
};

TEST_F(OpenTest, OpenShowsPathFillsListAndResetsOptions) {
  w_.ZLF2.Click();
  w_.ALZ.Click();
  w_.OpenFile(kPath);

  EXPECT_EQ(w_.vetra.InitFile, "*.mdb");
  EXPECT_EQ(w_.lblDBnam.Caption(), kPath);
  EXPECT_EQ(w_.Lbx.items(), (std::vector<std::string>{"Customers", "Orders"}));
  EXPECT_TRUE(w_.Fram3.IsVisible());
  EXPECT_FALSE(w_.ShoBtn.IsVisible());  // until the first selection
  EXPECT_EQ(w_.ZLF2.Value(), kUnchecked);
  EXPECT_EQ(w_.ALZ.Value(), kChecked);
  EXPECT_EQ(w_.Host.do_events(), 1);
  EXPECT_TRUE(w_.Msg.texts().empty());
  ASSERT_NE(w_.vetra.Db, nullptr);
  EXPECT_TRUE(w_.vetra.Db->IsOpen());
  EXPECT_FALSE(engine_.open_calls().at(0).read_only);
  EXPECT_FALSE(engine_.open_calls().at(0).password.has_value());
}

TEST_F(OpenTest, MissingFileOrFolderIsReportedAndDialogStartsOver) {
  const struct {
    const char* path;
    std::optional<int> failure;  // none: the engine finds no such file
  } kCases[] = {
      {"/data/nosuch.mdb", std::nullopt},
      {"/nofolder/x.mdb", ErrorNumber::kInvalidPath},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    MemoryEngine engine;
    if (c.failure) engine.FailOpen(c.path, *c.failure);
    TestWindow w(engine);
    w.OpenFile(c.path);
    EXPECT_EQ(w.Msg.texts(), std::vector<std::string>{std::string(c.path) +
                                                      "\n\nPath/Filename incorrect"});
    EXPECT_EQ(w.Dlg.FileName(), "*.mdb");
    EXPECT_EQ(w.lblDBnam.Caption(), "Db name");
    EXPECT_FALSE(w.Fram3.IsVisible());
    EXPECT_EQ(w.Lbx.Count(), 0);
  }
}

TEST_F(OpenTest, MissingFileAfterShownDatabaseClosesItAndKeepsOptionsFrame) {
  ShowDatabase();
  w_.ZLF2.Click();
  w_.OpenFile("/data/nosuch.mdb");

  ExpectWindowWithoutDatabase();
  EXPECT_FALSE(w_.Fram1.IsVisible());
  EXPECT_TRUE(w_.ALZfram.IsVisible());
  EXPECT_EQ(w_.ZLF2.Value(), kChecked);

  // The orphaned frame's "UpDate" lists nothing and writes nothing; its
  // "Cancel" hides it.
  w_.PressUpdate();
  EXPECT_EQ(w_.Rtb1.Text(), "");
  EXPECT_EQ(engine_.total_set_calls(kPath), 0);
  EXPECT_TRUE(w_.Msg.texts().size() == 1);
  w_.PressCancel();
  EXPECT_FALSE(w_.ALZfram.IsVisible());
}

TEST_F(OpenTest, CancellingFirstDialogOnlyResetsOptions) {
  w_.ZLF2.Click();
  w_.ALZfram.SetVisible(true);
  w_.OpenAndCancel();

  EXPECT_EQ(w_.ZLF2.Value(), kUnchecked);
  EXPECT_FALSE(w_.ALZfram.IsVisible());
  EXPECT_EQ(w_.lblDBnam.Caption(), "Db name");
  EXPECT_EQ(w_.Dlg.FileName(), "*.mdb");
  EXPECT_EQ(w_.Host.do_events(), 0);
  EXPECT_TRUE(w_.Msg.texts().empty());
  EXPECT_TRUE(engine_.open_calls().empty());
}

TEST_F(OpenTest, CancellingWithDatabaseShownLeavesWindowWithout) {
  ShowDatabase();
  w_.OpenAndCancel();
  ExpectWindowWithoutDatabase();
  EXPECT_FALSE(w_.Fram1.IsVisible());
  EXPECT_FALSE(w_.ALZfram.IsVisible());  // the cancel's reset
}

TEST_F(OpenTest, ChoosingShownFileClosesAndReopensIt) {
  ShowDatabase();
  w_.OpenFile(kPath);

  EXPECT_EQ(engine_.open_calls().size(), 2u);
  EXPECT_EQ(engine_.open_databases(), 1);
  EXPECT_EQ(w_.lblDBnam.Caption(), kPath);
  EXPECT_EQ(w_.Lbx.items(), (std::vector<std::string>{"Customers", "Orders"}));
  EXPECT_TRUE(w_.Lbx.SelectedItems().empty());
  EXPECT_FALSE(w_.Fram1.IsVisible());
  EXPECT_FALSE(w_.ALZfram.IsVisible());
  EXPECT_FALSE(w_.ShoBtn.IsVisible());
  EXPECT_EQ(w_.Rtb1.Text(), "");
}

TEST_F(OpenTest, FileTheEngineCannotReadIsReportedInPlainWordsAndNotShown) {
  // The message names the file once and says what is wrong; the engine's
  // words, with their page numbers, go to the details only.
  const struct {
    int number;
    const char* engine_text;
    const char* plain;
  } kCases[] = {
      {ErrorNumber::kNotDatabase,
       "The file '/data/bad.mdb' is not an Access database or is damaged (damaged database "
       "header (file too short) on page 0).",
       "This file is not an Access database, or it is damaged."},
      {ErrorNumber::kEncryptionUnsupported, "'/data/bad.mdb' uses Office document encryption.",
       "This database is encrypted in a way this program cannot read."},
      {ErrorNumber::kInUse,
       "The file '/data/bad.mdb' is in use (it is open in another program: user 'Admin' on "
       "computer 'PC-7'). Nothing was written.",
       "Someone else has this database open. Try again once they have closed it."},
      {ErrorNumber::kCannotLock,
       "Could not lock '/data/bad.mdb' for writing: the file system keeps no byte-range locks.",
       "Whether someone else has this database open cannot be told where it is stored, so it "
       "is not opened for changes."},
      {ErrorNumber::kNoPermission, "No permission to read the file '/data/bad.mdb'.",
       "You do not have permission to read this file."},
      {ErrorNumber::kIoError, "Disk or file error on '/data/bad.mdb' (short read at 4096).",
       "The file could not be read from the disk."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.number);
    MemoryEngine engine;
    engine.AddFile(kPath, {{"Customers", {Text("Name")}}});
    engine.FailOpen("/data/bad.mdb", c.number, c.engine_text);
    TestWindow w(engine);
    w.OpenFile(kPath);
    w.Lbx.Click("Customers");
    w.PressShow();
    w.ZLF2.Click();
    w.ALZ.Click();
    w.OpenFile("/data/bad.mdb");

    EXPECT_EQ(w.Msg.texts(),
              std::vector<std::string>{std::string("/data/bad.mdb\n\n") + c.plain});
    EXPECT_EQ(w.Msg.details(), std::vector<std::string>{std::string(c.engine_text) + " (error " +
                                                        std::to_string(c.number) + ")"});
    EXPECT_EQ(w.Dlg.FileName(), "*.mdb");
    EXPECT_EQ(w.lblDBnam.Caption(), "");
    EXPECT_FALSE(w.Fram3.IsVisible());
    EXPECT_EQ(w.Lbx.Count(), 0);
    EXPECT_EQ(engine.open_databases(), 0);
    // The options are reset, as after every open that got past the path.
    EXPECT_FALSE(w.ALZfram.IsVisible());
    EXPECT_FALSE(w.ShoBtn.IsVisible());
    EXPECT_EQ(w.ZLF1.Value(), kChecked);
    EXPECT_EQ(w.ZLF2.Value(), kUnchecked);
    EXPECT_EQ(w.ALZ.Value(), kChecked);
  }
}

// An event the user raised while the dialog closed runs as an event of its
// own: its error is reported there, and the open goes on.
TEST_F(OpenTest, EventRunWhileOpeningReportsItsOwnError) {
  w_.Host.QueueEvent([this] {
    RunHandler(w_.vetra, [] { throw EngineError(3043, "The disk failed."); });
  });
  w_.OpenFile(kPath);

  EXPECT_EQ(w_.Msg.texts(), std::vector<std::string>{"Error 3043\n\nThe disk failed."});
  EXPECT_EQ(w_.lblDBnam.Caption(), kPath);
  EXPECT_EQ(w_.Lbx.items(), (std::vector<std::string>{"Customers", "Orders"}));
}

TEST_F(OpenTest, PasswordIsAskedForAndPassedOnlyToTheEngine) {
  engine_.AddFile("/data/locked.mdb", {{"T", {Text("t")}}}, "s3cret");
  w_.Password.AnswerNext("s3cret");
  w_.OpenFile("/data/locked.mdb");

  EXPECT_EQ(w_.Password.asked_paths(), std::vector<std::string>{"/data/locked.mdb"});
  ASSERT_EQ(engine_.open_calls().size(), 2u);
  EXPECT_EQ(engine_.open_calls()[1].password, "s3cret");
  EXPECT_EQ(w_.lblDBnam.Caption(), "/data/locked.mdb");
  EXPECT_EQ(w_.Lbx.items(), std::vector<std::string>{"T"});
  EXPECT_TRUE(w_.Fram3.IsVisible());
  EXPECT_TRUE(w_.Msg.texts().empty());
}

TEST_F(OpenTest, WrongOrCancelledPasswordIsAFailedOpen) {
  const std::optional<std::string> kAnswers[] = {std::string("guess"), std::nullopt};
  for (const auto& answer : kAnswers) {
    SCOPED_TRACE(answer.value_or("(cancel)"));
    MemoryEngine engine;
    engine.AddFile("/data/locked.mdb", {{"T", {Text("t")}}}, "s3cret");
    TestWindow w(engine);
    w.Password.AnswerNext(answer);
    w.OpenFile("/data/locked.mdb");

    ASSERT_EQ(w.Msg.texts().size(), 1u);
    EXPECT_EQ(w.Msg.texts()[0],
              "/data/locked.mdb\n\nThis database needs its password, and the password was not "
              "given or is wrong.");
    for (const std::string& shown : {w.Msg.texts()[0], w.Msg.details()[0]}) {
      EXPECT_EQ(shown.find("guess"), std::string::npos);
    }
    EXPECT_EQ(w.lblDBnam.Caption(), "");
    EXPECT_FALSE(w.Fram3.IsVisible());
    EXPECT_EQ(w.Lbx.Count(), 0);
    EXPECT_EQ(w.Dlg.FileName(), "*.mdb");
  }
}

TEST_F(OpenTest, FailingTableEnumerationLeavesEmptyListButOpenWindow) {
  engine_.FailTableDefs(kPath, ErrorNumber::kNotDatabase);
  w_.OpenFile(kPath);
  EXPECT_EQ(w_.lblDBnam.Caption(), kPath);
  EXPECT_EQ(w_.Lbx.Count(), 0);
  EXPECT_TRUE(w_.Fram3.IsVisible());
  EXPECT_FALSE(w_.ShoBtn.IsVisible());
  EXPECT_TRUE(w_.Msg.texts().empty());
}

TEST_F(OpenTest, DialogFailureOtherThanCancelGoesOnWithItsFileName) {
  w_.OpenFile(kPath);
  w_.Dlg.FailNext(20476, "The buffer is too small.");
  w_.vetra.OpenDb_Click();
  // The dialog kept the last path, so the same file opens again.
  EXPECT_EQ(w_.lblDBnam.Caption(), kPath);
  EXPECT_EQ(w_.Lbx.Count(), 2);
  EXPECT_EQ(engine_.open_databases(), 1);
}

TEST_F(OpenTest, CloseAndExitReleaseDatabaseAndUnloadWindow) {
  for (bool by_menu : {false, true}) {
    SCOPED_TRACE(by_menu ? "Exit Program" : "close button");
    MemoryEngine engine;
    engine.AddFile(kPath, {{"T", {Text("t")}}});
    TestWindow w(engine);
    w.OpenFile(kPath);
    by_menu ? w.ChooseExit() : w.PressClose();
    EXPECT_EQ(w.vetra.Db, nullptr);
    EXPECT_EQ(engine.open_databases(), 0);
    EXPECT_EQ(w.Host.unloads(), 1);
  }
}

}  // namespace
}  // namespace azl::testing
