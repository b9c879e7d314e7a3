// One table's zero-length strings turned into Null in chosen text and memo
// columns: the rows, and every index that holds a chosen column, planned
// together and written in the order of write_plan.h, rules 13-17.
//
// Planning is the dry run: it walks the rows, plans their edits, re-keys
// and builds every index holding a chosen column anew, plans the old
// index pages' release, and reads each step back. Write then writes what
// was planned, and nothing else: a dry run and a run meet the same
// refusals, and report the same counts.
//
// A column an index cannot take the change in is passed over with the
// index's reason, and the rest planned without it: an index of a Jet 3
// file (its zero-length key is not known), a root number split over two
// definition pages, a unique index whose keys would clash, an index that
// ignores Nulls over several fields whose key would be Null in only some,
// an index that forbids Null. Every other failure (damage, a read-back
// that disagrees) fails the table, and nothing of it is written.
//
// Mending: an index is rebuilt from the rows whenever its entries differ
// from what the rows make of them, so a run cut after its rows were
// written (its indexes still holding zero-length keys of rows now Null)
// is finished by the next run over the same columns; pages of a cut
// rebuild that no tree reaches are given back.
#ifndef AZLEDIT_DBENGINE_WRITE_TABLE_NULLING_H_
#define AZLEDIT_DBENGINE_WRITE_TABLE_NULLING_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/format/page_file.h"
#include "dbengine/format/table_def.h"
#include "dbengine/format/text.h"
#include "dbengine/write/write_plan.h"

namespace azl::jet {

struct NulledColumn {
  const ColumnDef* column = nullptr;
  std::uint64_t values = 0;  // zero-length strings that become Null
};

struct PassedOverColumn {
  const ColumnDef* column = nullptr;
  std::string reason;  // a sentence of its own, naming the index
};

class TableNulling {
 public:
  // Plans the change on `file`. REQUIRES: every column is one of
  // table.columns, text or memo, not calculated, named once; table is read
  // from `file` and outlives the plan.
  static Result<std::unique_ptr<TableNulling>> Plan(PageFile& file, const TableDefinition& table,
                                                    const TextCodec& codec,
                                                    std::vector<const ColumnDef*> columns);

  TableNulling(const TableNulling&) = delete;
  TableNulling& operator=(const TableNulling&) = delete;

  // The columns planned, in the order given, each with its count (zero
  // where it holds no zero-length string).
  const std::vector<NulledColumn>& nulled() const { return nulled_; }
  const std::vector<PassedOverColumn>& passed_over() const { return passed_over_; }
  // Whether any index is rebuilt or any page given back.
  bool changes_indexes() const { return !index_plans_.empty() || !give_back_.empty(); }
  // Long-value rows the rows' edits leave unreferenced: free after the
  // rows' sync (rule 7).
  const std::vector<RowPointer>& rows_to_free() const { return rows_->rows_to_free(); }

  // Writes the change (rules 13-15), syncing after each step.
  // REQUIRES: the file is unchanged since Plan.
  Status Write(PageFile& file) const;
  // Then gives the pages no tree reaches back (rule 16): disowned by their
  // index and synced, then freed, unsynced. REQUIRES: Write succeeded.
  Status GiveBack(PageFile& file) const;

 private:
  TableNulling() = default;

  // One attempt over `columns`: ok with the plan, or the columns an index
  // refused and why (the caller tries again without them).
  Status PlanOnce(PageFile& file, const TableDefinition& table, const TextCodec& codec,
                  const std::vector<const ColumnDef*>& columns,
                  std::vector<PassedOverColumn>& refused);

  std::vector<NulledColumn> nulled_;
  std::vector<PassedOverColumn> passed_over_;
  std::unique_ptr<WritePlan> rows_;
  // The views each later plan is built on: the file with the rows' plan,
  // then each index plan, laid over it.
  std::vector<std::unique_ptr<PlannedPages>> views_;
  // Per definition page holding rebuilt indexes' roots: the new trees'
  // pages placed and used in the global map, then (on the view with them)
  // owned in the indexes' maps with the roots switched.
  struct IndexPlans {
    std::unique_ptr<WritePlan> placing;
    std::unique_ptr<WritePlan> switching;
  };
  std::vector<IndexPlans> index_plans_;
  // Rule 16's two steps: the indexes' usage maps, then (on the view with
  // them) the global map.
  std::unique_ptr<WritePlan> disown_plan_;
  std::unique_ptr<PlannedPages> disowned_view_;
  std::unique_ptr<WritePlan> free_plan_;
  std::vector<PageNo> give_back_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_TABLE_NULLING_H_
