// Planning one table's zero-length strings to Null: a field an index cannot
// take the change in is passed over with the index's reason, and the rest
// are planned without it. The indexes' refusals are made here by changing
// the definition as read (a flag, a root's place), as the fixtures have
// none of them.
#include "dbengine/write/table_nulling.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbengine/format/index_def.h"
#include "dbengine/testing/nulling_test_util.h"
#include "dbengine/testing/open_tables.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

using azl::testing::DataFile;
using testing::OpenTables;

RealIndex& IndexNamed(TableDefinition& def, const std::string& name) {
  for (RealIndex& index : def.indexes.real) {
    if (def.indexes.NameOf(index.number) == name) return index;
  }
  ADD_FAILURE() << "no index " << name;
  return def.indexes.real.front();
}

struct RefusalCase {
  const char* name;
  const char* table;
  std::function<void(TableDefinition&, const PageFile&)> change;
  std::map<std::string, std::string> passed_over;  // field -> part of the reason
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class TableNullingRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TableNullingRefusalTest, PassesTheIndexsFieldsOverAndPlansTheRest) {
  const RefusalCase& c = GetParam();
  auto db = OpenTables::Open(DataFile("generated/empty-indexed-jet4.mdb").string());
  ASSERT_TRUE(db.ok());
  const std::vector<std::uint8_t> before = (*db)->bytes();
  auto def = (*db)->Definition(c.table);
  ASSERT_TRUE(def.ok());
  c.change(*def, (*db)->pages());
  const std::vector<const ColumnDef*> columns = testing::TextColumns(*def);
  auto counts = CountEmptyValues((*db)->pages(), *def, (*db)->codec(), columns);
  ASSERT_TRUE(counts.ok());

  auto plan = TableNulling::Plan((*db)->pages(), *def, (*db)->codec(), columns);
  ASSERT_TRUE(plan.ok()) << plan.status().message();
  std::map<std::string, std::string> passed_over;
  for (const PassedOverColumn& p : (*plan)->passed_over()) passed_over[p.column->name] = p.reason;
  ASSERT_EQ(passed_over.size(), c.passed_over.size());
  for (const auto& [field, reason] : c.passed_over) {
    ASSERT_EQ(passed_over.count(field), 1u) << field;
    EXPECT_NE(passed_over[field].find(reason), std::string::npos) << passed_over[field];
  }
  // Every other column is planned, with the count of its strings.
  EXPECT_EQ((*plan)->nulled().size() + passed_over.size(), columns.size());
  for (const NulledColumn& n : (*plan)->nulled()) {
    EXPECT_EQ(passed_over.count(n.column->name), 0u) << n.column->name;
    for (const ColumnValueCounts& count : *counts) {
      if (count.column == n.column) {
        EXPECT_EQ(n.values, count.zero_length) << n.column->name;
      }
    }
  }
  EXPECT_EQ((*db)->bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, TableNullingRefusalTest,
    ::testing::Values(
        RefusalCase{"PrimaryKey", "Required Empty", [](TableDefinition&, const PageFile&) {},
                    {{"T", "does not allow Null"}}},
        RefusalCase{"SeveralFieldsIgnoringNulls", "People",
                    [](TableDefinition& def, const PageFile&) {
                      IndexNamed(def, "ByName").flags |= kIndexIgnoreNulls;
                    },
                    {{"First", "ignores Nulls over several fields"},
                     {"Last", "ignores Nulls over several fields"}}},
        RefusalCase{"RootSplitAcrossDefinitionPages", "People",
                    [](TableDefinition& def, const PageFile& pages) {
                      def.pages = {def.page, PageNo(7)};
                      IndexNamed(def, "ByCode").root_offset = pages.page_size() - 2;
                    },
                    {{"Code", "split across two pages"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace azl::jet
