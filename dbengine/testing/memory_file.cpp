#include "dbengine/testing/memory_file.h"

#include <algorithm>
#include <string>

namespace azl::jet {
namespace {

Status PastEnd(std::uint64_t offset, std::size_t n) {
  return Status::Error(Code::kIoError, "read of " + std::to_string(n) + " bytes at offset " +
                                           std::to_string(offset) + " passes the end of the file");
}

}  // namespace

Status MemoryFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
    return PastEnd(offset, out.size());
  }
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  return Status::Ok();
}

Status MemoryFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (offset + data.size() > bytes_.size()) bytes_.resize(offset + data.size());
  std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  return Status::Ok();
}

Status MemoryFile::Truncate(std::uint64_t size) {
  bytes_.resize(size);
  return Status::Ok();
}

}  // namespace azl::jet
