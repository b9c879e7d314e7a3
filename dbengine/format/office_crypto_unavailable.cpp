// OpenOfficeCipher for a build without libcrypto (the MinGW cross build):
// Office-encrypted files are refused as an encryption we cannot read.
#include "dbengine/format/office_crypto.h"

namespace azl::jet {

Result<std::unique_ptr<PageCipher>> OpenOfficeCipher(Bytes, std::uint32_t,
                                                     const std::optional<std::string>&) {
  return Status::Error(Code::kNotSupported,
                       "Office encryption (this build has no crypto library)");
}

bool OfficeEncryptionAvailable() { return false; }

}  // namespace azl::jet
