// Row and column pairs: lookups after adding in the walk's order and out of
// it, each pair kept once.
#include "dbengine/write/row_columns.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace azl::jet
