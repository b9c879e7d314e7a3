// The bytes of a database file, read and written at offsets.
//
// Everything above this interface deals in whole pages (PageFile); only
// DiskFile touches storage. It never maps the file, so a file shortened under
// us gives an I/O error, not a signal. Test doubles (bytes in memory, injected faults) live in
// dbengine/testing/.
#ifndef AZLEDIT_DBENGINE_OS_FILE_H_
#define AZLEDIT_DBENGINE_OS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "dbengine/base/status.h"

namespace azl::jet {

class File {
 public:
  virtual ~File() = default;

  virtual std::uint64_t Size() const = 0;

  // Fills out completely from offset, or fails: reading past the end is an
  // error (kIoError), never a short read.
  virtual Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

  // Writes all of data at offset, extending the file if needed.
  virtual Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;

  // Writes the pieces one after another from offset, as WriteAt of them
  // joined would; a file may do it in fewer calls than pieces.
  virtual Status WriteGatheredAt(std::uint64_t offset,
                                 std::span<const std::span<const std::uint8_t>> pieces) {
    for (std::span<const std::uint8_t> piece : pieces) {
      AZL_RETURN_IF_ERROR(WriteAt(offset, piece));
      offset += piece.size();
    }
    return Status::Ok();
  }

  // Makes every write so far durable.
  virtual Status Sync() = 0;

  // Sets the size; bytes added are zero.
  virtual Status Truncate(std::uint64_t size) = 0;

  // Whether all `length` bytes at `offset` lie in a hole of a sparse file:
  // never written, stored nowhere, read as zeros. False wherever that cannot
  // be told, which is always safe: the caller only reads more.
  virtual bool IsHole(std::uint64_t /*offset*/, std::uint64_t /*length*/) const { return false; }

  // Whether someone else has changed the file since it was opened, or has
  // it open for writing now: a reader that meets damage asks this to tell a
  // write under way from a damaged file. Only meaningful for a file opened
  // for reading (our own writes change it too). Files in memory never change
  // behind our back.
  virtual bool ChangedByOthers() const { return false; }

  // Whether a writer of ours holds the file's one-writer lock now
  // (TryLockExclusive, from another open): it is in the middle of a write.
  // Never true of our own lock.
  virtual bool WriteUnderWay() const { return false; }

  // Fails (kReplaced) when the path the file was opened by no longer leads
  // to it: renamed, deleted, or another file put in its place. Writes made
  // meanwhile went to the file we hold, not to the one the path names now.
  virtual Status CheckStillAtPath() const { return Status::Ok(); }

  // The one-writer lock, held for the moment of each write: exclusive,
  // until UnlockExclusive or the file is closed, or kInUse at once when
  // another open of the file holds it; kNotSupported where the file system
  // refuses it. It never stops anyone from reading. A file no other open can reach (bytes
  // in memory) has nobody to keep out.
  virtual Status TryLockExclusive() { return Status::Ok(); }
  virtual void UnlockExclusive() {}
};

// How a DiskFile is opened. Every mode lets other processes open the file
// for reading and writing too (on Windows: FILE_SHARE_READ | FILE_SHARE_WRITE,
// never FILE_SHARE_DELETE, so a file in use cannot be deleted under us);
// who may write is settled by locks, not by share modes.
enum class OpenMode {
  kRead,
  kReadWrite,
  kReadWriteCreate,  // makes the file, empty, if it is missing
};

// A byte-range lock: any number of shared holders, or one exclusive one.
enum class LockKind { kShared, kExclusive };

// A file on disk: the engine's one door to the operating system's files.
// POSIX (pread/pwrite/pwritev, fdatasync, flock and open-file-description
// locks) and Win32 (CreateFileW, ReadFile/WriteFile at an offset, FlushFileBuffers,
// LockFileEx) implement it; nothing else in the engine includes a platform
// header.
//
// Paths are UTF-8 everywhere above this class; the Win32 side converts them
// to UTF-16 at the call, so any name the file system takes works.
//
// Locks belong to this open file (not to the process): a second DiskFile on
// the same path, in this process or another, conflicts with it, and closing
// one never drops another's locks. Every lock ends when the file is closed.
class DiskFile final : public File {
 public:
  // Never waits: anything but a regular file (a FIFO, a device) is refused
  // before it could block. With follow_links false, a symbolic link (on
  // Windows any reparse point) as the last component is refused too
  // (kCorruption), not followed: the open itself refuses it, so nothing
  // put there between a look and the open is followed either. Opening for writing a file that has no write
  // permission bit at all is refused with kNoPermission even where we could
  // (as root), as Windows refuses a file with the read-only attribute.
  // Errors: kNotFound, kInvalidPath (not a valid name), kNoPermission,
  // kInUse (another program opened it without sharing), kCorruption for a
  // folder or anything but a regular file, kIoError.
  static Result<std::unique_ptr<DiskFile>> Open(const std::string& path, OpenMode mode,
                                                bool follow_links = true);

  ~DiskFile() override;
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  std::uint64_t Size() const override;
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override;
#ifndef _WIN32
  // One pwritev for many pieces.
  Status WriteGatheredAt(std::uint64_t offset,
                         std::span<const std::span<const std::uint8_t>> pieces) override;
#endif
  Status Sync() override;
  Status Truncate(std::uint64_t size) override;
  // POSIX asks the file system (SEEK_DATA); Win32 answers false, as files
  // there are sparse only when made so on purpose.
  bool IsHole(std::uint64_t offset, std::uint64_t length) const override;
  bool ChangedByOthers() const override;
  bool WriteUnderWay() const override;
  Status CheckStillAtPath() const override;

  // The one-writer lock (File::TryLockExclusive). POSIX: flock on the
  // whole file, which other tools can take too; Win32: a byte far past any
  // data, since Windows range locks block reads of the bytes they cover.
  Status TryLockExclusive() override;
  void UnlockExclusive() override;

  // Locks length bytes from offset without waiting: kInUse when another open
  // file holds a conflicting lock on any of them, kNotSupported when the
  // file system keeps no byte-range locks. The range may lie past the
  // end of the file. Ranges locked on Windows cannot be read or written
  // through other handles, so lock only bytes that hold no data.
  // REQUIRES: length > 0 and offset + length < 2^63.
  Status TryLockRange(std::uint64_t offset, std::uint64_t length, LockKind kind);

  // Ends a lock taken by TryLockRange with exactly this offset and length.
  Status UnlockRange(std::uint64_t offset, std::uint64_t length);

  // Whether another open file holds a lock on any of the bytes
  // (kNotSupported when the file system cannot tell).
  // REQUIRES: this file holds no lock on them (Windows tells only by trying).
  Result<bool> IsRangeLocked(std::uint64_t offset, std::uint64_t length) const;

  // Whether this open made the file (kReadWriteCreate on a missing file).
  bool created() const { return created_; }

  // How many names (hard links) the file had when opened.
  std::uint64_t link_count() const { return link_count_; }

  // Whether the path the file was opened by still names it (false when
  // nothing is there, or another file). Errors: kIoError.
  Result<bool> IsStillAtPath() const;

  // What the file was when opened, to tell later whether it changed or was
  // replaced: the file's identity, size and times (POSIX st_dev, st_ino,
  // st_size, st_mtim, st_ctim; on Windows the volume, file index, size and
  // last-write time).
  struct Identity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_ns = 0, changed_ns = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
  };
  const Identity& opened() const { return opened_; }
  const std::string& path() const { return path_; }

 private:
  // handle: a file descriptor (POSIX) or a HANDLE (Win32).
  DiskFile(std::intptr_t handle, std::string path, bool created, Identity opened,
           std::uint64_t link_count)
      : handle_(handle),
        path_(std::move(path)),
        created_(created),
        opened_(opened),
        link_count_(link_count) {}

  std::intptr_t handle_;
  std::string path_;
  bool created_;
  Identity opened_;
  std::uint64_t link_count_;
  bool writer_lock_held_ = false;
};

// Whether new files may be made in folder ("" is the working folder): a
// database in a folder we may not write to opens read-only.
bool FolderIsWritable(const std::string& folder);

// The path with every symbolic link resolved (and made absolute), or the
// path itself when that fails: what the read-only rule and the lock file
// are decided on, so that a link placed elsewhere changes neither.
std::string RealPath(const std::string& path);

// A UTF-8 path as std::filesystem takes it. (On Windows, constructing a
// path from std::string would read it in the ANSI code page.)
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_OS_FILE_H_
