#include "dbengine/format/rc4.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace azl::jet {
namespace {

// The header mask's key stream begins with these bytes (independent readers
// agree on them): encoding zeros yields the key stream itself.
TEST(Rc4Test, HeaderMaskKeyStream) {
  const std::array<std::uint8_t, 4> key{0xC7, 0xDA, 0x39, 0x6B};
  std::vector<std::uint8_t> data(16, 0);
  Rc4Apply(key, data);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{0xB5, 0x6F, 0x03, 0x62, 0x61, 0x08, 0xC2, 0x55,
                                             0xEB, 0xA9, 0x67, 0x72, 0x43, 0x3F, 0x00, 0x9C}));
}

// Published RC4 test vector: key "Key", plaintext "Plaintext".
TEST(Rc4Test, KnownVectorAndRoundTrip) {
  const std::array<std::uint8_t, 3> key{'K', 'e', 'y'};
  std::vector<std::uint8_t> data{'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
  Rc4Apply(key, data);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A,
                                             0xD3}));
  Rc4Apply(key, data);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'}));
}

}  // namespace
}  // namespace azl::jet
