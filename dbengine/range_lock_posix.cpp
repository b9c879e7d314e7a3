#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "dbengine/range_lock.h"

namespace azl::jet {
namespace {

#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
constexpr int kGetLock = F_OFD_GETLK;
#else
constexpr int kSetLock = F_SETLK;
constexpr int kGetLock = F_GETLK;
#endif

Status Failed(const std::string& what, const std::string& path, int err) {
  return Status::Error(Code::kIoError, what + " '" + path + "': " + std::strerror(err));
}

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

struct flock Range(short type, std::uint64_t offset, std::uint64_t length) {
  struct flock lk;
  std::memset(&lk, 0, sizeof lk);  // l_pid must be 0 for open-file-description locks
  lk.l_type = type;
  lk.l_whence = SEEK_SET;
  lk.l_start = static_cast<off_t>(offset);
  lk.l_len = static_cast<off_t>(length);
  return lk;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

class PosixLockFile final : public LockFileHandle {
 public:
  PosixLockFile(int fd, std::string path, bool created, struct stat st)
      : fd_(fd), path_(std::move(path)), created_(created), st_(st) {}
  ~PosixLockFile() override { ::close(fd_); }
  PosixLockFile(const PosixLockFile&) = delete;
  PosixLockFile& operator=(const PosixLockFile&) = delete;

  bool created() const override { return created_; }

  Result<bool> IsLocked(std::uint64_t offset, std::uint64_t length) const override {
    struct flock lk = Range(F_WRLCK, offset, length);
    while (::fcntl(fd_, kGetLock, &lk) != 0) {
      if (errno == EINTR) continue;
      if (LockingUnsupported(errno)) return NoLocking(path_, errno);
      return Failed("cannot test the locks of", path_, errno);
    }
    return lk.l_type != F_UNLCK;
  }

  Status TryLock(std::uint64_t offset, std::uint64_t length) override {
    struct flock lk = Range(F_WRLCK, offset, length);
    while (::fcntl(fd_, kSetLock, &lk) != 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EACCES) {
        return Status::Error(Code::kInUse, "another user holds a lock on '" + path_ + "'");
      }
      if (LockingUnsupported(errno)) return NoLocking(path_, errno);
      return Failed("cannot lock", path_, errno);
    }
    return Status::Ok();
  }

  Result<std::vector<std::uint8_t>> Read(std::size_t limit, bool* longer) const override {
    std::vector<std::uint8_t> bytes(limit + 1);
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                          static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return Failed("cannot read", path_, errno);
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    *longer = done > limit;
    bytes.resize(done > limit ? limit : done);
    return bytes;
  }

  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                           static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return Failed("cannot write", path_, errno);
      }
      done += static_cast<std::size_t>(n);
    }
    return Status::Ok();
  }

  Status Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      return Failed("cannot resize", path_, errno);
    }
    return Status::Ok();
  }

  Status RemoveIfStillAt(const std::string& path) override {
    struct stat now;
    if (::lstat(path.c_str(), &now) != 0) return Status::Ok();  // already gone
    if (now.st_dev != st_.st_dev || now.st_ino != st_.st_ino) return Status::Ok();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      return Failed("cannot remove", path, errno);
    }
    return Status::Ok();
  }

 private:
  int fd_;
  std::string path_;
  bool created_;
  struct stat st_;
};

int OpenNoFollow(const std::string& path, int flags) {
  int fd;
  do {
    // O_NONBLOCK: opening a FIFO must not wait for a writer or reader.
    fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

Result<std::unique_ptr<LockFileHandle>> OpenLockFileHandle(const std::string& path,
                                                           LockFileAccess access) {
  bool created = false;
  int fd = -1;
  if (access == LockFileAccess::kJoin) {
    // O_EXCL first, so we know whether the file is ours to remove at the end.
    fd = OpenNoFollow(path, O_RDWR | O_CREAT | O_EXCL);
    if (fd >= 0) {
      created = true;
    } else if (errno == EEXIST) {
      fd = OpenNoFollow(path, O_RDWR);
    }
  } else {
    fd = OpenNoFollow(path, O_RDONLY);
  }
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return Status::Error(Code::kNotFound, "no file '" + path + "'");
    if (err == ELOOP) {
      return Status::Error(Code::kCorruption, "'" + path + "' is a symbolic link");
    }
    if (err == EISDIR) return Status::Error(Code::kCorruption, "'" + path + "' is a folder");
    if (err == EACCES || err == EPERM || err == EROFS) {
      return Status::Error(Code::kNoPermission, "no permission to open '" + path + "'");
    }
    return Failed("cannot open", path, err);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return Failed("cannot examine", path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::Error(Code::kCorruption, "'" + path + "' is " + KindOf(st.st_mode));
  }
  // Reads and writes of a regular file never wait anyway; clear the flag so
  // that a file system which honours it does not return EAGAIN.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::unique_ptr<LockFileHandle>(new PosixLockFile(fd, path, created, st));
}

bool LockFilesHonoured() { return true; }

std::string ThisComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace azl::jet
