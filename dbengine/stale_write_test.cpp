// A write never planned from a stale picture: what another program changed
// between our listing and our write (fields set by a writer that ignores
// the lock file, the file replaced by a compacted copy, a table gone) is
// read afresh before the write is planned, the tables and fields found
// again by name; readers then agree on both changes and no user row moved.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "dbengine/engine.h"
#include "dbengine/os/file.h"
#include "tests/mdbtools.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

namespace fs = std::filesystem;
using azl::testing::DataFile;
using azl::testing::HaveMdbTools;
using azl::testing::MdbExport;
using azl::testing::MdbPropAllowZeroLength;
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

void SetCityBehindOurBack(const std::string& path) {
  OpenOptions ignore;
  ignore.ignore_lock_file = true;
  auto other = NewJetEngine()->OpenDatabase(path, ignore);
  other->FindTableDef("Customers")->SetAllowZeroLengths({{"City", kTrue}});
  other->Flush();
}

void ReplaceByACopy(const std::string& path, const fs::path& from) {
  const std::string copy = path + ".compacted";
  WriteFileBytes(copy, ReadFileBytes(from));
  fs::rename(copy, path);
}

// Each way of writing: a field, a table's fields, a bulk write.
const struct {
  const char* name;
  std::function<void(Database&, const std::shared_ptr<TableDef>&,
                     const std::shared_ptr<Field>&)>
      write;
} kWrites[] = {
    {"field", [](Database&, const std::shared_ptr<TableDef>&,
                 const std::shared_ptr<Field>& name) { name->SetAllowZeroLength(kFalse); }},
    {"table", [](Database&, const std::shared_ptr<TableDef>& customers,
                 const std::shared_ptr<Field>&) {
       customers->SetAllowZeroLengths({{"Name", kFalse}});
     }},
    {"bulk", [](Database& db, const std::shared_ptr<TableDef>& customers,
                const std::shared_ptr<Field>&) {
       db.SetAllowZeroLengths({{customers, {{"Name", kFalse}}}});
     }},
};

TEST(StaleWriteTest, AChangeOnDiskSinceTheListingIsReadAfreshBeforeTheWrite) {
  const struct {
    const char* name;
    std::function<void(const std::string& path)> change;
    bool city_set;  // the other program's change is in the file afterwards
  } kChanges[] = {
      {"another writer set a field", SetCityBehindOurBack, true},
      {"the file replaced by a compacted copy",
       [](const std::string& path) {
         ScratchCopy changed(DataFile("generated/edge-jet4.mdb"));
         SetCityBehindOurBack(changed.str());
         ReplaceByACopy(path, changed.path());
       },
       true},
  };
  for (const auto& change : kChanges) {
    for (const auto& w : kWrites) {
      SCOPED_TRACE(std::string(change.name) + ", " + w.name);
      ScratchCopy file(DataFile("generated/edge-jet4.mdb"));
      const std::optional<std::string> rows =
          HaveMdbTools() ? MdbExport(file.str(), "Customers") : std::nullopt;
      auto db = NewJetEngine()->OpenDatabase(file.str());
      auto customers = db->FindTableDef("Customers");
      std::shared_ptr<Field> name;
      for (const auto& f : customers->Fields()) {
        if (f->Name() == "Name") name = f;
      }
      ASSERT_EQ(name->AllowZeroLength(), kTrue);
      ASSERT_EQ(AllowZeroLengthOf(*db, "Customers", "City"), kFalse);

      change.change(file.str());
      w.write(*db, customers, name);
      db->Flush();
      // The handles listed before read the database as now read.
      EXPECT_EQ(name->AllowZeroLength(), kFalse);
      EXPECT_EQ(AllowZeroLengthOf(*db, "Customers", "City"), kTrue);
      db->Close();

      auto reader = NewJetEngine()->OpenDatabase(file.str(), OpenOptions{.read_only = true});
      EXPECT_EQ(AllowZeroLengthOf(*reader, "Customers", "Name"), kFalse);
      EXPECT_EQ(AllowZeroLengthOf(*reader, "Customers", "City"),
                change.city_set ? kTrue : kFalse);
      if (rows) {
        EXPECT_EQ(MdbPropAllowZeroLength(file.str(), "Customers", "Name"), "no");
        EXPECT_EQ(MdbPropAllowZeroLength(file.str(), "Customers", "City"), "yes");
        EXPECT_EQ(MdbExport(file.str(), "Customers"), rows);
      }
    }
  }
}

// A table gone meanwhile (the file replaced by one without it) is an error
// naming it, and nothing is written to the file now at the path.
TEST(StaleWriteTest, ATableGoneMeanwhileIsNamedAndNothingIsWritten) {
  for (const auto& w : kWrites) {
    SCOPED_TRACE(w.name);
    ScratchCopy file(DataFile("generated/edge-jet4.mdb"));
    auto db = NewJetEngine()->OpenDatabase(file.str());
    auto customers = db->FindTableDef("Customers");
    std::shared_ptr<Field> name = customers->Fields()[1];
    ASSERT_EQ(name->Name(), "Name");
    const fs::path other = DataFile("generated/no-props-jet4.mdb");
    ReplaceByACopy(file.str(), other);
    try {
      w.write(*db, customers, name);
      FAIL() << "a write went on without its table";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), ErrorNumber::kItemNotFound) << e.text();
      EXPECT_NE(e.text().find("the table 'Customers'"), std::string::npos) << e.text();
      EXPECT_NE(e.text().find("Nothing was written"), std::string::npos) << e.text();
    }
    db->Close();
    EXPECT_EQ(ReadFileBytes(file.path()), ReadFileBytes(other));
  }
}

// Our own writes are no change by others: write after write is planned
// from what we know, without reading it all again.
TEST(StaleWriteTest, OurOwnWritesLeaveTheNextOnePlannable) {
  ScratchCopy file(DataFile("generated/edge-jet4.mdb"));
  auto db = NewJetEngine()->OpenDatabase(file.str());
  auto city = db->FindTableDef("Customers")->Fields()[2];
  ASSERT_EQ(city->Name(), "City");
  const Truth kValues[] = {kTrue, kFalse, kTrue};
  for (Truth value : kValues) {
    db->FindTableDef("Customers")->SetAllowZeroLengths({{"City", value}});
    db->Flush();
    EXPECT_EQ(city->AllowZeroLength(), value);
  }
}

// A listing never mixes two states of the file: one that read part of the
// file before a write and part after it, or read while a writer of ours is
// under way, is not confirmed (the listing then reads again); one that read
// a single state is.
TEST(ListingTest, OnlyAListingOfOneStateIsConfirmed) {
  const struct {
    const char* name;
    std::function<void(const std::string& path, std::unique_ptr<DiskFile>* held)> between;
    bool confirmed;
  } kCases[] = {
      {"no write", [](const std::string&, std::unique_ptr<DiskFile>*) {}, true},
      {"a write of both tables between the reads",
       [](const std::string& path, std::unique_ptr<DiskFile>*) {
         auto writer = NewJetEngine()->OpenDatabase(path);
         writer->SetAllowZeroLengths({{writer->FindTableDef("Customers"), {{"City", kTrue}}},
                                      {writer->FindTableDef("Orders"), {{"Name", kTrue}}}});
         writer->Flush();
       },
       false},
      {"a writer of ours under way",
       [](const std::string& path, std::unique_ptr<DiskFile>* held) {
         auto file = DiskFile::Open(path, OpenMode::kReadWrite);
         ASSERT_TRUE(file.ok());
         ASSERT_TRUE((*file)->TryLockExclusive().ok());
         *held = std::move(*file);
       },
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchCopy file(DataFile("generated/edge-jet4.mdb"));
    auto reader = NewJetEngine()->OpenDatabase(file.str(), OpenOptions{.read_only = true});
    AllowZeroLengthOf(*reader, "Customers", "City");
    std::unique_ptr<DiskFile> held;
    c.between(file.str(), &held);
    AllowZeroLengthOf(*reader, "Orders", "Name");
    try {
      reader->ConfirmUnchanged();
      EXPECT_TRUE(c.confirmed) << "a listing of two states was confirmed";
    } catch (const EngineError& e) {
      EXPECT_FALSE(c.confirmed) << e.text();
      EXPECT_EQ(e.number(), ErrorNumber::kChangedMeanwhile) << e.text();
    }
  }
}

}  // namespace
}  // namespace azl::jet
