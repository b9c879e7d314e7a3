#include "dbengine/lock/lock_file.h"

#include <algorithm>
#include <cassert>
#include <array>
#include <cctype>
#include <optional>
#include <span>
#include <string_view>

namespace azl::jet {
namespace {

constexpr std::size_t kMaxLockFileBytes = kLockFileUsers * kLockEntryBytes;  // 16320

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// One name field: the bytes before its zero, or nothing when the field has
// no zero or holds control characters (not a name the engine wrote).
std::optional<std::string> NameField(std::span<const std::uint8_t> field) {
  auto end = std::find(field.begin(), field.end(), 0);
  if (end == field.end()) return std::nullopt;
  std::string name;
  for (auto it = field.begin(); it != end; ++it) {
    if (*it < 0x20 || *it == 0x7F) return std::nullopt;
    // Names are in the writer's ANSI code page, which we cannot know:
    // anything beyond ASCII is shown as '?'.
    name.push_back(*it < 0x80 ? static_cast<char>(*it) : '?');
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

struct Contents {
  std::vector<std::uint8_t> bytes;
  std::string damage;  // empty when the file is sound
};

Result<Contents> ReadContents(const LockFileHandle& handle, const std::string& path) {
  bool longer = false;
  auto bytes = handle.Read(kMaxLockFileBytes, &longer);
  if (!bytes.ok()) return bytes.status();
  Contents c{std::move(*bytes), {}};
  const std::string name = "the lock file '" + path + "'";
  if (longer) {
    c.damage = name + " is longer than the " + std::to_string(kMaxLockFileBytes) +
               " bytes of 255 users";
  } else if (c.bytes.size() % kLockEntryBytes != 0) {
    c.damage = name + " is " + std::to_string(c.bytes.size()) +
               " bytes long, not a whole number of 64-byte entries";
  } else {
    for (std::size_t at = 0; at < c.bytes.size(); at += kLockNameBytes) {
      if (!NameField(std::span(c.bytes).subspan(at, kLockNameBytes))) {
        c.damage = name + " holds no name at byte " + std::to_string(at) +
                   " (no ending zero, or control characters)";
        break;
      }
    }
  }
  return c;
}

// The entry of user n, or nothing when the file ends before it.
std::optional<LockFileUser> EntryOf(const Contents& c, int user) {
  const std::size_t at = static_cast<std::size_t>(user - 1) * kLockEntryBytes;
  if (at + kLockEntryBytes > c.bytes.size()) return std::nullopt;
  auto entry = std::span(c.bytes).subspan(at, kLockEntryBytes);
  auto computer = NameField(entry.first(kLockNameBytes));
  auto name = NameField(entry.last(kLockNameBytes));
  return LockFileUser{computer.value_or("?"), name.value_or("?")};
}

// The users whose lock someone holds, with what their entries say. A held
// lock without an entry names no one (the caller says "another user" when
// no one is named at all).
Result<std::vector<LockFileUser>> LiveUsers(const LockFileHandle& handle,
                                            const std::string& path, int ours = 0) {
  std::vector<int> live;
  for (int user = 1; user <= kLockFileUsers; ++user) {
    // Our own lock is not asked about: Windows tells only by trying, and
    // would find it taken.
    if (user == ours) continue;
    auto held = handle.IsLocked(kUserLockBase + user, 1);
    if (!held.ok()) return held.status();
    if (*held) live.push_back(user);
  }
  auto contents = ReadContents(handle, path);
  if (!contents.ok()) return contents.status();
  std::vector<LockFileUser> users;
  for (int user : live) {
    if (auto entry = EntryOf(*contents, user)) users.push_back(std::move(*entry));
  }
  if (!live.empty() && users.empty()) users.push_back({"?", "?"});
  return users;
}

// Whether anyone but us (user `ours`, 0 for none) holds a user lock. Our
// own is not asked about: Windows tells only by trying.
Result<bool> OthersHold(const LockFileHandle& handle, int ours) {
  const std::uint64_t first = kUserLockBase + 1;
  const std::uint64_t end = kUserLockBase + kLockFileUsers + 1;
  const std::uint64_t own = ours == 0 ? end : kUserLockBase + static_cast<std::uint64_t>(ours);
  if (own > first) {
    auto before = handle.IsLocked(first, own - first);
    if (!before.ok() || *before) return before;
  }
  if (own + 1 < end) return handle.IsLocked(own + 1, end - own - 1);
  return false;
}

std::string Describe(const std::vector<LockFileUser>& users) {
  std::string text;
  for (const LockFileUser& u : users) {
    if (!text.empty()) text += ", ";
    if (u.user == "?" && u.computer == "?") {
      text += "another user, whose entry cannot be read";
    } else {
      text += "user '" + u.user + "' on computer '" + u.computer + "'";
    }
  }
  return text.empty() ? "another user" : text;
}

LockFileReport Doubtful(std::string why) {
  return {LockFileReport::State::kDoubtful, {}, std::move(why)};
}

// An entry of ours: the names cut to 31 bytes, so the ending zero fits.
std::array<std::uint8_t, kLockEntryBytes> OurEntry(const std::string& computer) {
  std::array<std::uint8_t, kLockEntryBytes> entry{};
  auto put = [&](std::size_t at, std::string_view name) {
    for (std::size_t i = 0; i < name.size() && i < kLockNameBytes - 1; ++i) {
      const auto c = static_cast<unsigned char>(name[i]);
      entry[at + i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
  };
  put(0, computer.empty() ? "unknown" : computer);
  put(kLockNameBytes, kOurUserName);
  return entry;
}

constexpr char kMayHaveIt[] = "; another program may have the database open";

// How often a join starts again on a lock file removed under it.
constexpr int kJoinAttempts = 8;

// Why the lock file could not be opened or made. A name that is no
// regular file (a folder, a FIFO, a link) may be someone's way of keeping
// the database: in use. Anything else (a name too long for the file
// system, no space, no inodes, no permission) is ours not to be able to
// lock, with its real cause.
Status CannotOpen(const std::string& path, const Status& opened) {
  if (opened.code() == Code::kCorruption) {
    return Status::Error(Code::kInUse,
                         "the lock file cannot be used: " + opened.message() + kMayHaveIt);
  }
  if (opened.code() == Code::kInvalidPath) {
    return Status::Error(Code::kCannotLock, "its lock file's name '" + path +
                                                "' is longer than the file system allows");
  }
  if (opened.code() == Code::kNoPermission) {
    return Status::Error(Code::kCannotLock,
                         "there is no permission to make or open its lock file '" + path + "'");
  }
  return Status::Error(Code::kCannotLock,
                       "its lock file cannot be made or opened (" + opened.message() + ")");
}

}  // namespace

std::string LockFilePath(const std::string& db_path) {
  // Only the last component's extension counts: a dot in a folder name is
  // no extension.
  const std::size_t slash = db_path.find_last_of('/');
  const std::size_t dot = db_path.find_last_of('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = has_extension ? db_path.substr(0, dot) : db_path;
  const std::string ext = has_extension ? Lower(db_path.substr(dot)) : "";
  const bool ace = ext == ".accdb" || ext == ".accde" || ext == ".accdr" || ext == ".accdt";
  return stem + (ace ? ".laccdb" : ".ldb");
}

std::string LockFileReport::Describe() const {
  return state == State::kInUse ? jet::Describe(users) : detail;
}

LockFileReport InspectLockFile(const std::string& lock_path, const LockFileOpener& open) {
  auto handle = open(lock_path, LockFileAccess::kInspect);
  if (!handle.ok()) {
    // No file, or a name too long for the file system to hold one (a
    // database name near the limit): no one can have made it.
    if (handle.status().code() == Code::kNotFound ||
        handle.status().code() == Code::kInvalidPath) {
      return {};
    }
    return Doubtful("the lock file cannot be used: " + handle.status().message() + kMayHaveIt);
  }
  auto users = LiveUsers(**handle, lock_path);
  if (!users.ok()) {
    if (users.status().code() == Code::kNotSupported) {
      return {LockFileReport::State::kCannotTell, {}, users.status().message()};
    }
    return Doubtful(users.status().message() + kMayHaveIt);
  }
  if (!users->empty()) return {LockFileReport::State::kInUse, std::move(*users), {}};
  auto contents = ReadContents(**handle, lock_path);
  if (!contents.ok()) return Doubtful(contents.status().message() + kMayHaveIt);
  if (!contents->damage.empty()) return Doubtful(contents->damage + kMayHaveIt);
  return {};
}

Result<std::unique_ptr<LockFileClaim>> LockFileClaim::Join(const std::string& lock_path,
                                                           const std::string& computer,
                                                           const LockFileOpener& open) {
  // The last user to leave removes the file, and may do so between our
  // open and our lock: we would hold a lock on a file no one else can
  // find. Then we join again, on the file now at the path.
  for (int attempt = 0; attempt < kJoinAttempts; ++attempt) {
    auto opened = open(lock_path, LockFileAccess::kJoin);
    if (!opened.ok()) return CannotOpen(lock_path, opened.status());
    std::unique_ptr<LockFileHandle> handle = std::move(*opened);
    if (handle->link_count() > 1) {
      return Status::Error(Code::kInUse,
                           "the lock file '" + lock_path + "' has " +
                               std::to_string(handle->link_count()) +
                               " names (hard links), so it is a name of some other file too, "
                               "which our entry would overwrite; it was left alone" +
                               kMayHaveIt);
    }
    // Whatever fails from here on, a file we made must not stay behind,
    // unless someone joined it meanwhile: then it is theirs.
    struct RemoveUnlessKept {
      LockFileHandle* handle;
      const std::string& path;
      int ours = 0;  // our user lock, once taken
      ~RemoveUnlessKept() {
        if (!handle || !handle->created()) return;
        auto joined = OthersHold(*handle, ours);
        if (joined.ok() && *joined) return;
        (void)handle->RemoveIfStillAt(path);
      }
    } cleanup{handle.get(), lock_path};

    int user = 0;
    for (int n = 1; n <= kLockFileUsers && user == 0; ++n) {
      const Status locked = handle->TryLock(kUserLockBase + static_cast<std::uint64_t>(n), 1);
      if (locked.ok()) {
        user = n;
        cleanup.ours = n;
      } else if (locked.code() == Code::kNotSupported) {
        return Status::Error(Code::kCannotLock,
                             locked.message() + ", so whether another program has the "
                                                "database open cannot be told");
      } else if (locked.code() != Code::kInUse) {
        return locked;
      }
    }
    if (user == 0) {
      auto users = LiveUsers(*handle, lock_path);
      if (!users.ok()) return Status::Error(Code::kInUse, users.status().message() + kMayHaveIt);
      return Status::Error(Code::kInUse, "all 255 places in its lock file are taken: " +
                                             Describe(*users));
    }
    auto still = handle->IsStillAt(lock_path);
    if (!still.ok()) return still.status();
    if (!*still) continue;  // removed under us: our lock goes with the handle

    if (!handle->created()) {
      auto contents = ReadContents(*handle, lock_path);
      if (!contents.ok()) return contents.status();
      if (!contents->damage.empty()) {
        return Status::Error(Code::kInUse, contents->damage + kMayHaveIt +
                                               " (remove the lock file if no one has)");
      }
    }
    const auto entry = OurEntry(computer);
    const Status written =
        handle->WriteAt(static_cast<std::uint64_t>(user - 1) * kLockEntryBytes, entry);
    if (!written.ok()) {
      return Status::Error(Code::kCannotLock,
                           "our entry cannot be written to the lock file (" +
                               written.message() + ")");
    }
    cleanup.handle = nullptr;
    return std::unique_ptr<LockFileClaim>(
        new LockFileClaim(lock_path, std::move(handle), user));
  }
  return Status::Error(Code::kInUse, "the lock file '" + lock_path +
                                         "' was removed again each time we joined it" +
                                         kMayHaveIt);
}

Status LockFileClaim::LockOthers() {
  assert(!holding_others_);
  const std::uint64_t ours = kUserLockBase + static_cast<std::uint64_t>(user_);
  const std::uint64_t first = kUserLockBase + 1;
  const std::uint64_t end = kUserLockBase + kLockFileUsers + 1;
  // Two ranges around our own lock: one range over it would, once
  // unlocked, take our own lock away as well.
  if (ours > first) AZL_RETURN_IF_ERROR(handle_->TryLock(first, ours - first));
  if (ours + 1 < end) {
    const Status s = handle_->TryLock(ours + 1, end - ours - 1);
    if (!s.ok()) {
      if (ours > first) (void)handle_->Unlock(first, ours - first);
      return s;
    }
  }
  holding_others_ = true;
  return Status::Ok();
}

Status LockFileClaim::TakeOthers() {
  const Status s = LockOthers();
  if (s.code() == Code::kNotSupported) return Status::Error(Code::kCannotLock, s.message());
  if (s.code() != Code::kInUse) return s;
  auto users = LiveUsers(*handle_, path_, user_);
  if (!users.ok()) return Status::Error(Code::kInUse, users.status().message() + kMayHaveIt);
  return Status::Error(Code::kInUse, "it is open in another program: " + Describe(*users) +
                                         "; try again once they have closed it");
}

Result<bool> LockFileClaim::FirstInLine() const {
  if (user_ == 1) return true;
  auto earlier = handle_->IsLocked(kUserLockBase + 1, static_cast<std::uint64_t>(user_ - 1));
  if (!earlier.ok()) return earlier.status();
  return !*earlier;
}

void LockFileClaim::ReleaseOthers() {
  if (!holding_others_) return;
  const std::uint64_t ours = kUserLockBase + static_cast<std::uint64_t>(user_);
  const std::uint64_t first = kUserLockBase + 1;
  const std::uint64_t end = kUserLockBase + kLockFileUsers + 1;
  if (ours > first) (void)handle_->Unlock(first, ours - first);
  if (ours + 1 < end) (void)handle_->Unlock(ours + 1, end - ours - 1);
  holding_others_ = false;
}

LockFileClaim::~LockFileClaim() {
  // The last user to leave removes the file, as the engine's users do.
  // Holding every other user's lock, we know no one else uses it, and no
  // one can join a file about to vanish (one who opened it meanwhile finds
  // it gone once locked, and joins again: Join).
  if (holding_others_ || LockOthers().ok()) (void)handle_->RemoveIfStillAt(path_);
}

}  // namespace azl::jet
