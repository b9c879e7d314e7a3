// Usage maps that must grow to record a new page: re-based, promoted to a
// reference map, given a bitmap page. Hand-built maps here; the same growth
// on copies of real files, read back by mdbtools, is in
// growth_on_file_test.cpp.
#include "dbengine/write/usage_map_edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "dbengine/testing/test_pages.h"
#include "dbengine/format/usage_map.h"

namespace azl::jet {
namespace {

using testing::ByteVec;
using testing::DataPageImage;
using testing::TestDatabase;

constexpr std::uint32_t kMapPage = 3;
constexpr std::uint32_t kNewPage = 20;  // the first page the plan appends
constexpr std::uint32_t kGlobalWindow = 64;

ByteVec InlineRow(std::uint32_t first, std::size_t bitmap_bytes, std::vector<std::uint32_t> set) {
  ByteVec row(5 + bitmap_bytes, 0);
  Store32(&row[1], first);
  for (std::uint32_t p : set) row[5 + (p - first) / 8] |= static_cast<std::uint8_t>(1u << ((p - first) % 8));
  return row;
}

// The global map the cases start from unless they give their own: pages
// 0..19 used, the rest of a 64-page window free.
ByteVec DefaultGlobal() {
  std::vector<std::uint32_t> free;
  for (std::uint32_t p = kNewPage; p < kGlobalWindow; ++p) free.push_back(p);
  return InlineRow(0, kGlobalWindow / 8, free);
}

struct GrowthCase {
  const char* name;
  ByteVec map;                 // the table map at kMapPage row 0
  bool value;                  // the bit kNewPage gets there
  std::optional<ByteVec> global;
  bool expect_inline;
  std::uint32_t expect_first;  // when inline
  std::vector<std::uint32_t> expect_pages;
};

TEST(UsageMapGrowthTest, AMapThatCannotRecordAPageGrows) {
  const GrowthCase cases[] = {
      {"page inside the window", InlineRow(0, 8, {5}), true, {}, true, 0, {5, kNewPage}},
      {"inline map re-based", InlineRow(0, 2, {12}), true, {}, true, 8, {12, kNewPage}},
      {"inline map promoted", InlineRow(0, 1, {3}), true, {}, false, 0, {3, kNewPage}},
      {"reference slot without a bitmap page", {0x01, 0, 0, 0, 0}, true, {}, false, 0, {kNewPage}},
      {"reference slot holding a negative value", {0x01, 0xFF, 0xFF, 0xFF, 0xFF}, true, {}, false,
       0, {kNewPage}},
      {"reference row too short for the slot", {0x01}, true, {}, false, 0, {kNewPage}},
      {"clearing a page outside the window", InlineRow(0, 1, {3}), false, {}, true, 0, {3}},
      {"global map promoted", InlineRow(0, 8, {5}), true, InlineRow(0, 2, {}), true, 0,
       {5, kNewPage}},
      {"global reference slot without a bitmap page", InlineRow(0, 8, {5}), true,
       ByteVec{0x01, 0, 0, 0, 0}, true, 0, {5, kNewPage}},
  };
  for (const GrowthCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db(kJet4Layout);
    db.page(1) = DataPageImage(kJet4Layout, 0, {{c.global.value_or(DefaultGlobal())}});
    db.Add(DataPageImage(kJet4Layout, 0, {{c.map}}));
    while (db.next_page() < kNewPage) db.Add(DataPageImage(kJet4Layout, 0, {}));
    auto pf = db.Open();
    ASSERT_TRUE(pf);

    WritePlan plan(*pf);
    const PageNo added = plan.Append(DataPageImage(kJet4Layout, 0, {}));
    ASSERT_EQ(added.value(), kNewPage);
    Status s = MarkPage(plan, kJet4Layout, kGlobalUsageMap, added, false, "global usage map");
    ASSERT_TRUE(s.ok()) << s.message();
    s = MarkPage(plan, kJet4Layout, RowPointer{PageNo(kMapPage), RowNo(0)}, added, c.value, "map");
    ASSERT_TRUE(s.ok()) << s.message();
    s = plan.Apply(*pf);
    ASSERT_TRUE(s.ok()) << s.message();

    const RowPointer map{PageNo(kMapPage), RowNo(0)};
    auto pages = ReadUsageMap(*pf, map);
    ASSERT_TRUE(pages.ok()) << pages.status().message();
    std::vector<std::uint32_t> numbers;
    for (PageNo p : *pages) numbers.push_back(p.value());
    EXPECT_EQ(numbers, c.expect_pages);
    auto row = ReadRowAt(*pf, map, "map");
    ASSERT_TRUE(row.ok());
    auto decoded = UsageMap::Decode(row->bytes(), kJet4Layout.page_size, map.page, 0);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->is_inline(), c.expect_inline);
    if (c.expect_inline) {
      EXPECT_EQ(decoded->first_page(), c.expect_first);
    }

    // Every page of the file, new bitmap pages included, is used; the pages
    // past the end that the global map described as free still are.
    for (std::uint32_t p = 0; p < kGlobalWindow; ++p) {
      auto free = UsageMapHas(*pf, kGlobalUsageMap, PageNo(p));
      ASSERT_TRUE(free.ok()) << free.status().message();
      EXPECT_EQ(*free, p >= pf->page_count()) << "page " << p;
    }
  }
}

TEST(UsageMapGrowthTest, DamagedMapsAreRefused) {
  const struct {
    const char* name;
    ByteVec map;
  } cases[] = {
      {"unknown map type", {0x02, 0, 0, 0, 0, 0}},
      {"inline header cut short", {0x00, 0, 0}},
      {"slot naming a page that is no bitmap page", {0x01, 4, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db(kJet4Layout);
    db.page(1) = DataPageImage(kJet4Layout, 0, {{DefaultGlobal()}});
    db.Add(DataPageImage(kJet4Layout, 0, {{c.map}}));
    while (db.next_page() < kNewPage) db.Add(DataPageImage(kJet4Layout, 0, {}));
    auto pf = db.Open();
    ASSERT_TRUE(pf);
    WritePlan plan(*pf);
    const Status s =
        MarkPage(plan, kJet4Layout, RowPointer{PageNo(kMapPage), RowNo(0)}, PageNo(7), true, "map");
    EXPECT_EQ(s.code(), Code::kCorruption) << s.message();
  }
}

}  // namespace
}  // namespace azl::jet
