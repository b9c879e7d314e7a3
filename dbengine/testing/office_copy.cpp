#include "dbengine/testing/office_copy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>

#include "dbengine/base/coding.h"
#include "dbengine/format/db_header.h"
#include "dbengine/format/office_crypto.h"
#include "dbengine/format/rc4.h"

namespace azl::jet {
namespace {

// Page 0 of Jet 4 / ACE: the masked region and the fields in it we change.
constexpr std::size_t kMaskStart = 0x18;
constexpr std::size_t kMaskLength = 128;
constexpr std::array<std::uint8_t, 4> kMaskKey{0xC7, 0xDA, 0x39, 0x6B};
constexpr std::size_t kPageKeyOffset = 0x3E;
constexpr std::size_t kPasswordOffset = 0x42;
constexpr std::size_t kPasswordLength = 40;
constexpr std::size_t kCreationDateOffset = 0x72;

struct Opened {
  DbHeader header;
  std::unique_ptr<PageCipher> cipher;
};

Result<Opened> Open(Bytes file, const std::string& password) {
  auto header = ParseDbHeader(file.first(std::min(file.size(), kDbHeaderBytes)));
  if (!header.ok()) return header.status();
  if (!header->office_encrypted) {
    return Status::Error(Code::kInvalidArgument, "not an Office-encrypted file");
  }
  const std::size_t page_size = header->layout->page_size;
  if (file.size() < page_size || file.size() % page_size != 0) {
    return Corrupt(-1, -1, "file size");
  }
  auto cipher = OpenOfficeCipher(file.first(page_size), header->page_key, password);
  if (!cipher.ok()) return cipher.status();
  return Opened{*header, std::move(*cipher)};
}

// Runs fn over page 0's de-masked region, then masks it again.
template <typename Fn>
void InMaskedRegion(std::span<std::uint8_t> page0, Fn fn) {
  auto region = page0.subspan(kMaskStart, kMaskLength);
  Rc4Apply(kMaskKey, region);
  fn(page0);
  Rc4Apply(kMaskKey, region);
}

}  // namespace

Result<std::vector<std::uint8_t>> DecryptedCopy(Bytes encrypted, const std::string& password) {
  auto opened = Open(encrypted, password);
  if (!opened.ok()) return opened.status();
  std::vector<std::uint8_t> out(encrypted.begin(), encrypted.end());
  const std::size_t page_size = opened->header.layout->page_size;
  for (std::size_t p = 1; p < out.size() / page_size; ++p) {
    AZL_RETURN_IF_ERROR(opened->cipher->Decrypt(
        static_cast<std::uint32_t>(p), std::span<std::uint8_t>(out).subspan(p * page_size, page_size)));
  }
  InMaskedRegion(std::span<std::uint8_t>(out).first(page_size), [](std::span<std::uint8_t> h) {
    Store32(&h[kPageKeyOffset], 0);
    // An empty password reads as the creation date's mask itself.
    std::uint64_t bits = static_cast<std::uint64_t>(Load32(&h[kCreationDateOffset])) |
                         (static_cast<std::uint64_t>(Load32(&h[kCreationDateOffset + 4])) << 32);
    double date = 0;
    std::memcpy(&date, &bits, sizeof date);
    std::int32_t whole = 0;
    if (std::isfinite(date) && date > -2147483648.0 && date < 2147483648.0) {
      whole = static_cast<std::int32_t>(date);
    }
    std::array<std::uint8_t, 4> mask;
    Store32(mask.data(), static_cast<std::uint32_t>(whole));
    for (std::size_t k = 0; k < kPasswordLength; ++k) h[kPasswordOffset + k] = mask[k % 4];
  });
  return out;
}

Result<std::vector<std::uint8_t>> EncryptedCopy(Bytes plain, Bytes model,
                                                const std::string& password) {
  auto opened = Open(model, password);
  if (!opened.ok()) return opened.status();
  auto plain_header = ParseDbHeader(plain.first(std::min(plain.size(), kDbHeaderBytes)));
  if (!plain_header.ok()) return plain_header.status();
  const std::size_t page_size = opened->header.layout->page_size;
  if (plain_header->layout != opened->header.layout || plain_header->page_key != 0 ||
      plain.size() % page_size != 0) {
    return Status::Error(Code::kInvalidArgument, "not a plain ACE file");
  }
  std::vector<std::uint8_t> out(plain.begin(), plain.end());
  const std::uint32_t key = opened->header.page_key;
  InMaskedRegion(std::span<std::uint8_t>(out).first(page_size),
                 [key](std::span<std::uint8_t> h) { Store32(&h[kPageKeyOffset], key); });
  const std::size_t info_end =
      kOfficeEncryptionInfoOffset + 2 + Load16(&model[kOfficeEncryptionInfoOffset]);
  std::copy(model.begin() + kOfficeEncryptionInfoOffset, model.begin() + info_end,
            out.begin() + kOfficeEncryptionInfoOffset);
  for (std::size_t p = 1; p < out.size() / page_size; ++p) {
    AZL_RETURN_IF_ERROR(opened->cipher->Encrypt(
        static_cast<std::uint32_t>(p), std::span<std::uint8_t>(out).subspan(p * page_size, page_size)));
  }
  return out;
}

}  // namespace azl::jet
