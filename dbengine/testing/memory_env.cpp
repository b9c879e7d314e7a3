#include "dbengine/testing/memory_env.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "dbengine/lock/lock_file.h"

namespace azl::jet {

struct MemoryEnv::Node {
  std::vector<std::uint8_t> bytes;
  bool writable = true;
  const void* writer = nullptr;  // the open holding the one-writer lock
  struct Lock {
    const void* owner;
    std::uint64_t offset, length;
  };
  std::vector<Lock> locks;

  bool LockedByOther(const void* self, std::uint64_t offset, std::uint64_t length) const {
    return std::any_of(locks.begin(), locks.end(), [&](const Lock& l) {
      return l.owner != self && l.offset < offset + length && offset < l.offset + l.length;
    });
  }
  void DropLocksOf(const void* self) {
    std::erase_if(locks, [&](const Lock& l) { return l.owner == self; });
    if (writer == self) writer = nullptr;
  }
};

namespace {

Status PastEnd() { return Status::Error(Code::kIoError, "read past the end of the file"); }

Status ReadNode(const MemoryEnv::Node& node, std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset > node.bytes.size() || out.size() > node.bytes.size() - offset) return PastEnd();
  if (!out.empty()) std::memcpy(out.data(), node.bytes.data() + offset, out.size());
  return Status::Ok();
}

void WriteNode(MemoryEnv::Node& node, std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (node.bytes.size() < offset + data.size()) node.bytes.resize(offset + data.size());
  if (!data.empty()) std::memcpy(node.bytes.data() + offset, data.data(), data.size());
}

}  // namespace

// One open of a database file.
class MemoryEnvFile final : public File {
 public:
  MemoryEnvFile(const MemoryEnv& env, std::shared_ptr<MemoryEnv::Node> node)
      : env_(env), node_(std::move(node)) {}
  ~MemoryEnvFile() override { node_->DropLocksOf(this); }

  std::uint64_t Size() const override { return node_->bytes.size(); }
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    return ReadNode(*node_, offset, out);
  }
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    WriteNode(*node_, offset, data);
    return Status::Ok();
  }
  Status Sync() override { return Status::Ok(); }
  Status Truncate(std::uint64_t size) override {
    node_->bytes.resize(size);
    return Status::Ok();
  }
  Status TryLockExclusive() override {
    if (!env_.whole_file_locks_) {
      return Status::Error(Code::kNotSupported,
                           "the file system refuses a lock on the whole file");
    }
    if (node_->writer != nullptr && node_->writer != this) {
      return Status::Error(Code::kInUse, "another process is writing to it");
    }
    node_->writer = this;
    return Status::Ok();
  }
  void UnlockExclusive() override {
    if (node_->writer == this) node_->writer = nullptr;
  }

 private:
  const MemoryEnv& env_;
  std::shared_ptr<MemoryEnv::Node> node_;
};

// One open of a lock file.
class MemoryLockFile final : public LockFileHandle {
 public:
  MemoryLockFile(MemoryEnv& env, std::string path, std::shared_ptr<MemoryEnv::Node> node,
                 bool created)
      : env_(env), path_(std::move(path)), node_(std::move(node)), created_(created) {}
  ~MemoryLockFile() override { node_->DropLocksOf(this); }

  bool created() const override { return created_; }

  Result<bool> IsLocked(std::uint64_t offset, std::uint64_t length) const override {
    if (!env_.byte_range_locks_) return NoLocks();
    return node_->LockedByOther(this, offset, length);
  }

  Status TryLock(std::uint64_t offset, std::uint64_t length) override {
    if (!env_.byte_range_locks_) return NoLocks();
    if (node_->LockedByOther(this, offset, length)) {
      return Status::Error(Code::kInUse, "another user holds a lock on '" + path_ + "'");
    }
    node_->locks.push_back({this, offset, length});
    return Status::Ok();
  }

  Status Unlock(std::uint64_t offset, std::uint64_t length) override {
    std::erase_if(node_->locks, [&](const MemoryEnv::Node::Lock& l) {
      return l.owner == this && l.offset == offset && l.length == length;
    });
    return Status::Ok();
  }

  Result<std::vector<std::uint8_t>> Read(std::size_t limit, bool* longer) const override {
    const std::vector<std::uint8_t>& bytes = node_->bytes;
    *longer = bytes.size() > limit;
    return std::vector<std::uint8_t>(bytes.begin(),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(bytes.size(), limit)));
  }

  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    WriteNode(*node_, offset, data);
    return Status::Ok();
  }

  Status Truncate(std::uint64_t size) override {
    node_->bytes.resize(size);
    return Status::Ok();
  }

  Result<bool> IsStillAt(const std::string& path) const override {
    auto it = env_.files_.find(path);
    return it != env_.files_.end() && it->second == node_;
  }

  std::uint64_t link_count() const override { return 1; }

  Status RemoveIfStillAt(const std::string& path) override {
    auto it = env_.files_.find(path);
    if (it != env_.files_.end() && it->second == node_) env_.files_.erase(it);
    return Status::Ok();
  }

 private:
  Status NoLocks() const {
    return Status::Error(Code::kNotSupported, "the file system holding '" + path_ +
                                                  "' keeps no byte-range locks");
  }

  MemoryEnv& env_;
  std::string path_;
  std::shared_ptr<MemoryEnv::Node> node_;
  bool created_;
};

MemoryEnv::MemoryEnv() = default;
MemoryEnv::~MemoryEnv() = default;

std::string MemoryEnv::FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

void MemoryEnv::AddFolder(const std::string& path, bool writable) { folders_[path] = writable; }

void MemoryEnv::AddFile(const std::string& path, std::vector<std::uint8_t> bytes, bool writable) {
  if (!folders_.contains(FolderOf(path))) {
    throw std::invalid_argument("no folder for " + path + ": add it first");
  }
  auto node = std::make_shared<Node>();
  node->bytes = std::move(bytes);
  node->writable = writable;
  files_[path] = std::move(node);
}

void MemoryEnv::AddLink(const std::string& link, const std::string& target) {
  links_[link] = target;
}

void MemoryEnv::DenyLookup(const std::string& path) { denied_.insert(path); }

bool MemoryEnv::Exists(const std::string& path) const { return files_.contains(path); }

const std::vector<std::uint8_t>& MemoryEnv::Bytes(const std::string& path) const {
  return files_.at(path)->bytes;
}

bool MemoryEnv::IsFolder(const std::string& folder) { return folders_.contains(folder); }

Result<Env::PathKind> MemoryEnv::KindOf(const std::string& path) {
  if (denied_.contains(path)) return Status::Error(Code::kNoPermission, "no permission");
  const std::string real = RealPath(path);
  if (folders_.contains(real)) return PathKind::kFolder;
  return files_.contains(real) ? PathKind::kOther : PathKind::kMissing;
}

std::string MemoryEnv::RealPath(const std::string& path) {
  auto it = links_.find(path);
  return it != links_.end() ? it->second : path;
}

bool MemoryEnv::FolderIsWritable(const std::string& folder) {
  auto it = folders_.find(folder);
  return it != folders_.end() && it->second;
}

Result<std::unique_ptr<File>> MemoryEnv::OpenFile(const std::string& path, OpenMode mode) {
  const std::string real = RealPath(path);
  if (folders_.contains(real)) return Status::Error(Code::kCorruption, "'" + path + "' is a folder");
  auto it = files_.find(real);
  if (it == files_.end()) {
    if (mode != OpenMode::kReadWriteCreate || !folders_.contains(FolderOf(real))) {
      return Status::Error(Code::kNotFound, "no file '" + path + "'");
    }
    if (!FolderIsWritable(FolderOf(real))) {
      return Status::Error(Code::kNoPermission, "no permission to open '" + path + "'");
    }
    it = files_.emplace(real, std::make_shared<Node>()).first;
  } else if (mode != OpenMode::kRead && !it->second->writable) {
    return Status::Error(Code::kNoPermission, "'" + path + "' has no write permission");
  }
  return std::unique_ptr<File>(new MemoryEnvFile(*this, it->second));
}

Result<std::unique_ptr<LockFileHandle>> MemoryEnv::OpenLockFile(const std::string& path,
                                                                LockFileAccess access) {
  if (links_.contains(path)) {
    return Status::Error(Code::kCorruption, "'" + path + "' is a symbolic link");
  }
  bool created = false;
  auto it = files_.find(path);
  if (it == files_.end()) {
    if (access == LockFileAccess::kInspect || !folders_.contains(FolderOf(path))) {
      return Status::Error(Code::kNotFound, "no file '" + path + "'");
    }
    if (!FolderIsWritable(FolderOf(path))) {
      return Status::Error(Code::kNoPermission, "no permission to open '" + path + "'");
    }
    it = files_.emplace(path, std::make_shared<Node>()).first;
    created = true;
  }
  return std::unique_ptr<LockFileHandle>(new MemoryLockFile(*this, path, it->second, created));
}

Result<std::unique_ptr<LockFileHandle>> MemoryEnv::TakeUser(const std::string& path, int user,
                                                            const std::string& computer,
                                                            const std::string& name) {
  auto handle = OpenLockFile(path, LockFileAccess::kJoin);
  if (!handle.ok()) return handle.status();
  AZL_RETURN_IF_ERROR((*handle)->TryLock(kUserLockBase + static_cast<std::uint64_t>(user), 1));
  std::vector<std::uint8_t> entry(kLockEntryBytes, 0);
  std::copy(computer.begin(), computer.end(), entry.begin());
  std::copy(name.begin(), name.end(), entry.begin() + kLockNameBytes);
  AZL_RETURN_IF_ERROR(
      (*handle)->WriteAt(static_cast<std::uint64_t>(user - 1) * kLockEntryBytes, entry));
  return handle;
}

}  // namespace azl::jet
