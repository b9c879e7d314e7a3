// Index definitions as the table definition holds them: against the index
// list written beside empty-indexed-* by the library that made them, the
// flags and directions its description asks for, and definitions damaged
// by hand.
#include "dbengine/format/index_def.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dbengine/base/coding.h"
#include "dbengine/format/table_def.h"
#include "dbengine/testing/open_tables.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

using azl::testing::DataFile;
using testing::OpenTables;

// "TABLE\tINDEX\t[COL, COL]" for every logical index of every user table.
std::vector<std::string> IndexLines(OpenTables& db) {
  std::vector<std::string> out;
  for (const CatalogTable& t : db.catalog().tables) {
    if (t.name.starts_with("MSys")) continue;
    auto def = db.Definition(t.name);
    EXPECT_TRUE(def.ok());
    for (const LogicalIndex& l : def->indexes.logical) {
      std::string columns;
      for (const IndexColumn& c : def->indexes.real[l.real_index].columns) {
        for (const ColumnDef& d : def->columns) {
          if (d.number == c.column_number) columns += (columns.empty() ? "" : ", ") + d.name;
        }
      }
      out.push_back(t.name + "\t" + l.name + "\t[" + columns + "]");
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> SidecarLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path + ".indexes.tsv");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class IndexDefinitionTest : public ::testing::TestWithParam<const char*> {};

TEST_P(IndexDefinitionTest, ListsTheIndexesTheSidecarNames) {
  const std::string path = DataFile(GetParam()).string();
  auto db = OpenTables::Open(path);
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(IndexLines(**db), SidecarLines(path));
}

// empty-indexed.json: ByName is [Last, -First], ByCode unique,
// CitySkipNulls ignores Nulls, the primary key on ID.
TEST_P(IndexDefinitionTest, KeepsDirectionsAndFlags) {
  auto db = OpenTables::Open(DataFile(GetParam()).string());
  ASSERT_TRUE(db.ok());
  auto def = (*db)->Definition("People");
  ASSERT_TRUE(def.ok());
  const TableIndexes& x = def->indexes;
  ASSERT_EQ(x.real.size(), 5u);
  const auto real_of = [&](const char* name) -> const RealIndex& {
    for (const LogicalIndex& l : x.logical) {
      if (l.name == name) return x.real[l.real_index];
    }
    ADD_FAILURE() << name;
    return x.real[0];
  };
  const RealIndex& by_name = real_of("ByName");
  ASSERT_EQ(by_name.columns.size(), 2u);
  EXPECT_TRUE(by_name.columns[0].ascending);
  EXPECT_FALSE(by_name.columns[1].ascending);
  EXPECT_TRUE(real_of("ByCode").unique());
  EXPECT_FALSE(real_of("ByCode").ignores_nulls());
  EXPECT_TRUE(real_of("CitySkipNulls").ignores_nulls());
  EXPECT_FALSE(real_of("ByCity").unique());
  const RealIndex& key = real_of("PrimaryKey");
  EXPECT_TRUE(key.unique());
  EXPECT_TRUE(key.required());
  EXPECT_TRUE(x.BacksPrimaryKey(key.number));
  EXPECT_FALSE(x.BacksPrimaryKey(by_name.number));
  EXPECT_EQ(key.unique_entry_count, 6000u);  // one per row, as the engine counts
  // The root number sits where the definition says.
  auto page = (*db)->pages().Read(def->page);
  ASSERT_TRUE(page.ok());
  for (const RealIndex& r : x.real) EXPECT_EQ(Load32(&(**page)[r.root_offset]), r.root.value());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IndexDefinitionTest,
                         ::testing::Values("generated/empty-indexed-jet4.mdb",
                                           "generated/empty-indexed-ace.accdb"),
                         [](const auto& info) { return azl::testing::TestNameFor(info.param); });

// People's definition (one page) with one field of its index sections
// changed, parsed again.
class DamagedIndexDefinitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = OpenTables::Open(DataFile("generated/empty-indexed-jet4.mdb").string());
    ASSERT_TRUE(db.ok());
    db_ = std::move(*db);
    auto def = db_->Definition("People");
    ASSERT_TRUE(def.ok());
    ASSERT_EQ(def->pages.size(), 1u);
    page_ = def->page;
    root_offset_ = def->indexes.real[0].root_offset;
    auto image = db_->pages().Read(page_);
    ASSERT_TRUE(image.ok());
    bytes_ = **image;
  }

  Result<TableDefinition> Parse() {
    return ParseTableDefinition(bytes_, page_, kJet4Layout, db_->codec());
  }

  // Jet 4: a column block is 4 unknown bytes, 30 of columns and the usage
  // map before the root; five blocks, then the logical entries.
  std::size_t LogicalEntry(std::size_t i) const {
    return root_offset_ - 38 + 5 * 52 + i * 28;
  }

  std::unique_ptr<OpenTables> db_;
  PageNo page_;
  std::size_t root_offset_ = 0;
  std::vector<std::uint8_t> bytes_;
};

TEST_F(DamagedIndexDefinitionTest, ParsesAsItStands) { EXPECT_TRUE(Parse().ok()); }

TEST_F(DamagedIndexDefinitionTest, ALogicalIndexOfNoRealIndexIsDamage) {
  Store32(&bytes_[LogicalEntry(2) + 8], 5);  // real indexes are 0..4
  auto def = Parse();
  ASSERT_FALSE(def.ok());
  EXPECT_NE(def.status().message().find("no such real index"), std::string::npos);
}

TEST_F(DamagedIndexDefinitionTest, ABlockWithoutColumnsIsDamage) {
  const std::size_t block = root_offset_ - 38 + 52;  // the second
  for (std::size_t k = 0; k < 10; ++k) Store16(&bytes_[block + 4 + 3 * k], 0xFFFF);
  auto def = Parse();
  ASSERT_FALSE(def.ok());
  EXPECT_NE(def.status().message().find("no column"), std::string::npos);
}

TEST_F(DamagedIndexDefinitionTest, CountsBeyondTheDefinitionAreDamage) {
  for (std::size_t offset : {kJet4Layout.tdef_real_index_count, kJet4Layout.tdef_logical_index_count}) {
    SCOPED_TRACE(offset);
    std::vector<std::uint8_t> saved = bytes_;
    Store32(&bytes_[offset], 0x01000000);
    auto def = Parse();
    ASSERT_FALSE(def.ok());
    EXPECT_EQ(def.status().code(), Code::kCorruption);
    bytes_ = saved;
  }
}

TEST_F(DamagedIndexDefinitionTest, ANameCutShortIsDamage) {
  bytes_.resize(LogicalEntry(5) + 3);  // into the first name
  auto def = Parse();
  ASSERT_FALSE(def.ok());
  EXPECT_EQ(def.status().code(), Code::kCorruption);
}

}  // namespace
}  // namespace azl::jet
