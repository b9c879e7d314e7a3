// An in-memory DBEngine, for the tests of everything built on the engine
// interface (the editor, azl). Test code only.
//
// It holds "files" by path, each a list of tables with typed, named fields
// and their AllowZeroLength settings. Files live in the engine and outlive
// every Database opened on them, so a test can open, act, and look at the
// file's state and counters afterwards; a second open sees earlier writes.
//
// The write rules of engine.h (which fields take the property, read-only,
// names matched with NamesEqual, the order and texts of the refusals) are
// the interface's own, so this engine meets them as the Jet engine does; it
// implements only the hooks. What it keeps itself as the Jet engine does
// (the contract test in dbengine/engine_contract_test.cpp runs the same
// cases over both):
//   - FindTableDef matches names with NamesEqual;
//   - a write of the value a stored field already has touches nothing (it
//     is counted in set_calls, not in writes);
//   - handles of a closed database throw kObjectClosed;
//   - CountEmptyValues reports the text and memo fields that are not
//     calculated, in field order, with the counts the test gave them;
//   - EmptyToNull moves a field's zero-length count to its Nulls.
// Tables are enumerated in the order the test gives them, which stands for
// the engine's order.
//
// What a real file cannot easily produce is made on request: an open that
// fails with a given number, a database password, a failing write, a failing
// table enumeration.
#ifndef AZLEDIT_DBENGINE_TESTING_MEMORY_ENGINE_H_
#define AZLEDIT_DBENGINE_TESTING_MEMORY_ENGINE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbengine/engine.h"

namespace azl::testing {

struct MemoryField {
  FieldType type = kTypeText;
  std::string name;
  Truth allow_zero_length = kFalse;
  bool stored = true;       // false: the property is absent and reads kFalse
  bool calculated = false;  // reads kFalse, not stored, refuses every write
  std::optional<int> fail_write = std::nullopt;  // the error number every write raises
  // What CountEmptyValues reports (text and memo fields that are not
  // calculated only).
  std::uint64_t nulls = 0;
  std::uint64_t zero_length = 0;
  // What TableDef::EmptyToNull passes the field over for, in the engine's
  // own checks: Required, a column of the primary key, an index that
  // cannot take the change (its reason).
  bool required = false;
  bool primary_key = false;
  std::optional<std::string> index_refusal = std::nullopt;

  // Writes of the field that passed the interface's rules (its own
  // SetAllowZeroLength, or its table's), and of those the ones that
  // changed the file.
  int set_calls = 0;
  int writes = 0;
};

struct MemoryTable {
  std::string name;
  std::vector<MemoryField> fields;
  // CountEmptyValues fails with this number (damaged rows), if set.
  std::optional<int> count_failure = std::nullopt;
  int count_calls = 0;  // CountEmptyValues calls
};

struct MemoryDbFile {
  std::vector<MemoryTable> tables;
  std::optional<std::string> password;  // required to open, if set

  // Failures on request.
  std::optional<int> open_failure;  // every open fails with this number
  std::string open_failure_text;
  std::optional<int> tabledefs_failure;  // TableDefs() fails with this number
  // The changing write with this 0-based index (counted over the file)
  // fails with kIoError and changes nothing.
  std::optional<int> fail_write_at;

  // Counters and records for the tests to inspect.
  int writes = 0;  // writes that changed a field, over every open
  int flushes = 0;
  int bulk_writes = 0;  // Database::SetAllowZeroLengths calls
  int empty_to_null_writes = 0;  // TableDef::EmptyToNull runs that wrote
  std::vector<OpenOptions> opens;  // every attempt on this file, in order
};

// Shorthands for building tables.
MemoryField Text(std::string name, Truth allow = kFalse);
MemoryField Memo(std::string name, Truth allow = kFalse);
MemoryField Other(FieldType type, std::string name);
MemoryField Calculated(FieldType type, std::string name);

class MemoryEngine final : public DBEngine {
 public:
  MemoryEngine();
  ~MemoryEngine() override;

  // A file at path holding tables; a password makes opens without it (or
  // with another one) fail with kPasswordRequired.
  MemoryDbFile& AddFile(const std::string& path, std::vector<MemoryTable> tables,
                        std::optional<std::string> password = std::nullopt);
  // The file at path; throws std::out_of_range if there is none.
  MemoryDbFile& file(const std::string& path);
  const MemoryDbFile& file(const std::string& path) const;

  // Every open of path fails with number (the file need not exist).
  void FailOpen(const std::string& path, int number, std::string text = "");
  // Writes to this field raise number.
  void FailWrite(const std::string& path, const std::string& table, const std::string& field,
                 int number);
  // Enumerating the tables of path raises number.
  void FailTableDefs(const std::string& path, int number);

  // The stored field, by exact names; throws std::out_of_range if there is
  // none (which fails the test that asked).
  MemoryField& StoredField(const std::string& path, const std::string& table,
                           const std::string& field);
  int flushes(const std::string& path) const { return file(path).flushes; }
  int total_set_calls(const std::string& path) const;
  // Databases opened through this engine and not yet closed.
  int open_databases() const { return *open_count_; }
  // The options of every open call, in order, for every path (also paths
  // with no file).
  const std::vector<OpenOptions>& open_calls() const { return open_calls_; }

  std::unique_ptr<Database> OpenDatabase(const std::string& path,
                                         const OpenOptions& options = {}) override;

 private:
  std::map<std::string, std::shared_ptr<MemoryDbFile>> files_;
  std::vector<OpenOptions> open_calls_;
  std::shared_ptr<int> open_count_;
};

}  // namespace azl::testing

#endif  // AZLEDIT_DBENGINE_TESTING_MEMORY_ENGINE_H_
