// The POSIX part of the lock file: open-file-description locks (through
// DiskFile), and removing a file that is still open.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "dbengine/os/range_lock.h"

namespace azl::jet {

bool CanRemoveOpenFile() { return true; }

Status RemovePathIfSameFile(const std::string& path, const DiskFile::Identity& file) {
  struct stat now;
  if (::lstat(path.c_str(), &now) != 0) return Status::Ok();  // already gone
  if (static_cast<std::uint64_t>(now.st_dev) != file.device ||
      static_cast<std::uint64_t>(now.st_ino) != file.inode) {
    return Status::Ok();
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return Status::Error(Code::kIoError, "cannot remove '" + path + "': " + std::strerror(errno));
  }
  return Status::Ok();
}

std::string ThisComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace azl::jet
