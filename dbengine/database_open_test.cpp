// What opening decides, through an environment in memory (os/env.h): which
// path errors come first, when a database opens read-only, and how a writer
// and a reader meet the lock file beside it, with no real file system and
// no other process.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/engine.h"
#include "dbengine/jet_engine.h"
#include "dbengine/testing/memory_env.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

constexpr char kPath[] = "/db/edge.mdb";
constexpr char kLockPath[] = "/db/edge.ldb";

std::vector<std::uint8_t> EdgeBytes() {
  const std::string bytes =
      azl::testing::ReadFileBytes(azl::testing::DataFile("generated/edge-jet4.mdb"));
  return {bytes.begin(), bytes.end()};
}

// The error number and text `open` throws, or 0 and "".
struct Outcome {
  int number = 0;
  std::string text;
};
Outcome ErrorOf(const std::function<void()>& open) {
  try {
    open();
  } catch (const EngineError& e) {
    return {e.number(), e.text()};
  }
  return {};
}

OpenOptions ReadOnly() {
  OpenOptions o;
  o.read_only = true;
  return o;
}

TEST(DatabaseOpenTest, PathErrorsComeInAccesssOrder) {
  const struct {
    const char* path;
    int error;
  } kCases[] = {
      {"", ErrorNumber::kInvalidPath},
      {"/db/*.mdb", ErrorNumber::kInvalidPath},
      {"/nowhere/edge.mdb", ErrorNumber::kInvalidPath},
      {"/db/missing.mdb", ErrorNumber::kFileNotFound},
      {"/db/sub", ErrorNumber::kNotDatabase},  // a folder
      {"/db/hidden.mdb", ErrorNumber::kNoPermission},
  };
  MemoryEnv env;
  env.AddFolder("/db");
  env.AddFolder("/db/sub");
  env.AddFile(kPath, EdgeBytes());
  env.DenyLookup("/db/hidden.mdb");
  auto engine = NewJetEngine(env);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ErrorOf([&] { engine->OpenDatabase(c.path); }).number, c.error);
  }
}

// A file or folder we may not write to opens read-only, decided on the real
// file and folder: a link in a folder we may write leads no way round it.
// A read-only open makes no lock file.
TEST(DatabaseOpenTest, WhatCannotBeWrittenOpensReadOnly) {
  const struct {
    const char* name;
    std::function<void(MemoryEnv&)> setup;
    const char* path;
    bool read_only;
  } kCases[] = {
      {"a writable file in a writable folder",
       [](MemoryEnv& env) { env.AddFolder("/db"); env.AddFile(kPath, EdgeBytes()); }, kPath,
       false},
      {"a folder we may not write",
       [](MemoryEnv& env) { env.AddFolder("/db", false); env.AddFile(kPath, EdgeBytes()); },
       kPath, true},
      {"a file without write permission",
       [](MemoryEnv& env) { env.AddFolder("/db"); env.AddFile(kPath, EdgeBytes(), false); },
       kPath, true},
      {"a link to a file in a folder we may not write",
       [](MemoryEnv& env) {
         env.AddFolder("/db", false);
         env.AddFile(kPath, EdgeBytes());
         env.AddFolder("/mine");
         env.AddLink("/mine/edge.mdb", kPath);
       },
       "/mine/edge.mdb", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MemoryEnv env;
    c.setup(env);
    auto engine = NewJetEngine(env);
    auto db = engine->OpenDatabase(c.path);
    EXPECT_EQ(db->IsReadOnly(), c.read_only);
    EXPECT_EQ(env.Exists(kLockPath), !c.read_only);
    if (c.read_only) {
      auto field = db->FindTableDef("Customers")->Fields()[1];
      EXPECT_EQ(ErrorOf([&] { field->SetAllowZeroLength(kFalse); }).number, ErrorNumber::kReadOnly);
    }
    db->Close();
    EXPECT_FALSE(env.Exists(kLockPath));
  }
}

// Beside the lock file: a write is refused (naming whom it met; a lock
// file we cannot read refuses the open already) where a reader opens with
// a note, and nothing of the database changes.
TEST(DatabaseOpenTest, TheLockFileDecidesWhoMayWrite) {
  const struct {
    const char* name;
    std::function<std::unique_ptr<LockFileHandle>(MemoryEnv&)> other;
    int writer_error;
    const char* writer_text;  // a part of the writer's error
    const char* reader_note;  // a part of the reader's note ("" for none)
  } kCases[] = {
      {"no lock file", [](MemoryEnv&) { return nullptr; }, 0, "", ""},
      {"a stale lock file (a user who left)",
       [](MemoryEnv& env) {
         std::vector<std::uint8_t> entry(64, 0);
         entry[0] = 'P';
         entry[32] = 'A';
         env.AddFile(kLockPath, entry);
         return nullptr;
       },
       0, "", ""},
      {"a lock file that holds no names",
       [](MemoryEnv& env) {
         env.AddFile(kLockPath, std::vector<std::uint8_t>(128, 'A'));
         return nullptr;
       },
       ErrorNumber::kInUse, "holds no name", "holds no name"},
      {"another user",
       [](MemoryEnv& env) { return env.TakeUser(kLockPath, 1, "PC-OTHER", "Admin").value(); },
       ErrorNumber::kInUse, "user 'Admin' on computer 'PC-OTHER'",
       "it is open in another program: user 'Admin' on computer 'PC-OTHER'"},
      {"a lock file of a length no users make",
       [](MemoryEnv& env) {
         env.AddFile(kLockPath, std::vector<std::uint8_t>(65, 0));
         return nullptr;
       },
       ErrorNumber::kInUse, "remove the lock file if no one has", "not a whole number"},
      {"a lock file where there are no byte-range locks",
       [](MemoryEnv& env) {
         env.SetByteRangeLocks(false);
         env.AddFile(kLockPath, {});
         return nullptr;
       },
       ErrorNumber::kCannotLock, "keeps no byte-range locks", "may have it open unseen"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MemoryEnv env;
    env.AddFolder("/db");
    env.AddFile(kPath, EdgeBytes());
    const std::unique_ptr<LockFileHandle> other = c.other(env);
    const std::vector<std::uint8_t> before = env.Bytes(kPath);
    auto engine = NewJetEngine(env);

    auto reader = engine->OpenDatabase(kPath, ReadOnly());
    EXPECT_FALSE(reader->TableDefs().empty());
    const std::string note = reader->SharingNote();
    EXPECT_EQ(note.empty(), *c.reader_note == '\0') << note;
    EXPECT_NE(note.find(c.reader_note), std::string::npos) << note;
    reader->Close();

    const Outcome writer = ErrorOf([&] {
      engine->OpenDatabase(kPath)->FindTableDef("Customers")->SetAllowZeroLengths(
          {{"City", kTrue}});
    });
    EXPECT_EQ(writer.number, c.writer_error) << writer.text;
    EXPECT_NE(writer.text.find(c.writer_text), std::string::npos) << writer.text;
    if (writer.number != 0) {
      EXPECT_EQ(env.Bytes(kPath), before);
    }
  }
}

// Two opens of ours meet in the lock file as two users: both open, and
// each one's write is refused while the other is open. Told to ignore the
// lock file, a writer neither looks at it nor joins it.
TEST(DatabaseOpenTest, OpensOfOursTakeTurnsAndTheLockFileIgnoredOnRequest) {
  MemoryEnv env;
  env.AddFolder("/db");
  env.AddFile(kPath, EdgeBytes());
  auto engine = NewJetEngine(env);
  auto write = [](Database& db) {
    db.FindTableDef("Customers")->SetAllowZeroLengths({{"City", kTrue}});
  };
  {
    auto first = engine->OpenDatabase(kPath);
    auto second = engine->OpenDatabase(kPath);
    for (Database* db : {first.get(), second.get()}) {
      const Outcome refused = ErrorOf([&] { write(*db); });
      EXPECT_EQ(refused.number, ErrorNumber::kInUse);
      EXPECT_NE(refused.text.find("user 'azledit' on computer 'MEMORY-PC'"), std::string::npos)
          << refused.text;
    }
    first->Close();
    EXPECT_EQ(ErrorOf([&] { write(*second); }).number, 0);
  }
  EXPECT_FALSE(env.Exists(kLockPath));
  auto other = env.TakeUser(kLockPath, 1, "PC-OTHER", "Admin");
  ASSERT_TRUE(other.ok()) << other.status().message();
  const std::vector<std::uint8_t> lock_before = env.Bytes(kLockPath);
  OpenOptions ignore;
  ignore.ignore_lock_file = true;
  auto db = engine->OpenDatabase(kPath, ignore);
  EXPECT_FALSE(db->IsReadOnly());
  db->FindTableDef("Customers")->SetAllowZeroLengths({{"City", kFalse}});
  db->Close();
  EXPECT_EQ(env.Bytes(kLockPath), lock_before);
}

// Where the file system refuses a lock on the whole database file, a write
// fails with 3050, saying why and how to go round it; told to ignore the
// lock file, a writer takes neither lock and writes.
TEST(DatabaseOpenTest, AWholeFileLockRefusedIsCannotLockAndCanBeGoneRound) {
  MemoryEnv env;
  env.AddFolder("/db");
  env.AddFile(kPath, EdgeBytes());
  env.SetWholeFileLocks(false);
  auto engine = NewJetEngine(env);
  const std::vector<std::uint8_t> before = env.Bytes(kPath);
  const Outcome refused = ErrorOf([&] {
    engine->OpenDatabase(kPath)->FindTableDef("Customers")->SetAllowZeroLengths(
        {{"City", kTrue}});
  });
  EXPECT_EQ(refused.number, ErrorNumber::kCannotLock) << refused.text;
  EXPECT_NE(refused.text.find("refuses a lock on the whole file"), std::string::npos)
      << refused.text;
  EXPECT_NE(refused.text.find("--ignore-lock-file"), std::string::npos) << refused.text;
  EXPECT_EQ(env.Bytes(kPath), before);
  OpenOptions ignore;
  ignore.ignore_lock_file = true;
  EXPECT_EQ(ErrorOf([&] {
              engine->OpenDatabase(kPath, ignore)->FindTableDef("Customers")->SetAllowZeroLengths(
                  {{"City", kTrue}});
            }).number,
            0);
}

}  // namespace
}  // namespace azl::jet
