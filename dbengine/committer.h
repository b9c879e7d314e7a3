// Writes an open database's changes: plans each table's change, writes the
// plans in the order and with the syncs of write_plan.h (many tables' at
// once sharing their syncs, rules 10-12), frees the rows they leave behind
// once a sync allows (rule 7), and remembers where the long-value pages
// have room for the next change.
//
// Every change reads the table's catalog row and blob afresh from the pages
// it is planned on (other writes may have moved them within their pages)
// and installs the blob it produces in the property cache. Each table's
// blob is found through:
//   - its catalog row's slot (slot_page, slot_row) and, when that slot is an
//     overflow pointer (via_overflow), where the row's bytes really are
//     (page, row, offset, length);
//   - LvProp's variable slot in that row, the column data's range within
//     the row, its 12-byte long-value header and the column data itself;
//   - every physical piece of the blob (the cache's property_value: page,
//     row, offset in the page, blob byte range).
//
// After a write failed part-way the file holds only whole steps, but what
// this process knows of it may not match: the committer refuses every
// later write (write_failed), as a pager in its error state does.
#ifndef AZLEDIT_DBENGINE_COMMITTER_H_
#define AZLEDIT_DBENGINE_COMMITTER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/format/catalog.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/page_file.h"
#include "dbengine/format/text.h"
#include "dbengine/property_cache.h"
#include "dbengine/write/property_writer.h"
#include "dbengine/write/table_nulling.h"
#include "dbengine/write/write_plan.h"

namespace azl::jet {

// What a run of EmptyToNull did or, for a dry run, would do, by column
// name (the definition is read again after a write).
struct NullingReport {
  struct Nulled {
    std::string column;
    std::uint64_t values = 0;
  };
  struct PassedOver {
    std::string column;
    std::string reason;
  };
  std::vector<Nulled> nulled;
  std::vector<PassedOver> passed_over;
};

class Committer {
 public:
  // REQUIRES: every argument outlives the committer; tables are the
  // catalog's tables, which the committer keeps up to date as rows move.
  Committer(PageFile& pages, const Catalog& catalog, const TextCodec& codec,
            std::vector<CatalogTable>& tables, PropertyCache& cache)
      : pages_(pages), catalog_(catalog), codec_(codec), tables_(tables), cache_(cache) {}

  bool write_failed() const { return write_failed_; }

  // Sets AllowZeroLength of columns of one table as one change: a bulk
  // write of one, with the same order and syncs.
  // REQUIRES: the database is open for writing; the columns are the
  // table's, each a text or memo column, not calculated, named once.
  Status Write(std::size_t table, std::vector<ColumnSetting> settings);

  // A bulk write: many tables' changes planned one after the other, each on
  // the pages the ones before it leave, and written together with shared
  // syncs (write_plan.h, rules 10-12). Add plans one table's change into it
  // (a change that cannot share the batch's syncs first writes the batch,
  // then starts the next); WriteBatch writes what it holds. A status from
  // Add is that table's refusal: the changes added before it are still to
  // be written by WriteBatch. REQUIRES: as for Write.
  Status Add(std::size_t table, std::vector<ColumnSetting> settings);
  Status WriteBatch();

  // Refusals before any planning: a table whose blob another catalog row
  // shares (kCorruption), and any write after one that failed part-way
  // (kWriteFailed).
  //
  // Plans the same change and drops the plan, writing nothing: the status
  // is the one Write would meet before its first write (but for an earlier
  // failed write). Works on a database open read-only.
  Status PlanOnly(std::size_t table, std::vector<ColumnSetting> settings);

  // Turns the zero-length strings of the table's columns into Null, with
  // its indexes (write/table_nulling.h; write_plan.h, rules 13-17), or
  // with dry_run plans it all and drops the plan: one path for both, so
  // both pass over and count alike. Refused after a write that failed
  // part-way (kWriteFailed). A failure to give old index pages back comes
  // after the change is made (kAfterCommit).
  // REQUIRES: no bulk write is under way; the columns are the table's,
  // each text or memo, not calculated, named once; for a write, the
  // database is open for writing.
  Result<NullingReport> EmptyToNull(std::size_t table, std::vector<const ColumnDef*> columns,
                                    bool dry_run);

  // Makes every write so far durable: when this session wrote and the path
  // no longer leads to the file, kReplaced.
  Status Sync();
  // Then frees the rows the synced commits no longer refer to (the freeing
  // is not synced in turn; it is a write, so the caller holds the database
  // whole for it). A failure to free is reported as kAfterCommit.
  Status FreeSynced();
  // Whether FreeSynced has anything to do: a caller need not hold the
  // database whole for nothing.
  bool HasRowsToFree() const { return !unreferenced_.empty() && !write_failed_; }

 private:
  // The plan for a change to the table's columns, from where its catalog
  // row and blob are on `pages` (the file, or a batch laid over it).
  Result<PropertyWrite> Plan(std::size_t table, std::vector<ColumnSetting> settings,
                             PageSource& pages);

  // kCorruption when the table's blob is shared (see PlanOnly).
  Status CheckDesignWritable(std::size_t table) const;

  // Writes the batch being planned, if any; a write that only failed to
  // give space back is kept for the end of the bulk write and lets it go on.
  Status WriteBatchMidway();

  // Frees the rows of earlier changes whose commits a sync has just made
  // durable. A failure leaves them merely unused, and is reported as such.
  Status FreeUnreferenced();

  // Drops the batch being planned, unwritten.
  void DropBatch();

  // A table's change in the batch: the rows it frees once written.
  struct Change {
    std::size_t table;
    std::vector<RowPointer> rows_to_free;
  };

  PageFile& pages_;
  const Catalog& catalog_;
  const TextCodec& codec_;
  std::vector<CatalogTable>& tables_;
  PropertyCache& cache_;

  bool write_failed_ = false;
  bool wrote_ = false;  // some write of this session reached the file
  // Long-value pages of LvProp that this session's writes left with room
  // (rows appended, old rows freed), newest last.
  std::vector<PageNo> room_hints_;
  // Rows that committed changes no longer refer to, waiting for a sync
  // after their commit before they are freed (write_plan.h, rule 7). A
  // database closed without a flush leaves them merely unused.
  std::vector<RowPointer> unreferenced_;
  // The batch being planned, over pages_, and its changes in order.
  std::unique_ptr<PlanBatch> batch_;
  std::vector<Change> changes_;
  // Space an earlier batch of the bulk write could not give back
  // (kAfterCommit), reported when the bulk write ends.
  Status after_commit_ = Status::Ok();
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_COMMITTER_H_
