// Copies of ACE files with their Office encryption taken off or put on, made
// with the engine's own page ciphers. Tests compare an encrypted file page by
// page with its plain twin (and let an independent reader, which cannot
// decrypt, check the twin); benchmarks encrypt a big plain file.
#ifndef AZLEDIT_DBENGINE_TESTING_OFFICE_COPY_H_
#define AZLEDIT_DBENGINE_TESTING_OFFICE_COPY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/base/byte_reader.h"
#include "dbengine/base/status.h"

namespace azl::jet {

// The plain twin of an Office-encrypted ACE file: every page but page 0
// decrypted, the header key cleared, and the password field (which such
// files fill with other bytes) emptied. Fails as opening the file would.
Result<std::vector<std::uint8_t>> DecryptedCopy(Bytes encrypted, const std::string& password);

// A plain ACE file encrypted the way `model` (an Office-encrypted ACE file
// whose password is `password`) is: the model's header key and encryption
// description go into page 0, and every other page is encrypted.
Result<std::vector<std::uint8_t>> EncryptedCopy(Bytes plain, Bytes model,
                                                const std::string& password);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_TESTING_OFFICE_COPY_H_
