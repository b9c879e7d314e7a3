// azl tables and azl fields, in-process over the in-memory engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_in_process.h"

namespace azl::cli::testing {
namespace {

class ListCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_.AddFile("db.mdb", {
        {"abc", {{kTypeLong, "ID"}, {kTypeText, "Name", kTrue}, {kTypeMemo, "Notes", kFalse, false}}},
        {"Customers",
         {{kTypeLong, "ID"},
          {kTypeText, "Name", kFalse},
          {kTypeLongBinary, "Photo"},
          {kTypeMemo, "Notes", kTrue},
          {kTypeText, "First  Name", kTrue}}},
        {"Empty", {}},
        {"MSys", {{kTypeText, "Hidden"}}},
        {"MSy", {}},
        {"MSYS1", {}},
        {"Msys", {}},
        {"msysLower", {{kTypeText, "Shown"}}},
        {"MSysObjects", {{kTypeText, "Name"}}},
        {"MSysX", {}},
        {"Numbers", {{kTypeLong, "N"}, {kTypeDouble, "D"}}},
    });
  }

  MemoryEngine engine_;
};

TEST_F(ListCommandsTest, TablesHidesExactlyTheNamesBeginningWithMSys) {
  AzlResult r = RunAzl(engine_, {"tables", "db.mdb"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "abc\nCustomers\nEmpty\nMSy\nMSYS1\nMsys\nmsysLower\nNumbers\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(ListCommandsTest, TablesAndFieldsOpenReadOnly) {
  RunAzl(engine_, {"tables", "db.mdb"});
  RunAzl(engine_, {"fields", "db.mdb"});
  for (const OpenOptions& options : engine_.file("db.mdb").opens) EXPECT_TRUE(options.read_only);
}

TEST_F(ListCommandsTest, FieldsListsTextAndMemoOfEveryListedTable) {
  AzlResult r = RunAzl(engine_, {"fields", "db.mdb"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "abc\tName\tTEXT\tTrue\n"
            "abc\tNotes\tMEMO\tFalse\n"
            "Customers\tName\tTEXT\tFalse\n"
            "Customers\tNotes\tMEMO\tTrue\n"
            "Customers\tFirst  Name\tTEXT\tTrue\n"
            "msysLower\tShown\tTEXT\tFalse\n");
}

TEST_F(ListCommandsTest, FieldsOfNamedTablesInTheOrderGivenUnderTheEngineName) {
  // Lookup is case-insensitive, the engine's spelling is printed, a hidden
  // table may be named, and a table named twice is listed twice.
  AzlResult r = RunAzl(engine_, {"fields", "db.mdb", "msysobjects", "CUSTOMERS", "Numbers", "abc", "abc"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "MSysObjects\tName\tTEXT\tFalse\n"
            "Customers\tName\tTEXT\tFalse\n"
            "Customers\tNotes\tMEMO\tTrue\n"
            "Customers\tFirst  Name\tTEXT\tTrue\n"
            "abc\tName\tTEXT\tTrue\n"
            "abc\tNotes\tMEMO\tFalse\n"
            "abc\tName\tTEXT\tTrue\n"
            "abc\tNotes\tMEMO\tFalse\n");
}

TEST_F(ListCommandsTest, UnknownTableIsADatabaseErrorBeforeAnyOutput) {
  AzlResult r = RunAzl(engine_, {"fields", "db.mdb", "abc", "Nope"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "azl: db.mdb: no table 'Nope' in 'db.mdb' (error 3265)\n");
}

TEST_F(ListCommandsTest, OpenFailureIsReportedWithItsNumber) {
  for (const char* command : {"tables", "fields"}) {
    SCOPED_TRACE(command);
    AzlResult r = RunAzl(engine_, {command, "missing.mdb"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "azl: missing.mdb: cannot find 'missing.mdb' (error 3024)\n");
  }
}

TEST_F(ListCommandsTest, TablesAsJson) {
  AzlResult r = RunAzl(engine_, {"tables", "--json", "db.mdb"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"tables\":[\n\"abc\",\n\"Customers\",\n\"Empty\",\n\"MSy\",\n\"MSYS1\",\n"
            "\"Msys\",\n\"msysLower\",\n\"Numbers\"\n]}\n");
}

TEST_F(ListCommandsTest, FieldsAsJsonTellStoredFromDefault) {
  AzlResult r = RunAzl(engine_, {"fields", "db.mdb", "abc", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"fields\":[\n"
            "{\"table\":\"abc\",\"field\":\"Name\",\"type\":\"TEXT\",\"allowZeroLength\":true,\"stored\":true},\n"
            "{\"table\":\"abc\",\"field\":\"Notes\",\"type\":\"MEMO\",\"allowZeroLength\":false,\"stored\":false}\n"
            "]}\n");
}

class FieldsCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    azl::testing::MemoryField calculated = azl::testing::Calculated(kTypeText, "Full");
    engine_.AddFile("db.mdb", {
        {"Customers", {{kTypeLong, "ID"}, {kTypeText, "Name", kTrue}, calculated,
                       {kTypeMemo, "Notes", kFalse}}},
        {"Damaged", {{kTypeText, "T", kTrue}}},
        {"Orders", {{kTypeText, "Ship", kFalse}}},
    });
    SetCounts("Customers", "Name", 2, 3);
    SetCounts("Customers", "Notes", 7, 0);
    SetCounts("Orders", "Ship", 0, 1);
  }
  void SetCounts(const std::string& table, const std::string& field, std::uint64_t nulls,
                 std::uint64_t zero_length) {
    azl::testing::MemoryField& f = engine_.StoredField("db.mdb", table, field);
    f.nulls = nulls;
    f.zero_length = zero_length;
  }
  void DamageRows(const std::string& table) {
    for (auto& t : engine_.file("db.mdb").tables) {
      if (t.name == table) t.count_failure = ErrorNumber::kNotDatabase;
    }
  }

  MemoryEngine engine_;
};

TEST_F(FieldsCountTest, AddsNullsAndEmptyToEachLineAndEachJsonField) {
  AzlResult r = RunAzl(engine_, {"fields", "--count", "db.mdb", "Customers"});
  EXPECT_EQ(r.status, 0) << r.err;
  // A calculated field has no AllowZeroLength, and no counts.
  EXPECT_EQ(r.out,
            "Customers\tName\tTEXT\tTrue\t2\t3\n"
            "Customers\tFull\tTEXT\tFalse\t-\t-\n"
            "Customers\tNotes\tMEMO\tFalse\t7\t0\n");
  AzlResult json = RunAzl(engine_, {"fields", "--count", "--json", "db.mdb", "Orders"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"fields\":[\n"
            "{\"table\":\"Orders\",\"field\":\"Ship\",\"type\":\"TEXT\",\"allowZeroLength\":false,"
            "\"stored\":true,\"nulls\":0,\"empty\":1}\n"
            "]}\n");
  AzlResult calculated = RunAzl(engine_, {"fields", "--count", "--json", "db.mdb", "Customers"});
  EXPECT_NE(calculated.out.find("\"field\":\"Full\",\"type\":\"TEXT\",\"allowZeroLength\":false,"
                                "\"stored\":false,\"nulls\":null,\"empty\":null}"),
            std::string::npos)
      << calculated.out;
}

TEST_F(FieldsCountTest, DamagedRowsOfOneTableLeaveTheOthersListedAndFailAtTheEnd) {
  DamageRows("Damaged");
  for (bool json : {false, true}) {
    SCOPED_TRACE(json);
    std::vector<std::string> args = {"fields", "--count", "db.mdb"};
    if (json) args.push_back("--json");
    AzlResult r = RunAzl(engine_, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "azl: db.mdb: The rows of table Damaged in 'db.mdb' are damaged. (error 3343)\n");
    EXPECT_EQ(r.out.find("Damaged"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Orders"), std::string::npos) << r.out;
    if (json) {
      EXPECT_TRUE(r.out.ends_with("\n]}\n")) << r.out;
    }
  }
  // Without --count the rows are not read, so nothing fails.
  EXPECT_EQ(RunAzl(engine_, {"fields", "db.mdb"}).status, 0);
}

TEST(ListCommandsJsonTest, EscapesNamesAndWritesEmptyArrays) {
  MemoryEngine engine;
  engine.AddFile("odd.mdb", {{"Tab\tle \"1\"", {{kTypeMemo, "Größe\x01\\", kTrue}}}, {"None", {}}});
  engine.AddFile("empty.mdb", {{"MSysObjects", {{kTypeText, "Name"}}}});

  AzlResult tables = RunAzl(engine, {"tables", "--json", "odd.mdb"});
  EXPECT_EQ(tables.out, "{\"tables\":[\n\"Tab\\tle \\\"1\\\"\",\n\"None\"\n]}\n");
  AzlResult fields = RunAzl(engine, {"fields", "--json", "odd.mdb"});
  EXPECT_EQ(fields.out,
            "{\"fields\":[\n"
            "{\"table\":\"Tab\\tle \\\"1\\\"\",\"field\":\"Größe\\u0001\\\\\",\"type\":\"MEMO\","
            "\"allowZeroLength\":true,\"stored\":true}\n"
            "]}\n");

  EXPECT_EQ(RunAzl(engine, {"tables", "--json", "empty.mdb"}).out, "{\"tables\":[]}\n");
  EXPECT_EQ(RunAzl(engine, {"fields", "--json", "empty.mdb"}).out, "{\"fields\":[]}\n");
  EXPECT_EQ(RunAzl(engine, {"tables", "empty.mdb"}).out, "");
}

}  // namespace
}  // namespace azl::cli::testing
