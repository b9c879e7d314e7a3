// The engine interface's rules, run over the in-memory engine that the
// editor's and azl's tests use and over the Jet engine on copies of real
// files, so that the double cannot drift from the engine it stands for.
//
// Every subject holds the same two tables (those of the generated edge
// files): the in-memory one is built to match them field for field.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbengine/engine.h"
#include "dbengine/testing/memory_engine.h"
#include "tests/test_support.h"

namespace azl::testing {
namespace {

// The error number f raises, or 0.
template <class F>
int ErrorOf(F&& f) {
  // Runs f and returns the number of the EngineError it throws; any other exception passes through
  // to the test. When f completes without throwing it returns 0, so an expected refusal that never
  // happens shows up as a mismatch against 0.
  try {
    f();
  } catch (const EngineError& e) {
    return e.number();
  }
  return 0;
}

// One engine with one file to work on.
class Subject {
 public:
  // Tests hold subjects through std::unique_ptr<Subject>, so the virtual destructor is what lets
  // the memory and Jet subjects clean up their own engine and file.
  virtual ~Subject() = default;
  virtual DBEngine& engine() = 0;
  virtual const std::string& path() const = 0;
  // Changes exactly when the file does.
  virtual std::string Fingerprint() = 0;
};

// The in-memory engine holding one file built to match a fixture.
class MemorySubject final : public Subject {
 public:
  // Each MemorySubject owns its own MemoryEngine and registers the one file under path_, so no two
  // subjects share in-memory state.
  MemorySubject(std::string path, std::vector<MemoryTable> tables) : path_(std::move(path)) {
    engine_.AddFile(path_, std::move(tables));
  }
  DBEngine& engine() override { return engine_; }
  const std::string& path() const override { return path_; }
  // The write count the memory engine keeps for this file, as text. Tests compare it before and
  // after an action, just as they compare the Jet subject's file bytes, so a write the engine does
  // not record leaves it equal.
  std::string Fingerprint() override { return std::to_string(engine_.file(path_).writes); }

 private:
  MemoryEngine engine_;
  std::string path_;
};

// Takes the field by value and returns a copy marked required; Name and Remark are built this way,
// and EmptyToNull passes over Name because of it.
MemoryField Required(MemoryField f) {
  f.required = true;
  return f;
}

// The two tables of the generated edge files.
std::unique_ptr<Subject> MemoryEdgeSubject() {
  // The second argument of Text and Memo is the field's AllowZeroLength, matching the expectations
  // below: Name and Größe read True, City reads False. Notes is built with stored set to false, so
  // it reads False with no stored flag until something writes it. "First  Name" (two spaces) and
  // "Größe" check that names are kept exactly as given.
  return std::make_unique<MemorySubject>(
      "edge.mdb",
      std::vector<MemoryTable>{
          {"Customers",
           {Other(kTypeLong, "ID"), Required(Text("Name", kTrue)), Text("City", kFalse),
            {kTypeMemo, "Notes", kFalse, /*stored=*/false}, Text("First  Name", kFalse),
            Text("Größe", kTrue), Other(kTypeDate, "Joined"), Other(kTypeBoolean, "Active")}},
          {"Orders",
           {Other(kTypeLong, "ID"), Text("Name", kFalse), Other(kTypeDouble, "Amount"),
            Required(Memo("Remark", kTrue))}},
      });
}

class JetSubject final : public Subject {
 public:
  // The engine works on a scratch copy of the fixture, so writes never reach the fixture itself.
  // path_ is initialised from copy_, which only works because copy_ is declared before it.
  explicit JetSubject(const char* fixture)
      : engine_(NewJetEngine()), copy_(DataFile(fixture)), path_(copy_.str()) {}
  DBEngine& engine() override { return *engine_; }
  const std::string& path() const override { return path_; }
  // The whole file's bytes, so any change to the file, however small, changes the fingerprint.
  std::string Fingerprint() override { return ReadFileBytes(copy_.path()); }

 private:
  std::unique_ptr<DBEngine> engine_;
  ScratchCopy copy_;
  std::string path_;
};

// name becomes the test-name suffix through the instantiation's naming lambda; make builds a fresh
// subject on each call.
struct SubjectKind {
  const char* name;
  std::function<std::unique_ptr<Subject>()> make;
};

class EngineContractTest : public ::testing::TestWithParam<SubjectKind> {
 protected:
  // A new subject for every test, so each test starts from the unmodified fixture. Cases inside
  // one test still share that subject and see each other's writes.
  void SetUp() override { subject_ = GetParam().make(); }

  // Each call opens a new Database on the same path. Tests open again after a write to see what
  // the file actually holds, not what the first handle has cached.
  std::unique_ptr<Database> Open(bool read_only = false) {
    OpenOptions options;
    options.read_only = read_only;
    return subject_->engine().OpenDatabase(subject_->path(), options);
  }

  // The field of that exact name in table.
  static std::shared_ptr<Field> FieldOf(TableDef& table, const std::string& name) {
    // Matches by exact, case-sensitive name, unlike FindTableDef. On no match it records a
    // non-fatal failure and returns nullptr.
    for (auto& f : table.Fields()) {
      if (f->Name() == name) return f;
    }
    ADD_FAILURE() << "no field " << name;
    return nullptr;
  }

  std::unique_ptr<Subject> subject_;
};

// Table lookup ignores case but needs the whole name: "Customer" is a prefix of "Customers" and
// still gives kItemNotFound.
TEST_P(EngineContractTest, TablesAreFoundByNameIgnoringCase) {
  auto db = Open();
  for (const char* name : {"Customers", "customers", "CUSTOMERS"}) {
    EXPECT_EQ(db->FindTableDef(name)->Name(), "Customers");
  }
  EXPECT_EQ(ErrorOf([&] { db->FindTableDef("Nope"); }), ErrorNumber::kItemNotFound);
  EXPECT_EQ(ErrorOf([&] { db->FindTableDef("Customer"); }), ErrorNumber::kItemNotFound);
}

TEST_P(EngineContractTest, FieldsReadInColumnOrderWithTheirStoredValues) {
  struct Seen {
    std::string name;
    FieldType type;
    Truth value;
    bool stored;
    bool operator==(const Seen&) const = default;
  };
  auto db = Open();
  std::vector<Seen> seen;
  for (auto& f : db->FindTableDef("Customers")->Fields()) {
    // Records each field's type, its AllowZeroLength as a Truth, and whether that value is stored
    // in the file. Non-text fields and the unstored Notes field read kFalse with stored false.
    seen.push_back({f->Name(), f->Type(), f->AllowZeroLength(), f->AllowZeroLengthStored()});
  }
  const std::vector<Seen> expected = {
      {"ID", kTypeLong, kFalse, false},          {"Name", kTypeText, kTrue, true},
      {"City", kTypeText, kFalse, true},         {"Notes", kTypeMemo, kFalse, false},
      {"First  Name", kTypeText, kFalse, true},  {"Größe", kTypeText, kTrue, true},
      {"Joined", kTypeDate, kFalse, false},      {"Active", kTypeBoolean, kFalse, false},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_TRUE(seen[i] == expected[i]) << "field " << i << " " << seen[i].name;
  }
}

// Only text and memo fields are counted, in column order: ID, Joined and Active are left out, and
// Notes is counted even though its flag is not stored.
TEST_P(EngineContractTest, CountsCoverTheTextAndMemoFieldsInColumnOrder) {
  auto db = Open();
  std::vector<std::string> counted;
  for (const EmptyValueCount& c : db->FindTableDef("Customers")->CountEmptyValues()) {
    counted.push_back(c.field);
  }
  EXPECT_EQ(counted, (std::vector<std::string>{"Name", "City", "Notes", "First  Name", "Größe"}));
}

// The cases run in order on one file and build on each other. Setting Name to 5 leaves the file
// alone because any non-zero Truth reads as True, which Name already is. City to False leaves it
// alone, then City to True changes it. Notes to False matches what it reads yet still changes the
// file, because the flag was not stored before.
TEST_P(EngineContractTest, AWriteChangesTheFileOnlyWhenTheStoredValueDiffers) {
  struct Case {
    const char* field;
    Truth value;
    bool changes;
    Truth after;
  };
  const Case kCases[] = {
      {"Name", kTrue, false, kTrue},    // stored True already
      {"Name", 5, false, kTrue},        // any non-zero value is True
      {"City", kFalse, false, kFalse},  // stored False already
      {"City", kTrue, true, kTrue},
      {"Notes", kFalse, true, kFalse},  // not stored: the write stores it
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
    // The fingerprint is taken before opening, and the inner block ends the database's lifetime
    // before it is compared again.
    const std::string before = subject_->Fingerprint();
    {
      auto db = Open();
      FieldOf(*db->FindTableDef("Customers"), c.field)->SetAllowZeroLength(c.value);
      db->Flush();
    }
    EXPECT_EQ(subject_->Fingerprint() != before, c.changes);
    // A second open sees what the file holds.
    auto db = Open();
    auto f = FieldOf(*db->FindTableDef("Customers"), c.field);
    EXPECT_EQ(f->AllowZeroLength(), c.after);
    // Checked for every case: once a field has been written, or was stored already, its flag
    // counts as stored.
    EXPECT_TRUE(f->AllowZeroLengthStored());
  }
}

// A refused write must leave the file as it was, even when part of a batch is valid. In "unknown
// name in a batch", City is valid but is not written. "A long field, opened read-only" expects
// kInvalidOperation, not kReadOnly, because the field's kind is checked first. "Named twice"
// matches names ignoring case: City and CITY are the same field.
TEST_P(EngineContractTest, RefusedWritesChangeNothing) {
  struct Case {
    const char* what;
    bool read_only;
    std::function<void(TableDef&)> write;
    int error;
  };
  const auto set = [](const char* field, Truth value) {
    return [=](TableDef& t) { FieldOf(t, field)->SetAllowZeroLength(value); };
  };
  const auto set_all = [](std::vector<FieldSetting> settings) {
    return [=](TableDef& t) { t.SetAllowZeroLengths(settings); };
  };
  const Case kCases[] = {
      {"a long field", false, set("ID", kTrue), ErrorNumber::kInvalidOperation},
      {"a date field", false, set("Joined", kTrue), ErrorNumber::kInvalidOperation},
      {"opened read-only", true, set("City", kTrue), ErrorNumber::kReadOnly},
      {"a long field, opened read-only", true, set("ID", kTrue), ErrorNumber::kInvalidOperation},
      {"unknown name in a batch", false, set_all({{"City", kTrue}, {"Nope", kTrue}}),
       ErrorNumber::kItemNotFound},
      {"a field named twice", false, set_all({{"City", kTrue}, {"CITY", kFalse}}),
       ErrorNumber::kInvalidOperation},
      {"a long field in a batch", false, set_all({{"City", kTrue}, {"ID", kTrue}}),
       ErrorNumber::kInvalidOperation},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string before = subject_->Fingerprint();
    {
      auto db = Open(c.read_only);
      // Also checks that IsReadOnly reports the option the database was opened with.
      EXPECT_EQ(db->IsReadOnly(), c.read_only);
      auto table = db->FindTableDef("Customers");
      EXPECT_EQ(ErrorOf([&] { c.write(*table); }), c.error);
    }
    EXPECT_EQ(subject_->Fingerprint(), before);
  }
}

// The refusals are the interface's own (engine.cpp), so every engine gives
// them in one order with one text: what the fields are, then how the
// database is open; a refused write changes nothing.
TEST_P(EngineContractTest, RefusalsComeInOneOrderWithOneText) {
  struct Case {
    const char* what;
    bool read_only;
    const char* field;  // a single field's write, or nullptr for the batch
    std::vector<FieldSetting> batch;
    int error;
    std::string text;  // "{path}" stands for the database's path
  };
  // Order of checks: unknown names, then field kinds, then names given twice, then read-only. "ID"
  // and "id" fail on kind, and the message uses the first spelling. A read-only refusal names the
  // table for a batch write and the field for a single write.
  const Case kCases[] = {
      {"an unknown name before read-only", true, nullptr, {{"City", kTrue}, {"Nope", kTrue}},
       ErrorNumber::kItemNotFound, "No field named 'Nope' in table 'Customers'."},
      {"the kind before read-only", true, "ID", {}, ErrorNumber::kInvalidOperation,
       "AllowZeroLength applies to text and memo fields only, not to ID."},
      {"the kind before named twice", false, nullptr, {{"ID", kTrue}, {"id", kTrue}},
       ErrorNumber::kInvalidOperation,
       "AllowZeroLength applies to text and memo fields only, not to ID."},
      {"named twice before read-only", true, nullptr, {{"City", kTrue}, {"CITY", kFalse}},
       ErrorNumber::kInvalidOperation, "The field CITY is named twice."},
      {"read-only, a table's write", true, nullptr, {{"City", kTrue}}, ErrorNumber::kReadOnly,
       "The database '{path}' is open read-only; Customers cannot be changed."},
      {"read-only, a field's write", true, "City", {}, ErrorNumber::kReadOnly,
       "The database '{path}' is open read-only; City cannot be changed."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Fills in the path, which differs per subject (the scratch copy for Jet). 6 is the length of
    // "{path}", and only its first occurrence is replaced.
    std::string text = c.text;
    if (const auto at = text.find("{path}"); at != std::string::npos) {
      text.replace(at, 6, subject_->path());
    }
    const std::string before = subject_->Fingerprint();
    auto db = Open(c.read_only);
    auto table = db->FindTableDef("Customers");
    try {
      if (c.field != nullptr) {
        FieldOf(*table, c.field)->SetAllowZeroLength(kTrue);
      } else {
        table->SetAllowZeroLengths(c.batch);
      }
      ADD_FAILURE() << "not refused";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), c.error);
      EXPECT_EQ(e.text(), text);
    }
    // Closed explicitly before the fingerprint is read, so nothing is left pending on this handle.
    db->Close();
    EXPECT_EQ(subject_->Fingerprint(), before);
  }
}

// Zero-length strings to Null: the same refusals, in the same words, and
// a Required field passed over alike; a dry run, or a refusal, changes
// nothing.
TEST_P(EngineContractTest, EmptyToNullRefusesAndPassesOverAlike) {
  struct Case {
    const char* what;
    bool read_only;
    std::vector<std::string> fields;
    int error;
    std::string text;  // "{path}" stands for the database's path
  };
  // Same check order as SetAllowZeroLengths, but the kind refusal has its own wording. "Named
  // twice" is opened read-only and still gets kInvalidOperation, since the duplicate is found
  // before the mode is checked.
  const Case kCases[] = {
      {"an unknown name", false, {"City", "Nope"}, ErrorNumber::kItemNotFound,
       "No field named 'Nope' in table 'Customers'."},
      {"a long field", false, {"ID"}, ErrorNumber::kInvalidOperation,
       "Only text and memo fields hold zero-length strings, not ID."},
      {"a field named twice", true, {"City", "CITY"}, ErrorNumber::kInvalidOperation,
       "The field CITY is named twice."},
      {"opened read-only", true, {"City"}, ErrorNumber::kReadOnly,
       "The database '{path}' is open read-only; Customers cannot be changed."},
  };
  // Taken once, before all the cases, and compared only after the dry run, so no refusal and no
  // dry run may change the file.
  const std::string before = subject_->Fingerprint();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string text = c.text;
    if (const auto at = text.find("{path}"); at != std::string::npos) {
      text.replace(at, 6, subject_->path());
    }
    auto db = Open(c.read_only);
    auto table = db->FindTableDef("Customers");
    try {
      // The second argument is false, so this is a real run that is expected to be refused.
      table->EmptyToNull(c.fields, false);
      ADD_FAILURE() << "not refused";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), c.error);
      EXPECT_EQ(e.text(), text);
    }
  }
  {
    auto db = Open(/*read_only=*/true);
    // A dry run on a read-only open is not refused. It reports Required Name as passed over, with
    // the reason given, and City as nulled.
    const EmptyToNullResult r = db->FindTableDef("Customers")->EmptyToNull({"Name", "City"}, true);
    ASSERT_EQ(r.passed_over.size(), 1u);
    EXPECT_EQ(r.passed_over[0].field, "Name");
    EXPECT_EQ(r.passed_over[0].reason, "The field Name is Required, so it may not hold Null.");
    ASSERT_EQ(r.nulled.size(), 1u);
    EXPECT_EQ(r.nulled[0].field, "City");
  }
  EXPECT_EQ(subject_->Fingerprint(), before);
}

// -1 is non-zero, so Notes becomes True, just as 5 did above. Fields left out of the batch keep
// their values: Name stays True, First  Name stays False.
TEST_P(EngineContractTest, ABatchMatchesNamesIgnoringCase) {
  {
    auto db = Open();
    db->FindTableDef("Customers")->SetAllowZeroLengths({{"city", kTrue}, {"NOTES", -1}});
    db->Flush();
  }
  auto db = Open();
  auto table = db->FindTableDef("Customers");
  EXPECT_EQ(FieldOf(*table, "City")->AllowZeroLength(), kTrue);
  EXPECT_EQ(FieldOf(*table, "Notes")->AllowZeroLength(), kTrue);
  EXPECT_EQ(FieldOf(*table, "Name")->AllowZeroLength(), kTrue);
  EXPECT_EQ(FieldOf(*table, "First  Name")->AllowZeroLength(), kFalse);
}

// One call writes fields in two tables. Remark goes from the fixture's True to False, and names
// still match ignoring case ("city").
TEST_P(EngineContractTest, ABulkWriteSetsEveryTablesFields) {
  {
    auto db = Open();
    db->SetAllowZeroLengths({{db->FindTableDef("Customers"), {{"city", kTrue}, {"Notes", kTrue}}},
                             {db->FindTableDef("Orders"), {{"Name", kTrue}, {"Remark", kFalse}}}});
    db->Flush();
  }
  auto db = Open();
  auto customers = db->FindTableDef("Customers");
  auto orders = db->FindTableDef("Orders");
  EXPECT_EQ(FieldOf(*customers, "City")->AllowZeroLength(), kTrue);
  EXPECT_EQ(FieldOf(*customers, "Notes")->AllowZeroLength(), kTrue);
  EXPECT_EQ(FieldOf(*customers, "First  Name")->AllowZeroLength(), kFalse);
  EXPECT_EQ(FieldOf(*orders, "Name")->AllowZeroLength(), kTrue);
  EXPECT_EQ(FieldOf(*orders, "Remark")->AllowZeroLength(), kFalse);
}

// A refused table stops the bulk write there: the tables before it are
// written, it and the ones after are not, as if they were set one by one.
TEST_P(EngineContractTest, ABulkWriteStopsAtARefusedTable) {
  struct Case {
    const char* what;
    std::vector<FieldSetting> refused;
    int error;
  };
  // Each refused list starts with a valid Name setting, so an unchanged Name shows that the whole
  // refused table's list was dropped.
  const Case kCases[] = {
      {"unknown name", {{"Name", kTrue}, {"Nope", kTrue}}, ErrorNumber::kItemNotFound},
      {"a long field", {{"Name", kTrue}, {"Amount", kTrue}}, ErrorNumber::kInvalidOperation},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    {
      auto db = Open();
      auto customers = db->FindTableDef("Customers");
      auto orders = db->FindTableDef("Orders");
      EXPECT_EQ(ErrorOf([&] {
                  // Customers appears twice. The first entry is written, while the entry after the
                  // refused Orders entry is not. The Flush after the refusal persists whatever was
                  // written before it.
                  db->SetAllowZeroLengths({{customers, {{"City", kTrue}}},
                                           {orders, c.refused},
                                           {customers, {{"First  Name", kTrue}}}});
                }),
                c.error);
      db->Flush();
    }
    auto db = Open();
    EXPECT_EQ(FieldOf(*db->FindTableDef("Customers"), "City")->AllowZeroLength(), kTrue);
    EXPECT_EQ(FieldOf(*db->FindTableDef("Orders"), "Name")->AllowZeroLength(), kFalse);
    EXPECT_EQ(FieldOf(*db->FindTableDef("Customers"), "First  Name")->AllowZeroLength(), kFalse);
    // Undone for the next case.
    FieldOf(*db->FindTableDef("Customers"), "City")->SetAllowZeroLength(kFalse);
    db->Flush();
  }
  // A table of another open of the file is no table of this one.
  auto db = Open();
  // A second, read-only open of the same file alongside the writable one. Passing its table to the
  // writable database is refused with kInvalidOperation and writes nothing.
  auto other = Open(/*read_only=*/true);
  const std::string before = subject_->Fingerprint();
  EXPECT_EQ(ErrorOf([&] {
              db->SetAllowZeroLengths({{other->FindTableDef("Customers"), {{"City", kTrue}}}});
            }),
            ErrorNumber::kInvalidOperation);
  EXPECT_EQ(subject_->Fingerprint(), before);
}

// After Close, every handle taken from the database throws kObjectClosed, even for reads such as
// Name and Fields.
TEST_P(EngineContractTest, HandlesOfAClosedDatabaseThrow) {
  auto db = Open();
  auto table = db->FindTableDef("Orders");
  auto field = FieldOf(*table, "Remark");
  db->Close();
  EXPECT_FALSE(db->IsOpen());
  const std::function<void()> kCalls[] = {
      [&] { table->Name(); },
      [&] { table->Fields(); },
      [&] { table->CountEmptyValues(); },
      [&] { field->AllowZeroLength(); },
      [&] { field->SetAllowZeroLength(kFalse); },
      [&] { db->FindTableDef("Orders"); },
      [&] { db->TableDefs(); },
      [&] { db->SetAllowZeroLengths({{table, {{"Remark", kTrue}}}}); },
  };
  // The call's index is printed so a failure points to the handle that did not throw.
  for (std::size_t i = 0; i < std::size(kCalls); ++i) {
    EXPECT_EQ(ErrorOf(kCalls[i]), ErrorNumber::kObjectClosed) << "call " << i;
  }
}

// Each test runs three times: on the memory engine, and on generated Jet4 and Ace edge files, with
// the name giving the test suffix.
INSTANTIATE_TEST_SUITE_P(
    Engines, EngineContractTest,
    ::testing::Values(
        SubjectKind{"Memory", MemoryEdgeSubject},
        SubjectKind{"Jet4", [] { return std::make_unique<JetSubject>("generated/edge-jet4.mdb"); }},
        SubjectKind{"Ace", [] { return std::make_unique<JetSubject>("generated/edge-ace.accdb"); }}),
    [](const ::testing::TestParamInfo<SubjectKind>& info) { return std::string(info.param.name); });

// A calculated field (its result text or memo) has no AllowZeroLength in
// either engine: it reads False, and a write of it, alone or in a batch,
// is refused before anything is written.
class CalculatedFieldContractTest : public ::testing::TestWithParam<SubjectKind> {};

// The calculated-fields file's table, as far as these cases look.
std::unique_ptr<Subject> MemoryCalculatedSubject() {
  // Only what the calculated-field cases look at: one table with a text field and two calculated
  // fields, one text and one memo.
  return std::make_unique<MemorySubject>(
      "calculated.accdb",
      std::vector<MemoryTable>{{"Table1",
                                {Other(kTypeLong, "ID"), Text("FirstName", kTrue),
                                 Calculated(kTypeText, "LastFirst"),
                                 Calculated(kTypeMemo, "AllNames")}}});
}

// This suite has no SetUp, so the subject is made here and the database opened with default
// options.
TEST_P(CalculatedFieldContractTest, ReadsFalseAndRefusesEveryWrite) {
  std::unique_ptr<Subject> subject = GetParam().make();
  const std::string before = subject->Fingerprint();
  {
    auto db = subject->engine().OpenDatabase(subject->path());
    auto table = db->FindTableDef("Table1");
    for (const auto& field : table->Fields()) {
      // Only the two calculated fields are checked; ID and FirstName are skipped.
      if (field->Name() != "LastFirst" && field->Name() != "AllNames") continue;
      SCOPED_TRACE(field->Name());
      EXPECT_EQ(field->Type(), field->Name() == "LastFirst" ? kTypeText : kTypeMemo);
      EXPECT_FALSE(field->HasAllowZeroLength());
      EXPECT_EQ(field->AllowZeroLength(), kFalse);
      EXPECT_FALSE(field->AllowZeroLengthStored());
      try {
        field->SetAllowZeroLength(kTrue);
        ADD_FAILURE() << "not refused";
      } catch (const EngineError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::kInvalidOperation);
        EXPECT_EQ(e.text(), "The calculated field " + field->Name() + " has no AllowZeroLength.");
      }
      // The batch lists a valid FirstName first, yet the whole batch is refused. The fingerprint
      // check after the Flush shows FirstName was not written either.
      EXPECT_EQ(ErrorOf([&] {
                  table->SetAllowZeroLengths({{"FirstName", kFalse}, {field->Name(), kTrue}});
                }),
                ErrorNumber::kInvalidOperation);
    }
    db->Flush();
  }
  EXPECT_EQ(subject->Fingerprint(), before);
}

// The calculated-field cases run on the memory engine and on a real Ace file that has calculated
// fields.
INSTANTIATE_TEST_SUITE_P(
    Engines, CalculatedFieldContractTest,
    ::testing::Values(
        SubjectKind{"Memory", MemoryCalculatedSubject},
        SubjectKind{"Ace", [] { return std::make_unique<JetSubject>("real/ace14-calculated-fields.accdb"); }}),
    [](const ::testing::TestParamInfo<SubjectKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace azl::testing
