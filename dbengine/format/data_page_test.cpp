#include "dbengine/format/data_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbengine/testing/test_pages.h"

namespace azl::jet {
namespace {

using testing::DataPageImage;
using testing::RowPointerBytes;
using testing::TestDatabase;
using testing::TestRow;

constexpr std::uint32_t kOwner = 7;  // the TDEF page of the rows' table

DataPage ParsePage(PageSource& pf, std::uint32_t n) {
  auto page = DataPage::Parse(*pf.Read(PageNo(n)), PageNo(n), pf.layout());
  EXPECT_TRUE(page.ok()) << page.status().message();
  return *page;
}

TEST(DataPageTest, RowsTileThePageFromTheEnd) {
  TestDatabase db(kJet4Layout);
  const auto n = db.Add(DataPageImage(kJet4Layout, kOwner,
                                      {{{1, 2, 3}}, {{}}, {{4, 5}}, {{6}, kRowDeleted}}));
  auto pf = db.Open();
  ASSERT_TRUE(pf);
  DataPage page = ParsePage(*pf, n);
  EXPECT_EQ(page.owner(), kOwner);
  ASSERT_EQ(page.row_count(), 4);
  // Row 0 ends at the page end; each later row ends where the one before
  // it starts; a zero-length row is fine.
  struct { std::uint16_t start, length; } expected[] = {{4093, 3}, {4093, 0}, {4091, 2}, {4090, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    auto s = page.Slot(i);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->start, expected[i].start) << i;
    EXPECT_EQ(s->length, expected[i].length) << i;
  }
  EXPECT_FALSE(page.Slot(4).ok());

  auto live = ReadTableRow(*pf, page, 2);
  ASSERT_TRUE(live.ok());
  ASSERT_TRUE(*live);
  EXPECT_EQ(std::vector<std::uint8_t>((*live)->bytes().begin(), (*live)->bytes().end()),
            (std::vector<std::uint8_t>{4, 5}));
  auto deleted = ReadTableRow(*pf, page, 3);
  ASSERT_TRUE(deleted.ok());
  EXPECT_FALSE(*deleted);
}

TEST(DataPageTest, OverflowRowIsReadAtItsTarget) {
  TestDatabase db(kJet4Layout);
  const std::uint32_t home = db.next_page();
  const std::uint32_t target = home + 1;
  auto pointer = RowPointerBytes(target, 1);
  pointer.resize(10, 0xEE);  // the slot keeps its old length after the pointer
  db.Add(DataPageImage(kJet4Layout, kOwner, {{{9, 9}}, {pointer, kRowOverflow}}));
  // The target carries the deleted flag so that scans skip it.
  db.Add(DataPageImage(kJet4Layout, kOwner, {{{1}}, {{0xAB, 0xCD, 0xEF}, kRowDeleted}}));
  auto pf = db.Open();
  ASSERT_TRUE(pf);

  auto row = ReadTableRow(*pf, ParsePage(*pf, home), 1);
  ASSERT_TRUE(row.ok()) << row.status().message();
  ASSERT_TRUE(*row);
  const RowLocation& loc = (*row)->location;
  EXPECT_EQ(loc.slot_page, PageNo(home));
  EXPECT_EQ(loc.slot_row, RowNo(1));
  EXPECT_TRUE(loc.via_overflow);
  EXPECT_EQ(loc.page, PageNo(target));
  EXPECT_EQ(loc.row, RowNo(1));
  EXPECT_EQ(loc.offset, 4096 - 1 - 3);
  EXPECT_EQ(std::vector<std::uint8_t>((*row)->bytes().begin(), (*row)->bytes().end()),
            (std::vector<std::uint8_t>{0xAB, 0xCD, 0xEF}));
}

TEST(DataPageTest, BadOverflowPointersAreDamage) {
  struct Case {
    const char* name;
    std::uint32_t target_owner;
    std::uint32_t target_page_delta;  // relative to the home page
    std::uint8_t target_row;
  } cases[] = {
      {"loop back to itself", kOwner, 0, 0},
      {"page of another table", kOwner + 1, 1, 0},
      {"page past the end", kOwner, 1000, 0},
      {"row past the row count", kOwner, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db(kJet4Layout);
    const std::uint32_t home = db.next_page();
    db.Add(DataPageImage(kJet4Layout, kOwner,
                         {{RowPointerBytes(home + c.target_page_delta, c.target_row),
                           kRowOverflow}}));
    db.Add(DataPageImage(kJet4Layout, c.target_owner, {{{1, 2, 3, 4}}}));
    auto pf = db.Open();
    ASSERT_TRUE(pf);
    auto row = ReadTableRow(*pf, ParsePage(*pf, home), 0);
    ASSERT_FALSE(row.ok());
    EXPECT_EQ(row.status().code(), Code::kCorruption);
  }
}

TEST(DataPageTest, RowExtentsOutsideTheRowAreaAreDamage) {
  TestDatabase db(kJet3Layout);
  auto image = DataPageImage(kJet3Layout, kOwner, {{{1, 2}}, {{3, 4}}});
  const std::uint32_t good = db.Add(image);
  Store16(&image[10], 4);        // row 0 would start inside the row-offset table
  const std::uint32_t into_table = db.Add(image);
  image = DataPageImage(kJet3Layout, kOwner, {{{1, 2}}, {{3, 4}}});
  Store16(&image[12], 2047);     // row 1 would start after row 0's start
  const std::uint32_t crossed = db.Add(image);
  auto pf = db.Open();
  ASSERT_TRUE(pf);
  EXPECT_TRUE(ParsePage(*pf, good).Slot(1).ok());
  EXPECT_FALSE(ParsePage(*pf, into_table).Slot(0).ok());
  EXPECT_FALSE(ParsePage(*pf, crossed).Slot(1).ok());
}

TEST(DataPageTest, RowCountIsCheckedAgainstThePageAndTheOneByteRowNumber) {
  struct Case {
    const FormatLayout* layout;
    std::uint16_t rows;
    bool ok;
  };
  const Case kCases[] = {
      {&kJet3Layout, 1020, false},  // 10 + 2 * 1020 > 2048
      {&kJet3Layout, 256, false},   // row 256 would alias row 0 in every pointer
      {&kJet4Layout, 256, false},
      {&kJet3Layout, 255, true},
      {&kJet4Layout, 255, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rows);
    auto image = DataPageImage(*c.layout, kOwner, {});
    Store16(&image[c.layout->data_row_count], c.rows);
    // Every slot starts at the page end: zero-length rows that tile.
    for (std::size_t i = 0; i < c.rows && c.layout->data_row_table + 2 * i + 1 < image.size(); ++i) {
      Store16(&image[c.layout->data_row_table + 2 * i], static_cast<std::uint16_t>(c.layout->page_size));
    }
    auto page = DataPage::Parse(std::make_shared<PageImage>(image), PageNo(3), *c.layout);
    EXPECT_EQ(page.ok(), c.ok);
  }
}

// Several rows replaced in one pass: the same rows, entries and free space
// as replacing them one at a time, the bytes given back zeroed; a
// replacement that grows falls back to one at a time. Flags (a deleted
// row among them) are kept.
TEST(DataPageTest, RowsReplacedInOnePassMatchOneAtATime) {
  using ByteVec = testing::ByteVec;
  const FormatLayout& layout = kJet4Layout;
  const std::vector<TestRow> rows = {{ByteVec(40, 0xA0)}, {ByteVec(30, 0xA1)},
                                     {ByteVec(0), kRowDeleted | kRowOverflow},
                                     {ByteVec(25, 0xA3)}, {ByteVec(50, 0xA4)}};
  const ByteVec shorter(10, 0xB0), same(25, 0xB3), empty, longer(60, 0xB4);
  struct Case {
    const char* name;
    std::vector<RowReplacement> replacements;
  };
  const Case cases[] = {
      {"the first row shrinks", {{0, shorter}}},
      {"the last row shrinks", {{4, shorter}}},
      {"several shrink or keep their size", {{0, shorter}, {1, empty}, {3, same}, {4, shorter}}},
      {"one grows", {{1, shorter}, {4, longer}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteVec one_at_a_time = DataPageImage(layout, 7, rows);
    ByteVec one_pass = one_at_a_time;
    for (const RowReplacement& r : c.replacements) {
      ASSERT_TRUE(ReplaceRow(one_at_a_time, layout, PageNo(3), r.row, r.bytes).ok());
    }
    ASSERT_TRUE(CheckRowTiling(one_pass, layout, PageNo(3)).ok());
    ASSERT_TRUE(ReplaceTiledRows(one_pass, layout, PageNo(3), c.replacements).ok());
    ASSERT_TRUE(CheckRowTiling(one_pass, layout, PageNo(3)).ok());
    // Header and row table alike; the rows' bytes alike from the lowest
    // row to the page end; below that, zeros in the one pass.
    const std::size_t table_end = layout.data_row_table + 2 * rows.size();
    EXPECT_EQ(ByteVec(one_pass.begin(), one_pass.begin() + table_end),
              ByteVec(one_at_a_time.begin(), one_at_a_time.begin() + table_end));
    const std::size_t low = RowExtentOf(one_pass, layout, rows.size() - 1).start;
    EXPECT_EQ(ByteVec(one_pass.begin() + low, one_pass.end()),
              ByteVec(one_at_a_time.begin() + low, one_at_a_time.end()));
    const std::size_t old_low = RowExtentOf(DataPageImage(layout, 7, rows), layout, rows.size() - 1).start;
    if (std::string(c.name) != "one grows") {
      EXPECT_TRUE(std::all_of(one_pass.begin() + old_low, one_pass.begin() + low,
                              [](std::uint8_t b) { return b == 0; }));
    }
  }
  ByteVec page = DataPageImage(layout, 7, rows);
  const std::vector<RowReplacement> past_the_end = {{5, shorter}};
  EXPECT_EQ(ReplaceTiledRows(page, layout, PageNo(3), past_the_end).code(), Code::kCorruption);
}

}  // namespace
}  // namespace azl::jet
