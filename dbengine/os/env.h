// The engine's one interface to the operating system, in the manner of an
// environment object or a virtual file system: what opening a database asks
// of the system (what a path names, where it really leads, whether a folder
// may be written, this computer's name), the database file with its
// one-writer lock, and the lock file beside it with its byte-range locks.
//
// Env::Default() is the operating system's: DiskFile and the functions of
// file.h and range_lock.h, implemented for POSIX (file_posix.cpp,
// range_lock_posix.cpp) and Win32 (file_win32.cpp, range_lock_win32.cpp).
// Tests put an environment of their own in its place: files in memory
// (dbengine/testing/memory_env.h), or one that cuts writes to the database
// and its lock file alike (dbengine/testing/faulty_env.h), so the decisions
// made at open and the crash tests run without the real file system.
//
// Paths are UTF-8, as everywhere in the engine.
#ifndef AZLEDIT_DBENGINE_OS_ENV_H_
#define AZLEDIT_DBENGINE_OS_ENV_H_

#include <memory>
#include <string>

#include "dbengine/base/status.h"
#include "dbengine/os/file.h"
#include "dbengine/os/range_lock.h"

namespace azl::jet {

class Env {
 public:
  virtual ~Env() = default;

  // The operating system's. It lives as long as the program.
  static Env& Default();

  // What a path names, as far as opening a database needs to know.
  enum class PathKind {
    kMissing,  // nothing (the folder holding it exists or not)
    kFolder,
    kOther,    // anything else that exists: a file, a FIFO, a device
  };

  // Whether `folder` is an existing folder ("" is the working folder).
  virtual bool IsFolder(const std::string& folder) = 0;

  // What is at `path`, links followed. Errors: kNoPermission (the path
  // cannot be looked at), kIoError.
  virtual Result<PathKind> KindOf(const std::string& path) = 0;

  // The path with every symbolic link resolved (and made absolute), or the
  // path itself when that fails.
  virtual std::string RealPath(const std::string& path) = 0;

  // Whether new files may be made in `folder` ("" is the working folder).
  virtual bool FolderIsWritable(const std::string& folder) = 0;

  // This computer's name as other users of a database should see it (""
  // if unknown).
  virtual std::string ComputerName() = 0;

  // Opens a database file, as DiskFile::Open with links followed: the
  // same errors, and a file that no other open of it shares its one-writer
  // lock with (File::TryLockExclusive).
  virtual Result<std::unique_ptr<File>> OpenFile(const std::string& path, OpenMode mode) = 0;

  // Opens a lock file, as OpenLockFileHandle: the same errors, never a
  // symbolic link or a FIFO.
  virtual Result<std::unique_ptr<LockFileHandle>> OpenLockFile(const std::string& path,
                                                               LockFileAccess access) = 0;

  // OpenLockFile as the lock-file protocol (lock_file.h) takes it.
  LockFileOpener LockFiles() {
    return [this](const std::string& path, LockFileAccess access) {
      return OpenLockFile(path, access);
    };
  }
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_OS_ENV_H_
