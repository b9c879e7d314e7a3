// The Office encryption schemes office_crypto.cpp reads, each in a file of
// its own (office_cryptoapi.cpp, office_agile.cpp; office_crypto.h
// describes them), and the errors they report alike.
#ifndef AZLEDIT_DBENGINE_FORMAT_OFFICE_SCHEMES_H_
#define AZLEDIT_DBENGINE_FORMAT_OFFICE_SCHEMES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dbengine/base/byte_reader.h"
#include "dbengine/base/status.h"
#include "dbengine/format/office_key.h"
#include "dbengine/format/page_cipher.h"

namespace azl::jet::office {

// "0x6801", as messages name algorithm ids and flags.
std::string Hex(std::uint32_t v);
// kNotSupported, naming what was found.
Status Unsupported(const std::string& what);
// kPasswordRequired.
Status WrongPassword();
// Damage in the encryption description, `offset` bytes into it.
Status BadInfo(std::size_t offset, const std::string& what);

// The schemes, each reading its description from `r` (just after the
// version) and checking the password (UTF-16LE; none is a wrong one) with
// its verifier. `version` names the scheme in messages.
Result<std::unique_ptr<PageCipher>> OpenCryptoApi(ByteReader& r, const std::string& version,
                                                  std::uint32_t page_key,
                                                  const std::optional<Secret>& password);
Result<std::unique_ptr<PageCipher>> OpenAgile(ByteReader& r, std::uint32_t page_key,
                                              const std::optional<Secret>& password);

}  // namespace azl::jet::office

#endif  // AZLEDIT_DBENGINE_FORMAT_OFFICE_SCHEMES_H_
