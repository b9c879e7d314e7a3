#include "dbengine/format/office_crypto.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "dbengine/base/coding.h"
#include "dbengine/format/base64.h"
#include "dbengine/format/crypto.h"
#include "dbengine/format/rc4.h"
#include "dbengine/format/text.h"

namespace azl::jet {
namespace {

using crypto::AesMode;
using crypto::Direction;
using crypto::HashAlgorithm;
using crypto::kAesBlockSize;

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
// The largest spin count the agile descriptor may ask for.
constexpr std::uint64_t kMaxSpinCount = 10'000'000;

// The agile key encryptor's block keys, one per value it protects.
constexpr std::array<std::uint8_t, 8> kVerifierInputBlock{0xfe, 0xa7, 0xd2, 0x76,
                                                          0x3b, 0x4b, 0x9e, 0x79};
constexpr std::array<std::uint8_t, 8> kVerifierHashBlock{0xd7, 0xaa, 0x0f, 0x6d,
                                                         0x30, 0x61, 0x34, 0x4e};
constexpr std::array<std::uint8_t, 8> kKeyValueBlock{0x14, 0x6e, 0x0b, 0xe7,
                                                     0xab, 0xac, 0xd0, 0xd6};
constexpr std::string_view kPasswordEncryptorUri =
    "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

Status Unsupported(const std::string& what) {
  return Status::Error(Code::kNotSupported, "Office encryption " + what);
}

Status WrongPassword() {
  return Status::Error(Code::kPasswordRequired, "password missing or wrong");
}

Status BadInfo(std::size_t offset, const std::string& what) {
  return Corrupt(0, static_cast<std::int64_t>(kOfficeEncryptionInfoOffset + 2 + offset),
                 "Office encryption header (" + what + ")");
}

// Bytes derived from the password. They are overwritten before their memory
// is given back, and never grow in place (a grown vector would leave a copy
// behind).
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::size_t n) : bytes_(n) {}
  explicit Secret(Bytes b) : bytes_(b.begin(), b.end()) {}
  ~Secret() { Wipe(); }
  Secret(Secret&& other) noexcept : bytes_(std::move(other.bytes_)) {}
  Secret& operator=(Secret&& other) noexcept {
    Wipe();
    bytes_ = std::move(other.bytes_);
    return *this;
  }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  Bytes view() const { return Bytes(bytes_); }
  std::span<std::uint8_t> span() { return std::span<std::uint8_t>(bytes_); }

  // The first n bytes, padded with `pad` where there are fewer.
  Secret Fixed(std::size_t n, std::uint8_t pad) const {
    Secret out(n);
    std::fill(out.bytes_.begin(), out.bytes_.end(), pad);
    std::copy_n(bytes_.begin(), std::min(n, bytes_.size()), out.bytes_.begin());
    return out;
  }

 private:
  void Wipe() { crypto::Wipe(bytes_); }
  std::vector<std::uint8_t> bytes_;
};

std::array<std::uint8_t, 4> BlockBytes(std::uint32_t v) {
  std::array<std::uint8_t, 4> b;
  Store32(b.data(), v);
  return b;
}

// One scheme's digests, each into a Secret of the digest's size.
class Hasher {
 public:
  static Result<Hasher> Create(HashAlgorithm algorithm) {
    auto made = crypto::Hasher::Create(algorithm);
    if (!made.ok()) return made.status();
    return Hasher(std::move(*made));
  }

  std::size_t size() const { return hasher_->digest_size(); }

  // out = hash of the parts, one after the other. out may be one of them
  // (a spun key hashes its own digest), so it is replaced only after the
  // parts have been read.
  Status Hash(std::initializer_list<Bytes> parts, Secret& out) {
    if (out.size() == size()) return hasher_->Digest(parts, out.span());
    Secret fresh(size());
    AZL_RETURN_IF_ERROR(hasher_->Digest(parts, fresh.span()));
    out = std::move(fresh);
    return Status::Ok();
  }

  // hash(salt + password), then `spins` times hash(i as u32 + previous).
  Status Spun(Bytes salt, Bytes password, std::uint32_t spins, Secret& out) {
    AZL_RETURN_IF_ERROR(Hash({salt, password}, out));
    for (std::uint32_t i = 0; i < spins; ++i) {
      const auto counter = BlockBytes(i);
      AZL_RETURN_IF_ERROR(Hash({counter, out.view()}, out));
    }
    return Status::Ok();
  }

 private:
  explicit Hasher(std::unique_ptr<crypto::Hasher> hasher) : hasher_(std::move(hasher)) {}
  std::unique_ptr<crypto::Hasher> hasher_;
};

// ---------------------------------------------------------------------------
// CryptoAPI (versions 2.2, 3.2, 4.2): binary header and verifier.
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

// Compares the verifier's hash with the hash it should have, in time that
// does not depend on where they first differ.
bool SameHash(Bytes expected, Bytes got, std::size_t n) {
  if (expected.size() < n || got.size() < n) return false;
  volatile std::uint8_t difference = 0;
  for (std::size_t i = 0; i < n; ++i) difference = difference | (expected[i] ^ got[i]);
  return difference == 0;
}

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

// ---------------------------------------------------------------------------
// Agile (version 4.4): u32 reserved (0x40), then an XML descriptor of
// attribute-only elements:
//   <encryption><keyData .../><keyEncryptors><keyEncryptor uri="...">
//     <p:encryptedKey .../></keyEncryptor></keyEncryptors></encryption>

struct XmlTag {
  std::string name;  // without its namespace prefix
  bool closing = false;
  std::vector<std::pair<std::string, std::string>> attributes;

  const std::string* Find(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string LocalName(std::string_view name) {
  const std::size_t colon = name.find(':');
  return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

// The descriptor's tags in order. Enough for what Office writes here: no
// text content, and no entity in any value we use (base64, names, URIs).
std::optional<std::vector<XmlTag>> XmlTags(std::string_view xml) {
  std::vector<XmlTag> tags;
  std::size_t i = 0;
  while ((i = xml.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = xml.substr(i);
    if (rest.starts_with("<?") || rest.starts_with("<!--")) {
      const std::string_view end = rest.starts_with("<?") ? "?>" : "-->";
      const std::size_t e = xml.find(end, i);
      if (e == std::string_view::npos) return std::nullopt;
      i = e + end.size();
      continue;
    }
    XmlTag tag;
    ++i;
    if (i < xml.size() && xml[i] == '/') {
      tag.closing = true;
      ++i;
    }
    std::size_t s = i;
    while (i < xml.size() && !IsSpace(xml[i]) && xml[i] != '/' && xml[i] != '>') ++i;
    if (i == s) return std::nullopt;
    tag.name = LocalName(xml.substr(s, i - s));
    for (;;) {
      while (i < xml.size() && IsSpace(xml[i])) ++i;
      if (i >= xml.size()) return std::nullopt;
      if (xml[i] == '>') break;
      if (xml[i] == '/') {
        ++i;
        continue;
      }
      s = i;
      while (i < xml.size() && xml[i] != '=' && !IsSpace(xml[i]) && xml[i] != '>') ++i;
      std::string key(xml.substr(s, i - s));
      while (i < xml.size() && IsSpace(xml[i])) ++i;
      if (i >= xml.size() || xml[i] != '=') return std::nullopt;
      ++i;
      while (i < xml.size() && IsSpace(xml[i])) ++i;
      if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) return std::nullopt;
      const char quote = xml[i++];
      const std::size_t e = xml.find(quote, i);
      if (e == std::string_view::npos) return std::nullopt;
      tag.attributes.emplace_back(std::move(key), std::string(xml.substr(i, e - i)));
      i = e + 1;
    }
    ++i;
    tags.push_back(std::move(tag));
  }
  return tags;
}

// The algorithm attributes keyData and the password key encryptor share.
struct AgileParams {
  std::vector<std::uint8_t> salt;
  std::size_t key_bytes = 0;
  HashAlgorithm hash = HashAlgorithm::kSha1;
  std::size_t hash_size = 0;
};

std::optional<HashAlgorithm> AgileHash(std::string_view name) {
  if (name == "SHA1" || name == "SHA-1") return HashAlgorithm::kSha1;
  if (name == "SHA256") return HashAlgorithm::kSha256;
  if (name == "SHA384") return HashAlgorithm::kSha384;
  if (name == "SHA512") return HashAlgorithm::kSha512;
  return std::nullopt;
}

std::optional<std::uint64_t> Number(const XmlTag& tag, std::string_view key) {
  const std::string* v = tag.Find(key);
  std::uint64_t n = 0;
  if (v == nullptr) return std::nullopt;
  auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  if (ec != std::errc() || end != v->data() + v->size()) return std::nullopt;
  return n;
}

Result<AgileParams> ParseAgileParams(const XmlTag& tag) {
  const auto bad = [&](const std::string& what) {
    return BadInfo(8, "agile descriptor: " + tag.name + " " + what);
  };
  const std::string* cipher = tag.Find("cipherAlgorithm");
  const std::string* chaining = tag.Find("cipherChaining");
  const std::string* hash = tag.Find("hashAlgorithm");
  const std::string* salt = tag.Find("saltValue");
  if (cipher == nullptr || chaining == nullptr || hash == nullptr || salt == nullptr) {
    return bad("lacks an attribute");
  }
  if (*cipher != "AES") return Unsupported("4.4 (agile) with cipher " + *cipher);
  if (*chaining != "ChainingModeCBC") return Unsupported("4.4 (agile) with chaining " + *chaining);
  AgileParams p;
  const std::optional<HashAlgorithm> algorithm = AgileHash(*hash);
  if (!algorithm) return Unsupported("4.4 (agile) with hash " + *hash);
  p.hash = *algorithm;
  const auto key_bits = Number(tag, "keyBits");
  const auto block_size = Number(tag, "blockSize");
  const auto hash_size = Number(tag, "hashSize");
  const auto salt_size = Number(tag, "saltSize");
  if (!key_bits || (*key_bits != 128 && *key_bits != 192 && *key_bits != 256)) {
    return Unsupported("4.4 (agile) AES with keyBits " +
                       (tag.Find("keyBits") ? *tag.Find("keyBits") : std::string("missing")));
  }
  if (!block_size || *block_size != kAesBlockSize) return bad("blockSize");
  p.key_bytes = static_cast<std::size_t>(*key_bits / 8);
  p.hash_size = crypto::DigestSize(p.hash);
  if (hash_size && *hash_size != p.hash_size) return bad("hashSize");
  auto salt_bytes = DecodeBase64(*salt);
  if (!salt_bytes || salt_bytes->empty() || (salt_size && *salt_size != salt_bytes->size())) {
    return bad("saltValue");
  }
  p.salt = std::move(*salt_bytes);
  return p;
}

// AES-CBC, in place.
class AgileCipher final : public PageCipher {
 public:
  // hasher: of data's hash algorithm.
  AgileCipher(Secret key, AgileParams data, std::uint32_t page_key, Hasher hasher)
      : key_(std::move(key)), data_(std::move(data)), page_key_(page_key),
        hasher_(std::move(hasher)) {}

  Status Decrypt(std::uint32_t page, std::span<std::uint8_t> bytes) override {
    return Run(page, Direction::kDecrypt, bytes);
  }
  Status Encrypt(std::uint32_t page, std::span<std::uint8_t> bytes) override {
    return Run(page, Direction::kEncrypt, bytes);
  }

 private:
  Status Run(std::uint32_t page, Direction direction, std::span<std::uint8_t> bytes) {
    Secret iv;
    const auto block = BlockBytes(page_key_ ^ page);
    AZL_RETURN_IF_ERROR(hasher_.Hash({data_.salt, block}, iv));
    iv = iv.Fixed(kAesBlockSize, 0x36);
    return crypto::Aes(AesMode::kCbc, direction, key_.view(), iv.view(), bytes);
  }

  Secret key_;
  AgileParams data_;
  std::uint32_t page_key_;
  Hasher hasher_;
};

Result<std::unique_ptr<PageCipher>> OpenAgile(ByteReader& r, std::uint32_t page_key,
                                              const std::optional<Secret>& password) {
  const std::uint32_t reserved = r.U32();
  if (!r || reserved != 0x40) return BadInfo(4, "agile reserved value");
  const Bytes xml_bytes = r.Span(r.remaining());
  auto tags = XmlTags(std::string_view(reinterpret_cast<const char*>(xml_bytes.data()),
                                       xml_bytes.size()));
  if (!tags) return BadInfo(8, "agile descriptor XML");

  const XmlTag* key_data = nullptr;
  const XmlTag* encrypted_key = nullptr;
  std::vector<std::string> other_encryptors;
  bool in_password_encryptor = false;
  for (const XmlTag& tag : *tags) {
    if (tag.name == "keyData" && !tag.closing && key_data == nullptr) key_data = &tag;
    if (tag.name == "keyEncryptor") {
      const std::string* uri = tag.Find("uri");
      in_password_encryptor = !tag.closing && uri != nullptr && *uri == kPasswordEncryptorUri;
      if (!tag.closing && !in_password_encryptor) {
        other_encryptors.push_back(uri ? *uri : std::string("(no uri)"));
      }
    }
    if (tag.name == "encryptedKey" && !tag.closing && in_password_encryptor &&
        encrypted_key == nullptr) {
      encrypted_key = &tag;
    }
  }
  if (encrypted_key == nullptr) {
    if (!other_encryptors.empty()) {
      std::string found;
      for (const std::string& u : other_encryptors) {
        found += (found.empty() ? "" : ", ") +
                 (u.ends_with("/certificate") ? "certificate (" + u + ")" : u);
      }
      return Unsupported("4.4 (agile) without a password key encryptor; found: " + found);
    }
    return BadInfo(8, "agile descriptor without a key encryptor");
  }
  if (key_data == nullptr) return BadInfo(8, "agile descriptor without keyData");

  auto data = ParseAgileParams(*key_data);
  if (!data.ok()) return data.status();
  auto enc = ParseAgileParams(*encrypted_key);
  if (!enc.ok()) return enc.status();
  const auto spins = Number(*encrypted_key, "spinCount");
  if (!spins || *spins > kMaxSpinCount) return BadInfo(8, "agile descriptor: spinCount");
  std::optional<std::vector<std::uint8_t>> values[3];
  const char* const kValueNames[3] = {"encryptedVerifierHashInput", "encryptedVerifierHashValue",
                                      "encryptedKeyValue"};
  const std::size_t kValueMinimum[3] = {enc->salt.size(), enc->hash_size, data->key_bytes};
  for (int k = 0; k < 3; ++k) {
    const std::string* v = encrypted_key->Find(kValueNames[k]);
    if (v != nullptr) values[k] = DecodeBase64(*v);
    if (!values[k] || values[k]->size() % kAesBlockSize != 0 ||
        values[k]->size() < kValueMinimum[k]) {
      return BadInfo(8, std::string("agile descriptor: ") + kValueNames[k]);
    }
  }
  if (!password) return WrongPassword();

  // The spun hash is the same for the three values; only the block key
  // that finishes each differs.
  auto hasher = Hasher::Create(enc->hash);
  if (!hasher.ok()) return hasher.status();
  auto page_hasher = Hasher::Create(data->hash);
  if (!page_hasher.ok()) return page_hasher.status();
  Secret spun;
  AZL_RETURN_IF_ERROR(hasher->Spun(enc->salt, password->view(),
                                   static_cast<std::uint32_t>(*spins), spun));
  const Secret iv = Secret(Bytes(enc->salt)).Fixed(kAesBlockSize, 0x36);
  Secret plain[3];
  const Bytes blocks[3] = {kVerifierInputBlock, kVerifierHashBlock, kKeyValueBlock};
  for (int k = 0; k < 3; ++k) {
    Secret key;
    AZL_RETURN_IF_ERROR(hasher->Hash({spun.view(), blocks[k]}, key));
    key = key.Fixed(enc->key_bytes, 0x36);
    plain[k] = Secret(Bytes(*values[k]));
    AZL_RETURN_IF_ERROR(crypto::Aes(AesMode::kCbc, Direction::kDecrypt, key.view(), iv.view(),
                                    plain[k].span()));
  }
  Secret expected;
  AZL_RETURN_IF_ERROR(hasher->Hash({plain[0].view().first(enc->salt.size())}, expected));
  if (!SameHash(expected.view(), plain[1].view(), enc->hash_size)) return WrongPassword();
  return std::unique_ptr<PageCipher>(std::make_unique<AgileCipher>(
      plain[2].Fixed(data->key_bytes, 0), std::move(*data), page_key, std::move(*page_hasher)));
}

}  // namespace

Result<std::unique_ptr<PageCipher>> OpenOfficeCipher(Bytes page0, std::uint32_t page_key,
                                                     const std::optional<std::string>& password) {
  ByteReader header(page0);
  header.Seek(kOfficeEncryptionInfoOffset);
  const std::uint16_t length = header.U16();
  const Bytes info_bytes = header.Span(length);
  if (!header || length < 4) return BadInfo(0, "length");
  ByteReader r(info_bytes);
  const std::uint16_t major = r.U16();
  const std::uint16_t minor = r.U16();
  const std::string version = std::to_string(major) + "." + std::to_string(minor);

  // The password as the schemes hash it: UTF-16LE.
  std::optional<Secret> secret;
  if (password) {
    std::vector<std::uint8_t> utf16 = TextCodec::Ucs2().Encode(*password);
    secret.emplace(Bytes(utf16));
    crypto::Wipe(utf16);
  }
  if (major == 4 && minor == 4) return OpenAgile(r, page_key, secret);
  if ((major == 2 || major == 3 || major == 4) && minor == 2) {
    return OpenCryptoApi(r, version, page_key, secret);
  }
  if ((major == 3 || major == 4) && minor == 3) {
    return Unsupported(version + " (extensible encryption)");
  }
  if (major == 1 && minor == 1) return Unsupported(version + " (binary RC4 encryption)");
  return Unsupported("version " + version);
}

}  // namespace azl::jet
