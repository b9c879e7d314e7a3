// An open Jet 3 / Jet 4 / ACE database: what the Database handle and every
// TableDef and Field handed out share, so that each can tell when the
// database has been closed. Its work is done by three parts, each in a file
// of its own:
//   - opening (database_open.cpp): the path's checks, whether the file opens
//     read-only, the lock file, the header, a password or encryption, the
//     catalog;
//   - the property cache (property_cache.h): each table's definition and
//     property blob, read once and shared where catalog rows share them;
//   - the committer (committer.h): planning changes and writing them with
//     the syncs of write_plan.h, and freeing what they leave behind.
// The catalog is read once at open; its tables are kept in catalog row
// order, with the order Access lists them in and a lookup by name beside.
//
// Nothing here throws: every failure is a Status, which the public handles
// (jet_database.h, jet_table_def.h, jet_field.h) turn into EngineError.
#ifndef AZLEDIT_DBENGINE_DATABASE_STATE_H_
#define AZLEDIT_DBENGINE_DATABASE_STATE_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbengine/base/status.h"
#include "dbengine/committer.h"
#include "dbengine/engine.h"
#include "dbengine/format/catalog.h"
#include "dbengine/format/db_header.h"
#include "dbengine/format/page_file.h"
#include "dbengine/format/property_blob.h"
#include "dbengine/format/table_def.h"
#include "dbengine/format/text.h"
#include "dbengine/lock/lock_file.h"
#include "dbengine/os/env.h"
#include "dbengine/os/file.h"
#include "dbengine/property_cache.h"

namespace azl::jet {

class DatabaseState;

// One write, from its first page to its last: holds the database whole for
// as long as it lives (DatabaseState::BeginWrite), when status() is ok.
class WriteMoment {
 public:
  explicit WriteMoment(DatabaseState& state);
  ~WriteMoment();
  WriteMoment(const WriteMoment&) = delete;
  WriteMoment& operator=(const WriteMoment&) = delete;

  const Status& status() const { return status_; }

 private:
  DatabaseState& state_;
  Status status_;
};

class DatabaseState {
 public:
  // Opens the file at path through env (database_open.cpp); the first form
  // through the operating system's (Env::Default()).
  static Result<std::shared_ptr<DatabaseState>> Open(const std::string& path,
                                                     const OpenOptions& options);
  static Result<std::shared_ptr<DatabaseState>> Open(Env& env, const std::string& path,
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

  // kClosed once the database is closed.
  Status CheckOpen() const;
  void Close();

  // REQUIRES for everything below: is_open().
  const DbHeader& header() const { return header_; }
  const TextCodec& codec() const { return codec_; }
  PageFile& pages() { return *pages_; }
  const Catalog& catalog() const { return catalog_; }

  // Counts the times the database was read afresh before a write
  // (BeginWrite): table indexes and column positions of an earlier
  // generation mean nothing now; handles find theirs again by name.
  std::uint64_t generation() const { return generation_; }

  std::size_t table_count() const { return tables_.size(); }
  // Table indexes in the order Access lists names.
  const std::vector<std::size_t>& sorted_tables() const { return sorted_; }
  // The index of the table of that name, if any.
  std::optional<std::size_t> FindTable(std::string_view name) const;
  // The table's catalog row, as the last write left it. (Tests that move
  // a row by hand bring it up to date themselves.)
  const CatalogTable& table(std::size_t i) const { return tables_[i]; }
  CatalogTable& table(std::size_t i) { return tables_[i]; }

  // The table's definition and its parsed property blob (nullptr when it
  // has none), through the property cache.
  Result<const TableDefinition*> Definition(std::size_t table);
  Result<const PropertyBlob*> Properties(std::size_t table);
  void InvalidateProperties(std::size_t table) { cache_->Invalidate(table); }
  const PropertyCache& cache() const { return *cache_; }

  Committer& committer() { return *committer_; }

  // Takes the database whole for one write: every other user's lock in the
  // lock file (kInUse naming them when someone else has it open), then the
  // file's one-writer lock, which keeps out our own processes that ignore
  // the lock file and tells our readers a write is under way; then proves
  // that the file is still the one at the path and every page read so far
  // unchanged on disk (kChangedMeanwhile if not: nothing of a plan made
  // from a stale picture is ever written). Moments nest:
  // an inner one shares the outer one's locks. Errors: kInUse, kCannotLock
  // (the file system refuses the lock, with why), kIoError.
  // REQUIRES: is_open() and !read_only().
  Status BeginWrite();
  // Gives back what the matching BeginWrite took.
  void EndWrite();

  // kChangedMeanwhile when what was read so far may mix two states of the
  // file (Database::ConfirmUnchanged). A write of ours changes pages under
  // our readers only while it holds the file's writer lock, so a reader
  // that finds no write under way and every page it read unchanged read
  // one state: pages read before a write finished would differ now, and a
  // write not yet finished is seen by its lock.
  Status CheckListingUnchanged();

  // Damage met by a reader while another program changed the file
  // (File::ChangedByOthers) becomes kChangedMeanwhile: it may be no damage
  // at all, only a write under way, and reading again may well work. Any
  // other status comes back as it is.
  Status Explained(const Status& status) const;

 private:
  DatabaseState() = default;

  // Reads the file: header, password or encryption, pages, catalog, and
  // the parts built on them (property cache, committer).
  Status Load(std::unique_ptr<File> file);

  // BeginWrite's check that nothing we read changed on disk meanwhile;
  // when something did, it reads the database afresh (Reload).
  Status CheckUnchangedOnDisk();

  // Drops everything read from the file and opens the path again, the file
  // now there (a compacted copy put in place included) with the writer lock
  // a write holds. A failure leaves the database closed: what it knew is
  // stale and what is at the path could not be read.
  Status Reload();

  std::string path_;
  bool open_ = false;
  bool read_only_ = false;
  bool ignore_lock_file_ = false;
  int write_depth_ = 0;  // BeginWrite calls not yet ended
  std::uint64_t generation_ = 0;
  // What the path is opened again with (Reload); no Env when opened over a
  // file (OpenFile), which cannot be opened again.
  Env* env_ = nullptr;
  OpenOptions options_;
  std::string sharing_note_;
  DbHeader header_;
  TextCodec codec_ = TextCodec::Ucs2();
  std::unique_ptr<PageFile> pages_;
  Catalog catalog_;
  std::vector<CatalogTable> tables_;  // catalog row order
  std::vector<std::size_t> sorted_;
  std::unordered_multimap<std::string, std::size_t> by_key_;  // CaseFolded(name)
  std::unique_ptr<PropertyCache> cache_;
  std::unique_ptr<Committer> committer_;
  // Our place in the lock file while open for writing (none when read-only
  // or when told to ignore the lock file). Last, so it is released first.
  std::unique_ptr<LockFileClaim> lock_claim_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_DATABASE_STATE_H_
