// One bulk `azl set --allow --text --memo` over every table of each fixture
// (and back with --disallow), on copies, checked end to end: our reader and
// mdbtools both see the values set, and mdbtools exports every user table
// exactly as before (the rows are untouched).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_in_process.h"
#include "dbengine/engine.h"
#include "dbengine/jet_database.h"
#include "tests/mdbtools.h"
#include "tests/test_support.h"

namespace azl::cli::testing {
namespace {

using azl::testing::DataFile;
using azl::testing::HaveMdbTools;
using azl::testing::MdbExport;
using azl::testing::MdbPropAllowZeroLength;
using azl::testing::MdbUserTables;
using azl::testing::ScratchCopy;
using azl::testing::SharedFixture;

struct Line {
  std::string table;
  std::string field;
  std::string value;
};

std::vector<Line> Lines(const std::string& listing) {
  std::vector<Line> out;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) f.push_back(cell);
    if (f.size() == 4) out.push_back({f[0], f[1], f[3]});
  }
  return out;
}

std::map<std::string, std::string> Exports(const std::string& file,
                                           const std::vector<std::string>& tables) {
  std::map<std::string, std::string> out;
  for (const std::string& t : tables) out[t] = MdbExport(file, t).value_or("(export failed)");
  return out;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Calculated fields are listed but keep False: they have no AllowZeroLength.
bool IsCalculated(const std::string& file, const Line& l) {
  return file.find("calculated") != std::string::npos &&
         (l.field == "LastFirst" || l.field == "AllNames");
}

struct Fixture {
  const char* file;
  bool shared = false;       // only beside the checkout (no licence stated)
  bool mdb_prop = true;      // false where mdb-prop shows a form's properties
};

class BulkUpdateTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(BulkUpdateTest, EveryTextAndMemoFieldIsSetAndBackAndNoRowChanges) {
  const Fixture& fx = GetParam();
  std::optional<std::filesystem::path> original =
      fx.shared ? SharedFixture(fx.file) : std::optional<std::filesystem::path>(DataFile(fx.file));
  if (!original) GTEST_SKIP() << "not in the shared fixture folder";
  ScratchCopy copy(*original);
  const std::string path = copy.str();
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  const bool mdbtools = HaveMdbTools();
  const std::vector<std::string> tables = mdbtools ? MdbUserTables(path) : std::vector<std::string>{};
  const auto exported = Exports(path, tables);

  for (const char* direction : {"--allow", "--disallow"}) {
    SCOPED_TRACE(direction);
    const bool allow = std::string(direction) == "--allow";
    AzlResult set = RunAzl(*engine, {"set", path, direction, "--text", "--memo"});
    ASSERT_EQ(set.status, 0) << set.err;
    const std::vector<Line> fields = Lines(RunAzl(*engine, {"fields", path}).out);
    ASSERT_FALSE(fields.empty());
    // mdb-prop runs once per field: on big files every k-th field is
    // asked, which still spans every part of the catalog.
    const std::size_t step = std::max<std::size_t>(1, fields.size() / 40);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Line& l = fields[i];
      const bool calculated = IsCalculated(fx.file, l);
      EXPECT_EQ(l.value, allow && !calculated ? "True" : "False") << l.table << "." << l.field;
      if (i % step != 0) continue;
      if (!mdbtools || !fx.mdb_prop || calculated || l.table.starts_with("MSys")) continue;
      EXPECT_EQ(MdbPropAllowZeroLength(path, l.table, l.field), allow ? "yes" : "no")
          << l.table << "." << l.field;
    }
    if (mdbtools) {
      // mdb-tables lists catalog rows in page order, and a moved row is
      // listed where it now lives: compare the names, not their order.
      EXPECT_EQ(Sorted(MdbUserTables(path)), Sorted(tables));
      EXPECT_EQ(Exports(path, tables), exported);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BulkUpdateTest,
    ::testing::Values(Fixture{"real/ace14-calculated-fields.accdb"},
                      Fixture{"real/ace14-complex-fields.accdb"},
                      Fixture{"real/jet3-29-tables-azl-no.mdb"},
                      Fixture{"real/jet3-4-tables-azl-mixed.mdb"},
                      Fixture{"real/jet3-msproject-azl-absent.mdb"},
                      Fixture{"real/jet3-rc4-encoded.mdb"},
                      Fixture{"real/jet4-4-tables-azl-mixed.mdb"},
                      Fixture{"real/jet4-msproject-azl-absent.mdb"},
                      Fixture{"real/jet4-no-password-sibling.mdb"},
                      Fixture{"real/jet4-nonascii-column-name.mdb"},
                      Fixture{"real/jet4-rc4-encoded.mdb"},
                      Fixture{"real/ace12-asset-items.accdb"},
                      Fixture{"generated/edge-jet4.mdb"},
                      Fixture{"generated/edge-ace.accdb"},
                      Fixture{"generated/no-props-jet4.mdb"},
                      Fixture{"generated/wide-lvprop-jet4.mdb"},
                      // 400 tables without a property blob on full catalog
                      // pages: every blob is new and most catalog rows move.
                      Fixture{"generated/bare-tables-jet4.mdb"},
                      Fixture{"generated/bare-tables-ace.accdb"},
                      Fixture{"real/jet4-datetest-memo-f-data-table.mdb", true},
                      // Forms named like six tables come first in its catalog.
                      Fixture{"real/jet3-northwind.mdb", true, false}),
    [](const ::testing::TestParamInfo<Fixture>& info) {
      return azl::testing::TestNameFor(info.param.file);
    });

// Tables without a property blob whose catalog rows fill their pages: giving
// each a blob moves its catalog row to another catalog page behind an
// overflow pointer. Read back by our reader (through the moved rows) and by
// mdbtools, with every table's rows unchanged.
TEST(CatalogRowMoveTest, BlobsForTablesOnFullCatalogPagesMoveTheirRowsAndReadBack) {
  for (const char* file : {"generated/bare-tables-jet4.mdb", "generated/bare-tables-ace.accdb"}) {
    SCOPED_TRACE(file);
    ScratchCopy copy(DataFile(file));
    const std::string path = copy.str();
    std::vector<std::string> chosen;
    for (int i = 1; i <= 10; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "Bare%03d", i);
      chosen.push_back(name);
    }
    const bool mdbtools = HaveMdbTools();
    const auto exported = mdbtools ? Exports(path, chosen) : std::map<std::string, std::string>{};
    std::unique_ptr<DBEngine> engine = NewJetEngine();
    std::vector<std::string> args = {"set", path, "--allow", "--text", "--memo"};
    args.insert(args.end(), chosen.begin(), chosen.end());
    AzlResult set = RunAzl(*engine, args);
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(Lines(set.out).size(), 2 * chosen.size());

    auto state = jet::DatabaseState::Open(path, {.read_only = true});
    ASSERT_TRUE(state.ok());
    int moved = 0;
    for (const std::string& t : chosen) {
      moved += (*state)->table(*(*state)->FindTable(t)).row.via_overflow ? 1 : 0;
    }
    EXPECT_GT(moved, 0);
    state->reset();

    for (const Line& l : Lines(RunAzl(*engine, {"fields", path}).out)) {
      const bool set_here = std::find(chosen.begin(), chosen.end(), l.table) != chosen.end();
      EXPECT_EQ(l.value, set_here ? "True" : "False") << l.table << "." << l.field;
    }
    if (!mdbtools) continue;
    EXPECT_EQ(MdbUserTables(path).size(), 400u);
    EXPECT_EQ(Exports(path, chosen), exported);
    for (const std::string& t : chosen) {
      EXPECT_EQ(MdbPropAllowZeroLength(path, t, "Title"), "yes") << t;
      EXPECT_EQ(MdbPropAllowZeroLength(path, t, "Notes"), "yes") << t;
    }
  }
}

}  // namespace
}  // namespace azl::cli::testing
