// Opening with a password, and the command line's own outcomes: help,
// version, usage errors.
#include "cli/open_database.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/run_in_process.h"
#include "cli/run.h"
#include "cli/terminal_password.h"

namespace azl::cli::testing {
namespace {

constexpr char kSecret[] = "s3cr3t-pw";

class PasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryDbFile& file = engine_.AddFile("locked.mdb", {{"T", {{kTypeText, "F", kTrue}}}});
    file.password = kSecret;
  }
  MemoryEngine engine_;
};

TEST_F(PasswordTest, RetriesOnceWithThePasswordFromTheSource) {
  FixedPassword source(kSecret);
  AzlResult r = RunAzl(engine_, {"fields", "locked.mdb"}, &source);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "T\tF\tTEXT\tTrue\n");
  EXPECT_EQ(source.asked(), 1);
  const auto& opens = engine_.file("locked.mdb").opens;
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_FALSE(opens[0].password);
  EXPECT_EQ(opens[1].password, kSecret);
  EXPECT_TRUE(opens[1].read_only);
}

TEST_F(PasswordTest, WithoutAPasswordOrWithAWrongOneTheErrorStands) {
  FixedPassword none;
  FixedPassword wrong("wrong-pw");
  for (FixedPassword* source : {&none, &wrong}) {
    AzlResult r = RunAzl(engine_, {"set", "locked.mdb", "--allow", "--text"}, source);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "azl: locked.mdb: 'locked.mdb' needs its password (error 3031)\n");
    EXPECT_EQ(source->asked(), 1);
  }
  EXPECT_EQ(engine_.file("locked.mdb").writes, 0);
}

TEST_F(PasswordTest, OtherOpenErrorsDoNotAskForAPassword) {
  FixedPassword source(kSecret);
  AzlResult r = RunAzl(engine_, {"tables", "elsewhere.mdb"}, &source);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(source.asked(), 0);
}

TEST(EnvironmentPasswordTest, TakesTheVariableEvenWhenEmptyAndNeverAsksWithoutATerminal) {
  EnvironmentOrTerminalPassword source(/*may_ask_terminal=*/false);
  ASSERT_TRUE(SetEnvironment(kPasswordVariable, kSecret));
  EXPECT_EQ(source.Password("x.mdb"), kSecret);
  ASSERT_TRUE(SetEnvironment(kPasswordVariable, ""));
  EXPECT_EQ(source.Password("x.mdb"), "");
  ASSERT_TRUE(SetEnvironment(kPasswordVariable, std::nullopt));
  EXPECT_EQ(source.Password("x.mdb"), std::nullopt);
}

TEST(CommandLineTest, HelpAndVersionGoToStdout) {
  MemoryEngine engine;
  AzlResult help = RunAzl(engine, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: azl tables FILE")) << help.out;
  EXPECT_NE(help.out.find("AZL_PASSWORD"), std::string::npos);
  EXPECT_EQ(help.err, "");

  AzlResult version = RunAzl(engine, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "azl " AZL_VERSION "\n");
}

TEST(CommandLineTest, UsageErrorsExitTwoWithAHintOnStderr) {
  MemoryEngine engine;
  engine.AddFile("db.mdb", {});
  const std::vector<std::string> kCases[] = {
      {},
      {"set", "db.mdb", "--allow"},
      {"flip", "db.mdb", "T"},
      {"fields", "db.mdb", "--bogus"},
  };
  for (const auto& args : kCases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    AzlResult r = RunAzl(engine, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("azl: ")) << r.err;
    EXPECT_NE(r.err.find("Usage: azl"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(engine.file("db.mdb").opens.empty());
}

TEST(CommandLineTest, OutputThatCannotBeWrittenFailsTheRun) {
  MemoryEngine engine;
  engine.AddFile("db.mdb", {{"T", {{kTypeText, "F"}}}});
  FixedPassword none;
  for (std::vector<std::string> args : {std::vector<std::string>{"fields", "db.mdb"},
                                        std::vector<std::string>{"--version"}}) {
    SCOPED_TRACE(args.front());
    std::ostream unwritable(nullptr);  // every write fails
    std::ostringstream err;
    EXPECT_EQ(azl::cli::Run(args, {engine, none, unwritable, err}), 1);
    EXPECT_EQ(err.str(), "azl: cannot write the output\n");
  }
}

}  // namespace
}  // namespace azl::cli::testing
