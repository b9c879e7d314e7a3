// Writing one column's AllowZeroLength into its table's property blob.
//
// Three shapes, by what the blob already holds (see property_blob.h):
//
//   A. The property is stored: its one value byte changes where it lies (in
//      the catalog row, on a long-value row, or inside a chain). One page
//      write, which is also the commit.
//   B. It is not stored: the blob grows. The grown blob goes onto a
//      long-value row of its own (a page of LvProp's that has room, or a new
//      page registered in the global map and LvProp's two maps), or a chain
//      of new pages when it is longer than a row can be. Then the commit:
//      the catalog row's 12-byte long-value header is switched to it. A
//      catalog row that held the blob inline, or no blob at all, is rebuilt
//      with the header in place (padded, or grown within its page).
//   Afterwards the old long-value rows, which nothing refers to any more,
//      are deleted and their bytes given back to their pages.
//
// The writer plans; it writes nothing. It takes the file as a page source
// and the table as the database state knows it, and returns a WritePlan with
// what the change produces, read back through our own reader from the
// planned pages before anything is written. The database state applies the
// plan (write_plan.h gives the order and the syncs) and installs the result.
// Writing the value the column already has plans nothing.
#ifndef AZLEDIT_DBENGINE_WRITE_PROPERTY_WRITER_H_
#define AZLEDIT_DBENGINE_WRITE_PROPERTY_WRITER_H_

#include <cstddef>
#include <optional>
#include <vector>

#include "dbengine/format/catalog.h"
#include "dbengine/format/long_value.h"
#include "dbengine/format/page_file.h"
#include "dbengine/format/property_blob.h"
#include "dbengine/base/status.h"
#include "dbengine/format/table_def.h"
#include "dbengine/format/text.h"
#include "dbengine/write/write_plan.h"

namespace azl::jet {

struct ColumnSetting {
  const ColumnDef* column;
  bool value;
};

// A table's property blob as the file holds it now.
struct PropertyTarget {
  const Catalog& catalog;
  const TextCodec& codec;
  // Its catalog row, as read afresh (RereadCatalogRow).
  const CatalogTable& table;
  // Its blob's pieces and parsed blob, read afresh; both null when LvProp
  // is NULL.
  const LongValue* value;
  const PropertyBlob* blob;
  // Long-value pages of LvProp that earlier writes left with room, newest
  // last. Only hints: each page is checked again before use.
  const std::vector<PageNo>& room_hints;
};

struct PropertyWrite {
  // Empty when nothing changes. Its rows to free are the old blob's
  // long-value rows, for PlanFreeRows once the plan has been applied.
  WritePlan pages;
  // The blob as it will be once the plan is applied, as read back from the
  // planned pages; set whenever the plan is not empty.
  std::optional<LongValue> value;
  std::optional<PropertyBlob> blob;
  // Long-value pages the plan leaves with room worth remembering.
  std::vector<PageNo> room;
};

// Plans setting AllowZeroLength of several columns of one table as one
// change. Where the blob must grow, one commit switches all of them; values
// changed in place change one page at a time. Either way a crash leaves
// each column old or new.
// REQUIRES: each column is a text or memo column of the table, not
// calculated, and appears at most once.
Result<PropertyWrite> PlanAllowZeroLengths(PageSource& file, const PropertyTarget& target,
                                           std::vector<ColumnSetting> settings);

// Plans deleting rows that nothing refers to any more (a plan's rows to
// free, after its commit), the way Access deletes rows, giving their bytes
// back to their pages. Rows on pages that are not long-value pages are left
// alone. The plan has no commit page: each page is a change of its own.
Result<PropertyWrite> PlanFreeRows(PageSource& file, const std::vector<RowPointer>& rows);

// Adds `room` to `hints` (newest last), keeping the few worth trying.
void RememberRoom(std::vector<PageNo>& hints, const std::vector<PageNo>& room);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_PROPERTY_WRITER_H_
