// The lock file beside a database: reading it, claiming it, and the engine
// beside another user that lock_holder plays (tests/lock_holder.cpp).
#include "dbengine/lock/lock_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "dbengine/engine.h"
#include "tests/lock_holder_process.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

namespace fs = std::filesystem;
using azl::testing::DataFile;
using azl::testing::LockHolderProcess;
using azl::testing::ReadFileBytes;
using azl::testing::ScratchCopy;
using azl::testing::ScratchDir;
using azl::testing::WriteFileBytes;
using State = LockFileReport::State;

// One 64-byte entry: computer, user, zero-padded.
std::string Entry(const std::string& computer, const std::string& user) {
  std::string e(64, '\0');
  e.replace(0, computer.size(), computer);
  e.replace(32, user.size(), user);
  return e;
}

TEST(LockFileTest, PathBesideTheDatabase) {
  const struct {
    const char* db;
    const char* lock;
  } kCases[] = {
      {"/d/Sales.mdb", "/d/Sales.ldb"},       {"/d/Sales.MDE", "/d/Sales.ldb"},
      {"/d/Sales.accdb", "/d/Sales.laccdb"},  {"/d/Sales.ACCDE", "/d/Sales.laccdb"},
      {"/d/Sales.accdr", "/d/Sales.laccdb"},  {"/d.v2/Sales", "/d.v2/Sales.ldb"},
      {"Sales.bak.mdb", "Sales.bak.ldb"},
  };
  for (const auto& c : kCases) EXPECT_EQ(LockFilePath(c.db), c.lock) << c.db;
}

// No lock file, or one that no one holds (left by a crash), blocks nobody.
// We join as user 1 (our entry over the first), and leaving last removes
// the file, as the engine's users do.
TEST(LockFileTest, NoLockFileOrAStaleOneDoesNotBlock) {
  const struct {
    const char* name;
    std::optional<std::string> contents;
  } kCases[] = {
      {"none", std::nullopt},
      {"empty", std::string()},
      {"stale", Entry("PC-GONE", "Admin") + Entry("PC-LEFT", "Bob")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = (dir.path() / "db.ldb").string();
    if (c.contents) WriteFileBytes(path, *c.contents);

    EXPECT_EQ(InspectLockFile(path).state, State::kFree);
    {
      auto claim = LockFileClaim::Join(path, "HOST-1");
      ASSERT_TRUE(claim.ok()) << claim.status().message();
      EXPECT_EQ((*claim)->user(), 1);
      EXPECT_EQ(ReadFileBytes(path).substr(0, 64), Entry("HOST-1", "azledit"));
      EXPECT_TRUE((*claim)->TakeOthers().ok());
    }
    EXPECT_FALSE(fs::exists(path));
  }
}

// Beside other users we join at the first free place, writing only our
// entry; a write's moment is refused naming them, and a read only looks.
// Once they leave, the moment goes through, and the last to leave removes
// the file.
TEST(LockFileTest, LiveUsersAreJoinedAndRefuseAWriteNamed) {
  ScratchDir dir;
  const std::string path = (dir.path() / "db.laccdb").string();
  {
    LockHolderProcess first(path, "PC-OTHER", "Admin");
    LockHolderProcess second(path, "LAPTOP", "maria");
    ASSERT_EQ(first.user(), 1) << first.first_line();
    ASSERT_EQ(second.user(), 2) << second.first_line();

    LockFileReport report = InspectLockFile(path);
    EXPECT_EQ(report.state, State::kInUse);
    EXPECT_EQ(report.Describe(),
              "user 'Admin' on computer 'PC-OTHER', user 'maria' on computer 'LAPTOP'");

    const std::string before = ReadFileBytes(path);
    auto claim = LockFileClaim::Join(path, "HOST-1");
    ASSERT_TRUE(claim.ok()) << claim.status().message();
    EXPECT_EQ((*claim)->user(), 3);
    EXPECT_EQ(ReadFileBytes(path), before + Entry("HOST-1", "azledit"));
    const Status refused = (*claim)->TakeOthers();
    EXPECT_EQ(refused.code(), Code::kInUse);
    EXPECT_EQ(refused.message(),
              "it is open in another program: user 'Admin' on computer 'PC-OTHER', "
              "user 'maria' on computer 'LAPTOP'; try again once they have closed it");

    // The first leaves; the second still holds, and we are still there.
    EXPECT_EQ(first.Release(), 0);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(InspectLockFile(path).Describe(),
              "user 'maria' on computer 'LAPTOP', user 'azledit' on computer 'HOST-1'");
    EXPECT_EQ(second.Release(), 0);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE((*claim)->TakeOthers().ok());
  }
  EXPECT_FALSE(fs::exists(path));
}

// While we are joined, another user joins beside us; while a write of
// ours holds the others' places, nobody can.
TEST(LockFileTest, OthersJoinBesideUsButNotWhileWeWrite) {
  ScratchDir dir;
  const std::string path = (dir.path() / "db.ldb").string();
  auto claim = LockFileClaim::Join(path, "HOST-1");
  ASSERT_TRUE(claim.ok()) << claim.status().message();
  {
    ASSERT_TRUE((*claim)->TakeOthers().ok());
    LockHolderProcess other(path, "PC-OTHER", "Admin");
    EXPECT_EQ(other.first_line(), "no free user");
    EXPECT_EQ(InspectLockFile(path).Describe(), "user 'azledit' on computer 'HOST-1'");
    (*claim)->ReleaseOthers();
  }
  {
    LockHolderProcess other(path, "PC-OTHER", "Admin");
    EXPECT_EQ(other.user(), 2) << other.first_line();
    EXPECT_EQ((*claim)->TakeOthers().code(), Code::kInUse);
  }
  claim->reset();
  EXPECT_FALSE(fs::exists(path));
}

// A lock file that is not a sound one is taken as "someone may have the
// database open": a claim is refused with what is wrong, a look says so,
// nothing is changed, and nothing hangs (the FIFO).
TEST(LockFileTest, DamagedOrHostileLockFileIsDoubtful) {
  const struct {
    const char* name;
    std::function<void(const fs::path&, const fs::path&)> make;
    const char* why;
  } kCases[] = {
      {"wrong size",
       [](const fs::path& p, const fs::path&) { WriteFileBytes(p, Entry("PC", "Admin") + "x"); },
       "is 65 bytes long"},
      {"no ending zero",
       [](const fs::path& p, const fs::path&) { WriteFileBytes(p, std::string(64, 'A')); },
       "holds no name at byte 0"},
      {"binary garbage",
       [](const fs::path& p, const fs::path&) {
         WriteFileBytes(p, Entry("PC", "Admin") + Entry("\x01\x02\x7f", "\x03"));
       },
       "holds no name at byte 64"},
      {"too long",
       [](const fs::path& p, const fs::path&) { WriteFileBytes(p, std::string(16384, '\0')); },
       "is longer than the 16320 bytes"},
      {"folder", [](const fs::path& p, const fs::path&) { fs::create_directory(p); },
       "is a folder"},
      {"FIFO", [](const fs::path& p, const fs::path&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "is a FIFO"},
      {"symlink to a sound file",
       [](const fs::path& p, const fs::path& dir) {
         WriteFileBytes(dir / "elsewhere", "");
         fs::create_symlink(dir / "elsewhere", p);
       },
       "is a symbolic link"},
      {"dangling symlink",
       [](const fs::path& p, const fs::path& dir) { fs::create_symlink(dir / "nowhere", p); },
       "is a symbolic link"},
      {"hard link to another file",
       [](const fs::path& p, const fs::path& dir) {
         WriteFileBytes(dir / "elsewhere", "precious");
         fs::create_hard_link(dir / "elsewhere", p);
       },
       "has 2 names"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const fs::path path = dir.path() / "db.ldb";
    c.make(path, dir.path());
    const auto before = fs::symlink_status(path).type();

    // A second name of a sound file is no sign to a reader; only a writer
    // would harm what it names.
    LockFileReport report = InspectLockFile(path.string());
    if (std::string(c.name) != "hard link to another file") {
      EXPECT_EQ(report.state, State::kDoubtful);
      EXPECT_NE(report.Describe().find(c.why), std::string::npos) << report.Describe();
      EXPECT_NE(report.Describe().find("another program may have the database open"),
                std::string::npos);
    }

    auto claim = LockFileClaim::Join(path.string(), "HOST-1");
    ASSERT_FALSE(claim.ok());
    EXPECT_EQ(claim.status().code(), Code::kInUse);
    EXPECT_NE(claim.status().message().find(c.why), std::string::npos)
        << claim.status().message();
    EXPECT_EQ(fs::symlink_status(path).type(), before);
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
    if (fs::exists(dir.path() / "elsewhere")) {
      EXPECT_EQ(ReadFileBytes(dir.path() / "elsewhere"),
                std::string(c.name) == "hard link to another file" ? "precious" : "");
    }
  }
}

// A lock file we have just made, whose locks answer as told.
class ScriptedHandle final : public LockFileHandle {
 public:
  ScriptedHandle(Status lock, Result<bool> locked, bool* removed)
      : lock_(std::move(lock)), locked_(std::move(locked)), removed_(removed) {}
  bool created() const override { return true; }
  Result<bool> IsLocked(std::uint64_t, std::uint64_t) const override { return locked_; }
  Status TryLock(std::uint64_t, std::uint64_t) override { return lock_; }
  Status Unlock(std::uint64_t, std::uint64_t) override { return Status::Ok(); }
  Result<std::vector<std::uint8_t>> Read(std::size_t, bool* longer) const override {
    *longer = false;
    return std::vector<std::uint8_t>{};
  }
  Status WriteAt(std::uint64_t, std::span<const std::uint8_t>) override {
    ADD_FAILURE() << "wrote to a lock file it could not lock";
    return Status::Ok();
  }
  Status Truncate(std::uint64_t) override {
    ADD_FAILURE() << "cut a lock file it could not lock";
    return Status::Ok();
  }
  Status RemoveIfStillAt(const std::string&) override {
    *removed_ = true;
    return Status::Ok();
  }
  Result<bool> IsStillAt(const std::string&) const override { return true; }
  std::uint64_t link_count() const override { return 1; }

 private:
  Status lock_;
  Result<bool> locked_;
  bool* removed_;
};

// Where the file system keeps no byte-range locks, a writer is refused
// (3050 above us) and a reader told; the lock file made for the attempt
// goes again. A file we made that someone joined before we could lock it is
// theirs and stays.
TEST(LockFileTest, UnlockableOrJoinedFileRefusesAClaimAndIsRemovedOnlyIfUnused) {
  const Status kNoLocks =
      Status::Error(Code::kNotSupported, "the file system keeps no byte-range locks");
  const struct {
    const char* name;
    Status lock;
    Result<bool> locked;
    Code claim_code;
    State inspected;
    bool removed;
  } kCases[] = {
      {"no byte-range locks", kNoLocks, kNoLocks, Code::kCannotLock, State::kCannotTell, true},
      {"joined meanwhile", Status::Error(Code::kInUse, "held"), true, Code::kInUse, State::kInUse,
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    bool removed = false;
    auto opener = [&](const std::string&,
                      LockFileAccess) -> Result<std::unique_ptr<LockFileHandle>> {
      return std::unique_ptr<LockFileHandle>(new ScriptedHandle(c.lock, c.locked, &removed));
    };
    EXPECT_EQ(InspectLockFile("/d/db.ldb", opener).state, c.inspected);
    auto claim = LockFileClaim::Join("/d/db.ldb", "HOST-1", opener);
    ASSERT_FALSE(claim.ok());
    EXPECT_EQ(claim.status().code(), c.claim_code) << claim.status().message();
    EXPECT_EQ(removed, c.removed);
  }
}

// A lock file that cannot be made or opened for a cause of ours, not
// another user's (a name too long, no space, no inodes, no permission):
// 3050 above us, with the cause, never "in use".
TEST(LockFileTest, ALockFileThatCannotBeMadeSaysWhy) {
  const struct {
    const char* name;
    Status opened;
    const char* why;
  } kCases[] = {
      {"name too long", Status::Error(Code::kInvalidPath, "the name is too long"),
       "longer than the file system allows"},
      {"no space or no inodes",
       Status::Error(Code::kIoError, "cannot open '/d/db.ldb': No space left on device"),
       "No space left on device"},
      {"quota", Status::Error(Code::kIoError, "cannot open '/d/db.ldb': Disk quota exceeded"),
       "Disk quota exceeded"},
      {"no permission", Status::Error(Code::kNoPermission, "no permission to open '/d/db.ldb'"),
       "no permission to make or open its lock file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto opener = [&](const std::string&,
                      LockFileAccess) -> Result<std::unique_ptr<LockFileHandle>> {
      return c.opened;
    };
    auto claim = LockFileClaim::Join("/d/db.ldb", "HOST-1", opener);
    ASSERT_FALSE(claim.ok());
    EXPECT_EQ(claim.status().code(), Code::kCannotLock) << claim.status().message();
    EXPECT_NE(claim.status().message().find(c.why), std::string::npos)
        << claim.status().message();
  }
}

// A legal 255-byte database name whose lock-file name the file system
// cannot hold: writes are refused with 3050 and the cause (and go through
// round the lock file on request); reads carry no note.
TEST(LockFileTest, ADatabaseNameAtTheLimitIsNoUserBesideUs) {
  ScratchDir dir;
  const fs::path path = dir.path() / (std::string(249, 'n') + ".accdb");
  ASSERT_EQ(path.filename().string().size(), 255u);
  fs::copy_file(DataFile("generated/edge-ace.accdb"), path);
  auto engine = NewJetEngine();
  auto reader = engine->OpenDatabase(path.string(), OpenOptions{.read_only = true});
  EXPECT_EQ(reader->SharingNote(), "");
  reader->Close();
  try {
    engine->OpenDatabase(path.string());
    FAIL() << "opened writable without a lock file";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), ErrorNumber::kCannotLock) << e.text();
    EXPECT_NE(e.text().find("longer than the file system allows"), std::string::npos) << e.text();
    EXPECT_NE(e.text().find("--ignore-lock-file"), std::string::npos) << e.text();
  }
  OpenOptions ignore;
  ignore.ignore_lock_file = true;
  EXPECT_FALSE(engine->OpenDatabase(path.string(), ignore)->IsReadOnly());
}

// The engine beside another user: the database opens writable and lists;
// a write is refused with 3045 naming them and writes nothing; once they
// leave it goes through. While we have it open, they can join beside us.
class EngineBesideAnotherUser : public ::testing::TestWithParam<const char*> {};

TEST_P(EngineBesideAnotherUser, OpensListsRefusesWritesUntilTheyLeaveAndLetsThemJoin) {
  ScratchCopy copy(DataFile(GetParam()));
  const std::string lock_path = LockFilePath(copy.str());
  auto engine = NewJetEngine();
  const std::string before = ReadFileBytes(copy.path());
  auto db = engine->OpenDatabase(copy.str());
  std::shared_ptr<TableDef> table;
  std::shared_ptr<Field> field;
  for (const auto& t : db->TableDefs()) {
    for (const auto& f : t->Fields()) {
      if (!field && f->HasAllowZeroLength()) table = t, field = f;
    }
  }
  ASSERT_TRUE(field);
  const Truth flipped = static_cast<Truth>(~field->AllowZeroLength());
  {
    LockHolderProcess other(lock_path, "PC-OTHER", "Admin");
    ASSERT_EQ(other.user(), 2) << other.first_line();
    auto beside = engine->OpenDatabase(copy.str());
    EXPECT_FALSE(beside->IsReadOnly());
    EXPECT_FALSE(beside->TableDefs().empty());
    beside->Close();
    const std::function<void()> kWrites[] = {
        [&] { field->SetAllowZeroLength(flipped); },
        [&] { db->SetAllowZeroLengths({{table, {{field->Name(), flipped}}}}); },
        [&] { table->EmptyToNull({field->Name()}, false); },
    };
    for (const auto& write : kWrites) {
      try {
        write();
        FAIL() << "a write went through beside another user";
      } catch (const EngineError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::kInUse);
        EXPECT_NE(e.text().find("user 'Admin' on computer 'PC-OTHER'"), std::string::npos)
            << e.text();
        EXPECT_NE(e.text().find("try again once they have closed it"), std::string::npos);
      }
    }
    db->Flush();
    EXPECT_EQ(ReadFileBytes(copy.path()), before);
  }
  field->SetAllowZeroLength(flipped);
  db->Flush();
  EXPECT_EQ(field->AllowZeroLength(), flipped);
  db->Close();
  EXPECT_FALSE(fs::exists(lock_path));
}

// Told to ignore the lock file, a writer neither looks at it nor joins it.
TEST_P(EngineBesideAnotherUser, IgnoringTheLockFileWritesAnyway) {
  ScratchCopy copy(DataFile(GetParam()));
  const std::string lock_path = LockFilePath(copy.str());
  LockHolderProcess other(lock_path, "PC-OTHER", "Admin");
  ASSERT_EQ(other.user(), 1);
  const std::string lock_before = ReadFileBytes(lock_path);
  auto engine = NewJetEngine();
  OpenOptions ignore;
  ignore.ignore_lock_file = true;
  auto db = engine->OpenDatabase(copy.str(), ignore);
  EXPECT_FALSE(db->IsReadOnly());
  db->Close();
  EXPECT_EQ(ReadFileBytes(lock_path), lock_before);
}

INSTANTIATE_TEST_SUITE_P(Files, EngineBesideAnotherUser,
                         ::testing::Values("real/jet3-4-tables-azl-mixed.mdb",
                                           "generated/edge-jet4.mdb",
                                           "generated/edge-ace.accdb"));

}  // namespace
}  // namespace azl::jet
