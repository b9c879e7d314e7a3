// A File that wraps another and, from the k-th write on, either fails the
// write or silently drops it, so a test can stop a writer at every step and
// check what a reader then sees.
#ifndef AZLEDIT_DBENGINE_TESTING_FAULTY_FILE_H_
#define AZLEDIT_DBENGINE_TESTING_FAULTY_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "dbengine/file.h"
#include "dbengine/status.h"

namespace azl::jet {

class FaultyFile final : public File {
 public:
  enum class Fault {
    kFail,  // the k-th and every later write fail with kIoError
    kDrop,  // they report success but change nothing, as if lost in a crash
  };

  // Writes 0 .. k-1 go through to base; write k and later meet the fault.
  // REQUIRES: base outlives this object.
  FaultyFile(File& base, std::size_t k, Fault fault) : base_(base), k_(k), fault_(fault) {}

  std::uint64_t Size() const override { return base_.Size(); }
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    return base_.ReadAt(offset, out);
  }
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override;
  Status Sync() override;
  Status Truncate(std::uint64_t size) override;

  // Writes attempted so far (Truncate counts as a write).
  std::size_t writes() const { return writes_; }

 private:
  bool Faulted() { return writes_++ >= k_; }

  File& base_;
  std::size_t k_;
  Fault fault_;
  std::size_t writes_ = 0;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_TESTING_FAULTY_FILE_H_
