#include "dbengine/file.h"
#include "dbengine/testing/memory_file.h"
#include "dbengine/testing/faulty_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "tests/test_support.h"

namespace azl::jet {
namespace {

using Vec = std::vector<std::uint8_t>;

TEST(FileTest, MemoryFileReadsWritesAndRefusesShortReads) {
  MemoryFile f(Vec{1, 2, 3, 4});
  Vec out(2);
  ASSERT_TRUE(f.ReadAt(2, out).ok());
  EXPECT_EQ(out, (Vec{3, 4}));
  EXPECT_EQ(f.ReadAt(3, out).code(), Code::kIoError);
  EXPECT_EQ(f.ReadAt(100, out).code(), Code::kIoError);
  ASSERT_TRUE(f.WriteAt(5, Vec{9}).ok());  // extends, the gap is zero
  EXPECT_EQ(f.bytes(), (Vec{1, 2, 3, 4, 0, 9}));
  ASSERT_TRUE(f.Truncate(2).ok());
  EXPECT_EQ(f.Size(), 2u);
}

TEST(FileTest, FaultyFileFailsOrDropsFromTheKthWrite) {
  for (auto fault : {FaultyFile::Fault::kFail, FaultyFile::Fault::kDrop}) {
    SCOPED_TRACE(fault == FaultyFile::Fault::kFail ? "fail" : "drop");
    MemoryFile base(Vec(4, 0));
    FaultyFile f(base, 2, fault);
    EXPECT_TRUE(f.WriteAt(0, Vec{1}).ok());
    EXPECT_TRUE(f.WriteAt(1, Vec{2}).ok());
    const Status third = f.WriteAt(2, Vec{3});
    const Status fourth = f.WriteAt(3, Vec{4});
    EXPECT_EQ(third.ok(), fault == FaultyFile::Fault::kDrop);
    EXPECT_EQ(fourth.ok(), fault == FaultyFile::Fault::kDrop);
    // Only the writes before the fault reached the file.
    EXPECT_EQ(base.bytes(), (Vec{1, 2, 0, 0}));
    EXPECT_EQ(f.writes(), 4u);
    Vec out(4);
    ASSERT_TRUE(f.ReadAt(0, out).ok());
    EXPECT_EQ(out, (Vec{1, 2, 0, 0}));
  }
}

TEST(FileTest, FaultyFileCrashKeepsTheSyncedWritesAndAnyChosenOthers) {
  MemoryFile base(Vec{0, 0, 0, 0});
  FaultyFile f(base);
  ASSERT_TRUE(f.WriteAt(0, Vec{1}).ok());
  ASSERT_TRUE(f.WriteAt(4, Vec{5}).ok());  // extends the file
  ASSERT_TRUE(f.Sync().ok());
  ASSERT_TRUE(f.WriteAt(1, Vec{2}).ok());
  ASSERT_TRUE(f.WriteAt(1, Vec{3}).ok());  // the same byte again
  ASSERT_TRUE(f.WriteAt(6, Vec{7}).ok());
  ASSERT_EQ(f.log_size(), 6u);
  EXPECT_EQ(f.syncs(), 1u);
  EXPECT_EQ(base.bytes(), (Vec{1, 3, 0, 0, 5, 0, 7}));  // the writes went through

  const auto all = [](std::size_t) { return true; };
  const auto none = [](std::size_t) { return false; };
  const struct {
    std::size_t point;
    std::function<bool(std::size_t)> keep;
    std::size_t unsynced;
    Vec image;
  } cases[] = {
      {0, all, 0, {0, 0, 0, 0}},
      {2, none, 2, {0, 0, 0, 0}},           // nothing synced yet: all may go
      {2, [](std::size_t i) { return i == 1; }, 2, {0, 0, 0, 0, 5}},
      {3, none, 0, {1, 0, 0, 0, 5}},        // the sync keeps both
      {6, none, 3, {1, 0, 0, 0, 5}},
      {6, all, 3, {1, 3, 0, 0, 5, 0, 7}},
      {6, [](std::size_t i) { return i == 0; }, 3, {1, 2, 0, 0, 5}},  // an older write alone
      {6, [](std::size_t i) { return i == 2; }, 3, {1, 0, 0, 0, 5, 0, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("point " + std::to_string(c.point));
    EXPECT_EQ(f.UnsyncedAt(c.point), c.unsynced);
    EXPECT_EQ(f.CrashImage(c.point, c.keep), c.image);
  }
}

TEST(FileTest, PosixFileShortenedUnderUsGivesAnError) {
  azl::testing::ScratchDir dir;
  const auto path = dir.path() / "f.bin";
  azl::testing::WriteFileBytes(path, std::string(8192, 'a'));
  auto f = PosixFile::Open(path.string(), true);
  ASSERT_TRUE(f.ok()) << f.status().message();
  Vec out(4096);
  ASSERT_TRUE((*f)->ReadAt(4096, out).ok());
  ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
  EXPECT_EQ((*f)->ReadAt(4096, out).code(), Code::kIoError);
  ASSERT_TRUE((*f)->WriteAt(4096, Vec(10, 7)).ok());
  EXPECT_TRUE((*f)->Sync().ok());
  EXPECT_EQ((*f)->Size(), 4106u);
}

TEST(FileTest, PosixFileOpenErrors) {
  azl::testing::ScratchDir dir;
  EXPECT_EQ(PosixFile::Open((dir.path() / "missing").string(), false).status().code(),
            Code::kNotFound);
  EXPECT_EQ(PosixFile::Open(dir.path().string(), false).status().code(), Code::kCorruption);
}

}  // namespace
}  // namespace azl::jet
