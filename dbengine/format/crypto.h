// The cryptography of Office encryption, behind one small interface: SHA-1
// and SHA-2 digests and AES in ECB and CBC mode. Two implementations sit
// behind it: libcrypto on POSIX systems (crypto_openssl.cpp) and the
// system's own CNG, bcrypt.dll, on Windows (crypto_bcrypt.cpp); the build
// links exactly one. RC4 is not here: the engine's own (rc4.h) serves both
// Jet's page encoding and Office's RC4 scheme, the same on every system.
//
// Every function reports a failure of the library as a Status (kIoError);
// none keeps a copy of a key or of the bytes it hashed.
#ifndef AZLEDIT_DBENGINE_FORMAT_CRYPTO_H_
#define AZLEDIT_DBENGINE_FORMAT_CRYPTO_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

#include "dbengine/base/byte_reader.h"
#include "dbengine/base/status.h"

namespace azl::jet::crypto {

enum class HashAlgorithm { kSha1, kSha256, kSha384, kSha512 };

// 20, 32, 48 or 64 bytes.
std::size_t DigestSize(HashAlgorithm algorithm);
inline constexpr std::size_t kMaxDigestSize = 64;

// One digest at a time, any number of times over. A spun password key makes
// 100,000 digests and more, so the per-digest set-up the libraries would
// otherwise repeat is paid once, when the Hasher is made.
class Hasher {
 public:
  static Result<std::unique_ptr<Hasher>> Create(HashAlgorithm algorithm);
  virtual ~Hasher() = default;

  std::size_t digest_size() const { return DigestSize(algorithm_); }

  // out = the digest of the parts, one after the other.
  // REQUIRES: out.size() == digest_size(). out may overlap a part.
  virtual Status Digest(std::initializer_list<Bytes> parts, std::span<std::uint8_t> out) = 0;

 protected:
  explicit Hasher(HashAlgorithm algorithm) : algorithm_(algorithm) {}

 private:
  HashAlgorithm algorithm_;
};

inline constexpr std::size_t kAesBlockSize = 16;

enum class AesMode { kEcb, kCbc };
enum class Direction { kDecrypt, kEncrypt };

// Runs AES over data in place, without padding.
// REQUIRES: key is 16, 24 or 32 bytes; data a whole number of blocks;
// iv one block for kCbc, empty for kEcb. A call that breaks these fails
// with kInvalidArgument and leaves data as it was.
Status Aes(AesMode mode, Direction direction, Bytes key, Bytes iv, std::span<std::uint8_t> data);

// Overwrites memory that held a secret, in a way the compiler may not drop
// as a dead store.
void Wipe(std::span<std::uint8_t> bytes);

}  // namespace azl::jet::crypto

#endif  // AZLEDIT_DBENGINE_FORMAT_CRYPTO_H_
