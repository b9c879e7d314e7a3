// TableDef::EmptyToNull through the Jet engine, on copies of the fixtures
// with zero-length strings: what it counts against what the rows held,
// the dry run against the run, what every reader and every index sees
// after; the fields it passes over and why; a run cut at every write, and
// mended by the next; a power loss anywhere, mended alike.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <random>

#include "dbengine/database_state.h"
#include "dbengine/format/usage_map.h"
#include "dbengine/engine.h"
#include "dbengine/jet_database.h"
#include "dbengine/jet_engine.h"
#include "dbengine/testing/faulty_env.h"
#include "dbengine/testing/faulty_file.h"
#include "dbengine/testing/memory_file.h"
#include "dbengine/testing/memory_env.h"
#include "dbengine/testing/nulling_test_util.h"
#include "dbengine/testing/open_tables.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

using azl::testing::DataFile;
using azl::testing::ScratchCopy;

// The text and memo fields of a table that are not calculated, by name.
std::vector<std::string> TextFields(TableDef& table) {
  std::vector<std::string> out;
  for (const auto& f : table.Fields()) {
    if (f->HasAllowZeroLength()) out.push_back(f->Name());
  }
  return out;
}

std::map<std::string, EmptyValueCount> Counts(TableDef& table) {
  std::map<std::string, EmptyValueCount> out;
  for (EmptyValueCount& c : table.CountEmptyValues()) out[c.field] = c;
  return out;
}

void ExpectIndexesSound(const std::string& path) {
  auto db = testing::OpenTables::Open(path);
  ASSERT_TRUE(db.ok()) << db.status().message();
  testing::ExpectEveryIndexSound(**db);
}

// No page is both free in the global usage map and owned in the usage map
// of one of the table's indexes, which would let the next allocation hand
// out a page an index still claims. A rebuild or a give-back cut short may
// leave a page owned by no one, never one that is both.
void ExpectNoPageFreeAndOwned(const std::string& path, const std::string& table) {
  auto db = testing::OpenTables::Open(path);
  ASSERT_TRUE(db.ok()) << db.status().message();
  auto def = (*db)->Definition(table);
  ASSERT_TRUE(def.ok()) << def.status().message();
  auto free = ReadUsageMap((*db)->pages(), kGlobalUsageMap, PastEnd::kIgnore);
  ASSERT_TRUE(free.ok()) << free.status().message();
  const std::set<PageNo> free_pages(free->begin(), free->end());
  for (const RealIndex& index : def->indexes.real) {
    auto owned = ReadUsageMap((*db)->pages(), index.usage_map);
    ASSERT_TRUE(owned.ok()) << owned.status().message();
    for (PageNo page : *owned) {
      EXPECT_EQ(free_pages.count(page), 0u)
          << "page " << page.value() << " is free and owned by index " << index.number;
    }
  }
}

struct FileCase {
  const char* file;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file; }

class EmptyToNullTest : public ::testing::TestWithParam<FileCase> {};

// Every text and memo field of every user table: the dry run writes
// nothing and says what the run then does; afterwards no field holds a
// zero-length string, its Nulls are up by its count, every index agrees
// with its rows, and the independent readers see the same rows with ""
// made Null.
TEST_P(EmptyToNullTest, EveryZeroLengthStringBecomesNullAndNothingElseChanges) {
  const std::string original = DataFile(GetParam().file).string();
  ScratchCopy copy(original);
  auto engine = azl::NewJetEngine();
  std::map<std::string, std::set<std::string>> nulled_fields;
  {
    auto db = engine->OpenDatabase(copy.str());
    for (const auto& table : db->TableDefs()) {
      if (table->Name().rfind("MSys", 0) == 0) continue;
      SCOPED_TRACE(table->Name());
      const std::vector<std::string> fields = TextFields(*table);
      if (fields.empty()) continue;
      const auto before = Counts(*table);
      const std::string before_bytes = azl::testing::ReadFileBytes(copy.path());
      const EmptyToNullResult dry = table->EmptyToNull(fields, true);
      EXPECT_TRUE(azl::testing::ReadFileBytes(copy.path()) == before_bytes) << "the dry run wrote";
      const EmptyToNullResult run = table->EmptyToNull(fields, false);
      ASSERT_EQ(run.nulled.size(), dry.nulled.size());
      ASSERT_EQ(run.passed_over.size(), dry.passed_over.size());
      const auto after = Counts(*table);
      for (std::size_t i = 0; i < run.nulled.size(); ++i) {
        const NulledField& n = run.nulled[i];
        SCOPED_TRACE(n.field);
        EXPECT_EQ(n.field, dry.nulled[i].field);
        EXPECT_EQ(n.count, dry.nulled[i].count);
        EXPECT_EQ(n.count, before.at(n.field).zero_length);
        EXPECT_EQ(after.at(n.field).zero_length, 0u);
        EXPECT_EQ(after.at(n.field).nulls, before.at(n.field).nulls + n.count);
        if (n.count != 0) nulled_fields[table->Name()].insert(n.field);
      }
      for (const PassedOverField& p : run.passed_over) {
        EXPECT_EQ(after.at(p.field).zero_length, before.at(p.field).zero_length) << p.reason;
      }
    }
    db->Flush();
    db->Close();
  }
  ExpectIndexesSound(copy.str());
  // The independent readers over the tables that changed (some fixtures
  // have hundreds of others): mdbtools prints Null and "" alike, so its
  // export must not change; mdb-reader tells them apart.
  for (const auto& [table, fields] : nulled_fields) {
    if (azl::testing::HaveMdbTools()) {
      EXPECT_EQ(azl::testing::MdbExport(copy.str(), table), azl::testing::MdbExport(original, table))
          << table;
    }
    testing::ExpectMdbReaderSeesNulls(original, copy.str(), table, fields);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, EmptyToNullTest,
    ::testing::Values(FileCase{"generated/empty-values-jet4.mdb"},
                      FileCase{"generated/empty-values-ace.accdb"},
                      FileCase{"generated/empty-indexed-jet4.mdb"},
                      FileCase{"generated/empty-indexed-ace.accdb"},
                      FileCase{"generated/edge-jet4.mdb"}, FileCase{"generated/edge-ace.accdb"},
                      FileCase{"real/jet4-4-tables-azl-mixed.mdb"},
                      FileCase{"real/ace12-asset-items.accdb"}),
    [](const auto& info) { return azl::testing::TestNameFor(info.param.file); });

// Fields that may not hold Null, or that an index cannot take the change
// in, are passed over with a reason naming them, and keep their strings;
// a calculated field is never touched.
TEST(EmptyToNullTest, FieldsThatMayNotHoldNullArePassedOverWithTheirReason) {
  struct Case {
    const char* file;
    const char* table;
    const char* field;
    const char* reason_has;
  };
  const Case cases[] = {
      {"generated/empty-indexed-jet4.mdb", "Required Empty", "T", "primary key"},
      {"generated/edge-jet4.mdb", "Orders", "Remark", "Required"},
      {"real/ace14-calculated-fields.accdb", nullptr, nullptr, "calculated"},
  };
  auto engine = azl::NewJetEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchCopy copy(DataFile(c.file));
    auto db = engine->OpenDatabase(copy.str());
    std::shared_ptr<TableDef> table;
    std::string field;
    if (c.table != nullptr) {
      table = db->FindTableDef(c.table);
      field = c.field;
    } else {
      // The first calculated text or memo field of any table.
      for (const auto& t : db->TableDefs()) {
        for (const auto& f : t->Fields()) {
          if (!f->HasAllowZeroLength() && (f->Type() == kTypeText || f->Type() == kTypeMemo)) {
            table = t;
            field = f->Name();
            break;
          }
        }
        if (table) break;
      }
      ASSERT_TRUE(table) << "no calculated text field";
    }
    const auto before = Counts(*table);
    const EmptyToNullResult r = table->EmptyToNull({field}, false);
    EXPECT_TRUE(r.nulled.empty());
    ASSERT_EQ(r.passed_over.size(), 1u);
    EXPECT_EQ(r.passed_over[0].field, field);
    EXPECT_NE(r.passed_over[0].reason.find(field), std::string::npos) << r.passed_over[0].reason;
    EXPECT_NE(r.passed_over[0].reason.find(c.reason_has), std::string::npos)
        << r.passed_over[0].reason;
    if (before.count(field) != 0) {
      EXPECT_EQ(Counts(*table).at(field).zero_length, before.at(field).zero_length);
    }
  }
}

TEST(EmptyToNullTest, ARefusedRequestWritesNothing) {
  ScratchCopy copy(DataFile("generated/empty-indexed-jet4.mdb"));
  const std::string bytes = azl::testing::ReadFileBytes(copy.path());
  auto engine = azl::NewJetEngine();
  {
    auto db = engine->OpenDatabase(copy.str());
    auto people = db->FindTableDef("People");
    struct Refusal {
      std::vector<std::string> fields;
      int number;
    };
    const Refusal refusals[] = {
        {{"City", "Nope"}, ErrorNumber::kItemNotFound},
        {{"City", "ID"}, ErrorNumber::kInvalidOperation},
        {{"City", "city"}, ErrorNumber::kInvalidOperation},
    };
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.fields.back());
      try {
        people->EmptyToNull(r.fields, false);
        ADD_FAILURE() << "not refused";
      } catch (const EngineError& e) {
        EXPECT_EQ(e.number(), r.number) << e.text();
      }
    }
  }
  {
    OpenOptions read_only;
    read_only.read_only = true;
    auto db = engine->OpenDatabase(copy.str(), read_only);
    auto people = db->FindTableDef("People");
    EXPECT_EQ(people->EmptyToNull({"City"}, true).nulled.at(0).count, 2005u);
    try {
      people->EmptyToNull({"City"}, false);
      ADD_FAILURE() << "not refused";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), ErrorNumber::kReadOnly) << e.text();
    }
  }
  EXPECT_TRUE(azl::testing::ReadFileBytes(copy.path()) == bytes) << "a refusal wrote";
}

// A run over People's indexed fields, cut at every write it makes (the
// process dies: later writes lost; or the disk fails: later writes refused),
// leaves each value "" or Null; the next run finishes it, after which no
// zero-length string is left and every index agrees with its rows.
TEST(EmptyToNullTest, ARunCutAtAnyWriteIsMendedByTheNext) {
  constexpr char kPath[] = "/db/people.mdb";
  const std::string original = DataFile("generated/empty-indexed-jet4.mdb").string();
  const std::string bytes = azl::testing::ReadFileBytes(original);
  const std::vector<std::string> fields{"First", "Last", "City", "Code", "Notes"};
  auto add_database = [&](MemoryEnv& env) {
    env.AddFolder("/db");
    env.AddFile(kPath, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  };
  auto run = [&](Env& env) {
    auto db = NewJetEngine(env)->OpenDatabase(kPath);
    db->FindTableDef("People")->EmptyToNull(fields, false);
    db->Flush();
    db->Close();
  };

  std::size_t writes = 0;
  {
    MemoryEnv base;
    add_database(base);
    FaultyEnv env(base);
    run(env);
    writes = env.writes();
  }
  ASSERT_GT(writes, 6u);

  for (FaultyFile::Fault fault : {FaultyFile::Fault::kDrop, FaultyFile::Fault::kFail}) {
    for (std::size_t k = 0; k < writes; ++k) {
      SCOPED_TRACE(std::string(fault == FaultyFile::Fault::kDrop ? "dies" : "fails") +
                   " at write " + std::to_string(k));
      MemoryEnv base;
      add_database(base);
      {
        FaultyEnv env(base, k, fault);
        try {
          run(env);
        } catch (const EngineError&) {
          // What matters is what it left.
        }
      }
      {
        // Each value is "" or Null: the counts add up as before.
        auto db = NewJetEngine(base)->OpenDatabase(kPath);
        for (const EmptyValueCount& c : db->FindTableDef("People")->CountEmptyValues()) {
          SCOPED_TRACE(c.field);
          const std::uint64_t total = c.field == "First"  ? 258
                                      : c.field == "Last" ? 757 + 759
                                      : c.field == "City" ? 1004 + 2005
                                      : c.field == "Code" ? 60 + 1
                                                          : 1501 + 1517;
          EXPECT_EQ(c.nulls + c.zero_length, total);
        }
      }
      run(base);
      {
        auto db = NewJetEngine(base)->OpenDatabase(kPath);
        for (const EmptyValueCount& c : db->FindTableDef("People")->CountEmptyValues()) {
          EXPECT_EQ(c.zero_length, 0u) << c.field;
        }
      }
      azl::testing::ScratchDir dir;
      const std::string path = (dir.path() / "people.mdb").string();
      const std::vector<std::uint8_t>& after = base.Bytes(kPath);
      azl::testing::WriteFileBytes(path, std::string(after.begin(), after.end()));
      ExpectIndexesSound(path);
      if (HasFailure()) return;
    }
  }
}

// A power loss at any point of a run and its flush: of the page writes
// since the last sync, any subset may have reached the disk. Whatever the
// disk holds then opens with each value "" or Null, and the next run over
// the same fields leaves no zero-length string and every index sound. No
// page is on that disk, or on the mended one, both free and owned by an
// index: new pages are used in the global map, durably, before an index's
// map claims them, and old ones are disowned, durably, before they are
// freed.
TEST(EmptyToNullTest, APowerLossAnywhereIsMendedByTheNextRun) {
  constexpr char kPath[] = "/db/people.mdb";
  const std::string original =
      azl::testing::ReadFileBytes(DataFile("generated/empty-indexed-jet4.mdb"));
  const std::vector<std::uint8_t> bytes(original.begin(), original.end());
  const std::vector<std::string> fields{"First", "Last", "City", "Code", "Notes"};
  MemoryFile memory(bytes);
  auto logged = std::make_unique<FaultyFile>(memory);
  FaultyFile& log = *logged;
  {
    auto state = DatabaseState::OpenFile(std::move(logged), kPath, OpenOptions{}, false);
    ASSERT_TRUE(state.ok()) << state.status().message();
    JetDatabase db(*state);
    db.FindTableDef("People")->EmptyToNull(fields, false);
    db.Flush();
    // Rows, new pages, their bits in the global map, their bits in the
    // indexes' maps, the switch, the old pages disowned by their index, the
    // flush.
    EXPECT_LE(log.syncs(), 7u);

    std::mt19937 random(20261213);
    for (std::size_t point = 0; point <= log.log_size(); ++point) {
      for (const std::vector<bool>& keep : SubsetsToTry(log.UnsyncedAt(point), 2, 2, random)) {
        SCOPED_TRACE(CrashPointName(point, keep));
        const std::vector<std::uint8_t> image =
            log.CrashImage(point, [&](std::size_t i) { return keep[i]; });
        azl::testing::ScratchDir dir;
        const std::string path = (dir.path() / "people.mdb").string();
        azl::testing::WriteFileBytes(path, std::string(image.begin(), image.end()));
        ExpectNoPageFreeAndOwned(path, "People");
        MemoryEnv env;
        env.AddFolder("/db");
        env.AddFile(kPath, image);
        {
          auto after = NewJetEngine(env)->OpenDatabase(kPath);
          std::uint64_t values = 0;
          for (const EmptyValueCount& c : after->FindTableDef("People")->CountEmptyValues()) {
            values += c.nulls + c.zero_length;
          }
          EXPECT_EQ(values, 258u + 757 + 759 + 1004 + 2005 + 60 + 1 + 1501 + 1517);
          after->FindTableDef("People")->EmptyToNull(fields, false);
          after->Flush();
          for (const EmptyValueCount& c : after->FindTableDef("People")->CountEmptyValues()) {
            EXPECT_EQ(c.zero_length, 0u) << c.field;
          }
        }
        const std::vector<std::uint8_t>& mended = env.Bytes(kPath);
        azl::testing::WriteFileBytes(path, std::string(mended.begin(), mended.end()));
        ExpectIndexesSound(path);
        ExpectNoPageFreeAndOwned(path, "People");
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace azl::jet
