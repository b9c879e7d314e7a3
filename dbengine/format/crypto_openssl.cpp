// crypto.h on libcrypto (OpenSSL 3), for POSIX systems.
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>

#include "dbengine/format/crypto.h"
#include "dbengine/format/crypto_backend.h"

namespace azl::jet::crypto {
namespace {

// Every libcrypto failure becomes a single kIoError. The thread's error queue is cleared so this
// failure's entries are not left behind for a later call to find.
Status Failed() {
  ERR_clear_error();
  return Status::Error(Code::kIoError, "the crypto library (libcrypto) failed");
}

// Fetched once for the process: the implicit fetch behind EVP_sha1() and
// its kin would otherwise run at every initialisation of a digest.
const EVP_MD* Digest(HashAlgorithm algorithm) {
  // Each fetch runs once, at first use; a failed fetch leaves nullptr for the rest of the process,
  // and NewHasher then fails for that algorithm on every call.
  static const EVP_MD* const kSha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  static const EVP_MD* const kSha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  static const EVP_MD* const kSha384 = EVP_MD_fetch(nullptr, "SHA384", nullptr);
  static const EVP_MD* const kSha512 = EVP_MD_fetch(nullptr, "SHA512", nullptr);
  switch (algorithm) {
    case HashAlgorithm::kSha1: return kSha1;
    case HashAlgorithm::kSha256: return kSha256;
    case HashAlgorithm::kSha384: return kSha384;
    case HashAlgorithm::kSha512: return kSha512;
  }
  // Reached only for a value outside the enum.
  return nullptr;
}

// One EVP_MD_CTX, owned by the Hasher and freed with it, serves every digest.
class OpenSslHasher final : public Hasher {
 public:
  OpenSslHasher(HashAlgorithm algorithm, const EVP_MD* md, EVP_MD_CTX* ctx)
      : Hasher(algorithm), md_(md), ctx_(ctx) {}
  ~OpenSslHasher() override { EVP_MD_CTX_free(ctx_); }
  OpenSslHasher(const OpenSslHasher&) = delete;
  OpenSslHasher& operator=(const OpenSslHasher&) = delete;

  Status Digest(std::initializer_list<Bytes> parts, std::span<std::uint8_t> out) override {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Re-initialising the context on every call means a digest that failed half-way leaves nothing
    // behind for the next one.
    bool ok = EVP_DigestInit_ex2(ctx_, md_, nullptr) == 1;
    for (Bytes part : parts) ok = ok && EVP_DigestUpdate(ctx_, part.data(), part.size()) == 1;
    // The length check turns an out of the wrong size into a failure rather than a short or
    // overlong copy. The digest goes to a local buffer after all parts are read, so out may alias
    // a part.
    ok = ok && EVP_DigestFinal_ex(ctx_, digest, &n) == 1 && n == out.size();
    if (ok) std::copy_n(digest, n, out.begin());
    // The local copy is wiped whether or not the digest succeeded.
    OPENSSL_cleanse(digest, sizeof digest);
    return ok ? Status::Ok() : Failed();
  }

 private:
  const EVP_MD* md_;
  EVP_MD_CTX* ctx_;
};

const EVP_CIPHER* AesCipher(AesMode mode, std::size_t key_bytes) {
  const bool cbc = mode == AesMode::kCbc;
  switch (key_bytes) {
    case 16: return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32: return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default: return nullptr;
  }
}

}  // namespace

namespace backend {

// A null md means the fetch failed; no context is allocated and the call fails.
Result<std::unique_ptr<Hasher>> NewHasher(HashAlgorithm algorithm) {
  const EVP_MD* md = Digest(algorithm);
  EVP_MD_CTX* ctx = md != nullptr ? EVP_MD_CTX_new() : nullptr;
  if (ctx == nullptr) return Failed();
  return std::unique_ptr<Hasher>(std::make_unique<OpenSslHasher>(algorithm, md, ctx));
}

// Uses a fresh cipher context per call. With padding off, one Update over whole blocks must write
// exactly data.size() bytes, so no Final call is needed.
Status Aes(AesMode mode, Direction direction, Bytes key, Bytes iv, std::span<std::uint8_t> data) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const int enc = direction == Direction::kEncrypt ? 1 : 0;
  int n = 0;
  const bool ok =
      ctx != nullptr &&
      EVP_CipherInit_ex2(ctx, AesCipher(mode, key.size()), key.data(),
                         iv.empty() ? nullptr : iv.data(), enc, nullptr) == 1 &&
      EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
      EVP_CipherUpdate(ctx, data.data(), &n, data.data(), static_cast<int>(data.size())) == 1 &&
      static_cast<std::size_t>(n) == data.size();
  EVP_CIPHER_CTX_free(ctx);
  return ok ? Status::Ok() : Failed();
}

}  // namespace backend

void Wipe(std::span<std::uint8_t> bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

}  // namespace azl::jet::crypto
