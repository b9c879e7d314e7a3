// The lock file beside a database: who else has it open, and our own place
// in it while we write. docs/format.md ("Locking") says what this rests on and how sure
// each fact is.
//
// Beside NAME.accdb (and .accde, .accdr, .accdt) the engine keeps
// NAME.laccdb, beside every other name NAME.ldb. The file is an array of at
// most 255 entries of 64 bytes: the computer name in the first 32, the user
// name in the second 32, each ended by a zero byte. An entry says nothing
// by itself: user n (1..255) is there only while someone holds a lock on
// byte kUserLockBase + n of the lock file, and its entry is at (n - 1) * 64.
// Entries of users who left stay behind, so a lock file with no such lock
// is stale and blocks nobody.
//
// What we do with it:
//   - A read-only open only looks (Inspect) and passes on what it found as a
//     note; it never creates the file or takes a lock.
//   - A writable open joins as one more user (LockFileClaim::Join): the
//     lowest free user lock, our entry there ("azledit" on this computer),
//     held while the database is open. Others may open it beside us, as we
//     may beside them.
//   - Each write takes every other user's lock for as long as it lasts
//     (TakeOthers, ReleaseOthers): a live user refuses the write, naming
//     whom the entries name, and nobody can join while we write.
//   - A lock file that is not a sound one (someone may have the database
//     open in a way we cannot read), one with other names (a hard link to
//     some other file, which our entry would overwrite) or a file system
//     without byte-range locks refuses the open.
//   - Closing: the last user to leave removes the file (we know we are the
//     last when we can take every other user's lock), then our lock goes.
#ifndef AZLEDIT_DBENGINE_LOCK_LOCK_FILE_H_
#define AZLEDIT_DBENGINE_LOCK_LOCK_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/os/range_lock.h"
#include "dbengine/base/status.h"

namespace azl::jet {

inline constexpr std::size_t kLockEntryBytes = 64;
inline constexpr std::size_t kLockNameBytes = 32;
inline constexpr int kLockFileUsers = 255;
inline constexpr std::uint64_t kUserLockBase = 0x10000000;

// The user name in our own entry.
inline constexpr char kOurUserName[] = "azledit";

// NAME.laccdb or NAME.ldb beside the database at db_path.
std::string LockFilePath(const std::string& db_path);

struct LockFileUser {
  std::string computer;
  std::string user;
};

// What looking at the lock file found.
struct LockFileReport {
  enum class State {
    kFree,        // no lock file, or a sound one that no one holds
    kInUse,       // live users (listed in users)
    kDoubtful,    // not a sound lock file: someone may have the database open
    kCannotTell,  // the file system keeps no byte-range locks
  };
  State state = State::kFree;
  std::vector<LockFileUser> users;  // kInUse: whom the entries name
  std::string detail;               // kDoubtful, kCannotTell: why

  // "user 'Admin' on computer 'PC-7', ..." for kInUse, else detail.
  std::string Describe() const;
};

// Looks at the lock file without creating it or taking a lock.
LockFileReport InspectLockFile(const std::string& lock_path,
                               const LockFileOpener& open = OpenLockFileHandle);

// Our place in the lock file while a database is open for writing.
class LockFileClaim {
 public:
  // Joins the lock file as one more user on `computer`. Errors: kInUse
  // (all 255 places taken, named in the message; or a lock file that is
  // not sound or has other names, with what is wrong with it),
  // kCannotLock (the file system keeps no byte-range locks, or the lock
  // file cannot be made: the message says why), kIoError.
  static Result<std::unique_ptr<LockFileClaim>> Join(
      const std::string& lock_path, const std::string& computer,
      const LockFileOpener& open = OpenLockFileHandle);

  // Takes every other user's lock, for one write: kInUse naming the live
  // users (and holding nothing more) when any is held. REQUIRES: not held.
  Status TakeOthers();
  // Gives them back. Does nothing when they are not held.
  void ReleaseOthers();

  // Our user number (1..255).
  int user() const { return user_; }

  // Whether no one holds a place before ours (kNotSupported, kIoError when
  // that cannot be told).
  Result<bool> FirstInLine() const;

  // Leaves: removes the lock file if we are the last user, then our lock
  // goes with the handle.
  ~LockFileClaim();
  LockFileClaim(const LockFileClaim&) = delete;
  LockFileClaim& operator=(const LockFileClaim&) = delete;

 private:
  LockFileClaim(std::string path, std::unique_ptr<LockFileHandle> handle, int user)
      : path_(std::move(path)), handle_(std::move(handle)), user_(user) {}

  // TakeOthers without naming anyone.
  Status LockOthers();

  std::string path_;
  std::unique_ptr<LockFileHandle> handle_;
  int user_;
  bool holding_others_ = false;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_LOCK_LOCK_FILE_H_
