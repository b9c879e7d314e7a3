#include "dbengine/database_state.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>

namespace azl::jet {

Status DatabaseState::CheckOpen() const {
  if (open_) return Status::Ok();
  return Status::Error(Code::kClosed, "the database is closed");
}

void DatabaseState::Close() {
  open_ = false;
  write_depth_ = 0;
  // The password was kept to open the path again (Reload); no longer.
  if (options_.password) std::fill(options_.password->begin(), options_.password->end(), '\0');
  options_.password.reset();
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
  if (lock_claim_) {
    Status taken = lock_claim_->TakeOthers();
    // Holding the earliest place, a write may wait a little for the later
    // ones to leave (OpenOptions::wait_for_others_ms): two of our short
    // writers opened together then take turns instead of both giving up,
    // as the later one does not wait.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(options_.wait_for_others_ms);
    while (taken.code() == Code::kInUse && std::chrono::steady_clock::now() < deadline) {
      auto first = lock_claim_->FirstInLine();
      if (!first.ok() || !*first) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      taken = lock_claim_->TakeOthers();
    }
    AZL_RETURN_IF_ERROR(taken);
  }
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

Status DatabaseState::CheckListingUnchanged() {
  assert(open_);
  bool changed = pages_->file().WriteUnderWay();
  if (!changed) {
    auto same = pages_->MatchesDisk();
    if (!same.ok()) return same.status();
    changed = !*same;
  }
  if (!changed) return Status::Ok();
  return Status::Error(Code::kChangedMeanwhile,
                       "a write changed what was listed, which may mix values from before and "
                       "after it");
}

Status DatabaseState::CheckUnchangedOnDisk() {
  // Another user may have changed the design, another azledit written, or
  // the file been compacted and put in place of ours since we read it. No
  // plan is made from what we read then: the database is read afresh, and
  // the write finds its tables and fields again by name.
  const Status at_path = pages_->file().CheckStillAtPath();
  if (!at_path.ok() && at_path.code() != Code::kReplaced) return at_path;
  if (at_path.ok()) {
    auto same = pages_->MatchesDisk();
    if (!same.ok()) return same.status();
    if (*same) return Status::Ok();
  }
  return Reload();
}

Status DatabaseState::Reload() {
  if (env_ == nullptr) {
    return Status::Error(Code::kChangedMeanwhile,
                         "since it was listed, another program changed it (a design change, a "
                         "compact or another writer)");
  }
  auto file = env_->OpenFile(path_, OpenMode::kReadWrite);
  if (!file.ok()) return file.status();
  if (!ignore_lock_file_) {
    // The writer lock moves to the new open (the same file, when it was
    // only changed, would otherwise refuse it); every other user's lock in
    // the lock file stays ours meanwhile.
    pages_->file().UnlockExclusive();
    const Status locked = (*file)->TryLockExclusive();
    if (!locked.ok()) {
      const Status relocked = pages_->file().TryLockExclusive();
      return relocked.ok() ? locked : relocked;
    }
  }
  // Nothing read from the old file may be planned from: it all goes, the
  // rows our writes left behind included (freeing them is for a file we no
  // longer know).
  committer_.reset();
  cache_.reset();
  pages_.reset();
  catalog_ = Catalog();
  tables_.clear();
  sorted_.clear();
  by_key_.clear();
  ++generation_;
  const Status loaded = Load(std::move(*file));
  if (!loaded.ok()) {
    Close();
    return loaded;
  }
  return Status::Ok();
}

void DatabaseState::EndWrite() {
  if (!open_) return;  // a Reload that failed closed it, locks and all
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
