// Counting Nulls and zero-length strings, through the engine interface:
// against the counts the generating library wrote beside its files, against
// mdbtools' sums on every fixture it reads, over rows deleted and moved by
// hand, and over a damaged data page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dbengine/base/coding.h"
#include "dbengine/format/data_page.h"
#include "dbengine/engine.h"
#include "dbengine/jet_database.h"
#include "dbengine/format/long_value.h"
#include "dbengine/format/row.h"
#include "dbengine/format/usage_map.h"
#include "tests/mdbtools.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

using azl::testing::DataFile;
using azl::testing::ReadFileBytes;
using azl::testing::ScratchCopy;
using azl::testing::WriteFileBytes;

OpenOptions ReadOnly() {
  OpenOptions options;
  options.read_only = true;
  return options;
}

constexpr char kJet4[] = "generated/empty-values-jet4.mdb";
constexpr char kAce[] = "generated/empty-values-ace.accdb";

// "TABLE\tFIELD\tNULLS\tEMPTY" per table, in the engine's field order.
using CountLines = std::map<std::string, std::vector<std::string>>;

std::string Line(const std::string& table, const EmptyValueCount& c) {
  return table + "\t" + c.field + "\t" + std::to_string(c.nulls) + "\t" +
         std::to_string(c.zero_length);
}

CountLines EngineCounts(const std::string& path, const OpenOptions& options = ReadOnly()) {
  CountLines lines;
  auto db = NewJetEngine()->OpenDatabase(path, options);
  for (const auto& table : db->TableDefs()) {
    if (table->Name().starts_with("MSys")) continue;
    for (const EmptyValueCount& c : table->CountEmptyValues()) {
      lines[table->Name()].push_back(Line(table->Name(), c));
    }
  }
  return lines;
}

// FILE.counts.tsv, in the same shape (its header line left out).
CountLines OracleCounts(const std::string& path) {
  CountLines lines;
  std::ifstream in(path + ".counts.tsv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) lines[line.substr(0, line.find('\t'))].push_back(line);
  return lines;
}

TEST(EmptyValueCountTest, MatchesTheCountsWrittenBesideTheFile) {
  for (const char* fixture : {kJet4, kAce}) {
    SCOPED_TRACE(fixture);
    const std::string path = DataFile(fixture).string();
    EXPECT_EQ(EngineCounts(path), OracleCounts(path));
  }
}

// mdb-export's cells, split as a CSV reader splits them; only whether each
// cell is empty matters here: a Null and a zero-length string both leave it
// empty, and any value puts at least its quotes there.
struct ExportedColumns {
  std::vector<std::string> names;
  std::vector<std::uint64_t> empty_cells;
};

ExportedColumns EmptyCellsOf(const std::string& csv) {
  ExportedColumns out;
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  bool header = true;
  auto end_row = [&] {
    if (header) {
      out.names = cells;
      out.empty_cells.assign(cells.size(), 0);
      header = false;
    } else {
      for (std::size_t i = 0; i < cells.size() && i < out.empty_cells.size(); ++i) {
        if (cells[i].empty()) ++out.empty_cells[i];
      }
    }
    cells.clear();
  };
  for (std::size_t i = 0; i < csv.size(); ++i) {
    const char c = csv[i];
    if (quoted) {
      cell.push_back(c);
      if (c == '"' && !(i + 1 < csv.size() && csv[i + 1] == '"')) quoted = false;
      else if (c == '"') cell.push_back(csv[++i]);
    } else if (c == '"') {
      cell.push_back(c);
      quoted = true;
    } else if (c == ',' || c == '\n') {
      cells.push_back(cell);
      cell.clear();
      if (c == '\n') end_row();
    } else {
      cell.push_back(c);
    }
  }
  if (!cell.empty() || !cells.empty()) {
    cells.push_back(cell);
    end_row();
  }
  return out;
}

struct Fixture {
  const char* file;
  const char* password = nullptr;
  bool shared = false;  // not redistributed: from the shared folder, if there
};

void PrintTo(const Fixture& fixture, std::ostream* os) { *os << fixture.file; }

class MdbExportSumTest : public ::testing::TestWithParam<Fixture> {};

// For every text and memo field mdbtools can read, Nulls plus zero-length
// strings equal the empty cells of mdb-export. Calculated fields have no
// counts (mdbtools shows their stored form as if it were the value).
TEST_P(MdbExportSumTest, NullsPlusZeroLengthAreTheEmptyCells) {
  if (!azl::testing::HaveMdbTools()) GTEST_SKIP() << "mdbtools is not installed";
  std::string path;
  if (!GetParam().shared) {
    path = DataFile(GetParam().file).string();
  } else if (auto shared = azl::testing::SharedFixture(GetParam().file)) {
    path = shared->string();
  } else {
    GTEST_SKIP() << GetParam().file << " is not in the shared fixture folder";
  }
  OpenOptions options = ReadOnly();
  if (GetParam().password) options.password = GetParam().password;
  auto db = NewJetEngine()->OpenDatabase(path, options);
  std::size_t compared = 0;
  for (const std::string& name : azl::testing::MdbUserTables(path)) {
    SCOPED_TRACE(name);
    const std::optional<std::string> csv = azl::testing::MdbExport(path, name);
    ASSERT_TRUE(csv.has_value());
    const ExportedColumns exported = EmptyCellsOf(*csv);
    for (const EmptyValueCount& c : db->FindTableDef(name)->CountEmptyValues()) {
      auto it = std::find(exported.names.begin(), exported.names.end(), c.field);
      ASSERT_NE(it, exported.names.end()) << c.field;
      EXPECT_EQ(c.nulls + c.zero_length, exported.empty_cells[it - exported.names.begin()])
          << c.field;
      ++compared;
    }
  }
  RecordProperty("fields_compared", static_cast<int>(compared));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MdbExportSumTest,
    ::testing::Values(Fixture{"real/jet3-4-tables-azl-mixed.mdb"},
                      Fixture{"real/jet3-29-tables-azl-no.mdb"},
                      Fixture{"real/jet3-msproject-azl-absent.mdb"},
                      Fixture{"real/jet3-rc4-encoded.mdb"},
                      Fixture{"real/jet4-4-tables-azl-mixed.mdb"},
                      Fixture{"real/jet4-msproject-azl-absent.mdb"},
                      Fixture{"real/jet4-nonascii-column-name.mdb"},
                      Fixture{"real/jet4-no-password-sibling.mdb"},
                      Fixture{"real/jet4-password-protected.mdb", "password"},
                      Fixture{"real/jet4-rc4-encoded.mdb"},
                      Fixture{"real/jet4-no-user-tables.mdb"},
                      Fixture{"real/ace12-asset-items.accdb"},
                      Fixture{"real/ace14-calculated-fields.accdb"},
                      Fixture{"real/ace14-complex-fields.accdb"},
                      Fixture{"generated/edge-jet4.mdb"},
                      Fixture{"generated/edge-ace.accdb"},
                      Fixture{"generated/no-props-jet4.mdb"},
                      Fixture{"generated/wide-lvprop-jet4.mdb"},
                      Fixture{"generated/bare-tables-jet4.mdb"},
                      Fixture{"generated/bare-tables-ace.accdb"},
                      Fixture{kJet4},
                      Fixture{kAce},
                      Fixture{"real/jet3-northwind.mdb", nullptr, true},
                      Fixture{"real/jet4-datetest-memo-f-data-table.mdb", nullptr, true}),
    [](const ::testing::TestParamInfo<Fixture>& info) {
      return azl::testing::TestNameFor(info.param.file);
    });

// The first data page of a table in a copy, found through the engine's own
// reader, for a test to change by hand; rows are found by the text of one
// column (key_column).
class TablePage {
 public:
  TablePage(const std::string& path, const std::string& table, const std::string& key_column) {
    auto state = DatabaseState::Open(path, ReadOnly());
    EXPECT_TRUE(state.ok()) << state.status().message();
    DatabaseState& s = **state;
    layout_ = &s.pages().layout();
    def_ = *s.Definition(*s.FindTable(table)).value();
    auto pages = ReadUsageMap(s.pages(), def_.owned_map);
    EXPECT_TRUE(pages.ok());
    for (PageNo p : *pages) {
      auto image = s.pages().Read(p);
      if ((**image)[0] == kPageData && PageOwner(**image) == def_.page.value()) {
        number_ = p;
        image_ = **image;
        break;
      }
    }
    const ColumnDef* key = def_.FindColumn(key_column);
    auto page = DataPage::Parse(std::make_shared<PageImage>(image_), number_, *layout_);
    for (std::size_t i = 0; i < page->row_count(); ++i) {
      auto slot = page->Slot(i);
      if (slot->deleted()) continue;
      live_rows_.push_back(i);
      auto view = RowView::Parse(page->RowBytes(*slot), *layout_, true);
      auto range = view->Value(*key);
      if (!*range) continue;
      const Bytes bytes = page->RowBytes(*slot).subspan((*range)->offset, (*range)->length);
      keys_[s.codec().Decode(bytes)] = i;
    }
    db_bytes_ = ReadFileBytes(path);
  }

  const FormatLayout& layout() const { return *layout_; }
  const TableDefinition& definition() const { return def_; }
  PageNo number() const { return number_; }
  PageImage& image() { return image_; }
  const std::vector<std::size_t>& live_rows() const { return live_rows_; }
  // The row whose key column holds that text.
  std::size_t Row(const std::string& key) const { return keys_.at(key); }
  RowExtent Extent(std::size_t row) const { return RowExtentOf(image_, *layout_, row); }
  Bytes RowBytes(std::size_t row) const {
    const RowExtent e = Extent(row);
    return Bytes(image_).subspan(e.start, e.end - e.start);
  }

  void WriteTo(const std::string& path) {
    std::copy(image_.begin(), image_.end(), db_bytes_.begin() + number_.value() * image_.size());
    WriteFileBytes(path, db_bytes_);
  }

 private:
  const FormatLayout* layout_ = nullptr;
  TableDefinition def_;
  PageNo number_;
  PageImage image_;
  std::vector<std::size_t> live_rows_;
  std::map<std::string, std::size_t> keys_;
  std::string db_bytes_;
};

class CustomersPage : public TablePage {
 public:
  explicit CustomersPage(const std::string& path) : TablePage(path, "Customers", "Name") {}
};

std::vector<std::string> CustomersCounts(const std::string& path) {
  return EngineCounts(path).at("Customers");
}

TEST(EmptyValueCountTest, DeletedRowsAreNotCounted) {
  ScratchCopy copy(DataFile(kJet4));
  CustomersPage page(copy.str());
  // Customer 5: Fax Null, Comment zero-length.
  ASSERT_TRUE(DeleteRow(page.image(), kJet4Layout, page.number(), page.Row("Customer 5")).ok());
  page.WriteTo(copy.str());
  EXPECT_EQ(CustomersCounts(copy.str()),
            (std::vector<std::string>{"Customers\tName\t0\t0", "Customers\tFax\t9\t10",
                                      "Customers\tComment\t8\t7"}));
}

// A row that grew and moved leaves a pointer in its slot; the row itself,
// elsewhere, is flagged deleted so that a walk meets it once, through the
// pointer. Here Customer 4's slot points at a copy of Customer 5's bytes, so
// the counts show both that the pointer is followed and that the copy is
// not counted again on its own.
TEST(EmptyValueCountTest, AMovedRowIsCountedOnceWhereItNowIs) {
  ScratchCopy copy(DataFile(kJet4));
  CustomersPage page(copy.str());
  PageImage& img = page.image();
  const RowExtent five = page.Extent(page.Row("Customer 5"));
  const std::vector<std::uint8_t> moved(img.begin() + five.start, img.begin() + five.end);
  ASSERT_TRUE(HasRoomFor(img, kJet4Layout, moved.size()));
  const RowNo target = AppendRow(img, kJet4Layout, moved);
  img[kJet4Layout.data_row_table + 2 * target.value() + 1] |= kRowDeleted >> 8;
  // Customer 4's slot keeps its length; its first 4 bytes point at the copy.
  const std::size_t four = page.Row("Customer 4");
  const RowExtent at = page.Extent(four);
  ASSERT_GE(at.end - at.start, 4u);
  Store32(&img[at.start], RowPointer{page.number(), target}.Encode());
  img[kJet4Layout.data_row_table + 2 * four + 1] |= kRowOverflow >> 8;
  page.WriteTo(copy.str());
  // Fax: one zero-length string fewer, one Null more; Comment: one
  // zero-length string more.
  EXPECT_EQ(CustomersCounts(copy.str()),
            (std::vector<std::string>{"Customers\tName\t0\t0", "Customers\tFax\t11\t9",
                                      "Customers\tComment\t8\t9"}));
}

// Jet 3: one-byte offsets, a jump table in this 256-byte-plus row, code-page
// text and Jet 3 long values. The file holds no zero-length string, so one
// text and one memo value of its only row are made zero-length by hand
// (the memo as an inline long value of length 0, as an empty memo is
// stored); mdbtools, reading the changed copy, sees the same sums.
TEST(EmptyValueCountTest, ZeroLengthTextAndMemoInAJet3Row) {
  const char* kJet3 = "real/jet3-msproject-azl-absent.mdb";
  ScratchCopy copy(DataFile(kJet3));
  TablePage page(copy.str(), "MSP_PROJECTS", "PROJ_NAME");
  ASSERT_EQ(page.layout().version, JetVersion::kJet3);
  ASSERT_EQ(page.live_rows().size(), 1u);
  const std::size_t row = page.live_rows()[0];
  ASSERT_GE(page.RowBytes(row).size(), 256u);  // so it has a jump table
  const ColumnDef* text = page.definition().FindColumn("PROJ_NAME");
  const ColumnDef* memo = page.definition().FindColumn("PROJ_PROP_AUTHOR");
  auto once = RebuildRow(page.RowBytes(row), page.layout(), *text, Bytes(), 0);
  ASSERT_TRUE(once.ok()) << once.status().message();
  const std::uint8_t empty_memo[kLongValueHeaderSize] = {0, 0, 0, kLongValueInline};
  auto twice = RebuildRow(*once, page.layout(), *memo, Bytes(empty_memo), 0);
  ASSERT_TRUE(twice.ok()) << twice.status().message();
  ASSERT_TRUE(ReplaceRow(page.image(), page.layout(), page.number(), row, *twice).ok());
  page.WriteTo(copy.str());

  // Both held text before (mdbtools' sums say no Null and no empty string
  // anywhere in these two); every other count stays as it was.
  std::vector<std::string> expected = EngineCounts(DataFile(kJet3).string()).at("MSP_PROJECTS");
  for (std::string& line : expected) {
    for (const char* field : {"PROJ_NAME", "PROJ_PROP_AUTHOR"}) {
      const std::string head = std::string("MSP_PROJECTS\t") + field + "\t";
      if (line.starts_with(head)) {
        EXPECT_EQ(line, head + "0\t0");
        line = head + "0\t1";
      }
    }
  }
  EXPECT_EQ(EngineCounts(copy.str()).at("MSP_PROJECTS"), expected);

  if (!azl::testing::HaveMdbTools()) return;
  const ExportedColumns exported =
      EmptyCellsOf(azl::testing::MdbExport(copy.str(), "MSP_PROJECTS").value_or(""));
  for (const char* field : {"PROJ_NAME", "PROJ_PROP_AUTHOR"}) {
    auto it = std::find(exported.names.begin(), exported.names.end(), field);
    ASSERT_NE(it, exported.names.end()) << field;
    EXPECT_EQ(exported.empty_cells[it - exported.names.begin()], 1u) << field;
  }
}

// A data page whose row table cannot fit is damage: the error names the
// table, and the other tables still count.
TEST(EmptyValueCountTest, ADamagedDataPageNamesItsTable) {
  ScratchCopy copy(DataFile(kJet4));
  CustomersPage page(copy.str());
  Store16(&page.image()[kJet4Layout.data_row_count], 0xFFFF);
  page.WriteTo(copy.str());
  auto db = NewJetEngine()->OpenDatabase(copy.str(), ReadOnly());
  try {
    db->FindTableDef("Customers")->CountEmptyValues();
    FAIL() << "no error";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), ErrorNumber::kNotDatabase);
    EXPECT_NE(e.text().find("table Customers"), std::string::npos) << e.text();
  }
  const std::vector<EmptyValueCount> empty = db->FindTableDef("All Empty")->CountEmptyValues();
  ASSERT_EQ(empty.size(), 2u);
  EXPECT_EQ(empty[0].zero_length, 5u);
}

// Whatever bytes are damaged, counting every table ends, with counts or an
// EngineError for that table (under the sanitizers, without reading out of
// bounds): the walk is bounded by the pages and the row tables.
TEST(EmptyValueCountTest, FlippedBytesGiveCountsOrAnErrorOfThatTable) {
  const std::string original = ReadFileBytes(DataFile(kJet4));
  std::mt19937 rng(1414);
  azl::testing::ScratchDir dir;
  const std::string path = (dir.path() / "damaged.mdb").string();
  int counted = 0;
  int refused = 0;
  for (int round = 0; round < 200; ++round) {
    std::string bytes = original;
    for (int i = 1 + static_cast<int>(rng() % 6); i > 0; --i) {
      // Past the catalog's first pages, where the tables' rows and memos are.
      const std::size_t at = 8 * kJet4Layout.page_size + rng() % (bytes.size() - 8 * 4096);
      bytes[at] = static_cast<char>(bytes[at] ^ (1u << (rng() % 8)));
    }
    WriteFileBytes(path, bytes);
    std::unique_ptr<Database> db;
    std::vector<std::shared_ptr<TableDef>> tables;
    try {
      db = NewJetEngine()->OpenDatabase(path, ReadOnly());
      tables = db->TableDefs();
    } catch (const EngineError&) {
      continue;
    }
    for (const auto& table : tables) {
      try {
        table->CountEmptyValues();
        ++counted;
      } catch (const EngineError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::kNotDatabase) << e.text();
        EXPECT_NE(e.text().find(table->Name()), std::string::npos) << e.text();
        ++refused;
      }
    }
  }
  EXPECT_GT(counted, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace azl::jet
