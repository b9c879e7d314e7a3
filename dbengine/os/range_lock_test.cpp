// The lock file's handle over the operating system's files: locks of one
// handle keep another out until given back or closed, as two users of a
// database meet.
#include "dbengine/os/range_lock.h"

#include <gtest/gtest.h>

#include <string>

#include "dbengine/os/file.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

TEST(LockFileHandleTest, ALockIsGivenBackByUnlockOrByClosing) {
  azl::testing::ScratchDir dir;
  const std::string path = PathToUtf8(dir.path() / "db.ldb");
  auto a = OpenLockFileHandle(path, LockFileAccess::kJoin);
  auto b = OpenLockFileHandle(path, LockFileAccess::kJoin);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_TRUE((*a)->created());
  EXPECT_FALSE((*b)->created());
  constexpr std::uint64_t kUser = 0x10000001;  // past the end, as users' locks are

  ASSERT_TRUE((*a)->TryLock(kUser, 1).ok());
  EXPECT_EQ((*b)->IsLocked(kUser, 1).value(), true);
  EXPECT_EQ((*b)->TryLock(kUser, 1).code(), Code::kInUse);
  ASSERT_TRUE((*a)->Unlock(kUser, 1).ok());
  EXPECT_EQ((*b)->IsLocked(kUser, 1).value(), false);
  ASSERT_TRUE((*b)->TryLock(kUser, 1).ok());

  EXPECT_EQ((*a)->TryLock(kUser, 1).code(), Code::kInUse);
  b->reset();
  EXPECT_TRUE((*a)->TryLock(kUser, 1).ok());
}

}  // namespace
}  // namespace azl::jet
