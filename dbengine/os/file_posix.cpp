// DiskFile on POSIX systems.
#include "dbengine/os/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace azl::jet {
namespace {

Status IoError(const std::string& what, const std::string& path, int err) {
  return Status::Error(Code::kIoError, what + " '" + path + "': " + std::strerror(err));
}

Status PastEnd(std::uint64_t offset, std::size_t n) {
  return Status::Error(Code::kIoError, "read of " + std::to_string(n) + " bytes at offset " +
                                           std::to_string(offset) + " passes the end of the file");
}

// Open-file-description locks belong to the open file like Windows' range
// locks; classic fcntl locks belong to the process and vanish when any of
// its descriptors for the file is closed, so they are only the fallback.
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
constexpr int kGetLock = F_OFD_GETLK;
#else
constexpr int kSetLock = F_SETLK;
constexpr int kGetLock = F_GETLK;
#endif

// Errors that say the file system keeps no byte-range locks, as opposed to
// a lock that is simply taken.
bool LockingUnsupported(int err) {
  return err == ENOLCK || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP ||
         err == ENOTSUP;
}

Status NoLocking(const std::string& path, int err) {
  return Status::Error(Code::kNotSupported, "the file system holding '" + path +
                                                "' keeps no byte-range locks (" +
                                                std::strerror(err) + ")");
}

Status SetRangeLock(int fd, short type, std::uint64_t offset, std::uint64_t length,
                    const std::string& path) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = static_cast<off_t>(length);
  range.l_pid = 0;  // required to be 0 for open-file-description locks
  while (::fcntl(fd, kSetLock, &range) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) {
      return Status::Error(Code::kInUse, "bytes " + std::to_string(offset) + " to " +
                                             std::to_string(offset + length - 1) +
                                             " are locked by another user");
    }
    if (LockingUnsupported(errno)) return NoLocking(path, errno);
    return IoError("cannot lock", path, errno);
  }
  return Status::Ok();
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

std::int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

DiskFile::Identity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim),
          Nanoseconds(st.st_ctim)};
}

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

Result<std::unique_ptr<DiskFile>> DiskFile::Open(const std::string& path, OpenMode mode,
                                                 bool follow_links) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for its other end
  // before the regular-file check below could refuse it. It is cleared
  // again once the file is known to be regular.
  const int flags = O_CLOEXEC | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW) |
                    (mode == OpenMode::kRead ? O_RDONLY : O_RDWR);
  int fd = -1;
  bool created = false;
  // Made here (O_EXCL succeeds), or there already: only the first tells
  // which, and a file removed between the two opens is made again.
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    if (mode == OpenMode::kReadWriteCreate) {
      do {
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
      } while (fd < 0 && errno == EINTR);
      if (fd >= 0) {
        created = true;
        break;
      }
      if (errno != EEXIST) break;
    }
    do {
      fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != ENOENT || mode != OpenMode::kReadWriteCreate) break;
  }
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
      return Status::Error(Code::kNotFound, "no file '" + path + "'");
    }
    if (err == EACCES || err == EPERM || err == EROFS) {
      return Status::Error(Code::kNoPermission, "no permission to open '" + path + "'");
    }
    if (err == EISDIR) return Status::Error(Code::kCorruption, "'" + path + "' is a folder");
    // A Windows share refusing the open for another client's share mode
    // (the CIFS client's answer to a sharing violation).
    if (err == EBUSY || err == ETXTBSY) {
      return Status::Error(Code::kInUse, "it is opened exclusively by another user");
    }
    if (err == ELOOP && !follow_links) {
      return Status::Error(Code::kCorruption, "'" + path + "' is a symbolic link");
    }
    if (err == ENAMETOOLONG) {
      return Status::Error(Code::kInvalidPath, "the name '" + path + "' is too long");
    }
    return IoError("cannot open", path, err);
  }
  // A program started with a standard stream closed hands its number (0, 1
  // or 2) to the next file opened, and whatever it then prints as output or
  // as a warning would land in the database or its lock file. Our handles
  // stay above them.
  if (fd <= STDERR_FILENO) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int err = errno;
    ::close(fd);
    if (high < 0) return IoError("cannot open", path, err);
    fd = high;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return IoError("cannot examine", path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::Error(Code::kCorruption, "'" + path + "' is " + KindOf(st.st_mode) +
                                                ", not a regular file");
  }
  // A file nobody may write is not written, even by a user the system lets
  // write anything: its owner made it read-only on purpose.
  if (mode != OpenMode::kRead && !created && (st.st_mode & kAnyWriteBit) == 0) {
    ::close(fd);
    return Status::Error(Code::kNoPermission, "'" + path + "' has no write permission");
  }
  // Reads and writes of a regular file never wait anyway; the flag goes so
  // that a file system which honours it never answers EAGAIN.
  if (const int fl = ::fcntl(fd, F_GETFL); fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return std::unique_ptr<DiskFile>(
      new DiskFile(fd, path, created, IdentityOf(st), static_cast<std::uint64_t>(st.st_nlink)));
}

DiskFile::~DiskFile() { ::close(static_cast<int>(handle_)); }

Status DiskFile::TryLockExclusive() {
  // flock locks belong to the open file, not the process, so a second open
  // of the same file in this process is refused as well; and unlike fcntl
  // locks they are not dropped when some other descriptor is closed.
  while (::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      return Status::Error(Code::kInUse, "another process is writing to it");
    }
    if (LockingUnsupported(errno)) {
      return Status::Error(Code::kNotSupported, "the file system holding '" + path_ +
                                                    "' refuses a lock on the whole file (" +
                                                    std::strerror(errno) + ")");
    }
    return IoError("cannot lock", path_, errno);
  }
  writer_lock_held_ = true;
  return Status::Ok();
}

void DiskFile::UnlockExclusive() {
  if (!writer_lock_held_) return;
  ::flock(static_cast<int>(handle_), LOCK_UN);
  writer_lock_held_ = false;
}

bool DiskFile::ChangedByOthers() const {
  const int fd = static_cast<int>(handle_);
  struct stat now;
  if (::fstat(fd, &now) != 0 || IdentityOf(now) != opened_) return true;
  // File times tick coarsely (a few milliseconds), so a write within the
  // tick of an earlier one may leave them as they were: a writer of ours
  // that has the file open says so by its lock. (Asked only by readers,
  // which never hold that lock themselves.)
  return WriteUnderWay();
}

bool DiskFile::WriteUnderWay() const {
  if (writer_lock_held_) return false;
  const int fd = static_cast<int>(handle_);
  while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK;
  }
  ::flock(fd, LOCK_UN);
  return false;
}

Status DiskFile::CheckStillAtPath() const {
  struct stat named;
  if (::stat(path_.c_str(), &named) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
      return Status::Error(Code::kReplaced, "no file is at '" + path_ +
                                                "' any more: it was deleted or renamed while open");
    }
    return IoError("cannot examine", path_, err);
  }
  if (static_cast<std::uint64_t>(named.st_dev) != opened_.device ||
      static_cast<std::uint64_t>(named.st_ino) != opened_.inode) {
    return Status::Error(Code::kReplaced, "'" + path_ +
                                              "' now names another file: the one opened was "
                                              "renamed over or replaced while open");
  }
  return Status::Ok();
}

Result<bool> DiskFile::IsStillAtPath() const {
  struct stat named;
  if (::lstat(path_.c_str(), &named) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return IoError("cannot examine", path_, errno);
  }
  return static_cast<std::uint64_t>(named.st_dev) == opened_.device &&
         static_cast<std::uint64_t>(named.st_ino) == opened_.inode;
}

Status DiskFile::TryLockRange(std::uint64_t offset, std::uint64_t length, LockKind kind) {
  assert(length > 0 && offset < (std::uint64_t{1} << 63) - length);
  return SetRangeLock(static_cast<int>(handle_), kind == LockKind::kShared ? F_RDLCK : F_WRLCK,
                      offset, length, path_);
}

Status DiskFile::UnlockRange(std::uint64_t offset, std::uint64_t length) {
  return SetRangeLock(static_cast<int>(handle_), F_UNLCK, offset, length, path_);
}

Result<bool> DiskFile::IsRangeLocked(std::uint64_t offset, std::uint64_t length) const {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = static_cast<off_t>(length);
  range.l_pid = 0;
  while (::fcntl(static_cast<int>(handle_), kGetLock, &range) != 0) {
    if (errno == EINTR) continue;
    if (LockingUnsupported(errno)) return NoLocking(path_, errno);
    return IoError("cannot test the locks of", path_, errno);
  }
  return range.l_type != F_UNLCK;
}

std::uint64_t DiskFile::Size() const {
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

Status DiskFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(static_cast<int>(handle_), out.data() + done, out.size() - done,
                        static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoError("cannot read", path_, errno);
    }
    // The file ended early, perhaps shortened after we looked at its size.
    if (n == 0) return PastEnd(offset, out.size());
    done += static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

bool DiskFile::IsHole(std::uint64_t offset, std::uint64_t length) const {
#ifdef SEEK_DATA
  // The next data at or after offset; none at all (ENXIO) means the rest of
  // the file is a hole. lseek moves the file position, which pread and
  // pwrite never use.
  const off_t data = ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_DATA);
  if (data < 0) return errno == ENXIO && offset < Size();
  return static_cast<std::uint64_t>(data) >= offset + length;
#else
  (void)offset;
  (void)length;
  return false;
#endif
}

Status DiskFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::pwrite(static_cast<int>(handle_), data.data() + done, data.size() - done,
                         static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoError("cannot write", path_, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

Status DiskFile::WriteGatheredAt(std::uint64_t offset,
                                 std::span<const std::span<const std::uint8_t>> pieces) {
  constexpr std::size_t kMaxPieces = 64;  // well under every IOV_MAX
  std::size_t next = 0;   // first piece not wholly written
  std::size_t done = 0;   // bytes of it already written
  while (next < pieces.size()) {
    iovec parts[kMaxPieces];
    std::size_t count = 0;
    for (std::size_t i = next; i < pieces.size() && count < kMaxPieces; ++i, ++count) {
      const std::size_t skip = i == next ? done : 0;
      parts[count].iov_base = const_cast<std::uint8_t*>(pieces[i].data() + skip);
      parts[count].iov_len = pieces[i].size() - skip;
    }
    const ssize_t n = ::pwritev(static_cast<int>(handle_), parts, static_cast<int>(count),
                                static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoError("cannot write", path_, errno);
    }
    if (n == 0) return IoError("cannot write", path_, EIO);
    // A short write goes on from where it stopped.
    offset += static_cast<std::uint64_t>(n);
    std::size_t left = static_cast<std::size_t>(n);
    while (next < pieces.size() && left >= pieces[next].size() - done) {
      left -= pieces[next].size() - done;
      done = 0;
      ++next;
    }
    done += left;
  }
  return Status::Ok();
}

Status DiskFile::Sync() {
  // The data and what reading it back needs (the size of a grown file);
  // the times are left to the system, which costs a journal write less.
  if (::fdatasync(static_cast<int>(handle_)) != 0) return IoError("cannot flush", path_, errno);
  return Status::Ok();
}

Status DiskFile::Truncate(std::uint64_t size) {
  if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) != 0) {
    return IoError("cannot resize", path_, errno);
  }
  return Status::Ok();
}

bool FolderIsWritable(const std::string& folder) {
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out(real);
  std::free(real);
  return out;
}

}  // namespace azl::jet
