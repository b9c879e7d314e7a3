// Moving catalog rows behind overflow pointers, on copies of a file whose
// catalog pages are full (bare-tables-jet4.mdb: 400 tables without a
// property blob). Read back by our reader and, where installed, by mdbtools.
#include "dbengine/write/row_relocation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/jet_database.h"
#include "dbengine/format/data_page.h"
#include "dbengine/write/property_writer.h"
#include "tests/mdbtools.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

using azl::testing::DataFile;
using azl::testing::ScratchCopy;

std::shared_ptr<DatabaseState> Open(const ScratchCopy& copy) {
  auto state = DatabaseState::Open(copy.str(), {});
  EXPECT_TRUE(state.ok()) << state.status().message();
  return state.ok() ? *state : nullptr;
}

RowOwner CatalogOwner(const DatabaseState& db) {
  return RowOwner{PageNo(kCatalogTableDefPage), db.catalog().definition.owned_map,
                  db.catalog().definition.free_map};
}

// Moves the table's catalog row (unchanged bytes, so the file stays the
// same to every reader) and returns where it went; an old home it leaves is
// deleted afterwards, as the writer does.
RowPointer Move(DatabaseState& db, std::size_t table) {
  const RowLocation loc = db.table(table).row;
  auto row = ReadRowBySlot(db.pages(), loc.slot_page, loc.slot_row, "catalog");
  EXPECT_TRUE(row.ok());
  const std::vector<std::uint8_t> bytes(row->bytes().begin(), row->bytes().end());
  WritePlan plan(db.pages());
  auto moved = RelocateRow(plan, db.pages(), CatalogOwner(db), loc, bytes);
  EXPECT_TRUE(moved.ok()) << moved.status().message();
  EXPECT_EQ(plan.commit_page()->value(), loc.slot_page.value());
  EXPECT_TRUE(plan.Apply(db.pages()).ok());
  if (moved.ok() && moved->old_home) {
    EXPECT_EQ(moved->old_home->page.value(), loc.page.value());
    auto free = PlanFreeRows(db.pages(), {*moved->old_home});
    EXPECT_TRUE(free.ok());
    EXPECT_FALSE(free->pages.empty());
    EXPECT_TRUE(free->pages.Apply(db.pages()).ok());
  }
  return moved.ok() ? moved->home : RowPointer{};
}

TEST(RowRelocationTest, AMovedRowIsReachedThroughItsSlotInOneHopAndMovesAgainWithoutASecond) {
  ScratchCopy copy(DataFile("generated/bare-tables-jet4.mdb"));
  auto db = Open(copy);
  ASSERT_TRUE(db);
  const std::size_t table = *db->FindTable("Bare100");
  const RowLocation before = db->table(table).row;
  ASSERT_FALSE(before.via_overflow);

  const RowPointer first = Move(*db, table);
  auto row = ReadRowBySlot(db->pages(), before.slot_page, before.slot_row, "catalog");
  ASSERT_TRUE(row.ok());
  EXPECT_TRUE(row->location.via_overflow);
  EXPECT_EQ(row->location.page.value(), first.page.value());
  EXPECT_EQ(row->location.row, first.row);
  EXPECT_NE(first.page.value(), before.slot_page.value());

  // Moved again from its new home: the slot now names the newest home
  // directly, and the second home is neither the slot's page nor the first.
  db->table(table).row = row->location;
  const RowPointer second = Move(*db, table);
  EXPECT_NE(second.page.value(), first.page.value());
  EXPECT_NE(second.page.value(), before.slot_page.value());
  auto again = ReadRowBySlot(db->pages(), before.slot_page, before.slot_row, "catalog");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->location.page.value(), second.page.value());
  EXPECT_EQ(again->location.row, second.row);
  const std::size_t tables = db->table_count();
  db->Close();

  // The catalog still lists every table once, with the moved one in place.
  auto reopened = Open(copy);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->table_count(), tables);
  ASSERT_TRUE(reopened->FindTable("Bare100"));
  EXPECT_EQ(reopened->table(*reopened->FindTable("Bare100")).row.page.value(),
            second.page.value());
  if (!azl::testing::HaveMdbTools()) return;
  EXPECT_EQ(azl::testing::MdbUserTables(copy.str()).size(), 400u);
  EXPECT_TRUE(azl::testing::MdbExport(copy.str(), "Bare100").has_value());
}

TEST(RowRelocationTest, ARowTooLongForAnyPageIsRefusedAndNothingPlanned) {
  ScratchCopy copy(DataFile("generated/bare-tables-jet4.mdb"));
  auto db = Open(copy);
  ASSERT_TRUE(db);
  const RowLocation loc = db->table(0).row;
  WritePlan plan(db->pages());
  const std::vector<std::uint8_t> huge(db->pages().layout().page_size, 0);
  auto moved = RelocateRow(plan, db->pages(), CatalogOwner(*db), loc, huge);
  ASSERT_FALSE(moved.ok());
  EXPECT_EQ(moved.status().code(), Code::kCannotChange);
  EXPECT_TRUE(plan.empty());
}

}  // namespace
}  // namespace azl::jet
