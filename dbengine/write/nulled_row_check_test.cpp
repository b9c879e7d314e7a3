// The read-back of nulled rows: the edits that make Null read as meant,
// and edits that change anything more are caught, by whichever way the
// check reaches its answer.
#include "dbengine/write/nulled_row_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/format/column_type.h"
#include "dbengine/format/row.h"
#include "dbengine/testing/nulling_test_util.h"

namespace azl::jet {
namespace {

using ByteVec = std::vector<std::uint8_t>;

using testing::HandBuiltColumn;

TEST(NulledRowCheckTest, OnlyTheChangedColumnsMayChangeAndTheyMustReadNull) {
  for (const FormatLayout* layout : {&kJet3Layout, &kJet4Layout}) {
    SCOPED_TRACE(layout->page_size);
    TableDefinition table;
    // A Long, a text "" (its bytes the compressed-text marker), a memo ""
    // (an inline header of length 0) and a text "ab".
    table.columns = {HandBuiltColumn(0x04, 0, 0, true), HandBuiltColumn(kColText, 1, 0, false),
                     HandBuiltColumn(kColMemo, 2, 1, false),
                     HandBuiltColumn(kColText, 3, 2, false)};
    table.var_columns = 3;
    const ColumnDef* text = &table.columns[1];
    const ColumnDef* memo = &table.columns[2];
    const ColumnDef* other = &table.columns[3];
    const ByteVec head = layout->row_count_size == 1 ? ByteVec{4, 0x2A, 0, 0, 0}
                                                     : ByteVec{4, 0, 0x2A, 0, 0, 0};
    const ByteVec empty_text{0xFF, 0xFE};
    const ByteVec memo_header{0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
    const ByteVec ab{'a', 'b'};
    const auto row = [&](ByteVec mask, const ByteVec& m, const ByteVec& last) {
      auto r = EncodeRow(*layout, RowParts{head, {empty_text, m, last}, mask}, 0);
      EXPECT_TRUE(r.ok());
      return *r;
    };
    const ByteVec before = row({0x0F}, memo_header, ab);
    ByteVec head_changed = row({0x0D}, memo_header, ab);
    head_changed[layout->row_count_size] = 0x2B;

    struct Case {
      const char* name;
      ByteVec after;
      std::vector<const ColumnDef*> changed;
      bool meant;
    };
    const Case cases[] = {
        {"text bit cleared", row({0x0D}, memo_header, ab), {text}, true},
        {"text bit left set", before, {text}, false},
        {"another bit cleared too", row({0x05}, memo_header, ab), {text}, false},
        {"memo dropped, text cleared", row({0x09}, {}, ab), {text, memo}, true},
        {"memo dropped, its bit left set", row({0x0D}, {}, ab), {text, memo}, false},
        {"memo dropped, another value changed", row({0x09}, {}, {'a', 'c'}), {text, memo}, false},
        {"memo dropped, another value dropped", row({0x09}, {}, {}), {text, memo}, false},
        {"the fixed area changed", head_changed, {text}, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto agrees = ReadsAsNulled(before, c.after, table, *layout, c.changed);
      ASSERT_TRUE(agrees.ok()) << agrees.status().message();
      EXPECT_EQ(*agrees, c.meant);
    }
    const ByteVec cut(before.begin(), before.begin() + 2);
    EXPECT_FALSE(ReadsAsNulled(before, cut, table, *layout, {}).ok());
  }
}

// Definitions a damaged file may hold, under which the shortcuts would
// answer wrongly: each is left to the full comparison. A memo and a text
// given one variable slot, the memo dropped: the text, not changed, lost
// its bytes. A Long placed past the row's end, a text's bit cleared: the
// row does not read at all.
TEST(NulledRowCheckTest, DamagedDefinitionsAreLeftToTheFullComparison) {
  const FormatLayout& layout = kJet4Layout;
  const ByteVec memo_header{0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
  {
    TableDefinition table;
    table.columns = {HandBuiltColumn(kColMemo, 0, 0, false),
                     HandBuiltColumn(kColText, 1, 0, false)};
    table.var_columns = 1;
    auto before = EncodeRow(layout, RowParts{ByteVec{2, 0}, {memo_header}, ByteVec{0x03}}, 0);
    auto after = EncodeRow(layout, RowParts{ByteVec{2, 0}, {Bytes()}, ByteVec{0x02}}, 0);
    ASSERT_TRUE(before.ok() && after.ok());
    const std::vector<const ColumnDef*> changed{&table.columns[0]};
    auto agrees = ReadsAsNulled(*before, *after, table, layout, changed);
    ASSERT_TRUE(agrees.ok()) << agrees.status().message();
    EXPECT_FALSE(*agrees);
  }
  {
    TableDefinition table;
    table.columns = {HandBuiltColumn(0x04, 0, 0, true), HandBuiltColumn(kColText, 1, 0, false)};
    table.columns[0].fixed_offset = 40;
    table.var_columns = 1;
    const ByteVec head{2, 0, 1, 2, 3, 4};
    auto before = EncodeRow(layout, RowParts{head, {Bytes()}, ByteVec{0x03}}, 0);
    auto after = EncodeRow(layout, RowParts{head, {Bytes()}, ByteVec{0x01}}, 0);
    ASSERT_TRUE(before.ok() && after.ok());
    const std::vector<const ColumnDef*> changed{&table.columns[1]};
    EXPECT_EQ(ReadsAsNulled(*before, *after, table, layout, changed).status().code(),
              Code::kCorruption);
  }
}

}  // namespace
}  // namespace azl::jet
