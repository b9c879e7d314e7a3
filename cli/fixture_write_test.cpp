// azl set and flip writing real files through the real engine, on scratch
// copies, checked by reading back with azl and with mdbtools.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/run_in_process.h"
#include "dbengine/engine.h"
#include "tests/mdbtools.h"
#include "tests/test_support.h"

namespace azl::cli::testing {
namespace {

using azl::testing::DataFile;
using azl::testing::ScratchCopy;

// The engine's write side may not exist yet; it then refuses every write
// with kInvalidOperation, which none of these files would otherwise cause
// (none has a calculated field).
#define SKIP_IF_ENGINE_CANNOT_WRITE(result)                                   \
  if ((result).status == 1 && (result).err.ends_with("(error 3219)\n")) {     \
    GTEST_SKIP() << "the engine cannot write yet: " << (result).err;         \
  }

// Every line of a fields listing with its value replaced, for comparing a
// listing before and after a set over all kinds.
std::string WithEveryValue(const std::string& listing, const std::string& value) {
  std::string out;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    std::string line = listing.substr(start, end - start);
    out += line.substr(0, line.rfind('\t') + 1) + value + "\n";
    start = end + 1;
  }
  return out;
}

class FixtureWriteTest : public ::testing::TestWithParam<const char*> {
 protected:
  AzlResult Azl(std::vector<std::string> args) { return RunAzl(*engine_, args); }
  std::unique_ptr<DBEngine> engine_ = NewJetEngine();
};

TEST_P(FixtureWriteTest, SetChangesWhatDryRunPredictedAndReadsBack) {
  ScratchCopy copy(DataFile(GetParam()));
  const std::string before = Azl({"fields", copy.str()}).out;
  ASSERT_FALSE(before.empty());

  AzlResult dry = Azl({"set", copy.str(), "--dry-run", "--allow", "--text", "--memo"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  AzlResult allow = Azl({"set", copy.str(), "--allow", "--text", "--memo"});
  SKIP_IF_ENGINE_CANNOT_WRITE(allow);
  ASSERT_EQ(allow.status, 0) << allow.err;
  EXPECT_EQ(allow.out, dry.out);
  EXPECT_EQ(Azl({"fields", copy.str()}).out, WithEveryValue(before, "True"));
  EXPECT_EQ(Azl({"set", copy.str(), "--allow", "--text", "--memo"}).out, "");

  // Every field is now stored True, so --disallow changes every one of them.
  AzlResult disallow = Azl({"set", copy.str(), "--disallow", "--memo", "--text"});
  SKIP_IF_ENGINE_CANNOT_WRITE(disallow);
  ASSERT_EQ(disallow.status, 0) << disallow.err;
  EXPECT_EQ(Azl({"fields", copy.str()}).out, WithEveryValue(before, "False"));
  AzlResult json = Azl({"fields", "--json", copy.str()});
  EXPECT_EQ(json.out.find("\"stored\":false"), std::string::npos);
}

TEST_P(FixtureWriteTest, FlipTwiceRestoresTheValue) {
  ScratchCopy copy(DataFile(GetParam()));
  const std::string before = Azl({"fields", copy.str()}).out;
  // The first listed field: TABLE<TAB>FIELD<TAB>...
  const std::string first = before.substr(0, before.find('\n'));
  const std::string table = first.substr(0, first.find('\t'));
  const std::string rest = first.substr(table.size() + 1);
  const std::string field = rest.substr(0, rest.find('\t'));

  AzlResult flip = Azl({"flip", copy.str(), table, field});
  SKIP_IF_ENGINE_CANNOT_WRITE(flip);
  ASSERT_EQ(flip.status, 0) << flip.err;
  EXPECT_NE(Azl({"fields", copy.str()}).out, before);
  ASSERT_EQ(Azl({"flip", copy.str(), table, field}).status, 0);
  EXPECT_EQ(Azl({"fields", copy.str()}).out, before);
}

INSTANTIATE_TEST_SUITE_P(Files, FixtureWriteTest,
                         ::testing::Values("generated/edge-jet4.mdb", "generated/edge-ace.accdb",
                                           "generated/no-props-jet4.mdb",
                                           "real/jet3-msproject-azl-absent.mdb",
                                           "real/jet4-nonascii-column-name.mdb",
                                           "real/ace12-asset-items.accdb"));

// Of the fields set --disallow turns off in this file, Customers.Fax and
// All Empty.M hold zero-length strings (its FILE.counts.tsv); the warnings
// name them, the dry run's as well, and the change is made.
TEST(FixtureWarningTest, DisallowWarnsOfTheZeroLengthStringsInTheFile) {
  ScratchCopy copy(DataFile("generated/empty-values-jet4.mdb"));
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  const std::string warnings =
      "azl: " + copy.str() + ": warning: All Empty\tM\t5 rows hold a zero-length string\n" +
      "azl: " + copy.str() + ": warning: Customers\tFax\t10 rows hold a zero-length string\n";
  AzlResult dry =
      RunAzl(*engine, {"set", copy.str(), "--disallow", "--text", "--memo", "--dry-run"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.err, warnings);
  AzlResult real = RunAzl(*engine, {"set", copy.str(), "--disallow", "--text", "--memo"});
  SKIP_IF_ENGINE_CANNOT_WRITE(real);
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.err, warnings);
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(real.out, "All Empty\tM\tMEMO\tTrue -> False\nCustomers\tFax\tTEXT\tTrue -> False\n");
  // Turned off, the fields still hold them, and nothing more warns.
  AzlResult again = RunAzl(*engine, {"set", copy.str(), "--disallow", "--text", "--memo"});
  EXPECT_EQ(again.err, "");
  const AzlResult counted = RunAzl(*engine, {"fields", "--count", copy.str(), "Customers"});
  EXPECT_NE(counted.out.find("Fax\tTEXT\tFalse\t10\t10\n"), std::string::npos) << counted.out;
}

TEST(FixtureWriteMdbtoolsTest, MdbtoolsReadsTheValuesSetByAzl) {
  if (!azl::testing::HaveMdbTools()) GTEST_SKIP() << "mdbtools is not installed";
  ScratchCopy copy(DataFile("generated/no-props-jet4.mdb"));
  std::unique_ptr<DBEngine> engine = NewJetEngine();
  // Bare has no property blob at all, OnlyRequired a tiny one inside its
  // catalog row, Mixed a normal one: setting the value creates or grows
  // them.
  AzlResult set = RunAzl(*engine, {"set", copy.str(), "--allow", "--text", "--memo"});
  SKIP_IF_ENGINE_CANNOT_WRITE(set);
  ASSERT_EQ(set.status, 0) << set.err;
  const std::pair<const char*, const char*> kColumns[] = {
      {"Bare", "Title"}, {"Bare", "Body"}, {"OnlyRequired", "Code"}, {"OnlyRequired", "Note"},
      {"Mixed", "A"},    {"Mixed", "B"},   {"Mixed", "C"},
  };
  for (const auto& [table, column] : kColumns) {
    SCOPED_TRACE(std::string(table) + "." + column);
    EXPECT_EQ(azl::testing::MdbPropAllowZeroLength(copy.str(), table, column), "yes");
  }
}

}  // namespace
}  // namespace azl::cli::testing
