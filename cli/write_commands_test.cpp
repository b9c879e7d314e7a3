// azl set and azl flip, in-process over the in-memory engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_in_process.h"

namespace azl::cli::testing {
namespace {

// Builds db.mdb with three tables. In Inventory, T1 and M1 start True, T2 and M2 start False, T3
// reads False with no stored value, and L is a Long that no text or memo option touches. A run
// that names no tables leaves MSysObjects alone: --allow --text changes T2, T3 and Other.A, but
// not MSysObjects.Name.
void AddInventory(MemoryEngine& engine) {
  engine.AddFile("db.mdb", {
      {"Inventory",
       {{kTypeText, "T1", kTrue},
        {kTypeText, "T2", kFalse},
        {kTypeText, "T3", kFalse, /*stored=*/false},
        {kTypeLong, "L"},
        {kTypeMemo, "M1", kTrue},
        {kTypeMemo, "M2", kFalse}}},
      {"MSysObjects", {{kTypeText, "Name", kFalse}, {kTypeMemo, "LvProp", kTrue}}},
      {"Other", {{kTypeText, "A", kFalse}, {kTypeMemo, "B", kTrue}}},
  });
}

// Each case gets a fresh engine and runs three times against the same file, so its counters add
// up: first a dry run, then the real run, then the real run again.
TEST(SetCommandTest, WritesOnlyTheChosenKindsThatDifferAndPrintsEachChange) {
  struct Case {
    std::vector<std::string> options;  // besides FILE
    // The expected stdout has one TABLE<TAB>FIELD<TAB>KIND<TAB>old -> new line per change, and it
    // is the same for the dry run and the real run.
    std::string changes;
  };
  // With both kinds, lines follow field order within each table and then table order: --disallow
  // --text --memo gives T1, then M1, then Other.B.
  const Case kCases[] = {
      {{"--allow", "--text"},
       "Inventory\tT2\tTEXT\tFalse -> True\n"
       "Inventory\tT3\tTEXT\tFalse -> True\n"
       "Other\tA\tTEXT\tFalse -> True\n"},
      {{"--disallow", "--text"}, "Inventory\tT1\tTEXT\tTrue -> False\n"},
      {{"--allow", "--memo"}, "Inventory\tM2\tMEMO\tFalse -> True\n"},
      {{"--disallow", "--memo"},
       "Inventory\tM1\tMEMO\tTrue -> False\n"
       "Other\tB\tMEMO\tTrue -> False\n"},
      {{"--disallow", "--text", "--memo"},
       "Inventory\tT1\tTEXT\tTrue -> False\n"
       "Inventory\tM1\tMEMO\tTrue -> False\n"
       "Other\tB\tMEMO\tTrue -> False\n"},
      // Named tables only, in the order given; a hidden table may be named.
      {{"--allow", "--text", "--memo", "Other", "msysobjects"},
       "Other\tA\tTEXT\tFalse -> True\n"
       "MSysObjects\tName\tTEXT\tFalse -> True\n"},
      // A table named twice, in any case, is worked on once.
      {{"--allow", "--text", "Other", "OTHER", "other"}, "Other\tA\tTEXT\tFalse -> True\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = {"set", "db.mdb"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The dry run differs only by the trailing --dry-run, so both runs must print the same
    // changes.
    std::vector<std::string> dry_args = args;
    dry_args.push_back("--dry-run");

    MemoryEngine engine;
    AddInventory(engine);
    // This is a reference into the engine, so writes, flushes and opens keep counting across the
    // three runs below.
    MemoryDbFile& file = engine.file("db.mdb");

    // A dry run opens the file read-only and neither writes nor flushes, yet it prints exactly
    // what the real run will change.
    AzlResult dry = RunAzl(engine, dry_args);
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, c.changes);
    EXPECT_EQ(file.writes, 0);
    EXPECT_EQ(file.flushes, 0);
    EXPECT_TRUE(file.opens.back().read_only);

    AzlResult real = RunAzl(engine, args);
    EXPECT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(real.out, c.changes);
    EXPECT_EQ(real.err, "");
    EXPECT_FALSE(file.opens.back().read_only);
    // All the changes of one run go out with a single flush.
    EXPECT_EQ(file.flushes, 1);
    // The count is saved so the third run can be shown to add no write.
    const int writes = file.writes;

    // Everything is now at the wanted value: a second run has nothing to do.
    AzlResult again = RunAzl(engine, args);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(file.writes, writes);
  }
}

// Turning AllowZeroLength off leaves the zero-length strings already in the
// rows: set says which fields it changes hold some, on stderr, dry run or
// not, and succeeds all the same.
TEST(SetCommandTest, DisallowWarnsOfZeroLengthStringsTheRowsKeep) {
  MemoryEngine engine;
  AddInventory(engine);
  engine.StoredField("db.mdb", "Inventory", "T1").zero_length = 3;  // True: changed
  engine.StoredField("db.mdb", "Inventory", "T2").zero_length = 5;  // already False
  engine.StoredField("db.mdb", "Inventory", "M1").zero_length = 1;  // True: changed
  engine.StoredField("db.mdb", "Other", "B").nulls = 4;             // Nulls only
  // There is one line per changed field with a nonzero count. A count of 1 takes the singular "row
  // holds".
  const std::string warnings =
      "azl: db.mdb: warning: Inventory\tT1\t3 rows hold a zero-length string\n"
      "azl: db.mdb: warning: Inventory\tM1\t1 row holds a zero-length string\n";
  // Both runs share one engine. Because the dry run goes first and leaves every value as it was,
  // the real run meets the same fields and gives the same warnings.
  for (bool dry_run : {true, false}) {
    SCOPED_TRACE(dry_run);
    std::vector<std::string> args = {"set", "db.mdb", "--disallow", "--text", "--memo"};
    if (dry_run) args.push_back("--dry-run");
    AzlResult r = RunAzl(engine, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, warnings);
    EXPECT_EQ(r.out,
              "Inventory\tT1\tTEXT\tTrue -> False\n"
              "Inventory\tM1\tMEMO\tTrue -> False\n"
              "Other\tB\tMEMO\tTrue -> False\n");
  }
  // Allowing them reads no rows.
  MemoryEngine allowing;
  AddInventory(allowing);
  RunAzl(allowing, {"set", "db.mdb", "--allow", "--text", "--memo"});
  // count_calls stays 0 in every table, because only --disallow counts rows.
  for (const auto& table : allowing.file("db.mdb").tables) EXPECT_EQ(table.count_calls, 0);
}

TEST(SetCommandTest, DisallowGoesAheadWhenTheRowsCannotBeCounted) {
  MemoryEngine engine;
  AddInventory(engine);
  // tables[0] is Inventory. Its count fails with kNotDatabase, which the message shows as error
  // 3343.
  engine.file("db.mdb").tables[0].count_failure = ErrorNumber::kNotDatabase;
  AzlResult r = RunAzl(engine, {"set", "db.mdb", "--disallow", "--text", "Inventory"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Inventory\tT1\tTEXT\tTrue -> False\n");
  EXPECT_EQ(r.err,
            "azl: db.mdb: warning: cannot count the zero-length strings of Inventory: The rows "
            "of table Inventory in 'db.mdb' are damaged. (error 3343)\n");
  // The warning does not stop the change: T1 is stored as False.
  EXPECT_EQ(engine.StoredField("db.mdb", "Inventory", "T1").allow_zero_length, kFalse);
}

TEST(SetCommandTest, StoresTheValueOfAFieldThatHadNone) {
  MemoryEngine engine;
  AddInventory(engine);
  ASSERT_EQ(RunAzl(engine, {"set", "db.mdb", "--allow", "--text", "Inventory"}).status, 0);
  AzlResult fields = RunAzl(engine, {"fields", "--json", "db.mdb", "Inventory"});
  // T3 had no stored value. --allow writes an explicit True, so fields now reports stored:true for
  // it.
  EXPECT_NE(fields.out.find("\"field\":\"T3\",\"type\":\"TEXT\",\"allowZeroLength\":true,\"stored\":true"),
            std::string::npos)
      << fields.out;
}

TEST(SetCommandTest, DisallowLeavesAFieldWithoutAStoredValueAlone) {
  // It already reads False; writing an explicit False would start enforcing
  // it, which --disallow over "fields that are not False" does not ask for.
  MemoryEngine engine;
  AddInventory(engine);
  RunAzl(engine, {"set", "db.mdb", "--disallow", "--text", "Inventory"});
  // fields[2] is T3, which reads False without a stored value and must stay unstored.
  EXPECT_FALSE(engine.file("db.mdb").tables[0].fields[2].stored);
}

TEST(SetCommandTest, UnknownTableStopsBeforeTheFirstWrite) {
  MemoryEngine engine;
  AddInventory(engine);
  // Inventory is valid and would change T2 and T3, but the unknown Nope later in the list fails
  // the whole command.
  AzlResult r = RunAzl(engine, {"set", "db.mdb", "--allow", "--text", "Inventory", "Nope"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "azl: db.mdb: no table 'Nope' in 'db.mdb' (error 3265)\n");
  // Nothing is written at all: the table names are checked before any of Inventory's changes are
  // made.
  EXPECT_EQ(engine.file("db.mdb").writes, 0);
}

TEST(SetCommandTest, FailedWriteKeepsEarlierChangesPrintedAndFlushed) {
  MemoryEngine engine;
  AddInventory(engine);
  MemoryDbFile& file = engine.file("db.mdb");
  // As the expectations show, the first write (T2) succeeds and the next one (T3) fails.
  file.fail_write_at = 1;
  AzlResult r = RunAzl(engine, {"set", "db.mdb", "--allow", "--text"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Inventory\tT2\tTEXT\tFalse -> True\n");
  EXPECT_EQ(r.err, "azl: db.mdb: injected write failure (error 3043)\n");
  EXPECT_EQ(file.writes, 1);
  // The one successful write is still flushed, even though the command exits with status 1.
  EXPECT_EQ(file.flushes, 1);
}

TEST(FlipCommandTest, FlipsOneFieldMatchedExactlyThenIgnoringCase) {
  struct Case {
    std::string table;
    std::string field;
    std::string change;
  };
  // The last two cases use the Cases table, whose Code (Text, True) and code (Memo, False) differ
  // only in case. "inventory"/"m2" matches ignoring case and prints the stored spellings.
  const Case kCases[] = {
      {"Inventory", "T1", "Inventory\tT1\tTEXT\tTrue -> False\n"},
      {"Inventory", "T3", "Inventory\tT3\tTEXT\tFalse -> True\n"},  // not stored
      {"inventory", "m2", "Inventory\tM2\tMEMO\tFalse -> True\n"},
      {"Other", "B", "Other\tB\tMEMO\tTrue -> False\n"},
      {"Cases", "code", "Cases\tcode\tMEMO\tFalse -> True\n"},  // exact wins
      {"Cases", "Code", "Cases\tCode\tTEXT\tTrue -> False\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.table + "." + c.field);
    // Each case needs a fresh engine, since the real flip below changes the stored value.
    MemoryEngine engine;
    AddInventory(engine);
    engine.file("db.mdb").tables.push_back(
        {"Cases", {{kTypeText, "Code", kTrue}, {kTypeMemo, "code", kFalse}}});
    MemoryDbFile& file = engine.file("db.mdb");

    AzlResult dry = RunAzl(engine, {"flip", "--dry-run", "db.mdb", c.table, c.field});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, c.change);
    EXPECT_EQ(file.writes, 0);
    EXPECT_TRUE(file.opens.back().read_only);

    AzlResult real = RunAzl(engine, {"flip", "db.mdb", c.table, c.field});
    EXPECT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(real.out, c.change);
    EXPECT_EQ(file.writes, 1);
    EXPECT_EQ(file.flushes, 1);
  }
}

TEST(FlipCommandTest, NoSuchTextOrMemoFieldIsAnError) {
  struct Case {
    std::string field;
    std::string message;
  };
  // T is a prefix of T1 to T3 and must not match any of them. CODE matches both Code and code when
  // case is ignored, and there is no exact match to choose between them.
  const Case kCases[] = {
      {"Nope", "azl: db.mdb: table Inventory has no text or memo field named Nope (error 3265)\n"},
      {"L", "azl: db.mdb: table Inventory has no text or memo field named L (error 3265)\n"},  // a Long
      {"T", "azl: db.mdb: table Inventory has no text or memo field named T (error 3265)\n"},  // a prefix
      {"CODE", "azl: db.mdb: table Inventory has no text or memo field named CODE (error 3265)\n"},
  };
  // One engine serves every case, because a failed flip writes nothing; the writes check after the
  // loop confirms this.
  MemoryEngine engine;
  AddInventory(engine);
  // Two names that differ only in case: matching "CODE" would be a guess.
  engine.file("db.mdb").tables[0].fields.push_back({kTypeText, "Code"});
  engine.file("db.mdb").tables[0].fields.push_back({kTypeMemo, "code"});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field);
    AzlResult r = RunAzl(engine, {"flip", "db.mdb", "Inventory", c.field});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
  }
  EXPECT_EQ(engine.file("db.mdb").writes, 0);

  // An unknown table gets its own message, with the same error number, 3265, as an unknown field.
  AzlResult r = RunAzl(engine, {"flip", "db.mdb", "Nope", "T1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "azl: db.mdb: no table 'Nope' in 'db.mdb' (error 3265)\n");
}

}  // namespace
}  // namespace azl::cli::testing
