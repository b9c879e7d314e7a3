#include "dbengine/format/row.h"

#include <gtest/gtest.h>

#include <string>

namespace azl::jet {
namespace {

using ByteVec = std::vector<std::uint8_t>;

ColumnDef Fixed(std::uint16_t number, std::uint8_t type, std::uint16_t offset) {
  ColumnDef c;
  c.number = number;
  c.type = type;
  c.flags = kColFlagFixed;
  c.fixed_offset = offset;
  return c;
}

ColumnDef Variable(std::uint16_t number, std::uint8_t type, std::uint16_t var_index) {
  ColumnDef c;
  c.number = number;
  c.type = type;
  c.var_index = var_index;
  return c;
}

std::optional<ByteRange> ValueOf(const RowView& row, const ColumnDef& c) {
  auto v = row.Value(c);
  EXPECT_TRUE(v.ok()) << v.status().message();
  return v.ok() ? *v : std::nullopt;
}

// The catalog row of table "Table1" in jet4-4-tables-azl-mixed.mdb (page 14,
// row 17), byte for byte.
const ByteVec kCatalogRow = {
    0x11, 0x00,                                                  // 17 columns
    0x18, 0x00, 0x00, 0x00,                                      // Id
    0x01, 0x00, 0x00, 0x0f,                                      // ParentId
    0x01, 0x00,                                                  // Type
    0x48, 0xe6, 0x6a, 0xd1, 0xf7, 0x9e, 0xe2, 0x40,              // DateCreate
    0xff, 0x1a, 0x72, 0x40, 0x4d, 0x01, 0xe3, 0x40,              // DateUpdate
    0x00, 0x00, 0x00, 0x00,                                      // Flags
    0x54, 0x00, 0x61, 0x00, 0x62, 0x00, 0x6c, 0x00, 0x65, 0x00, 0x31, 0x00,  // Name
    0xe5, 0xa3,                                                  // Owner
    0x92, 0x08, 0x00, 0x40, 0x00, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // LvProp
    0x3a, 0x00,                                                  // end of data
    0x3a, 0x00, 0x3a, 0x00, 0x2e, 0x00, 0x2e, 0x00, 0x2e, 0x00, 0x2e, 0x00,
    0x2e, 0x00, 0x2e, 0x00, 0x2e, 0x00, 0x2c, 0x00, 0x20, 0x00,  // offsets 10..0
    0x0b, 0x00,                                                  // 11 variable slots
    0xff, 0x40, 0x00,                                            // null mask
};

TEST(RowTest, Jet4CatalogRowSplitsIntoItsColumns) {
  auto row = RowView::Parse(kCatalogRow, kJet4Layout, true);
  ASSERT_TRUE(row.ok()) << row.status().message();
  EXPECT_EQ(row->column_count(), 17u);
  EXPECT_EQ(row->variable_count(), 11u);

  struct Case {
    const char* name;
    ColumnDef column;
    std::optional<ByteRange> expected;
  } cases[] = {
      {"Id", Fixed(0, 0x04, 0), ByteRange{2, 4}},
      {"ParentId", Fixed(1, 0x04, 4), ByteRange{6, 4}},
      {"Type", Fixed(3, 0x03, 8), ByteRange{10, 2}},
      {"Flags", Fixed(7, 0x04, 26), ByteRange{28, 4}},
      {"Name", Variable(2, kColText, 0), ByteRange{32, 12}},
      {"Owner", Variable(6, 0x09, 1), ByteRange{44, 2}},
      {"Database (NULL)", Variable(8, kColMemo, 2), std::nullopt},
      {"LvProp", Variable(14, 0x0B, 8), ByteRange{46, 12}},
      {"column beyond the row's count", Variable(20, kColText, 3), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = ValueOf(*row, c.column);
    ASSERT_EQ(v.has_value(), c.expected.has_value());
    if (v) {
      EXPECT_EQ(v->offset, c.expected->offset);
      EXPECT_EQ(v->length, c.expected->length);
    }
  }
}

// A Jet 3 row of 311 bytes: C = 3, a 4-byte fixed column, then 200 and 100
// bytes of variable data (offsets 5, 205, end 305). Offsets are single bytes,
// so the jump table's one entry says: from offset-table index 2 on, add 256.
ByteVec Jet3LongRow() {
  ByteVec row(311, 0x61);
  row[0] = 3;
  row[305] = 305 - 256;  // end of data, high part from the jump table
  row[306] = 205;        // slot 1
  row[307] = 5;          // slot 0
  row[308] = 2;          // jump entry 0
  row[309] = 2;          // V
  row[310] = 0b111;      // null mask
  return row;
}

TEST(RowTest, Jet3JumpTableAddsTheHighByte) {
  const ByteVec bytes = Jet3LongRow();  // a RowView does not own its bytes
  auto row = RowView::Parse(bytes, kJet3Layout, true);
  ASSERT_TRUE(row.ok()) << row.status().message();
  EXPECT_EQ(row->var_offsets(), (std::vector<std::size_t>{5, 205, 305}));
  auto second = ValueOf(*row, Variable(2, kColText, 1));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->offset, 205u);
  EXPECT_EQ(second->length, 100u);
}

// A 289-byte Jet 3 row whose variable data ends below offset 256: its one
// jump entry is a filler (0xFF) and must not shift any offset.
TEST(RowTest, Jet3FillerJumpEntryShiftsNothing) {
  ByteVec row(289, 0x00);
  row[0] = 2;
  row[284] = 205;   // end of data
  row[285] = 5;     // slot 0
  row[286] = 0xFF;  // jump entry 0: filler
  row[287] = 1;     // V
  row[288] = 0b11;  // null mask
  auto parsed = RowView::Parse(row, kJet3Layout, true);
  ASSERT_TRUE(parsed.ok()) << parsed.status().message();
  EXPECT_EQ(parsed->var_offsets(), (std::vector<std::size_t>{5, 205}));
}

// The encoder writes the two hand-made Jet 3 rows above byte for byte.
TEST(RowEncodeTest, Jet3RowsMatchTheirKnownBytes) {
  const ByteVec long_row = Jet3LongRow();
  RowParts parts;
  parts.head = Bytes(long_row).first(5);
  parts.values = {Bytes(long_row).subspan(5, 200), Bytes(long_row).subspan(205, 100)};
  parts.null_mask = Bytes(long_row).last(1);
  auto encoded = EncodeRow(kJet3Layout, parts, 0);
  ASSERT_TRUE(encoded.ok()) << encoded.status().message();
  EXPECT_EQ(*encoded, long_row);

  // Padded past 256 while the data ends below it: the one entry is a filler.
  ByteVec filler_row(289, 0x00);
  filler_row[0] = 2;
  filler_row[284] = 205;
  filler_row[285] = 5;
  filler_row[286] = 0xFF;
  filler_row[287] = 1;
  filler_row[288] = 0b11;
  parts.head = Bytes(filler_row).first(5);
  parts.values = {Bytes(filler_row).subspan(5, 200)};
  parts.null_mask = Bytes(filler_row).last(1);
  encoded = EncodeRow(kJet3Layout, parts, 289);
  ASSERT_TRUE(encoded.ok()) << encoded.status().message();
  EXPECT_EQ(*encoded, filler_row);
}

// Rows around and across 256-byte boundaries read back with every value in
// place; a Jet 3 row gets (length - 1) / 256 jump entries.
TEST(RowEncodeTest, RowsOfEveryLengthReadBack) {
  const ByteVec mask = {0x0F};
  for (const FormatLayout* layout : {&kJet3Layout, &kJet4Layout}) {
    // C = 4, then a 2-byte fixed value.
    const ByteVec head = layout->row_count_size == 1 ? ByteVec{4, 0xAA, 0xBB}
                                                     : ByteVec{4, 0, 0xAA, 0xBB};
    const std::size_t h = head.size();
    for (std::size_t big : {0u, 100u, 240u, 245u, 246u, 247u, 250u, 251u, 400u, 500u, 502u,
                            503u, 760u, 1500u}) {
      for (std::size_t pad : {0u, 40u}) {
        SCOPED_TRACE(std::to_string(layout->page_size) + " value " + std::to_string(big) +
                     " padding " + std::to_string(pad));
        ByteVec a(big, 0x11), b(3, 0x22);
        RowParts parts{Bytes(head).subspan(0), {Bytes(a), Bytes(), Bytes(b)}, Bytes(mask)};
        auto natural = EncodeRow(*layout, parts, 0);
        ASSERT_TRUE(natural.ok()) << natural.status().message();
        auto encoded = EncodeRow(*layout, parts, natural->size() + pad);
        ASSERT_TRUE(encoded.ok()) << encoded.status().message();
        ASSERT_EQ(encoded->size(), natural->size() + pad);
        if (layout->row_jump_table && pad == 0) {
          // Head, the values, 4 offsets, V, mask, and the jump entries.
          const std::size_t base = h + big + 3 + 4 + 1 + 1;
          EXPECT_EQ(encoded->size(), base + (encoded->size() - 1) / 256);
        }
        auto view = RowView::Parse(*encoded, *layout, true);
        ASSERT_TRUE(view.ok()) << view.status().message();
        EXPECT_EQ(view->var_offsets(), (std::vector<std::size_t>{h, h + big, h + big, h + 3 + big}));
        EXPECT_EQ(view->column_count(), 4u);
        auto fixed = ValueOf(*view, Fixed(0, /*integer*/ 0x03, 0));
        ASSERT_TRUE(fixed);
        EXPECT_EQ((*encoded)[fixed->offset], 0xAA);
        auto last = ValueOf(*view, Variable(3, kColText, 2));
        ASSERT_TRUE(last);
        EXPECT_EQ((*encoded)[last->offset], 0x22);
      }
    }
  }
}

// Nulling several columns in one pass gives the bytes of clearing their
// bits and rebuilding the row once per dropped column: rows of both
// formats, short and across 256-byte boundaries (Jet 3's jump tables),
// with padding before the offsets, dropping one value or several.
TEST(RowEncodeTest, NullsInOnePassMatchOneRebuildPerColumn) {
  const ByteVec mask = {0x1F};
  const ColumnDef text1 = Variable(1, kColText, 0);
  const ColumnDef memo2 = Variable(2, kColMemo, 1);
  const ColumnDef text3 = Variable(3, kColText, 2);
  const ColumnDef memo4 = Variable(4, kColMemo, 3);
  struct Case {
    const char* name;
    std::vector<const ColumnDef*> nulled;
    std::vector<const ColumnDef*> dropped;
  };
  const Case cases[] = {
      {"one memo", {&memo2}, {&memo2}},
      {"the last memo with a text", {&text3, &memo4}, {&memo4}},
      {"both memos and a text", {&text1, &memo2, &memo4}, {&memo2, &memo4}},
  };
  for (const FormatLayout* layout : {&kJet3Layout, &kJet4Layout}) {
    const ByteVec head = layout->row_count_size == 1 ? ByteVec{5, 0xAA} : ByteVec{5, 0, 0xAA};
    for (std::size_t big : {0u, 230u, 250u, 600u}) {
      for (std::size_t pad : {0u, 30u}) {
        const ByteVec t1(big, 0x11), m2(12, 0x22), t3(2, 0x33), m4(12, 0x44);
        RowParts parts{Bytes(head), {Bytes(t1), Bytes(m2), Bytes(t3), Bytes(m4)}, Bytes(mask)};
        auto natural = EncodeRow(*layout, parts, 0);
        ASSERT_TRUE(natural.ok());
        auto row = EncodeRow(*layout, parts, natural->size() + pad);
        ASSERT_TRUE(row.ok());
        auto view = RowView::Parse(*row, *layout, true);
        ASSERT_TRUE(view.ok());
        for (const Case& c : cases) {
          SCOPED_TRACE(std::string(c.name) + ", page size " + std::to_string(layout->page_size) +
                       ", value " + std::to_string(big) + ", padding " + std::to_string(pad));
          ByteVec expected = *row;
          for (const ColumnDef* n : c.nulled) {
            expected[expected.size() - 1] &= static_cast<std::uint8_t>(~(1u << n->number));
          }
          for (const ColumnDef* d : c.dropped) {
            auto next = RebuildRow(expected, *layout, *d, std::nullopt, 0);
            ASSERT_TRUE(next.ok()) << next.status().message();
            expected = *next;
          }
          ByteVec out = {0x99};  // appended after what is there
          ASSERT_TRUE(AppendRowWithNulls(*view, *layout, c.nulled, c.dropped, out).ok());
          EXPECT_EQ(ByteVec(out.begin() + 1, out.end()), expected);
        }
      }
    }
  }
}

TEST(RowTest, DamagedRowsAreRejected) {
  struct Case {
    const char* name;
    ByteVec row;
    const FormatLayout* layout;
  } cases[] = {
      {"empty", {}, &kJet4Layout},
      {"null mask longer than the row", {0xFF, 0x00}, &kJet4Layout},
      {"variable count larger than the row", {0x01, 0x00, 0xFF, 0x00, 0x01}, &kJet4Layout},
      {"offset past the offset table", {0x01, 0x00, 0x0A, 0x00, 0x04, 0x00, 0x01, 0x00, 0x01},
       &kJet4Layout},
      // Slot 1 would start before slot 0.
      {"offsets out of order", {0x01, 0xAA, 0xBB, 0xCC, 0x04, 0x02, 0x03, 0x02, 0x01},
       &kJet3Layout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto row = RowView::Parse(c.row, *c.layout, true);
    ASSERT_FALSE(row.ok());
    EXPECT_EQ(row.status().code(), Code::kCorruption);
  }
}

TEST(RowTest, FixedValueOutsideTheRowIsDamage) {
  const ByteVec row = {0x02, 0x00, 0x01, 0x02, 0x03};  // 2 columns, 2 fixed bytes, mask
  auto parsed = RowView::Parse(row, kJet4Layout, false);
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(parsed->Value(Fixed(0, 0x03, 0)).ok());   // 2 bytes: fits
  EXPECT_FALSE(parsed->Value(Fixed(1, 0x04, 0)).ok());  // 4 bytes: would run into the mask
}

}  // namespace
}  // namespace azl::jet
