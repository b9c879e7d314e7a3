// Files that are not healthy Access databases, handed to azl: each gives a
// clear database error (exit 1, "azl: FILE: TEXT (error N)"), writes
// nothing, and crashes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/run_in_process.h"
#include "dbengine/engine.h"
#include "tests/test_support.h"

namespace azl::cli::testing {
namespace {

namespace fs = std::filesystem;
using azl::testing::DataFile;
using azl::testing::ReadFileBytes;
using azl::testing::ScratchDir;
using azl::testing::WriteFileBytes;

// Offsets below are counted in pages of this many bytes.
constexpr std::size_t kPage = 4096;

// The fixture is read anew on each call, so each maker edits its own copy and the file on disk is
// left as it is.
std::string Fixture() { return ReadFileBytes(DataFile("real/jet4-4-tables-azl-mixed.mdb")); }

// One kind of bad input: a label for the trace, the error number azl must report, and a function
// that puts the input at a given path.
struct BadInput {
  const char* what;
  int error;  // the number azl must report
  // Makes the bad input at `path` (a path inside a scratch folder).
  std::function<void(const fs::path& path)> make;
};

// The last two makers create nothing. "a missing file" leaves the path absent, and "a missing
// folder" gets a path under a folder that the test never creates.
const BadInput kBadInputs[] = {
    {"an empty file", ErrorNumber::kNotDatabase, [](const fs::path& p) { WriteFileBytes(p, ""); }},
    {"a few bytes", ErrorNumber::kNotDatabase,
     [](const fs::path& p) { WriteFileBytes(p, std::string("\0\1\0\0St", 7)); }},
    {"cut in the middle of its third page", ErrorNumber::kNotDatabase,
     [](const fs::path& p) { WriteFileBytes(p, Fixture().substr(0, 2 * kPage + 1234)); }},
    {"an unknown version byte", ErrorNumber::kNotDatabase,
     [](const fs::path& p) {
       std::string b = Fixture();
       // Only this byte changes; the rest of the copy stays as read.
       b[0x14] = 0x09;
       WriteFileBytes(p, b);
     }},
    {"garbage over the catalog's pages", ErrorNumber::kNotDatabase,
     [](const fs::path& p) {
       std::string b = Fixture();
       // Pages 2 through 15 (bytes 8192 to 65535) are overwritten with a pattern computed from the
       // index; the cast keeps its low byte.
       for (std::size_t i = 2 * kPage; i < 16 * kPage; ++i) b[i] = static_cast<char>(i * 7 + 3);
       WriteFileBytes(p, b);
     }},
    {"a text file named .mdb", ErrorNumber::kNotDatabase,
     [](const fs::path& p) { WriteFileBytes(p, "Name,City\nAlice,Oslo\n"); }},
    {"a folder named .mdb", ErrorNumber::kNotDatabase,
     [](const fs::path& p) { fs::create_directory(p); }},
    {"a missing folder", ErrorNumber::kInvalidPath, [](const fs::path&) {}},
    {"a missing file", ErrorNumber::kFileNotFound, [](const fs::path&) {}},
};

TEST(BadInputTest, EachGivesAClearErrorAndWritesNothing) {
  // One engine is reused for every case and every command.
  auto engine = NewJetEngine();
  for (const BadInput& c : kBadInputs) {
    SCOPED_TRACE(c.what);
    // Each case gets its own scratch folder, so one case's files cannot affect the next.
    ScratchDir dir;
    fs::path path = dir.path() / "bad.mdb";
    // Only the kInvalidPath case is redirected into a folder that does not exist.
    if (c.error == ErrorNumber::kInvalidPath) path = dir.path() / "no such folder" / "bad.mdb";
    c.make(path);
    // This is false for the folder case and both missing cases; they have no bytes to compare
    // afterwards.
    const bool is_file = fs::is_regular_file(path);
    const std::string before = is_file ? ReadFileBytes(path) : "";

    // Built from the expected number and ending in the newline the error line ends with.
    const std::string suffix = "(error " + std::to_string(c.error) + ")\n";
    // Reading commands and writing commands must fail in the same way on the same input.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tables", path.string()},
          std::vector<std::string>{"fields", path.string()},
          std::vector<std::string>{"set", path.string(), "--allow", "--text"},
          std::vector<std::string>{"flip", path.string(), "Table1", "A"},
          std::vector<std::string>{"empty-to-null", path.string()}}) {
      SCOPED_TRACE(args[0]);
      const AzlResult r = RunAzl(*engine, args);
      EXPECT_EQ(r.status, 1);
      // Nothing may go to stdout, since the file fails before any listing starts.
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(r.err.starts_with("azl: " + path.string() + ": ")) << r.err;
      EXPECT_TRUE(r.err.ends_with(suffix)) << r.err;
    }
    // Compared byte for byte, once, after all five commands have run.
    if (is_file) EXPECT_TRUE(ReadFileBytes(path) == before);
  }
}

// A table definition damaged part-way through a listing: the lines before
// it are printed, then the error; a JSON listing prints nothing rather than
// half a document.
TEST(BadInputTest, DamagedTableDefinitionPartWayThroughTheListing) {
  ScratchDir dir;
  const fs::path path = dir.path() / "damaged.mdb";
  std::string bytes = ReadFileBytes(DataFile("generated/edge-jet4.mdb"));
  // The offset is 24 × 4096 = 98304 bytes; changing this one byte spoils the definition named in
  // the comment.
  bytes[24 * kPage] = 0x07;  // the definition of the second table listed
  WriteFileBytes(path, bytes);
  auto engine = NewJetEngine();
  const std::string suffix = "(error " + std::to_string(ErrorNumber::kNotDatabase) + ")\n";

  const AzlResult text = RunAzl(*engine, {"fields", path.string()});
  EXPECT_EQ(text.status, 1);
  // The first table's two fields are already printed by the time the second definition fails.
  EXPECT_EQ(text.out, "abc\tT\tTEXT\tFalse\nabc\tM\tMEMO\tFalse\n");
  EXPECT_TRUE(text.err.ends_with(suffix)) << text.err;

  const AzlResult json = RunAzl(*engine, {"fields", path.string(), "--json"});
  EXPECT_EQ(json.status, 1);
  // JSON output is all or nothing: no partial document is printed.
  EXPECT_EQ(json.out, "");
  EXPECT_TRUE(json.err.ends_with(suffix)) << json.err;
}

TEST(BadInputTest, UnreadableFile) {
  // The test is skipped where the process can open a file even with no permission bits set.
  if (!azl::testing::UnreadableFilesStopUs()) GTEST_SKIP() << "this process reads every file";
  ScratchDir dir;
  const fs::path path = dir.path() / "locked.mdb";
  WriteFileBytes(path, Fixture());
  // Replacing the permissions with none clears every permission bit on the file.
  fs::permissions(path, fs::perms::none, fs::perm_options::replace);
  auto engine = NewJetEngine();
  const AzlResult r = RunAzl(*engine, {"fields", path.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("(error " + std::to_string(ErrorNumber::kNoPermission) + ")\n"))
      << r.err;
}

}  // namespace
}  // namespace azl::cli::testing
