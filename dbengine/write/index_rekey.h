// The entries an index holds once some rows' zero-length strings are Null.
//
// An entry's key has one segment per index column (format/index_key.h).
// For each row whose value of an index column turns from a zero-length
// string into Null, that column's segment in the row's entry is replaced by
// the Null segment, nothing else of the key changing; then the entries are
// put in order again (a Null sorts first in an ascending column, last in a
// descending one, so the changed entries move).
//
// The rules the result keeps, as Access keeps them:
//   - a unique index holds several Nulls: two entries whose keys are all
//     Null may be equal, others may not (two rows whose keys would become
//     equal without being all Null are refused, not written);
//   - an index that ignores Nulls holds no entry whose key is all Null, so
//     the changed rows whose key becomes all Null lose their entry; a key
//     of several fields that becomes Null in only some is refused, as
//     whether the engine keeps it is not known (Jackcess keeps it);
//   - an index that forbids Null (a primary key, or Required) cannot take
//     the change: the caller passes such fields over.
//
// The segment replaced must be the zero-length one we know; any other bytes
// there mean the index disagrees with the row, and nothing is changed.
#ifndef AZLEDIT_DBENGINE_WRITE_INDEX_REKEY_H_
#define AZLEDIT_DBENGINE_WRITE_INDEX_REKEY_H_

#include <cstdint>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/format/format_layout.h"
#include "dbengine/format/index_def.h"
#include "dbengine/format/index_page.h"
#include "dbengine/format/table_def.h"
#include "dbengine/write/row_columns.h"

namespace azl::jet {

// The rows whose values of the chosen columns are Null once the run is
// done, by slot and column number.
//   - `empty` hold a zero-length string now; each has its entry, whose
//     segment for the column is the zero-length one.
//   - `null` are Null already; an entry of theirs may still hold the
//     zero-length segment, where a run was cut after writing its rows and
//     before switching its indexes. Rows are made durable before any index
//     is switched, so an index is never ahead of its rows, only behind.
struct NullTargets {
  RowColumns empty;
  RowColumns null;
};

// Whether the index lets its columns hold Null: not when it backs a primary
// key or is marked Required.
bool IndexAllowsNull(const TableIndexes& indexes, const RealIndex& index);

// Whether the index has any of the columns.
bool IndexCovers(const RealIndex& index, const std::vector<std::uint16_t>& columns);

// The index's entries (in order, as ReadIndexTree gives them) with the
// targets' segments made Null, entries dropped where the index ignores
// Nulls and their key became all Null, and put in order. Fails with:
//   kNotSupported  the zero-length segment of this format is not known
//                  (Jet 3), a key column's form is not, or a key of an
//                  index ignoring Nulls over several fields would become
//                  Null in only some;
//   kCannotChange  the index forbids Null and a row of `empty` would put
//                  one in it, or a unique index would hold two equal keys
//                  that are not all Null;
//   kCorruption    a key does not split, a segment is not what the row
//                  holds (the zero-length one for `empty`, it or Null for
//                  `null`), or a row of `empty` has no entry.
// When `changed` is given, it is set to whether the result differs from
// `entries` (an entry re-keyed or dropped), so a caller that moves the
// entries in need not keep a copy to compare.
Result<std::vector<IndexEntry>> RekeyToNull(std::vector<IndexEntry> entries,
                                            const TableDefinition& table, const RealIndex& index,
                                            const NullTargets& targets,
                                            const FormatLayout& layout, bool* changed = nullptr);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_INDEX_REKEY_H_
