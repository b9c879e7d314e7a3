// The Win32 side of range_lock.h, not written yet: the Win32 build does not
// honour lock files (LockFilesHonoured() is false, so nothing calls
// OpenLockFileHandle). Its twin would open the file with CreateFileW
// (FILE_FLAG_OPEN_REPARSE_POINT, no following), lock with LockFileEx
// (LOCKFILE_FAIL_IMMEDIATELY), and test a range by locking and unlocking it.
#include "dbengine/range_lock.h"

namespace azl::jet {

bool LockFilesHonoured() { return false; }

Result<std::unique_ptr<LockFileHandle>> OpenLockFileHandle(const std::string& path,
                                                           LockFileAccess) {
  return Status::Error(Code::kNotSupported,
                       "lock files are not handled on Windows yet ('" + path + "')");
}

std::string ThisComputerName() { return {}; }

}  // namespace azl::jet
