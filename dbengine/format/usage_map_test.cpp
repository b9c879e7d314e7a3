/*
 * Tests reading usage maps from small databases built page by page: an inline map, a reference map
 * with one bitmap page, and rows that must be reported as corruption. Each test opens the built
 * file, compares ReadUsageMap's list against the expected pages, and checks UsageMapHas one page
 * at a time.
 */
#include "dbengine/format/usage_map.h"

#include <gtest/gtest.h>

#include "dbengine/testing/test_pages.h"

namespace azl::jet {
namespace {

using testing::ByteVec;
using testing::DataPageImage;
using testing::TestDatabase;

// Converts the pages to plain numbers so the result compares directly with a literal list.
std::vector<std::uint32_t> Numbers(const std::vector<PageNo>& pages) {
  std::vector<std::uint32_t> out;
  for (PageNo p : pages) out.push_back(p.value());
  return out;
}

TEST(UsageMapTest, InlineMapCountsFromItsFirstPage) {
  TestDatabase db(kJet4Layout);
  // first page 8; bits 0, 2 and 9 -> pages 8, 10, 17. The bitmap is 3 bytes:
  // its length comes from the row, not from a fixed size.
  const std::uint32_t map_page = db.Add(DataPageImage(
      kJet4Layout, 0, {{{0x00, 8, 0, 0, 0, 0b00000101, 0b00000010, 0x00}}}));
  while (db.next_page() < 20) db.Add(DataPageImage(kJet4Layout, 0, {}));
  auto pf = db.Open();
  ASSERT_TRUE(pf);
  auto pages = ReadUsageMap(*pf, RowPointer{PageNo(map_page), RowNo(0)});
  ASSERT_TRUE(pages.ok()) << pages.status().message();
  EXPECT_EQ(Numbers(*pages), (std::vector<std::uint32_t>{8, 10, 17}));
  // Page 19 lies inside the window (pages 8 to 31) with its bit clear, and page 40 lies outside
  // the window.
  for (std::uint32_t page : {7u, 8u, 9u, 10u, 17u, 19u, 40u}) {
    SCOPED_TRACE(page);
    auto has = UsageMapHas(*pf, RowPointer{PageNo(map_page), RowNo(0)}, PageNo(page));
    ASSERT_TRUE(has.ok());
    EXPECT_EQ(*has, page == 8 || page == 10 || page == 17);
  }
}

TEST(UsageMapTest, ReferenceMapReadsItsBitmapPages) {
  TestDatabase db(kJet3Layout);
  const std::uint32_t map_page = db.next_page();
  // The bitmap page is the next page added, so its number is known before the row that names it is
  // written.
  const std::uint32_t bitmap_page = map_page + 1;
  // Slot 0 -> the bitmap page; slot 1 holds a negative value (none).
  db.Add(DataPageImage(kJet3Layout, 0,
                       {{{0x01, static_cast<std::uint8_t>(bitmap_page), 0, 0, 0,
                          0xFF, 0xFF, 0xFF, 0xFF}}}));
  ByteVec bitmap(kJet3Layout.page_size, 0);
  bitmap[0] = kPageUsageBitmap;
  bitmap[1] = 0x01;
  // Bits start at offset 4, so this byte holds bits 0 to 7: 0b00011000 sets pages 3 and 4.
  bitmap[4] = 0b00011000;  // pages 3 and 4
  bitmap[5] = 0b00000001;  // page 8
  db.Add(bitmap);
  while (db.next_page() < 10) db.Add(DataPageImage(kJet3Layout, 0, {}));
  auto pf = db.Open();
  ASSERT_TRUE(pf);
  auto pages = ReadUsageMap(*pf, RowPointer{PageNo(map_page), RowNo(0)});
  ASSERT_TRUE(pages.ok()) << pages.status().message();
  EXPECT_EQ(Numbers(*pages), (std::vector<std::uint32_t>{3, 4, 8}));
  // With 2048-byte Jet 3 pages, 16355 is bit 3 of range 1. Slot 1 is negative, so the result is
  // false even though bit 3 is set on range 0's page.
  for (std::uint32_t page : {2u, 3u, 4u, 8u, 9u, 16352u + 3u}) {
    SCOPED_TRACE(page);
    auto has = UsageMapHas(*pf, RowPointer{PageNo(map_page), RowNo(0)}, PageNo(page));
    ASSERT_TRUE(has.ok());
    EXPECT_EQ(*has, page == 3 || page == 4 || page == 8);
  }
}

TEST(UsageMapTest, BadMapsAreDamage) {
  struct Case {
    const char* name;
    ByteVec row;
  } cases[] = {
      {"bit for a page past the end", {0x00, 0, 0, 0, 0, 0x00, 0x00, 0x01}},  // page 16
      {"unknown map type", {0x02, 0, 0, 0, 0, 0xFF}},
      {"inline map shorter than its header", {0x00, 0, 0}},
      {"reference to a page that is no bitmap page", {0x01, 3, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db(kJet4Layout);
    const std::uint32_t map_page = db.Add(DataPageImage(kJet4Layout, 0, {{c.row}}));
    auto pf = db.Open();
    ASSERT_TRUE(pf);
    auto pages = ReadUsageMap(*pf, RowPointer{PageNo(map_page), RowNo(0)});
    // Each case must fail with kCorruption, whether the error comes from Decode, the page-type
    // check or the past-end check.
    ASSERT_FALSE(pages.ok());
    EXPECT_EQ(pages.status().code(), Code::kCorruption);
  }
}

}  // namespace
}  // namespace azl::jet
