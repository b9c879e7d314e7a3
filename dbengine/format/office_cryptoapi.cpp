// The CryptoAPI scheme of Office encryption (versions 2.2, 3.2, 4.2):
// RC4 or AES keys per page from a SHA-1 of the password (office_crypto.h).
#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "dbengine/format/office_schemes.h"
#include "dbengine/format/rc4.h"
#include "dbengine/format/text.h"

namespace azl::jet::office {
namespace {

using crypto::AesMode;
using crypto::Direction;

// EncryptionHeader flags.
constexpr std::uint32_t kFlagCryptoApi = 0x04;
constexpr std::uint32_t kFlagExternal = 0x10;
constexpr std::uint32_t kFlagAes = 0x20;

// CryptoAPI algorithm ids.
constexpr std::uint32_t kAlgRc4 = 0x6801;
constexpr std::uint32_t kAlgAes128 = 0x660E;
constexpr std::uint32_t kAlgAes192 = 0x660F;
constexpr std::uint32_t kAlgAes256 = 0x6610;
constexpr std::uint32_t kHashSha1 = 0x8004;

// Standard AES encryption spins the password hash this often; the variant
// without the AES flag does not spin it at all.
constexpr std::uint32_t kStandardSpinCount = 50000;

// The binary header and verifier:
//
//   u32 flags (a copy of the header's), u32 header size, then the header:
//     u32 flags, u32 size extra, u32 algorithm id, u32 hash algorithm id,
//     u32 key size in bits (0 = the provider's default), u32 provider type,
//     u32 reserved x2, provider name (UTF-16LE, NUL-terminated)
//   then the verifier:
//     u32 salt size (16), salt, encrypted verifier (16 bytes),
//     u32 verifier hash size (20), encrypted verifier hash (20 bytes for RC4,
//     32 for AES)

struct CryptoApiInfo {
  bool aes = false;
  bool aes_flag = false;
  std::size_t key_bytes = 0;
  Bytes salt;
  Bytes encrypted_verifier;
  Bytes encrypted_verifier_hash;
};

std::string ProviderName(Bytes utf16) {
  std::size_t n = 0;
  while (n + 1 < utf16.size() && (utf16[n] != 0 || utf16[n + 1] != 0)) n += 2;
  return TextCodec::Ucs2().Decode(utf16.first(n));
}

Result<CryptoApiInfo> ParseCryptoApi(ByteReader& r, const std::string& version) {
  r.U32();  // the flags again, as in the header
  const std::uint32_t header_size = r.U32();
  const std::size_t header_at = r.offset();
  ByteReader h(r.Span(header_size));
  if (!r || header_size < 32) return BadInfo(header_at, "header size");
  const std::uint32_t flags = h.U32();
  h.U32();  // size extra
  std::uint32_t alg = h.U32();
  const std::uint32_t hash_alg = h.U32();
  std::uint32_t key_bits = h.U32();
  h.Skip(12);  // provider type, reserved
  const std::string provider = ProviderName(h.Span(h.remaining()));

  if ((flags & kFlagExternal) != 0) return Unsupported(version + ", extensible (external) provider");
  if ((flags & kFlagCryptoApi) == 0) {
    return Unsupported(version + " without the CryptoAPI flag (flags " + Hex(flags) + ")");
  }
  if (alg == 0) alg = (flags & kFlagAes) != 0 ? kAlgAes128 : kAlgRc4;
  if (hash_alg != 0 && hash_alg != kHashSha1) {
    return Unsupported(version + " with hash algorithm " + Hex(hash_alg));
  }
  CryptoApiInfo info;
  info.aes_flag = (flags & kFlagAes) != 0;
  switch (alg) {
    case kAlgRc4: {
      if (key_bits == 0) {
        // The provider's default: 40 bits for the base providers, 128 for
        // the enhanced and strong ones.
        std::string lower = provider;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        key_bits = (lower.empty() || lower.find(" base ") != std::string::npos) ? 40 : 128;
      }
      if (key_bits < 40 || key_bits > 128 || key_bits % 8 != 0) {
        return Unsupported(version + " RC4 with a " + std::to_string(key_bits) + "-bit key");
      }
      break;
    }
    case kAlgAes128: case kAlgAes192: case kAlgAes256: {
      const std::uint32_t bits = 128 + 64 * (alg - kAlgAes128);
      if (key_bits == 0) key_bits = bits;
      if (key_bits != bits) return BadInfo(header_at + 16, "AES key size");
      info.aes = true;
      break;
    }
    default:
      return Unsupported(version + " with algorithm " + Hex(alg) + " (provider \"" + provider +
                         "\")");
  }
  info.key_bytes = key_bits / 8;

  const std::size_t verifier_at = r.offset();
  const std::uint32_t salt_size = r.U32();
  if (!r || salt_size != 16) return BadInfo(verifier_at, "salt size");
  info.salt = r.Span(salt_size);
  info.encrypted_verifier = r.Span(16);
  const std::uint32_t hash_size = r.U32();
  info.encrypted_verifier_hash = r.Span(info.aes ? 32 : 20);
  if (!r) return BadInfo(r.offset(), "verifier");
  if (hash_size != 20) return BadInfo(verifier_at + 36, "verifier hash size");
  return info;
}

// Access 2007's scheme: RC4 with a SHA-1 key per page.
class CryptoApiRc4Cipher final : public PageCipher {
 public:
  CryptoApiRc4Cipher(Secret base, std::size_t key_bytes, std::uint32_t page_key, Hasher sha1)
      : base_(std::move(base)), key_bytes_(key_bytes), page_key_(page_key),
        sha1_(std::move(sha1)) {}

  Status Decrypt(std::uint32_t page, std::span<std::uint8_t> bytes) override {
    return Apply(page_key_ ^ page, bytes);
  }
  Status Encrypt(std::uint32_t page, std::span<std::uint8_t> bytes) override {
    return Apply(page_key_ ^ page, bytes);
  }

  // RC4 is its own inverse; the verifier and its hash are one stream.
  Status Apply(std::uint32_t block, std::span<std::uint8_t> bytes) {
    Secret key;
    const auto b = BlockBytes(block);
    AZL_RETURN_IF_ERROR(sha1_.Hash({base_.view(), b}, key));
    // A 40-bit key is used as 128 bits with the rest zero.
    key = key.Fixed(key_bytes_, 0).Fixed(key_bytes_ == 5 ? 16 : key_bytes_, 0);
    Rc4Apply(key.view(), bytes);
    return Status::Ok();
  }

 private:
  Secret base_;
  std::size_t key_bytes_;
  std::uint32_t page_key_;
  Hasher sha1_;
};

// AES under CryptoAPI: a key per page from the spun hash, AES-ECB.
class CryptoApiAesCipher final : public PageCipher {
 public:
  CryptoApiAesCipher(Secret spun, std::size_t key_bytes, std::uint32_t page_key, Hasher sha1)
      : spun_(std::move(spun)), key_bytes_(key_bytes), page_key_(page_key),
        sha1_(std::move(sha1)) {}

  Status Decrypt(std::uint32_t page, std::span<std::uint8_t> bytes) override {
    return Run(page_key_ ^ page, Direction::kDecrypt, bytes);
  }
  Status Encrypt(std::uint32_t page, std::span<std::uint8_t> bytes) override {
    return Run(page_key_ ^ page, Direction::kEncrypt, bytes);
  }

  Status Run(std::uint32_t block, Direction direction, std::span<std::uint8_t> bytes) {
    Secret key;
    AZL_RETURN_IF_ERROR(Key(block, key));
    return crypto::Aes(AesMode::kEcb, direction, key.view(), {}, bytes);
  }

  // The CryptoAPI key derivation: SHA-1 of the hash XOR-ed into 64 bytes of
  // 0x36, then of 0x5C, the two digests joined and cut to the key size.
  Status Key(std::uint32_t block, Secret& key) {
    Secret final_hash;
    const auto b = BlockBytes(block);
    AZL_RETURN_IF_ERROR(sha1_.Hash({spun_.view(), b}, final_hash));
    Secret x(64), joined(40), part;
    for (std::uint8_t fill : {std::uint8_t{0x36}, std::uint8_t{0x5C}}) {
      for (std::size_t i = 0; i < 64; ++i) {
        x.data()[i] = static_cast<std::uint8_t>(fill ^ (i < final_hash.size() ? final_hash.data()[i] : 0));
      }
      AZL_RETURN_IF_ERROR(sha1_.Hash({x.view()}, part));
      std::copy_n(part.data(), 20, joined.data() + (fill == 0x36 ? 0 : 20));
    }
    key = joined.Fixed(key_bytes_, 0);
    return Status::Ok();
  }

 private:
  Secret spun_;
  std::size_t key_bytes_;
  std::uint32_t page_key_;
  Hasher sha1_;
};

}  // namespace

Result<std::unique_ptr<PageCipher>> OpenCryptoApi(ByteReader& r, const std::string& version,
                                                  std::uint32_t page_key,
                                                  const std::optional<Secret>& password) {
  auto info = ParseCryptoApi(r, version);
  if (!info.ok()) return info.status();
  if (!password) return WrongPassword();
  auto sha1 = Hasher::Create(HashAlgorithm::kSha1);
  auto cipher_sha1 = Hasher::Create(HashAlgorithm::kSha1);
  if (!sha1.ok()) return sha1.status();
  if (!cipher_sha1.ok()) return cipher_sha1.status();
  // The verifier: 16 random bytes and their SHA-1, encrypted with the key
  // of block 0.
  Secret verifier(16 + info->encrypted_verifier_hash.size());
  std::copy(info->encrypted_verifier.begin(), info->encrypted_verifier.end(), verifier.data());
  std::copy(info->encrypted_verifier_hash.begin(), info->encrypted_verifier_hash.end(),
            verifier.data() + 16);
  Secret expected;
  if (!info->aes) {
    Secret base;
    AZL_RETURN_IF_ERROR(sha1->Hash({info->salt, password->view()}, base));
    auto cipher = std::make_unique<CryptoApiRc4Cipher>(std::move(base), info->key_bytes, page_key,
                                                       std::move(*cipher_sha1));
    AZL_RETURN_IF_ERROR(cipher->Apply(0, verifier.span()));
    AZL_RETURN_IF_ERROR(sha1->Hash({verifier.view().first(16)}, expected));
    if (!SameHash(expected.view(), verifier.view().subspan(16), 20)) return WrongPassword();
    return std::unique_ptr<PageCipher>(std::move(cipher));
  }
  Secret spun;
  AZL_RETURN_IF_ERROR(sha1->Spun(info->salt, password->view(),
                                 info->aes_flag ? kStandardSpinCount : 0, spun));
  auto cipher = std::make_unique<CryptoApiAesCipher>(std::move(spun), info->key_bytes, page_key,
                                                     std::move(*cipher_sha1));
  AZL_RETURN_IF_ERROR(cipher->Run(0, Direction::kDecrypt, verifier.span()));
  AZL_RETURN_IF_ERROR(sha1->Hash({verifier.view().first(16)}, expected));
  if (!SameHash(expected.view(), verifier.view().subspan(16), 20)) return WrongPassword();
  return std::unique_ptr<PageCipher>(std::move(cipher));
}

}  // namespace azl::jet::office
