// The lock file opened and locked through DiskFile (the engine's one door to
// files): the same on every system but for how a file that is no longer
// needed is removed (range_lock_posix.cpp, range_lock_win32.cpp).
#include "dbengine/os/range_lock.h"

#include <algorithm>

#include "dbengine/os/file.h"

namespace azl::jet {
namespace {

class DiskLockFile final : public LockFileHandle {
 public:
  explicit DiskLockFile(std::unique_ptr<DiskFile> file) : file_(std::move(file)) {}

  ~DiskLockFile() override {
    if (remove_after_close_.empty()) return;
    const DiskFile::Identity identity = file_->opened();
    file_.reset();  // the locks go with the handle
    (void)RemovePathIfSameFile(remove_after_close_, identity);
  }

  bool created() const override { return file_->created(); }

  Result<bool> IsLocked(std::uint64_t offset, std::uint64_t length) const override {
    return file_->IsRangeLocked(offset, length);
  }

  Status TryLock(std::uint64_t offset, std::uint64_t length) override {
    const Status s = file_->TryLockRange(offset, length, LockKind::kExclusive);
    if (s.code() == Code::kInUse) {
      return Status::Error(Code::kInUse, "another user holds a lock on '" + file_->path() + "'");
    }
    return s;
  }

  Status Unlock(std::uint64_t offset, std::uint64_t length) override {
    return file_->UnlockRange(offset, length);
  }

  Result<std::vector<std::uint8_t>> Read(std::size_t limit, bool* longer) const override {
    // Other users write the file while we read it; one that shrinks between
    // the size and the read is simply read again.
    Status failed;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::uint64_t size = file_->Size();
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, limit)));
      failed = file_->ReadAt(0, bytes);
      if (failed.ok()) {
        *longer = size > limit;
        return bytes;
      }
    }
    return failed;
  }

  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return file_->WriteAt(offset, data);
  }

  Status Truncate(std::uint64_t size) override { return file_->Truncate(size); }

  Result<bool> IsStillAt(const std::string& path) const override {
    if (path != file_->path()) return false;
    return file_->IsStillAtPath();
  }

  std::uint64_t link_count() const override { return file_->link_count(); }

  Status RemoveIfStillAt(const std::string& path) override {
    if (CanRemoveOpenFile()) return RemovePathIfSameFile(path, file_->opened());
    // Removed as soon as this handle is closed; a user who opens the file
    // in between keeps it (it cannot be removed while they have it open).
    remove_after_close_ = path;
    return Status::Ok();
  }

 private:
  std::unique_ptr<DiskFile> file_;
  std::string remove_after_close_;
};

}  // namespace

Result<std::unique_ptr<LockFileHandle>> OpenLockFileHandle(const std::string& path,
                                                           LockFileAccess access) {
  auto file = DiskFile::Open(
      path, access == LockFileAccess::kJoin ? OpenMode::kReadWriteCreate : OpenMode::kRead,
      /*follow_links=*/false);
  if (!file.ok()) return file.status();
  return std::unique_ptr<LockFileHandle>(new DiskLockFile(std::move(*file)));
}

}  // namespace azl::jet
