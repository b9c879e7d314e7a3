#include "dbengine/format/db_header.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "dbengine/base/coding.h"
#include "dbengine/format/rc4.h"

namespace azl::jet {
namespace {

using Vec = std::vector<std::uint8_t>;

// A page 0 with the given version, engine name and masked fields.
struct HeaderFields {
  std::uint8_t version = 0x01;
  std::string engine = std::string("Standard Jet DB\0", 16);
  std::uint16_t code_page = 1252;
  std::uint32_t key = 0;
  Vec password;      // stored bytes at 0x42, before the date mask
  double date = 0;   // Jet 4 only
};

Vec BuildHeader(const HeaderFields& fields) {
  Vec p(4096, 0);
  p[1] = 0x01;
  std::memcpy(&p[4], fields.engine.data(), fields.engine.size());
  p[0x14] = fields.version;
  Store16(&p[0x3C], fields.code_page);
  Store32(&p[0x3E], fields.key);
  const bool jet3 = fields.version == 0x00;
  std::uint64_t bits;
  std::memcpy(&bits, &fields.date, sizeof bits);
  if (!jet3) {
    Store32(&p[0x72], static_cast<std::uint32_t>(bits));
    Store32(&p[0x76], static_cast<std::uint32_t>(bits >> 32));
  }
  // The password mask: the date truncated to an integer, 4 bytes, repeated.
  std::array<std::uint8_t, 4> m{};
  Store32(m.data(), static_cast<std::uint32_t>(static_cast<std::int32_t>(fields.date)));
  // Unused password bytes are zero before masking.
  for (std::size_t k = 0; k < (jet3 ? 20u : 40u); ++k) {
    const std::uint8_t b = k < fields.password.size() ? fields.password[k] : 0;
    p[0x42 + k] = jet3 ? b : b ^ m[k % 4];
  }
  const std::array<std::uint8_t, 4> mask_key{0xC7, 0xDA, 0x39, 0x6B};
  Rc4Apply(mask_key, std::span<std::uint8_t>(p).subspan(0x18, jet3 ? 126 : 128));
  return p;
}

TEST(DbHeaderTest, VersionByteDecidesTheLayout) {
  struct Case {
    std::uint8_t version;
    bool supported;
    std::size_t page_size;
  } cases[] = {{0x00, true, 2048}, {0x01, true, 4096}, {0x02, true, 4096}, {0x03, true, 4096},
               {0x04, false, 0},   {0x05, true, 4096}, {0x06, true, 4096}, {0x07, false, 0},
               {0xFF, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    HeaderFields fields;
    fields.version = c.version;
    if (c.version >= 0x02) fields.engine = std::string("Standard ACE DB\0", 16);
    auto h = ParseDbHeader(BuildHeader(fields));
    ASSERT_EQ(h.ok(), c.supported) << h.status().message();
    if (!h.ok()) {
      EXPECT_EQ(h.status().code(), Code::kCorruption);
      continue;
    }
    EXPECT_EQ(h->layout->page_size, c.page_size);
    EXPECT_EQ(h->code_page, 1252);
    EXPECT_FALSE(h->has_password());
  }
}

TEST(DbHeaderTest, PasswordsAreUnmasked) {
  HeaderFields jet3;
  jet3.version = 0x00;
  jet3.password = Vec{'a', 'b', 'c'};
  auto h3 = ParseDbHeader(BuildHeader(jet3));
  ASSERT_TRUE(h3.ok());
  EXPECT_EQ(h3->password, (Vec{'a', 'b', 'c'}));

  HeaderFields jet4;
  jet4.date = 36526.75;  // 2000-01-01 18:00; the mask uses 36526
  jet4.password = Vec{'p', 0, 'w', 0};
  auto h4 = ParseDbHeader(BuildHeader(jet4));
  ASSERT_TRUE(h4.ok());
  EXPECT_DOUBLE_EQ(h4->creation_date, 36526.75);
  EXPECT_EQ(h4->password, (Vec{'p', 0, 'w', 0}));
}

TEST(DbHeaderTest, EncryptionKindsAreToldApart) {
  // An ACE file with a key is Office-encrypted: its pages are not Jet
  // RC4-encoded and its password field holds no password.
  HeaderFields ace;
  ace.version = 0x03;
  ace.engine = std::string("Standard ACE DB\0", 16);
  ace.key = 0x12345678;
  ace.password = Vec{0xE1, 0xE1, 0xE1, 0xE1};
  auto office = ParseDbHeader(BuildHeader(ace));
  ASSERT_TRUE(office.ok());
  EXPECT_TRUE(office->office_encrypted);
  EXPECT_EQ(office->page_key, 0x12345678u);
  EXPECT_FALSE(office->has_password());

  HeaderFields money;
  money.engine = std::string("MSISAM Database\0", 16);
  EXPECT_EQ(ParseDbHeader(BuildHeader(money)).status().code(), Code::kNotSupported);

  // Jet 4 RC4 page encoding is read, not refused.
  HeaderFields jet4;
  jet4.key = 0x12345678;
  auto h = ParseDbHeader(BuildHeader(jet4));
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->page_key, 0x12345678u);
  EXPECT_FALSE(h->office_encrypted);
}

TEST(DbHeaderTest, ShortOrForeignHeadersAreDamage) {
  Vec good = BuildHeader(HeaderFields{});
  EXPECT_EQ(ParseDbHeader(Bytes(good).first(kDbHeaderBytes - 1)).status().code(),
            Code::kCorruption);
  Vec foreign = good;
  foreign[0] = 0x01;
  EXPECT_EQ(ParseDbHeader(foreign).status().code(), Code::kCorruption);
  // A date that does not fit an integer must not break the password mask.
  HeaderFields odd;
  odd.date = 1e300;
  EXPECT_TRUE(ParseDbHeader(BuildHeader(odd)).ok());
}

TEST(DbHeaderTest, PageKeyIsTheHeaderKeyXorThePageNumber) {
  EXPECT_EQ(PageKey(0x12345678u, 3), 0x1234567Bu);
  EXPECT_EQ(PageKey(0x12345678u, 0x12345678u), 0u);
}

}  // namespace
}  // namespace azl::jet
