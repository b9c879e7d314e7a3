// An Env (os/env.h) whose folders, files and lock files are in memory: for
// tests of what opening a database decides (read-only or not, beside which
// users, with which error) without the real file system, and as the base
// of a FaultyEnv. Test code only.
//
// Paths are plain strings. A file's folder is the part of its path before
// the last '/', and must have been added (AddFolder). A link is a path that
// stands for another (AddLink): opening a database file or asking what a
// path is follows it, RealPath resolves it, and a lock file is never opened
// through one (as the system's environment refuses symbolic links there).
//
// Locks behave as the operating system's do between separate opens, in
// this process or another: a database file's one-writer lock and a lock
// file's byte-range locks conflict between handles, and a handle's locks go
// when it is closed. So a test plays another program by opening a lock
// file itself and taking a user's lock (TakeUser).
#ifndef AZLEDIT_DBENGINE_TESTING_MEMORY_ENV_H_
#define AZLEDIT_DBENGINE_TESTING_MEMORY_ENV_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/os/env.h"

namespace azl::jet {

class MemoryEnv final : public Env {
 public:
  MemoryEnv();
  ~MemoryEnv() override;

  // A folder. New files may be made in it only if `writable`.
  void AddFolder(const std::string& path, bool writable = true);
  // A file in an added folder; without `writable` it has no write
  // permission (opening it for writing is kNoPermission).
  void AddFile(const std::string& path, std::vector<std::uint8_t> bytes, bool writable = true);
  // `link` leads to `target`.
  void AddLink(const std::string& link, const std::string& target);
  // Looking at `path` is refused (kNoPermission), as in a folder we may
  // not search.
  void DenyLookup(const std::string& path);
  // Where false, the file system keeps no byte-range locks: every lock and
  // every question about locks is kNotSupported, as on some shares.
  void SetByteRangeLocks(bool supported) { byte_range_locks_ = supported; }
  // Where false, the file system refuses a lock on a whole database file
  // (File::TryLockExclusive is kNotSupported), as some shares refuse flock.
  void SetWholeFileLocks(bool supported) { whole_file_locks_ = supported; }
  void SetComputerName(std::string name) { computer_ = std::move(name); }

  bool Exists(const std::string& path) const;
  // The file's bytes. REQUIRES: Exists(path).
  const std::vector<std::uint8_t>& Bytes(const std::string& path) const;

  // Another program joining the lock file at `path` as user `user` (1 to
  // 255): its entry written, its lock held for as long as the handle
  // returned lives. Fails as a join would (kInUse, kNotSupported).
  Result<std::unique_ptr<LockFileHandle>> TakeUser(const std::string& path, int user,
                                                   const std::string& computer,
                                                   const std::string& name);

  bool IsFolder(const std::string& folder) override;
  Result<PathKind> KindOf(const std::string& path) override;
  std::string RealPath(const std::string& path) override;
  bool FolderIsWritable(const std::string& folder) override;
  std::string ComputerName() override { return computer_; }
  Result<std::unique_ptr<File>> OpenFile(const std::string& path, OpenMode mode) override;
  Result<std::unique_ptr<LockFileHandle>> OpenLockFile(const std::string& path,
                                                       LockFileAccess access) override;

  // A file's bytes and the locks on it, shared by every open of it.
  struct Node;

 private:
  friend class MemoryLockFile;
  friend class MemoryEnvFile;
  static std::string FolderOf(const std::string& path);

  std::map<std::string, bool> folders_;  // path -> writable
  std::map<std::string, std::shared_ptr<Node>> files_;
  std::map<std::string, std::string> links_;
  std::set<std::string> denied_;
  bool byte_range_locks_ = true;
  bool whole_file_locks_ = true;
  std::string computer_ = "MEMORY-PC";
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_TESTING_MEMORY_ENV_H_
