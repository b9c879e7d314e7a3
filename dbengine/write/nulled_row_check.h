// The read-back of a row whose values were made Null: whether the row as
// planned reads, column by column, as the row before but for the changed
// columns, which read Null.
//
// The full answer parses both rows and compares every column's reading.
// Two shortcuts give the same answer for the rows our edits make, from
// their bytes: a column reads from its null-mask bit and from the fixed
// area or its variable slot, so a row with those bytes as before reads as
// before, and one with the bit clear reads Null. A shortcut that does not
// apply leaves the answer to the full comparison.
#ifndef AZLEDIT_DBENGINE_WRITE_NULLED_ROW_CHECK_H_
#define AZLEDIT_DBENGINE_WRITE_NULLED_ROW_CHECK_H_

#include <span>

#include "dbengine/base/byte_reader.h"
#include "dbengine/base/status.h"
#include "dbengine/format/format_layout.h"
#include "dbengine/format/table_def.h"

namespace azl::jet {

// True where `after` reads as `before` on every column of `table` but the
// `changed` ones, which read Null in `after`. Errors: a row that does not
// parse (kCorruption).
Result<bool> ReadsAsNulled(Bytes before, Bytes after, const TableDefinition& table,
                           const FormatLayout& layout, std::span<const ColumnDef* const> changed);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_NULLED_ROW_CHECK_H_
