/*
 * Serves in-memory files to the command code in place of a real database engine, so tests can see
 * afterwards what a command did to a file. FakeEngine keeps each FakeFile by path, and
 * OpenDatabase hands out a FakeDatabase. That database shares one OpenState with every table and
 * field handle made from it. Handles address their table and field by index into the shared file,
 * so changes land in the file and outlive the database. Once the database is closed or destroyed,
 * every handle call throws kObjectClosed. RunAzl runs one command in process and captures its
 * status and both output streams.
 */
#include "cli/fake_engine.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "cli/run.h"

namespace azl::cli::testing {
namespace {

// Four-iterator equal returns false when the lengths differ. Each byte goes through unsigned char
// because tolower on a negative char is undefined.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// One per open. It flips to closed on Close or on destruction of the database, and every handle
// sees that at once.
struct OpenState {
  std::shared_ptr<FakeFile> file;
  bool read_only = false;
  bool open = true;
};

void CheckOpen(const OpenState& state) {
  if (!state.open) throw EngineError(ErrorNumber::kObjectClosed, "closed");
}

class FakeFieldHandle final : public Field {
 public:
  FakeFieldHandle(std::shared_ptr<OpenState> state, std::size_t table, std::size_t field)
      : state_(std::move(state)), table_(table), field_(field) {}

  FieldType Type() const override { return get().type; }
  const std::string& Name() const override { return get().name; }
  // A value that is not stored reads as kFalse, whatever allow_zero_length holds.
  Truth AllowZeroLength() const override { return get().stored ? get().allow_zero_length : kFalse; }
  bool AllowZeroLengthStored() const override { return get().stored; }
  void SetAllowZeroLength(Truth value) override {
    FakeField& field = get();
    // A read-only open throws here even when the write would change nothing.
    if (state_->read_only) throw EngineError(ErrorNumber::kReadOnly, "read-only");
    // Any non-zero truth is stored as kTrue. For example, 5 becomes kTrue.
    const Truth normalised = value != kFalse ? kTrue : kFalse;
    // A write that changes nothing returns before the injected failure and the counter. That keeps
    // fail_write counting only changing writes.
    if (field.stored && field.allow_zero_length == normalised) return;
    FakeFile& file = *state_->file;
    // With fail_write 1, the first changing write succeeds and takes writes from 0 to 1. The
    // second one throws, leaving both the field and the counter as they were.
    if (file.fail_write && *file.fail_write == file.writes) {
      throw EngineError(ErrorNumber::kIoError, "injected write failure");
    }
    field.allow_zero_length = normalised;
    field.stored = true;
    ++file.writes;
  }

 private:
  FakeField& get() const {
    CheckOpen(*state_);
    return state_->file->tables[table_].fields[field_];
  }

  std::shared_ptr<OpenState> state_;
  std::size_t table_;
  std::size_t field_;
};

class FakeTableDef final : public TableDef {
 public:
  FakeTableDef(std::shared_ptr<OpenState> state, std::size_t table)
      : state_(std::move(state)), table_(table) {}

  const std::string& Name() const override {
    CheckOpen(*state_);
    return state_->file->tables[table_].name;
  }
  std::vector<std::shared_ptr<Field>> Fields() override {
    CheckOpen(*state_);
    std::vector<std::shared_ptr<Field>> fields;
    for (std::size_t i = 0; i < state_->file->tables[table_].fields.size(); ++i) {
      fields.push_back(std::make_shared<FakeFieldHandle>(state_, table_, i));
    }
    return fields;
  }

 private:
  std::shared_ptr<OpenState> state_;
  std::size_t table_;
};

class FakeDatabase final : public Database {
 public:
  FakeDatabase(std::string path, std::shared_ptr<OpenState> state)
      : path_(std::move(path)), state_(std::move(state)) {}
  // Destroying the database also closes it, so handles that outlive it throw.
  ~FakeDatabase() override { state_->open = false; }

  const std::string& Path() const override { return path_; }
  bool IsOpen() const override { return state_->open; }
  bool IsReadOnly() const override { return state_->read_only; }
  void Close() override { state_->open = false; }

  std::vector<std::shared_ptr<TableDef>> TableDefs() override {
    CheckOpen(*state_);
    std::vector<std::shared_ptr<TableDef>> tables;
    for (std::size_t i = 0; i < state_->file->tables.size(); ++i) {
      tables.push_back(std::make_shared<FakeTableDef>(state_, i));
    }
    return tables;
  }
  std::shared_ptr<TableDef> FindTableDef(std::string_view name) override {
    CheckOpen(*state_);
    for (std::size_t i = 0; i < state_->file->tables.size(); ++i) {
      // When names differ only by case, the first table in the test's order wins.
      if (SameIgnoringCase(state_->file->tables[i].name, name)) {
        return std::make_shared<FakeTableDef>(state_, i);
      }
    }
    throw EngineError(ErrorNumber::kItemNotFound,
                      "no table '" + std::string(name) + "' in '" + path_ + "'");
  }
  void Flush() override {
    CheckOpen(*state_);
    ++state_->file->flushes;
  }

 private:
  std::string path_;
  std::shared_ptr<OpenState> state_;
};

}  // namespace

FakeFile& FakeEngine::AddFile(const std::string& path, std::vector<FakeTable> tables) {
  auto file = std::make_shared<FakeFile>();
  file->tables = std::move(tables);
  // Adding the same path again replaces the file. Databases already open on the old one keep it
  // through their shared_ptr.
  files_[path] = file;
  return *file;
}

std::unique_ptr<Database> FakeEngine::OpenDatabase(const std::string& path,
                                                   const OpenOptions& options) {
  auto it = files_.find(path);
  if (it == files_.end()) {
    throw EngineError(ErrorNumber::kFileNotFound, "cannot find '" + path + "'");
  }
  FakeFile& file = *it->second;
  // The attempt is recorded before the password check, so refused opens are listed too.
  file.opens.push_back(options);
  // Only an exact match opens a file that has a password. An absent password in the options is
  // refused.
  if (file.password && options.password != file.password) {
    throw EngineError(ErrorNumber::kPasswordRequired, "'" + path + "' needs its password");
  }
  auto state = std::make_shared<OpenState>();
  state->file = it->second;
  state->read_only = options.read_only;
  return std::make_unique<FakeDatabase>(path, std::move(state));
}

AzlResult RunAzl(DBEngine& engine, const std::vector<std::string>& args,
                 PasswordSource* passwords) {
  // When passwords is null, a FixedPassword that answers nothing stands in for it.
  FixedPassword none;
  std::ostringstream out;
  std::ostringstream err;
  AzlResult result;
  result.status = Run(args, {engine, passwords ? *passwords : none, out, err});
  result.out = out.str();
  result.err = err.str();
  return result;
}

}  // namespace azl::cli::testing
