// Damaged and hostile files, and paths that name no database: each must end
// in a clean EngineError with the right number, never a crash or a hang.
// The damage is made by hand in scratch copies of real files; the page and
// row facts used are those of the fixtures (docs/format.md says where each
// structure is).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "dbengine/engine.h"
#include "tests/test_support.h"

namespace azl {
namespace {

namespace fs = std::filesystem;
using azl::testing::DataFile;
using azl::testing::ReadFileBytes;
using azl::testing::ScratchCopy;
using azl::testing::ScratchDir;
using azl::testing::WriteFileBytes;

// Page sizes for the two formats; the byte of page N starts at N times the page size, so every
// offset below is a page number times one of these plus a position within the page.
constexpr std::size_t kJet4Page = 4096;
constexpr std::size_t kJet3Page = 2048;

// Writes the values one byte after another from offset. bytes.at() throws std::out_of_range when a
// case reaches past the end of the copy, so a wrong offset fails the case loudly instead of
// writing outside the string.
void Put(std::string& bytes, std::size_t offset, std::initializer_list<unsigned> values) {
  for (unsigned v : values) bytes.at(offset++) = static_cast<char>(v);
}

// Little-endian 16-bit store: 0x0003 becomes the bytes 03 00, and 0xFFFF becomes FF FF.
void Put16(std::string& bytes, std::size_t offset, unsigned v) {
  Put(bytes, offset, {v & 0xFF, (v >> 8) & 0xFF});
}

// File offset of a row on a Jet 4 page, found through the page's row table: two bytes per row from
// byte 14. For page 14, row 17, the entry is at 57344 + 14 + 34 = 57392; if it held 0x4123, the
// mask keeps 0x0123 = 291 and the row starts at 57635. It uses kJet4Page, so it only suits Jet 4
// fixtures.
std::size_t RowStart(const std::string& bytes, std::size_t page, std::size_t row) {
  const std::size_t at = page * kJet4Page + 14 + 2 * row;
  return page * kJet4Page + ((static_cast<unsigned char>(bytes[at]) |
                              (static_cast<unsigned char>(bytes[at + 1]) << 8)) & 0x1FFF);
}

// Where the damage shows: opening, listing a table's fields, or reading a
// field's AllowZeroLength (which reads the table's property blob).
enum class Stage { kOpen, kFields, kAllowZeroLength };

// One hand-made damage: the function edits the whole file in memory, stage is the first step that
// must throw, and expected is compared with the EngineError's number.
struct DamageCase {
  const char* name;
  const char* fixture;
  std::function<void(std::string&)> damage;
  Stage stage;
  // Null for kOpen cases; the test stops before it would look a table up.
  const char* table;  // for kFields / kAllowZeroLength
  int expected;
};

// jet4-4-tables-azl-mixed.mdb: the catalog's rows for the user tables are on
// page 14 (Table1 is row 17: LvProp at row bytes 46..58), Table1's
// definition is page 24 and its blob row 0 of page 29; Table2's blob is a
// chain through row 0 of pages 703..706.
const char kJet4[] = "real/jet4-4-tables-azl-mixed.mdb";
// Jet 3 fixture: its pages are kJet3Page long, so only whole-file truncation uses it here.
const char kJet3[] = "real/jet3-4-tables-azl-mixed.mdb";

// Cases that place bytes relative to RowStart follow the row wherever it currently sits in its
// page, reading that position from the unmodified copy before writing.
const DamageCase kDamageCases[] = {
    {"TruncatedMidPage", kJet4, [](std::string& b) { b.resize(2 * kJet4Page + 100); },
     Stage::kOpen, nullptr, ErrorNumber::kNotDatabase},
    {"TruncatedToTenPages", kJet4, [](std::string& b) { b.resize(10 * kJet4Page); },
     Stage::kOpen, nullptr, ErrorNumber::kNotDatabase},
    {"Jet3TruncatedToFivePages", kJet3, [](std::string& b) { b.resize(5 * kJet3Page); },
     Stage::kOpen, nullptr, ErrorNumber::kNotDatabase},
    {"TruncatedBelowHeader", kJet4, [](std::string& b) { b.resize(1000); },
     Stage::kOpen, nullptr, ErrorNumber::kNotDatabase},
    {"UnknownVersionByte", kJet4, [](std::string& b) { Put(b, 0x14, {0x07}); },
     Stage::kOpen, nullptr, ErrorNumber::kNotDatabase},
    {"NotAnAccessFile", kJet4, [](std::string& b) { Put(b, 0x04, {'N', 'o', 't'}); },
     Stage::kOpen, nullptr, ErrorNumber::kNotDatabase},
    {"MsisamEngineName", kJet4,
     [](std::string& b) { b.replace(4, 16, std::string("MSISAM Database\0", 16)); },
     Stage::kOpen, nullptr, ErrorNumber::kEncryptionUnsupported},
    {"GarbageCatalogDefinition", kJet4,
     [](std::string& b) { b.replace(2 * kJet4Page, kJet4Page, kJet4Page, '\x5A'); },
     Stage::kOpen, nullptr, ErrorNumber::kNotDatabase},
    {"GarbageUsageMapPage", kJet4,
     [](std::string& b) { b.replace(6 * kJet4Page, kJet4Page, kJet4Page, '\x01'); },
     Stage::kOpen, nullptr, ErrorNumber::kNotDatabase},
    {"CatalogRowCountLargerThanPage", kJet4,
     [](std::string& b) { Put16(b, 14 * kJet4Page + 12, 0xFFFF); },
     Stage::kOpen, nullptr, ErrorNumber::kNotDatabase},
    {"CatalogRowOffsetOutsidePage", kJet4,
     [](std::string& b) { Put16(b, 14 * kJet4Page + 14 + 2 * 17, 0x0003); },
     Stage::kOpen, nullptr, ErrorNumber::kNotDatabase},
    {"GarbageTableDefinition", kJet4,
     [](std::string& b) { b.replace(24 * kJet4Page, kJet4Page, kJet4Page, '\x33'); },
     Stage::kFields, "Table1", ErrorNumber::kNotDatabase},
    {"TableDefinitionChainLoop", kJet4,
     [](std::string& b) { Put(b, 24 * kJet4Page + 4, {24, 0, 0, 0}); },
     Stage::kFields, "Table1", ErrorNumber::kNotDatabase},
    {"TableDefinitionChainPastEnd", kJet4,
     [](std::string& b) { Put(b, 24 * kJet4Page + 4, {0xFF, 0xFF, 0xFF, 0x00}); },
     Stage::kFields, "Table1", ErrorNumber::kNotDatabase},
    {"ColumnCountLargerThanDefinition", kJet4,
     [](std::string& b) { Put16(b, 24 * kJet4Page + 45, 0x00FF); },
     Stage::kFields, "Table1", ErrorNumber::kNotDatabase},
    {"IndexCountLargerThanDefinition", kJet4,
     [](std::string& b) { Put(b, 24 * kJet4Page + 51, {0xFF, 0xFF, 0xFF, 0x7F}); },
     Stage::kFields, "Table1", ErrorNumber::kNotDatabase},
    {"LongValueChainLoop", kJet4,
     [](std::string& b) { Put(b, RowStart(b, 704, 0), {0x00, 0xBF, 0x02, 0x00}); },
     Stage::kAllowZeroLength, "Table2", ErrorNumber::kNotDatabase},
    {"LongValueChainEndsEarly", kJet4,
     [](std::string& b) { Put(b, RowStart(b, 704, 0), {0, 0, 0, 0}); },
     Stage::kAllowZeroLength, "Table2", ErrorNumber::kNotDatabase},
    {"LongValueOnNonLongValuePage", kJet4,
     [](std::string& b) { Put(b, 705 * kJet4Page + 4, {'X'}); },
     Stage::kAllowZeroLength, "Table2", ErrorNumber::kNotDatabase},
    {"LongValueLengthLargerThanFile", kJet4,
     [](std::string& b) { Put(b, RowStart(b, 14, 17) + 46, {0xFF, 0xFF, 0xFF, 0x7F}); },
     Stage::kAllowZeroLength, "Table1", ErrorNumber::kNotDatabase},
    {"LongValueRowShorterThanValue", kJet4,
     [](std::string& b) { Put(b, RowStart(b, 14, 17) + 46, {0x00, 0x10, 0x00, 0x40}); },
     Stage::kAllowZeroLength, "Table1", ErrorNumber::kNotDatabase},
    {"LongValuePointerPastEnd", kJet4,
     [](std::string& b) { Put(b, RowStart(b, 14, 17) + 50, {0x00, 0xFF, 0xFF, 0xFF}); },
     Stage::kAllowZeroLength, "Table1", ErrorNumber::kNotDatabase},
    {"LongValueUnknownKind", kJet4,
     [](std::string& b) { Put(b, RowStart(b, 14, 17) + 49, {0xC0}); },
     Stage::kAllowZeroLength, "Table1", ErrorNumber::kNotDatabase},
    {"PropertyBlobGarbage", kJet4,
     [](std::string& b) { b.replace(RowStart(b, 29, 0), 16, 16, '\x7F'); },
     Stage::kAllowZeroLength, "Table1", ErrorNumber::kNotDatabase},
};

// Parameterized over kDamageCases; the fixture holds no state of its own.
class DamagedFileTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFileTest, FailsWithACleanError) {
  const DamageCase& c = GetParam();
  // Each case damages its own scratch copy, so the fixture stays intact and no case sees another's
  // damage.
  ScratchCopy copy(DataFile(c.fixture));
  std::string bytes = ReadFileBytes(copy.path());
  c.damage(bytes);
  WriteFileBytes(copy.path(), bytes);

  // Each ASSERT_NE ends the test when the step that should have thrown returned instead, so a
  // later step only runs for cases whose damage lies further on.
  try {
    auto db = NewJetEngine()->OpenDatabase(copy.str());
    // Reaching this line means the open succeeded; for a kOpen case that is the failure, and the
    // test ends before c.table, which is null there, is used.
    ASSERT_NE(c.stage, Stage::kOpen) << "opened a damaged file";
    auto fields = db->FindTableDef(c.table)->Fields();
    ASSERT_NE(c.stage, Stage::kFields) << "read a damaged definition";
    // Reading AllowZeroLength reads the table's property blob, so for kAllowZeroLength cases one
    // of these calls must throw; reaching FAIL means none did.
    for (const auto& f : fields) f->AllowZeroLength();
    FAIL() << "read a damaged property blob";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), c.expected) << e.text();
    // The message must also name the file: the scratch copy's path has to appear in the text.
    EXPECT_NE(e.text().find(copy.str()), std::string::npos) << e.text();
  }
}

// Each test is named after its case's name, so names must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Damage, DamagedFileTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes flipped at random (with a fixed seed) in the pages a reader visits
// first: whatever the damage, the engine reads the file or reports an
// EngineError; anything else (a crash, another exception, a hang) fails.
TEST(RandomDamageTest, FlippedBytesNeverEscapeAsAnythingButEngineError) {
  // A mix of Jet 3, encoded and generated files, so different reading paths meet the damage.
  const char* fixtures[] = {kJet3, "real/jet4-rc4-encoded.mdb", "real/jet4-no-password-sibling.mdb",
                            "generated/no-props-jet4.mdb"};
  // A fixed seed makes every run flip the same bits, so a failure can be reproduced.
  std::mt19937 rng(20261213);
  ScratchDir dir;
  for (const char* fixture : fixtures) {
    SCOPED_TRACE(fixture);
    const std::string original = ReadFileBytes(DataFile(fixture));
    // Damage is limited to the first 64 Jet 4 pages, or to the whole file when it is shorter. Each
    // fixture must be longer than 0x800 bytes for the range below to be non-empty.
    const std::size_t span = std::min<std::size_t>(original.size(), 64 * kJet4Page);
    const fs::path path = dir.path() / "damaged.mdb";
    int opened = 0;
    // Every round starts again from the original bytes, so damage never builds up across rounds.
    for (int round = 0; round < 150; ++round) {
      std::string bytes = original;
      // Between one and eight flips per round.
      const int flips = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < flips; ++i) {
        // Leave the header alone mostly: damage there only ends the open early.
        const std::size_t at = 0x800 + rng() % (span - 0x800);
        // XOR with a single bit flips exactly that bit; two flips on the same bit undo each other,
        // so a round can leave the file as it was.
        bytes[at] = static_cast<char>(bytes[at] ^ (1u << (rng() % 8)));
      }
      WriteFileBytes(path, bytes);
      // Only EngineError is caught; any other exception escapes the test and fails it.
      try {
        auto db = NewJetEngine()->OpenDatabase(path.string());
        ++opened;
        for (const auto& t : db->TableDefs()) {
          // A table whose blob or definition is damaged is checked on its own, so the remaining
          // tables are still read.
          try {
            for (const auto& f : t->Fields()) f->AllowZeroLength();
          } catch (const EngineError& e) {
            EXPECT_EQ(e.number(), ErrorNumber::kNotDatabase) << e.text();
          }
        }
      } catch (const EngineError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::kNotDatabase) << e.text();
      }
    }
    // Most single-byte damage lands where nothing reads it.
    EXPECT_GT(opened, 0);
  }
}

// Returns the EngineError's number, or 0 when the open succeeds; the opened database is dropped at
// once.
int OpenError(const std::string& path, const OpenOptions& options = {}) {
  try {
    NewJetEngine()->OpenDatabase(path, options);
  } catch (const EngineError& e) {
    return e.number();
  }
  return 0;
}

TEST(OpenPathTest, PathErrorsHaveTheirNumbers) {
  ScratchDir dir;
  const std::string folder = dir.path().string();
  // An empty file, 8192 bytes of text, and a directory named like a database: each exists but is
  // not a database.
  WriteFileBytes(dir.path() / "empty.mdb", "");
  WriteFileBytes(dir.path() / "text.mdb", std::string(8192, 'x'));
  fs::create_directory(dir.path() / "folder.mdb");
  // A missing file in an existing folder and a path through a missing folder get different
  // numbers, and wildcard characters are refused as invalid paths.
  struct {
    std::string path;
    int expected;
  } cases[] = {
      {folder + "/missing.mdb", ErrorNumber::kFileNotFound},
      {folder + "/no-such-folder/x.mdb", ErrorNumber::kInvalidPath},
      {"", ErrorNumber::kInvalidPath},
      {folder + "/*.mdb", ErrorNumber::kInvalidPath},
      {folder + "/a?.mdb", ErrorNumber::kInvalidPath},
      {folder + "/folder.mdb", ErrorNumber::kNotDatabase},
      {folder + "/empty.mdb", ErrorNumber::kNotDatabase},
      {folder + "/text.mdb", ErrorNumber::kNotDatabase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(OpenError(c.path), c.expected);
  }
}

TEST(OpenPathTest, MissingFileMessageNamesTheFile) {
  ScratchDir dir;
  const std::string path = (dir.path() / "x.mdb").string();
  try {
    NewJetEngine()->OpenDatabase(path);
    FAIL();
  } catch (const EngineError& e) {
    // The whole message is compared, so its wording and quoting are part of what is tested.
    EXPECT_EQ(e.text(), "Could not find file '" + path + "'.");
  }
}

TEST(OpenPathTest, UnreadableFileIsNoPermission) {
  // Where permission bits do not stop this process, the case cannot be made and is skipped.
  if (!azl::testing::UnreadableFilesStopUs()) GTEST_SKIP() << "this process reads every file";
  ScratchCopy copy(DataFile(kJet4));
  // perms::none removes every permission bit from the copy.
  fs::permissions(copy.path(), fs::perms::none);
  EXPECT_EQ(OpenError(copy.str()), ErrorNumber::kNoPermission);
}

TEST(OpenPathTest, FileWeMayNotWriteOpensReadOnly) {
  ScratchCopy copy(DataFile(kJet4));
  // Only the owner may read; the open asks for no read-only mode and must still succeed.
  fs::permissions(copy.path(), fs::perms::owner_read);
  auto db = NewJetEngine()->OpenDatabase(copy.str());
  // Root may write anyway; then the file is simply writable.
  if (azl::testing::ReadOnlyFilesStopUs()) {
    EXPECT_TRUE(db->IsReadOnly());
  }
  // The table is still fully readable after a read-only fallback.
  EXPECT_EQ(db->FindTableDef("Table1")->Fields().size(), 9u);
}

TEST(OpenProtectionTest, PasswordAndEncryption) {
  const std::string protected_file = DataFile("real/jet4-password-protected.mdb").string();
  OpenOptions wrong;
  wrong.password = "Password";
  OpenOptions right;
  right.password = "password";
  // No password and a wrongly cased one give the same number: the comparison is case-sensitive.
  EXPECT_EQ(OpenError(protected_file), ErrorNumber::kPasswordRequired);
  EXPECT_EQ(OpenError(protected_file, wrong), ErrorNumber::kPasswordRequired);
  EXPECT_EQ(OpenError(protected_file, right), 0);
  // A password given for a file without one is not needed and does no harm.
  EXPECT_EQ(OpenError(DataFile("real/jet4-no-password-sibling.mdb").string(), right), 0);
  // An Office-encrypted .accdb: its encryption password.
  const std::string encrypted_file = DataFile("real/ace14-agile-encrypted.accdb").string();
  // The encrypted file follows the same rules as the password-protected one, with the same
  // numbers.
  EXPECT_EQ(OpenError(encrypted_file), ErrorNumber::kPasswordRequired);
  EXPECT_EQ(OpenError(encrypted_file, wrong), ErrorNumber::kPasswordRequired);
  EXPECT_EQ(OpenError(encrypted_file, right), 0);
}

TEST(HandleTest, ClosedDatabaseAndItsHandlesThrow) {
  auto db = NewJetEngine()->OpenDatabase(DataFile(kJet4).string());
  // The lookup ignores case, but Name() returns the name as stored.
  auto table = db->FindTableDef("table1");  // names match case-insensitively
  EXPECT_EQ(table->Name(), "Table1");
  auto field = table->Fields().at(0);
  EXPECT_TRUE(db->IsOpen());
  db->Close();
  EXPECT_FALSE(db->IsOpen());
  // True only for kObjectClosed; a call that succeeds or throws another number gives false, and
  // other exception types propagate.
  const auto closed = [](const std::function<void()>& op) {
    try {
      op();
    } catch (const EngineError& e) {
      return e.number() == ErrorNumber::kObjectClosed;
    }
    return false;
  };
  EXPECT_TRUE(closed([&] { db->TableDefs(); }));
  EXPECT_TRUE(closed([&] { db->FindTableDef("Table1"); }));
  EXPECT_TRUE(closed([&] { table->Fields(); }));
  EXPECT_TRUE(closed([&] { table->Name(); }));
  EXPECT_TRUE(closed([&] { field->AllowZeroLength(); }));
  EXPECT_TRUE(closed([&] { field->Type(); }));
  // Writes are refused on a closed handle too, before anything reaches the file.
  EXPECT_TRUE(closed([&] { field->SetAllowZeroLength(kTrue); }));
}

TEST(HandleTest, TablesAreFoundByNameWhateverTheCase) {
  auto db = NewJetEngine()->OpenDatabase(DataFile("generated/edge-jet4.mdb").string());
  const struct {
    const char* asked;
    const char* found;
  } cases[] = {{"EMPTY TABLE", "Empty Table"}, {"msyslower", "msysLower"}, {"CUSTOMERS", "Customers"},
               {"ABC", "abc"}};
  for (const auto& c : cases) EXPECT_EQ(db->FindTableDef(c.asked)->Name(), c.found);
  // Every listed table is found again under its upper-case name.
  for (const auto& t : db->TableDefs()) {
    // The upper-case copy changes ASCII letters only: 'a' minus 32 is 'A'.
    std::string upper = t->Name();
    for (char& ch : upper) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    }
    EXPECT_EQ(db->FindTableDef(upper)->Name(), t->Name());
  }
}

TEST(HandleTest, ReleasingTheDatabaseClosesIt) {
  auto db = NewJetEngine()->OpenDatabase(DataFile(kJet4).string());
  auto table = db->FindTableDef("Table1");
  // Releasing the last owner of the database closes it while the table handle still lives.
  db.reset();
  try {
    table->Fields();
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), ErrorNumber::kObjectClosed);
  }
}

TEST(HandleTest, UnknownTableAndReadOnlyWrite) {
  OpenOptions ro;
  ro.read_only = true;
  // Opened with read_only even though the file could be written.
  auto db = NewJetEngine()->OpenDatabase(DataFile(kJet4).string(), ro);
  EXPECT_TRUE(db->IsReadOnly());
  try {
    db->FindTableDef("NoSuchTable");
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), ErrorNumber::kItemNotFound);
  }
  try {
    // The write is refused as kReadOnly rather than carried out.
    db->FindTableDef("Table1")->Fields().at(0)->SetAllowZeroLength(kTrue);
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), ErrorNumber::kReadOnly);
  }
}

}  // namespace
}  // namespace azl
