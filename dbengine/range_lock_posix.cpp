// The lock file on POSIX systems, opened and locked through DiskFile (the
// engine's one door to files): open-file-description locks, no symbolic
// link followed, no FIFO waited on.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "dbengine/file.h"
#include "dbengine/range_lock.h"

namespace azl::jet {
namespace {

class PosixLockFile final : public LockFileHandle {
 public:
  explicit PosixLockFile(std::unique_ptr<DiskFile> file) : file_(std::move(file)) {}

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

  Status RemoveIfStillAt(const std::string& path) override {
    struct stat now;
    if (::lstat(path.c_str(), &now) != 0) return Status::Ok();  // already gone
    if (static_cast<std::uint64_t>(now.st_dev) != file_->opened().device ||
        static_cast<std::uint64_t>(now.st_ino) != file_->opened().inode) {
      return Status::Ok();
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      return Status::Error(Code::kIoError,
                           "cannot remove '" + path + "': " + std::strerror(errno));
    }
    return Status::Ok();
  }

 private:
  std::unique_ptr<DiskFile> file_;
};

}  // namespace

Result<std::unique_ptr<LockFileHandle>> OpenLockFileHandle(const std::string& path,
                                                           LockFileAccess access) {
  auto file = DiskFile::Open(
      path, access == LockFileAccess::kJoin ? OpenMode::kReadWriteCreate : OpenMode::kRead,
      /*follow_links=*/false);
  if (!file.ok()) return file.status();
  return std::unique_ptr<LockFileHandle>(new PosixLockFile(std::move(*file)));
}

bool LockFilesHonoured() { return true; }

std::string ThisComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace azl::jet
