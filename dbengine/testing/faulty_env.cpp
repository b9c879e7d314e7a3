/*
 * Wraps each file and lock-file handle the base Env opens so that their writes all pass through
 * one shared Cut. The Cut numbers those writes in a single sequence and decides for each whether
 * it reaches the base, fails, or is silently dropped. OpenFile and OpenLockFile give every wrapper
 * the same shared_ptr to the Cut, so the count runs across the database file and its lock file in
 * the order the engine calls them. The wrappers keep the Cut alive even after the FaultyEnv is
 * destroyed. Reads, syncs, locks and queries go straight to the base and are neither counted nor
 * logged.
 */
#include "dbengine/testing/faulty_env.h"

#include <utility>

namespace azl::jet {

struct FaultyEnv::Cut {
  // Number of the first write that meets the fault. The single-argument constructor uses the
  // largest size_t, so no run reaches it.
  std::size_t k;
  FaultyFile::Fault fault;
  // One name per attempted write, in order, whether it went through, failed or was dropped. Its
  // size is also the number the next write gets.
  std::vector<std::string> log;

  // What write number log.size() meets: nothing (Ok and go ahead), a
  // failure, or a silent drop (Ok, but do nothing).
  enum class Outcome { kWrite, kFail, kDrop };
  // Example with k = 2: calls 0 and 1 return kWrite. Under kFailOnce only call 2 returns kFail;
  // under kFail or kDrop, call 2 and every later call meet the fault. The name is logged before
  // the decision, so writes() also counts faulted attempts.
  Outcome Next(const char* what) {
    const std::size_t n = log.size();
    log.emplace_back(what);
    const bool hit = fault == FaultyFile::Fault::kFailOnce ? n == k : n >= k;
    if (!hit) return Outcome::kWrite;
    return fault == FaultyFile::Fault::kDrop ? Outcome::kDrop : Outcome::kFail;
  }
};

namespace {

Status Injected() { return Status::Error(Code::kIoError, "injected write failure"); }

// Runs `write` unless the cut says otherwise.
template <class Write>
Status Through(FaultyEnv::Cut& cut, const char* what, Write&& write) {
  switch (cut.Next(what)) {
    case FaultyEnv::Cut::Outcome::kWrite: return write();
    case FaultyEnv::Cut::Outcome::kFail: return Injected();
    case FaultyEnv::Cut::Outcome::kDrop: break;
  }
  // Reached only for kDrop: the caller sees success although the base was never written.
  return Status::Ok();
}

// Database-file wrapper. WriteAt, WriteGatheredAt and Truncate go through the Cut under the name
// "database"; every other call is forwarded unchanged.
class CutFile final : public File {
 public:
  CutFile(std::unique_ptr<File> base, std::shared_ptr<FaultyEnv::Cut> cut)
      : base_(std::move(base)), cut_(std::move(cut)) {}

  std::uint64_t Size() const override { return base_->Size(); }
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    return base_->ReadAt(offset, out);
  }
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return Through(*cut_, "database", [&] { return base_->WriteAt(offset, data); });
  }
  Status WriteGatheredAt(std::uint64_t offset,
                         std::span<const std::span<const std::uint8_t>> pieces) override {
    return Through(*cut_, "database", [&] { return base_->WriteGatheredAt(offset, pieces); });
  }
  // Syncs are not counted, so a sync after a dropped or failed write still reaches the base.
  Status Sync() override { return base_->Sync(); }
  Status Truncate(std::uint64_t size) override {
    return Through(*cut_, "database", [&] { return base_->Truncate(size); });
  }
  bool IsHole(std::uint64_t offset, std::uint64_t length) const override {
    return base_->IsHole(offset, length);
  }
  bool ChangedByOthers() const override { return base_->ChangedByOthers(); }
  bool WriteUnderWay() const override { return base_->WriteUnderWay(); }
  Status CheckStillAtPath() const override { return base_->CheckStillAtPath(); }
  Status TryLockExclusive() override { return base_->TryLockExclusive(); }
  void UnlockExclusive() override { base_->UnlockExclusive(); }

 private:
  std::unique_ptr<File> base_;
  std::shared_ptr<FaultyEnv::Cut> cut_;
};

// Lock-file wrapper. Only WriteAt, Truncate and RemoveIfStillAt are counted; lock and unlock calls
// are forwarded uncounted.
class CutLockFile final : public LockFileHandle {
 public:
  CutLockFile(std::unique_ptr<LockFileHandle> base, std::shared_ptr<FaultyEnv::Cut> cut)
      : base_(std::move(base)), cut_(std::move(cut)) {}

  bool created() const override { return base_->created(); }
  Result<bool> IsLocked(std::uint64_t offset, std::uint64_t length) const override {
    return base_->IsLocked(offset, length);
  }
  Status TryLock(std::uint64_t offset, std::uint64_t length) override {
    return base_->TryLock(offset, length);
  }
  Status Unlock(std::uint64_t offset, std::uint64_t length) override {
    return base_->Unlock(offset, length);
  }
  Result<std::vector<std::uint8_t>> Read(std::size_t limit, bool* longer) const override {
    return base_->Read(limit, longer);
  }
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return Through(*cut_, "lock file", [&] { return base_->WriteAt(offset, data); });
  }
  Status Truncate(std::uint64_t size) override {
    return Through(*cut_, "lock file", [&] { return base_->Truncate(size); });
  }
  Result<bool> IsStillAt(const std::string& path) const override {
    return base_->IsStillAt(path);
  }
  std::uint64_t link_count() const override { return base_->link_count(); }
  // Removal counts as a write named "lock file removal", so a test can stop a run just before the
  // lock file is removed.
  Status RemoveIfStillAt(const std::string& path) override {
    return Through(*cut_, "lock file removal", [&] { return base_->RemoveIfStillAt(path); });
  }

 private:
  std::unique_ptr<LockFileHandle> base_;
  std::shared_ptr<FaultyEnv::Cut> cut_;
};

}  // namespace

FaultyEnv::FaultyEnv(Env& base, std::size_t k, FaultyFile::Fault fault)
    : base_(base), cut_(std::make_shared<Cut>(Cut{k, fault, {}})) {}

FaultyEnv::~FaultyEnv() = default;

std::size_t FaultyEnv::writes() const { return cut_->log.size(); }
const std::vector<std::string>& FaultyEnv::write_log() const { return cut_->log; }

// A failed base open is returned as is and is not counted. A successful open is wrapped with the
// shared Cut.
Result<std::unique_ptr<File>> FaultyEnv::OpenFile(const std::string& path, OpenMode mode) {
  auto file = base_.OpenFile(path, mode);
  if (!file.ok()) return file.status();
  return std::unique_ptr<File>(new CutFile(std::move(*file), cut_));
}

Result<std::unique_ptr<LockFileHandle>> FaultyEnv::OpenLockFile(const std::string& path,
                                                                LockFileAccess access) {
  auto handle = base_.OpenLockFile(path, access);
  if (!handle.ok()) return handle.status();
  return std::unique_ptr<LockFileHandle>(new CutLockFile(std::move(*handle), cut_));
}

}  // namespace azl::jet
