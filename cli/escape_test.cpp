// What azl prints when names hold control characters, when its output
// cannot be written, and when memory runs out: escaped names in the
// tab-separated output and in messages (JSON exact), the number of changes
// made even when their lines are lost, and a number on every error.
#include "cli/escape.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "cli/run_in_process.h"
#include "dbengine/engine.h"

namespace azl::cli::testing {
namespace {

using azl::testing::Memo;
using azl::testing::Text;

// Each case gives the input, its field form and its message form; only a backslash tells the two
// forms apart. UTF-8 letters and C2 A0, which is not a control, pass through unchanged, and so
// does a lone C2 at the end.
TEST(EscapeTest, ControlCharactersBecomeVisible) {
  struct Case {
    std::string text, field, message;
  };
  const Case kCases[] = {
      {"plain Name", "plain Name", "plain Name"},
      {"a\tb", "a\\tb", "a\\tb"},
      {"line\nbreak\r", "line\\nbreak\\r", "line\\nbreak\\r"},
      {"\x1b[31mred", "\\x1b[31mred", "\\x1b[31mred"},
      {std::string("nul\0end", 7), "nul\\x00end", "nul\\x00end"},
      {"del\x7f", "del\\x7f", "del\\x7f"},
      {"csi\xc2\x9b" "2J", "csi\\u009b2J", "csi\\u009b2J"},   // U+009B, a C1 control
      {"C:\\dir\\x.mdb", "C:\\\\dir\\\\x.mdb", "C:\\dir\\x.mdb"},
      {"\xc3\xa9t\xc3\xa9 \xc2\xa0", "\xc3\xa9t\xc3\xa9 \xc2\xa0", "\xc3\xa9t\xc3\xa9 \xc2\xa0"},
      {"cut \xc2", "cut \xc2", "cut \xc2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(EscapedField(c.text), c.field);
    EXPECT_EQ(EscapedMessage(c.text), c.message);
  }
}

// The table and field names hold a tab, a line feed and an ESC sequence, so each listing must
// escape them.
void AddHostileNames(MemoryEngine& engine) {
  engine.AddFile("db.mdb", {{"Tab\there", {Text("Line\nbreak", kFalse), Memo("\x1b[2Jwipe", kTrue)}}});
}

TEST(EscapeTest, NamesAreEscapedInEveryListingAndJsonStaysExact) {
  MemoryEngine engine;
  AddHostileNames(engine);
  EXPECT_EQ(RunAzl(engine, {"tables", "db.mdb"}).out, "Tab\\there\n");
  EXPECT_EQ(RunAzl(engine, {"fields", "db.mdb"}).out,
            "Tab\\there\tLine\\nbreak\tTEXT\tFalse\n"
            "Tab\\there\t\\x1b[2Jwipe\tMEMO\tTrue\n");
  EXPECT_EQ(RunAzl(engine, {"tables", "db.mdb", "--json"}).out,
            "{\"tables\":[\n\"Tab\\there\"\n]}\n");
  EXPECT_EQ(RunAzl(engine, {"fields", "db.mdb", "--json"}).out,
            "{\"fields\":[\n"
            "{\"table\":\"Tab\\there\",\"field\":\"Line\\nbreak\",\"type\":\"TEXT\","
            "\"allowZeroLength\":false,\"stored\":true},\n"
            "{\"table\":\"Tab\\there\",\"field\":\"\\u001b[2Jwipe\",\"type\":\"MEMO\","
            "\"allowZeroLength\":true,\"stored\":true}\n]}\n");
  // With --text only, set changes just the text field, the one whose setting was False.
  const AzlResult set = RunAzl(engine, {"set", "db.mdb", "--allow", "--text"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "Tab\\there\tLine\\nbreak\tTEXT\tFalse -> True\n");
}

TEST(EscapeTest, NamesAreEscapedInMessages) {
  MemoryEngine engine;
  AddHostileNames(engine);
  // The field name holds ESC and BEL; the message shows them as \x1b and \x07.
  const AzlResult field = RunAzl(engine, {"flip", "db.mdb", "Tab\there", "\x1b]0;owned\x07"});
  EXPECT_EQ(field.status, 1);
  EXPECT_EQ(field.err,
            "azl: db.mdb: table Tab\\there has no text or memo field named "
            "\\x1b]0;owned\\x07 (error 3265)\n");
  const AzlResult table = RunAzl(engine, {"fields", "db.mdb", "No\nsuch"});
  EXPECT_EQ(table.status, 1);
  EXPECT_EQ(table.err, "azl: db.mdb: no table 'No\\nsuch' in 'db.mdb' (error 3265)\n");
  // The ESC in the file name must not reach err raw, even in an open failure.
  const AzlResult file = RunAzl(engine, {"tables", "gone\x1b[1m.mdb"});
  EXPECT_EQ(file.status, 1);
  EXPECT_TRUE(file.err.starts_with("azl: gone\\x1b[1m.mdb: ")) << file.err;
  EXPECT_EQ(file.err.find('\x1b'), std::string::npos) << file.err;
}

// A stream whose every write fails, as stdout does on a full disk.
struct FailingOutput {
  // A stream with no buffer has badbit set, so every write to it fails.
  std::ostream out{nullptr};
};

// When output fails, Run still reports on err how many changes were already written. T2 is already
// True, so set changes T1 and M1 and reports 2. A dry run or a listing made no change and says
// only that the output failed.
TEST(EscapeTest, SetThatCannotPrintStillSaysHowManyChangesItMade) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case kCases[] = {
      {{"set", "db.mdb", "--allow", "--text", "--memo"},
       "azl: cannot write the output; 2 changes were made to db.mdb\n"},
      {{"flip", "db.mdb", "Inventory", "T1"},
       "azl: cannot write the output; 1 change was made to db.mdb\n"},
      {{"set", "db.mdb", "--allow", "--text", "--memo", "--dry-run"},
       "azl: cannot write the output\n"},
      {{"fields", "db.mdb"}, "azl: cannot write the output\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    MemoryEngine engine;
    engine.AddFile("db.mdb", {{"Inventory", {Text("T1"), Text("T2", kTrue), Memo("M1")}}});
    FixedPassword none;
    FailingOutput failing;
    std::ostringstream err;
    // Run is called directly rather than through RunAzl, so the failing stream can stand as out.
    const int status = azl::cli::Run(c.args, {engine, none, failing.out, err});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), c.err);
  }
}

// An engine that runs out of memory opening anything.
class StarvedEngine final : public DBEngine {
 public:
  std::unique_ptr<Database> OpenDatabase(const std::string&, const OpenOptions&) override {
    throw std::bad_alloc();
  }
};

// A bad_alloc thrown by the engine comes out as a message naming the file, with an error number
// and status 1, not as an uncaught exception.
TEST(EscapeTest, RunningOutOfMemoryIsANumberedError) {
  StarvedEngine engine;
  const AzlResult r = RunAzl(engine, {"fields", "db.mdb"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "azl: db.mdb: There is not enough memory to go on. (error 3035)\n");
}

}  // namespace
}  // namespace azl::cli::testing
