// crypto.h on CNG (bcrypt.dll), the cryptography every Windows version we
// run on ships, so azl.exe and azledit.exe stay single files with no DLL of
// their own beside them.
//
// The algorithm providers are opened once for the process (opening one is
// the costly step) and never closed; keys and hash objects live for one
// call or one Hasher. Key and hash objects are left to CNG to allocate (no
// object buffer passed), which it does from Windows 7 on.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cwchar>
#include <string>

#include "dbengine/format/crypto.h"
#include "dbengine/format/crypto_backend.h"

namespace azl::jet::crypto {
namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

Status Failed(const char* call, NTSTATUS status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  return Status::Error(Code::kIoError,
                       std::string("the system's cryptography (bcrypt.dll) failed: ") + call +
                           " returned " + code);
}

// The providers, opened at first use; a handle that failed to open stays
// null and every use of it reports the status it failed with.
struct Provider {
  BCRYPT_ALG_HANDLE handle = nullptr;
  NTSTATUS status = 0;
};

Provider Open(const wchar_t* algorithm, const wchar_t* chaining = nullptr) {
  Provider p;
  p.status = BCryptOpenAlgorithmProvider(&p.handle, algorithm, nullptr, 0);
  if (Succeeded(p.status) && chaining != nullptr) {
    p.status = BCryptSetProperty(p.handle, BCRYPT_CHAINING_MODE,
                                 reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(chaining)),
                                 static_cast<ULONG>((wcslen(chaining) + 1) * sizeof(wchar_t)), 0);
  }
  if (!Succeeded(p.status) && p.handle != nullptr) {
    BCryptCloseAlgorithmProvider(p.handle, 0);
    p.handle = nullptr;
  }
  return p;
}

const Provider& HashProvider(HashAlgorithm algorithm) {
  static const Provider kSha1 = Open(BCRYPT_SHA1_ALGORITHM);
  static const Provider kSha256 = Open(BCRYPT_SHA256_ALGORITHM);
  static const Provider kSha384 = Open(BCRYPT_SHA384_ALGORITHM);
  static const Provider kSha512 = Open(BCRYPT_SHA512_ALGORITHM);
  switch (algorithm) {
    case HashAlgorithm::kSha1: return kSha1;
    case HashAlgorithm::kSha256: return kSha256;
    case HashAlgorithm::kSha384: return kSha384;
    case HashAlgorithm::kSha512: break;
  }
  return kSha512;
}

const Provider& AesProvider(AesMode mode) {
  static const Provider kEcb = Open(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_ECB);
  static const Provider kCbc = Open(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_CBC);
  return mode == AesMode::kCbc ? kCbc : kEcb;
}

PUCHAR Input(Bytes bytes) { return const_cast<PUCHAR>(bytes.data()); }

// A hash object made reusable where Windows can (8 and later), so a spun
// key does not make and destroy one per round; on older systems each
// digest gets a fresh object.
class CngHasher final : public Hasher {
 public:
  CngHasher(HashAlgorithm algorithm, BCRYPT_ALG_HANDLE provider)
      : Hasher(algorithm), provider_(provider) {
    if (!Succeeded(BCryptCreateHash(provider_, &reusable_, nullptr, 0, nullptr, 0,
                                    BCRYPT_HASH_REUSABLE_FLAG))) {
      reusable_ = nullptr;  // Windows 7: a fresh object per digest
    }
  }
  ~CngHasher() override {
    if (reusable_ != nullptr) BCryptDestroyHash(reusable_);
  }
  CngHasher(const CngHasher&) = delete;
  CngHasher& operator=(const CngHasher&) = delete;

  Status Digest(std::initializer_list<Bytes> parts, std::span<std::uint8_t> out) override {
    BCRYPT_HASH_HANDLE hash = reusable_;
    if (hash == nullptr) {
      const NTSTATUS status = BCryptCreateHash(provider_, &hash, nullptr, 0, nullptr, 0, 0);
      if (!Succeeded(status)) return Failed("BCryptCreateHash", status);
    }
    // The parts are read before out is written, so out may be one of them.
    std::array<std::uint8_t, kMaxDigestSize> digest;
    NTSTATUS status = 0;
    for (Bytes part : parts) {
      if (Succeeded(status) && !part.empty()) {
        status = BCryptHashData(hash, Input(part), static_cast<ULONG>(part.size()), 0);
      }
    }
    const char* call = "BCryptHashData";
    if (Succeeded(status)) {
      call = "BCryptFinishHash";
      status = BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(out.size()), 0);
    }
    if (hash != reusable_) {
      BCryptDestroyHash(hash);
    } else if (!Succeeded(status)) {
      // A digest that failed half-way may leave data in the object; it is
      // not used again.
      BCryptDestroyHash(reusable_);
      reusable_ = nullptr;
    }
    if (Succeeded(status)) std::copy_n(digest.begin(), out.size(), out.begin());
    Wipe(digest);
    return Succeeded(status) ? Status::Ok() : Failed(call, status);
  }

 private:
  BCRYPT_ALG_HANDLE provider_;
  BCRYPT_HASH_HANDLE reusable_ = nullptr;
};

}  // namespace

namespace backend {

Result<std::unique_ptr<Hasher>> NewHasher(HashAlgorithm algorithm) {
  const Provider& provider = HashProvider(algorithm);
  if (provider.handle == nullptr) return Failed("BCryptOpenAlgorithmProvider", provider.status);
  return std::unique_ptr<Hasher>(std::make_unique<CngHasher>(algorithm, provider.handle));
}

Status Aes(AesMode mode, Direction direction, Bytes key, Bytes iv, std::span<std::uint8_t> data) {
  const Provider& provider = AesProvider(mode);
  if (provider.handle == nullptr) return Failed("BCryptOpenAlgorithmProvider", provider.status);
  BCRYPT_KEY_HANDLE handle = nullptr;
  NTSTATUS status = BCryptGenerateSymmetricKey(provider.handle, &handle, nullptr, 0, Input(key),
                                               static_cast<ULONG>(key.size()), 0);
  if (!Succeeded(status)) return Failed("BCryptGenerateSymmetricKey", status);
  // CNG advances the IV it is given; the caller's stays as it was.
  std::array<std::uint8_t, kAesBlockSize> chain{};
  std::copy(iv.begin(), iv.end(), chain.begin());
  PUCHAR chain_bytes = iv.empty() ? nullptr : chain.data();
  const ULONG chain_size = static_cast<ULONG>(iv.size());
  const ULONG size = static_cast<ULONG>(data.size());
  ULONG done = 0;
  const bool encrypt = direction == Direction::kEncrypt;
  status = encrypt ? BCryptEncrypt(handle, data.data(), size, nullptr, chain_bytes, chain_size,
                                   data.data(), size, &done, 0)
                   : BCryptDecrypt(handle, data.data(), size, nullptr, chain_bytes, chain_size,
                                   data.data(), size, &done, 0);
  BCryptDestroyKey(handle);
  if (!Succeeded(status)) return Failed(encrypt ? "BCryptEncrypt" : "BCryptDecrypt", status);
  if (done != size) {
    return Status::Error(Code::kIoError,
                         "the system's cryptography (bcrypt.dll) ran AES over part of the data");
  }
  return Status::Ok();
}

}  // namespace backend

void Wipe(std::span<std::uint8_t> bytes) {
  if (!bytes.empty()) SecureZeroMemory(bytes.data(), bytes.size());
}

}  // namespace azl::jet::crypto
