#include "dbengine/testing/faulty_file.h"

namespace azl::jet {

Status FaultyFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (Faulted()) {
    if (fault_ == Fault::kFail) return Status::Error(Code::kIoError, "injected write failure");
    return Status::Ok();
  }
  return base_.WriteAt(offset, data);
}

Status FaultyFile::Sync() {
  // After the fault, a sync cannot make the lost writes durable.
  if (writes_ > k_ && fault_ == Fault::kFail) {
    return Status::Error(Code::kIoError, "injected sync failure");
  }
  return base_.Sync();
}

Status FaultyFile::Truncate(std::uint64_t size) {
  if (Faulted()) {
    if (fault_ == Fault::kFail) return Status::Error(Code::kIoError, "injected write failure");
    return Status::Ok();
  }
  return base_.Truncate(size);
}

}  // namespace azl::jet
