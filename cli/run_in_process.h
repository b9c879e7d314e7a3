// Running azl in-process for the command tests (test code only): a password
// source that answers on request, and one call that runs a command line and
// gives its exit status and output. The engine is usually the in-memory one
// of dbengine/testing.
#ifndef AZLEDIT_CLI_RUN_IN_PROCESS_H_
#define AZLEDIT_CLI_RUN_IN_PROCESS_H_

#include <optional>
#include <string>
#include <vector>

#include "cli/open_database.h"
#include "dbengine/engine.h"
#include "dbengine/testing/memory_engine.h"

namespace azl::cli::testing {

using azl::testing::MemoryDbFile;
using azl::testing::MemoryEngine;

// A password source that always answers the same (or nothing), and counts
// how often it was asked.
class FixedPassword final : public PasswordSource {
 public:
  explicit FixedPassword(std::optional<std::string> answer = std::nullopt)
      : answer_(std::move(answer)) {}
  std::optional<std::string> Password(const std::string&) override {
    ++asked_;
    return answer_;
  }
  int asked() const { return asked_; }

 private:
  std::optional<std::string> answer_;
  int asked_ = 0;
};

// What one in-process run of azl gave.
struct AzlResult {
  int status = -1;
  std::string out;
  std::string err;
};

AzlResult RunAzl(DBEngine& engine, const std::vector<std::string>& args,
                 PasswordSource* passwords = nullptr);

}  // namespace azl::cli::testing

#endif  // AZLEDIT_CLI_RUN_IN_PROCESS_H_
