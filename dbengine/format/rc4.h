// RC4, as Jet uses it for the page-0 header mask and for encoded pages.
//
// Jet's "encoded" databases run every page except page 0 through RC4 with a
// 4-byte key; the header mask is RC4 with the fixed key C7 DA 39 6B. RC4 is
// its own inverse, so the same call encodes and decodes.
#ifndef AZLEDIT_DBENGINE_FORMAT_RC4_H_
#define AZLEDIT_DBENGINE_FORMAT_RC4_H_

#include <cstdint>
#include <span>

namespace azl::jet {

// XORs data in place with the RC4 key stream of key.
// REQUIRES: key is not empty.
void Rc4Apply(std::span<const std::uint8_t> key, std::span<std::uint8_t> data);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_RC4_H_
