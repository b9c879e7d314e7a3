/*
 * Wraps one File, numbers each WriteAt and Truncate call, and either passes it to the base or,
 * from the chosen write on, fails or drops it. Each write and sync that the base accepts is
 * appended to a log. CrashImage replays that log over the bytes read at construction to build what
 * a disk could hold after a power loss at a given log position. SubsetsToTry and CrashPointName
 * choose and name which unsynced writes such an image keeps.
 */
#include "dbengine/testing/faulty_file.h"

#include <algorithm>

namespace azl::jet {

FaultyFile::FaultyFile(File& base, std::size_t k, Fault fault)
    : base_(base), k_(k), fault_(fault), initial_(base.Size()) {
  // Snapshot of the starting bytes for CrashImage. If the read fails, images start from an empty
  // file instead.
  if (!initial_.empty() && !base_.ReadAt(0, initial_).ok()) initial_.clear();
}

// Faulted() counts this attempt before deciding, so a faulted write still raises writes(). Only
// writes the base accepts are logged.
Status FaultyFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (Faulted()) {
    if (fault_ == Fault::kDrop) return Status::Ok();
    return Status::Error(Code::kIoError, "injected write failure");
  }
  AZL_RETURN_IF_ERROR(base_.WriteAt(offset, data));
  log_.push_back({Entry::kWrite, offset, {data.begin(), data.end()}});
  return Status::Ok();
}

Status FaultyFile::Sync() {
  // After the fault, a sync cannot make the lost writes durable.
  if (writes_ > k_ && fault_ == Fault::kFail) {
    return Status::Error(Code::kIoError, "injected sync failure");
  }
  AZL_RETURN_IF_ERROR(base_.Sync());
  log_.push_back({Entry::kSync, 0, {}});
  return Status::Ok();
}

Status FaultyFile::Truncate(std::uint64_t size) {
  if (Faulted()) {
    if (fault_ == Fault::kDrop) return Status::Ok();
    return Status::Error(Code::kIoError, "injected write failure");
  }
  AZL_RETURN_IF_ERROR(base_.Truncate(size));
  log_.push_back({Entry::kTruncate, size, {}});
  return Status::Ok();
}

std::size_t FaultyFile::syncs() const {
  return static_cast<std::size_t>(
      std::count_if(log_.begin(), log_.end(), [](const Entry& e) { return e.kind == Entry::kSync; }));
}

// Example: for the log Write, Sync, Write, Truncate, UnsyncedAt(4) is 2 and UnsyncedAt(2) is 0,
// because each sync resets the count.
std::size_t FaultyFile::UnsyncedAt(std::size_t point) const {
  std::size_t unsynced = 0;
  for (std::size_t i = 0; i < point && i < log_.size(); ++i) {
    unsynced = log_[i].kind == Entry::kSync ? 0 : unsynced + 1;
  }
  return unsynced;
}

std::size_t FaultyFile::WritesAt(std::size_t point) const {
  point = std::min(point, log_.size());
  return static_cast<std::size_t>(std::count_if(
      log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(point),
      [](const Entry& e) { return e.kind != Entry::kSync; }));
}

// Returns i + 1 so that the point it gives includes that sync. For the log Write, Sync, Write,
// NextSyncAfter(0) is 2.
std::size_t FaultyFile::NextSyncAfter(std::size_t point) const {
  for (std::size_t i = point; i < log_.size(); ++i) {
    if (log_[i].kind == Entry::kSync) return i + 1;
  }
  return log_.size();
}

std::vector<std::uint8_t> FaultyFile::CrashImage(
    std::size_t point, const std::function<bool(std::size_t)>& keep) const {
  point = std::min(point, log_.size());
  std::size_t last_sync = 0;  // entries before it are durable
  for (std::size_t i = 0; i < point; ++i) {
    if (log_[i].kind == Entry::kSync) last_sync = i + 1;
  }
  std::vector<std::uint8_t> bytes = initial_;
  std::size_t unsynced = 0;
  // Entries before last_sync are applied unconditionally. Later writes are numbered 0, 1, ... in
  // log order and applied only if keep returns true for their number.
  for (std::size_t i = 0; i < point; ++i) {
    const Entry& e = log_[i];
    if (e.kind == Entry::kSync) continue;
    if (i >= last_sync && !keep(unsynced++)) continue;
    if (e.kind == Entry::kTruncate) {
      bytes.resize(e.offset);
      continue;
    }
    // A write past the end grows the image and zero-fills any gap. Example: 4 starting bytes plus
    // a 2-byte write at offset 6 give 8 bytes, with bytes 4 and 5 zero.
    if (bytes.size() < e.offset + e.data.size()) bytes.resize(e.offset + e.data.size());
    std::copy(e.data.begin(), e.data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(e.offset));
  }
  return bytes;
}

std::vector<std::vector<bool>> SubsetsToTry(std::size_t unsynced, std::size_t all_up_to,
                                            int random_count, std::mt19937& random) {
  std::vector<std::vector<bool>> subsets;
  // Tries every mask from 0 to 2^unsynced - 1, with bit i choosing write i. For unsynced = 2 the
  // order is none, {0}, {1}, both.
  if (unsynced <= all_up_to) {
    for (std::uint32_t mask = 0; mask < (1u << unsynced); ++mask) {
      std::vector<bool> keep(unsynced);
      for (std::size_t i = 0; i < unsynced; ++i) keep[i] = (mask >> i) & 1;
      subsets.push_back(keep);
    }
    return subsets;
  }
  // Past the limit, the list starts with none and all, then adds random picks, which may repeat
  // each other or those two.
  subsets.push_back(std::vector<bool>(unsynced, false));
  subsets.push_back(std::vector<bool>(unsynced, true));
  for (int t = 0; t < random_count; ++t) {
    std::vector<bool> keep(unsynced);
    for (std::size_t i = 0; i < unsynced; ++i) keep[i] = random() & 1;
    subsets.push_back(keep);
  }
  return subsets;
}

// Example: point 5 with keep {true, false} gives "crash at log entry 5, unsynced writes kept: 10".
std::string CrashPointName(std::size_t point, const std::vector<bool>& keep) {
  std::string kept;
  for (bool k : keep) kept += k ? '1' : '0';
  return "crash at log entry " + std::to_string(point) + ", unsynced writes kept: " + kept;
}

}  // namespace azl::jet
