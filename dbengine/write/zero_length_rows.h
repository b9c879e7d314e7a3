// Turning zero-length strings into Null in a table's rows.
//
// Which rows change is the row walk's to say (row_walk.h): the live rows,
// each met once (a row behind an overflow pointer through its slot, never
// where it lies), deleted rows never.
//
// How a value becomes Null:
//   - text: its null-mask bit is cleared. The row keeps its size and every
//     byte but that bit; a zero-length text has no bytes, so nothing is
//     left behind.
//   - memo: the row is rebuilt without the value's long-value header (and
//     its bit), so it shrinks; it stays where it is, its slot and number
//     unchanged. Rows below it on its page move up by the bytes it lost,
//     their numbers unchanged too, so every pointer to any of them (index
//     entries, overflow pointers) still names the same row. A long-value
//     row the header named (an empty value stored out of line) is
//     referenced by nothing once the row is written, and is freed after.
// A row behind an overflow pointer is changed where its bytes are; its
// slot, the pointer, stays. Jet 3 rows are rebuilt with their jump tables.
//
// Every row changed is read back through the plan's pages before anything
// is written: the columns turned Null must read Null, every other column
// must read as before.
#ifndef AZLEDIT_DBENGINE_WRITE_ZERO_LENGTH_ROWS_H_
#define AZLEDIT_DBENGINE_WRITE_ZERO_LENGTH_ROWS_H_

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/page_file.h"
#include "dbengine/format/table_def.h"
#include "dbengine/format/text.h"
#include "dbengine/write/index_rekey.h"
#include "dbengine/write/row_column_list.h"
#include "dbengine/write/write_plan.h"

namespace azl::jet {

struct ZeroLengthRow {
  RowLocation location;
  RowColumnList columns;  // the chosen columns holding ""
};

struct ZeroLengthScan {
  // The live rows with a zero-length string in any of the columns, in the
  // row walk's order: the rows to change.
  std::vector<ZeroLengthRow> rows;
  // Every row whose value of a column is Null once they are changed, as
  // the indexes are to be made from them (index_rekey.h).
  NullTargets targets;
};

// Reads every live row once for the values of `columns`. With `each_page`,
// calls it with the rows of each data page that are to change (those
// whose slots the page holds), once the walk has met them all and while
// the page is still at hand, and keeps none of them in the result's rows;
// an error it returns ends the walk.
// REQUIRES: every column is one of table.columns, of type text or memo.
using ZeroLengthPageVisitor = std::function<Status(std::span<const ZeroLengthRow>)>;
Result<ZeroLengthScan> FindZeroLengthRows(PageSource& pages, const TableDefinition& table,
                                          const TextCodec& codec,
                                          std::span<const ColumnDef* const> columns,
                                          const ZeroLengthPageVisitor& each_page = {});

// Plans the rows' values as Null: page images edited in `plan`, with no
// commit page (each row is its own change, made by its page's one write).
// Long-value rows left unreferenced go to the plan's rows to free.
// Fails with kCorruption where a row no longer reads as it did, and
// kInternal where the read-back finds a column changed that should not be.
// REQUIRES: rows come from FindZeroLengthRows over the plan's base.
Status PlanZeroLengthToNull(WritePlan& plan, PageSource& base, const TableDefinition& table,
                            std::span<const ZeroLengthRow> rows);

// The same, batch by batch: a batch can be planned as the walk leaves its
// page (FindZeroLengthRows' each_page), which is then read once. Each
// batch's pages are edited and read back as it is planned; a page met
// again in a later batch (the bytes of a row behind a pointer) is edited
// further. Rows behind a pointer are read back once more by Finish, when
// every page is edited, since their slots and their bytes may lie on two.
class ZeroLengthPlanner {
 public:
  // REQUIRES: plan, base and table outlive the planner.
  ZeroLengthPlanner(WritePlan& plan, PageSource& base, const TableDefinition& table);
  ~ZeroLengthPlanner();
  ZeroLengthPlanner(const ZeroLengthPlanner&) = delete;
  ZeroLengthPlanner& operator=(const ZeroLengthPlanner&) = delete;

  Status Plan(std::span<const ZeroLengthRow> rows);
  // Call once, after the last batch.
  Status Finish();

 private:
  struct Scratch;

  WritePlan& plan_;
  PageSource& base_;
  const TableDefinition& table_;
  PlannedPages planned_;
  std::unique_ptr<Scratch> scratch_;
  std::vector<ZeroLengthRow> behind_pointers_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_ZERO_LENGTH_ROWS_H_
