// azl over real and generated Access files, through the real engine,
// checked against each fixture's oracle (what independent readers report:
// .azl.tsv from mdbtools, .azl.txt from the library that built the file).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_in_process.h"
#include "dbengine/engine.h"
#include "tests/test_support.h"

namespace azl::cli::testing {
namespace {

using azl::testing::DataFile;
using azl::testing::ReadFileBytes;
using azl::testing::ScratchCopy;

struct OracleField {
  std::string name;
  std::string kind;   // TEXT or MEMO
  std::string value;  // True or False, as azl prints it
  bool stored = false;
};

// Tables (oracle order) and their text and memo fields (column order).
struct Oracle {
  std::vector<std::string> tables;
  std::map<std::string, std::vector<OracleField>> fields;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  for (std::string part; std::getline(in, part, '\t');) parts.push_back(part);
  return parts;
}

// "FILE.azl.tsv": T and C records; C records give the column index, so
// fields are put in column order whatever the line order.
Oracle ReadTsvOracle(const std::string& path) {
  Oracle oracle;
  std::map<std::string, std::map<int, OracleField>> by_index;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> p = SplitTabs(line);
    if (p.size() == 5 && p[0] == "T") oracle.tables.push_back(p[1]);
    if (p.size() == 8 && p[0] == "C") {
      by_index[p[1]][std::stoi(p[3])] = {p[2], p[4] == "10" ? "TEXT" : "MEMO",
                                         p[6] == "yes" ? "True" : "False",
                                         p[6] == "yes" || p[6] == "no"};
    }
  }
  for (auto& [table, columns] : by_index) {
    for (auto& [index, field] : columns) oracle.fields[table].push_back(field);
  }
  return oracle;
}

// "FILE.azl.txt": TABLE COLUMN TYPE AllowZeroLength Required, columns in
// column order, ending with a "rows=... ok" line.
Oracle ReadTxtOracle(const std::string& path) {
  Oracle oracle;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> p = SplitTabs(line);
    if (p.size() != 5) continue;
    if (oracle.tables.empty() || oracle.tables.back() != p[0]) oracle.tables.push_back(p[0]);
    if (p[2] == "TEXT" || p[2] == "MEMO") {
      oracle.fields[p[0]].push_back({p[1], p[2], p[3] == "True" ? "True" : "False", p[3] != "absent"});
    }
  }
  return oracle;
}

// Real files carry the mdbtools oracle, generated ones the other.
Oracle ReadOracle(const std::string& path) {
  return std::filesystem::exists(path + ".azl.tsv") ? ReadTsvOracle(path + ".azl.tsv")
                                                    : ReadTxtOracle(path + ".azl.txt");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Fixture {
  const char* file;
  const char* password;  // nullptr: none
  // Not redistributed: read from the shared fixture folder if present.
  bool shared = false;
};

void PrintTo(const Fixture& fixture, std::ostream* os) { *os << fixture.file; }

class FixtureListingTest : public ::testing::TestWithParam<Fixture> {
 protected:
  AzlResult Azl(std::vector<std::string> args) {
    FixedPassword passwords(GetParam().password ? std::optional<std::string>(GetParam().password)
                                                : std::nullopt);
    return RunAzl(*engine_, args, &passwords);
  }
  void SetUp() override {
    if (!GetParam().shared) {
      path_ = DataFile(GetParam().file).string();
    } else if (auto shared = azl::testing::SharedFixture(GetParam().file)) {
      path_ = shared->string();
    } else {
      GTEST_SKIP() << GetParam().file << " is not in the shared fixture folder";
    }
  }
  const std::string& Path() const { return path_; }

  std::string path_;

  std::unique_ptr<DBEngine> engine_ = NewJetEngine();
};

TEST_P(FixtureListingTest, TablesAndFieldsMatchTheOracle) {
  const Oracle oracle = ReadOracle(Path());

  AzlResult tables = Azl({"tables", Path()});
  ASSERT_EQ(tables.status, 0) << tables.err;
  // The oracle's order is the catalog's, not the engine's: compare as sets,
  // after hiding the names the listing hides.
  std::vector<std::string> listed = Lines(tables.out);
  std::vector<std::string> expected_tables;
  for (const std::string& t : oracle.tables) {
    if (!t.starts_with("MSys")) expected_tables.push_back(t);
  }
  std::vector<std::string> sorted_listed = listed;
  std::sort(sorted_listed.begin(), sorted_listed.end());
  std::sort(expected_tables.begin(), expected_tables.end());
  EXPECT_EQ(sorted_listed, expected_tables);

  // The fields listing follows the listed tables' order.
  std::string expected_fields;
  std::string expected_json = "{\"fields\":[";
  bool first = true;
  for (const std::string& table : listed) {
    auto it = oracle.fields.find(table);
    if (it == oracle.fields.end()) continue;
    for (const OracleField& f : it->second) {
      expected_fields += table + "\t" + f.name + "\t" + f.kind + "\t" + f.value + "\n";
      expected_json += std::string(first ? "\n" : ",\n") + "{\"table\":\"" + table +
                       "\",\"field\":\"" + f.name + "\",\"type\":\"" + f.kind +
                       "\",\"allowZeroLength\":" + (f.value == "True" ? "true" : "false") +
                       ",\"stored\":" + (f.stored ? "true" : "false") + "}";
      first = false;
    }
  }
  expected_json += first ? "]}\n" : "\n]}\n";

  AzlResult fields = Azl({"fields", Path()});
  ASSERT_EQ(fields.status, 0) << fields.err;
  EXPECT_EQ(fields.out, expected_fields);
  // No name in these fixtures needs escaping in JSON (non-ASCII passes
  // through as UTF-8).
  AzlResult json = Azl({"fields", "--json", Path()});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, expected_json);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureListingTest,
    ::testing::Values(Fixture{"real/jet3-4-tables-azl-mixed.mdb", nullptr},
                      Fixture{"real/jet3-29-tables-azl-no.mdb", nullptr},
                      Fixture{"real/jet3-msproject-azl-absent.mdb", nullptr},
                      Fixture{"real/jet3-rc4-encoded.mdb", nullptr},
                      Fixture{"real/jet4-4-tables-azl-mixed.mdb", nullptr},
                      Fixture{"real/jet4-msproject-azl-absent.mdb", nullptr},
                      Fixture{"real/jet4-nonascii-column-name.mdb", nullptr},
                      Fixture{"real/jet4-no-password-sibling.mdb", nullptr},
                      Fixture{"real/jet4-password-protected.mdb", "password"},
                      Fixture{"real/jet4-rc4-encoded.mdb", nullptr},
                      Fixture{"real/jet4-no-user-tables.mdb", nullptr},
                      Fixture{"real/ace12-asset-items.accdb", nullptr},
                      Fixture{"generated/edge-jet4.mdb", nullptr},
                      Fixture{"generated/edge-ace.accdb", nullptr},
                      Fixture{"generated/no-props-jet4.mdb", nullptr},
                      Fixture{"generated/wide-lvprop-jet4.mdb", nullptr},
                      // Non-ASCII table name; forms named like six tables.
                      Fixture{"real/jet3-northwind.mdb", nullptr, true}),
    [](const ::testing::TestParamInfo<Fixture>& info) {
      return azl::testing::TestNameFor(info.param.file);
    });

// The Null and zero-length counts of fields --count, against the counts the
// generating library wrote beside its files (catalog order there, name
// order here: compared as sorted lines).
TEST(FixtureCountTest, FieldsCountMatchesTheCountsWrittenBesideTheFile) {
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  for (const char* file : {"generated/empty-values-jet4.mdb", "generated/empty-values-ace.accdb"}) {
    SCOPED_TRACE(file);
    const std::string path = DataFile(file).string();
    AzlResult r = RunAzl(*engine, {"fields", "--count", path});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> listed;
    for (const std::string& line : Lines(r.out)) {
      std::vector<std::string> p = SplitTabs(line);
      ASSERT_EQ(p.size(), 6u) << line;
      listed.push_back(p[0] + "\t" + p[1] + "\t" + p[4] + "\t" + p[5]);
    }
    std::vector<std::string> expected = Lines(ReadFileBytes(path + ".counts.tsv"));
    expected.erase(expected.begin());  // the header line
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
  }
}

// Tables that hold the values of complex columns (f_<GUID>_..., marked by
// their catalog flags) are no table definitions: neither listed nor found by
// name. The MSys... tables stay in the engine's list; azl hides them by name.
TEST(SharedFixtureTest, LeavesOutTheTablesOfComplexColumns) {
  struct Case {
    std::string file;
    std::string tables;
    std::string hidden;  // one of the left-out tables
    bool shared = false;  // only in ../shared/fixtures (no licence stated)
  };
  const Case kCases[] = {
      {"real/jet4-datetest-memo-f-data-table.mdb", "DateTest\n",
       "f_75A72A8786B149369D90EB962DAB8A2C_Data", true},
      {"real/ace14-complex-fields.accdb", "Table1\n",
       "f_FCC66D28D650455480D923D1BD446BA6_multi-value-data"},
      {"real/ace14-calculated-fields.accdb", "Table1\n", "f_BEB1C424567B4F848D2A3541BE7E10F4_Data"},
  };
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    auto path = c.shared ? azl::testing::SharedFixture(c.file)
                         : std::optional<std::filesystem::path>(DataFile(c.file));
    if (!path) continue;  // not in the shared fixture folder
    EXPECT_EQ(RunAzl(*engine, {"tables", path->string()}).out, c.tables);
    AzlResult fields = RunAzl(*engine, {"fields", path->string(), c.hidden});
    EXPECT_EQ(fields.status, 1);
    EXPECT_NE(fields.err.find("(error 3265)"), std::string::npos) << fields.err;
    auto db = engine->OpenDatabase(path->string(), {.read_only = true});
    bool has_system_tables = false;
    for (const auto& t : db->TableDefs()) has_system_tables |= t->Name() == "MSysObjects";
    EXPECT_TRUE(has_system_tables);
  }
}

TEST(FixtureErrorTest, RefusalsAreDatabaseErrorsWithTheirNumbers) {
  struct Case {
    std::string file;
    std::string number;
  };
  const Case kCases[] = {
      {DataFile("real/ace14-agile-encrypted.accdb").string(), "(error 3031)\n"},  // no password
      {DataFile("real/jet4-password-protected.mdb").string(), "(error 3031)\n"},  // no password
      {DataFile("real/no-such-file.mdb").string(), "(error 3024)\n"},
      {DataFile("real/README.md").string(), "(error 3343)\n"},
  };
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    AzlResult r = RunAzl(*engine, {"fields", c.file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("azl: " + c.file + ": ")) << r.err;
    EXPECT_TRUE(r.err.ends_with(c.number)) << r.err;
  }
}

TEST(FixtureErrorTest, WrongPasswordIsRefusedAndNeverShown) {
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  FixedPassword wrong("not-the-pw");
  AzlResult r = RunAzl(*engine, {"tables", DataFile("real/jet4-password-protected.mdb").string()},
                       &wrong);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("(error 3031)\n")) << r.err;
  EXPECT_EQ(r.err.find("not-the-pw"), std::string::npos);
}

TEST(FixtureDryRunTest, PredictsChangesFromTheOracleAndLeavesTheFileAlone) {
  ScratchCopy copy(DataFile("generated/edge-jet4.mdb"));
  const std::string before = ReadFileBytes(copy.path());
  std::unique_ptr<DBEngine> engine = NewJetEngine();

  AzlResult r = RunAzl(*engine, {"set", copy.str(), "--dry-run", "--allow", "--memo",
                                 "Customers", "Orders", "abc", "MSysX"});
  ASSERT_EQ(r.status, 0) << r.err;
  // From the oracle: Customers.Notes (absent), Orders.Remark is already
  // True, abc.M False; MSysX has only a text field.
  EXPECT_EQ(r.out,
            "Customers\tNotes\tMEMO\tFalse -> True\n"
            "abc\tM\tMEMO\tFalse -> True\n");
  AzlResult flip = RunAzl(*engine, {"flip", "--dry-run", copy.str(), "customers", "first  name"});
  ASSERT_EQ(flip.status, 0) << flip.err;
  EXPECT_EQ(flip.out, "Customers\tFirst  Name\tTEXT\tFalse -> True\n");
  EXPECT_EQ(ReadFileBytes(copy.path()), before);
}

// A password-protected .accdb, each kind of Office encryption: azl asks for
// the password once it is needed, and a bulk set on a copy reads back.
TEST(EncryptedFixtureTest, SetAllowReadsBackWithThePassword) {
  struct Case {
    const char* file;
    const char* password;
  };
  const Case kCases[] = {
      {"real/ace12-office-encrypted-rc4.accdb", "Test123"},
      {"real/ace14-agile-encrypted.accdb", "password"},
      {"real/ace14-office-encrypted-nonstandard-provider.accdb", "password"},
      {"real/ace14-office-encrypted-agile.accdb", "Test123"},
  };
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    ScratchCopy copy(DataFile(c.file));
    FixedPassword wrong("not it");
    AzlResult refused = RunAzl(*engine, {"set", copy.str(), "--allow", "--text", "--memo"}, &wrong);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.ends_with("(error 3031)\n")) << refused.err;
    EXPECT_EQ(refused.err.find("not it"), std::string::npos);

    FixedPassword right(c.password);
    AzlResult set = RunAzl(*engine, {"set", copy.str(), "--allow", "--text", "--memo"}, &right);
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(right.asked(), 1);
    AzlResult fields = RunAzl(*engine, {"fields", copy.str()}, &right);
    EXPECT_EQ(fields.status, 0) << fields.err;
    EXPECT_NE(fields.out, "");
    std::istringstream lines(fields.out);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line.ends_with("\tTrue")) << line;
    }
  }
}

}  // namespace
}  // namespace azl::cli::testing
