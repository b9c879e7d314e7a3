/*
 * Builds damage reports: for example, Corrupt(12, 40, "row") gives "damaged row on page 12 at
 * offset 40". A negative page or offset is left out.
 */
#include "dbengine/base/status.h"

namespace azl::jet {

Status Corrupt(std::int64_t page, std::int64_t offset, const std::string& what) {
  std::string m = "damaged " + what;
  if (page >= 0) m += " on page " + std::to_string(page);
  if (offset >= 0) m += " at offset " + std::to_string(offset);
  return Status::Error(Code::kCorruption, std::move(m));
}

}  // namespace azl::jet
