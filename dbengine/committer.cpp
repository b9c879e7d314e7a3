#include "dbengine/committer.h"

#include <cassert>
#include <utility>

namespace azl::jet {
namespace {

// A batch this big has shared enough syncs; it is written before it holds
// more page images than memory should (4096 pages are 16 MiB in Jet 4).
constexpr std::size_t kBatchPageLimit = 4096;

// The preconditions of every change: text or memo columns, not
// calculated, each named once. The engine interface's rules refuse
// anything else before it gets here.
[[maybe_unused]] bool IsCheckedRequest(const std::vector<ColumnSetting>& settings) {
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const ColumnDef* c = settings[i].column;
    if (c == nullptr || (c->type != kColText && c->type != kColMemo) || c->calculated()) {
      return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (settings[j].column == c) return false;
    }
  }
  return true;
}

}  // namespace

Result<PropertyWrite> Committer::Plan(std::size_t table, std::vector<ColumnSetting> settings,
                                      PageSource& pages) {
  assert(IsCheckedRequest(settings));
  AZL_RETURN_IF_ERROR(pages_.CheckWholePages());
  CatalogTable& row = tables_[table];
  // Other writes may have moved this table's rows within their pages since
  // they were read, so where things are is read afresh.
  AZL_RETURN_IF_ERROR(RereadCatalogRow(pages, catalog_, row));
  auto blob = cache_.Refresh(table, row, pages);
  if (!blob.ok()) return blob.status();
  const PropertyCache::Slot& slot = cache_.slot(table);
  const PropertyTarget target{catalog_, codec_, row,
                              *blob != nullptr ? slot.property_value.get() : nullptr, *blob,
                              room_hints_};
  return PlanAllowZeroLengths(pages, target, std::move(settings));
}

Status Committer::CheckDesignWritable(std::size_t table) const {
  // Writing a table's blob when another catalog row points at it too would
  // change that object as well (and freeing the old rows would take its
  // blob away): damage, refused before anything is written.
  const CatalogTable& row = tables_[table];
  if (!row.properties_shared) return Status::Ok();
  return Status::Error(Code::kCorruption, "the properties of table " + row.name +
                                              " are shared with another object of the "
                                              "catalog, so they cannot be changed safely; "
                                              "nothing was written");
}

Status Committer::PlanOnly(std::size_t table, std::vector<ColumnSetting> settings) {
  if (settings.empty()) return Status::Ok();
  AZL_RETURN_IF_ERROR(CheckDesignWritable(table));
  return Plan(table, std::move(settings), pages_).status();
}

Status Committer::Write(std::size_t table, std::vector<ColumnSetting> settings) {
  const Status added = Add(table, std::move(settings));
  if (!added.ok()) {
    DropBatch();
    return added;
  }
  return WriteBatch();
}

Status Committer::WriteBatchMidway() {
  const Status written = WriteBatch();
  if (written.code() != Code::kAfterCommit) return written;
  if (after_commit_.ok()) after_commit_ = written;
  return Status::Ok();
}

Status Committer::Add(std::size_t table, std::vector<ColumnSetting> settings) {
  if (!settings.empty()) AZL_RETURN_IF_ERROR(CheckDesignWritable(table));
  if (write_failed_) {
    return Status::Error(Code::kWriteFailed, "an earlier write failed part-way");
  }
  if (settings.empty()) return Status::Ok();
  if (batch_ && batch_->size() >= kBatchPageLimit) AZL_RETURN_IF_ERROR(WriteBatchMidway());
  if (!batch_) batch_ = std::make_unique<PlanBatch>(pages_);
  auto write = Plan(table, settings, *batch_);
  if (!write.ok()) return write.status();
  if (write->pages.empty()) return Status::Ok();
  if (!batch_->Fits(write->pages)) {
    // Its pages mix with the batch's commits (a row moved onto a page
    // another change commits with): the batch goes first, and the change is
    // planned again on the file as the batch left it.
    AZL_RETURN_IF_ERROR(WriteBatchMidway());
    batch_ = std::make_unique<PlanBatch>(pages_);
    write = Plan(table, std::move(settings), *batch_);
    if (!write.ok()) return write.status();
    if (write->pages.empty()) return Status::Ok();
  }
  RememberRoom(room_hints_, write->room);
  changes_.push_back(Change{table, write->pages.rows_to_free()});
  batch_->Add(std::move(write->pages));
  // The blob as the batch leaves it is installed now, so the old one's
  // memory goes at once rather than with the whole batch; should the batch
  // not be written, each of its tables is read afresh (DropBatch,
  // WriteBatch).
  cache_.Install(table, std::move(*write->value), std::move(*write->blob));
  return Status::Ok();
}

void Committer::DropBatch() {
  batch_.reset();
  // What the batch's changes installed and where their catalog rows lie
  // were planned, never written: each table is read again from the file.
  for (const Change& c : changes_) {
    cache_.Invalidate(c.table);
    (void)RereadCatalogRow(pages_, catalog_, tables_[c.table]);
  }
  changes_.clear();
}

Status Committer::WriteBatch() {
  std::unique_ptr<PlanBatch> batch = std::move(batch_);
  std::vector<Change> changes = std::move(changes_);
  changes_.clear();
  const Status earlier = std::exchange(after_commit_, Status::Ok());
  if (!batch || batch->empty()) return earlier;

  wrote_ = true;
  Status s = batch->WriteNewPages(pages_);
  bool synced = false;
  if (s.ok() && batch->NeedsSyncAfterNewPages()) {
    s = pages_.Sync();
    synced = s.ok();
  }
  if (s.ok()) s = batch->WriteUncommitted(pages_);
  if (s.ok() && batch->NeedsSyncBeforeCommit()) {
    s = pages_.Sync();
    synced = s.ok();
  }
  if (s.ok()) s = batch->WriteCommits(pages_);
  batch.reset();
  if (!s.ok()) {
    write_failed_ = true;
    // Which of the changes landed is for the file to say: each table is
    // read again from it on next use.
    for (const Change& c : changes) {
      cache_.Invalidate(c.table);
      (void)RereadCatalogRow(pages_, catalog_, tables_[c.table]);
    }
    return s;
  }
  // From here on every change is made. What fails now is reported as such,
  // and does not stop later writes: the file is sound whatever happens.
  // The sync also made the commits of earlier writes durable, so their old
  // rows may go now; this batch's wait for the next sync. The freeing is
  // planned on the pages as now written, these commits included.
  const Status freed = synced ? FreeUnreferenced() : Status::Ok();
  // The blobs were installed as they were planned (Add). Where the tables'
  // catalog rows and blobs now lie (a commit, or a later change of the
  // batch, may have rebuilt a row within its page) every plan reads afresh
  // (Plan).
  for (const Change& c : changes) {
    unreferenced_.insert(unreferenced_.end(), c.rows_to_free.begin(), c.rows_to_free.end());
  }
  return freed.ok() ? earlier : freed;
}

Status Committer::FreeUnreferenced() {
  if (unreferenced_.empty()) return Status::Ok();
  const std::vector<RowPointer> rows = std::move(unreferenced_);
  unreferenced_.clear();
  auto free = PlanFreeRows(pages_, rows);
  Status s = free.ok() ? free->pages.Apply(pages_) : free.status();
  if (!s.ok()) {
    // Each page of the free plan is a sound change of its own, and a page
    // whose write failed keeps its last whole image in the page cache, so
    // later writes start from a sound page.
    return Status::Error(Code::kAfterCommit,
                         "some space no longer in use could not be given back (" + s.message() +
                             "); the file is sound and that space stays unused");
  }
  RememberRoom(room_hints_, free->room);
  return Status::Ok();
}

Result<NullingReport> Committer::EmptyToNull(std::size_t table,
                                             std::vector<const ColumnDef*> columns,
                                             bool dry_run) {
  assert(!batch_ && changes_.empty());
  if (write_failed_) {
    return Status::Error(Code::kWriteFailed, "an earlier write failed part-way");
  }
  AZL_RETURN_IF_ERROR(pages_.CheckWholePages());
  auto def = cache_.Definition(table, tables_[table]);
  if (!def.ok()) return def.status();
  // The plan points into the definition, which a write makes the cache
  // forget: it is kept alive here until the plan is done with.
  const std::shared_ptr<const TableDefinition> keep = cache_.slot(table).definition;
  auto plan = TableNulling::Plan(pages_, **def, codec_, std::move(columns));
  if (!plan.ok()) return plan.status();
  NullingReport report;
  for (const NulledColumn& n : (*plan)->nulled()) {
    report.nulled.push_back({n.column->name, n.values});
  }
  for (const PassedOverColumn& p : (*plan)->passed_over()) {
    report.passed_over.push_back({p.column->name, p.reason});
  }
  if (dry_run) return report;

  wrote_ = true;
  const Status written = (*plan)->Write(pages_);
  // The indexes' roots may have moved: the definition is read again.
  if ((*plan)->changes_indexes()) cache_.ForgetDefinition(table);
  if (!written.ok()) {
    write_failed_ = true;
    return written;
  }
  // The rows are durable (rule 13), so the long-value rows they no longer
  // name may go with the next sync's freeing (rule 7).
  const std::vector<RowPointer>& freed = (*plan)->rows_to_free();
  unreferenced_.insert(unreferenced_.end(), freed.begin(), freed.end());
  const Status given_back = (*plan)->GiveBack(pages_);
  if (!given_back.ok()) {
    return Status::Error(Code::kAfterCommit,
                         "old index pages could not be given back (" + given_back.message() +
                             "); the file is sound and those pages stay unused");
  }
  return report;
}

Status Committer::Sync() {
  AZL_RETURN_IF_ERROR(pages_.Sync());
  // Changes made through a name that meanwhile went to another file (or to
  // none) are in the file we hold, where the user will not look.
  if (wrote_) AZL_RETURN_IF_ERROR(pages_.file().CheckStillAtPath());
  return Status::Ok();
}

Status Committer::FreeSynced() {
  if (unreferenced_.empty() || write_failed_) return Status::Ok();
  // Every commit is durable now, so the rows they left behind may go. The
  // freeing is not synced in turn (write_plan.h, rule 7): lost, it leaves
  // only unused space, and the next sync makes it durable.
  return FreeUnreferenced();
}

}  // namespace azl::jet
