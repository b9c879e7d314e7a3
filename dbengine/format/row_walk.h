// Walking every row of a table, and counting Nulls and zero-length strings
// in its text and memo columns on the way.
//
// A table's rows are on the data pages its owned-pages usage map names
// (docs/format.md, "Usage maps"), each a data page whose owner field is the
// table's first TDEF page. On each page, in row order:
//   - a slot flagged deleted is no row (an overflow target carries the flag
//     too, so the row it holds is met once, through its pointer);
//   - a slot flagged overflow is the row, its bytes where the pointer says
//     (ReadTableRow in data_page.h).
//
// Bounds: the map names each page once and only pages inside the file, each
// page's row table is checked against the page, and an overflow chain has a
// fixed number of hops; so a walk reads at most (page count) pages of rows,
// plus one row and one long-value row per value it looks into.
#ifndef AZLEDIT_DBENGINE_FORMAT_ROW_WALK_H_
#define AZLEDIT_DBENGINE_FORMAT_ROW_WALK_H_

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "dbengine/format/data_page.h"
#include "dbengine/format/page_file.h"
#include "dbengine/base/status.h"
#include "dbengine/format/table_def.h"
#include "dbengine/format/text.h"

namespace azl::jet {

// Calls visit for every live row of the table, page by page in page order
// and in row order within a page. Stops at the first failure, its own
// (damage) or visit's, and returns it.
Status ForEachRow(PageSource& pages, const TableDefinition& table,
                  const std::function<Status(const RowData&)>& visit);

struct ColumnValueCounts {
  const ColumnDef* column = nullptr;
  std::uint64_t nulls = 0;
  std::uint64_t zero_length = 0;
};

// Counts, over every live row of the table, the Nulls and the zero-length
// strings of each column given (text or memo columns of this definition).
// A memo's value is looked into only as far as its first bytes unless they
// leave the question open (a compressed value of mode switches so far).
// REQUIRES: every column is one of table.columns, of type text or memo.
Result<std::vector<ColumnValueCounts>> CountEmptyValues(
    PageSource& pages, const TableDefinition& table, const TextCodec& codec,
    std::span<const ColumnDef* const> columns);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_ROW_WALK_H_
