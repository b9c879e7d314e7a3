// What each implementation of crypto.h provides (crypto_openssl.cpp,
// crypto_bcrypt.cpp). crypto.cpp checks the callers' arguments once, for
// both, before it calls these.
#ifndef AZLEDIT_DBENGINE_FORMAT_CRYPTO_BACKEND_H_
#define AZLEDIT_DBENGINE_FORMAT_CRYPTO_BACKEND_H_

#include <memory>
#include <span>

#include "dbengine/format/crypto.h"

namespace azl::jet::crypto::backend {

Result<std::unique_ptr<Hasher>> NewHasher(HashAlgorithm algorithm);

// REQUIRES: the arguments Aes() checks are valid; data is not empty.
Status Aes(AesMode mode, Direction direction, Bytes key, Bytes iv, std::span<std::uint8_t> data);

}  // namespace azl::jet::crypto::backend

#endif  // AZLEDIT_DBENGINE_FORMAT_CRYPTO_BACKEND_H_
