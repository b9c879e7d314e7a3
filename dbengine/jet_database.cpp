#include "dbengine/jet_database.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "dbengine/os/file.h"
#include "dbengine/format/office_crypto.h"
#include "dbengine/format/row_walk.h"

namespace azl::jet {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The path checks made before touching the file, in the order Access makes
// them: a name that cannot be a file, a folder that is not there, a file
// that is not there.
Status CheckPath(const std::string& path) {
  if (path.empty()) return Status::Error(Code::kInvalidPath, "the path is empty");
  if (path.find_first_of("*?") != std::string::npos) {
    return Status::Error(Code::kInvalidPath, "the name holds a wildcard");
  }
  const fs::path p = PathFromUtf8(path);
  std::error_code ec;
  const fs::path folder = p.parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec)) {
    return Status::Error(Code::kInvalidPath, "the folder does not exist");
  }
  const fs::file_status st = fs::status(p, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    if (ec == std::errc::permission_denied) {
      return Status::Error(Code::kNoPermission, "no permission");
    }
    return Status::Error(Code::kIoError, ec.message());
  }
  if (!fs::exists(st)) return Status::Error(Code::kNotFound, "no such file");
  if (fs::is_directory(st)) return Status::Error(Code::kCorruption, "it is a folder");
  return Status::Ok();
}

bool PasswordMatches(const DbHeader& header, const TextCodec& codec,
                     const std::optional<std::string>& given) {
  if (!header.has_password()) return true;
  if (!given) return false;
  std::vector<std::uint8_t> encoded = codec.Encode(*given);
  // The header has room for 20 characters; longer passwords cannot match.
  return encoded == header.password;
}

[[noreturn]] void Throw(int number, const std::string& text) { throw EngineError(number, text); }

void CheckWritable(const DatabaseState& state, const std::string& what) {
  if (state.read_only()) {
    Throw(ErrorNumber::kReadOnly, "The database " + Quoted(state.path()) +
                                      " is open read-only; " + what + " cannot be changed.");
  }
  if (state.write_failed()) {
    Throw(ErrorNumber::kIoError, "An earlier write to " + Quoted(state.path()) +
                                     " failed; close and reopen it before changing anything else.");
  }
}

// AllowZeroLength belongs to text and memo fields; calculated fields have
// none, whatever type their result is.
void CheckTakesAllowZeroLength(const ColumnDef& column) {
  if (column.type != kColText && column.type != kColMemo) {
    Throw(ErrorNumber::kInvalidOperation,
          "AllowZeroLength applies to text and memo fields only, not to " + column.name + ".");
  }
  if (column.calculated()) {
    Throw(ErrorNumber::kInvalidOperation,
          "The calculated field " + column.name + " has no AllowZeroLength.");
  }
}

// Writing a table's blob when another catalog row points at it too would
// change that object as well (and freeing the old rows would take its blob
// away): damage, refused before anything is written.
void CheckDesignWritable(DatabaseState& state, std::size_t table) {
  const TableState& t = state.table(table);
  if (t.catalog.properties_shared) {
    state.Throw(Status::Error(Code::kCorruption,
                              "the properties of table " + t.catalog.name +
                                  " are shared with another object of the catalog, so they "
                                  "cannot be changed safely; nothing was written"));
  }
}

// The type Access reports for a column. A calculated column's descriptor
// holds a storage type, not always its result's (a Currency result is
// stored as Double, a Boolean one as Integer); the result type is its
// ResultType property, a stored type code. Without that property, a
// calculated text column of length 0 is taken for a memo result, as the
// files we have show it.
FieldType ReportedType(DatabaseState& state, std::size_t table, const ColumnDef& column) {
  if (!column.calculated()) return FieldTypeOf(column.type);
  if (const PropertyBlob* blob = state.Properties(table)) {
    if (auto result = blob->IntegerProperty(column.name, "ResultType");
        result && *result > 0 && *result <= 0xFF) {
      return FieldTypeOf(static_cast<std::uint8_t>(*result));
    }
  }
  if (column.type == kColText && column.length == 0) return kTypeMemo;
  return FieldTypeOf(column.type);
}

class JetField final : public Field {
 public:
  JetField(std::shared_ptr<DatabaseState> state, std::size_t table, const ColumnDef& column)
      : state_(std::move(state)), table_(table), column_number_(column.number),
        name_(column.name), name_hash_(column.NameHash()), calculated_(column.calculated()),
        type_(calculated_ ? std::optional<FieldType>() : FieldTypeOf(column.type)) {}

  FieldType Type() const override {
    state_->CheckOpen();
    if (!type_) {
      const ColumnDef* column = Column();
      if (column == nullptr) Throw(ErrorNumber::kItemNotFound, "The field " + name_ + " is gone.");
      type_ = ReportedType(*state_, table_, *column);
    }
    return *type_;
  }
  const std::string& Name() const override {
    state_->CheckOpen();
    return name_;
  }
  Truth AllowZeroLength() const override { return Stored().value_or(false) ? kTrue : kFalse; }
  bool AllowZeroLengthStored() const override { return Stored().has_value(); }
  bool HasAllowZeroLength() const override {
    const FieldType type = Type();
    return !calculated_ && (type == kTypeText || type == kTypeMemo);
  }

  void SetAllowZeroLength(Truth value) override {
    state_->CheckOpen();
    const ColumnDef* column = Column();
    if (column == nullptr) Throw(ErrorNumber::kItemNotFound, "The field " + name_ + " is gone.");
    CheckTakesAllowZeroLength(*column);
    CheckDesignWritable(*state_, table_);
    CheckWritable(*state_, name_);
    const Status s = state_->WriteAllowZeroLengths(table_, {ColumnSetting{column, value != 0}});
    if (!s.ok()) state_->Throw(s);
  }

 private:
  // This field's descriptor in the current definition: the columns are in
  // ascending column-number order.
  const ColumnDef* Column() const {
    const std::vector<ColumnDef>& columns = state_->Definition(table_).columns;
    auto it = std::lower_bound(
        columns.begin(), columns.end(), column_number_,
        [](const ColumnDef& c, std::uint16_t number) { return c.number < number; });
    return it != columns.end() && it->number == column_number_ ? &*it : nullptr;
  }

  std::optional<bool> Stored() const {
    state_->CheckOpen();
    // A calculated field has no AllowZeroLength, whatever its set may hold.
    if (calculated_) return std::nullopt;
    const PropertyBlob* blob = state_->Properties(table_);
    return blob ? blob->AllowZeroLength(name_, name_hash_) : std::nullopt;
  }

  std::shared_ptr<DatabaseState> state_;
  std::size_t table_;
  // The descriptor (with its calculated, fixed and compressed flags) is
  // the current definition's column of this number (Column()).
  std::uint16_t column_number_;
  std::string name_;
  std::uint32_t name_hash_;
  bool calculated_;
  // A calculated field's type is read from its table's blob on first use.
  mutable std::optional<FieldType> type_;
};

class JetTableDef final : public TableDef {
 public:
  JetTableDef(std::shared_ptr<DatabaseState> state, std::size_t table)
      : state_(std::move(state)), table_(table), name_(state_->table(table).catalog.name) {}

  const std::string& Name() const override {
    state_->CheckOpen();
    return name_;
  }

  void SetAllowZeroLengths(const std::vector<FieldSetting>& settings) override {
    std::vector<ColumnSetting> columns = Resolve(settings);
    CheckWritable(*state_, name_);
    const Status s = state_->WriteAllowZeroLengths(table_, std::move(columns));
    if (!s.ok()) state_->Throw(s);
  }

  void CheckAllowZeroLengths(const std::vector<FieldSetting>& settings) override {
    // The write's own planning, dropped: a dry run meets every refusal the
    // planning meets (a map that cannot record a page, damage on the way).
    const Status s = state_->PlanOnly(table_, Resolve(settings));
    if (!s.ok()) state_->Throw(s);
  }

  const DatabaseState* state() const { return state_.get(); }
  std::size_t index() const { return table_; }
  std::vector<EmptyValueCount> CountEmptyValues() override {
    state_->CheckOpen();
    // A caller counting many tables goes on past one that fails, so every
    // failure here names the table: its design's as well as its rows'.
    const TableDefinition* design = nullptr;
    try {
      design = &state_->Definition(table_);
    } catch (const EngineError& e) {
      throw EngineError(e.number(), "Table " + name_ + ": " + e.text());
    }
    const TableDefinition& def = *design;
    std::vector<const ColumnDef*> columns;
    for (const ColumnDef& c : def.columns) {
      if ((c.type == kColText || c.type == kColMemo) && !c.calculated()) columns.push_back(&c);
    }
    auto counts = jet::CountEmptyValues(state_->pages(), def, state_->codec(), columns);
    if (!counts.ok()) {
      const Status& s = counts.status();
      state_->Throw(Status::Error(s.code(), "in the rows of table " + name_ + ": " + s.message()));
    }
    std::vector<EmptyValueCount> result;
    result.reserve(counts->size());
    for (const ColumnValueCounts& c : *counts) {
      result.push_back({c.column->name, c.nulls, c.zero_length});
    }
    return result;
  }

  std::vector<std::shared_ptr<Field>> Fields() override {
    state_->CheckOpen();
    const TableDefinition& def = state_->Definition(table_);
    std::vector<std::shared_ptr<Field>> fields;
    fields.reserve(def.columns.size());
    for (const ColumnDef& c : def.columns) {
      fields.push_back(std::make_shared<JetField>(state_, table_, c));
    }
    return fields;
  }

  // The columns the settings name, after every check a write makes before
  // its first byte except the read-only one; a dry run and the real write
  // both decide here.
  std::vector<ColumnSetting> Resolve(const std::vector<FieldSetting>& settings) {
    state_->CheckOpen();
    const TableDefinition& def = state_->Definition(table_);
    std::vector<ColumnSetting> columns;
    for (const FieldSetting& s : settings) {
      const ColumnDef* column = def.FindColumn(s.field);
      if (column == nullptr) {
        throw EngineError(ErrorNumber::kItemNotFound, "No field named '" + s.field +
                                                          "' in table '" + name_ + "'.");
      }
      CheckTakesAllowZeroLength(*column);
      for (const ColumnSetting& c : columns) {
        if (c.column == column) {
          throw EngineError(ErrorNumber::kInvalidOperation,
                            "The field " + s.field + " is named twice.");
        }
      }
      columns.push_back({column, s.value != 0});
    }
    if (!columns.empty()) CheckDesignWritable(*state_, table_);
    return columns;
  }

 private:

  std::shared_ptr<DatabaseState> state_;
  std::size_t table_;
  std::string name_;
};

}  // namespace

EngineError ToEngineError(const Status& status, const std::string& path) {
  const std::string file = Quoted(path);
  const std::string& why = status.message();
  switch (status.code()) {
    case Code::kNotFound:
      return EngineError(ErrorNumber::kFileNotFound, "Could not find file " + file + ".");
    case Code::kInvalidPath:
      return EngineError(ErrorNumber::kInvalidPath,
                         file + " is not a valid path (" + why + ").");
    case Code::kCorruption:
      return EngineError(ErrorNumber::kNotDatabase,
                         "The file " + file + " is not an Access database or is damaged (" +
                             why + ").");
    case Code::kNotSupported:
      return EngineError(ErrorNumber::kEncryptionUnsupported,
                         "The file " + file + " is encrypted in a way that cannot be read (" +
                             why + ").");
    case Code::kPasswordRequired:
      return EngineError(ErrorNumber::kPasswordRequired,
                         "The password for " + file + " is missing or wrong.");
    case Code::kNoPermission:
      return EngineError(ErrorNumber::kNoPermission,
                         "No permission to read the file " + file + ".");
    case Code::kInUse:
      return EngineError(ErrorNumber::kInUse,
                         "The file " + file + " is in use (" + why + "). Nothing was written.");
    case Code::kCannotLock:
      return EngineError(ErrorNumber::kCannotLock,
                         "Could not lock " + file + " for writing: " + why +
                             ". Nothing was written. (azl --ignore-lock-file writes all "
                             "the same, at the risk of damaging the file if another "
                             "program has it open.)");
    case Code::kReadOnly:
      return EngineError(ErrorNumber::kReadOnly,
                         "The database " + file + " is open read-only.");
    case Code::kInvalidArgument:
      return EngineError(ErrorNumber::kInvalidOperation,
                         "Invalid operation on " + file + " (" + why + ").");
    case Code::kCannotChange:
      return EngineError(ErrorNumber::kInvalidOperation,
                         "The change cannot be made to " + file + ": " + why +
                             ". Nothing was written.");
    case Code::kInternal:
      return EngineError(ErrorNumber::kInvalidOperation,
                         "Internal error: a check of the change to " + file + " failed (" + why +
                             "). Nothing was written and the file is as it was; this is a fault "
                             "of this program, not damage in the file.");
    case Code::kAfterCommit:
      return EngineError(ErrorNumber::kIoError,
                         "The change to " + file + " was made, but " + why + ".");
    case Code::kReplaced:
      return EngineError(ErrorNumber::kIoError,
                         "The changes were written to the file that was opened as " + file +
                             ", but that name no longer leads to it (" + why +
                             "); look for them there, not in whatever " + file +
                             " names now.");
    case Code::kChangedMeanwhile:
      return EngineError(ErrorNumber::kChangedMeanwhile,
                         "Another program changed " + file + " while it was being read (" +
                             why + "); read it again.");
    case Code::kIoError:
    case Code::kOk:
      break;
  }
  return EngineError(ErrorNumber::kIoError, "Disk or file error on " + file + " (" + why + ").");
}

Result<std::shared_ptr<DatabaseState>> DatabaseState::Open(const std::string& path,
                                                           const OpenOptions& options) {
  AZL_RETURN_IF_ERROR(CheckPath(path));

  // A file, or a folder, we may not write to opens read-only: the user can
  // still look, and the first write says why it cannot be made. Both are
  // the real ones, links resolved: a link in a folder we may write to leads
  // no way round the rule, and the lock file lies beside the real file,
  // where every other user of the database looks for it.
  const std::string real_path = RealPath(path);
  bool read_only = options.read_only;
  if (!read_only) {
    const fs::path folder = PathFromUtf8(real_path).parent_path();
    if (!FolderIsWritable(PathToUtf8(folder))) read_only = true;
  }
  auto file = DiskFile::Open(path, read_only ? OpenMode::kRead : OpenMode::kReadWrite);
  if (!file.ok() && !read_only && file.status().code() == Code::kNoPermission) {
    read_only = true;
    file = DiskFile::Open(path, OpenMode::kRead);
  }
  if (!file.ok()) return file.status();
  std::unique_ptr<LockFileClaim> claim;
  std::string note;
  if (!read_only) {
    // One azledit writer at a time: the lock lasts as long as the file stays
    // open. It comes first, so that our own writers never meet in the lock
    // file.
    AZL_RETURN_IF_ERROR((*file)->TryLockExclusive());
    // And no other engine's user beside us.
    if (!options.ignore_lock_file) {
      auto taken = LockFileClaim::Take(LockFilePath(real_path), ThisComputerName());
      if (!taken.ok()) return taken.status();
      claim = std::move(*taken);
    }
  } else {
    const LockFileReport report = InspectLockFile(LockFilePath(real_path));
    switch (report.state) {
      case LockFileReport::State::kFree: break;
      case LockFileReport::State::kInUse:
        note = "it is open in another program: " + report.Describe();
        break;
      case LockFileReport::State::kDoubtful:
        note = report.Describe();
        break;
      case LockFileReport::State::kCannotTell:
        note = report.Describe() + ", so another program may have it open unseen";
        break;
    }
  }
  auto state = OpenFile(std::move(*file), path, options, read_only);
  if (!state.ok()) return state;
  (*state)->lock_claim_ = std::move(claim);
  (*state)->sharing_note_ = std::move(note);
  return state;
}

Result<std::shared_ptr<DatabaseState>> DatabaseState::OpenFile(std::unique_ptr<File> file,
                                                               const std::string& path,
                                                               const OpenOptions& options,
                                                               bool read_only) {
  std::vector<std::uint8_t> page0(kDbHeaderBytes);
  if (file->Size() < kDbHeaderBytes) return Corrupt(0, -1, "database header (file too short)");
  AZL_RETURN_IF_ERROR(file->ReadAt(0, page0));
  auto header = ParseDbHeader(page0);
  if (!header.ok()) return header.status();

  std::shared_ptr<DatabaseState> s(new DatabaseState());
  s->path_ = path;
  s->read_only_ = read_only;
  s->header_ = std::move(*header);
  s->codec_ = s->header_.layout->text_is_ucs2
                  ? TextCodec::Ucs2()
                  : TextCodec::CodePage(s->header_.code_page != 0 ? s->header_.code_page : 1252);
  // A database password guards reading as well as writing. An
  // Office-encrypted file's password is its encryption's, checked with the
  // encryption header's verifier before any page is read.
  std::unique_ptr<PageCipher> cipher;
  if (s->header_.office_encrypted) {
    std::vector<std::uint8_t> stored_page0(s->header_.layout->page_size);
    if (file->Size() < stored_page0.size()) return Corrupt(0, -1, "database header (file too short)");
    AZL_RETURN_IF_ERROR(file->ReadAt(0, stored_page0));
    auto opened = OpenOfficeCipher(stored_page0, s->header_.page_key, options.password);
    if (!opened.ok()) return opened.status();
    cipher = std::move(*opened);
  } else if (!PasswordMatches(s->header_, s->codec_, options.password)) {
    return Status::Error(Code::kPasswordRequired, "password missing or wrong");
  }

  auto pages = PageFile::Open(std::move(file), s->header_, PageFile::kDefaultCachePages,
                              std::move(cipher));
  if (!pages.ok()) return pages.status();
  s->pages_ = std::move(*pages);

  auto catalog = Catalog::Read(*s->pages_, s->codec_);
  if (!catalog.ok()) return s->Explained(catalog.status());
  s->catalog_ = std::move(*catalog);

  s->tables_.reserve(s->catalog_.tables.size());
  for (CatalogTable& t : s->catalog_.tables) {
    s->by_key_.emplace(CaseFolded(t.name), s->tables_.size());
    TableState state;
    state.catalog = std::move(t);
    s->tables_.push_back(std::move(state));
  }
  s->catalog_.tables.clear();
  s->sorted_.resize(s->tables_.size());
  for (std::size_t i = 0; i < s->sorted_.size(); ++i) s->sorted_[i] = i;
  std::vector<std::u32string> keys;
  keys.reserve(s->tables_.size());
  for (const TableState& t : s->tables_) keys.push_back(NameSortKey(t.catalog.name));
  std::stable_sort(s->sorted_.begin(), s->sorted_.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  s->open_ = true;
  return s;
}

void DatabaseState::Close() {
  open_ = false;
  // The lock file goes before the database file's own lock, so a writer of
  // ours waiting for the file never finds our locks in the lock file still.
  lock_claim_.reset();
  pages_.reset();
  tables_.clear();
  sorted_.clear();
  by_key_.clear();
  definitions_.clear();
  definition_pages_.clear();
  property_cache_.clear();
  property_rows_.clear();
}

void DatabaseState::CheckOpen() const {
  if (!open_) {
    throw EngineError(ErrorNumber::kObjectClosed,
                      "The database " + Quoted(path_) + " is closed.");
  }
}

Status DatabaseState::Explained(const Status& status) const {
  // A writer of ours never leaves a reader damage to see, but what a reader
  // read before a write and what it reads after may not fit together: a
  // catalog row read at open can point at a blob since given back.
  if (status.code() != Code::kCorruption || !read_only_ || pages_ == nullptr ||
      !pages_->file().ChangedByOthers()) {
    return status;
  }
  return Status::Error(Code::kChangedMeanwhile,
                       "what looked like damage: " + status.message());
}

void DatabaseState::Throw(const Status& status) const {
  throw ToEngineError(Explained(status), path_);
}

std::optional<std::size_t> DatabaseState::FindTable(std::string_view name) const {
  std::optional<std::size_t> found;
  auto [first, last] = by_key_.equal_range(CaseFolded(name));
  for (auto it = first; it != last; ++it) {
    // Of several tables of the same name (damage), take the one listed first.
    if (!found || NameLess(tables_[it->second].catalog.name, tables_[*found].catalog.name)) {
      found = it->second;
    }
  }
  return found;
}

const TableDefinition& DatabaseState::Definition(std::size_t table) {
  TableState& t = tables_[table];
  if (!t.definition) {
    const std::uint32_t first = t.catalog.tdef_page.value();
    auto it = definitions_.find(first);
    if (it == definitions_.end()) {
      auto def = ReadTableDefinition(*pages_, t.catalog.tdef_page, codec_);
      if (!def.ok()) Throw(def.status());
      // Chains that run into one another would have every table that names
      // one read and keep the shared part again.
      for (PageNo page : def->pages) {
        auto owner = definition_pages_.find(page.value());
        if (owner != definition_pages_.end() && owner->second != first) {
          Throw(Corrupt(page.value(), -1,
                        "table definition page (in the definitions of two tables)"));
        }
      }
      for (PageNo page : def->pages) definition_pages_.emplace(page.value(), first);
      it = definitions_.emplace(first, std::make_shared<const TableDefinition>(std::move(*def)))
               .first;
    }
    t.definition = it->second;
  }
  return *t.definition;
}

namespace {

// What is kept of a blob's long value: where it lies. Its bytes are the
// parsed blob's (PropertyBlob::bytes()), not kept twice.
std::shared_ptr<const LongValue> WhereOnly(LongValue value) {
  std::vector<std::uint8_t>().swap(value.bytes);
  return std::make_shared<const LongValue>(std::move(value));
}

PropertyKey KeyOf(const LongValue& value) {
  if (value.header.kind == kLongValueInline) {
    const LongValuePiece& in = value.pieces.front();
    return {kLongValueInline, value.header.length, RowPointer{in.page, in.row}.Encode()};
  }
  return {value.header.kind, value.header.length, value.header.first.Encode()};
}

// The key of the blob the catalog row names, as KeyOf gives it once read.
// REQUIRES: the row's LvProp data holds a whole header.
PropertyKey KeyOf(const CatalogTable& table) {
  const LongValueHeader& h = table.properties->header;
  if (h.kind == kLongValueInline) {
    return {kLongValueInline, h.length, RowPointer{table.row.page, table.row.row}.Encode()};
  }
  return {h.kind, h.length, h.first.Encode()};
}

}  // namespace

Status DatabaseState::KeepProperties(const PropertyKey& key,
                                     std::shared_ptr<const LongValue> value,
                                     std::shared_ptr<const PropertyBlob> blob, bool from_file) {
  const bool in_rows = value->header.kind != kLongValueInline;
  if (in_rows && from_file) {
    for (const LongValuePiece& piece : value->pieces) {
      auto it = property_rows_.find(RowPointer{piece.page, piece.row}.Encode());
      if (it != property_rows_.end() && it->second != key) {
        return Corrupt(piece.page.value(), static_cast<std::int64_t>(piece.page_offset),
                       "long value row (in the property blobs of two objects)");
      }
    }
  }
  CachedProperties& kept = property_cache_[key];
  if (kept.value && kept.value->header.kind != kLongValueInline) {
    for (const LongValuePiece& piece : kept.value->pieces) {
      auto it = property_rows_.find(RowPointer{piece.page, piece.row}.Encode());
      if (it != property_rows_.end() && it->second == key) property_rows_.erase(it);
    }
  }
  if (in_rows) {
    for (const LongValuePiece& piece : value->pieces) {
      property_rows_.insert_or_assign(RowPointer{piece.page, piece.row}.Encode(), key);
    }
  }
  kept.value = std::move(value);
  kept.blob = std::move(blob);
  return Status::Ok();
}

void DatabaseState::AttachProperties(std::size_t table, const PropertyKey& key) {
  TableState& t = tables_[table];
  CachedProperties& kept = property_cache_.at(key);
  ++kept.users;
  t.property_key = key;
  t.property_value = kept.value;
  t.properties = kept.blob;
}

void DatabaseState::DetachProperties(std::size_t table) {
  TableState& t = tables_[table];
  if (t.property_key) {
    auto it = property_cache_.find(*t.property_key);
    if (it != property_cache_.end() && --it->second.users == 0) {
      const LongValue& value = *it->second.value;
      if (value.header.kind != kLongValueInline) {
        for (const LongValuePiece& piece : value.pieces) {
          auto row = property_rows_.find(RowPointer{piece.page, piece.row}.Encode());
          if (row != property_rows_.end() && row->second == it->first) property_rows_.erase(row);
        }
      }
      property_cache_.erase(it);
    }
  }
  t.property_key.reset();
  t.property_value.reset();
  t.properties.reset();
}

const PropertyBlob* DatabaseState::Properties(std::size_t table) {
  TableState& t = tables_[table];
  if (!t.properties_loaded) {
    if (t.catalog.properties) {
      const PropertyColumnLocation& loc = *t.catalog.properties;
      const bool whole_header = loc.data.size() >= kLongValueHeaderSize;
      const PropertyKey key = whole_header ? KeyOf(t.catalog) : PropertyKey{};
      if (!whole_header || !property_cache_.contains(key)) {
        auto value = ReadLongValue(*pages_, loc.data, t.catalog.row.page, t.catalog.row.row,
                                   t.catalog.row.offset + loc.row_begin);
        if (!value.ok()) Throw(value.status());
        auto blob = PropertyBlob::Parse(value->bytes, codec_);
        if (!blob.ok()) Throw(blob.status());
        const Status kept =
            KeepProperties(key, WhereOnly(std::move(*value)),
                           std::make_shared<const PropertyBlob>(std::move(*blob)), true);
        if (!kept.ok()) Throw(kept);
      }
      AttachProperties(table, key);
    }
    t.properties_loaded = true;
  }
  return t.properties.get();
}

const PropertyBlob* DatabaseState::RefreshProperties(std::size_t table, PageSource& pages) {
  TableState& t = tables_[table];
  if (!t.properties_loaded || !t.catalog.properties) {
    InvalidateProperties(table);
    return Properties(table);
  }
  const PropertyColumnLocation& loc = *t.catalog.properties;
  auto value = ReadLongValue(pages, loc.data, t.catalog.row.page, t.catalog.row.row,
                             t.catalog.row.offset + loc.row_begin);
  if (!value.ok()) Throw(value.status());
  const PropertyKey key = KeyOf(*value);
  // Nothing moved and nothing changed (the common case in a bulk write):
  // what is kept stays as it is.
  if (t.property_key == key && t.property_value && t.properties &&
      t.property_value->pieces == value->pieces && value->bytes == t.properties->bytes()) {
    return t.properties.get();
  }
  std::shared_ptr<const PropertyBlob> blob = t.properties;
  if (!blob || value->bytes != blob->bytes()) {
    auto parsed = PropertyBlob::Parse(value->bytes, codec_);
    if (!parsed.ok()) Throw(parsed.status());
    blob = std::make_shared<const PropertyBlob>(std::move(*parsed));
  }
  DetachProperties(table);
  const Status kept =
      KeepProperties(key, WhereOnly(std::move(*value)), blob, true);
  if (!kept.ok()) {
    t.properties_loaded = false;
    Throw(kept);
  }
  AttachProperties(table, key);
  return t.properties.get();
}

void DatabaseState::SetProperties(std::size_t table, LongValue value, PropertyBlob blob) {
  const PropertyKey key = KeyOf(value);
  DetachProperties(table);
  // What was just written: rows it took were free, so there is nothing to
  // check them against (and nothing to refuse after a commit).
  (void)KeepProperties(key, WhereOnly(std::move(value)),
                       std::make_shared<const PropertyBlob>(std::move(blob)), false);
  AttachProperties(table, key);
  tables_[table].properties_loaded = true;
}

Result<PropertyWrite> DatabaseState::Plan(std::size_t table, std::vector<ColumnSetting> settings,
                                          PageSource& pages) {
  AZL_RETURN_IF_ERROR(pages_->CheckWholePages());
  TableState& t = tables_[table];
  // Other writes may have moved this table's rows within their pages since
  // they were read, so where things are is read afresh.
  AZL_RETURN_IF_ERROR(RereadCatalogRow(pages, catalog_, t.catalog));
  const PropertyBlob* blob = RefreshProperties(table, pages);
  const PropertyTarget target{catalog_, codec_, t.catalog,
                              blob ? &*t.property_value : nullptr, blob,
                              property_room_hints_};
  return PlanAllowZeroLengths(pages, target, std::move(settings));
}

Status DatabaseState::PlanOnly(std::size_t table, std::vector<ColumnSetting> settings) {
  if (settings.empty()) return Status::Ok();
  return Plan(table, std::move(settings), *pages_).status();
}

Status DatabaseState::WriteAllowZeroLengths(std::size_t table,
                                            std::vector<ColumnSetting> settings) {
  // One change is a bulk write of one: the same order, the same syncs.
  Status s = Status::Ok();
  try {
    s = AddToBulk(table, std::move(settings));
  } catch (...) {
    bulk_.reset();
    bulk_changes_.clear();
    throw;
  }
  if (!s.ok()) {
    bulk_.reset();
    bulk_changes_.clear();
    return s;
  }
  return WriteBulk();
}

Status DatabaseState::AddToBulk(std::size_t table, std::vector<ColumnSetting> settings) {
  if (settings.empty()) return Status::Ok();
  // A batch this big has shared enough syncs; it is written before it holds
  // more page images than memory should (4096 pages are 16 MiB in Jet 4).
  constexpr std::size_t kBulkPageLimit = 4096;
  // A batch written before the bulk ends: space it could not give back is
  // reported when the bulk ends, and does not stop the tables after it.
  const auto write_batch = [&]() -> Status {
    const Status written = WriteBulk();
    if (written.code() != Code::kAfterCommit) return written;
    if (bulk_after_commit_.ok()) bulk_after_commit_ = written;
    return Status::Ok();
  };
  if (bulk_ && bulk_->size() >= kBulkPageLimit) AZL_RETURN_IF_ERROR(write_batch());
  if (!bulk_) bulk_ = std::make_unique<PlanBatch>(*pages_);
  auto write = Plan(table, settings, *bulk_);
  if (!write.ok()) return write.status();
  if (write->pages.empty()) return Status::Ok();
  if (!bulk_->Fits(write->pages)) {
    // Its pages mix with the batch's commits (a row moved onto a page
    // another change commits with): the batch goes first, and the change is
    // planned again on the file as the batch left it.
    AZL_RETURN_IF_ERROR(write_batch());
    bulk_ = std::make_unique<PlanBatch>(*pages_);
    write = Plan(table, std::move(settings), *bulk_);
    if (!write.ok()) return write.status();
    if (write->pages.empty()) return Status::Ok();
  }
  RememberRoom(property_room_hints_, write->room);
  bulk_changes_.push_back(BulkChange{table, write->pages.rows_to_free()});
  bulk_->Add(std::move(write->pages));
  // The blob as the batch leaves it is installed now, so the old one's
  // memory goes at once rather than with the whole batch; should the batch
  // not be written, WriteBulk reads every one of its tables afresh.
  SetProperties(table, std::move(*write->value), std::move(*write->blob));
  return Status::Ok();
}

Status DatabaseState::WriteBulk() {
  std::unique_ptr<PlanBatch> batch = std::move(bulk_);
  std::vector<BulkChange> changes = std::move(bulk_changes_);
  bulk_changes_.clear();
  const Status earlier = std::exchange(bulk_after_commit_, Status::Ok());
  if (!batch || batch->empty()) return earlier;

  wrote_ = true;
  Status s = batch->WriteNewPages(*pages_);
  bool synced = false;
  if (s.ok() && batch->NeedsSyncAfterNewPages()) {
    s = pages_->Sync();
    synced = s.ok();
  }
  if (s.ok()) s = batch->WriteUncommitted(*pages_);
  if (s.ok() && batch->NeedsSyncBeforeCommit()) {
    s = pages_->Sync();
    synced = s.ok();
  }
  if (s.ok()) s = batch->WriteCommits(*pages_);
  batch.reset();
  if (!s.ok()) {
    write_failed_ = true;
    // Which of the changes landed is for the file to say: each table is
    // read again from it on next use.
    for (const BulkChange& c : changes) {
      InvalidateProperties(c.table);
      (void)RereadCatalogRow(*pages_, catalog_, tables_[c.table].catalog);
    }
    return s;
  }
  // From here on every change is made. What fails now is reported as such,
  // and does not stop later writes: the file is sound whatever happens.
  // The sync also made the commits of earlier writes durable, so their old
  // rows may go now; this batch's wait for the next sync. The freeing is
  // planned on the pages as now written, these commits included.
  const Status freed = synced ? FreeUnreferenced() : Status::Ok();
  // The blobs were installed as they were planned (AddToBulk). Where the
  // tables' catalog rows and blobs now lie (a commit, or a later change of
  // the batch, may have rebuilt a row within its page) every plan reads
  // afresh (Plan).
  for (const BulkChange& c : changes) {
    unreferenced_.insert(unreferenced_.end(), c.rows_to_free.begin(), c.rows_to_free.end());
  }
  return freed.ok() ? earlier : freed;
}

Status DatabaseState::FreeUnreferenced() {
  if (unreferenced_.empty()) return Status::Ok();
  const std::vector<RowPointer> rows = std::move(unreferenced_);
  unreferenced_.clear();
  auto free = PlanFreeRows(*pages_, rows);
  Status s = free.ok() ? free->pages.Apply(*pages_) : free.status();
  if (!s.ok()) {
    // Each page of the free plan is a sound change of its own, and a page
    // whose write failed keeps its last whole image in the page cache, so
    // later writes start from a sound page.
    return Status::Error(Code::kAfterCommit,
                         "some space no longer in use could not be given back (" + s.message() +
                             "); the file is sound and that space stays unused");
  }
  RememberRoom(property_room_hints_, free->room);
  return Status::Ok();
}

Status DatabaseState::Sync() {
  AZL_RETURN_IF_ERROR(pages_->Sync());
  // Changes made through a name that meanwhile went to another file (or to
  // none) are in the file we hold, where the user will not look.
  if (wrote_) AZL_RETURN_IF_ERROR(pages_->file().CheckStillAtPath());
  if (unreferenced_.empty() || write_failed_) return Status::Ok();
  // Every commit is durable now, so the rows they left behind may go. The
  // freeing is not synced in turn (write_plan.h, rule 7): lost, it leaves
  // only unused space, and the next sync makes it durable.
  return FreeUnreferenced();
}

void DatabaseState::InvalidateProperties(std::size_t table) {
  DetachProperties(table);
  tables_[table].properties_loaded = false;
}

JetDatabase::~JetDatabase() { state_->Close(); }

std::vector<std::shared_ptr<TableDef>> JetDatabase::TableDefs() {
  state_->CheckOpen();
  std::vector<std::shared_ptr<TableDef>> out;
  out.reserve(state_->sorted_tables().size());
  for (std::size_t i : state_->sorted_tables()) {
    out.push_back(std::make_shared<JetTableDef>(state_, i));
  }
  return out;
}

std::shared_ptr<TableDef> JetDatabase::FindTableDef(std::string_view name) {
  state_->CheckOpen();
  auto i = state_->FindTable(name);
  if (!i) {
    throw EngineError(ErrorNumber::kItemNotFound, "No table named '" + std::string(name) +
                                                      "' in " + Quoted(state_->path()) + ".");
  }
  return std::make_shared<JetTableDef>(state_, *i);
}

void JetDatabase::SetAllowZeroLengths(const std::vector<TableSettings>& tables) {
  state_->CheckOpen();
  DatabaseState& state = *state_;
  Status refused = Status::Ok();
  try {
    for (const TableSettings& t : tables) {
      auto* table = dynamic_cast<JetTableDef*>(t.table.get());
      if (table == nullptr || table->state() != state_.get()) {
        throw EngineError(ErrorNumber::kInvalidOperation,
                          "A table handed to a bulk write is not one of " + Quoted(Path()) + ".");
      }
      std::vector<ColumnSetting> columns = table->Resolve(t.settings);
      CheckWritable(state, table->Name());
      refused = state.AddToBulk(table->index(), std::move(columns));
      if (!refused.ok()) break;
    }
  } catch (const EngineError&) {
    // The tables before the refused one are written, as if set one at a
    // time; a failure of that write is the one to report.
    const Status written = state.WriteBulk();
    if (!written.ok() && written.code() != Code::kAfterCommit) state.Throw(written);
    throw;
  }
  const Status written = state.WriteBulk();
  if (!written.ok() && (refused.ok() || written.code() != Code::kAfterCommit)) state.Throw(written);
  if (!refused.ok()) state.Throw(refused);
}

void JetDatabase::Flush() {
  state_->CheckOpen();
  if (state_->read_only()) return;
  const Status s = state_->Sync();
  if (!s.ok()) state_->Throw(s);
}

}  // namespace azl::jet
