#include "dbengine/write/row_column_list.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace azl::jet {
namespace {

// A row's list keeps its first columns inline and moves them all to an
// array of their own past that: in order, whatever the count, and copies
// and moves alike.
TEST(RowColumnListTest, KeepsEveryColumnInOrderPastItsInlineRoom) {
  std::vector<ColumnDef> defs(9);
  for (std::size_t n : {0u, 1u, 3u, 4u, 7u, 9u}) {
    SCOPED_TRACE(n);
    RowColumnList list;
    for (std::size_t i = 0; i < n; ++i) list.push_back(&defs[i]);
    RowColumnList copy;
    copy.push_back(&defs[8]);
    copy = list;
    RowColumnList moved_from = list;
    const RowColumnList moved = std::move(moved_from);
    EXPECT_TRUE(moved_from.empty());
    for (const RowColumnList* l : std::initializer_list<const RowColumnList*>{&list, &copy, &moved}) {
      ASSERT_EQ(l->size(), n);
      EXPECT_EQ(l->empty(), n == 0);
      std::size_t i = 0;
      for (const ColumnDef* c : *l) EXPECT_EQ(c, &defs[i++]);
      EXPECT_EQ(std::span<const ColumnDef* const>(*l).size(), n);
    }
  }
}

}  // namespace
}  // namespace azl::jet
