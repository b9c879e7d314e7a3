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
using azl::testing::ScratchCopy;
using azl::testing::ScratchDir;

TEST(LockFileClaimTest, AClaimKeepsOtherHandlesOutAndOurFileGoesWhenWeLetGo) {
  ScratchDir dir;
  const std::string lock_path = PathToUtf8(dir.path() / "db.ldb");
  {
    auto ours = LockFileClaim::Take(lock_path, "PC-ONE");
    ASSERT_TRUE(ours.ok()) << ours.status().message();
    auto theirs = LockFileClaim::Take(lock_path, "PC-TWO");
    EXPECT_EQ(theirs.status().code(), Code::kInUse) << theirs.status().message();
    EXPECT_EQ(InspectLockFile(lock_path).state, LockFileReport::State::kInUse);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "db.ldb"));
  auto again = LockFileClaim::Take(lock_path, "PC-TWO");
  EXPECT_TRUE(again.ok()) << again.status().message();
}

TEST(LockFileClaimTest, TheEngineWritesOnlyWhileNoOneElseHoldsTheLockFile) {
  ScratchCopy copy(DataFile("real/jet4-4-tables-azl-mixed.mdb"));
  const std::string lock_path = LockFilePath(copy.str());
  auto engine = NewJetEngine();
  {
    auto other = LockFileClaim::Take(lock_path, "PC-OTHER");
    ASSERT_TRUE(other.ok()) << other.status().message();
    try {
      engine->OpenDatabase(copy.str());
      FAIL() << "a writable open went through beside another user";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), ErrorNumber::kInUse) << e.text();
    }
  }
  auto db = engine->OpenDatabase(copy.str());
  EXPECT_TRUE(fs::exists(PathFromUtf8(lock_path)));
  db->Close();
  EXPECT_FALSE(fs::exists(PathFromUtf8(lock_path)));
}

}  // namespace
}  // namespace azl::jet
