// Indexes written anew after zero-length strings became Null: on copies of
// empty-indexed-*, the whole sequence the command will run (rows, then the
// new trees and the switch, then the old pages given back), judged by our
// index check, the counts and the other readers; a run cut after each step
// mended by the next; and the refusals.
#include "dbengine/write/index_rebuild.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dbengine/base/coding.h"
#include "dbengine/format/index_tree.h"
#include "dbengine/format/row_walk.h"
#include "dbengine/format/usage_map.h"
#include "dbengine/testing/nulling_test_util.h"
#include "dbengine/testing/open_tables.h"
#include "dbengine/write/index_rekey.h"
#include "dbengine/write/zero_length_rows.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

using azl::testing::DataFile;
using testing::OpenTables;

const std::set<std::string> kPeopleFields{"First", "Last", "City", "Code", "Notes"};

// Where a run stops, as a crash would stop it after a sync.
enum class Stop { kNever, kAfterRows, kBeforeSwitch, kBeforeGivingBack };

// The steps of one run over one table, in the order the command takes
// them; what it gives back, for the tests to look at.
struct RunResult {
  std::vector<PageNo> given_back;
  std::vector<PageNo> new_pages;
};

Result<RunResult> RunEmptyToNull(OpenTables& db, const std::string& table_name,
                                 const std::set<std::string>& fields, Stop stop) {
  PageFile& pages = db.pages();
  auto def = db.Definition(table_name);
  if (!def.ok()) return def.status();
  const std::vector<const ColumnDef*> columns = testing::TextColumns(*def, fields);
  auto scan = FindZeroLengthRows(pages, *def, db.codec(), columns);
  if (!scan.ok()) return scan.status();

  // 1. The rows, made durable before any index changes.
  WritePlan rows(pages);
  AZL_RETURN_IF_ERROR(PlanZeroLengthToNull(rows, pages, *def, scan->rows));
  AZL_RETURN_IF_ERROR(rows.Apply(pages));
  AZL_RETURN_IF_ERROR(pages.Sync());
  RunResult out;
  if (stop == Stop::kAfterRows) return out;

  // 2. Every index holding a chosen field, from the rows as they now are.
  std::vector<std::uint16_t> numbers;
  for (const ColumnDef* c : columns) numbers.push_back(c->number);
  WritePlan indexes(pages);
  // An index whose entries come out as they are stays; its pages that no
  // tree reaches (a cut run's) go back all the same.
  std::vector<PageNo> in_use;
  std::vector<const RealIndex*> covered;
  for (const RealIndex& index : def->indexes.real) {
    auto tree = ReadIndexTree(pages, def->page, index.root);
    if (!tree.ok()) return tree.status();
    if (!IndexCovers(index, numbers)) {
      in_use.insert(in_use.end(), tree->pages.begin(), tree->pages.end());
      continue;
    }
    covered.push_back(&index);
    auto entries = RekeyToNull(tree->entries, *def, index, scan->targets, pages.layout());
    if (!entries.ok()) return entries.status();
    if (*entries == tree->entries) {
      in_use.insert(in_use.end(), tree->pages.begin(), tree->pages.end());
      continue;
    }
    auto built = PlanIndexRebuild(indexes, pages, *def, index, *entries, db.codec());
    if (!built.ok()) return built.status();
    in_use.insert(in_use.end(), built->pages.begin(), built->pages.end());
    out.new_pages.insert(out.new_pages.end(), built->pages.begin(), built->pages.end());
  }
  AZL_RETURN_IF_ERROR(indexes.WriteUncommitted(pages));
  AZL_RETURN_IF_ERROR(pages.Sync());
  if (stop == Stop::kBeforeSwitch) return out;
  AZL_RETURN_IF_ERROR(indexes.WriteCommit(pages));
  AZL_RETURN_IF_ERROR(pages.Sync());
  if (stop == Stop::kBeforeGivingBack) return out;

  // 3. The pages no tree reaches any more.
  WritePlan give_back(pages);
  for (const RealIndex* index : covered) {
    auto old = PagesToGiveBack(pages, *def, *index, in_use);
    if (!old.ok()) return old.status();
    AZL_RETURN_IF_ERROR(PlanIndexPagesDisowned(give_back, pages.layout(), *index, *old));
    AZL_RETURN_IF_ERROR(PlanPagesFreed(give_back, pages.layout(), *old));
    out.given_back.insert(out.given_back.end(), old->begin(), old->end());
  }
  AZL_RETURN_IF_ERROR(give_back.Apply(pages));
  AZL_RETURN_IF_ERROR(pages.Sync());
  return out;
}

// Every index of the table, name and entries.
std::vector<std::pair<std::string, std::vector<IndexEntry>>> Indexes(OpenTables& db,
                                                                     const std::string& table) {
  std::vector<std::pair<std::string, std::vector<IndexEntry>>> out;
  auto def = db.Definition(table);
  EXPECT_TRUE(def.ok());
  for (const RealIndex& index : def->indexes.real) {
    auto tree = ReadIndexTree(db.pages(), def->page, index.root);
    EXPECT_TRUE(tree.ok()) << tree.status().message();
    out.emplace_back(def->indexes.NameOf(index.number), tree.ok() ? tree->entries : std::vector<IndexEntry>{});
  }
  return out;
}

std::size_t EntriesOf(OpenTables& db, const std::string& table, const std::string& index) {
  for (const auto& [name, entries] : Indexes(db, table)) {
    if (name == index) return entries.size();
  }
  ADD_FAILURE() << index;
  return 0;
}

class IndexRebuildTest : public ::testing::TestWithParam<const char*> {};

TEST_P(IndexRebuildTest, EveryReaderAndEveryIndexAgree) {
  const std::string original = DataFile(GetParam()).string();
  auto db = OpenTables::Open(original);
  ASSERT_TRUE(db.ok());
  auto run = RunEmptyToNull(**db, "People", kPeopleFields, Stop::kNever);
  ASSERT_TRUE(run.ok()) << run.status().message();

  testing::ExpectEveryIndexSound(**db);
  // 1004 Nulls and 2005 zero-length strings in City: the index that ignores
  // Nulls keeps neither; the rest hold every row, ByCode its 61 Nulls.
  EXPECT_EQ(EntriesOf(**db, "People", "CitySkipNulls"), 6000u - 1004 - 2005);
  EXPECT_EQ(EntriesOf(**db, "People", "ByCode"), 6000u);
  auto def = (*db)->Definition("People");
  auto counts = CountEmptyValues((*db)->pages(), *def, (*db)->codec(),
                                 testing::TextColumns(*def, kPeopleFields));
  ASSERT_TRUE(counts.ok());
  for (const ColumnValueCounts& c : *counts) EXPECT_EQ(c.zero_length, 0u) << c.column->name;

  // The old trees went back: free in the global map, out of the index maps
  // (which the index check holds to their trees).
  EXPECT_FALSE(run->given_back.empty());
  for (PageNo page : run->given_back) {
    auto free = UsageMapHas((*db)->pages(), kGlobalUsageMap, page);
    ASSERT_TRUE(free.ok());
    EXPECT_TRUE(*free) << page.value();
  }
  for (PageNo page : run->new_pages) {
    auto free = UsageMapHas((*db)->pages(), kGlobalUsageMap, page);
    ASSERT_TRUE(free.ok());
    EXPECT_FALSE(*free) << page.value();
  }

  azl::testing::ScratchDir dir;
  const std::string changed = (dir.path() / ("changed" + DataFile(GetParam()).extension().string())).string();
  azl::testing::WriteFileBytes(changed, std::string((*db)->bytes().begin(), (*db)->bytes().end()));
  testing::ExpectMdbExportUnchanged(original, changed);
  testing::ExpectMdbReaderSeesNulls(original, changed, "People", kPeopleFields);
}

// A run stopped after each durable step leaves a file every reader opens,
// with each index whole (the old one, or the new); the next run finishes
// the job: the same entries as an uncut run, and no page left behind.
TEST_P(IndexRebuildTest, ACutRunIsMendedByTheNext) {
  auto uncut = OpenTables::Open(DataFile(GetParam()).string());
  ASSERT_TRUE(uncut.ok());
  ASSERT_TRUE(RunEmptyToNull(**uncut, "People", kPeopleFields, Stop::kNever).ok());
  const auto expected = Indexes(**uncut, "People");

  for (Stop stop : {Stop::kAfterRows, Stop::kBeforeSwitch, Stop::kBeforeGivingBack}) {
    SCOPED_TRACE(static_cast<int>(stop));
    auto db = OpenTables::Open(DataFile(GetParam()).string());
    ASSERT_TRUE(db.ok());
    const auto before = Indexes(**db, "People");
    auto cut = RunEmptyToNull(**db, "People", kPeopleFields, stop);
    ASSERT_TRUE(cut.ok()) << cut.status().message();
    // Until the switch every tree is the old one, whole: behind its rows,
    // which the index check sees.
    EXPECT_EQ(Indexes(**db, "People"), stop == Stop::kBeforeGivingBack ? expected : before);
    if (stop == Stop::kAfterRows) {
      auto def = (*db)->Definition("People");
      auto checks = CheckIndexes((*db)->pages(), *def, (*db)->codec());
      ASSERT_TRUE(checks.ok());
      for (const IndexCheck& c : *checks) {
        EXPECT_EQ(c.ok(), c.name == "PrimaryKey") << c.name;
      }
    }

    auto mend = RunEmptyToNull(**db, "People", kPeopleFields, Stop::kNever);
    ASSERT_TRUE(mend.ok()) << mend.status().message();
    EXPECT_EQ(Indexes(**db, "People"), expected);
    testing::ExpectEveryIndexSound(**db);
    // What the cut run made for a switch that never came goes back too.
    for (PageNo page : cut->new_pages) {
      if (stop != Stop::kBeforeSwitch) break;
      EXPECT_NE(std::find(mend->given_back.begin(), mend->given_back.end(), page),
                mend->given_back.end())
          << page.value();
    }
  }
}

// "Required Empty" has a text primary key holding "": its field is passed
// over, and the index refuses the change if it is not.
TEST_P(IndexRebuildTest, APrimaryKeyRefusesNull) {
  auto db = OpenTables::Open(DataFile(GetParam()).string());
  ASSERT_TRUE(db.ok());
  const std::vector<std::uint8_t> before = (*db)->bytes();
  auto def = (*db)->Definition("Required Empty");
  ASSERT_TRUE(def.ok());
  const auto columns = testing::TextColumns(*def);
  auto scan = FindZeroLengthRows((*db)->pages(), *def, (*db)->codec(), columns);
  ASSERT_TRUE(scan.ok());
  ASSERT_EQ(def->indexes.real.size(), 1u);
  const RealIndex& key = def->indexes.real[0];
  EXPECT_FALSE(IndexAllowsNull(def->indexes, key));
  auto tree = ReadIndexTree((*db)->pages(), def->page, key.root);
  ASSERT_TRUE(tree.ok());
  auto entries = RekeyToNull(tree->entries, *def, key, scan->targets, (*db)->pages().layout());
  ASSERT_FALSE(entries.ok());
  EXPECT_EQ(entries.status().code(), Code::kCannotChange);
  EXPECT_EQ((*db)->bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IndexRebuildTest,
                         ::testing::Values("generated/empty-indexed-jet4.mdb",
                                           "generated/empty-indexed-ace.accdb"),
                         [](const auto& info) { return azl::testing::TestNameFor(info.param); });

// A root number split by a page boundary cannot be switched in one write.
TEST(IndexRebuildTest, ARootAcrossTwoDefinitionPagesIsRefused) {
  auto db = OpenTables::Open(DataFile("generated/empty-indexed-jet4.mdb").string());
  ASSERT_TRUE(db.ok());
  auto def = (*db)->Definition("People");
  ASSERT_TRUE(def.ok());
  def->pages = {def->page, PageNo(7)};
  RealIndex index = def->indexes.real[1];
  index.root_offset = (*db)->pages().page_size() - 2;
  WritePlan plan((*db)->pages());
  auto built = PlanIndexRebuild(plan, (*db)->pages(), *def, index, {}, (*db)->codec());
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.status().code(), Code::kCannotChange);
  EXPECT_TRUE(plan.empty());
}

TEST(PlaceInDefinitionTest, CountsTheHeaderOfEveryFurtherPage) {
  TableDefinition def;
  def.page = PageNo(10);
  def.pages = {PageNo(10), PageNo(20), PageNo(30)};
  const std::size_t page = 4096;
  EXPECT_EQ(PlaceInDefinition(def, 0, page).page, PageNo(10));
  EXPECT_EQ(PlaceInDefinition(def, page - 1, page).offset, page - 1);
  EXPECT_EQ(PlaceInDefinition(def, page, page).page, PageNo(20));
  EXPECT_EQ(PlaceInDefinition(def, page, page).offset, 8u);
  EXPECT_EQ(PlaceInDefinition(def, page + (page - 8), page).page, PageNo(30));
  EXPECT_EQ(PlaceInDefinition(def, page + (page - 8), page).offset, 8u);
  EXPECT_TRUE(PlaceInDefinition(def, page + 2 * (page - 8), page).page.is_none());
}

}  // namespace
}  // namespace azl::jet
