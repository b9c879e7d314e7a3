// The engine against the fixtures' oracles: every table, field, type and
// AllowZeroLength value that independent readers found in each file.
#include "dbengine/jet_database.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbengine/engine.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

namespace fs = std::filesystem;
using azl::testing::DataFile;
using azl::testing::SharedFixture;

// What an oracle says about one column.
struct OracleColumn {
  std::string name;
  int type = 0;           // 10, 12, or 0 for "some other type"
  std::string azl;        // "yes", "no" or "absent"
};

struct Oracle {
  // Table name -> its columns, in column-number order. For the real files'
  // oracles only text and memo columns are listed (with their place among
  // all columns) and `column_counts` gives the number of all columns.
  std::map<std::string, std::vector<std::pair<int, OracleColumn>>> tables;
  std::map<std::string, int> column_counts;
  bool lists_every_column = false;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string part;
  while (std::getline(ss, part, '\t')) out.push_back(part);
  return out;
}

// FILE.azl.tsv: "T table columns text memo" and
// "C table column index type size AllowZeroLength Required".
Oracle ReadTsvOracle(const fs::path& path) {
  Oracle o;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto f = SplitTabs(line);
    if (f[0] == "T" && f.size() >= 3) {
      o.tables[f[1]];
      o.column_counts[f[1]] = std::stoi(f[2]);
    } else if (f[0] == "C" && f.size() >= 7) {
      OracleColumn c{f[2], std::stoi(f[4]), f[6]};
      if (c.azl == "no-props") c.azl = "absent";
      o.tables[f[1]].push_back({std::stoi(f[3]), c});
    }
  }
  return o;
}

// FILE.azl.txt: "TABLE COLUMN TYPE AllowZeroLength Required", every column.
Oracle ReadTxtOracle(const fs::path& path) {
  Oracle o;
  o.lists_every_column = true;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto f = SplitTabs(line);
    if (f.size() < 4) continue;
    auto& cols = o.tables[f[0]];
    OracleColumn c{f[1], f[2] == "TEXT" ? 10 : f[2] == "MEMO" ? 12 : 0,
                   f[3] == "True" ? "yes" : f[3] == "False" ? "no" : "absent"};
    cols.push_back({static_cast<int>(cols.size()), c});
  }
  for (auto& [name, cols] : o.tables) o.column_counts[name] = static_cast<int>(cols.size());
  return o;
}

struct FixtureCase {
  const char* file;        // under tests/data, or under the shared fixtures
  bool shared_only;
  const char* password;    // nullptr: none needed
  const char* oracle;      // nullptr: the file's own sidecar
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

const FixtureCase kFixtures[] = {
    {"real/jet3-29-tables-azl-no.mdb", false, nullptr, nullptr},
    {"real/jet3-4-tables-azl-mixed.mdb", false, nullptr, nullptr},
    {"real/jet3-msproject-azl-absent.mdb", false, nullptr, nullptr},
    {"real/jet3-rc4-encoded.mdb", false, nullptr, nullptr},
    {"real/jet4-4-tables-azl-mixed.mdb", false, nullptr, nullptr},
    {"real/jet4-msproject-azl-absent.mdb", false, nullptr, nullptr},
    {"real/jet4-no-password-sibling.mdb", false, nullptr, nullptr},
    {"real/jet4-no-user-tables.mdb", false, nullptr, nullptr},
    {"real/jet4-nonascii-column-name.mdb", false, nullptr, nullptr},
    // With the right password it reads like its sibling made without one.
    {"real/jet4-password-protected.mdb", false, "password",
     "real/jet4-no-password-sibling.mdb.azl.tsv"},
    {"real/jet4-rc4-encoded.mdb", false, nullptr, nullptr},
    {"real/ace12-asset-items.accdb", false, nullptr, nullptr},
    {"real/jet3-northwind.mdb", true, nullptr, nullptr},
    {"real/jet4-datetest-memo-f-data-table.mdb", true, nullptr, nullptr},
    {"generated/edge-jet4.mdb", false, nullptr, nullptr},
    {"generated/edge-ace.accdb", false, nullptr, nullptr},
    {"generated/no-props-jet4.mdb", false, nullptr, nullptr},
    {"generated/wide-lvprop-jet4.mdb", false, nullptr, nullptr},
    {"generated/scale-2000x40-jet4.mdb", false, nullptr, nullptr},
};

class FixtureOracleTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureOracleTest, TablesFieldsAndAllowZeroLengthMatchTheOracle) {
  const FixtureCase& c = GetParam();
  fs::path file;
  fs::path oracle_path;
  if (c.shared_only) {
    auto shared = SharedFixture(c.file);
    if (!shared) GTEST_SKIP() << c.file << " is not available";
    file = *shared;
  } else {
    file = DataFile(c.file);
  }
  if (c.oracle) {
    oracle_path = DataFile(c.oracle);
  } else {
    const bool real = std::string(c.file).starts_with("real/");
    oracle_path = file.string() + (real ? ".azl.tsv" : ".azl.txt");
  }
  const Oracle oracle = oracle_path.extension() == ".tsv" ? ReadTsvOracle(oracle_path)
                                                          : ReadTxtOracle(oracle_path);

  OpenOptions options;
  options.read_only = true;
  if (c.password) options.password = c.password;
  auto db = NewJetEngine()->OpenDatabase(file.string(), options);
  auto& state = dynamic_cast<JetDatabase&>(*db).state();

  // The oracles list the tables without system flag bits; we list every
  // local table, so compare against ours without the flagged ones.
  std::set<std::string> ours;
  for (std::size_t i = 0; i < state.table_count(); ++i) {
    if ((state.table(i).flags & 0x80000002u) == 0) ours.insert(state.table(i).name);
  }
  std::set<std::string> theirs;
  for (const auto& [name, cols] : oracle.tables) theirs.insert(name);
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(db->TableDefs().size(), state.table_count());

  for (const auto& [table_name, columns] : oracle.tables) {
    SCOPED_TRACE(table_name);
    auto table = db->FindTableDef(table_name);
    EXPECT_EQ(table->Name(), table_name);
    auto fields = table->Fields();
    ASSERT_EQ(static_cast<int>(fields.size()), oracle.column_counts.at(table_name));
    std::size_t text_and_memo = 0;
    for (const auto& f : fields) {
      if (f->Type() == kTypeText || f->Type() == kTypeMemo) ++text_and_memo;
    }
    if (!oracle.lists_every_column) {
      EXPECT_EQ(text_and_memo, columns.size());
    }
    for (const auto& [index, col] : columns) {
      SCOPED_TRACE(col.name);
      const Field& f = *fields.at(static_cast<std::size_t>(index));
      EXPECT_EQ(f.Name(), col.name);
      if (col.type != 0) {
        EXPECT_EQ(f.Type(), col.type);
      } else {
        EXPECT_NE(f.Type(), kTypeText);
        EXPECT_NE(f.Type(), kTypeMemo);
      }
      EXPECT_EQ(f.AllowZeroLengthStored(), col.azl != "absent");
      EXPECT_EQ(f.AllowZeroLength(), col.azl == "yes" ? kTrue : kFalse);
    }
  }
}

std::string FixtureName(const ::testing::TestParamInfo<FixtureCase>& info) {
  std::string name = fs::path(info.param.file).filename().string();
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureOracleTest, ::testing::ValuesIn(kFixtures),
                         FixtureName);

}  // namespace
}  // namespace azl::jet
