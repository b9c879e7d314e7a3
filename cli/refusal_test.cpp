// What azl set and flip do with fields, tables and files they must not
// write: calculated fields (passed over by set, refused by flip), a
// property blob shared by two catalog rows (refused, nothing written), and
// a file marked read-only (listed, every write refused). A dry run refuses
// exactly what the real run refuses.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/run_in_process.h"
#include "dbengine/engine.h"
#include "dbengine/jet_database.h"
#include "tests/test_support.h"

namespace azl::cli::testing {
namespace {

namespace fs = std::filesystem;
using azl::testing::DataFile;
using azl::testing::ReadFileBytes;
using azl::testing::ScratchCopy;
using azl::testing::WriteFileBytes;

constexpr char kCalculated[] = "real/ace14-calculated-fields.accdb";

TEST(CalculatedFieldTest, ListedFalseWithTheTypeOfItsResult) {
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  AzlResult fields = RunAzl(*engine, {"fields", DataFile(kCalculated).string()});
  ASSERT_EQ(fields.status, 0) << fields.err;
  // LastFirst's result is text (type 10), AllNames' memo (type 12); the
  // calculated fields of other result types are not text or memo.
  EXPECT_EQ(fields.out,
            "Table1\tFirstName\tTEXT\tTrue\n"
            "Table1\tLastName\tTEXT\tTrue\n"
            "Table1\tLastFirst\tTEXT\tFalse\n"
            "Table1\tCity\tTEXT\tTrue\n"
            "Table1\tAllNames\tMEMO\tFalse\n");
  auto db = engine->OpenDatabase(DataFile(kCalculated).string(), {.read_only = true});
  for (const auto& field : db->FindTableDef("Table1")->Fields()) {
    SCOPED_TRACE(field->Name());
    const bool calculated = field->Name() == "LastFirst" || field->Name() == "AllNames";
    if (field->Type() == kTypeText || field->Type() == kTypeMemo) {
      EXPECT_EQ(field->HasAllowZeroLength(), !calculated);
    }
    if (calculated) EXPECT_FALSE(field->AllowZeroLengthStored());
  }
}

TEST(CalculatedFieldTest, SetPassesThemOverAndDryRunPrintsTheSame) {
  ScratchCopy copy(DataFile(kCalculated));
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  const std::string kChanged =
      "Table1\tFirstName\tTEXT\tTrue -> False\n"
      "Table1\tLastName\tTEXT\tTrue -> False\n"
      "Table1\tCity\tTEXT\tTrue -> False\n";
  for (const bool dry : {true, false}) {
    SCOPED_TRACE(dry ? "dry run" : "real run");
    std::vector<std::string> args = {"set", copy.str(), "--disallow", "--text", "--memo"};
    if (dry) args.push_back("--dry-run");
    AzlResult set = RunAzl(*engine, args);
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, kChanged);
  }
  AzlResult allow = RunAzl(*engine, {"set", copy.str(), "--allow", "--text", "--memo"});
  ASSERT_EQ(allow.status, 0) << allow.err;
  EXPECT_EQ(allow.out,
            "Table1\tFirstName\tTEXT\tFalse -> True\n"
            "Table1\tLastName\tTEXT\tFalse -> True\n"
            "Table1\tCity\tTEXT\tFalse -> True\n");
  EXPECT_EQ(RunAzl(*engine, {"fields", copy.str(), "Table1"}).out,
            "Table1\tFirstName\tTEXT\tTrue\n"
            "Table1\tLastName\tTEXT\tTrue\n"
            "Table1\tLastFirst\tTEXT\tFalse\n"
            "Table1\tCity\tTEXT\tTrue\n"
            "Table1\tAllNames\tMEMO\tFalse\n");
}

TEST(CalculatedFieldTest, FlipAndExplicitSettingsAreRefusedWritingNothing) {
  ScratchCopy copy(DataFile(kCalculated));
  const std::string before = ReadFileBytes(copy.path());
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  for (const char* field : {"LastFirst", "AllNames"}) {
    for (const bool dry : {true, false}) {
      SCOPED_TRACE(std::string(field) + (dry ? " dry run" : ""));
      std::vector<std::string> args = {"flip", copy.str(), "Table1", field};
      if (dry) args.push_back("--dry-run");
      AzlResult flip = RunAzl(*engine, args);
      EXPECT_EQ(flip.status, 1);
      EXPECT_EQ(flip.out, "");
      EXPECT_TRUE(flip.err.ends_with("(error 3219)\n")) << flip.err;
    }
    auto db = engine->OpenDatabase(copy.str());
    auto table = db->FindTableDef("Table1");
    // A valid field beside it does not get written either.
    const std::vector<FieldSetting> settings = {{"FirstName", kFalse}, {field, kTrue}};
    for (auto call : {&TableDef::CheckAllowZeroLengths, &TableDef::SetAllowZeroLengths}) {
      try {
        ((*table).*call)(settings);
        ADD_FAILURE() << "no error";
      } catch (const EngineError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::kInvalidOperation);
      }
    }
  }
  EXPECT_EQ(ReadFileBytes(copy.path()), before);
}

// Points Table3's catalog row at Table4's property blob, as a damaged or
// crafted file may: both 12-byte long-value headers then name one row.
void ShareTable4sBlobWithTable3(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  auto state = jet::DatabaseState::Open(path, {.read_only = true});
  ASSERT_TRUE(state.ok());
  jet::DatabaseState& db = **state;
  const std::size_t page_size = db.header().layout->page_size;
  auto header_at = [&](std::string_view name) {
    const jet::CatalogTable& t = db.table(*db.FindTable(name));
    EXPECT_TRUE(t.properties.has_value());
    EXPECT_NE(t.properties->header.kind, jet::kLongValueInline);
    return t.row.page.value() * page_size + t.row.offset +
           t.properties->row_begin;
  };
  const std::size_t from = header_at("Table4");
  const std::size_t to = header_at("Table3");
  bytes.replace(to, jet::kLongValueHeaderSize, bytes.substr(from, jet::kLongValueHeaderSize));
  state->reset();
  WriteFileBytes(path, bytes);
}

TEST(SharedBlobTest, WritesToEitherTableAreRefusedAndNothingIsWritten) {
  ScratchCopy copy(DataFile("real/jet4-4-tables-azl-mixed.mdb"));
  ShareTable4sBlobWithTable3(copy.str());
  if (::testing::Test::HasFailure()) return;
  const std::string before = ReadFileBytes(copy.path());
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  const std::string table4 = RunAzl(*engine, {"fields", copy.str(), "Table4"}).out;
  ASSERT_EQ(table4, "Table4\tname\tTEXT\tFalse\n");

  const std::vector<std::vector<std::string>> kRuns = {
      {"set", copy.str(), "--allow", "--text", "Table3"},
      {"set", copy.str(), "--allow", "--text", "Table3", "--dry-run"},
      {"set", copy.str(), "--allow", "--text", "Table4"},
      {"flip", copy.str(), "Table4", "name"},
      {"flip", copy.str(), "Table3", "b", "--dry-run"},
  };
  for (const auto& args : kRuns) {
    std::string trace = args[0];
    for (std::size_t i = 2; i < args.size(); ++i) trace += " " + args[i];
    SCOPED_TRACE(trace);
    AzlResult run = RunAzl(*engine, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.ends_with("(error 3343)\n")) << run.err;
    EXPECT_NE(run.err.find("shared"), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadFileBytes(copy.path()), before);
  // The other tables are still written as usual.
  AzlResult other = RunAzl(*engine, {"set", copy.str(), "--allow", "--text", "Table1"});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(RunAzl(*engine, {"fields", copy.str(), "Table4"}).out, table4);
}

// Marks a file read-only for as long as it lives: on Windows its read-only
// attribute, on POSIX no write bit at all. Either stops every user, root
// and administrators included (Wine run as root opens such a file for
// writing, so the engine looks at the mark itself).
class ReadOnlyMark {
 public:
  explicit ReadOnlyMark(const fs::path& path) : path_(path) { Set(true); }
  ~ReadOnlyMark() { Set(false); }  // so that the scratch folder can go
  ReadOnlyMark(const ReadOnlyMark&) = delete;
  ReadOnlyMark& operator=(const ReadOnlyMark&) = delete;

 private:
  void Set(bool read_only) {
#ifdef _WIN32
    SetFileAttributesW(path_.c_str(), read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
#else
    const fs::perms perms =
        read_only ? fs::perms::owner_read : fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(path_, perms, fs::perm_options::replace);
#endif
  }

  fs::path path_;
};

TEST(ReadOnlyFileTest, AFileMarkedReadOnlyIsListedAndEveryWriteRefused) {
  ScratchCopy copy(DataFile("generated/no-props-jet4.mdb"));
  const ReadOnlyMark mark(copy.path());
  const std::string before = ReadFileBytes(copy.path());
  std::unique_ptr<DBEngine> engine = NewJetEngine();

  AzlResult fields = RunAzl(*engine, {"fields", copy.str(), "Bare"});
  EXPECT_EQ(fields.status, 0) << fields.err;
  EXPECT_EQ(fields.out, "Bare\tTitle\tTEXT\tFalse\nBare\tBody\tMEMO\tFalse\n");
  EXPECT_EQ(fields.err, "");

  const std::vector<std::vector<std::string>> kWrites = {
      {"set", copy.str(), "--allow", "--text"},
      {"flip", copy.str(), "Bare", "Title"},
      {"empty-to-null", copy.str()},
  };
  for (const auto& args : kWrites) {
    SCOPED_TRACE(args[0]);
    AzlResult run = RunAzl(*engine, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.ends_with("(error 3027)\n")) << run.err;
  }
  EXPECT_EQ(ReadFileBytes(copy.path()), before);
  // A read-only open takes no place in the lock file, so makes none.
  EXPECT_FALSE(fs::exists(fs::path(copy.path()).replace_extension(".ldb")));
}

}  // namespace
}  // namespace azl::cli::testing
