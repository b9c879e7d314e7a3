// The index check over every fixture as it stands (each written by Access or
// by an independent library, so each must pass), and what it reports for
// indexes damaged by hand.
#include "dbengine/format/index_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbengine/base/coding.h"
#include "dbengine/format/index_page.h"
#include "dbengine/format/index_tree.h"
#include "dbengine/testing/open_tables.h"
#include "dbengine/write/usage_map_edit.h"
#include "dbengine/write/write_plan.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

namespace fs = std::filesystem;
using testing::OpenTables;

struct Fixture {
  fs::path path;
  std::optional<std::string> password;
};

// Passwords of the Office-encrypted fixtures (tests/data/real/README.md).
const std::map<std::string, std::string>& Passwords() {
  static const std::map<std::string, std::string> kPasswords{
      {"ace12-office-encrypted-rc4.accdb", "Test123"},
      {"ace14-office-encrypted-agile.accdb", "Test123"},
      {"ace14-office-encrypted-nonstandard-provider.accdb", "password"},
      {"ace14-agile-encrypted.accdb", "password"},
  };
  return kPasswords;
}

std::vector<Fixture> AllFixtures() {
  std::vector<fs::path> paths;
  for (const char* dir : {"real", "generated"}) {
    for (const auto& entry : fs::directory_iterator(azl::testing::DataFile(dir))) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".mdb" || ext == ".accdb") paths.push_back(entry.path());
    }
  }
  for (const char* shared : {"real/jet3-northwind.mdb", "real/jet4-datetest-memo-f-data-table.mdb"}) {
    if (auto p = azl::testing::SharedFixture(shared)) paths.push_back(*p);
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Fixture> out;
  for (const fs::path& p : paths) {
    auto pw = Passwords().find(p.filename().string());
    out.push_back({p, pw == Passwords().end() ? std::nullopt : std::optional(pw->second)});
  }
  return out;
}

class IndexCheckFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(IndexCheckFixtureTest, EveryIndexAgreesWithItsRows) {
  auto db = OpenTables::Open(GetParam().path.string(), GetParam().password);
  ASSERT_TRUE(db.ok()) << db.status().message();
  auto defs = (*db)->AllDefinitions();
  ASSERT_TRUE(defs.ok()) << defs.status().message();
  for (const TableDefinition& def : *defs) {
    SCOPED_TRACE("definition page " + std::to_string(def.page.value()));
    auto checks = CheckIndexes((*db)->pages(), def, (*db)->codec());
    ASSERT_TRUE(checks.ok()) << checks.status().message();
    for (const IndexCheck& c : *checks) {
      EXPECT_TRUE(c.ok()) << c.name << ": " << c.problems.front();
      EXPECT_EQ(c.entries, c.rows) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IndexCheckFixtureTest, ::testing::ValuesIn(AllFixtures()),
                         [](const auto& info) {
                           return azl::testing::TestNameFor(info.param.path.filename().string());
                         });

// An index of People in empty-indexed-jet4.mdb damaged by hand: one thing
// changed on one page, and the check names it.
struct DamageCase {
  const char* name;
  const char* index;
  // Changes the tree's pages (through `pages`), given the tree as read.
  std::function<void(PageFile& pages, const RealIndex& index, const IndexTree& tree)> damage;
  const char* reported;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Decodes a page, lets `edit` change it, and writes it back.
void EditIndexPage(PageFile& pages, PageNo number, const std::function<void(IndexPage&)>& edit) {
  auto image = pages.Read(number);
  ASSERT_TRUE(image.ok());
  auto page = DecodeIndexPage(**image, number, pages.layout());
  ASSERT_TRUE(page.ok());
  edit(*page);
  ASSERT_TRUE(pages.Write(number, EncodeIndexPage(*page, pages.layout())).ok());
}

class IndexCheckDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(IndexCheckDamageTest, NamesTheFault) {
  auto db = OpenTables::Open(azl::testing::DataFile("generated/empty-indexed-jet4.mdb").string());
  ASSERT_TRUE(db.ok());
  auto def = (*db)->Definition("People");
  ASSERT_TRUE(def.ok());
  const RealIndex* index = nullptr;
  for (const RealIndex& r : def->indexes.real) {
    if (def->indexes.NameOf(r.number) == GetParam().index) index = &r;
  }
  ASSERT_NE(index, nullptr);
  auto tree = ReadIndexTree((*db)->pages(), def->page, index->root);
  ASSERT_TRUE(tree.ok());
  GetParam().damage((*db)->pages(), *index, *tree);

  auto checks = CheckIndexes((*db)->pages(), *def, (*db)->codec());
  ASSERT_TRUE(checks.ok()) << checks.status().message();
  for (const IndexCheck& c : *checks) {
    if (c.name != GetParam().index) {
      EXPECT_TRUE(c.ok()) << c.name;
      continue;
    }
    ASSERT_FALSE(c.ok());
    bool named = false;
    for (const std::string& p : c.problems) named = named || p.find(GetParam().reported) != std::string::npos;
    EXPECT_TRUE(named) << c.problems.front();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, IndexCheckDamageTest,
    ::testing::Values(
        // ByCity's first leaf starts with its 1004 Null entries, in row order.
        DamageCase{"EntriesSwapped", "ByCity",
                   [](PageFile& pages, const RealIndex&, const IndexTree& tree) {
                     EditIndexPage(pages, tree.leaves[0], [](IndexPage& p) {
                       std::swap(p.entries[0], p.entries[1]);
                     });
                   },
                   "out of order"},
        DamageCase{"EntryMissing", "ByCity",
                   [](PageFile& pages, const RealIndex&, const IndexTree& tree) {
                     EditIndexPage(pages, tree.leaves[0],
                                   [](IndexPage& p) { p.entries.erase(p.entries.begin() + 1); });
                   },
                   "has no entry"},
        DamageCase{"EntryForNoRow", "ByCity",
                   [](PageFile& pages, const RealIndex&, const IndexTree& tree) {
                     EditIndexPage(pages, tree.leaves[0], [](IndexPage& p) {
                       p.entries[1].row = RowPointer{PageNo(3), RowNo(7)};
                     });
                   },
                   "which is no live row"},
        // ByCode: the Nulls, the one zero-length string, then C00001...
        DamageCase{"KeyOfAnotherValue", "ByCode",
                   [](PageFile& pages, const RealIndex&, const IndexTree& tree) {
                     EditIndexPage(pages, tree.leaves[0], [](IndexPage& p) {
                       p.entries[62].key = {0x7F, 0x01, 0x00};
                     });
                   },
                   "does not hold its value of Code"},
        DamageCase{"UniqueKeyTwice", "ByCode",
                   [](PageFile& pages, const RealIndex&, const IndexTree& tree) {
                     EditIndexPage(pages, tree.leaves[0], [](IndexPage& p) {
                       p.entries[63].key = p.entries[62].key;
                     });
                   },
                   "unique index holds the same key"},
        DamageCase{"LeafLinkBroken", "ByName",
                   [](PageFile& pages, const RealIndex&, const IndexTree& tree) {
                     EditIndexPage(pages, tree.leaves[1], [](IndexPage& p) { p.prev = PageNo::None(); });
                   },
                   "not linked"},
        DamageCase{"IntermediateEntryStale", "ByName",
                   [](PageFile& pages, const RealIndex& index, const IndexTree&) {
                     EditIndexPage(pages, index.root, [](IndexPage& p) {
                       p.entries[0].row.row = RowNo(p.entries[0].row.row.value() ^ 1);
                     });
                   },
                   "does not end its entry"},
        DamageCase{"MapNamesAPageOutsideTheTree", "CitySkipNulls",
                   [](PageFile& pages, const RealIndex& index, const IndexTree&) {
                     WritePlan plan(pages);
                     ASSERT_TRUE(MarkPage(plan, pages.layout(), index.usage_map, PageNo(3), true,
                                          "map").ok());
                     ASSERT_TRUE(plan.Apply(pages).ok());
                   },
                   "its usage map names"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every byte of the header, mask and entries of `Required Empty`'s index
// (one leaf, three entries) set to 00, FF and to itself XOR 55 in turn:
// reading the tree and checking it against the rows ends in a status or a
// report, never a crash (the sanitizer build turns an overread into a
// failure).
TEST(IndexCheckDamageTest, EveryByteOfALeafChangedFailsCleanly) {
  auto db = OpenTables::Open(azl::testing::DataFile("generated/empty-indexed-jet4.mdb").string());
  ASSERT_TRUE(db.ok());
  PageFile& pages = (*db)->pages();
  auto def = (*db)->Definition("Required Empty");
  ASSERT_TRUE(def.ok());
  const PageNo leaf = def->indexes.real[0].root;
  auto original = pages.Read(leaf);
  ASSERT_TRUE(original.ok());
  const PageImage saved = **original;
  std::size_t refused = 0;
  std::size_t reported = 0;
  for (std::size_t offset = 0; offset < 520; ++offset) {
    for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF},
                               static_cast<std::uint8_t>(saved[offset] ^ 0x55)}) {
      if (value == saved[offset]) continue;
      PageImage damaged = saved;
      damaged[offset] = value;
      ASSERT_TRUE(pages.Write(leaf, damaged).ok());
      auto checks = CheckIndexes(pages, *def, (*db)->codec());
      if (!checks.ok()) {
        ++refused;
      } else if (!(*checks)[0].ok()) {
        ++reported;
      }
    }
  }
  ASSERT_TRUE(pages.Write(leaf, saved).ok());
  // Most changes are found one way or the other (bytes past the entries,
  // the free-space field and the unknown ones change nothing we read).
  EXPECT_GT(refused + reported, 400u);
}

}  // namespace
}  // namespace azl::jet
