// The agile scheme of Office encryption (version 4.4, Access 2010 and
// later): an XML descriptor, the intermediate key decrypted with the
// password's spun hash, AES-CBC per page (office_crypto.h).
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbengine/format/base64.h"
#include "dbengine/format/office_schemes.h"

namespace azl::jet::office {
namespace {

using crypto::AesMode;
using crypto::Direction;
using crypto::kAesBlockSize;

// The largest spin count the agile descriptor may ask for.
constexpr std::uint64_t kMaxSpinCount = 10'000'000;

// The agile key encryptor's block keys, one per value it protects.
constexpr std::array<std::uint8_t, 8> kVerifierInputBlock{0xfe, 0xa7, 0xd2, 0x76,
                                                          0x3b, 0x4b, 0x9e, 0x79};
constexpr std::array<std::uint8_t, 8> kVerifierHashBlock{0xd7, 0xaa, 0x0f, 0x6d,
                                                         0x30, 0x61, 0x34, 0x4e};
constexpr std::array<std::uint8_t, 8> kKeyValueBlock{0x14, 0x6e, 0x0b, 0xe7,
                                                     0xab, 0xac, 0xd0, 0xd6};
// Only a keyEncryptor with exactly this uri is used. Any other keyEncryptor, such as a certificate
// one, is collected and named in the kNotSupported message.
constexpr std::string_view kPasswordEncryptorUri =
    "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

// The description: u32 reserved (0x40), then an XML descriptor of
// attribute-only elements:
//   <encryption><keyData .../><keyEncryptors><keyEncryptor uri="...">
//     <p:encryptedKey .../></keyEncryptor></keyEncryptors></encryption>

struct XmlTag {
  // The prefix is dropped, so "p:encryptedKey" is matched as "encryptedKey". Attribute keys keep
  // their prefix.
  std::string name;  // without its namespace prefix
  // True only for "</x>". A self-closing "<x/>" is reported as an opening tag with closing false.
  bool closing = false;
  // Attributes are kept in document order, duplicates included, and Find returns the first match.
  std::vector<std::pair<std::string, std::string>> attributes;

  const std::string* Find(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

// Only the four XML whitespace characters count. Any other byte ends a name.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// For example, "p:encryptedKey" becomes "encryptedKey" and "keyData" stays as it is. Only the
// first colon splits the name.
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
    // Declarations and comments are skipped whole. If their terminator never comes, the whole
    // descriptor fails rather than being read in part.
    if (rest.starts_with("<?") || rest.starts_with("<!--")) {
      const std::string_view end = rest.starts_with("<?") ? "?>" : "-->";
      const std::size_t e = xml.find(end, i);
      if (e == std::string_view::npos) return std::nullopt;
      i = e + end.size();
      continue;
    }
    XmlTag tag;
    ++i;
    // A slash right after '<' marks a closing tag. It is consumed so the name starts at the next
    // character.
    if (i < xml.size() && xml[i] == '/') {
      tag.closing = true;
      ++i;
    }
    std::size_t s = i;
    while (i < xml.size() && !IsSpace(xml[i]) && xml[i] != '/' && xml[i] != '>') ++i;
    // An empty name, as in "< a>" or "<>", makes the parse fail.
    if (i == s) return std::nullopt;
    tag.name = LocalName(xml.substr(s, i - s));
    for (;;) {
      while (i < xml.size() && IsSpace(xml[i])) ++i;
      // Input that ends inside a tag fails here. A descriptor cut short before its final '>' is
      // reported as bad XML this way.
      if (i >= xml.size()) return std::nullopt;
      if (xml[i] == '>') break;
      // A slash inside a tag (the self-closing form) is skipped, so the loop can go on to '>'.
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
      // Either quote kind is accepted. The value runs to the next quote of the same kind and is
      // kept raw, with no entity decoding.
      if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) return std::nullopt;
      const char quote = xml[i++];
      const std::size_t e = xml.find(quote, i);
      if (e == std::string_view::npos) return std::nullopt;
      tag.attributes.emplace_back(std::move(key), std::string(xml.substr(i, e - i)));
      i = e + 1;
    }
    // Steps past the '>' that ended the attribute loop.
    ++i;
    tags.push_back(std::move(tag));
  }
  return tags;
}

// The algorithm attributes keyData and the password key encryptor share.
struct AgileParams {
  // The decoded saltValue, never empty once ParseAgileParams succeeds.
  std::vector<std::uint8_t> salt;
  // 16, 24 or 32, from keyBits 128, 192 or 256.
  std::size_t key_bytes = 0;
  HashAlgorithm hash = HashAlgorithm::kSha1;
  // Taken from the hash algorithm's digest size. The hashSize attribute is only checked against
  // it.
  std::size_t hash_size = 0;
};

// Both spellings of SHA-1 are accepted. Any other name yields nullopt, which callers report as
// kNotSupported.
std::optional<HashAlgorithm> AgileHash(std::string_view name) {
  if (name == "SHA1" || name == "SHA-1") return HashAlgorithm::kSha1;
  if (name == "SHA256") return HashAlgorithm::kSha256;
  if (name == "SHA384") return HashAlgorithm::kSha384;
  if (name == "SHA512") return HashAlgorithm::kSha512;
  return std::nullopt;
}

// The whole value must be unsigned decimal digits: "100000" gives 100000. A missing value, "",
// "12a", "+5" or an overflowing value gives nullopt.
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
    // Offset 8 is where the XML begins, after the version and the reserved u32. BadInfo then
    // reports header offset 0x299 + 2 + 8 = 0x2A3.
    return BadInfo(8, "agile descriptor: " + tag.name + " " + what);
  };
  const std::string* cipher = tag.Find("cipherAlgorithm");
  const std::string* chaining = tag.Find("cipherChaining");
  const std::string* hash = tag.Find("hashAlgorithm");
  const std::string* salt = tag.Find("saltValue");
  if (cipher == nullptr || chaining == nullptr || hash == nullptr || salt == nullptr) {
    return bad("lacks an attribute");
  }
  // Cipher, chaining and hash are judged before any number, so an unread scheme is named as
  // unsupported rather than reported as damage.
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
  // A missing or non-numeric keyBits is also reported as unsupported, with "missing" or the raw
  // text in the message.
  if (!key_bits || (*key_bits != 128 && *key_bits != 192 && *key_bits != 256)) {
    return Unsupported("4.4 (agile) AES with keyBits " +
                       (tag.Find("keyBits") ? *tag.Find("keyBits") : std::string("missing")));
  }
  if (!block_size || *block_size != kAesBlockSize) return bad("blockSize");
  p.key_bytes = static_cast<std::size_t>(*key_bits / 8);
  p.hash_size = crypto::DigestSize(p.hash);
  // hashSize is optional. When present it must equal the digest size, for example 32 for SHA256.
  if (hash_size && *hash_size != p.hash_size) return bad("hashSize");
  auto salt_bytes = DecodeBase64(*salt);
  // saltSize is optional too. When present it must equal the decoded salt length.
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

  // Both directions share Run, so one page's key and IV are always the same for reading and
  // writing.
  Status Decrypt(std::uint32_t page, std::span<std::uint8_t> bytes) override {
    return Run(page, Direction::kDecrypt, bytes);
  }
  Status Encrypt(std::uint32_t page, std::span<std::uint8_t> bytes) override {
    return Run(page, Direction::kEncrypt, bytes);
  }

 private:
  // The key is fixed for the whole file. The IV comes from the keyData salt and the block for
  // header key XOR page number, so each page number gets its own IV.
  Status Run(std::uint32_t page, Direction direction, std::span<std::uint8_t> bytes) {
    Secret iv;
    const auto block = BlockBytes(page_key_ ^ page);
    AZL_RETURN_IF_ERROR(hasher_.Hash({data_.salt, block}, iv));
    // The digest is at least 20 bytes for every hash accepted here, so it is cut to the 16-byte
    // AES block.
    iv = iv.Fixed(kAesBlockSize, 0x36);
    return crypto::Aes(AesMode::kCbc, direction, key_.view(), iv.view(), bytes);
  }

  // The intermediate key decrypted from encryptedKeyValue, held until the cipher is destroyed.
  Secret key_;
  AgileParams data_;
  // The de-masked header key from page 0.
  std::uint32_t page_key_;
  Hasher hasher_;
};

}  // namespace

// The parse runs in a fixed order: the descriptor is checked and every value decoded before the
// password is looked at. A file with an unread scheme or damage therefore fails the same way with
// or without a password.
Result<std::unique_ptr<PageCipher>> OpenAgile(ByteReader& r, std::uint32_t page_key,
                                              const std::optional<Secret>& password) {
  const std::uint32_t reserved = r.U32();
  if (!r || reserved != 0x40) return BadInfo(4, "agile reserved value");
  // Everything after the reserved u32, up to the length given in front of the description, is
  // taken as the XML.
  const Bytes xml_bytes = r.Span(r.remaining());
  auto tags = XmlTags(std::string_view(reinterpret_cast<const char*>(xml_bytes.data()),
                                       xml_bytes.size()));
  if (!tags) return BadInfo(8, "agile descriptor XML");

  const XmlTag* key_data = nullptr;
  const XmlTag* encrypted_key = nullptr;
  std::vector<std::string> other_encryptors;
  bool in_password_encryptor = false;
  for (const XmlTag& tag : *tags) {
    // Only the first opening keyData is used.
    if (tag.name == "keyData" && !tag.closing && key_data == nullptr) key_data = &tag;
    if (tag.name == "keyEncryptor") {
      const std::string* uri = tag.Find("uri");
      // The flag is set by an opening password keyEncryptor and cleared by any closing
      // keyEncryptor tag. An encryptedKey is therefore taken only from inside the password
      // encryptor.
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
        // Entries are comma-separated. A uri ending in "/certificate" is labelled, for example
        // "certificate (…/certificate)".
        found += (found.empty() ? "" : ", ") +
                 (u.ends_with("/certificate") ? "certificate (" + u + ")" : u);
      }
      return Unsupported("4.4 (agile) without a password key encryptor; found: " + found);
    }
    // With no keyEncryptor at all, the descriptor is treated as damaged rather than unsupported.
    return BadInfo(8, "agile descriptor without a key encryptor");
  }
  if (key_data == nullptr) return BadInfo(8, "agile descriptor without keyData");

  auto data = ParseAgileParams(*key_data);
  if (!data.ok()) return data.status();
  auto enc = ParseAgileParams(*encrypted_key);
  if (!enc.ok()) return enc.status();
  const auto spins = Number(*encrypted_key, "spinCount");
  // A missing count, or one above ten million, is refused before any hashing is paid for.
  if (!spins || *spins > kMaxSpinCount) return BadInfo(8, "agile descriptor: spinCount");
  std::optional<std::vector<std::uint8_t>> values[3];
  const char* const kValueNames[3] = {"encryptedVerifierHashInput", "encryptedVerifierHashValue",
                                      "encryptedKeyValue"};
  const std::size_t kValueMinimum[3] = {enc->salt.size(), enc->hash_size, data->key_bytes};
  for (int k = 0; k < 3; ++k) {
    const std::string* v = encrypted_key->Find(kValueNames[k]);
    if (v != nullptr) values[k] = DecodeBase64(*v);
    // Values must be whole AES blocks, because they are decrypted in place with CBC and no padding
    // is removed.
    if (!values[k] || values[k]->size() % kAesBlockSize != 0 ||
        values[k]->size() < kValueMinimum[k]) {
      return BadInfo(8, std::string("agile descriptor: ") + kValueNames[k]);
    }
  }
  // Reached only after everything parses, so a missing password is asked for only when the file
  // could be read.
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
  // One IV serves all three values: the encryptor's salt, cut or padded with 0x36 to 16 bytes.
  const Secret iv = Secret(Bytes(enc->salt)).Fixed(kAesBlockSize, 0x36);
  Secret plain[3];
  const Bytes blocks[3] = {kVerifierInputBlock, kVerifierHashBlock, kKeyValueBlock};
  for (int k = 0; k < 3; ++k) {
    Secret key;
    AZL_RETURN_IF_ERROR(hasher->Hash({spun.view(), blocks[k]}, key));
    // For example, a SHA-1 digest (20 bytes) for a 256-bit key is padded with twelve 0x36 bytes up
    // to 32 bytes.
    key = key.Fixed(enc->key_bytes, 0x36);
    plain[k] = Secret(Bytes(*values[k]));
    AZL_RETURN_IF_ERROR(crypto::Aes(AesMode::kCbc, Direction::kDecrypt, key.view(), iv.view(),
                                    plain[k].span()));
  }
  Secret expected;
  // A right password makes the hash of the decrypted verifier input match the decrypted verifier
  // hash. A wrong password gives unrelated bytes, so the check fails here before any page is read.
  AZL_RETURN_IF_ERROR(hasher->Hash({plain[0].view().first(enc->salt.size())}, expected));
  if (!SameHash(expected.view(), plain[1].view(), enc->hash_size)) return WrongPassword();
  return std::unique_ptr<PageCipher>(std::make_unique<AgileCipher>(
      plain[2].Fixed(data->key_bytes, 0), std::move(*data), page_key, std::move(*page_hasher)));
}

}  // namespace azl::jet::office
