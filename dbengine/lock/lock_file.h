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
//   - A writable open claims the file (LockFileClaim::Take): it takes the
//     locks of all 255 users at once, so no other engine can join while we
//     write, and writes our entry as user 1 ("azledit" on this computer).
//     Entries of users who left are dropped (the file is cut to ours). A
//     live user, a lock file that is not a sound one (someone may have the
//     database open in a way we cannot read) or a file system without
//     byte-range locks refuses the open instead.
//   - Closing removes the locks, and the file too if we made it: holding
//     every user's lock, we know that no one else is using it. A file we
//     found stays, with our entry, as the engine leaves its own.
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
  // Claims the lock file for a writer on `computer`. Errors: kInUse (live
  // users, named in the message; or a lock file that is not sound, with
  // what is wrong with it), kCannotLock (the file system keeps no
  // byte-range locks), kIoError.
  static Result<std::unique_ptr<LockFileClaim>> Take(
      const std::string& lock_path, const std::string& computer,
      const LockFileOpener& open = OpenLockFileHandle);

  // Releases the locks, removing the lock file first if we made it.
  ~LockFileClaim();
  LockFileClaim(const LockFileClaim&) = delete;
  LockFileClaim& operator=(const LockFileClaim&) = delete;

 private:
  LockFileClaim(std::string path, std::unique_ptr<LockFileHandle> handle)
      : path_(std::move(path)), handle_(std::move(handle)) {}

  std::string path_;
  std::unique_ptr<LockFileHandle> handle_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_LOCK_LOCK_FILE_H_
