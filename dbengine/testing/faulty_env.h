// An Env that wraps another and cuts writes, counted over every file the
// engine opens through it: the database file and its lock file alike. So
// a test can stop a writer at any write of a run, the lock file's while it
// is claimed or released included, and then check what the next user of
// the database meets. Test code only.
//
// What counts as a write: a database file's WriteAt, WriteGatheredAt and
// Truncate; a lock file's WriteAt, Truncate and its removal
// (RemoveIfStillAt). Locks are no writes: they end with the handle, as
// the operating system ends a dead process's locks.
#ifndef AZLEDIT_DBENGINE_TESTING_FAULTY_ENV_H_
#define AZLEDIT_DBENGINE_TESTING_FAULTY_ENV_H_

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/os/env.h"
#include "dbengine/testing/faulty_file.h"

namespace azl::jet {

class FaultyEnv final : public Env {
 public:
  // Writes 0 .. k-1 go through to base's files; write k and later meet the
  // fault (FaultyFile::Fault). REQUIRES: base outlives this object.
  FaultyEnv(Env& base, std::size_t k, FaultyFile::Fault fault);

  // Every write goes through; only counted and named.
  explicit FaultyEnv(Env& base)
      : FaultyEnv(base, std::numeric_limits<std::size_t>::max(), FaultyFile::Fault::kDrop) {}

  ~FaultyEnv() override;

  // Writes attempted so far, and what each was ("database", "lock file",
  // "lock file removal"), in order.
  std::size_t writes() const;
  const std::vector<std::string>& write_log() const;

  bool IsFolder(const std::string& folder) override { return base_.IsFolder(folder); }
  Result<PathKind> KindOf(const std::string& path) override { return base_.KindOf(path); }
  std::string RealPath(const std::string& path) override { return base_.RealPath(path); }
  bool FolderIsWritable(const std::string& folder) override {
    return base_.FolderIsWritable(folder);
  }
  std::string ComputerName() override { return base_.ComputerName(); }
  Result<std::unique_ptr<File>> OpenFile(const std::string& path, OpenMode mode) override;
  Result<std::unique_ptr<LockFileHandle>> OpenLockFile(const std::string& path,
                                                       LockFileAccess access) override;

  // Which writes meet the fault; shared by every file opened.
  struct Cut;

 private:
  Env& base_;
  std::shared_ptr<Cut> cut_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_TESTING_FAULTY_ENV_H_
