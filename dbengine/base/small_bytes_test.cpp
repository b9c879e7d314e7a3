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

// Two parts joined, each of every length its copy takes in different
// pieces (8, 4, 2 and 1 bytes), the whole inline or not, over what the
// value held before.
TEST_P(SmallBytesTest, JoinsTwoPartsOfEveryLength) {
  const std::vector<std::uint8_t> before = Counting(GetParam());
  for (std::size_t na = 0; na <= 17; ++na) {
    for (std::size_t nb : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{7},
                           std::size_t{15}, SmallBytes::kInline + 9}) {
      SCOPED_TRACE(testing::Message() << na << " + " << nb);
      std::vector<std::uint8_t> a(na);
      for (std::size_t i = 0; i < na; ++i) a[i] = static_cast<std::uint8_t>(0xA0 + i);
      std::vector<std::uint8_t> b(nb);
      for (std::size_t i = 0; i < nb; ++i) b[i] = static_cast<std::uint8_t>(0x10 + i);
      SmallBytes joined(before);
      joined.AssignJoined(a.data(), na, b.data(), nb);
      std::vector<std::uint8_t> expected = a;
      expected.insert(expected.end(), b.begin(), b.end());
      EXPECT_EQ(AsVector(joined), expected);
    }
  }
}

}  // namespace
}  // namespace azl::jet
