// A writer stopped at every write of a run, through the environment
// (os/env.h), so the cut falls on the lock file's writes as well as the
// database's: while the lock file is claimed (our entry written, the file
// cut to it), while the change is written, and while the lock file is
// released (removed). Whatever the point, the next user finds the database
// sound with each field old or new, and no lock left behind that keeps it
// from writing: the operating system ends a dead writer's locks, and a lock
// file without them is stale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/engine.h"
#include "dbengine/jet_engine.h"
#include "dbengine/lock/lock_file.h"
#include "dbengine/testing/faulty_env.h"
#include "dbengine/testing/memory_env.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

constexpr char kPath[] = "/db/edge.mdb";
constexpr char kLockPath[] = "/db/edge.ldb";

void AddDatabase(MemoryEnv& env) {
  const std::string bytes =
      azl::testing::ReadFileBytes(azl::testing::DataFile("generated/edge-jet4.mdb"));
  env.AddFolder("/db");
  env.AddFile(kPath, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// The writer's run: open, change a stored value in place and one that is
// not stored (the table's property blob grows), flush, close.
void RunWriter(Env& env) {
  auto engine = NewJetEngine(env);
  auto db = engine->OpenDatabase(kPath);
  db->FindTableDef("Customers")->SetAllowZeroLengths({{"City", kTrue}, {"Notes", kTrue}});
  db->Flush();
  db->Close();
}

Truth ValueOf(Database& db, const char* table, const char* field) {
  for (const auto& f : db.FindTableDef(table)->Fields()) {
    if (f->Name() == field) return f->AllowZeroLength();
  }
  ADD_FAILURE() << "no field " << field;
  return kFalse;
}

TEST(LockFileCrashTest, AWriterCutAtAnyWriteLeavesASoundFileAndNoLockBehind) {
  std::vector<std::string> log;
  {
    MemoryEnv base;
    AddDatabase(base);
    FaultyEnv env(base);
    RunWriter(env);
    log = env.write_log();
    EXPECT_FALSE(base.Exists(kLockPath));
  }
  // The run claims the lock file first and releases it last.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log.front(), "lock file");
  EXPECT_EQ(log.back(), "lock file removal");

  for (FaultyFile::Fault fault : {FaultyFile::Fault::kDrop, FaultyFile::Fault::kFail}) {
    for (std::size_t k = 0; k < log.size(); ++k) {
      SCOPED_TRACE(std::string(fault == FaultyFile::Fault::kDrop ? "dies" : "fails") +
                   " at write " + std::to_string(k) + " (" + log[k] + ")");
      MemoryEnv base;
      AddDatabase(base);
      {
        FaultyEnv env(base, k, fault);
        try {
          RunWriter(env);
        } catch (const EngineError&) {
          // A failed write is reported; what matters is what it left.
        }
      }  // the writer is gone, and its locks with it

      EXPECT_EQ(InspectLockFile(kLockPath, base.LockFiles()).state, LockFileReport::State::kFree);
      auto engine = NewJetEngine(base);
      auto db = engine->OpenDatabase(kPath);
      EXPECT_FALSE(db->IsReadOnly());
      // Every table and field reads; the two written are old or new, the
      // same as each other when the change grew the blob (one commit).
      for (const auto& table : db->TableDefs()) {
        for (const auto& f : table->Fields()) f->AllowZeroLength();
      }
      const Truth notes = ValueOf(*db, "Customers", "Notes");
      const Truth city = ValueOf(*db, "Customers", "City");
      EXPECT_TRUE(notes == kFalse || notes == kTrue);
      EXPECT_EQ(city, notes);
      EXPECT_EQ(ValueOf(*db, "Customers", "Name"), kTrue);
      EXPECT_EQ(ValueOf(*db, "Orders", "Remark"), kTrue);
      db->Close();
    }
  }
}

}  // namespace
}  // namespace azl::jet
