// A File whose bytes live in memory: for tests, fuzzing and building pages.
#ifndef AZLEDIT_DBENGINE_TESTING_MEMORY_FILE_H_
#define AZLEDIT_DBENGINE_TESTING_MEMORY_FILE_H_

#include <cstdint>
#include <span>
#include <vector>

#include "dbengine/os/file.h"
#include "dbengine/base/status.h"

namespace azl::jet {

class MemoryFile final : public File {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::uint64_t Size() const override { return bytes_.size(); }
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override;
  Status Sync() override { return Status::Ok(); }
  Status Truncate(std::uint64_t size) override;

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_TESTING_MEMORY_FILE_H_
