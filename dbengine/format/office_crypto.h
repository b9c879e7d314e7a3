// Office encryption of ACE files ("Encrypt with Password", Access 2007 and
// later): reading the encryption description, checking the password and
// making the page cipher.
//
// An ACE file whose de-masked header key (page 0, 0x3E) is non-zero keeps,
// outside the masked region of page 0:
//
//   OFFSET  SIZE  MEANING
//   0x299   2     n, the length of what follows
//   0x29B   n     the Office EncryptionInfo: u16 major, u16 minor version,
//                 then as the version says (below)
//
// Versions we read, each with its page keys (block = the 4 little-endian
// bytes of header key XOR page number; every page but page 0 is encrypted
// whole):
//   2.2 / 3.2 / 4.2, CryptoAPI flag, RC4 (Access 2007): binary header and
//       verifier; base = SHA-1(salt + password), page key = SHA-1(base +
//       block) cut to the key size (a 40-bit key padded to 16 bytes with
//       zeros), RC4 over the page.
//   2.2 / 3.2 / 4.2, CryptoAPI flag, AES-128/192/256: base = SHA-1(salt +
//       password), spun 50,000 times with the AES flag set and not at all
//       without it (files Access writes with a non-default AES provider);
//       key = the CryptoAPI key derivation of SHA-1(spun + block), AES-ECB.
//   4.4, agile (Access 2010 and later): an XML descriptor; the password key
//       encryptor's salted hash spun spinCount times decrypts the
//       intermediate key; page IV = hash(keyData salt + block) cut or padded
//       with 0x36 to the block size; AES-CBC over the page.
// Anything else (1.1 binary RC4, 3.3 / 4.3 extensible, certificate key
// encryptors, other ciphers or hashes) is refused as not supported, naming
// what was found.
//
// The digests and AES come through crypto.h (libcrypto on POSIX systems,
// the system's CNG on Windows); RC4 is the engine's own (rc4.h).
//
// The password is UTF-16LE, at most 255 characters. It is checked with the
// description's verifier before any page is read; neither it nor anything
// derived from it is kept beyond the keys the cipher needs, and those are
// wiped when the cipher is destroyed (when the database closes).
#ifndef AZLEDIT_DBENGINE_FORMAT_OFFICE_CRYPTO_H_
#define AZLEDIT_DBENGINE_FORMAT_OFFICE_CRYPTO_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dbengine/base/byte_reader.h"
#include "dbengine/format/page_cipher.h"
#include "dbengine/base/status.h"

namespace azl::jet {

inline constexpr std::size_t kOfficeEncryptionInfoOffset = 0x299;

// Makes the cipher of an Office-encrypted ACE file. `page0` is the stored
// header page (at least up to the end of the encryption description),
// `page_key` its de-masked header key, `password` UTF-8.
// Fails with kNotSupported for a scheme we do not read (checked first, so no
// password is asked for in vain), kPasswordRequired when the password is
// missing or wrong, kCorruption when the description does not parse.
// The key derivation, however many rounds the description asks for, is
// paid here, once per open.
Result<std::unique_ptr<PageCipher>> OpenOfficeCipher(Bytes page0, std::uint32_t page_key,
                                                     const std::optional<std::string>& password);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_OFFICE_CRYPTO_H_
