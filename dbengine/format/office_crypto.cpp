// Reading an Office-encrypted ACE file's encryption description and
// handing it to its scheme (office_schemes.h); office_crypto.h describes
// the schemes and their page keys.
#include "dbengine/format/office_crypto.h"

#include <cstdio>
#include <string>
#include <vector>

#include "dbengine/format/office_schemes.h"
#include "dbengine/format/text.h"

namespace azl::jet {

namespace office {

// At least four upper-case hex digits: 0x6602 gives "0x6602" and 0x12 gives "0x0012". The buffer
// fits the widest u32.
std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

// Every refusal carries the "Office encryption " prefix, for example "Office encryption version
// 9.2".
Status Unsupported(const std::string& what) {
  return Status::Error(Code::kNotSupported, "Office encryption " + what);
}

// A missing password and a wrong one produce the same code and text, and the password itself never
// appears in it.
Status WrongPassword() {
  return Status::Error(Code::kPasswordRequired, "password missing or wrong");
}

// The offset counts from the start of the EncryptionInfo. The 2 skips the length field in front of
// it.
Status BadInfo(std::size_t offset, const std::string& what) {
  return Corrupt(0, static_cast<std::int64_t>(kOfficeEncryptionInfoOffset + 2 + offset),
                 "Office encryption header (" + what + ")");
}

}  // namespace office

Result<std::unique_ptr<PageCipher>> OpenOfficeCipher(Bytes page0, std::uint32_t page_key,
                                                     const std::optional<std::string>& password) {
  ByteReader header(page0);
  header.Seek(kOfficeEncryptionInfoOffset);
  const std::uint16_t length = header.U16();
  // The reader's failure state is checked after the Span, so a length running past page 0 is
  // reported as a bad length. Fewer than 4 bytes cannot hold the version.
  const Bytes info_bytes = header.Span(length);
  if (!header || length < 4) return office::BadInfo(0, "length");
  ByteReader r(info_bytes);
  const std::uint16_t major = r.U16();
  const std::uint16_t minor = r.U16();
  const std::string version = std::to_string(major) + "." + std::to_string(minor);

  // The password as the schemes hash it: UTF-16LE.
  std::optional<office::Secret> secret;
  if (password) {
    // The UTF-8 password is re-encoded as UTF-16LE and copied into a Secret. The temporary vector
    // is then wiped.
    std::vector<std::uint8_t> utf16 = TextCodec::Ucs2().Encode(*password);
    secret.emplace(Bytes(utf16));
    crypto::Wipe(utf16);
  }
  if (major == 4 && minor == 4) return office::OpenAgile(r, page_key, secret);
  // 2.2, 3.2 and 4.2 all go to the CryptoAPI reader, which receives the version text for its
  // messages.
  if ((major == 2 || major == 3 || major == 4) && minor == 2) {
    return office::OpenCryptoApi(r, version, page_key, secret);
  }
  if ((major == 3 || major == 4) && minor == 3) {
    return office::Unsupported(version + " (extensible encryption)");
  }
  if (major == 1 && minor == 1) return office::Unsupported(version + " (binary RC4 encryption)");
  return office::Unsupported("version " + version);
}

}  // namespace azl::jet
