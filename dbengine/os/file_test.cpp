/*
 * Tests the file layer at two levels: MemoryFile and FaultyFile, which hold or replay bytes in
 * memory, and DiskFile on a real scratch folder. FaultyFile wraps a MemoryFile, passing writes
 * through to it while logging each write and sync, so a test can inject a failed or silently
 * dropped write from a chosen count, or rebuild the bytes a crash at any log point could leave.
 * The DiskFile tests stand for several users by opening one path twice in the same process. They
 * check that locks, the writer lock and out-of-range reads behave alike whichever system runs
 * them.
 */
#include "dbengine/os/file.h"
#include "dbengine/testing/memory_file.h"
#include "dbengine/testing/faulty_file.h"

#include <gtest/gtest.h>

#include <filesystem>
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
  // Offset 3 with 2 bytes wanted reaches byte 4 of a 4-byte file, so the whole read is refused
  // rather than returning the one byte there.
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
    // With a fault count of 2, writes 0 and 1 pass and every write from the third on is hit by the
    // fault.
    FaultyFile f(base, 2, fault);
    EXPECT_TRUE(f.WriteAt(0, Vec{1}).ok());
    EXPECT_TRUE(f.WriteAt(1, Vec{2}).ok());
    const Status third = f.WriteAt(2, Vec{3});
    const Status fourth = f.WriteAt(3, Vec{4});
    EXPECT_EQ(third.ok(), fault == FaultyFile::Fault::kDrop);
    EXPECT_EQ(fourth.ok(), fault == FaultyFile::Fault::kDrop);
    // Only the writes before the fault reached the file.
    EXPECT_EQ(base.bytes(), (Vec{1, 2, 0, 0}));
    // Faulted writes still count: four were asked for, though only two reached the base.
    EXPECT_EQ(f.writes(), 4u);
    Vec out(4);
    // Reading through the wrapper shows the base bytes, so a dropped write is invisible to later
    // reads as well.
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
  // The log holds the five writes plus the sync, which sits at index 2; a crash point counts the
  // log entries that happened before it.
  ASSERT_EQ(f.log_size(), 6u);
  EXPECT_EQ(f.syncs(), 1u);
  // Through the wrapper, writes land at once; only CrashImage models what a crash could lose.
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
    // The keep predicate indexes the unsynced writes since the last sync, oldest first: at point 6
    // index 0 is the write of 2, index 1 the write of 3 and index 2 the write of 7 at offset 6.
    // Keeping index 2 alone still extends the file, and the skipped byte at offset 5 reads as
    // zero.
    EXPECT_EQ(f.CrashImage(c.point, c.keep), c.image);
  }
}

TEST(DiskFileTest, ShortenedUnderUsGivesAnError) {
  azl::testing::ScratchDir dir;
  const auto path = dir.path() / "f.bin";
  azl::testing::WriteFileBytes(path, std::string(8192, 'a'));
  auto f = DiskFile::Open(PathToUtf8(path), OpenMode::kReadWrite);
  ASSERT_TRUE(f.ok()) << f.status().message();
  Vec out(4096);
  ASSERT_TRUE((*f)->ReadAt(4096, out).ok());
  // The file is shortened by another path while open, so the second read at 4096 finds no bytes at
  // all and gets the past-end error.
  std::filesystem::resize_file(path, 4096);
  EXPECT_EQ((*f)->ReadAt(4096, out).code(), Code::kIoError);
  ASSERT_TRUE((*f)->WriteAt(4096, Vec(10, 7)).ok());
  EXPECT_TRUE((*f)->Sync().ok());
  // The write at 4096 extends the file by its 10 bytes: 4096 + 10 = 4106.
  EXPECT_EQ((*f)->Size(), 4106u);
  ASSERT_TRUE((*f)->Truncate(3).ok());
  EXPECT_EQ((*f)->Size(), 3u);
  EXPECT_EQ(azl::testing::ReadFileBytes(path), "aaa");
}

// Pieces written at once land one after another, however many there are.
TEST(DiskFileTest, GatheredPiecesLandInOrder) {
  azl::testing::ScratchDir dir;
  const auto path = dir.path() / "f.bin";
  // The gathered write starts at offset 1, so the leading x stays; the pieces total 444 bytes,
  // more than enough to cover the old yz.
  azl::testing::WriteFileBytes(path, "xyz");
  auto f = DiskFile::Open(PathToUtf8(path), OpenMode::kReadWrite);
  ASSERT_TRUE(f.ok()) << f.status().message();
  std::vector<Vec> pieces;
  std::string expected = "x";
  for (int i = 0; i < 150; ++i) {  // more than one call takes
    // Sizes cycle through 0 to 6, so every seventh piece is empty and must be skipped without
    // stalling; 150 pieces take at least three batches.
    pieces.emplace_back(static_cast<std::size_t>(i % 7), static_cast<std::uint8_t>('a' + i % 26));
    expected.append(pieces.back().begin(), pieces.back().end());
  }
  std::vector<std::span<const std::uint8_t>> spans(pieces.begin(), pieces.end());
  ASSERT_TRUE((*f)->WriteGatheredAt(1, spans).ok());
  EXPECT_EQ(azl::testing::ReadFileBytes(path), expected);
}

TEST(DiskFileTest, OpenErrors) {
  azl::testing::ScratchDir dir;
  const std::string missing = PathToUtf8(dir.path() / "missing");
  EXPECT_EQ(DiskFile::Open(missing, OpenMode::kRead).status().code(), Code::kNotFound);
  EXPECT_EQ(DiskFile::Open(missing, OpenMode::kReadWrite).status().code(), Code::kNotFound);
  // Neither failed open may create the file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));  // only kReadWriteCreate makes it
  // A folder opens as something other than a regular file and is refused as corrupt rather than as
  // missing.
  EXPECT_EQ(DiskFile::Open(PathToUtf8(dir.path()), OpenMode::kRead).status().code(),
            Code::kCorruption);
}

// Names reach the file system intact, whatever their script: UTF-8 here is
// UTF-16 at the Windows boundary.
TEST(DiskFileTest, NonAsciiNamesRoundTrip) {
  azl::testing::ScratchDir dir;
  const std::string name = "Gr\xc3\xb6\xc3\x9f""e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81.mdb";
  const std::string path = PathToUtf8(dir.path()) + "/" + name;
  {
    auto f = DiskFile::Open(path, OpenMode::kReadWriteCreate);
    ASSERT_TRUE(f.ok()) << f.status().message();
    ASSERT_TRUE((*f)->WriteAt(0, Vec{1, 2, 3}).ok());
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(PathToUtf8(entry.path().filename()));
  }
  EXPECT_EQ(names, std::vector<std::string>{name});
  auto again = DiskFile::Open(path, OpenMode::kRead);
  ASSERT_TRUE(again.ok()) << again.status().message();
  EXPECT_EQ((*again)->Size(), 3u);
  EXPECT_TRUE(FolderIsWritable(PathToUtf8(dir.path())));
  // A folder that does not exist counts as not writable rather than giving an error.
  EXPECT_FALSE(FolderIsWritable(PathToUtf8(dir.path() / "no such folder")));
}

// Two opens of one file stand for two users: locks belong to the open file,
// so they conflict even within one process.
TEST(DiskFileTest, ByteRangeLocksConflictBetweenOpenFiles) {
  azl::testing::ScratchDir dir;
  const std::string path = PathToUtf8(dir.path() / "f.ldb");
  auto a = DiskFile::Open(path, OpenMode::kReadWriteCreate);
  auto b = DiskFile::Open(path, OpenMode::kReadWriteCreate);
  ASSERT_TRUE(a.ok() && b.ok());
  DiskFile& x = **a;
  DiskFile& y = **b;
  // Both opens asked to create, but only the first made the file; the second found it there.
  EXPECT_TRUE(x.created());
  EXPECT_FALSE(y.created());
  constexpr std::uint64_t kFar = 0x10000000;  // past the end, as lock ranges usually are

  ASSERT_TRUE(x.TryLockRange(kFar + 3, 1, LockKind::kShared).ok());
  // The query asks about a write lock, so even a shared lock held elsewhere counts: bytes kFar to
  // kFar+2 are free, while kFar+3 is held.
  EXPECT_EQ(y.IsRangeLocked(kFar, 3).value(), false);
  EXPECT_EQ(y.IsRangeLocked(kFar, 4).value(), true);
  ASSERT_TRUE(x.UnlockRange(kFar + 3, 1).ok());
  EXPECT_EQ(y.IsRangeLocked(kFar, 4).value(), false);

  // Shared with shared is fine; exclusive conflicts with either.
  ASSERT_TRUE(x.TryLockRange(kFar, 10, LockKind::kShared).ok());
  EXPECT_TRUE(y.TryLockRange(kFar + 5, 1, LockKind::kShared).ok());
  // The range kFar+9 to kFar+10 overlaps the last byte of x's shared range, so it conflicts.
  EXPECT_EQ(y.TryLockRange(kFar + 9, 2, LockKind::kExclusive).code(), Code::kInUse);
  ASSERT_TRUE(y.UnlockRange(kFar + 5, 1).ok());
  ASSERT_TRUE(x.UnlockRange(kFar, 10).ok());

  ASSERT_TRUE(x.TryLockRange(kFar, 1, LockKind::kExclusive).ok());
  EXPECT_EQ(y.TryLockRange(kFar, 1, LockKind::kShared).code(), Code::kInUse);
  EXPECT_EQ(y.TryLockRange(kFar, 1, LockKind::kExclusive).code(), Code::kInUse);
  // Locks are per byte, so the lock on kFar does not reach kFar+1.
  EXPECT_TRUE(y.TryLockRange(kFar + 1, 1, LockKind::kExclusive).ok());  // the next byte is free
  ASSERT_TRUE(x.UnlockRange(kFar, 1).ok());
  EXPECT_TRUE(y.TryLockRange(kFar, 1, LockKind::kExclusive).ok());

  // Closing a file ends its locks, and only its own.
  b->reset();
  // Before the reset y held kFar and kFar+1 exclusively; x can now lock both.
  EXPECT_TRUE(x.TryLockRange(kFar, 2, LockKind::kExclusive).ok());
}

TEST(DiskFileTest, OneWriterLockPerFileWhichReadersIgnore) {
  azl::testing::ScratchDir dir;
  const auto path = dir.path() / "f.mdb";
  azl::testing::WriteFileBytes(path, "abcd");
  auto a = DiskFile::Open(PathToUtf8(path), OpenMode::kReadWrite);
  auto b = DiskFile::Open(PathToUtf8(path), OpenMode::kReadWrite);
  ASSERT_TRUE(a.ok() && b.ok());
  ASSERT_TRUE((*a)->TryLockExclusive().ok());
  EXPECT_EQ((*b)->TryLockExclusive().code(), Code::kInUse);
  Vec out(4);
  // The writer lock does not stop reads through another open.
  EXPECT_TRUE((*b)->ReadAt(0, out).ok());
  a->reset();
  // Closing a releases its writer lock without an explicit unlock.
  EXPECT_TRUE((*b)->TryLockExclusive().ok());
}

// A writer may give the lock back and keep the file open (to take it again
// only for the moment of a write); another open may then take it.
TEST(DiskFileTest, TheWriterLockIsGivenBackWhileTheFileStaysOpen) {
  azl::testing::ScratchDir dir;
  const auto path = dir.path() / "f.mdb";
  azl::testing::WriteFileBytes(path, "abcd");
  auto a = DiskFile::Open(PathToUtf8(path), OpenMode::kReadWrite);
  auto b = DiskFile::Open(PathToUtf8(path), OpenMode::kReadWrite);
  ASSERT_TRUE(a.ok() && b.ok());
  ASSERT_TRUE((*a)->TryLockExclusive().ok());
  (*a)->UnlockExclusive();
  ASSERT_TRUE((*b)->TryLockExclusive().ok());
  // Having given the lock back, a is refused like any other open while b holds it.
  EXPECT_EQ((*a)->TryLockExclusive().code(), Code::kInUse);
  (*b)->UnlockExclusive();
  EXPECT_TRUE((*a)->TryLockExclusive().ok());
}

}  // namespace
}  // namespace azl::jet
