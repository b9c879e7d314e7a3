// Moving a table's row that must grow and has no room left on its page, the
// way Jet moves rows.
//
// A row is named everywhere (indexes, overflow pointers, the writer's own
// records) by its slot: (page, row number). The slot stays; its bytes become
// a 4-byte row pointer to the row's new home, and its entry gains the
// overflow flag (0x4000). The new home is a row appended to another data
// page of the same table, flagged deleted (0x8000) so that scans of the
// table skip it and meet the row once, through its slot:
//
//   slot page S                    target page N (same owner)
//   entry: 0x4000 | offset   --->  entry: 0x8000 | offset
//   bytes: u8 row, u24 page,       bytes: the whole new row
//          then zeros up to the
//          slot's old length
//
// The target is a page of the table with room (its owned-pages map is the
// list, walked once, every page checked on its own bytes), or else a new
// page appended to the file and registered first in the global map (used)
// and in the table's owned-pages and free-space maps.
//
// A row that already lives behind an overflow pointer is not moved behind a
// second one: the slot's pointer is redirected to the new home, so a read
// never takes more than one hop. The old home is then referenced by nothing
// and must be deleted once the commit has landed (some readers take a row
// flagged 0x8000 alone for a live one and would list it twice).
//
// Write order (write_plan.h): the target page and the maps only gain rows
// and bits nothing refers to yet; the slot page is the commit page. Until
// it lands, readers see the old row; after, the new one.
#ifndef AZLEDIT_DBENGINE_WRITE_ROW_RELOCATION_H_
#define AZLEDIT_DBENGINE_WRITE_ROW_RELOCATION_H_

#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include "dbengine/base/byte_reader.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/page_file.h"
#include "dbengine/base/status.h"
#include "dbengine/write/write_plan.h"

namespace azl::jet {

// The table whose row moves: its TDEF page (the owner field of its data
// pages) and its two page maps.
struct RowOwner {
  PageNo tdef_page;
  RowPointer owned_map;
  RowPointer free_map;
};

struct RelocatedRow {
  RowPointer home;  // where the row's bytes now are
  // Rows of existing pages whose bytes or flags the plan changes (the slot,
  // usage-map rows): for the writer's check that no other row changed.
  std::set<std::pair<std::uint32_t, std::uint8_t>> changed;
  // The home the row leaves when it was already behind a pointer: to be
  // deleted after the commit (WritePlan::FreeAfterCommit).
  std::optional<RowPointer> old_home;
};

// Plans moving the row whose slot and current home are `where` so that its
// bytes become `row`, and makes the slot page the plan's commit page.
// Fails with kCannotChange when the row cannot fit an empty page, when the
// file has reached its size limit, or when a map cannot record a new page
// (as usage_map_edit.h refuses); with kCorruption for damage met on the way.
// REQUIRES: `where` was read from `file` as it is now.
Result<RelocatedRow> RelocateRow(WritePlan& plan, PageSource& file, const RowOwner& owner,
                                 const RowLocation& where, Bytes row);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_ROW_RELOCATION_H_
