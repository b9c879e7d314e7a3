// Every input a fuzz target once failed on (fuzz/regressions/) is replayed
// through the code the targets run (fuzz/fuzz_cases.h): opened read-only and
// read whole, then opened for writing, changed, read back and read whole.
// Each must end in success or a clean EngineError; under the sanitizer
// build, any overread or leak the fix removed would come back as a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_cases.h"
#include "tests/test_support.h"

namespace azl::jet {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> RegressionInputs() {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(AZL_FUZZ_REGRESSIONS_DIR)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") {
      out.push_back(entry.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class FuzzRegressionTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(FuzzRegressionTest, ReadsAndWritesCleanly) {
  const std::string bytes = azl::testing::ReadFileBytes(GetParam());
  EXPECT_EQ(ExerciseRead(AsBytes(bytes)), "");
  EXPECT_EQ(ExerciseWrite(AsBytes(bytes)), "");
}

INSTANTIATE_TEST_SUITE_P(Saved, FuzzRegressionTest, ::testing::ValuesIn(RegressionInputs()),
                         [](const auto& info) {
                           return azl::testing::TestNameFor(info.param.stem().string());
                         });

// A wrong folder would otherwise replay nothing and pass.
TEST(FuzzRegressionFolderTest, HoldsInputs) { EXPECT_FALSE(RegressionInputs().empty()); }

}  // namespace
}  // namespace azl::jet
