#include "editor/fake_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace azl::testing {

struct FakeEngine::File {
  std::vector<FakeTable> tables;
  std::optional<std::string> password;
  std::optional<int> open_failure;
  std::string open_failure_text;
  std::optional<int> tabledefs_failure;
  int flushes = 0;
};

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// One open of a file; its handles share it and fail once it is closed.
struct Session {
  std::shared_ptr<FakeEngine::File> file;
  std::string path;
  std::shared_ptr<int> open_count;
  bool open = true;

  void Require() const {
    if (!open) throw EngineError(ErrorNumber::kObjectClosed, "'" + path + "' is closed.");
  }
  void Close() {
    if (open) --*open_count;
    open = false;
  }
};

class FieldHandle final : public Field {
 public:
  FieldHandle(std::shared_ptr<Session> s, std::size_t t, std::size_t f) : s_(std::move(s)), t_(t), f_(f) {}
  FieldType Type() const override { return field().type; }
  const std::string& Name() const override { return field().name; }
  Truth AllowZeroLength() const override { return field().allow_zero_length; }
  bool AllowZeroLengthStored() const override {
    field();
    return true;
  }
  void SetAllowZeroLength(Truth value) override {
    FakeField& f = field();
    if (f.fail_write) {
      throw EngineError(*f.fail_write, "Cannot change the design of '" + f.name + "'.");
    }
    ++f.writes;
    f.allow_zero_length = value != kFalse ? kTrue : kFalse;
  }

 private:
  FakeField& field() const {
    s_->Require();
    return s_->file->tables[t_].fields[f_];
  }
  std::shared_ptr<Session> s_;
  std::size_t t_, f_;
};

class TableHandle final : public TableDef {
 public:
  TableHandle(std::shared_ptr<Session> s, std::size_t t) : s_(std::move(s)), t_(t) {}
  const std::string& Name() const override {
    s_->Require();
    return s_->file->tables[t_].name;
  }
  std::vector<std::shared_ptr<Field>> Fields() override {
    s_->Require();
    std::vector<std::shared_ptr<Field>> out;
    for (std::size_t f = 0; f < s_->file->tables[t_].fields.size(); ++f) {
      out.push_back(std::make_shared<FieldHandle>(s_, t_, f));
    }
    return out;
  }

 private:
  std::shared_ptr<Session> s_;
  std::size_t t_;
};

class FakeDatabase final : public Database {
 public:
  explicit FakeDatabase(std::shared_ptr<Session> s) : s_(std::move(s)) {}
  ~FakeDatabase() override { s_->Close(); }
  const std::string& Path() const override { return s_->path; }
  bool IsOpen() const override { return s_->open; }
  bool IsReadOnly() const override { return false; }
  void Close() override { s_->Close(); }
  std::vector<std::shared_ptr<TableDef>> TableDefs() override {
    s_->Require();
    if (s_->file->tabledefs_failure) {
      throw EngineError(*s_->file->tabledefs_failure, "Cannot read the catalog of '" + s_->path + "'.");
    }
    std::vector<std::shared_ptr<TableDef>> out;
    for (std::size_t t = 0; t < s_->file->tables.size(); ++t) {
      out.push_back(std::make_shared<TableHandle>(s_, t));
    }
    return out;
  }
  std::shared_ptr<TableDef> FindTableDef(std::string_view name) override {
    s_->Require();
    for (std::size_t t = 0; t < s_->file->tables.size(); ++t) {
      if (EqualsIgnoringCase(s_->file->tables[t].name, name)) {
        return std::make_shared<TableHandle>(s_, t);
      }
    }
    throw EngineError(ErrorNumber::kItemNotFound, "No table '" + std::string(name) + "'.");
  }
  void Flush() override {
    s_->Require();
    ++s_->file->flushes;
  }

 private:
  std::shared_ptr<Session> s_;
};

}  // namespace

FakeField Other(FieldType type, std::string name) {
  FakeField f;
  f.type = type;
  f.name = std::move(name);
  return f;
}

FakeField Text(std::string name, Truth allow) {
  FakeField f = Other(kTypeText, std::move(name));
  f.allow_zero_length = allow;
  return f;
}

FakeField Memo(std::string name, Truth allow) {
  FakeField f = Other(kTypeMemo, std::move(name));
  f.allow_zero_length = allow;
  return f;
}

FakeEngine::FakeEngine() : open_count_(std::make_shared<int>(0)) {}
FakeEngine::~FakeEngine() = default;

void FakeEngine::AddFile(const std::string& path, std::vector<FakeTable> tables,
                         std::optional<std::string> password) {
  auto file = std::make_shared<File>();
  file->tables = std::move(tables);
  file->password = std::move(password);
  files_[path] = std::move(file);
}

void FakeEngine::FailOpen(const std::string& path, int number, std::string text) {
  auto& file = files_[path];
  if (!file) file = std::make_shared<File>();
  file->open_failure = number;
  file->open_failure_text =
      text.empty() ? "Cannot open '" + path + "' (error " + std::to_string(number) + ")." : std::move(text);
}

void FakeEngine::FailWrite(const std::string& path, const std::string& table,
                           const std::string& field, int number) {
  const_cast<FakeField&>(StoredField(path, table, field)).fail_write = number;
}

void FakeEngine::FailTableDefs(const std::string& path, int number) {
  files_.at(path)->tabledefs_failure = number;
}

const FakeField& FakeEngine::StoredField(const std::string& path, const std::string& table,
                                         const std::string& field) const {
  static const FakeField kNone;
  auto it = files_.find(path);
  if (it == files_.end()) {
    ADD_FAILURE() << "no file " << path;
    return kNone;
  }
  for (const FakeTable& t : it->second->tables) {
    if (t.name != table) continue;
    for (const FakeField& f : t.fields) {
      if (f.name == field) return f;
    }
  }
  ADD_FAILURE() << "no field " << table << "." << field;
  return kNone;
}

int FakeEngine::flushes(const std::string& path) const { return files_.at(path)->flushes; }

int FakeEngine::total_writes(const std::string& path) const {
  int n = 0;
  for (const FakeTable& t : files_.at(path)->tables) {
    for (const FakeField& f : t.fields) n += f.writes;
  }
  return n;
}

int FakeEngine::open_databases() const { return *open_count_; }

std::unique_ptr<Database> FakeEngine::OpenDatabase(const std::string& path,
                                                   const OpenOptions& options) {
  open_calls_.push_back(options);
  auto it = files_.find(path);
  if (it == files_.end()) {
    throw EngineError(ErrorNumber::kFileNotFound, "Cannot find the file '" + path + "'.");
  }
  const File& file = *it->second;
  if (file.open_failure) throw EngineError(*file.open_failure, file.open_failure_text);
  if (file.password && options.password != file.password) {
    throw EngineError(ErrorNumber::kPasswordRequired,
                      "'" + path + "' needs its database password.");
  }
  auto session = std::make_shared<Session>();
  session->file = it->second;
  session->path = path;
  session->open_count = open_count_;
  ++*open_count_;
  return std::make_unique<FakeDatabase>(std::move(session));
}

}  // namespace azl::testing
