/*
 * Tests ReadLongValue over pages built by the test database. It covers an inline value and its
 * piece offset, and a two-row chain whose pieces map blob ranges back to page positions. It also
 * feeds in damaged headers and rows, each of which must be refused as corruption, and finishes
 * with one sound single-row read from the same page.
 */
#include "dbengine/format/long_value.h"

#include <gtest/gtest.h>

#include "dbengine/testing/test_pages.h"

namespace azl::jet {
namespace {

using testing::ByteVec;
using testing::DataPageImage;
using testing::RowPointerBytes;
using testing::TestDatabase;

// Builds a header with stamp 0. It packs the row pointer as the page number shifted up one byte
// with the row number in the low byte.
ByteVec Header(std::uint32_t length, std::uint8_t kind, std::uint32_t page, std::uint8_t row) {
  ByteVec h(12, 0);
  Store32(h.data(), length | (static_cast<std::uint32_t>(kind) << 24));
  Store32(h.data() + 4, (page << 8) | row);
  return h;
}

ByteVec Concat(ByteVec a, const ByteVec& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(LongValueTest, InlineValueFollowsItsHeader) {
  TestDatabase db(kJet4Layout);
  auto pf = db.Open();
  ASSERT_TRUE(pf);
  // The column carries a fourth byte, 0xEE, that the length of 3 leaves out, so the read must stop
  // at the length and not at the column's end.
  const ByteVec column = Concat(Header(3, kLongValueInline, 0, 0), {7, 8, 9, 0xEE});
  auto v = ReadLongValue(*pf, column, PageNo(1), RowNo(0), 100);
  ASSERT_TRUE(v.ok()) << v.status().message();
  EXPECT_EQ(v->bytes, (ByteVec{7, 8, 9}));
  ASSERT_EQ(v->pieces.size(), 1u);
  // The column offset of 100 plus the 12 header bytes gives 112.
  EXPECT_EQ(v->pieces[0].page_offset, 112u);
  // Longer than its column: damage.
  EXPECT_FALSE(ReadLongValue(*pf, Header(9, kLongValueInline, 0, 0), PageNo(1), RowNo(0), 0).ok());
}

TEST(LongValueTest, ChainPiecesMapBlobOffsetsToPages) {
  TestDatabase db(kJet4Layout);
  // a is the page the next Add will be given and b the one after it, so page a's row can point at
  // page b before b is added.
  const std::uint32_t a = db.next_page();
  const std::uint32_t b = a + 1;
  // Page a: row 0 filler, row 1 = first chunk (5 bytes) -> (b, 0).
  db.Add(DataPageImage(kJet4Layout, kLvalOwner,
                       {{{0xAA}}, {Concat(RowPointerBytes(b, 0), {1, 2, 3, 4, 5})}}));
  // Page b: row 0 = last chunk, longer than needed (the excess is ignored).
  db.Add(DataPageImage(kJet4Layout, kLvalOwner,
                       {{Concat(RowPointerBytes(0, 0), {6, 7, 0xEE, 0xEE})}}));
  auto pf = db.Open();
  ASSERT_TRUE(pf);
  // Length 7: five bytes come from page a row 1 and two from page b row 0.
  auto v = ReadLongValue(*pf, Header(7, kLongValueChain, a, 1), PageNo(1), RowNo(0), 0);
  ASSERT_TRUE(v.ok()) << v.status().message();
  EXPECT_EQ(v->bytes, (ByteVec{1, 2, 3, 4, 5, 6, 7}));
  ASSERT_EQ(v->pieces.size(), 2u);
  // Row 1 of page a starts 1 + 9 bytes before the page end; data after the
  // 4-byte pointer.
  EXPECT_EQ(v->pieces[0].page, PageNo(a));
  EXPECT_EQ(v->pieces[0].row, RowNo(1));
  EXPECT_EQ(v->pieces[0].page_offset, 4096u - 1 - 9 + 4);
  EXPECT_EQ(v->pieces[0].blob_begin, 0u);
  EXPECT_EQ(v->pieces[0].blob_end, 5u);
  EXPECT_EQ(v->pieces[1].page, PageNo(b));
  // Page b's only row is 8 bytes long and ends at the page end, so it starts at 4096 - 8, and its
  // data begins 4 bytes later, past the pointer.
  EXPECT_EQ(v->pieces[1].page_offset, 4096u - 8 + 4);
  EXPECT_EQ(v->pieces[1].blob_begin, 5u);
  EXPECT_EQ(v->pieces[1].blob_end, 7u);
}

TEST(LongValueTest, BadChainsAndRowsAreDamage) {
  TestDatabase db(kJet4Layout);
  const std::uint32_t p = db.next_page();
  // Row 0 points to itself; row 1 is a single 4-byte value; row 2 is too
  // short to hold a chain pointer.
  db.Add(DataPageImage(kJet4Layout, kLvalOwner,
                       {{Concat(RowPointerBytes(p, 0), {1, 2})}, {{1, 2, 3, 4}}, {{1, 2}}}));
  // Owner 7 is not the long-value owner, so this row is refused even though its 4 bytes would do.
  const std::uint32_t table_page = db.Add(DataPageImage(kJet4Layout, 7, {{{1, 2, 3, 4}}}));
  auto pf = db.Open();
  ASSERT_TRUE(pf);
  struct Case {
    const char* name;
    ByteVec header;
  } cases[] = {
      {"chain loops", Header(100, kLongValueChain, p, 0)},
      {"chain row without pointer", Header(10, kLongValueChain, p, 2)},
      {"single row shorter than the value", Header(5, kLongValueSingleRow, p, 1)},
      {"value on a table's data page", Header(4, kLongValueSingleRow, table_page, 0)},
      {"row past the row count", Header(4, kLongValueSingleRow, p, 9)},
      {"page past the end", Header(4, kLongValueSingleRow, 5000, 0)},
      {"unknown kind", Header(4, 0xC0, p, 1)},
      {"header cut short", ByteVec{1, 2, 3}},
  };
  // Every case must fail as corruption. The names give the cause: row 0 points back to itself
  // before 100 bytes are gathered, row 2 has 2 bytes where a pointer needs 4, row 1 holds 4 bytes
  // against a length of 5, and 0xC0 is no known kind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = ReadLongValue(*pf, c.header, PageNo(1), RowNo(0), 0);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.status().code(), Code::kCorruption);
  }
  // The same row read with a length of 4 succeeds, so the failure above comes from the length
  // alone.
  auto fine = ReadLongValue(*pf, Header(4, kLongValueSingleRow, p, 1), PageNo(1), RowNo(0), 0);
  ASSERT_TRUE(fine.ok());
  EXPECT_EQ(fine->bytes, (ByteVec{1, 2, 3, 4}));
}

}  // namespace
}  // namespace azl::jet
