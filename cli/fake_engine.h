// An in-memory DBEngine for the command tests (test code only).
//
// Files are held by path in the engine and outlive every Database opened on
// them, so a test can open, run a command, and look at the file's state and
// its counters afterwards. Tables are enumerated in the order the test
// gives them; FindTableDef matches ASCII case-insensitively, like the
// engine's contract.
#ifndef AZLEDIT_CLI_FAKE_ENGINE_H_
#define AZLEDIT_CLI_FAKE_ENGINE_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/open_database.h"
#include "dbengine/engine.h"

namespace azl::cli::testing {

struct FakeField {
  FieldType type = kTypeText;
  std::string name;
  Truth allow_zero_length = kFalse;
  bool stored = true;
};

struct FakeTable {
  std::string name;
  std::vector<FakeField> fields;
};

struct FakeFile {
  std::vector<FakeTable> tables;
  std::optional<std::string> password;  // required to open, if set
  // Counters and records for the tests to inspect.
  int writes = 0;    // SetAllowZeroLength calls that changed something
  int flushes = 0;
  std::vector<OpenOptions> opens;  // every attempt, in order
  // Makes the write with this 0-based index (counting only changing
  // writes) throw kIoError.
  std::optional<int> fail_write;
};

class FakeEngine final : public DBEngine {
 public:
  FakeFile& AddFile(const std::string& path, std::vector<FakeTable> tables);
  FakeFile& file(const std::string& path) { return *files_.at(path); }

  std::unique_ptr<Database> OpenDatabase(const std::string& path,
                                         const OpenOptions& options) override;

 private:
  std::map<std::string, std::shared_ptr<FakeFile>> files_;
};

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

#endif  // AZLEDIT_CLI_FAKE_ENGINE_H_
