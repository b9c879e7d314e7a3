// Where the catalog says things are, checked against facts found by hand in
// the fixtures (page and row numbers, blob sizes, the file offset of one
// AllowZeroLength value byte): the locations a writer will change.
#include "dbengine/format/catalog.h"

#include <gtest/gtest.h>

#include <set>

#include "dbengine/jet_database.h"
#include "dbengine/format/usage_map.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

using azl::testing::DataFile;

std::shared_ptr<DatabaseState> OpenState(const char* fixture) {
  OpenOptions ro;
  ro.read_only = true;
  auto s = DatabaseState::Open(DataFile(fixture).string(), ro);
  EXPECT_TRUE(s.ok()) << s.status().message();
  return s.ok() ? *s : nullptr;
}

std::size_t TableIndex(DatabaseState& s, const char* name) {
  auto i = s.FindTable(name);
  EXPECT_TRUE(i.has_value()) << name;
  return i.value_or(0);
}

// The file offset of a column's AllowZeroLength value byte, through the
// blob's physical pieces.
std::uint64_t ValueByteFileOffset(DatabaseState& s, std::size_t table, const char* column) {
  const PropertyBlob* blob = s.Properties(table).value();
  EXPECT_NE(blob, nullptr);
  auto at = blob->AllowZeroLengthValueOffset(column);
  EXPECT_TRUE(at.has_value());
  for (const LongValuePiece& p : s.cache().slot(table).property_value->pieces) {
    if (*at >= p.blob_begin && *at < p.blob_end) {
      return static_cast<std::uint64_t>(p.page.value()) * s.pages().page_size() + p.page_offset +
             (*at - p.blob_begin);
    }
  }
  ADD_FAILURE() << "no piece holds the value byte";
  return 0;
}

TEST(CatalogTest, Jet4TableRowAndBlobLocations) {
  auto s = OpenState("real/jet4-4-tables-azl-mixed.mdb");
  ASSERT_TRUE(s);
  const std::size_t t1 = TableIndex(*s, "Table1");
  const CatalogTable& c = s->table(t1);
  EXPECT_EQ(c.tdef_page, PageNo(24));
  EXPECT_EQ(c.row.slot_page, PageNo(14));
  EXPECT_EQ(c.row.slot_row, RowNo(17));
  EXPECT_FALSE(c.row.via_overflow);
  EXPECT_EQ(c.row.length, 87);
  ASSERT_TRUE(c.properties);
  EXPECT_EQ(c.properties->var_slot, 8u);
  EXPECT_EQ(c.properties->row_begin, 46u);
  EXPECT_EQ(c.properties->row_end, 58u);
  EXPECT_EQ(c.properties->header.length, 2194u);
  EXPECT_EQ(c.properties->header.kind, kLongValueSingleRow);
  EXPECT_EQ(c.properties->header.first.page, PageNo(29));
  EXPECT_EQ(c.properties->header.first.row, RowNo(0));

  EXPECT_EQ(ValueByteFileOffset(*s, t1, "A"), 121899u);
  const auto& pieces = s->cache().slot(t1).property_value->pieces;
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].page_offset, 1902u);

  // Table2's blob: a chain of 16175 bytes through pages 703..706, with the
  // first page's stamp copied into the header.
  const std::size_t t2 = TableIndex(*s, "Table2");
  ASSERT_NE(s->Properties(t2).value(), nullptr);
  const LongValue& v = *s->cache().slot(t2).property_value;
  EXPECT_EQ(v.header.kind, kLongValueChain);
  EXPECT_EQ(v.header.length, 16175u);
  EXPECT_EQ(v.header.stamp, 0x5c979b98u);
  std::vector<std::uint32_t> pages;
  std::size_t covered = 0;
  for (const LongValuePiece& p : v.pieces) {
    pages.push_back(p.page.value());
    EXPECT_EQ(p.blob_begin, covered);
    covered = p.blob_end;
  }
  EXPECT_EQ(covered, 16175u);
  EXPECT_EQ(pages, (std::vector<std::uint32_t>{703, 704, 705, 706}));
}

TEST(CatalogTest, Jet4LongValueMapsAndGlobalMap) {
  auto s = OpenState("real/jet4-4-tables-azl-mixed.mdb");
  ASSERT_TRUE(s);
  const Catalog& cat = s->catalog();
  std::set<std::uint16_t> columns;
  for (const auto& m : cat.definition.long_value_maps) columns.insert(m.column_number);
  EXPECT_EQ(columns, (std::set<std::uint16_t>{8, 9, 12, 13, 14, 15, 16}));
  ASSERT_TRUE(cat.lvprop);
  EXPECT_EQ(cat.lvprop->number, 14);
  const LongValueColumnMaps* maps = cat.definition.FindLongValueMaps(cat.lvprop->number);
  ASSERT_NE(maps, nullptr);
  EXPECT_EQ(maps->owned.page, PageNo(6));
  EXPECT_EQ(maps->owned.row, RowNo(10));
  EXPECT_EQ(maps->free.page, PageNo(6));
  EXPECT_EQ(maps->free.row, RowNo(11));

  // LvProp's own map lists the blob pages of the tables above.
  auto owned = ReadUsageMap(s->pages(), maps->owned);
  ASSERT_TRUE(owned.ok()) << owned.status().message();
  std::set<PageNo> lv_pages(owned->begin(), owned->end());
  for (std::uint32_t p : {29u, 703u, 704u, 705u, 706u}) EXPECT_TRUE(lv_pages.count(PageNo(p))) << p;

  // The global map's window (pages 0..799) reaches past the 772-page file;
  // the pages in use are not free.
  ASSERT_EQ(s->pages().page_count(), 772u);
  auto free_pages = ReadUsageMap(s->pages(), kGlobalUsageMap, PastEnd::kIgnore);
  ASSERT_TRUE(free_pages.ok()) << free_pages.status().message();
  for (PageNo p : *free_pages) {
    EXPECT_LT(p.value(), 772u);
    EXPECT_FALSE(lv_pages.count(p)) << p.value();
  }
  EXPECT_FALSE(ReadUsageMap(s->pages(), kGlobalUsageMap).ok());
}

TEST(CatalogTest, Jet3TableBlobLocation) {
  auto s = OpenState("real/jet3-4-tables-azl-mixed.mdb");
  ASSERT_TRUE(s);
  const std::size_t t1 = TableIndex(*s, "Table1");
  ASSERT_NE(s->Properties(t1).value(), nullptr);
  const LongValue& v = *s->cache().slot(t1).property_value;
  EXPECT_EQ(v.header.length, 1040u);
  EXPECT_EQ(v.header.first.page, PageNo(20));
  EXPECT_EQ(v.header.first.row, RowNo(8));
  EXPECT_EQ(ValueByteFileOffset(*s, t1, "A"), 42283u);
  // Table2's blob: a chain of 2036-byte rows with a zero stamp.
  const std::size_t t2 = TableIndex(*s, "Table2");
  ASSERT_NE(s->Properties(t2).value(), nullptr);
  EXPECT_EQ(s->cache().slot(t2).property_value->header.kind, kLongValueChain);
  EXPECT_EQ(s->cache().slot(t2).property_value->header.stamp, 0u);
  EXPECT_EQ(s->cache().slot(t2).property_value->pieces.size(), 5u);

  // Section 7 is found after the index sections in the Jet 3 layout too.
  std::set<std::uint16_t> columns;
  for (const auto& m : s->catalog().definition.long_value_maps) columns.insert(m.column_number);
  EXPECT_EQ(columns, (std::set<std::uint16_t>{8, 9, 12, 13, 14, 15, 16}));
}

TEST(CatalogTest, TablesWithoutOrWithInlineBlobs) {
  auto s = OpenState("generated/no-props-jet4.mdb");
  ASSERT_TRUE(s);
  const std::size_t bare = TableIndex(*s, "Bare");
  EXPECT_FALSE(s->table(bare).properties.has_value());
  EXPECT_EQ(s->Properties(bare).value(), nullptr);
  const std::size_t only = TableIndex(*s, "OnlyRequired");
  ASSERT_NE(s->Properties(only).value(), nullptr);
  const LongValue& v = *s->cache().slot(only).property_value;
  EXPECT_EQ(v.header.kind, kLongValueInline);
  ASSERT_EQ(v.pieces.size(), 1u);
  // The inline piece sits in the catalog row itself, after the header.
  const CatalogTable& c = s->table(only);
  EXPECT_EQ(v.pieces[0].page, c.row.page);
  EXPECT_EQ(v.pieces[0].page_offset, c.row.offset + c.properties->row_begin + 12);
}

TEST(CatalogTest, OverflowCatalogRowsAreFollowed) {
  auto path = azl::testing::SharedFixture("real/jet3-northwind.mdb");
  if (!path) GTEST_SKIP() << "jet3-northwind.mdb is not available";
  OpenOptions ro;
  ro.read_only = true;
  auto s = DatabaseState::Open(path->string(), ro);
  ASSERT_TRUE(s.ok()) << s.status().message();
  int via_overflow = 0;
  for (std::size_t i = 0; i < (*s)->table_count(); ++i) {
    const RowLocation& r = (*s)->table(i).row;
    if (r.via_overflow) {
      ++via_overflow;
      EXPECT_NE(r.page, r.slot_page);
    }
  }
  EXPECT_GT(via_overflow, 0);
}

TEST(CatalogTest, InvalidatedPropertiesAreReadAgain) {
  auto s = OpenState("real/jet4-4-tables-azl-mixed.mdb");
  ASSERT_TRUE(s);
  const std::size_t t1 = TableIndex(*s, "Table1");
  const PropertyBlob* before = s->Properties(t1).value();
  ASSERT_NE(before, nullptr);
  s->InvalidateProperties(t1);
  EXPECT_FALSE(s->cache().slot(t1).properties_loaded);
  const PropertyBlob* after = s->Properties(t1).value();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->AllowZeroLength("A"), std::optional<bool>(false));
}

}  // namespace
}  // namespace azl::jet
