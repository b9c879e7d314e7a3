// Two users of one lock file in this process, each through its own handle:
// the claim and the engine keep to it on every system (this runs under Wine
// too, where lock_file_test's other process cannot).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dbengine/engine.h"
#include "dbengine/os/file.h"
#include "dbengine/lock/lock_file.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

namespace fs = std::filesystem;
using azl::testing::DataFile;
using azl::testing::ReadFileBytes;
using azl::testing::ScratchCopy;
using azl::testing::ScratchDir;

// Two users join side by side, each at the lowest free place; a write's
// moment (TakeOthers) waits for the other to leave; the last one out
// removes the file.
TEST(LockFileClaimTest, UsersJoinSideBySideAndTakeItWholeOnlyAlone) {
  ScratchDir dir;
  const std::string lock_path = PathToUtf8(dir.path() / "db.ldb");
  {
    auto ours = LockFileClaim::Join(lock_path, "PC-ONE");
    ASSERT_TRUE(ours.ok()) << ours.status().message();
    {
      auto theirs = LockFileClaim::Join(lock_path, "PC-TWO");
      ASSERT_TRUE(theirs.ok()) << theirs.status().message();
      EXPECT_EQ((*ours)->user(), 1);
      EXPECT_EQ((*theirs)->user(), 2);
      const Status refused = (*ours)->TakeOthers();
      EXPECT_EQ(refused.code(), Code::kInUse);
      EXPECT_NE(refused.message().find("user 'azledit' on computer 'PC-TWO'"), std::string::npos)
          << refused.message();
      EXPECT_EQ(InspectLockFile(lock_path).state, LockFileReport::State::kInUse);
    }
    EXPECT_TRUE(fs::exists(dir.path() / "db.ldb"));
    ASSERT_TRUE((*ours)->TakeOthers().ok());
    // Holding every other place, nobody joins.
    EXPECT_EQ(LockFileClaim::Join(lock_path, "PC-TWO").status().code(), Code::kInUse);
    (*ours)->ReleaseOthers();
    auto third = LockFileClaim::Join(lock_path, "PC-THREE");
    EXPECT_TRUE(third.ok()) << third.status().message();
  }
  EXPECT_FALSE(fs::exists(dir.path() / "db.ldb"));
}

// The last user to leave may remove the lock file between our open and our
// lock: a lock on a file no one can find keeps no one out, so the join
// notices and joins the file now at the path, where others see it.
TEST(LockFileClaimTest, AJoinLostToARemovedFileJoinsAgain) {
  ScratchDir dir;
  const std::string lock_path = PathToUtf8(dir.path() / "db.ldb");
  int opens = 0;
  auto removed_after_first_open = [&](const std::string& path, LockFileAccess access) {
    auto handle = OpenLockFileHandle(path, access);
    if (handle.ok() && opens++ == 0) {
      std::error_code ignored;  // Windows cannot remove a file we hold: no race there
      fs::remove(PathFromUtf8(path), ignored);
    }
    return handle;
  };
  auto claim = LockFileClaim::Join(lock_path, "PC-ONE", removed_after_first_open);
  ASSERT_TRUE(claim.ok()) << claim.status().message();
  EXPECT_EQ(InspectLockFile(lock_path).Describe(), "user 'azledit' on computer 'PC-ONE'");
}

// Two databases of ours open on one file: both open and read; the write of
// either waits for the other to close.
TEST(LockFileClaimTest, TwoOpensOfOursTakeTurnsToWrite) {
  ScratchCopy copy(DataFile("real/jet4-4-tables-azl-mixed.mdb"));
  const std::string lock_path = LockFilePath(copy.str());
  auto engine = NewJetEngine();
  auto first = engine->OpenDatabase(copy.str());
  auto second = engine->OpenDatabase(copy.str());
  ASSERT_FALSE(second->IsReadOnly());
  auto flip = [](Database& db) {
    auto field = db.FindTableDef("Table1")->Fields()[0];
    field->SetAllowZeroLength(~field->AllowZeroLength());
  };
  const std::string before = ReadFileBytes(copy.path());
  for (Database* db : {first.get(), second.get()}) {
    try {
      flip(*db);
      FAIL() << "a write went through beside another open";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), ErrorNumber::kInUse) << e.text();
      EXPECT_NE(e.text().find("user 'azledit'"), std::string::npos) << e.text();
    }
  }
  EXPECT_EQ(ReadFileBytes(copy.path()), before);
  first->Close();
  flip(*second);
  EXPECT_EQ(second->FindTableDef("Table1")->Fields()[0]->AllowZeroLength(), kTrue);
  second->Flush();
  second->Close();
  EXPECT_FALSE(fs::exists(PathFromUtf8(lock_path)));
}

}  // namespace
}  // namespace azl::jet
