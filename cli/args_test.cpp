/*
 * Checks ParseArgs against tables of accepted and rejected command lines. For accepted lines, the
 * fields of the resulting Invocation are compared one by one; rejected lines must give no
 * Invocation and a non-empty error. Further tests cover flip's split into TABLE and FIELD, the
 * writer-only and fields-only options, empty-to-null's default kinds, the precedence of --help and
 * --version, and the refusal of a password option without echoing its value.
 */
#include "cli/args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace azl::cli {
namespace {

// Takes the vector by value so braced lists convert to it; the vector then binds to ParseArgs's
// span parameter.
ParseResult Parse(std::vector<std::string> args) { return ParseArgs(args); }

TEST(ParseArgsTest, AcceptsEachCommandWithOptionsBeforeOrAfterFile) {
  struct Case {
    std::vector<std::string> args;
    Command command;
    std::string file;
    std::vector<std::string> tables;
    // Only these flags are compared here; count, ignore_lock_file, empty_to_null and field are
    // covered by the tests further down.
    bool json, dry_run, allow, text, memo;
  };
  const Case kCases[] = {
      {{"tables", "a.mdb"}, Command::kTables, "a.mdb", {}, false, false, false, false, false},
      {{"--json", "tables", "a.mdb"}, Command::kTables, "a.mdb", {}, true, false, false, false, false},
      {{"fields", "a.mdb", "T1", "T2", "--json"}, Command::kFields, "a.mdb", {"T1", "T2"}, true, false, false, false, false},
      {{"set", "--allow", "a.mdb", "--text"}, Command::kSet, "a.mdb", {}, false, false, true, true, false},
      {{"set", "a.mdb", "T", "--disallow", "--memo", "--text", "--dry-run"}, Command::kSet, "a.mdb", {"T"}, false, true, false, true, true},
      // After "--", words that look like options are names.
      {{"fields", "--", "-a.mdb", "--json"}, Command::kFields, "-a.mdb", {"--json"}, false, false, false, false, false},
      {{"set", "--allow", "--memo", "a.mdb", "--", "--text"}, Command::kSet, "a.mdb", {"--text"}, false, false, true, false, true},
      // A lone "-" is a file name, not an option.
      {{"tables", "-"}, Command::kTables, "-", {}, false, false, false, false, false},
  };
  for (const Case& c : kCases) {
    // Every case runs in one loop, so the trace prints the failing case's arguments.
    SCOPED_TRACE(testing::PrintToString(c.args));
    ParseResult result = Parse(c.args);
    // An ASSERT inside the loop ends the whole test at the first rejected line, skipping the cases
    // after it.
    ASSERT_TRUE(result.invocation) << result.error;
    const Invocation& inv = *result.invocation;
    EXPECT_EQ(inv.command, c.command);
    EXPECT_EQ(inv.file, c.file);
    EXPECT_EQ(inv.tables, c.tables);
    EXPECT_EQ(inv.json, c.json);
    EXPECT_EQ(inv.dry_run, c.dry_run);
    EXPECT_EQ(inv.allow, c.allow);
    EXPECT_EQ(inv.text, c.text);
    EXPECT_EQ(inv.memo, c.memo);
  }
}

TEST(ParseArgsTest, FlipTakesTableAndField) {
  // "Ship Name" is a single argument, so a field name with a space arrives whole; --dry-run still
  // counts although it comes before FILE.
  ParseResult result = Parse({"flip", "--dry-run", "a.mdb", "Orders", "Ship Name"});
  ASSERT_TRUE(result.invocation) << result.error;
  EXPECT_EQ(result.invocation->command, Command::kFlip);
  EXPECT_EQ(result.invocation->tables, std::vector<std::string>{"Orders"});
  EXPECT_EQ(result.invocation->field, "Ship Name");
  EXPECT_TRUE(result.invocation->dry_run);
  EXPECT_FALSE(result.invocation->ignore_lock_file);
}

TEST(ParseArgsTest, IgnoringTheLockFileGoesWithWritersOnly) {
  EXPECT_TRUE(
      Parse({"flip", "a.mdb", "T", "F", "--ignore-lock-file"}).invocation->ignore_lock_file);
  EXPECT_TRUE(Parse({"set", "--ignore-lock-file", "a.mdb", "--allow", "--text"})
                  .invocation->ignore_lock_file);
  // fields is not a writing command, so Misplaced rejects the option before FILE is even looked
  // at.
  EXPECT_EQ(Parse({"fields", "a.mdb", "--ignore-lock-file"}).error,
            "--ignore-lock-file goes with set, flip or empty-to-null");
}

TEST(ParseArgsTest, EmptyToNullTakesTablesAndKindsBothByDefault) {
  struct Case {
    std::vector<std::string> args;
    bool text, memo;
  };
  // The first case names no kind and so gets both; the other two name one kind and get only that
  // one.
  const Case cases[] = {
      {{"empty-to-null", "a.mdb"}, true, true},
      {{"empty-to-null", "a.mdb", "T", "--memo", "--dry-run"}, false, true},
      {{"empty-to-null", "--text", "a.mdb"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ParseResult result = Parse(c.args);
    ASSERT_TRUE(result.invocation) << result.error;
    EXPECT_EQ(result.invocation->command, Command::kEmptyToNull);
    EXPECT_EQ(result.invocation->text, c.text);
    EXPECT_EQ(result.invocation->memo, c.memo);
  }
  EXPECT_EQ(Parse({"empty-to-null", "a.mdb", "T"}).invocation->tables,
            std::vector<std::string>{"T"});
  // set accepts --empty-to-null only when --disallow is also given.
  EXPECT_TRUE(Parse({"set", "a.mdb", "--disallow", "--text", "--empty-to-null"})
                  .invocation->empty_to_null);
}

TEST(ParseArgsTest, CountGoesWithFieldsOnly) {
  EXPECT_TRUE(Parse({"fields", "a.mdb", "--count", "--json"}).invocation->count);
  EXPECT_FALSE(Parse({"fields", "a.mdb"}).invocation->count);
  EXPECT_EQ(Parse({"tables", "a.mdb", "--count"}).error, "--count goes with fields");
  // Misplaced checks --count before set's own rules run, so this line fails with the --count
  // message even though its set options are complete.
  EXPECT_EQ(Parse({"set", "a.mdb", "--disallow", "--text", "--count"}).error,
            "--count goes with fields");
}

TEST(ParseArgsTest, HelpAndVersionWinOverAnythingElse) {
  EXPECT_EQ(Parse({"set", "a.mdb", "--help"}).invocation->command, Command::kHelp);
  EXPECT_EQ(Parse({"-h"}).invocation->command, Command::kHelp);
  // "bogus" is never looked up, because --version is acted on before the command name.
  EXPECT_EQ(Parse({"bogus", "--version"}).invocation->command, Command::kVersion);
  // After "--" they are names, not requests.
  EXPECT_EQ(Parse({"fields", "a.mdb", "--", "--help"}).invocation->command, Command::kFields);
}

TEST(ParseArgsTest, RejectsMalformedLines) {
  // Each line breaks a different rule. "--json=1" is not a whole option word, so it is unknown.
  // "set --allow --text --empty-to-null" passes Misplaced but fails set's own check.
  // "empty-to-null --disallow" is rejected by Misplaced.
  const std::vector<std::string> kCases[] = {
      {},
      {"a.mdb"},                                   // no command
      {"list", "a.mdb"},                           // unknown command
      {"tables"},                                  // no file
      {"tables", "a.mdb", "T"},                    // tables takes no table
      {"fields", "a.mdb", "--jsn"},                // unknown option
      {"fields", "a.mdb", "--json=1"},
      {"fields", "a.mdb", "--allow"},              // option of another command
      {"tables", "a.mdb", "--dry-run"},
      {"set", "a.mdb", "--json", "--allow", "--text"},
      {"set", "a.mdb", "--text"},                  // neither --allow nor --disallow
      {"set", "a.mdb", "--allow", "--disallow", "--text"},
      {"set", "a.mdb", "--allow"},                 // no kind
      {"flip", "a.mdb", "T"},                      // no field
      {"flip", "a.mdb", "T", "F", "G"},
      {"flip", "a.mdb", "T", "F", "--text"},
      {"set", "a.mdb", "--allow", "--text", "--empty-to-null"},  // only with --disallow
      {"fields", "a.mdb", "--empty-to-null"},
      {"empty-to-null", "a.mdb", "--disallow"},
      {"empty-to-null"},                           // no file
  };
  for (const auto& args : kCases) {
    SCOPED_TRACE(testing::PrintToString(args));
    ParseResult result = Parse(args);
    // Both halves matter: the result must hold no Invocation and must still give the user a
    // reason.
    EXPECT_FALSE(result.invocation);
    EXPECT_FALSE(result.error.empty());
  }
}

TEST(ParseArgsTest, RefusesAPasswordOptionPointingToTheSafeWays) {
  // The bare option and the form with a value are both caught by the prefix check.
  for (const char* option : {"--password", "--password=pw"}) {
    ParseResult result = Parse({"tables", "a.mdb", option});
    EXPECT_FALSE(result.invocation);
    EXPECT_NE(result.error.find("AZL_PASSWORD"), std::string::npos) << result.error;
    // The value given must not appear anywhere in the error text.
    EXPECT_EQ(result.error.find("=pw"), std::string::npos);  // never echoed
  }
}

}  // namespace
}  // namespace azl::cli
