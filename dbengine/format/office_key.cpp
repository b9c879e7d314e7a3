/*
 * Compares a verifier's hash with the expected one, without stopping at the first mismatch.
 */
#include "dbengine/format/office_key.h"

namespace azl::jet::office {

bool SameHash(Bytes expected, Bytes got, std::size_t n) {
  // Either side shorter than n counts as a mismatch.
  if (expected.size() < n || got.size() < n) return false;
  volatile std::uint8_t difference = 0;
  for (std::size_t i = 0; i < n; ++i) difference = difference | (expected[i] ^ got[i]);
  return difference == 0;
}

}  // namespace azl::jet::office
