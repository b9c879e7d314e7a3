// azl empty-to-null, and azl set --disallow --empty-to-null: in-process over
// the in-memory engine for what is printed and written, and over copies of
// real files for what `azl fields --count` then shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_in_process.h"
#include "dbengine/engine.h"
#include "tests/test_support.h"

namespace azl::cli::testing {
namespace {

using azl::testing::Calculated;
using azl::testing::Memo;
using azl::testing::MemoryField;
using azl::testing::Text;

// Sets how many rows of the in-memory field hold Null and how many hold a zero-length string.
// These are the counts empty-to-null prints and the counts later checks read back through
// StoredField.
MemoryField WithCounts(MemoryField f, std::uint64_t nulls, std::uint64_t zero_length) {
  f.nulls = nulls;
  f.zero_length = zero_length;
  return f;
}

// Each People field drives one branch. Code (primary key), City (an index that refuses) and Nick
// (Required) are passed over with warnings. Name and Notes are changed. Clean holds no zero-length
// string, so it prints no line. Full is calculated and left out. Other.A is kFalse yet holds 7
// zero-length strings and is still changed, so a field is chosen by its kind, not by its setting.
void AddPeople(MemoryEngine& engine) {
  MemoryField code = WithCounts(Text("Code", kTrue), 0, 4);
  code.primary_key = true;
  MemoryField city = WithCounts(Text("City", kTrue), 1, 2);
  city.index_refusal = "unique index ByCity would hold the same values twice";
  MemoryField nick = WithCounts(Text("Nick", kTrue), 0, 1);
  nick.required = true;
  engine.AddFile("db.mdb", {
      {"People",
       {code, WithCounts(Text("Name", kTrue), 2, 3), city, nick,
        WithCounts(Memo("Notes", kTrue), 5, 6), WithCounts(Memo("Clean", kTrue), 9, 0),
        Calculated(kTypeText, "Full")}},
      {"Other", {WithCounts(Text("A", kFalse), 0, 7)}},
  });
}

// The warnings come in the order the engine reports them (Code, Nick, City), not in field order;
// any run that chooses the text fields of People gives exactly these three.
constexpr char kPassedOver[] =
    "azl: db.mdb: warning: People: The field Code is part of the primary key, so it may not "
    "hold Null.\n"
    "azl: db.mdb: warning: People: The field Nick is Required, so it may not hold Null.\n"
    "azl: db.mdb: warning: People: The field City is not changed: unique index ByCity would "
    "hold the same values twice.\n";

TEST(EmptyToNullCommandTest, PrintsEachFieldChangedAndWarnsOfEachPassedOver) {
  struct Case {
    std::vector<std::string> options;  // besides FILE
    std::string out;
    std::string err;
  };
  // With no options, both text and memo are chosen. With --memo alone, no text field of People is
  // touched, so no warning appears. With --text and a table name, the run is held to Other.
  const Case cases[] = {
      {{}, "People\tName\t3\nPeople\tNotes\t6\nOther\tA\t7\n", kPassedOver},
      {{"--memo"}, "People\tNotes\t6\n", ""},
      {{"--text", "Other"}, "Other\tA\t7\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = {"empty-to-null", "db.mdb"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::vector<std::string> dry_args = args;
    dry_args.push_back("--dry-run");
    MemoryEngine engine;
    AddPeople(engine);
    MemoryDbFile& file = engine.file("db.mdb");

    // The dry run comes first on a fresh engine. It must print exactly what the real run will, and
    // it must open the file read-only and neither write nor flush.
    const AzlResult dry = RunAzl(engine, dry_args);
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, c.out);
    EXPECT_EQ(dry.err, c.err);
    EXPECT_EQ(file.empty_to_null_writes, 0);
    EXPECT_EQ(file.flushes, 0);
    EXPECT_TRUE(file.opens.back().read_only);

    // The real run opens read-write and flushes once, even when it changes fields in two tables.
    const AzlResult real = RunAzl(engine, args);
    EXPECT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(real.out, c.out);
    EXPECT_EQ(real.err, c.err);
    EXPECT_FALSE(file.opens.back().read_only);
    EXPECT_EQ(file.flushes, 1);

    // Nothing is left to change; the passed-over fields are warned of again.
    const AzlResult again = RunAzl(engine, args);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, c.err);
  }
}

// set writes the settings first and nulls the strings after, so the count line follows the change
// lines. Clean gets a change line but no count line, since it holds no zero-length string. err
// stays empty because --empty-to-null takes the place of the zero-length warning.
TEST(EmptyToNullCommandTest, SetDisallowEmptyToNullDoesBothWithoutTheRowsWarning) {
  MemoryEngine engine;
  AddPeople(engine);
  const AzlResult r =
      RunAzl(engine, {"set", "db.mdb", "--disallow", "--memo", "--empty-to-null", "People"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "People\tNotes\tMEMO\tTrue -> False\n"
            "People\tClean\tMEMO\tTrue -> False\n"
            "People\tNotes\t6\n");
  EXPECT_EQ(r.err, "");
  // Both halves are written, with a single flush between them.
  EXPECT_EQ(engine.StoredField("db.mdb", "People", "Notes").zero_length, 0u);
  EXPECT_EQ(engine.StoredField("db.mdb", "People", "Notes").allow_zero_length, kFalse);
  EXPECT_EQ(engine.file("db.mdb").flushes, 1);
}

// Each error stops before any write: an unknown table (names are resolved first), a missing file,
// and an option empty-to-null does not take, which exits with status 2 rather than 1.
TEST(EmptyToNullCommandTest, ErrorsAreReportedWithTheFileAndChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_has;
  };
  const Case cases[] = {
      {{"empty-to-null", "db.mdb", "Nope"}, 1, "(error 3265)"},
      {{"empty-to-null", "missing.mdb"}, 1, "missing.mdb"},
      {{"empty-to-null", "db.mdb", "--allow"}, 2, "--allow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    MemoryEngine engine;
    AddPeople(engine);
    const AzlResult r = RunAzl(engine, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // db.mdb is checked even when another file was named, showing that nothing reached it.
    EXPECT_EQ(engine.file("db.mdb").empty_to_null_writes, 0);
  }
}

// On a real file: afterwards `azl fields --count` shows EMPTY 0 for every
// field changed and NULLS up by its count; the primary key's field keeps
// its string, with a warning.
TEST(EmptyToNullCommandTest, FieldsCountShowsNoZeroLengthStringsLeft) {
  using azl::testing::DataFile;
  // Each file is copied first and made writable, since the run changes it.
  for (const char* name : {"generated/empty-indexed-jet4.mdb", "generated/empty-values-ace.accdb"}) {
    SCOPED_TRACE(name);
    azl::testing::ScratchCopy copy(DataFile(name));
    std::filesystem::permissions(copy.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    auto engine = NewJetEngine();
    const AzlResult before = RunAzl(*engine, {"fields", copy.str(), "--count"});
    ASSERT_EQ(before.status, 0) << before.err;
    const AzlResult run = RunAzl(*engine, {"empty-to-null", copy.str()});
    ASSERT_EQ(run.status, 0) << run.err;
    const AzlResult after = RunAzl(*engine, {"fields", copy.str(), "--count"});
    ASSERT_EQ(after.status, 0) << after.err;

    // TABLE FIELD KIND VALUE NULLS EMPTY, keyed by TABLE<TAB>FIELD.
    auto parse = [](const std::string& listing) {
      std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> out;
      std::istringstream in(listing);
      std::string table, field, kind, value, nulls, empty;
      while (std::getline(in, table, '\t') && std::getline(in, field, '\t') &&
             std::getline(in, kind, '\t') && std::getline(in, value, '\t') &&
             std::getline(in, nulls, '\t') && std::getline(in, empty)) {
        out[table + '\t' + field] = {std::stoull(nulls), std::stoull(empty)};
      }
      return out;
    };
    const auto old_counts = parse(before.out);
    const auto new_counts = parse(after.out);
    // The empty-to-null lines, TABLE FIELD COUNT, keyed the same way as the listing.
    std::map<std::string, std::uint64_t> changed;
    std::istringstream lines(run.out);
    std::string table, field, count;
    while (std::getline(lines, table, '\t') && std::getline(lines, field, '\t') &&
           std::getline(lines, count)) {
      changed[table + '\t' + field] = std::stoull(count);
    }
    ASSERT_FALSE(changed.empty());
    ASSERT_EQ(new_counts.size(), old_counts.size());
    // A field changed by n loses every zero-length string (n must equal the old EMPTY) and gains n
    // Nulls; an unchanged field keeps its EMPTY. For example, old (2, 3) changed by 3 gives new
    // (5, 0).
    for (const auto& [key, old_count] : old_counts) {
      SCOPED_TRACE(key);
      const auto it = changed.find(key);
      const std::uint64_t n = it == changed.end() ? 0 : it->second;
      EXPECT_EQ(n == 0 ? old_count.second : 0, new_counts.at(key).second);
      EXPECT_EQ(old_count.first + n, new_counts.at(key).first);
      if (n != 0) EXPECT_EQ(n, old_count.second);
    }
    // The indexed file has a primary-key field T holding one zero-length string; it is passed over
    // with a warning and keeps that string.
    if (std::string(name).find("indexed") != std::string::npos) {
      EXPECT_NE(run.err.find("warning: Required Empty: The field T is part of the primary key"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(new_counts.at("Required Empty\tT").second, 1u);
    }
  }
}

}  // namespace
}  // namespace azl::cli::testing
