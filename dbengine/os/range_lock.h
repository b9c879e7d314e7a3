// An open lock file and the byte-range locks on it: the operating system's
// side of living beside other users of a database (see lock_file.h for what
// the bytes and the locks mean).
//
// range_lock.cpp implements it over DiskFile (file.h), which makes the
// calls; range_lock_posix.cpp and range_lock_win32.cpp hold what differs.
//
// Win32: LockFileEx locks, owned by the handle. A lock file we made is
// removed only after our handle is closed (our handles never share
// deletion), and stays when another user has it open by then.
//
// POSIX: locks are open-file-description locks (F_OFD_SETLK) where the
// system has them, so they belong to this handle alone: closing some other
// descriptor of the same file does not drop them, and a second handle in the
// same process conflicts with them as another process would. Elsewhere they
// fall back to process-owned fcntl locks. Either kind conflicts with the
// other, with every other fcntl lock on the machine and, on a share that
// passes them on (Samba with its default "posix locking", an SMB or NFS
// client mount with byte-range locks enabled), with other computers' locks.
#ifndef AZLEDIT_DBENGINE_OS_RANGE_LOCK_H_
#define AZLEDIT_DBENGINE_OS_RANGE_LOCK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dbengine/os/file.h"
#include "dbengine/base/status.h"

namespace azl::jet {

class LockFileHandle {
 public:
  virtual ~LockFileHandle() = default;  // closing releases every lock taken

  // Whether this handle made the file when it was opened.
  virtual bool created() const = 0;

  // Whether another handle holds a lock on any byte of [offset, offset +
  // length). kNotSupported when the file system cannot tell.
  virtual Result<bool> IsLocked(std::uint64_t offset, std::uint64_t length) const = 0;

  // Takes an exclusive lock on the range without waiting. kInUse when
  // another handle holds a lock on part of it; kNotSupported when the file
  // system cannot lock at all.
  virtual Status TryLock(std::uint64_t offset, std::uint64_t length) = 0;

  // Ends a lock taken by TryLock with exactly this offset and length.
  virtual Status Unlock(std::uint64_t offset, std::uint64_t length) = 0;

  // The file's bytes, at most `limit`; `*longer` tells whether there were more.
  virtual Result<std::vector<std::uint8_t>> Read(std::size_t limit, bool* longer) const = 0;

  virtual Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;

  // Sets the file's size.
  virtual Status Truncate(std::uint64_t size) = 0;

  // Removes the file if `path` still names the file this handle has open
  // (nobody replaced it in between); otherwise leaves `path` alone.
  virtual Status RemoveIfStillAt(const std::string& path) = 0;

  // Whether `path` still names the file this handle has open: the last
  // user to leave may have removed it (or someone put another in its
  // place) between our open and our lock, and a lock on a file no one else
  // can find keeps no one out.
  virtual Result<bool> IsStillAt(const std::string& path) const = 0;

  // How many names the file has (hard links). A lock file with more than
  // one is a second name for some other file, which our entry would
  // overwrite.
  virtual std::uint64_t link_count() const = 0;
};

enum class LockFileAccess {
  kInspect,  // an existing file, for reading only; never creates one
  kJoin,     // for reading and writing, created if missing
};

// Opens the lock file at path. Never follows a symbolic link in the last
// component and never waits on a FIFO. Errors: kNotFound (kInspect and no
// file), kNoPermission, kCorruption when the name is not a regular file
// (the message says what it is), kIoError.
using LockFileOpener =
    std::function<Result<std::unique_ptr<LockFileHandle>>(const std::string& path, LockFileAccess)>;
Result<std::unique_ptr<LockFileHandle>> OpenLockFileHandle(const std::string& path,
                                                           LockFileAccess access);

// This computer's name as other users should see it ("" if unknown).
std::string ThisComputerName();

// The platform's part.
// Whether a file still open here can be removed (POSIX) or only once closed.
bool CanRemoveOpenFile();
// Removes path if it still names that file, not one put in its place since.
Status RemovePathIfSameFile(const std::string& path, const DiskFile::Identity& file);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_OS_RANGE_LOCK_H_
