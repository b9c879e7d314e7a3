// Row and column pairs: lookups after adding in the walk's order and out of
// it, each pair kept once.
#include "dbengine/write/row_columns.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace azl::jet {
namespace {

TEST(RowColumnsTest, FindsWhatWasAddedInAnyOrder) {
  for (bool in_order : {true, false}) {
    SCOPED_TRACE(in_order);
    RowColumns set;
    if (in_order) {
      set.Add(0x0102, 1);
      set.Add(0x0102, 3);
      set.Add(0x0205, 2);
    } else {
      set.Add(0x0205, 2);
      set.Add(0x0102, 3);
      set.Add(0x0102, 1);
      set.Add(0x0102, 3);  // again
    }
    EXPECT_TRUE(set.Has(0x0102, 1));
    EXPECT_TRUE(set.Has(0x0102, 3));
    EXPECT_FALSE(set.Has(0x0102, 2));
    EXPECT_TRUE(set.Has(0x0205, 2));
    EXPECT_FALSE(set.Has(0x0103, 1));
    EXPECT_EQ(set.Row(0x0102).size(), 2u);
    EXPECT_TRUE(RowColumns::HasColumn(set.Row(0x0102), 3));
    EXPECT_TRUE(set.Row(0x0300).empty());
    EXPECT_TRUE(set.HasRow(0x0205));
    EXPECT_FALSE(set.HasRow(0x0206));
    EXPECT_EQ(set.CountRows({1, 2}), 2u);
    EXPECT_EQ(set.CountRows({3}), 1u);
    EXPECT_EQ(set.CountRows({4}), 0u);
  }
}

// Every slot of the pages named and past them answers with exactly the
// pairs added for it: rows at the edges of the index's 64-row words, page
// 0, pages with no pair between others, and a lookup before an Add (which
// must not leave the index built before it in use).
TEST(RowColumnsTest, EverySlotAnswersWithItsOwnPairs) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> pairs;
  };
  const Case cases[] = {
      {"one row", {{0x0307, 2}}},
      {"word edges", {{0x0100, 1}, {0x013F, 1}, {0x0140, 1}, {0x017F, 2}, {0x0180, 1}, {0x01FF, 3}}},
      {"page 0 and gaps", {{0x0000, 1}, {0x0001, 4}, {0x0001, 5}, {0x0402, 1}, {0x04FF, 1}}},
      {"every row of a page", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::uint32_t, std::uint16_t>> pairs = c.pairs;
    if (pairs.empty()) {
      for (std::uint32_t row = 0; row < 256; ++row) pairs.push_back({0x0200 | row, 1 + row % 3});
    }
    std::map<std::uint32_t, std::set<std::uint16_t>> expected;
    RowColumns set;
    // Half added, looked up, then the rest added in reverse: the lookups
    // after must see the later pairs.
    const std::size_t half = pairs.size() / 2;
    for (std::size_t i = 0; i < half; ++i) set.Add(pairs[i].first, pairs[i].second);
    EXPECT_EQ(set.HasRow(pairs[0].first), half > 0);
    for (std::size_t i = pairs.size(); i-- > half;) set.Add(pairs[i].first, pairs[i].second);
    for (const auto& [slot, column] : pairs) expected[slot].insert(column);

    for (std::uint32_t slot = 0; slot < 0x0600; ++slot) {
      const auto row = set.Row(slot);
      std::set<std::uint16_t> got;
      for (std::uint64_t key : row) {
        EXPECT_EQ(key >> 16, slot);
        got.insert(static_cast<std::uint16_t>(key & 0xFFFF));
      }
      const auto want = expected.count(slot) != 0 ? expected[slot] : std::set<std::uint16_t>{};
      ASSERT_EQ(got, want) << "slot " << slot;
      EXPECT_EQ(row.size(), want.size());
      EXPECT_EQ(set.HasRow(slot), !want.empty());
    }
    EXPECT_FALSE(set.HasRow(0xFFFFFF00));
    EXPECT_EQ(set.CountRows({1, 2, 3, 4, 5}), expected.size());
  }
}

TEST(RowColumnsTest, AnEmptySetHasNoRows) {
  const RowColumns set;
  EXPECT_TRUE(set.Row(0).empty());
  EXPECT_FALSE(set.Has(0x0100, 1));
  EXPECT_EQ(set.CountRows({1}), 0u);
}

}  // namespace
}  // namespace azl::jet
