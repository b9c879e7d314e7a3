// A write never planned from a stale picture: what another program changed
// between our listing and our write (fields set by a writer that ignores
// the lock file, the file replaced by a compacted copy) refuses the write
// whole, and the file then holds only the other program's change.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "dbengine/engine.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

namespace fs = std::filesystem;
using azl::testing::DataFile;
using azl::testing::ReadFileBytes;
using azl::testing::ScratchCopy;
using azl::testing::WriteFileBytes;

Truth AllowZeroLengthOf(Database& db, const char* table, const char* field) {
  for (const auto& f : db.FindTableDef(table)->Fields()) {
    if (f->Name() == field) return f->AllowZeroLength();
  }
  ADD_FAILURE() << "no field " << field;
  return kFalse;
}

TEST(StaleWriteTest, AChangeOnDiskSinceTheListingRefusesTheWriteWhole) {
  const struct {
    const char* name;
    // Changes the file at `path` behind the open database's back; returns
    // what the file must hold afterwards.
    std::function<std::string(const std::string& path)> change;
  } kCases[] = {
      {"another writer set the fields",
       [](const std::string& path) {
         OpenOptions ignore;
         ignore.ignore_lock_file = true;
         auto other = NewJetEngine()->OpenDatabase(path, ignore);
         other->FindTableDef("Customers")->SetAllowZeroLengths({{"City", kTrue}});
         other->Flush();
         other->Close();
         return ReadFileBytes(path);
       }},
      {"the file replaced by a compacted copy",
       [](const std::string& path) {
         const std::string copy = path + ".compacted";
         WriteFileBytes(copy, ReadFileBytes(path));
         fs::rename(copy, path);
         return ReadFileBytes(path);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchCopy file(DataFile("generated/edge-jet4.mdb"));
    auto db = NewJetEngine()->OpenDatabase(file.str());
    ASSERT_EQ(AllowZeroLengthOf(*db, "Customers", "City"), kFalse);
    const std::string expected = c.change(file.str());

    const std::function<void()> kWrites[] = {
        [&] { db->FindTableDef("Customers")->SetAllowZeroLengths({{"Name", kFalse}}); },
        [&] { db->SetAllowZeroLengths({{db->FindTableDef("Customers"), {{"Name", kFalse}}}}); },
    };
    for (const auto& write : kWrites) {
      try {
        write();
        FAIL() << "a write was planned from a stale picture";
      } catch (const EngineError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::kChangedMeanwhile) << e.text();
        EXPECT_NE(e.text().find("Nothing was written"), std::string::npos) << e.text();
      }
    }
    db->Flush();
    db->Close();
    EXPECT_EQ(ReadFileBytes(file.path()), expected);
    auto reader = NewJetEngine()->OpenDatabase(file.str(), OpenOptions{.read_only = true});
    EXPECT_EQ(AllowZeroLengthOf(*reader, "Customers", "Name"), kTrue);
  }
}

// Our own writes are no change by others: write after write goes through.
TEST(StaleWriteTest, OurOwnWritesLeaveTheNextOnePlannable) {
  ScratchCopy file(DataFile("generated/edge-jet4.mdb"));
  auto db = NewJetEngine()->OpenDatabase(file.str());
  const Truth kValues[] = {kTrue, kFalse, kTrue};
  for (Truth value : kValues) {
    db->FindTableDef("Customers")->SetAllowZeroLengths({{"City", value}});
    db->Flush();
    EXPECT_EQ(AllowZeroLengthOf(*db, "Customers", "City"), value);
  }
}

}  // namespace
}  // namespace azl::jet
