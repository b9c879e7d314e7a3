// An in-memory stand-in for the database engine, for the editor's tests.
//
// It holds "files" by path, each a list of tables with typed, named fields
// and their AllowZeroLength settings, and makes on request what a real file
// cannot easily produce: an open failing with a given number, a database
// password, a failing write or table enumeration. Writes go to the stored
// file at once, so a second open sees them, as with the real engine; handles
// of a closed database throw EngineError(kObjectClosed).
//
// Tables are enumerated in the order they were given, which stands for the
// engine's order.
#ifndef AZLEDIT_EDITOR_FAKE_ENGINE_H_
#define AZLEDIT_EDITOR_FAKE_ENGINE_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbengine/engine.h"

namespace azl::testing {

struct FakeField {
  FieldType type = kTypeText;
  std::string name;
  Truth allow_zero_length = kFalse;
  int writes = 0;                 // SetAllowZeroLength calls that reached the file
  std::optional<int> fail_write;  // the error number a write raises
};

struct FakeTable {
  std::string name;
  std::vector<FakeField> fields;
};

// Shorthands for building tables in tests.
FakeField Text(std::string name, Truth allow = kFalse);
FakeField Memo(std::string name, Truth allow = kFalse);
FakeField Other(FieldType type, std::string name);

class FakeEngine final : public DBEngine {
 public:
  FakeEngine();
  ~FakeEngine() override;

  // A file at path holding tables; a password makes opens without it (or
  // with another one) fail with kPasswordRequired.
  void AddFile(const std::string& path, std::vector<FakeTable> tables,
               std::optional<std::string> password = std::nullopt);
  // Every open of path fails with number (the file need not exist).
  void FailOpen(const std::string& path, int number, std::string text = "");
  // Writes to this field raise number.
  void FailWrite(const std::string& path, const std::string& table, const std::string& field,
                 int number);
  // Enumerating the tables of path raises number.
  void FailTableDefs(const std::string& path, int number);

  // The stored field (fails the test when there is none).
  const FakeField& StoredField(const std::string& path, const std::string& table,
                               const std::string& field) const;
  int flushes(const std::string& path) const;
  int total_writes(const std::string& path) const;
  // Databases opened through this engine and not yet closed.
  int open_databases() const;
  // The options of every open call, in order, for every path.
  const std::vector<OpenOptions>& open_calls() const { return open_calls_; }

  std::unique_ptr<Database> OpenDatabase(const std::string& path,
                                         const OpenOptions& options = {}) override;

  struct File;

 private:
  std::map<std::string, std::shared_ptr<File>> files_;
  std::vector<OpenOptions> open_calls_;
  std::shared_ptr<int> open_count_;
};

}  // namespace azl::testing

#endif  // AZLEDIT_EDITOR_FAKE_ENGINE_H_
