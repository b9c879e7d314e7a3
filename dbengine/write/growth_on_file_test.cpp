// Structures growing on copies of real files: a new catalog page recorded
// in a map that must be re-based or promoted, a property write whose new
// long-value page lies outside LvProp's maps and the global map, and a Jet 3
// catalog row grown across 256 bytes. Our reader and mdbtools read every
// table back unchanged.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dbengine/engine.h"
#include "dbengine/jet_database.h"
#include "dbengine/format/long_value.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/row.h"
#include "dbengine/format/usage_map.h"
#include "dbengine/write/usage_map_edit.h"
#include "dbengine/write/write_plan.h"
#include "tests/mdbtools.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

using azl::testing::DataFile;
using azl::testing::ScratchCopy;
using ByteVec = std::vector<std::uint8_t>;

// Every field of every table with its setting, as our reader sees them.
std::map<std::string, std::string> Fields(const std::string& path) {
  auto db = NewJetEngine()->OpenDatabase(path, OpenOptions{.read_only = true, .password = {}});
  std::map<std::string, std::string> out;
  for (const auto& t : db->TableDefs()) {
    for (const auto& f : t->Fields()) {
      out[t->Name() + "." + f->Name()] =
          std::to_string(f->Type()) + "/" + std::to_string(f->AllowZeroLength());
    }
  }
  return out;
}

std::map<std::string, std::string> ExportAll(const std::string& path) {
  std::map<std::string, std::string> out;
  for (const std::string& t : azl::testing::MdbUserTables(path)) {
    out[t] = azl::testing::MdbExport(path, t).value_or("<export failed>");
  }
  return out;
}

ByteVec InlineRow(std::uint32_t first, std::size_t bitmap_bytes,
                  const std::vector<std::uint32_t>& set) {
  ByteVec row(5 + bitmap_bytes, 0);
  Store32(&row[1], first);
  for (std::uint32_t p : set) {
    row[5 + (p - first) / 8] |= static_cast<std::uint8_t>(1u << ((p - first) % 8));
  }
  return row;
}

std::vector<std::uint32_t> MapPages(PageFile& pages, RowPointer where) {
  auto list = ReadUsageMap(pages, where);
  EXPECT_TRUE(list.ok()) << list.status().message();
  std::vector<std::uint32_t> out;
  if (list.ok()) {
    for (PageNo p : *list) out.push_back(p.value());
  }
  return out;
}

bool MapIsInline(PageFile& pages, RowPointer where) {
  auto row = ReadRowAt(pages, where, "map");
  auto map = UsageMap::Decode(row->bytes(), pages.page_size(), where.page, 0);
  return map->is_inline();
}

// Replaces a map row the way a smaller map written by another program would
// look, so that the next page falls outside it.
void RewriteMapRow(PageFile& pages, RowPointer where, const ByteVec& row) {
  WritePlan plan(pages);
  auto image = plan.Edit(where.page);
  ASSERT_TRUE(image.ok());
  ASSERT_TRUE(ReplaceRow(**image, pages.layout(), where.page, where.row.value(), row).ok());
  ASSERT_TRUE(plan.Apply(pages).ok());
}

std::shared_ptr<DatabaseState> OpenState(const std::string& path) {
  auto state = DatabaseState::Open(path, OpenOptions{});
  EXPECT_TRUE(state.ok()) << state.status().message();
  return state.ok() ? *state : nullptr;
}

TEST(UsageMapGrowthOnFileTest, ANewCatalogPageIsRecordedInAMapThatMustGrow) {
  const struct {
    const char* name;
    const char* fixture;
    std::optional<ByteVec> catalog_map;  // replaces MSysObjects' page map first
    bool expect_inline;
  } cases[] = {
      // The catalog's map covers pages 0..511 of a 772-page file.
      {"promoted, as Access wrote it", "real/jet4-4-tables-azl-mixed.mdb", {}, false},
      // Page 14 in a window of 0..31; the new page 32 fits after a re-base.
      {"re-based", "generated/no-props-jet4.mdb", InlineRow(0, 4, {14}), true},
      {"promoted, Jet 3", "real/jet3-4-tables-azl-mixed.mdb", InlineRow(16, 1, {18}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchCopy copy(DataFile(c.fixture));
    const auto fields = Fields(copy.str());
    const bool have_mdbtools = azl::testing::HaveMdbTools();
    const auto exported = have_mdbtools ? ExportAll(copy.str()) : decltype(ExportAll("")){};
    std::vector<std::uint32_t> expected;
    {
      auto state = OpenState(copy.str());
      ASSERT_TRUE(state);
      PageFile& pages = state->pages();
      const TableDefinition& catalog = state->catalog().definition;
      if (c.catalog_map) RewriteMapRow(pages, catalog.owned_map, *c.catalog_map);
      expected = MapPages(pages, catalog.owned_map);

      // An empty data page of MSysObjects, as a moved catalog row needs one.
      const std::uint32_t old_count = pages.page_count();
      WritePlan plan(pages);
      PageImage empty(pages.page_size(), 0);
      empty[0] = kPageData;
      empty[1] = 0x01;
      Store16(&empty[kDataPageFreeSpace], static_cast<std::uint16_t>(pages.page_size() -
                                                    pages.layout().data_row_table));
      Store32(&empty[kDataPageOwner], catalog.page.value());
      const PageNo added = plan.Append(empty);
      Status s = MarkPage(plan, pages.layout(), kGlobalUsageMap, added, false, "global usage map");
      ASSERT_TRUE(s.ok()) << s.message();
      s = MarkPage(plan, pages.layout(), catalog.owned_map, added, true, "catalog page map");
      ASSERT_TRUE(s.ok()) << s.message();
      ASSERT_TRUE(plan.Apply(pages).ok());
      expected.push_back(added.value());

      EXPECT_EQ(MapPages(pages, catalog.owned_map), expected);
      EXPECT_EQ(MapIsInline(pages, catalog.owned_map), c.expect_inline);
      for (std::uint32_t p = 0; p < pages.page_count(); ++p) {
        auto free = UsageMapHas(pages, kGlobalUsageMap, PageNo(p));
        ASSERT_TRUE(free.ok());
        if (p >= old_count) {
          EXPECT_FALSE(*free) << "new page " << p;
        }
      }
    }
    EXPECT_EQ(Fields(copy.str()), fields);
    if (have_mdbtools) {
      EXPECT_EQ(ExportAll(copy.str()), exported);
      EXPECT_FALSE(exported.empty());
    }
  }
}

TEST(UsageMapGrowthOnFileTest, APropertyWriteGrowsTheMapsItsNewPageNeeds) {
  ScratchCopy copy(DataFile("generated/no-props-jet4.mdb"));
  auto fields = Fields(copy.str());
  const bool have_mdbtools = azl::testing::HaveMdbTools();
  const auto exported = have_mdbtools ? ExportAll(copy.str()) : decltype(ExportAll("")){};
  RowPointer owned;
  {
    auto state = OpenState(copy.str());
    ASSERT_TRUE(state);
    PageFile& pages = state->pages();
    const Catalog& cat = state->catalog();
    const LongValueColumnMaps* maps = cat.definition.FindLongValueMaps(cat.lvprop->number);
    ASSERT_NE(maps, nullptr);
    owned = maps->owned;
    ASSERT_EQ(MapPages(pages, maps->owned), std::vector<std::uint32_t>{23});
    ASSERT_EQ(pages.page_count(), 32u);
    // The global map describes only the file's 32 pages (all used), LvProp's
    // page map only pages 16..23, and no page is advertised as having room.
    RewriteMapRow(pages, kGlobalUsageMap, InlineRow(0, 4, {}));
    RewriteMapRow(pages, maps->owned, InlineRow(16, 1, {23}));
    RewriteMapRow(pages, maps->free, InlineRow(0, 64, {}));
  }
  {
    auto db = NewJetEngine()->OpenDatabase(copy.str());
    auto title = db->FindTableDef("Bare")->Fields()[1];
    ASSERT_EQ(title->Name(), "Title");
    title->SetAllowZeroLength(kTrue);
    db->Close();
  }
  fields["Bare.Title"] = std::to_string(kTypeText) + "/" + std::to_string(kTrue);
  EXPECT_EQ(Fields(copy.str()), fields);
  {
    auto state = OpenState(copy.str());
    ASSERT_TRUE(state);
    PageFile& pages = state->pages();
    EXPECT_EQ(MapPages(pages, owned), (std::vector<std::uint32_t>{23, 32}));
    EXPECT_FALSE(MapIsInline(pages, owned));
    EXPECT_FALSE(MapIsInline(pages, kGlobalUsageMap));
    for (std::uint32_t p = 0; p < pages.page_count(); ++p) {
      auto free = UsageMapHas(pages, kGlobalUsageMap, PageNo(p));
      ASSERT_TRUE(free.ok());
      EXPECT_FALSE(*free) << "page " << p;
    }
    auto past_end = UsageMapHas(pages, kGlobalUsageMap, PageNo(pages.page_count()));
    EXPECT_TRUE(past_end.ok() && *past_end);
  }
  if (have_mdbtools) {
    EXPECT_EQ(azl::testing::MdbPropAllowZeroLength(copy.str(), "Bare", "Title"),
              std::optional<std::string>("yes"));
    EXPECT_EQ(ExportAll(copy.str()), exported);
  }
}

// Jet 3 offsets are single bytes: a row of 256 bytes or more needs the jump
// table, written by our row encoder and read by every reader.
TEST(LongRowOnFileTest, AJet3CatalogRowAcross256BytesReadsBackEverywhere) {
  ScratchCopy copy(DataFile("real/jet3-4-tables-azl-mixed.mdb"));
  auto fields = Fields(copy.str());
  const bool have_mdbtools = azl::testing::HaveMdbTools();
  const auto exported = have_mdbtools ? ExportAll(copy.str()) : decltype(ExportAll("")){};
  const auto tables = azl::testing::MdbUserTables(copy.str());
  {
    // Table3's 296-byte blob, moved into its 67-byte catalog row.
    auto state = OpenState(copy.str());
    ASSERT_TRUE(state);
    PageFile& pages = state->pages();
    const std::size_t t = *state->FindTable("Table3");
    ASSERT_NE(state->Properties(t).value(), nullptr);
    const std::vector<std::uint8_t>& blob = state->cache().slot(t).properties->bytes();
    const auto header = LongValueHeader{static_cast<std::uint32_t>(blob.size()), kLongValueInline,
                                        RowPointer{}, 0}.Encode();
    ByteVec column(header.begin(), header.end());
    column.insert(column.end(), blob.begin(), blob.end());

    const RowLocation& loc = state->table(t).row;
    auto old_row = ReadRowAt(pages, RowPointer{loc.page, RowNo(loc.row)}, "catalog");
    ASSERT_TRUE(old_row.ok());
    auto grown = RebuildRow(old_row->bytes(), pages.layout(), *state->catalog().lvprop,
                            Bytes(column), 0);
    ASSERT_TRUE(grown.ok()) << grown.status().message();
    ASSERT_GE(grown->size(), 256u);
    ASSERT_LT(grown->size(), 512u);

    WritePlan plan(pages);
    auto image = plan.Edit(loc.page);
    ASSERT_TRUE(image.ok());
    const Status s = ReplaceRow(**image, pages.layout(), loc.page, loc.row.value(), *grown);
    ASSERT_TRUE(s.ok()) << s.message();
    ASSERT_TRUE(plan.Apply(pages).ok());
  }
  EXPECT_EQ(Fields(copy.str()), fields);
  if (have_mdbtools) {
    EXPECT_EQ(azl::testing::MdbUserTables(copy.str()), tables);
    EXPECT_EQ(azl::testing::MdbPropAllowZeroLength(copy.str(), "Table3", "b"),
              std::optional<std::string>("no"));
    EXPECT_EQ(ExportAll(copy.str()), exported);
  }

  // The engine changes the value inside the long row.
  {
    auto db = NewJetEngine()->OpenDatabase(copy.str());
    for (const auto& f : db->FindTableDef("Table3")->Fields()) {
      if (f->Name() == "b") f->SetAllowZeroLength(kTrue);
    }
    db->Close();
  }
  fields["Table3.b"] = std::to_string(kTypeText) + "/" + std::to_string(kTrue);
  EXPECT_EQ(Fields(copy.str()), fields);
  if (have_mdbtools) {
    EXPECT_EQ(azl::testing::MdbPropAllowZeroLength(copy.str(), "Table3", "b"),
              std::optional<std::string>("yes"));
    EXPECT_EQ(ExportAll(copy.str()), exported);
  }
}

}  // namespace
}  // namespace azl::jet
