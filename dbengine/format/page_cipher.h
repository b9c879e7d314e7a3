// The hook through which PageFile decrypts pages on read and encrypts them on
// write, for encryptions whose keys take more than the header key to work out
// (Office encryption of ACE files, office_crypto.h).
//
// Invariants a cipher keeps, so the writer's rules hold unchanged above it:
//   1. It works on whole pages in place and never changes their length.
//   2. A page's ciphertext depends only on its number and its plain bytes:
//      encrypting an unchanged page again gives the bytes already stored.
//   3. Page 0 is never passed to it; the header page is stored plainly.
#ifndef AZLEDIT_DBENGINE_FORMAT_PAGE_CIPHER_H_
#define AZLEDIT_DBENGINE_FORMAT_PAGE_CIPHER_H_

#include <cstdint>
#include <span>

#include "dbengine/base/status.h"

namespace azl::jet {

class PageCipher {
 public:
  virtual ~PageCipher() = default;

  // REQUIRES: page > 0; bytes is the whole page.
  virtual Status Decrypt(std::uint32_t page, std::span<std::uint8_t> bytes) = 0;
  virtual Status Encrypt(std::uint32_t page, std::span<std::uint8_t> bytes) = 0;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_PAGE_CIPHER_H_
