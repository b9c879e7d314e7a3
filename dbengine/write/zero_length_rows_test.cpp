// Zero-length strings made Null in the rows: on copies of the fixtures,
// with the counts beside them, mdbtools and mdb-reader as the judges; rows
// behind an overflow pointer and deleted rows; a Jet 3 row with its jump
// table.
#include "dbengine/write/zero_length_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dbengine/base/coding.h"
#include "dbengine/format/column_type.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/long_value.h"
#include "dbengine/format/row.h"
#include "dbengine/format/row_walk.h"
#include "dbengine/testing/nulling_test_util.h"
#include "dbengine/testing/open_tables.h"
#include "dbengine/testing/test_pages.h"
#include "dbengine/write/row_relocation.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

using azl::testing::DataFile;
using azl::testing::ScratchDir;
using testing::OpenTables;
using testing::TextColumns;

std::string Save(const ScratchDir& dir, const std::string& name,
                 const std::vector<std::uint8_t>& bytes) {
  const std::string path = (dir.path() / name).string();
  azl::testing::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

struct NullingCase {
  const char* file;
  // Tables and the fields chosen in them; none named: every text and memo
  // field of the table.
  std::map<std::string, std::set<std::string>> tables;
};

void PrintTo(const NullingCase& c, std::ostream* os) { *os << c.file; }

class ZeroLengthToNullTest : public ::testing::TestWithParam<NullingCase> {};

TEST_P(ZeroLengthToNullTest, EveryReaderSeesNullWhereTheStringsWere) {
  const std::string original = DataFile(GetParam().file).string();
  auto db = OpenTables::Open(original);
  ASSERT_TRUE(db.ok()) << db.status().message();
  std::map<std::string, std::set<std::string>> changed_fields;
  for (const auto& [name, fields] : GetParam().tables) {
    SCOPED_TRACE(name);
    auto def = (*db)->Definition(name);
    ASSERT_TRUE(def.ok()) << def.status().message();
    const std::vector<const ColumnDef*> columns = TextColumns(*def, fields);
    auto before = CountEmptyValues((*db)->pages(), *def, (*db)->codec(), columns);
    ASSERT_TRUE(before.ok());

    auto scan = FindZeroLengthRows((*db)->pages(), *def, (*db)->codec(), columns);
    ASSERT_TRUE(scan.ok()) << scan.status().message();
    std::uint64_t found = 0;
    for (const ZeroLengthRow& r : scan->rows) found += r.columns.size();
    std::uint64_t counted = 0;
    for (const ColumnValueCounts& c : *before) counted += c.zero_length;
    EXPECT_EQ(found, counted);

    WritePlan plan((*db)->pages());
    ASSERT_TRUE(PlanZeroLengthToNull(plan, (*db)->pages(), *def, scan->rows).ok());
    EXPECT_FALSE(plan.commit_page());
    ASSERT_TRUE(plan.Apply((*db)->pages()).ok());

    auto after = CountEmptyValues((*db)->pages(), *def, (*db)->codec(), columns);
    ASSERT_TRUE(after.ok());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      SCOPED_TRACE(columns[i]->name);
      EXPECT_EQ((*after)[i].zero_length, 0u);
      EXPECT_EQ((*after)[i].nulls, (*before)[i].nulls + (*before)[i].zero_length);
      changed_fields[name].insert(columns[i]->name);
    }
  }
  testing::ExpectEveryIndexSound(**db);

  ScratchDir dir;
  const std::string changed = Save(dir, "changed" + DataFile(GetParam().file).extension().string(),
                                   (*db)->bytes());
  testing::ExpectMdbExportUnchanged(original, changed);
  for (const auto& [name, fields] : changed_fields) {
    testing::ExpectMdbReaderSeesNulls(original, changed, name, fields);
  }
}

// empty-values-*: text and memo values Null, "" or real, memos over several
// pages among them. empty-indexed-*: the tables and fields no index holds.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ZeroLengthToNullTest,
    ::testing::Values(
        NullingCase{"generated/empty-values-jet4.mdb",
                    {{"Customers", {}}, {"All Empty", {}}, {"All Null", {}}, {"No Rows", {}}}},
        NullingCase{"generated/empty-values-ace.accdb",
                    {{"Customers", {}}, {"All Empty", {}}, {"All Null", {}}, {"No Rows", {}}}},
        NullingCase{"generated/empty-indexed-jet4.mdb", {{"Plain", {}}, {"People", {"Notes"}}}},
        NullingCase{"generated/empty-indexed-ace.accdb", {{"Plain", {}}, {"People", {"Notes"}}}}),
    [](const auto& info) { return azl::testing::TestNameFor(info.param.file); });

// The row of "Customer 4" (Fax "") moved behind an overflow pointer, and the
// row of "Customer 8" (Fax "" too) deleted with its bytes left in place, as
// some writers delete: the first changes where its bytes are and keeps its
// pointer, the second is no row and keeps every byte.
TEST(ZeroLengthToNullTest, MovedRowsChangeWhereTheyAreAndDeletedOnesNot) {
  auto db = OpenTables::Open(DataFile("generated/empty-values-jet4.mdb").string());
  ASSERT_TRUE(db.ok());
  PageFile& pages = (*db)->pages();
  auto def = (*db)->Definition("Customers");
  ASSERT_TRUE(def.ok());
  const ColumnDef* name = def->FindColumn("Name");
  const ColumnDef* fax = def->FindColumn("Fax");
  std::map<std::string, RowLocation> at;
  ASSERT_TRUE(ForEachRow(pages, *def, [&](const RowData& row) -> Status {
                auto view = RowView::Parse(row.bytes(), pages.layout(), true);
                auto v = view->Value(*name);
                const Bytes b = row.bytes().subspan((*v)->offset, (*v)->length);
                at[(*db)->codec().Decode(b)] = row.location;
                return Status::Ok();
              }).ok());
  const RowLocation moved = at.at("Customer 4");
  const RowLocation deleted = at.at("Customer 8");
  ASSERT_EQ(moved.page, deleted.page);

  {  // Move the one, delete the other.
    WritePlan plan(pages);
    auto row = ReadRowBySlot(pages, moved.slot_page, moved.slot_row, "row");
    ASSERT_TRUE(row.ok());
    const std::vector<std::uint8_t> bytes(row->bytes().begin(), row->bytes().end());
    RowOwner owner{def->page, def->owned_map, def->free_map};
    ASSERT_TRUE(RelocateRow(plan, pages, owner, moved, bytes).ok());
    auto page = plan.Edit(deleted.page);
    ASSERT_TRUE(page.ok());
    std::uint8_t* entry = &(**page)[pages.layout().data_row_table + 2 * deleted.row.value()];
    Store16(entry, static_cast<std::uint16_t>(Load16(entry) | kRowDeleted | kRowOverflow));
    ASSERT_TRUE(plan.Apply(pages).ok());
  }
  auto dead_page = pages.Read(deleted.page);
  ASSERT_TRUE(dead_page.ok());
  const RowExtent dead = RowExtentOf(**dead_page, pages.layout(), deleted.row.value());
  const std::vector<std::uint8_t> dead_bytes((*dead_page)->begin() + dead.start,
                                             (*dead_page)->begin() + dead.end);
  auto slot_before = pages.Read(moved.slot_page);
  const std::uint16_t moved_entry =
      Load16(&(**slot_before)[pages.layout().data_row_table + 2 * moved.slot_row.value()]);
  ASSERT_NE(moved_entry & kRowOverflow, 0);

  // Planned page by page as the walk leaves each, as a run does; the moved
  // row's bytes lie on a page of their own.
  const std::vector<const ColumnDef*> columns{fax};
  WritePlan plan(pages);
  ZeroLengthPlanner planner(plan, pages, *def);
  std::vector<ZeroLengthRow> met;
  auto scan = FindZeroLengthRows(pages, *def, (*db)->codec(), columns,
                                 [&](std::span<const ZeroLengthRow> rows) {
                                   met.insert(met.end(), rows.begin(), rows.end());
                                   return planner.Plan(rows);
                                 });
  ASSERT_TRUE(scan.ok());
  EXPECT_TRUE(scan->rows.empty());  // handed over, not kept
  ASSERT_TRUE(planner.Finish().ok());
  bool met_moved = false;
  for (const ZeroLengthRow& r : met) {
    EXPECT_FALSE(r.location.slot_page == deleted.slot_page && r.location.slot_row == deleted.slot_row);
    if (r.location.slot_page == moved.slot_page && r.location.slot_row == moved.slot_row) {
      met_moved = true;
      EXPECT_TRUE(r.location.via_overflow);
    }
  }
  EXPECT_TRUE(met_moved);
  ASSERT_TRUE(plan.Apply(pages).ok());

  auto row = ReadRowBySlot(pages, moved.slot_page, moved.slot_row, "row");
  ASSERT_TRUE(row.ok());
  EXPECT_TRUE(row->location.via_overflow);
  auto view = RowView::Parse(row->bytes(), pages.layout(), true);
  EXPECT_FALSE(view->Present(*fax));
  auto slot_after = pages.Read(moved.slot_page);
  EXPECT_EQ(Load16(&(**slot_after)[pages.layout().data_row_table + 2 * moved.slot_row.value()]),
            moved_entry);
  auto dead_after = pages.Read(deleted.page);
  const RowExtent dead2 = RowExtentOf(**dead_after, pages.layout(), deleted.row.value());
  EXPECT_EQ(std::vector<std::uint8_t>((*dead_after)->begin() + dead2.start,
                                      (*dead_after)->begin() + dead2.end),
            dead_bytes);
  auto counts = CountEmptyValues(pages, *def, (*db)->codec(), columns);
  ASSERT_TRUE(counts.ok());
  EXPECT_EQ((*counts)[0].zero_length, 0u);
}

// A Jet 3 row of 324 bytes (a jump table of one entry): Long, a text "", a
// memo "" (an inline header of length 0) and a text of 300 bytes. The text
// keeps its bytes; the row loses the memo's 12 bytes and is encoded again.
TEST(ZeroLengthToNullTest, AJet3RowIsRebuiltWithItsJumpTable) {
  const FormatLayout& layout = kJet3Layout;
  TableDefinition table;
  table.page = PageNo(2);
  using testing::HandBuiltColumn;
  table.columns = {HandBuiltColumn(0x04, 0, 0, true), HandBuiltColumn(kColText, 1, 0, false),
                   HandBuiltColumn(kColMemo, 2, 1, false),
                   HandBuiltColumn(kColText, 3, 2, false)};
  table.var_columns = 3;

  const std::vector<std::uint8_t> head{4, 0x2A, 0, 0, 0};  // C = 4, the Long 42
  const std::vector<std::uint8_t> memo{0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> text(300, 'a');
  const std::vector<std::uint8_t> mask{0x0F};
  RowParts parts{head, {Bytes(), memo, text}, mask};
  auto row = EncodeRow(layout, parts, 0);
  ASSERT_TRUE(row.ok());
  ASSERT_EQ(row->size(), 324u);  // 317 bytes of data, 4 offsets, 1 jump, V, mask

  ::azl::jet::testing::TestDatabase db(layout);
  const std::uint32_t page = db.Add(::azl::jet::testing::DataPageImage(layout, 2, {{*row}}));
  auto pages = db.Open();
  ASSERT_TRUE(pages);
  ZeroLengthRow changed;
  changed.location = RowLocation{PageNo(page), RowNo(0), false, PageNo(page), RowNo(0), 0, 0};
  changed.columns = {&table.columns[1], &table.columns[2]};
  WritePlan plan(*pages);
  ASSERT_TRUE(PlanZeroLengthToNull(plan, *pages, table, {&changed, 1}).ok());
  ASSERT_TRUE(plan.Apply(*pages).ok());

  auto after = ReadRowBySlot(*pages, PageNo(page), RowNo(0), "row");
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after->bytes().size(), 324u - 12);
  auto view = RowView::Parse(after->bytes(), layout, true);
  ASSERT_TRUE(view.ok());
  EXPECT_FALSE(view->Present(table.columns[1]));
  EXPECT_FALSE(view->Present(table.columns[2]));
  auto long_value = view->Value(table.columns[0]);
  EXPECT_EQ(after->bytes()[(*long_value)->offset], 0x2A);
  auto big = view->Value(table.columns[3]);
  ASSERT_TRUE(big.ok() && *big);
  const Bytes kept = after->bytes().subspan((*big)->offset, (*big)->length);
  EXPECT_EQ(std::vector<std::uint8_t>(kept.begin(), kept.end()), text);
}

// A page planned in two batches, as one holding the bytes of a row behind
// a pointer is: the second edit moves the rows the first changed, which
// still read as the first left them, and every string becomes Null.
TEST(ZeroLengthToNullTest, APagePlannedInTwoBatchesKeepsTheFirstBatchsRows) {
  auto db = OpenTables::Open(DataFile("generated/empty-values-jet4.mdb").string());
  ASSERT_TRUE(db.ok());
  PageFile& pages = (*db)->pages();
  auto def = (*db)->Definition("Customers");
  ASSERT_TRUE(def.ok());
  const std::vector<const ColumnDef*> columns = TextColumns(*def, {});
  auto scan = FindZeroLengthRows(pages, *def, (*db)->codec(), columns);
  ASSERT_TRUE(scan.ok());
  ASSERT_GE(scan->rows.size(), 4u);
  // Every other row in the first batch, the rest in the second.
  std::vector<ZeroLengthRow> first, second;
  for (std::size_t i = 0; i < scan->rows.size(); ++i) {
    (i % 2 == 0 ? first : second).push_back(scan->rows[i]);
  }
  ASSERT_EQ(first.front().location.page, second.front().location.page);
  WritePlan plan(pages);
  ZeroLengthPlanner planner(plan, pages, *def);
  ASSERT_TRUE(planner.Plan(first).ok());
  ASSERT_TRUE(planner.Plan(second).ok());
  ASSERT_TRUE(planner.Finish().ok());
  ASSERT_TRUE(plan.Apply(pages).ok());
  auto counts = CountEmptyValues(pages, *def, (*db)->codec(), columns);
  ASSERT_TRUE(counts.ok());
  for (const ColumnValueCounts& c : *counts) EXPECT_EQ(c.zero_length, 0u) << c.column->name;
}

}  // namespace
}  // namespace azl::jet
