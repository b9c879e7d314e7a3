#include "dbengine/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace

Result<std::unique_ptr<PosixFile>> PosixFile::Open(const std::string& path, bool writable) {
  int fd;
  do {
    fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
      return Status::Error(Code::kNotFound, "no file '" + path + "'");
    }
    if (err == EACCES || err == EPERM || err == EROFS) {
      return Status::Error(Code::kNoPermission, "no permission to open '" + path + "'");
    }
    if (err == EISDIR) return Status::Error(Code::kCorruption, "'" + path + "' is a folder");
    return IoError("cannot open", path, err);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return IoError("cannot examine", path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::Error(Code::kCorruption, "'" + path + "' is not a regular file");
  }
  return std::unique_ptr<PosixFile>(new PosixFile(fd, path));
}

PosixFile::~PosixFile() { ::close(fd_); }

Status PosixFile::TryLockExclusive() {
  // flock locks belong to the open file, not the process, so a second open
  // of the same file in this process is refused as well; and unlike fcntl
  // locks they are not dropped when some other descriptor is closed.
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      return Status::Error(Code::kInUse, "another process has it open for writing");
    }
    return IoError("cannot lock", path_, errno);
  }
  return Status::Ok();
}

std::uint64_t PosixFile::Size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

Status PosixFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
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

Status PosixFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                         static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoError("cannot write", path_, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

Status PosixFile::Sync() {
  if (::fsync(fd_) != 0) return IoError("cannot flush", path_, errno);
  return Status::Ok();
}

Status PosixFile::Truncate(std::uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    return IoError("cannot resize", path_, errno);
  }
  return Status::Ok();
}

}  // namespace azl::jet
