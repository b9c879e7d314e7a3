#include "dbengine/base/small_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace azl::jet {
namespace {

std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i);
  return v;
}

std::vector<std::uint8_t> AsVector(const SmallBytes& b) { return {b.begin(), b.end()}; }

// Sizes on both sides of the inline limit: copies, moves and inserts keep
// the bytes whether they live in the object or on the heap.
class SmallBytesTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SmallBytesTest, KeepsItsBytesThroughCopyMoveAndInsert) {
  const std::vector<std::uint8_t> bytes = Counting(GetParam());
  SmallBytes a(bytes);
  EXPECT_EQ(AsVector(a), bytes);

  SmallBytes copy = a;
  SmallBytes moved = std::move(copy);
  EXPECT_EQ(AsVector(moved), bytes);
  EXPECT_TRUE(copy.empty());
  copy = moved;  // a moved-from value takes a new one
  EXPECT_EQ(copy, a);

  SmallBytes assigned{0xEE};
  assigned = std::move(moved);
  EXPECT_EQ(assigned, a);

  a.insert(a.begin(), {0x7F, 0x55});
  std::vector<std::uint8_t> expected{0x7F, 0x55};
  expected.insert(expected.end(), bytes.begin(), bytes.end());
  EXPECT_EQ(AsVector(a), expected);
  EXPECT_NE(a, assigned);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallBytesTest,
                         ::testing::Values(0, 1, SmallBytes::kInline - 2, SmallBytes::kInline,
                                           SmallBytes::kInline + 1, 500));

}  // namespace
}  // namespace azl::jet
