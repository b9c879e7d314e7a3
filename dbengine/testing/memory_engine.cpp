/*
 * Implements the engine's Database, TableDef and Field interfaces over MemoryDbFile records that
 * tests build and script through MemoryEngine. OpenDatabase checks any scripted open failure and
 * the password, then creates a Session that every handle from that open shares. Handles look up
 * their table and field by index into the file's vectors on each call, and all of them throw
 * kObjectClosed once the session is closed. Writes, flushes, catalog reads and row counts bump
 * counters on the shared records and may throw failures a test scheduled. A test can therefore
 * both inject errors and check afterwards what the code asked for.
 */
#include "dbengine/testing/memory_engine.h"

#include <stdexcept>
#include <utility>

namespace azl::testing {
namespace {

// One open of a file; its handles share it and fail once it is closed.
struct Session {
  // Shared with MemoryEngine's map, so a change made through a handle is what the test reads back
  // through file().
  std::shared_ptr<MemoryDbFile> file;
  std::string path;
  // The engine-wide count of open sessions, shared by all of them.
  std::shared_ptr<int> open_count;
  bool read_only = false;
  bool open = true;

  void Require() const {
    if (!open) throw EngineError(ErrorNumber::kObjectClosed, "'" + path + "' is closed.");
  }
  // Decrements at most once however often it is called; both Database::Close and the database's
  // destructor end up here.
  void Close() {
    if (open) --*open_count;
    open = false;
  }
};

// The engine's side of one field's write, once the rules of engine.h have
// passed: an injected failure, or the value stored.
void WriteField(Session& s, MemoryField& f, bool value) {
  // Counted before any check, so a call that throws or changes nothing still shows in set_calls
  // and total_set_calls.
  ++f.set_calls;
  if (f.fail_write) {
    throw EngineError(*f.fail_write, "Cannot change the design of '" + f.name + "'.");
  }
  const Truth normalised = value ? kTrue : kFalse;
  // Setting the value already stored is not a write: it is not counted and cannot meet the file's
  // injected failure.
  if (f.stored && f.allow_zero_length == normalised) return;
  MemoryDbFile& file = *s.file;
  // fail_write_at names a 0-based write number. A failing write leaves writes unchanged, so with
  // fail_write_at = 2, writes 0 and 1 succeed and the third and every later attempt throw.
  if (file.fail_write_at && *file.fail_write_at == file.writes) {
    throw EngineError(ErrorNumber::kIoError, "injected write failure");
  }
  f.allow_zero_length = normalised;
  f.stored = true;
  ++f.writes;
  ++file.writes;
}

FieldFacts FactsOf(const MemoryField& f) { return {f.name, f.type, f.calculated}; }

class MemoryFieldHandle final : public Field {
 public:
  MemoryFieldHandle(std::shared_ptr<Session> s, std::size_t t, std::size_t f)
      : s_(std::move(s)), t_(t), f_(f) {}

  FieldType Type() const override { return field().type; }
  const std::string& Name() const override { return field().name; }
  // As the Jet engine: -1 or 0 whatever value a test stored, and a value
  // only where the field can have one.
  Truth AllowZeroLength() const override {
    // Any stored value other than kFalse reads as kTrue. A field with nothing stored, or without
    // the property, reads as kFalse.
    return AllowZeroLengthStored() && field().allow_zero_length != kFalse ? kTrue : kFalse;
  }
  bool AllowZeroLengthStored() const override {
    const MemoryField& f = field();
    return f.stored && HasAllowZeroLength();
  }

 protected:
  FieldFacts Facts() const override { return FactsOf(field()); }
  WriteAccess Access() const override { return {s_->path, s_->read_only}; }
  void WriteAllowZeroLength(bool value) override { WriteField(*s_, field(), value); }

 private:
  // Checked on every access, so a handle kept past Close throws instead of reading the file's
  // data.
  MemoryField& field() const {
    s_->Require();
    return s_->file->tables[t_].fields[f_];
  }

  std::shared_ptr<Session> s_;
  std::size_t t_, f_;
};

class MemoryTableDef final : public TableDef {
 public:
  MemoryTableDef(std::shared_ptr<Session> s, std::size_t t) : s_(std::move(s)), t_(t) {}

  const std::string& Name() const override {
    s_->Require();
    return s_->file->tables[t_].name;
  }

  std::vector<EmptyValueCount> CountEmptyValues() override {
    s_->Require();
    MemoryTable& table = s_->file->tables[t_];
    // Counted before the scripted failure, so a count that fails still shows in count_calls.
    ++table.count_calls;
    if (table.count_failure) {
      throw EngineError(*table.count_failure, "The rows of table " + table.name + " in '" +
                                                  s_->path + "' are damaged.");
    }
    std::vector<EmptyValueCount> out;
    for (const MemoryField& f : table.fields) {
      if (HasAllowZeroLength(FactsOf(f))) out.push_back({f.name, f.nulls, f.zero_length});
    }
    return out;
  }
  std::vector<std::shared_ptr<Field>> Fields() override {
    s_->Require();
    std::vector<std::shared_ptr<Field>> out;
    for (std::size_t f = 0; f < s_->file->tables[t_].fields.size(); ++f) {
      // Each handle holds the session and a position, not a copy of the field, so it sees later
      // changes and the session's closing.
      out.push_back(std::make_shared<MemoryFieldHandle>(s_, t_, f));
    }
    return out;
  }

 protected:
  std::optional<std::size_t> FindField(std::string_view name) override {
    s_->Require();
    const std::vector<MemoryField>& fields = s_->file->tables[t_].fields;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      // Returns the position of the first field whose name NamesEqual accepts.
      if (NamesEqual(fields[f].name, name)) return f;
    }
    return std::nullopt;
  }
  FieldFacts DescribeField(std::size_t position) override {
    s_->Require();
    // at() throws std::out_of_range for a position past the table's fields.
    return FactsOf(s_->file->tables[t_].fields.at(position));
  }
  WriteAccess Access() const override { return {s_->path, s_->read_only}; }
  TableKey Key() const override { return {s_.get(), t_}; }
  void WriteAllowZeroLengths(const std::vector<FieldWrite>& writes) override {
    WriteTable(*s_, t_, writes);
  }
  // Nothing to plan in memory: the rules are all a dry run meets.
  void PlanAllowZeroLengths(const std::vector<FieldWrite>&) override { s_->Require(); }
  NullRule NullRuleOf(std::size_t position) override {
    s_->Require();
    const MemoryField& f = s_->file->tables[t_].fields.at(position);
    // A primary key takes precedence over required.
    if (f.primary_key) return NullRule::kPrimaryKey;
    return f.required ? NullRule::kRequired : NullRule::kAllowed;
  }
  // The values move from zero-length to Null; a refusal the test set for
  // a field's index passes it over; a failing write changes nothing.
  EmptyToNullResult ConvertEmptyToNull(const std::vector<std::size_t>& positions,
                                       bool dry_run) override {
    s_->Require();
    MemoryDbFile& file = *s_->file;
    EmptyToNullResult result;
    std::vector<MemoryField*> changed;
    // A field with an index refusal is reported as passed over and left alone. Every other field
    // is reported with the zero-length count it had before the change.
    for (std::size_t p : positions) {
      MemoryField& f = file.tables[t_].fields[p];
      if (f.index_refusal) {
        result.passed_over.push_back(
            {f.name, "The field " + f.name + " is not changed: " + *f.index_refusal + "."});
        continue;
      }
      result.nulled.push_back({f.name, f.zero_length});
      changed.push_back(&f);
    }
    // A dry run returns the same lists and never meets the injected write failure.
    if (dry_run) return result;
    // Checked once before any field changes, so a failure leaves every count as it was. This step
    // does not add to writes, so fail_write_at keeps pointing at the same field write.
    if (file.fail_write_at && *file.fail_write_at == file.writes) {
      throw EngineError(ErrorNumber::kIoError, "injected write failure");
    }
    ++file.empty_to_null_writes;
    for (MemoryField* f : changed) {
      // Example: 3 nulls and 2 zero-length values become 5 nulls and 0 zero-length values.
      f->nulls += f->zero_length;
      f->zero_length = 0;
    }
    return result;
  }

 public:
  // A table's settings, field by field: a failure stops it there.
  static void WriteTable(Session& s, std::size_t t, const std::vector<FieldWrite>& writes) {
    s.Require();
    // A throw from one field stops the loop, and the fields before it in writes stay written.
    for (const FieldWrite& w : writes) WriteField(s, s.file->tables[t].fields[w.field], w.value);
  }

 private:
  std::shared_ptr<Session> s_;
  std::size_t t_;
};

class MemoryDatabase final : public Database {
 public:
  explicit MemoryDatabase(std::shared_ptr<Session> s) : s_(std::move(s)) {}
  // Destroying the database closes its session, so handles obtained from it fail afterwards.
  ~MemoryDatabase() override { s_->Close(); }

  const std::string& Path() const override { return s_->path; }
  bool IsOpen() const override { return s_->open; }
  bool IsReadOnly() const override { return s_->read_only; }
  void Close() override { s_->Close(); }

  std::vector<std::shared_ptr<TableDef>> TableDefs() override {
    s_->Require();
    if (s_->file->tabledefs_failure) {
      throw EngineError(*s_->file->tabledefs_failure,
                        "Cannot read the catalog of '" + s_->path + "'.");
    }
    std::vector<std::shared_ptr<TableDef>> out;
    for (std::size_t t = 0; t < s_->file->tables.size(); ++t) {
      out.push_back(std::make_shared<MemoryTableDef>(s_, t));
    }
    return out;
  }
  std::shared_ptr<TableDef> FindTableDef(std::string_view name) override {
    s_->Require();
    for (std::size_t t = 0; t < s_->file->tables.size(); ++t) {
      if (NamesEqual(s_->file->tables[t].name, name)) {
        return std::make_shared<MemoryTableDef>(s_, t);
      }
    }
    // A missing table throws kItemNotFound instead of returning null.
    throw EngineError(ErrorNumber::kItemNotFound,
                      "no table '" + std::string(name) + "' in '" + s_->path + "'");
  }
  void Flush() override {
    s_->Require();
    ++s_->file->flushes;
  }

 protected:
  // The session's address identifies one open, so two opens of the same path have different
  // identities.
  const void* Identity() const override { return s_.get(); }
  // As the Jet engine: tables in order, the ones before a refused table
  // written; counted, so tests can tell a bulk write from many.
  void WriteBulk(const BulkWrite& bulk) override {
    // Counted once per bulk call, before any table is written, so a bulk write that fails still
    // counts.
    ++s_->file->bulk_writes;
    for (const BulkWrite::Table& t : bulk.tables) {
      MemoryTableDef::WriteTable(*s_, t.table, t.writes);
    }
  }

 private:
  std::shared_ptr<Session> s_;
};

}  // namespace

// Fields built this way are not stored, so AllowZeroLengthStored is false and AllowZeroLength
// reads kFalse.
MemoryField Other(FieldType type, std::string name) {
  // Fields of other types have no AllowZeroLength in their properties.
  MemoryField f;
  f.type = type;
  f.name = std::move(name);
  f.stored = false;
  return f;
}

MemoryField Text(std::string name, Truth allow) {
  return {kTypeText, std::move(name), allow};
}

MemoryField Memo(std::string name, Truth allow) {
  return {kTypeMemo, std::move(name), allow};
}

// Calculated fields start from Other, so they too have nothing stored.
MemoryField Calculated(FieldType type, std::string name) {
  MemoryField f = Other(type, std::move(name));
  f.calculated = true;
  f.stored = false;
  return f;
}

MemoryEngine::MemoryEngine() : open_count_(std::make_shared<int>(0)) {}
MemoryEngine::~MemoryEngine() = default;

MemoryDbFile& MemoryEngine::AddFile(const std::string& path, std::vector<MemoryTable> tables,
                                    std::optional<std::string> password) {
  auto file = std::make_shared<MemoryDbFile>();
  file->tables = std::move(tables);
  file->password = std::move(password);
  // A second AddFile for the same path replaces the earlier file. Sessions already open keep the
  // old file through their shared_ptr.
  files_[path] = file;
  return *file;
}

// at() throws std::out_of_range for a path that was never added or scripted.
MemoryDbFile& MemoryEngine::file(const std::string& path) { return *files_.at(path); }
const MemoryDbFile& MemoryEngine::file(const std::string& path) const {
  return *files_.at(path);
}

void MemoryEngine::FailOpen(const std::string& path, int number, std::string text) {
  auto& file = files_[path];
  // Creates an empty file when there is none, so OpenDatabase meets this failure instead of
  // kFileNotFound.
  if (!file) file = std::make_shared<MemoryDbFile>();
  file->open_failure = number;
  // An empty text is replaced by a message built from the path and number.
  file->open_failure_text = text.empty()
                                ? "Cannot open '" + path + "' (error " + std::to_string(number) + ")."
                                : std::move(text);
}

void MemoryEngine::FailWrite(const std::string& path, const std::string& table,
                             const std::string& field, int number) {
  StoredField(path, table, field).fail_write = number;
}

void MemoryEngine::FailTableDefs(const std::string& path, int number) {
  file(path).tabledefs_failure = number;
}

MemoryField& MemoryEngine::StoredField(const std::string& path, const std::string& table,
                                       const std::string& field) {
  for (MemoryTable& t : file(path).tables) {
    // Names are compared with ==, not with NamesEqual.
    if (t.name != table) continue;
    for (MemoryField& f : t.fields) {
      if (f.name == field) return f;
    }
  }
  // Throws for a missing table or field, so a test cannot script a failure on a field that does
  // not exist.
  throw std::out_of_range("no field " + table + "." + field + " in " + path);
}

int MemoryEngine::total_set_calls(const std::string& path) const {
  int n = 0;
  for (const MemoryTable& t : file(path).tables) {
    for (const MemoryField& f : t.fields) n += f.set_calls;
  }
  return n;
}

std::unique_ptr<Database> MemoryEngine::OpenDatabase(const std::string& path,
                                                     const OpenOptions& options) {
  // Every call is recorded here, even one for a missing path. file.opens below records only calls
  // that found the file, including ones that then fail.
  open_calls_.push_back(options);
  auto it = files_.find(path);
  if (it == files_.end()) {
    throw EngineError(ErrorNumber::kFileNotFound, "cannot find '" + path + "'");
  }
  MemoryDbFile& file = *it->second;
  file.opens.push_back(options);
  if (file.open_failure) throw EngineError(*file.open_failure, file.open_failure_text);
  // Checked only when the file has a password; a missing or different password throws.
  if (file.password && options.password != file.password) {
    throw EngineError(ErrorNumber::kPasswordRequired, "'" + path + "' needs its password");
  }
  auto session = std::make_shared<Session>();
  session->file = it->second;
  session->path = path;
  session->open_count = open_count_;
  session->read_only = options.read_only;
  // The shared count goes up with each successful open and down when that open's session closes.
  ++*open_count_;
  return std::make_unique<MemoryDatabase>(std::move(session));
}

}  // namespace azl::testing
