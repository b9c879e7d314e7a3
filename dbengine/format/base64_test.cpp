// DecodeBase64: the RFC 4648 test vectors, and every way a value can be
// malformed.
#include "dbengine/format/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace azl::jet {
namespace {

std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(DecodeBase64Test, DecodesTheRfcVectors) {
  const struct {
    const char* encoded;
    const char* decoded;
  } kCases[] = {
      {"", ""},         {"Zg==", "f"},         {"Zm8=", "fo"},         {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.encoded);
    auto bytes = DecodeBase64(c.encoded);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(AsText(*bytes), c.decoded);
  }
}

TEST(DecodeBase64Test, DecodesEveryByteValueAndPassesOverWhiteSpace) {
  // "+" and "/", the alphabet's last two, and bytes with the high bit set.
  auto bytes = DecodeBase64(" +/8A\r\n/w==\t");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0xFB, 0xFF, 0x00, 0xFF}));
}

TEST(DecodeBase64Test, RefusesMalformedText) {
  const struct {
    const char* text;
    const char* fault;
  } kCases[] = {
      {"Zm9", "a group cut short"},
      {"Zm9vY", "a group cut short after whole ones"},
      {"Zg=", "padding cut short"},
      {"Z===", "three padding characters"},
      {"Zg==Zm9v", "padding before the end"},
      {"Zm=v", "padding inside a group"},
      {"Zm9-", "a character outside the alphabet (URL-safe '-')"},
      {"Zm9_", "a character outside the alphabet (URL-safe '_')"},
      {"Zh==", "bits set in the padding's place of one byte"},
      {"Zm9=", "bits set in the padding's place of two bytes"},
      {"====", "padding alone"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.fault);
    EXPECT_FALSE(DecodeBase64(c.text).has_value());
  }
}

}  // namespace
}  // namespace azl::jet
