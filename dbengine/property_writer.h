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
// Every change follows the rules of write_plan.h and is read back through
// our own reader before the first byte is written. Writing the value the
// column already has writes nothing.
#ifndef AZLEDIT_DBENGINE_PROPERTY_WRITER_H_
#define AZLEDIT_DBENGINE_PROPERTY_WRITER_H_

#include <cstddef>

#include "dbengine/jet_database.h"
#include "dbengine/status.h"
#include "dbengine/table_def.h"

namespace azl::jet {

// REQUIRES: the database is open for writing; `column` is a text or memo
// column of table `table`, not calculated. May throw EngineError for damage
// met while reading; returns a Status for what goes wrong while writing.
Status WriteAllowZeroLength(DatabaseState& db, std::size_t table, const ColumnDef& column,
                            bool value);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_PROPERTY_WRITER_H_
