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
