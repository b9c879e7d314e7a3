// A File that wraps another, for tests that stop a writer part-way and check
// what a reader then sees. Two ways to stop it:
//
//   - From the k-th write on, every write fails, or is silently dropped (a
//     process that dies there, with everything before it on disk); or the
//     k-th write alone fails (a passing fault).
//   - A power loss: every write and sync that reached the base is logged,
//     and CrashImage tells what the disk might hold had the power gone at
//     any point of the log. What was synced before that point is there; of
//     the writes since the last sync, any subset is, whole (a disk may write
//     back unsynced data in any order, or not at all). A test runs a writer
//     once and then checks as many crash points and subsets as it likes.
#ifndef AZLEDIT_DBENGINE_TESTING_FAULTY_FILE_H_
#define AZLEDIT_DBENGINE_TESTING_FAULTY_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "dbengine/os/file.h"
#include "dbengine/base/status.h"

namespace azl::jet {

class FaultyFile final : public File {
 public:
  enum class Fault {
    kFail,  // the k-th and every later write fail with kIoError
    kDrop,  // they report success but change nothing, as if lost in a crash
    kFailOnce,  // the k-th write fails with kIoError; later ones go through
  };

  // Writes 0 .. k-1 go through to base; write k and later meet the fault.
  // REQUIRES: base outlives this object.
  FaultyFile(File& base, std::size_t k, Fault fault);

  // Every write goes through; only the log is kept, for CrashImage.
  explicit FaultyFile(File& base)
      : FaultyFile(base, std::numeric_limits<std::size_t>::max(), Fault::kDrop) {}

  std::uint64_t Size() const override { return base_.Size(); }
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    return base_.ReadAt(offset, out);
  }
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override;
  Status Sync() override;
  Status Truncate(std::uint64_t size) override;

  // Writes attempted so far (Truncate counts as a write).
  std::size_t writes() const { return writes_; }

  // Writes and syncs that reached the base, in order.
  std::size_t log_size() const { return log_.size(); }
  std::size_t syncs() const;

  // How many writes among the first `point` entries of the log came after
  // the last sync among them: the ones a crash there may lose.
  std::size_t UnsyncedAt(std::size_t point) const;

  // How many writes the first `point` entries of the log hold.
  std::size_t WritesAt(std::size_t point) const;

  // The position in the log just after the first sync at or after `point`,
  // or log_size() when there is none.
  std::size_t NextSyncAfter(std::size_t point) const;

  // The bytes the disk holds after a power loss once the first `point`
  // entries of the log had happened: the base's bytes at construction,
  // every write synced by then, and the unsynced writes that `keep` picks
  // (called with 0 .. UnsyncedAt(point)-1, in write order).
  // REQUIRES: point <= log_size().
  std::vector<std::uint8_t> CrashImage(std::size_t point,
                                       const std::function<bool(std::size_t)>& keep) const;

 private:
  struct Entry {
    enum Kind { kWrite, kTruncate, kSync } kind;
    std::uint64_t offset = 0;  // of a write; the new size of a truncate
    std::vector<std::uint8_t> data;
  };

  bool Faulted() {
    const std::size_t n = writes_++;
    return fault_ == Fault::kFailOnce ? n == k_ : n >= k_;
  }

  File& base_;
  std::size_t k_;
  Fault fault_;
  std::size_t writes_ = 0;
  std::vector<std::uint8_t> initial_;
  std::vector<Entry> log_;
};

// The subsets of a crash point's unsynced writes a test tries (each as the
// writes it keeps): every subset of up to `all_up_to` writes; of more, none,
// all, and `random_count` drawn from `random`.
std::vector<std::vector<bool>> SubsetsToTry(std::size_t unsynced, std::size_t all_up_to,
                                            int random_count, std::mt19937& random);

// What a test names a crash case by: the point and the writes kept.
std::string CrashPointName(std::size_t point, const std::vector<bool>& keep);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_TESTING_FAULTY_FILE_H_
