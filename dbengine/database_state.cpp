#include "dbengine/database_state.h"

#include <cassert>

namespace azl::jet {

Status DatabaseState::CheckOpen() const {
  if (open_) return Status::Ok();
  return Status::Error(Code::kClosed, "the database is closed");
}

void DatabaseState::Close() {
  open_ = false;
  // The lock file goes before the database file's own lock, so a writer of
  // ours waiting for the file never finds our locks in the lock file still.
  lock_claim_.reset();
  committer_.reset();
  cache_.reset();
  pages_.reset();
  tables_.clear();
  sorted_.clear();
  by_key_.clear();
}

Status DatabaseState::BeginWrite() {
  assert(open_ && !read_only_);
  if (write_depth_ > 0) {
    ++write_depth_;
    return Status::Ok();
  }
  // The lock file first: another user, ours included, is named there.
  if (lock_claim_) AZL_RETURN_IF_ERROR(lock_claim_->TakeOthers());
  if (!ignore_lock_file_) {
    const Status locked = pages_->file().TryLockExclusive();
    if (!locked.ok()) {
      if (lock_claim_) lock_claim_->ReleaseOthers();
      if (locked.code() == Code::kNotSupported) {
        return Status::Error(Code::kCannotLock, locked.message());
      }
      return locked;
    }
  }
  write_depth_ = 1;
  // Holding every lock, before anything is planned: what the plan is built
  // from must be what the disk holds now.
  const Status fresh = CheckUnchangedOnDisk();
  if (!fresh.ok()) {
    EndWrite();
    return fresh;
  }
  return Status::Ok();
}

Status DatabaseState::CheckUnchangedOnDisk() {
  // Another user may have changed the design, another azledit written, or
  // the file been compacted and put in place of ours since we read it. No
  // plan is made from what we read then: the write is refused whole.
  const Status at_path = pages_->file().CheckStillAtPath();
  if (at_path.code() == Code::kReplaced) {
    return Status::Error(Code::kChangedMeanwhile,
                         "since it was listed, " + at_path.message());
  }
  AZL_RETURN_IF_ERROR(at_path);
  auto same = pages_->MatchesDisk();
  if (!same.ok()) return same.status();
  if (*same) return Status::Ok();
  return Status::Error(Code::kChangedMeanwhile,
                       "since it was listed, another program changed it (a design change, a "
                       "compact or another writer)");
}

void DatabaseState::EndWrite() {
  assert(write_depth_ > 0);
  if (--write_depth_ > 0) return;
  if (pages_) pages_->file().UnlockExclusive();
  if (lock_claim_) lock_claim_->ReleaseOthers();
}

WriteMoment::WriteMoment(DatabaseState& state) : state_(state), status_(state.BeginWrite()) {}

WriteMoment::~WriteMoment() {
  if (status_.ok()) state_.EndWrite();
}

Status DatabaseState::Explained(const Status& status) const {
  // A writer of ours never leaves a reader damage to see, but what a reader
  // read before a write and what it reads after may not fit together: a
  // catalog row read at open can point at a blob since given back.
  if (status.code() != Code::kCorruption || !read_only_ || pages_ == nullptr ||
      !pages_->file().ChangedByOthers()) {
    return status;
  }
  return Status::Error(Code::kChangedMeanwhile,
                       "what looked like damage: " + status.message());
}

std::optional<std::size_t> DatabaseState::FindTable(std::string_view name) const {
  std::optional<std::size_t> found;
  auto [first, last] = by_key_.equal_range(CaseFolded(name));
  for (auto it = first; it != last; ++it) {
    // Of several tables of the same name (damage), take the one listed first.
    if (!found || NameLess(tables_[it->second].name, tables_[*found].name)) found = it->second;
  }
  return found;
}

Result<const TableDefinition*> DatabaseState::Definition(std::size_t table) {
  assert(open_ && table < tables_.size());
  return cache_->Definition(table, tables_[table]);
}

Result<const PropertyBlob*> DatabaseState::Properties(std::size_t table) {
  assert(open_ && table < tables_.size());
  return cache_->Properties(table, tables_[table]);
}

}  // namespace azl::jet
