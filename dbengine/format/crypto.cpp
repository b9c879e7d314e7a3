// The checks both implementations of crypto.h share.
#include "dbengine/format/crypto.h"

#include "dbengine/format/crypto_backend.h"

namespace azl::jet::crypto {

// Hasher::digest_size() reports these sizes; the 0 after the switch is reached only for a value
// outside the enum.
std::size_t DigestSize(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::kSha1: return 20;
    case HashAlgorithm::kSha256: return 32;
    case HashAlgorithm::kSha384: return 48;
    case HashAlgorithm::kSha512: return 64;
  }
  return 0;
}

Result<std::unique_ptr<Hasher>> Hasher::Create(HashAlgorithm algorithm) {
  return backend::NewHasher(algorithm);
}

// Every argument is checked before the backend sees it, so a refused call returns before data is
// touched. Empty data succeeds without a backend call, because the backends require data that is
// not empty.
Status Aes(AesMode mode, Direction direction, Bytes key, Bytes iv, std::span<std::uint8_t> data) {
  if (key.size() != 16 && key.size() != 24 && key.size() != 32) {
    return Status::Error(Code::kInvalidArgument, "AES key of " + std::to_string(key.size()) + " bytes");
  }
  if (data.size() % kAesBlockSize != 0) {
    return Status::Error(Code::kInvalidArgument, "AES over part of a block");
  }
  // CBC needs exactly one 16-byte IV and ECB takes none, so an IV passed with ECB is refused
  // rather than ignored.
  if (iv.size() != (mode == AesMode::kCbc ? kAesBlockSize : 0)) {
    return Status::Error(Code::kInvalidArgument, "AES initialisation vector");
  }
  if (data.empty()) return Status::Ok();
  return backend::Aes(mode, direction, key, iv, data);
}

}  // namespace azl::jet::crypto
