// An open Jet 3 / Jet 4 / ACE database behind the public Database interface.
//
// DatabaseState holds everything an open file needs, shared by the Database
// handle and every TableDef and Field handed out, so those can tell when the
// database has been closed. The catalog is read once at open; a table's
// definition and its parsed property blob are read on first use and cached.
//
// Writes: the state reads the table's catalog row and blob afresh, asks the
// writer (property_writer.h) for a plan, applies it in the order and with the
// syncs of write_plan.h, and installs what the plan produces. The rows the
// old blob used are freed after the next sync (the next change's, or
// Flush's). Each table keeps where its blob lives for that:
//   - TableState::catalog.row: the catalog row's slot (slot_page, slot_row)
//     and, when that slot is an overflow pointer (via_overflow), where the
//     row's bytes really are (page, row, offset, length);
//   - TableState::catalog.properties: LvProp's variable slot, the column
//     data's range within the row, its 12-byte long-value header and the
//     column data itself (header plus any inline bytes);
//   - TableState::property_value->pieces: every physical piece of the blob
//     (page, row, offset in the page, blob byte range).
#ifndef AZLEDIT_DBENGINE_JET_DATABASE_H_
#define AZLEDIT_DBENGINE_JET_DATABASE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbengine/catalog.h"
#include "dbengine/db_header.h"
#include "dbengine/engine.h"
#include "dbengine/file.h"
#include "dbengine/lock_file.h"
#include "dbengine/long_value.h"
#include "dbengine/page_file.h"
#include "dbengine/property_blob.h"
#include "dbengine/property_writer.h"
#include "dbengine/status.h"
#include "dbengine/table_def.h"
#include "dbengine/text.h"

namespace azl::jet {

// The one mapping from internal Status to the numbered error callers see.
// The text names the file.
EngineError ToEngineError(const Status& status, const std::string& path);

struct TableState {
  CatalogTable catalog;
  std::optional<TableDefinition> definition;  // read on first use
  bool properties_loaded = false;
  std::optional<LongValue> property_value;    // nothing: LvProp is NULL
  std::optional<PropertyBlob> properties;
};

class DatabaseState {
 public:
  static Result<std::shared_ptr<DatabaseState>> Open(const std::string& path,
                                                     const OpenOptions& options);

  // Opens a database over an already open file; `path` only names it in
  // messages. Tests use it to put a fault-injecting file underneath.
  static Result<std::shared_ptr<DatabaseState>> OpenFile(std::unique_ptr<File> file,
                                                         const std::string& path,
                                                         const OpenOptions& options,
                                                         bool read_only);

  const std::string& path() const { return path_; }
  bool is_open() const { return open_; }
  bool read_only() const { return read_only_; }
  // See Database::SharingNote.
  const std::string& sharing_note() const { return sharing_note_; }

  // After a write failed part-way, the file holds only complete steps, but
  // what this process knows of it may not match: no further writes.
  bool write_failed() const { return write_failed_; }

  void Close();

  // Throws EngineError(kObjectClosed) once the database is closed.
  void CheckOpen() const;

  const DbHeader& header() const { return header_; }
  const TextCodec& codec() const { return codec_; }
  PageFile& pages() { return *pages_; }
  const Catalog& catalog() const { return catalog_; }

  std::size_t table_count() const { return tables_.size(); }
  // Table indexes in the order Access lists names.
  const std::vector<std::size_t>& sorted_tables() const { return sorted_; }
  // The index of the table of that name, if any.
  std::optional<std::size_t> FindTable(std::string_view name) const;
  TableState& table(std::size_t i) { return tables_[i]; }

  // Each throws EngineError on damage.
  const TableDefinition& Definition(std::size_t table);
  // The parsed blob, or nullptr when the table has none.
  const PropertyBlob* Properties(std::size_t table);
  void InvalidateProperties(std::size_t table);

  // Sets AllowZeroLength of columns of one table as one change (see
  // PlanAllowZeroLengths). May throw EngineError for damage met while
  // reading; returns a Status for what goes wrong while planning or writing.
  // REQUIRES: open for writing; the columns are the table's, each a text or
  // memo column, not calculated, named once.
  Status WriteAllowZeroLengths(std::size_t table, std::vector<ColumnSetting> settings);

  // Plans the same change and drops the plan, writing nothing: the status
  // is the one WriteAllowZeroLengths would meet before its first write. A
  // dry run uses it to refuse what the real run refuses. Works on a
  // database open read-only.
  Status PlanOnly(std::size_t table, std::vector<ColumnSetting> settings);

  // Makes every write so far durable, then frees the rows that allows
  // (and syncs again). A failure to free is reported as kAfterCommit; when
  // this session wrote and the path no longer leads to the file, kReplaced.
  Status Sync();

  // Throws EngineError for the status (which must not be OK), after
  // Explained.
  [[noreturn]] void Throw(const Status& status) const;

  // Damage met by a reader while another program changed the file
  // (File::ChangedByOthers) becomes kChangedMeanwhile: it may be no damage
  // at all, only a write under way, and reading again may well work. Any
  // other status comes back as it is.
  Status Explained(const Status& status) const;

 private:
  DatabaseState() = default;

  // Reads the blob's pieces again from the file (rows may have moved within
  // their pages), keeping the parsed blob when its bytes are unchanged.
  // Throws EngineError on damage.
  const PropertyBlob* RefreshProperties(std::size_t table);

  // Installs what a plan has just written and read back, so the next read
  // need not read and parse it again. The pieces may go stale when later
  // writes move rows; writes call RefreshProperties before using them.
  void SetProperties(std::size_t table, LongValue value, PropertyBlob blob);

  // The plan for a change to the table's columns, from where its catalog row
  // and blob are now (other writes may have moved them within their pages).
  Result<PropertyWrite> Plan(std::size_t table, std::vector<ColumnSetting> settings);

  // Frees the rows of earlier changes whose commits a sync has just made
  // durable. A failure leaves them merely unused, and is reported as such.
  Status FreeUnreferenced();

  std::string path_;
  bool open_ = false;
  bool read_only_ = false;
  bool write_failed_ = false;
  bool wrote_ = false;  // some write of this session reached the file
  std::string sharing_note_;
  // Long-value pages of LvProp that this session's writes left with room
  // (rows appended, old rows freed), newest last.
  std::vector<PageNo> property_room_hints_;
  // Rows that committed changes no longer refer to, waiting for a sync
  // after their commit before they are freed (write_plan.h, rule 7). A
  // database closed without a flush leaves them merely unused.
  std::vector<RowPointer> unreferenced_;
  DbHeader header_;
  TextCodec codec_ = TextCodec::Ucs2();
  std::unique_ptr<PageFile> pages_;
  Catalog catalog_;
  std::vector<TableState> tables_;
  std::vector<std::size_t> sorted_;
  std::unordered_multimap<std::string, std::size_t> by_key_;
  // Our place in the lock file while open for writing (none when read-only
  // or when told to ignore the lock file). Last, so it is released first.
  std::unique_ptr<LockFileClaim> lock_claim_;
};

class JetDatabase final : public Database {
 public:
  explicit JetDatabase(std::shared_ptr<DatabaseState> state) : state_(std::move(state)) {}
  ~JetDatabase() override;

  const std::string& Path() const override { return state_->path(); }
  bool IsOpen() const override { return state_->is_open(); }
  bool IsReadOnly() const override { return state_->read_only(); }
  void Close() override { state_->Close(); }
  std::vector<std::shared_ptr<TableDef>> TableDefs() override;
  std::shared_ptr<TableDef> FindTableDef(std::string_view name) override;
  void Flush() override;
  std::string SharingNote() const override { return state_->sharing_note(); }

  DatabaseState& state() { return *state_; }

 private:
  std::shared_ptr<DatabaseState> state_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_JET_DATABASE_H_
