// Writing AllowZeroLength, checked three ways on copies of real files: our
// own reader shows the new value and nothing else changed, mdbtools shows the
// new value, and mdbtools exports every user table byte for byte as before.
#include "dbengine/write/property_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "dbengine/engine.h"
#include "dbengine/os/file.h"
#include "dbengine/jet_database.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/text.h"
#include "dbengine/testing/memory_file.h"
#include "dbengine/testing/faulty_file.h"
#include "tests/mdbtools.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

namespace fs = std::filesystem;
using azl::testing::DataFile;
using azl::testing::ReadFileBytes;
using azl::testing::ScratchCopy;

// Every field of every table: (table, field) -> (type, value, stored).
using Snapshot = std::map<std::pair<std::string, std::string>, std::tuple<int, int, bool>>;

// With `only`, just the tables it names.
Snapshot Take(Database& db, const std::set<std::string>* only = nullptr) {
  Snapshot s;
  for (const auto& t : db.TableDefs()) {
    if (only != nullptr && only->count(t->Name()) == 0) continue;
    for (const auto& f : t->Fields()) {
      s[{t->Name(), f->Name()}] = {f->Type(), f->AllowZeroLength(), f->AllowZeroLengthStored()};
    }
  }
  return s;
}

Snapshot TakeFromFile(const std::string& path) {
  auto db = NewJetEngine()->OpenDatabase(path, OpenOptions{.read_only = true, .password = {}});
  return Take(*db);
}

std::map<std::string, std::string> ExportAll(const std::string& path) {
  std::map<std::string, std::string> out;
  for (const std::string& t : azl::testing::MdbUserTables(path)) {
    out[t] = azl::testing::MdbExport(path, t).value_or("<export failed>");
  }
  return out;
}

void SetField(const std::string& path, const std::string& table, const std::string& field,
              bool value) {
  auto db = NewJetEngine()->OpenDatabase(path);
  ASSERT_FALSE(db->IsReadOnly());
  for (const auto& f : db->FindTableDef(table)->Fields()) {
    if (f->Name() == field) {
      f->SetAllowZeroLength(value ? kTrue : kFalse);
      EXPECT_EQ(f->AllowZeroLength(), value ? kTrue : kFalse) << "read back through the handle";
      db->Flush();
      return;
    }
  }
  FAIL() << "no field " << field;
}

struct WriteCase {
  const char* what;
  const char* fixture;
  const char* table;
  const char* field;
  bool value;
};

const WriteCase kWriteCases[] = {
    {"stored, one long-value row, Jet 4", "real/jet4-4-tables-azl-mixed.mdb", "Table1", "A", true},
    {"stored, one long-value row, Jet 3", "real/jet3-4-tables-azl-mixed.mdb", "Table1", "B", true},
    {"stored, in a chain, Jet 4", "real/jet4-4-tables-azl-mixed.mdb", "Table2", "column57", false},
    {"stored, in a chain, Jet 3", "real/jet3-4-tables-azl-mixed.mdb", "Table2", "column88", false},
    {"stored, RC4-encoded pages, Jet 3", "real/jet3-rc4-encoded.mdb", "Table1", "col1", true},
    {"stored, RC4-encoded pages, Jet 4", "real/jet4-rc4-encoded.mdb", "Table1", "col1", true},
    {"stored, ACE", "real/ace12-asset-items.accdb", "Asset Items", "Serial No", true},
    {"name missing from the pool, chain, Jet 3", "real/jet3-msproject-azl-absent.mdb",
     "MSP_PROJECTS", "PROJ_NAME", true},
    {"name missing from the pool, chain, Jet 4", "real/jet4-msproject-azl-absent.mdb",
     "MSP_PROJECTS", "PROJ_NAME", false},
    {"no blob at all", "generated/no-props-jet4.mdb", "Bare", "Title", true},
    {"no blob at all, memo", "generated/no-props-jet4.mdb", "Bare", "Body", false},
    {"blob inside the catalog row", "generated/no-props-jet4.mdb", "OnlyRequired", "Code", true},
    {"entry missing from an existing set", "generated/no-props-jet4.mdb", "Mixed", "B", true},
    {"growth of a blob spread over pages", "generated/wide-lvprop-jet4.mdb", "Wide001", "F01",
     true},
    {"growth, ACE", "generated/edge-ace.accdb", "abc", "T", true},
    {"growth, Jet 4, non-ASCII field", "generated/edge-jet4.mdb", "Customers",
     "Gr\xC3\xB6\xC3\x9F" "e", false},
};

class PropertyWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PropertyWriteTest, EveryReaderSeesExactlyTheChange) {
  const WriteCase& c = GetParam();
  ScratchCopy copy(DataFile(c.fixture));
  const Snapshot before = TakeFromFile(copy.str());
  ASSERT_TRUE(before.count({c.table, c.field})) << "fixture lacks the field";
  const bool have_mdbtools = azl::testing::HaveMdbTools();
  const auto exported = have_mdbtools ? ExportAll(copy.str()) : std::map<std::string, std::string>{};

  SetField(copy.str(), c.table, c.field, c.value);

  Snapshot expected = before;
  expected[{c.table, c.field}] = {std::get<0>(before.at({c.table, c.field})),
                                  c.value ? kTrue : kFalse, true};
  EXPECT_EQ(TakeFromFile(copy.str()), expected);
  EXPECT_EQ(fs::file_size(copy.path()) % (std::string(c.fixture).find("jet3") != std::string::npos
                                              ? 2048
                                              : 4096),
            0u);
  if (have_mdbtools) {
    EXPECT_EQ(azl::testing::MdbPropAllowZeroLength(copy.str(), c.table, c.field),
              std::optional<std::string>(c.value ? "yes" : "no"));
    EXPECT_EQ(ExportAll(copy.str()), exported);
  }

  // And back again: the second write finds the property stored.
  SetField(copy.str(), c.table, c.field, !c.value);
  expected[{c.table, c.field}] = {std::get<0>(before.at({c.table, c.field})),
                                  !c.value ? kTrue : kFalse, true};
  EXPECT_EQ(TakeFromFile(copy.str()), expected);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PropertyWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                           std::string name;
                           for (char ch : std::string(info.param.what)) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

TEST(PropertyWriteTest, WritingTheCurrentValueTouchesNothing) {
  ScratchCopy copy(DataFile("real/jet4-4-tables-azl-mixed.mdb"));
  const std::string before = ReadFileBytes(copy.path());
  SetField(copy.str(), "Table1", "A", false);     // stored No already
  SetField(copy.str(), "Table2", "column1", true);  // stored Yes already
  EXPECT_TRUE(ReadFileBytes(copy.path()) == before);
}

TEST(PropertyWriteTest, EveryTextAndMemoFieldOfAFileCanBeFlipped) {
  ScratchCopy copy(DataFile("generated/edge-jet4.mdb"));
  Snapshot expected = TakeFromFile(copy.str());
  {
    auto db = NewJetEngine()->OpenDatabase(copy.str());
    for (const auto& t : db->TableDefs()) {
      for (const auto& f : t->Fields()) {
        if (f->Type() != kTypeText && f->Type() != kTypeMemo) continue;
        const Truth flipped = static_cast<Truth>(~f->AllowZeroLength());
        f->SetAllowZeroLength(flipped);
        expected[{t->Name(), f->Name()}] = {f->Type(), flipped, true};
      }
    }
    db->Flush();
  }
  EXPECT_EQ(TakeFromFile(copy.str()), expected);
}

TEST(PropertyWriteTest, SeveralFieldsOfATableChangeAsOne) {
  const struct {
    const char* fixture;
    const char* table;
    std::vector<FieldSetting> settings;
  } cases[] = {
      {"generated/no-props-jet4.mdb", "Bare", {{"Title", kTrue}, {"body", kFalse}}},
      {"generated/no-props-jet4.mdb", "Mixed", {{"A", kFalse}, {"B", kTrue}, {"C", kTrue}}},
      {"real/jet4-4-tables-azl-mixed.mdb", "Table2", {{"column1", kFalse}, {"column89", kFalse}}},
      {"real/jet3-msproject-azl-absent.mdb", "MSP_PROJECTS",
       {{"PROJ_NAME", kTrue}, {"PROJ_PROP_AUTHOR", kFalse}, {"PROJ_PROP_TITLE", kTrue}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.table);
    ScratchCopy copy(DataFile(c.fixture));
    Snapshot expected = TakeFromFile(copy.str());
    const auto exported = ExportAll(copy.str());
    {
      auto db = NewJetEngine()->OpenDatabase(copy.str());
      auto table = db->FindTableDef(c.table);
      table->SetAllowZeroLengths(c.settings);
      for (const auto& f : table->Fields()) {
        for (const FieldSetting& s : c.settings) {
          if (NamesEqual(f->Name(), s.field)) {
            expected[{c.table, f->Name()}] = {f->Type(), s.value, true};
          }
        }
      }
      db->Flush();
    }
    EXPECT_EQ(TakeFromFile(copy.str()), expected);
    EXPECT_EQ(ExportAll(copy.str()), exported);
  }
}

TEST(PropertyWriteTest, SeveralFieldsRefuseAnUnknownNameAndWriteNothing) {
  ScratchCopy copy(DataFile("generated/no-props-jet4.mdb"));
  const std::string before = ReadFileBytes(copy.path());
  auto db = NewJetEngine()->OpenDatabase(copy.str());
  auto table = db->FindTableDef("Bare");
  EXPECT_THROW(table->SetAllowZeroLengths({{"Title", kTrue}, {"Nope", kTrue}}), EngineError);
  EXPECT_THROW(table->SetAllowZeroLengths({{"Title", kTrue}, {"ID", kTrue}}), EngineError);
  db->Close();
  EXPECT_TRUE(ReadFileBytes(copy.path()) == before);
}

TEST(PropertyWriteTest, ReadOnlyDatabaseRefusesAndChangesNothing) {
  ScratchCopy copy(DataFile("generated/no-props-jet4.mdb"));
  const std::string before = ReadFileBytes(copy.path());
  auto db = NewJetEngine()->OpenDatabase(copy.str(), OpenOptions{.read_only = true, .password = {}});
  auto field = db->FindTableDef("Bare")->Fields()[1];
  try {
    field->SetAllowZeroLength(kTrue);
    FAIL() << "a write to a read-only database succeeded";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), ErrorNumber::kReadOnly);
  }
  EXPECT_TRUE(ReadFileBytes(copy.path()) == before);
}

TEST(PropertyWriteTest, UnwritableFileOpensReadOnly) {
  if (!azl::testing::ReadOnlyFilesStopUs()) GTEST_SKIP() << "this process may write any file";
  ScratchCopy copy(DataFile("generated/no-props-jet4.mdb"));
  fs::permissions(copy.path(), fs::perms::owner_read, fs::perm_options::replace);
  auto db = NewJetEngine()->OpenDatabase(copy.str());
  EXPECT_TRUE(db->IsReadOnly());
  EXPECT_FALSE(db->TableDefs().empty());
  EXPECT_THROW(db->FindTableDef("Bare")->Fields()[1]->SetAllowZeroLength(kTrue), EngineError);
}

TEST(PropertyWriteTest, OnlyTextAndMemoFieldsTakeTheProperty) {
  ScratchCopy copy(DataFile("generated/no-props-jet4.mdb"));
  auto db = NewJetEngine()->OpenDatabase(copy.str());
  auto id = db->FindTableDef("Bare")->Fields()[0];
  ASSERT_EQ(id->Type(), kTypeLong);
  try {
    id->SetAllowZeroLength(kTrue);
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), ErrorNumber::kInvalidOperation);
  }
}

// Crash cases: a growing write, stopped part-way. Each time the file must
// still open, with each field old or new and everything else as it was.
struct CrashCase {
  const char* fixture;
  const char* table;
  std::vector<std::string> fields;  // flipped together
};

const CrashCase kCrashCases[] = {
    {"generated/no-props-jet4.mdb", "Bare", {"Title"}},
    {"generated/no-props-jet4.mdb", "OnlyRequired", {"Code"}},
    {"real/jet4-msproject-azl-absent.mdb", "MSP_PROJECTS", {"PROJ_NAME"}},
    {"real/jet3-msproject-azl-absent.mdb", "MSP_PROJECTS", {"PROJ_NAME"}},
    {"real/jet4-4-tables-azl-mixed.mdb", "Table1", {"A"}},
    {"real/jet4-msproject-azl-absent.mdb", "MSP_PROJECTS",
     {"PROJ_NAME", "PROJ_PROP_AUTHOR", "PROJ_PROP_TITLE"}},
    {"generated/no-props-jet4.mdb", "Mixed", {"B", "C"}},
};

std::vector<std::uint8_t> FixtureBytes(const char* fixture) {
  const std::string original = ReadFileBytes(DataFile(fixture));
  return std::vector<std::uint8_t>(original.begin(), original.end());
}

std::shared_ptr<DatabaseState> OpenImage(const std::vector<std::uint8_t>& image,
                                         const std::string& name) {
  auto state = DatabaseState::OpenFile(std::make_unique<MemoryFile>(image), name, OpenOptions{},
                                       /*read_only=*/true);
  if (!state.ok()) throw std::runtime_error(state.status().message());
  return *state;
}

Snapshot SnapshotOf(const std::vector<std::uint8_t>& image, const std::string& name) {
  JetDatabase db(OpenImage(image, name));
  return Take(db);
}

// The fields to flip and the snapshot once they are flipped.
std::vector<FieldSetting> Flips(const CrashCase& c, const Snapshot& before, Snapshot& after) {
  after = before;
  std::vector<FieldSetting> settings;
  for (const std::string& field : c.fields) {
    const auto [type, old_value, old_stored] = before.at({c.table, field});
    after[{c.table, field}] = {type, static_cast<Truth>(~old_value), true};
    settings.push_back({field, static_cast<Truth>(~old_value)});
  }
  return settings;
}

TEST(PropertyWriteCrashTest, EveryPrefixOfAWriteLeavesOldOrNew) {
  for (const CrashCase& c : kCrashCases) {
    SCOPED_TRACE(c.fixture + std::string(" ") + c.table + "." + c.fields[0]);
    const std::vector<std::uint8_t> bytes = FixtureBytes(c.fixture);
    const std::string name = std::string("mem:") + c.fixture;
    const Snapshot before = SnapshotOf(bytes, name);
    Snapshot after;
    const std::vector<FieldSetting> settings = Flips(c, before, after);

    for (auto fault : {FaultyFile::Fault::kDrop, FaultyFile::Fault::kFail}) {
      for (std::size_t k = 0;; ++k) {
        SCOPED_TRACE("fault at write " + std::to_string(k) +
                     (fault == FaultyFile::Fault::kDrop ? " (dropped)" : " (failed)"));
        MemoryFile memory(bytes);
        std::size_t attempted = 0;
        {
          auto faulty = std::make_unique<FaultyFile>(memory, k, fault);
          FaultyFile* probe = faulty.get();
          auto state = DatabaseState::OpenFile(std::move(faulty), name, OpenOptions{}, false);
          ASSERT_TRUE(state.ok()) << state.status().message();
          JetDatabase db(*state);
          try {
            db.FindTableDef(c.table)->SetAllowZeroLengths(settings);
          } catch (const EngineError&) {
            // A failed write is reported; what matters is the file.
          }
          attempted = probe->writes();
        }
        const Snapshot now = SnapshotOf(memory.bytes(), name);
        EXPECT_TRUE(now == before || now == after);
        if (attempted <= k) {
          // The write finished before the fault: it must have landed whole.
          EXPECT_TRUE(now == after);
          break;
        }
      }
    }
  }
}

// Once the commit page is written the change is made. The old blob's rows
// are freed after the next sync, here the next change's: a failure while
// freeing them says that change was made, the handle shows every new
// value, and later writes through it go on.
TEST(PropertyWriteCrashTest, AFailureWhileFreeingSaysTheChangeWasMadeAndWritesGoOn) {
  const CrashCase c{"real/jet4-msproject-azl-absent.mdb", "MSP_PROJECTS",
                    {"PROJ_NAME", "PROJ_PROP_AUTHOR", "PROJ_PROP_TITLE"}};
  const std::vector<std::uint8_t> bytes = FixtureBytes(c.fixture);
  const std::string name = std::string("mem:") + c.fixture;
  const Snapshot before = SnapshotOf(bytes, name);
  Snapshot after;
  const std::vector<FieldSetting> settings = Flips(c, before, after);

  // The first change's old rows are freed right after the second change's
  // sync and commit: find that write.
  std::size_t first_free_write = 0;
  {
    MemoryFile memory(bytes);
    auto logged = std::make_unique<FaultyFile>(memory);
    FaultyFile& log = *logged;
    auto state = DatabaseState::OpenFile(std::move(logged), name, OpenOptions{}, false);
    ASSERT_TRUE(state.ok());
    JetDatabase db(*state);
    db.FindTableDef(c.table)->SetAllowZeroLengths({settings[0]});
    const std::size_t second_begins = log.log_size();
    db.FindTableDef(c.table)->SetAllowZeroLengths({settings[1]});
    const std::size_t second_ends = log.log_size();
    // The commit, then the freeing writes, follow the change's last sync.
    std::size_t synced = second_begins;
    for (std::size_t p = log.NextSyncAfter(synced); p < second_ends; p = log.NextSyncAfter(p)) {
      synced = p;
    }
    first_free_write = log.WritesAt(synced) + 1;
    ASSERT_GE(log.writes() - first_free_write, 1u) << "the second change freed no rows";
  }

  MemoryFile memory(bytes);
  {
    auto faulty = std::make_unique<FaultyFile>(memory, first_free_write, FaultyFile::Fault::kFailOnce);
    auto state = DatabaseState::OpenFile(std::move(faulty), name, OpenOptions{}, false);
    ASSERT_TRUE(state.ok());
    JetDatabase db(*state);
    db.FindTableDef(c.table)->SetAllowZeroLengths({settings[0]});
    try {
      db.FindTableDef(c.table)->SetAllowZeroLengths({settings[1]});
      FAIL() << "the failed write while freeing was not reported";
    } catch (const EngineError& e) {
      RecordProperty("error", e.text());
      EXPECT_NE(e.text().find("was made"), std::string::npos) << e.text();
      EXPECT_NE(e.text().find("could not be given back"), std::string::npos) << e.text();
    }
    EXPECT_NO_THROW(db.FindTableDef(c.table)->SetAllowZeroLengths({settings[2]}));
    EXPECT_EQ(Take(db), after);
    db.Flush();
  }
  EXPECT_EQ(SnapshotOf(memory.bytes(), name), after);
}

// The writer reads every plan back before anything is written. When the
// read-back disagrees (here: the blob's pieces are given one byte off, so
// the value byte lands beside its place), that is our fault, not damage in
// the file, and it is reported so.
TEST(PropertyWriteTest, APlanThatDoesNotReadBackIsReportedAsOurFault) {
  const std::vector<std::uint8_t> bytes = FixtureBytes("real/jet4-4-tables-azl-mixed.mdb");
  std::shared_ptr<DatabaseState> state = OpenImage(bytes, "mixed.mdb");
  const std::size_t table = *state->FindTable("Table1");
  const PropertyBlob* blob = state->Properties(table).value();
  ASSERT_NE(blob, nullptr);
  const ColumnDef* column = state->Definition(table).value()->FindColumn("A");
  ASSERT_NE(column, nullptr);
  ASSERT_EQ(blob->AllowZeroLength("A"), std::optional<bool>(false));

  LongValue shifted = *state->cache().slot(table).property_value;
  for (LongValuePiece& piece : shifted.pieces) piece.page_offset += 1;
  const std::vector<PageNo> no_hints;
  const PropertyTarget target{state->catalog(), state->codec(), state->table(table),
                              &shifted, blob, no_hints};
  auto plan = PlanAllowZeroLengths(state->pages(), target, {ColumnSetting{column, true}});
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.status().code(), Code::kInternal) << plan.status().message();

  const EngineError error = ToEngineError(plan.status(), "mixed.mdb");
  EXPECT_EQ(error.number(), ErrorNumber::kInvalidOperation);
  EXPECT_EQ(error.text().find("damaged"), std::string::npos) << error.text();
  EXPECT_NE(error.text().find("Nothing was written"), std::string::npos) << error.text();
}

// Each field of `now` is as in `before` or as in `after`; the lists agree.
void ExpectEachFieldOldOrNew(const Snapshot& before, const Snapshot& after, const Snapshot& now) {
  ASSERT_EQ(now.size(), before.size());
  for (const auto& [key, value] : now) {
    auto old_it = before.find(key);
    ASSERT_NE(old_it, before.end()) << key.first << "." << key.second << " is new";
    EXPECT_TRUE(value == old_it->second || value == after.at(key))
        << key.first << "." << key.second << " is neither old nor new";
  }
}

// Every row that `before` holds on its data pages is, in `now`, as in one
// of `states` (flags included): as it was, or as one of the changes left
// it. Every other page is as in one of them whole. Rows the changes added
// are checked by reading the blobs.
void ExpectRowsAsInOneOf(const std::vector<PageSource*>& states, PageSource& now) {
  PageSource& before = *states.front();
  ASSERT_GE(now.page_count(), before.page_count());
  const FormatLayout& layout = before.layout();
  for (std::uint32_t n = 0; n < before.page_count(); ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    auto w = now.Read(PageNo(n));
    ASSERT_TRUE(w.ok());
    std::vector<PageRef> pages;
    bool whole = false;
    for (PageSource* state : states) {
      auto p = state->Read(PageNo(n));
      ASSERT_TRUE(p.ok());
      whole = whole || **p == **w;
      pages.push_back(*p);
    }
    if (whole) continue;
    ASSERT_EQ((*pages[0])[0], kPageData) << "a page that holds no rows is in no known state";
    auto pw = DataPage::Parse(*w, PageNo(n), layout);
    ASSERT_TRUE(pw.ok());
    auto row = [](const DataPage& page, std::size_t i) {
      if (i >= page.row_count()) return std::vector<std::uint8_t>{0xDD};
      auto slot = page.Slot(i);
      if (!slot.ok()) return std::vector<std::uint8_t>{0xEE};
      std::vector<std::uint8_t> out{static_cast<std::uint8_t>(slot->entry >> 8)};
      if (!slot->deleted()) {
        const Bytes bytes = page.RowBytes(*slot);
        out.insert(out.end(), bytes.begin(), bytes.end());
      }
      return out;
    };
    auto first = DataPage::Parse(pages[0], PageNo(n), layout);
    ASSERT_TRUE(first.ok());
    for (std::size_t i = 0; i < first->row_count(); ++i) {
      const auto now_row = row(*pw, i);
      bool known = false;
      for (const PageRef& p : pages) {
        auto page = DataPage::Parse(p, PageNo(n), layout);
        known = known || (page.ok() && row(*page, i) == now_row);
      }
      EXPECT_TRUE(known) << "row " << i << " is in no known state";
    }
  }
}

// A power loss at any point of a run of changes and its flush: of the page
// writes since the last sync, any subset may have reached the disk. Each
// point of the log is tried with every subset when there are few, many
// random ones otherwise. The case's first field is changed alone, then the
// others together, so the first change's old rows are freed after the
// second change's sync.
TEST(PropertyWriteCrashTest, APowerLossKeepingAnyUnsyncedWritesLeavesOldOrNew) {
  std::mt19937 random(20261213);
  for (const CrashCase& c : kCrashCases) {
    SCOPED_TRACE(c.fixture + std::string(" ") + c.table + "." + c.fields[0]);
    const std::vector<std::uint8_t> bytes = FixtureBytes(c.fixture);
    const std::string name = std::string("mem:") + c.fixture;
    const Snapshot before = SnapshotOf(bytes, name);
    Snapshot after;
    const std::vector<FieldSetting> settings = Flips(c, before, after);

    MemoryFile memory(bytes);
    auto logged = std::make_unique<FaultyFile>(memory);
    FaultyFile& log = *logged;
    std::vector<std::size_t> change_ends;  // log points where a change ended
    // The database owns the log; it stays open while the log is read.
    auto state = DatabaseState::OpenFile(std::move(logged), name, OpenOptions{}, false);
    ASSERT_TRUE(state.ok()) << state.status().message();
    JetDatabase db(*state);
    db.FindTableDef(c.table)->SetAllowZeroLengths({settings[0]});
    change_ends.push_back(log.log_size());
    if (settings.size() > 1) {
      db.FindTableDef(c.table)->SetAllowZeroLengths({settings.begin() + 1, settings.end()});
      change_ends.push_back(log.log_size());
    }
    db.Flush();
    // At most two syncs per change (after its new pages, before its
    // commit), one for the flush; none per page.
    EXPECT_LE(log.syncs(), 2 * change_ends.size() + 1);
    ASSERT_EQ(SnapshotOf(memory.bytes(), name), after);

    std::vector<std::shared_ptr<DatabaseState>> states{OpenImage(bytes, name)};
    for (std::size_t end : change_ends) {
      states.push_back(OpenImage(log.CrashImage(end, [](std::size_t) { return true; }), name));
    }
    states.push_back(OpenImage(memory.bytes(), name));
    std::vector<PageSource*> sources;
    for (const auto& state : states) sources.push_back(&state->pages());

    for (std::size_t point = 0; point <= log.log_size(); ++point) {
      for (const std::vector<bool>& keep : SubsetsToTry(log.UnsyncedAt(point), 5, 30, random)) {
        SCOPED_TRACE(CrashPointName(point, keep));
        const std::vector<std::uint8_t> image =
            log.CrashImage(point, [&](std::size_t i) { return keep[i]; });
        std::shared_ptr<DatabaseState> crashed;
        ASSERT_NO_THROW(crashed = OpenImage(image, name)) << "the file no longer opens";
        JetDatabase db_now(crashed);
        Snapshot now;
        ASSERT_NO_THROW(now = Take(db_now)) << "the file no longer reads";
        ExpectEachFieldOldOrNew(before, after, now);
        ExpectRowsAsInOneOf(sources, crashed->pages());
        if (::testing::Test::HasFailure()) return;  // one case is enough to look at
      }
    }
  }
}

// A bulk write over every table of a file, every field that has
// AllowZeroLength flipped at once (some tables' blobs grow, some change in
// place, catalog rows move), and its flush, cut by a power loss at every
// point of its log with any subset of the unsynced writes kept: the file
// opens, every field is old or new, every row is as before or as a written
// state left it, and mdbtools reads every table's data as before at each
// sync. The tables share a handful of syncs, not one or two each.
TEST(PropertyWriteCrashTest, APowerLossDuringABulkWriteLeavesOldOrNew) {
  std::mt19937 random(20261214);
  const struct {
    const char* fixture;
    std::size_t tables;  // the first this many tables that have such fields
    // Each table twice in the bulk: its first field, then the others. On
    // full catalog pages the first change moves the table's row, so the
    // second commits on a page the first writes before its commit: the
    // bulk is written in several batches.
    bool twice;
  } kCases[] = {
      {"generated/no-props-jet4.mdb", 1000, false},
      {"real/jet4-msproject-azl-absent.mdb", 1000, false},
      {"real/jet3-29-tables-azl-no.mdb", 1000, false},
      {"real/jet3-4-tables-azl-mixed.mdb", 1000, false},
      {"generated/bare-tables-jet4.mdb", 4, true},
  };
  for (const auto& [fixture, table_count, twice] : kCases) {
    SCOPED_TRACE(fixture);
    const std::vector<std::uint8_t> bytes = FixtureBytes(fixture);
    const std::string name = std::string("mem:") + fixture;

    MemoryFile memory(bytes);
    auto logged = std::make_unique<FaultyFile>(memory);
    FaultyFile& log = *logged;
    auto state = DatabaseState::OpenFile(std::move(logged), name, OpenOptions{}, false);
    ASSERT_TRUE(state.ok()) << state.status().message();
    JetDatabase db(*state);
    // Fields of the bulk's tables: the others' rows are checked below.
    std::set<std::string> changed;
    const Snapshot before = Take(db);
    Snapshot after = before;
    std::vector<TableSettings> bulk;
    std::size_t tables = 0;
    for (const auto& table : db.TableDefs()) {
      TableSettings t{table, {}};
      for (const auto& f : table->Fields()) {
        if (!f->HasAllowZeroLength()) continue;
        const Truth flipped = static_cast<Truth>(~f->AllowZeroLength());
        t.settings.push_back({f->Name(), flipped});
        after[{table->Name(), f->Name()}] = {f->Type(), flipped, true};
      }
      if (t.settings.empty()) continue;
      ++tables;
      changed.insert(table->Name());
      if (twice && t.settings.size() > 1) {
        bulk.push_back({table, {t.settings.front()}});
        t.settings.erase(t.settings.begin());
      }
      bulk.push_back(std::move(t));
      if (tables == table_count) break;
    }
    ASSERT_GE(tables, 3u);
    db.SetAllowZeroLengths(bulk);
    db.Flush();
    ASSERT_EQ(Take(db), after);
    ASSERT_EQ(SnapshotOf(memory.bytes(), name), after);
    std::erase_if(after, [&](const auto& e) { return changed.count(e.first.first) == 0; });
    const Snapshot before_changed = [&] {
      Snapshot s = before;
      std::erase_if(s, [&](const auto& e) { return changed.count(e.first.first) == 0; });
      return s;
    }();
    RecordProperty(std::string("syncs ") + fixture, static_cast<int>(log.syncs()));
    if (twice) {
      EXPECT_GT(log.syncs(), 3u) << "the bulk was not split into batches";
    } else {
      EXPECT_LE(log.syncs(), 3u) << "the tables did not share their syncs";
    }

    // The known states: before, at each sync with everything before it
    // written, and after.
    std::vector<std::shared_ptr<DatabaseState>> states{OpenImage(bytes, name)};
    std::vector<std::size_t> sync_points;
    for (std::size_t p = log.NextSyncAfter(0); p <= log.log_size();
         p = log.NextSyncAfter(p)) {
      sync_points.push_back(p);
      states.push_back(OpenImage(log.CrashImage(p, [](std::size_t) { return true; }), name));
      if (p == log.log_size()) break;
    }
    states.push_back(OpenImage(memory.bytes(), name));
    std::vector<PageSource*> sources;
    for (const auto& s : states) sources.push_back(&s->pages());

    for (std::size_t point = 0; point <= log.log_size(); ++point) {
      for (const std::vector<bool>& keep : SubsetsToTry(log.UnsyncedAt(point), 5, 12, random)) {
        SCOPED_TRACE(CrashPointName(point, keep));
        const std::vector<std::uint8_t> image =
            log.CrashImage(point, [&](std::size_t i) { return keep[i]; });
        std::shared_ptr<DatabaseState> crashed;
        ASSERT_NO_THROW(crashed = OpenImage(image, name)) << "the file no longer opens";
        JetDatabase db_now(crashed);
        Snapshot now;
        ASSERT_NO_THROW(now = Take(db_now, &changed)) << "the file no longer reads";
        ExpectEachFieldOldOrNew(before_changed, after, now);
        ExpectRowsAsInOneOf(sources, crashed->pages());
        if (::testing::Test::HasFailure()) return;  // one case is enough to look at
      }
    }

    // mdbtools on the images a crash just before each sync leaves, with
    // none and with all of the writes since the one before kept.
    if (!azl::testing::HaveMdbTools()) continue;
    // A folder of its own: runs of this test side by side (several build
    // trees on one machine) must not write each other's images.
    const azl::testing::ScratchDir scratch;
    const std::string original = (scratch.path() / "bulk-crash-before.mdb").string();
    const auto write_image = [](const std::string& path, const std::vector<std::uint8_t>& image) {
      azl::testing::WriteFileBytes(
          path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    };
    write_image(original, bytes);
    // mdb-tables lists every table; the bulk's tables are exported.
    const auto read_back = [&](const std::string& path) {
      std::map<std::string, std::string> out;
      for (const std::string& t : azl::testing::MdbUserTables(path)) {
        out[t] = changed.count(t) != 0 ? azl::testing::MdbExport(path, t).value_or("<failed>") : "";
      }
      return out;
    };
    const std::map<std::string, std::string> exported = read_back(original);
    const std::string copy = (scratch.path() / "bulk-crash.mdb").string();
    for (std::size_t p : sync_points) {
      for (bool keep_all : {false, true}) {
        SCOPED_TRACE("mdbtools, crash before the sync ending at log entry " + std::to_string(p) +
                     (keep_all ? ", unsynced writes kept" : ", unsynced writes lost"));
        write_image(copy, log.CrashImage(p - 1, [&](std::size_t) { return keep_all; }));
        EXPECT_EQ(read_back(copy), exported);
      }
    }
  }
}

}  // namespace
}  // namespace azl::jet
