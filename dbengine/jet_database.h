// An open Jet 3 / Jet 4 / ACE database behind the public Database interface.
//
// DatabaseState holds everything an open file needs, shared by the Database
// handle and every TableDef and Field handed out, so those can tell when the
// database has been closed. The catalog is read once at open; a table's
// definition and its parsed property blob are read on first use and cached,
// once per place in the file: the catalog rows that name one definition or
// one blob share it (see DatabaseState's caches for the bounds this keeps).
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

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbengine/format/catalog.h"
#include "dbengine/format/db_header.h"
#include "dbengine/engine.h"
#include "dbengine/os/file.h"
#include "dbengine/lock/lock_file.h"
#include "dbengine/format/long_value.h"
#include "dbengine/format/page_file.h"
#include "dbengine/format/property_blob.h"
#include "dbengine/write/property_writer.h"
#include "dbengine/base/status.h"
#include "dbengine/format/table_def.h"
#include "dbengine/format/text.h"

namespace azl::jet {

// The one mapping from internal Status to the numbered error callers see.
// The text names the file.
EngineError ToEngineError(const Status& status, const std::string& path);

// Which property blob a catalog row names: the long value's kind and length
// and its first long-value row (for an inline blob, the catalog row that
// holds it). Rows naming the same key read the same bytes.
struct PropertyKey {
  std::uint8_t kind = 0;
  std::uint32_t length = 0;
  std::uint32_t row = 0;  // RowPointer::Encode()

  friend auto operator<=>(const PropertyKey&, const PropertyKey&) = default;
};

struct PropertyKeyHash {
  std::size_t operator()(const PropertyKey& key) const {
    const std::uint64_t mixed = (static_cast<std::uint64_t>(key.row) << 32 | key.length) ^
                                (static_cast<std::uint64_t>(key.kind) << 56);
    return std::hash<std::uint64_t>{}(mixed * 0x9E3779B97F4A7C15ull);
  }
};

struct TableState {
  CatalogTable catalog;
  // Read on first use; shared with every table that names the same
  // definition page.
  std::shared_ptr<const TableDefinition> definition;
  bool properties_loaded = false;
  // Shared with every table whose catalog row names the same blob (key).
  // property_value tells where the blob lies (header, pieces); its bytes
  // are left empty, being the blob's own (properties->bytes()).
  std::shared_ptr<const LongValue> property_value;  // nothing: LvProp is NULL
  std::shared_ptr<const PropertyBlob> properties;
  std::optional<PropertyKey> property_key;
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

  // A bulk write: many tables' changes planned one after the other, each on
  // the pages the ones before it leave, and written together with shared
  // syncs (write_plan.h, rules 10-12). AddToBulk plans one table's change
  // into it (a change that cannot share the batch's syncs first writes the
  // batch, then starts the next); WriteBulk writes what it holds. A status
  // from AddToBulk is that table's refusal: the changes added before it are
  // still to be written by WriteBulk. Both may throw EngineError for damage
  // met while reading. REQUIRES: as for WriteAllowZeroLengths.
  Status AddToBulk(std::size_t table, std::vector<ColumnSetting> settings);
  Status WriteBulk();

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
  const PropertyBlob* RefreshProperties(std::size_t table, PageSource& pages);

  // Installs what a plan has just written and read back, so the next read
  // need not read and parse it again. The pieces may go stale when later
  // writes move rows; writes call RefreshProperties before using them.
  void SetProperties(std::size_t table, LongValue value, PropertyBlob blob);

  // The plan for a change to the table's columns, from where its catalog row
  // and blob are on `pages` (the file, or a batch laid over it: other writes
  // may have moved them within their pages).
  Result<PropertyWrite> Plan(std::size_t table, std::vector<ColumnSetting> settings,
                             PageSource& pages);

  // A table's change in the bulk write: the rows it frees once written.
  struct BulkChange {
    std::size_t table;
    std::vector<RowPointer> rows_to_free;
  };

  // Frees the rows of earlier changes whose commits a sync has just made
  // durable. A failure leaves them merely unused, and is reported as such.
  Status FreeUnreferenced();

  // The property cache (see property_cache_). Keep puts a blob in under
  // `key`, replacing what was there; one read from the file must share no
  // long-value row with another blob kept (from_file), which is checked
  // before anything changes. Attach and Detach hand a table the blob or
  // take it away again; the last table to let go drops it.
  Status KeepProperties(const PropertyKey& key, std::shared_ptr<const LongValue> value,
                        std::shared_ptr<const PropertyBlob> blob, bool from_file);
  void AttachProperties(std::size_t table, const PropertyKey& key);
  void DetachProperties(std::size_t table);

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
  // The bulk write being planned, over pages_, and its changes in order.
  std::unique_ptr<PlanBatch> bulk_;
  std::vector<BulkChange> bulk_changes_;
  // Space an earlier batch of the bulk write could not give back
  // (kAfterCommit), reported when the bulk ends.
  Status bulk_after_commit_ = Status::Ok();
  DbHeader header_;
  TextCodec codec_ = TextCodec::Ucs2();
  std::unique_ptr<PageFile> pages_;
  Catalog catalog_;
  std::vector<TableState> tables_;
  std::vector<std::size_t> sorted_;
  std::unordered_multimap<std::string, std::size_t> by_key_;
  // Definitions and blobs, each read and parsed once however many catalog
  // rows name it (thousands may, in a crafted file). What stays bounded:
  //   1. Definitions by first page. Every definition page belongs to one
  //      chain (definition_pages_); a page met in a second chain is damage,
  //      so the definitions kept never hold more pages than the file has.
  //   2. Blobs by PropertyKey. Every long-value row belongs to one blob
  //      (property_rows_); a row met in a second blob is damage, so the
  //      blobs kept never hold more bytes than the file has. Inline blobs
  //      are inside their catalog rows, one each.
  //   3. A blob is dropped with its last table (a write gives a table a new
  //      blob), and its rows with it, so rows freed and used again by later
  //      writes are not mistaken for shared ones.
  std::unordered_map<std::uint32_t, std::shared_ptr<const TableDefinition>> definitions_;
  std::unordered_map<std::uint32_t, std::uint32_t> definition_pages_;  // page -> first page
  struct CachedProperties {
    std::shared_ptr<const LongValue> value;
    std::shared_ptr<const PropertyBlob> blob;
    std::size_t users = 0;  // tables attached
  };
  std::unordered_map<PropertyKey, CachedProperties, PropertyKeyHash> property_cache_;
  std::unordered_map<std::uint32_t, PropertyKey> property_rows_;  // RowPointer::Encode()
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
  void SetAllowZeroLengths(const std::vector<TableSettings>& tables) override;
  std::string SharingNote() const override { return state_->sharing_note(); }

  DatabaseState& state() { return *state_; }

 private:
  std::shared_ptr<DatabaseState> state_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_JET_DATABASE_H_
