// The database engine as the editor and the command-line companion see it.
//
// This is the whole public surface of dbengine/: open an Access file, list
// its table definitions, look one up by name, list its fields, read each
// field's type and name, and read or write its AllowZeroLength property.
// It also counts, per text and memo field, the rows that hold a Null or a
// zero-length string. Pages, rows, long values, the catalog and usage maps
// stay behind it.
//
// Errors: every operation that fails throws EngineError, which carries an
// error number (the customary Access numbers where one exists, see
// ErrorNumber) and a text in our own words that names the file.
//
// Handles: TableDef and Field objects stay valid as objects after the
// database is closed, but every operation on them then throws
// EngineError(kObjectClosed).
//
// Freshness: Field::AllowZeroLength() reflects every write made through any
// handle of the same Database at once.
//
// Engines (the Jet engine, and the in-memory one tests use) implement the
// pure virtual calls, among them the protected hooks that the public write
// calls are built on; the rules a write must pass are the interface's own
// (engine.cpp), so every engine refuses alike.
#ifndef AZLEDIT_DBENGINE_ENGINE_H_
#define AZLEDIT_DBENGINE_ENGINE_H_

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbengine/base/field_type.h"
#include "dbengine/format/names.h"

namespace azl {

// A 16-bit truth value as the engine's boolean properties use it:
// -1 is true, 0 is false, and negation is the bitwise complement.
using Truth = std::int16_t;
inline constexpr Truth kTrue = -1;
inline constexpr Truth kFalse = 0;

// Error numbers. 3024 and 3044 are the ones callers tell apart when an
// open fails; the others follow Access's customary numbers.
namespace ErrorNumber {
inline constexpr int kFileNotFound = 3024;     // folder exists, file does not
inline constexpr int kInvalidPath = 3044;      // missing folder, empty or wildcard name
inline constexpr int kNotDatabase = 3343;      // not an Access file, or damaged
inline constexpr int kPasswordRequired = 3031; // database password missing or wrong
inline constexpr int kEncryptionUnsupported = 3170;  // an encryption we cannot read
inline constexpr int kIoError = 3043;          // the disk or the file system failed
inline constexpr int kNoPermission = 3051;     // the file cannot be read at all
inline constexpr int kInUse = 3045;            // in use: another process holds it for
                                               // writing or another user has it open
inline constexpr int kCannotLock = 3050;       // no byte-range locks where the file is
inline constexpr int kReadOnly = 3027;         // a write to a database opened read-only
inline constexpr int kItemNotFound = 3265;     // no table of that name
inline constexpr int kObjectClosed = 3420;     // the database is closed
inline constexpr int kInvalidOperation = 3219; // e.g. AllowZeroLength on a calculated field
inline constexpr int kChangedMeanwhile = 3197; // another program wrote while we read
inline constexpr int kOutOfMemory = 3035;      // memory ran out
}  // namespace ErrorNumber

// An error that carries a number and a text, as the engine's errors and the
// editor's control errors do. Callers catch the derived type they can act on.
class NumberedError : public std::exception {
 public:
  NumberedError(int number, std::string text);

  int number() const noexcept { return number_; }
  const std::string& text() const noexcept { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int number_;
  std::string text_;
};

// Every failure of the engine: a number from ErrorNumber and a text that
// names the file.
class EngineError : public NumberedError {
 public:
  using NumberedError::NumberedError;
};

// What the write rules look at in one field: its name, its type and
// whether it is calculated. Engines describe their fields this way (the
// protected hooks below); the rules themselves live in engine.cpp, once.
struct FieldFacts {
  std::string_view name;  // UTF-8; valid while the handle that gave it is
  // For a calculated field the type its column stores, which is not
  // always its result's: the rules need no more, and reading the result
  // type may mean reading the table's properties.
  FieldType type = 0;
  bool calculated = false;
};

// Whether a field has AllowZeroLength at all: text and memo fields do,
// calculated ones (whatever their result type) do not. The one rule, for
// every engine and every caller (Field::HasAllowZeroLength applies it).
bool HasAllowZeroLength(const FieldFacts& field);

// How the database a handle belongs to is open, as the write rules need it.
struct WriteAccess {
  std::string_view path;
  bool read_only = false;
};

// One checked setting: the field by its position among its table's fields
// (column order), and the value to write.
struct FieldWrite {
  std::size_t field = 0;
  bool value = false;
};

// Which open database a table handle belongs to (an address that stands
// for it and that its Database handle gives too), and which of its tables.
struct TableKey {
  const void* database = nullptr;
  std::size_t table = 0;
};

// A bulk write as the engine receives it: every table's settings already
// checked, by table and field positions.
struct BulkWrite {
  struct Table {
    std::size_t table = 0;  // TableKey::table
    std::vector<FieldWrite> writes;
  };
  std::vector<Table> tables;  // in the order given
  // A refusal of the next table follows this write: the tables here are
  // written all the same, as if set one at a time up to it, and a failure
  // to give back space after their commits is left unreported, the refusal
  // being the error the caller sees.
  bool refusal_follows = false;
};

// The public write and check calls below are not virtual: each checks the
// request once, with one order and one set of texts for every engine, and
// then calls a protected hook that the engine implements. The order:
//   1. the field exists (kItemNotFound);
//   2. it is a text or memo field (kInvalidOperation);
//   3. it is not calculated: it has AllowZeroLength (kInvalidOperation);
//   4. it is named once (kInvalidOperation);
//   5. the database is not open read-only (kReadOnly; not for a check);
//   6. then the engine: damage, an earlier failed write, and what planning
//      the change meets.
// A refused request writes nothing.
class Field {
 public:
  virtual ~Field() = default;

  // For a calculated field, the type of its result, as Access reports it.
  virtual FieldType Type() const = 0;
  virtual const std::string& Name() const = 0;  // UTF-8

  // kTrue if the field may hold an empty string, else kFalse. A field whose
  // property is not stored reads kFalse.
  virtual Truth AllowZeroLength() const = 0;

  // Whether the property is stored at all. A field without it reads false,
  // but the engine does not enforce a value that is not stored.
  virtual bool AllowZeroLengthStored() const = 0;

  // Whether the field has AllowZeroLength at all: text and memo fields do,
  // calculated ones (whatever their result type) do not. A field without it
  // reads kFalse, and SetAllowZeroLength on it throws
  // EngineError(kInvalidOperation) and writes nothing. Bulk updates pass
  // such fields over.
  bool HasAllowZeroLength() const;

  // Changes the table's design in the file at once. Any non-zero value
  // means true. Writing the value the field already has (stored) touches
  // nothing.
  void SetAllowZeroLength(Truth value);

 protected:
  // The field as the rules see it. Throws for a closed database.
  virtual FieldFacts Facts() const = 0;
  virtual WriteAccess Access() const = 0;
  // Writes the value; the request has passed rules 1-5.
  virtual void WriteAllowZeroLength(bool value) = 0;
};

// One field's wanted AllowZeroLength, for setting several at once.
struct FieldSetting {
  std::string field;  // the field's name, UTF-8
  Truth value;
};

// How many rows of a table hold a Null, and how many a zero-length string,
// in one field.
struct EmptyValueCount {
  std::string field;  // the field's name, UTF-8
  std::uint64_t nulls = 0;
  std::uint64_t zero_length = 0;
};

// One field's zero-length strings turned into Null by TableDef::EmptyToNull:
// how many there were (so many more Nulls, none left).
struct NulledField {
  std::string field;  // UTF-8
  std::uint64_t count = 0;
};

// A field EmptyToNull leaves as it is, and why, as a sentence naming it.
struct PassedOverField {
  std::string field;  // UTF-8
  std::string reason;
};

struct EmptyToNullResult {
  std::vector<NulledField> nulled;           // in the order named
  std::vector<PassedOverField> passed_over;  // the rules' first, then the engine's
};

// Why a field may not take Null, as the rules of EmptyToNull need it.
enum class NullRule {
  kAllowed,
  kRequired,    // its Required property is set
  kPrimaryKey,  // it is a column of the table's primary key
};

class TableDef {
 public:
  virtual ~TableDef() = default;

  virtual const std::string& Name() const = 0;  // UTF-8

  // Every field of the table, in column order.
  virtual std::vector<std::shared_ptr<Field>> Fields() = 0;

  // Sets AllowZeroLength of several fields of this table as one change,
  // which is much cheaper than one change per field. After a crash each
  // field has its old or its new value. Names are matched with NamesEqual.
  // A name that is no field of the table (kItemNotFound), a field that is
  // not text or memo, or a field named twice (kInvalidOperation) is an
  // error, and nothing is written (see the order above Field).
  void SetAllowZeroLengths(const std::vector<FieldSetting>& settings);

  // Throws what SetAllowZeroLengths(settings) would throw before its first
  // write, and writes nothing: a name that is no field of the table, a
  // field named twice or without AllowZeroLength, a table whose design
  // cannot be written safely (damage). SetAllowZeroLengths makes the same
  // checks, so a dry run that calls this refuses what the real run refuses
  // (except a database open read-only, which a dry run may well be).
  void CheckAllowZeroLengths(const std::vector<FieldSetting>& settings);

  // Reads every row of the table once and counts, for each field that has
  // AllowZeroLength (text and memo, not calculated), in column order, the
  // rows where it is Null and the rows where it holds a zero-length string.
  // Deleted rows are not counted; a row moved to another page is counted
  // once. Damage in the table's data throws EngineError naming the table.
  virtual std::vector<EmptyValueCount> CountEmptyValues() = 0;

  // Turns every zero-length string stored in the named fields into Null,
  // and the entries of every index over them with it; with dry_run,
  // finds and plans the same on the same path and writes nothing. Fields
  // are checked as for SetAllowZeroLengths (rules 1, 2 and 4 above Field,
  // and 5 unless dry_run); then some are passed over, each with a reason:
  //   - a calculated field (its values are not stored);
  //   - a Required field, or a column of the primary key (no Null allowed);
  //   - a field an index cannot take the change in (the engine's reasons:
  //     an index of an Access 97 file, a unique index whose values would
  //     clash, and the like).
  // Every other field is nulled, its count zero where it holds no
  // zero-length string. After a crash every value is "" or Null, and the
  // next run over the same fields mends any index left behind its rows.
  EmptyToNullResult EmptyToNull(const std::vector<std::string>& fields, bool dry_run);

 protected:
  friend class Database;  // a bulk write checks its tables through these

  // The position (column order) of the field of that name, matched with
  // NamesEqual, or nothing; and the field at a position as the rules see
  // it. Both throw for a closed database or damage in the table's design.
  virtual std::optional<std::size_t> FindField(std::string_view name) = 0;
  virtual FieldFacts DescribeField(std::size_t position) = 0;
  virtual WriteAccess Access() const = 0;
  virtual TableKey Key() const = 0;
  // Writes the settings as one change; they have passed rules 1-5.
  virtual void WriteAllowZeroLengths(const std::vector<FieldWrite>& writes) = 0;
  // Plans the same change and drops it: rule 6 without writing.
  virtual void PlanAllowZeroLengths(const std::vector<FieldWrite>& writes) = 0;
  // Whether the field at a position may take Null.
  virtual NullRule NullRuleOf(std::size_t position) = 0;
  // Turns the fields' zero-length strings into Null (or plans it, for
  // dry_run); they have passed the rules and may take Null. The result
  // lists them in the order given, passed over or nulled.
  virtual EmptyToNullResult ConvertEmptyToNull(const std::vector<std::size_t>& fields,
                                               bool dry_run) = 0;

 private:
  // Rules 1-4 for the settings: the fields they name, by position.
  std::vector<FieldWrite> CheckedWrites(const std::vector<FieldSetting>& settings);
};

// One table's wanted settings, for setting fields of many tables at once.
struct TableSettings {
  std::shared_ptr<TableDef> table;  // a table of the database it is given to
  std::vector<FieldSetting> settings;
};

class Database {
 public:
  // Releasing the handle closes the database if it is still open.
  virtual ~Database() = default;

  virtual const std::string& Path() const = 0;
  virtual bool IsOpen() const = 0;
  virtual bool IsReadOnly() const = 0;

  // Closes the database; later operations on it or its handles throw.
  virtual void Close() = 0;

  // Every local table definition, system tables included, ordered by name
  // the way Access lists them (case-insensitively). Linked tables and
  // queries have no local design and are not listed.
  virtual std::vector<std::shared_ptr<TableDef>> TableDefs() = 0;

  // The table definition of that name (matched case-insensitively), or
  // EngineError(kItemNotFound).
  virtual std::shared_ptr<TableDef> FindTableDef(std::string_view name) = 0;

  // Makes every write so far durable (fdatasync). Callers flush once when an
  // operation they complete ends.
  virtual void Flush() = 0;

  // Sets AllowZeroLength of fields of many tables as one bulk write: each
  // table's settings as TableDef::SetAllowZeroLengths would set them, but
  // the tables share the cost of making the writes safe, so a bulk update
  // of thousands of tables costs little more than one of a few. After a
  // crash each field has its old or its new value. The tables are taken in
  // order; when one of them is refused (TableDef::SetAllowZeroLengths'
  // errors, or a table of another database: kInvalidOperation), the tables
  // before it are written and it and the ones after are not, as if they
  // had been set one at a time up to it.
  void SetAllowZeroLengths(const std::vector<TableSettings>& tables);

  // Throws EngineError(kChangedMeanwhile) when what was read since the
  // database was opened may mix the values from before and after a write
  // of another program: a page read has changed on disk since, or a writer
  // of ours is writing now. A listing calls it once it has read all it
  // shows, and reads again from the start if it throws.
  virtual void ConfirmUnchanged() {}

  // Empty, or why what is read may change meanwhile: a database opened
  // read-only while another program has it open (or may have it open, as
  // far as its lock file tells) opens all the same, with this note.
  virtual std::string SharingNote() const { return {}; }

 protected:
  // The address its tables' keys carry (TableKey::database).
  virtual const void* Identity() const = 0;
  // Writes the tables' changes, sharing their syncs; each table's request
  // has passed rules 1-5. A refusal of the engine's own (rule 6) stops the
  // write at that table, the ones before it written.
  virtual void WriteBulk(const BulkWrite& bulk) = 0;
};

struct OpenOptions {
  // Open for reading only, even where the file could be written.
  bool read_only = false;
  // The database password, if the caller has one. Never logged or shown.
  std::optional<std::string> password;
  // Write without looking at the lock file beside the database (NAME.ldb,
  // NAME.laccdb) or taking its locks, and without our own lock on the
  // database file, so other programs that use the file, Access and other
  // azledit processes among them, neither stop us nor see us. A risk to the
  // file; only for places where locks do not work.
  bool ignore_lock_file = false;
  // How long a write may wait for other users of the database to leave,
  // in milliseconds, when it holds the earliest place among them in the
  // lock file (0: refuse at once). Two short writers opened together
  // (azl set, azl flip) each hold a place, and each one's write meets the
  // other's: the earlier place waits for the later one to finish or give
  // up, so one of them writes rather than neither.
  int wait_for_others_ms = 0;
};

class DBEngine {
 public:
  virtual ~DBEngine() = default;

  // Opens the file at path. A file or folder we may not write to opens
  // read-only; the first write then fails. Throws EngineError on failure.
  //
  // Beside other users: a writable open joins them as one more user of the
  // lock file, so it opens while others have the database open and lets
  // them open it beside us. Each write takes the database whole for its
  // moment only: while someone else has it open, the write fails with
  // kInUse (naming them, as far as the lock file tells) and writes nothing.
  // kCannotLock, at open or write, where the file system cannot show who
  // is there. A read-only open always proceeds (see Database::SharingNote).
  virtual std::unique_ptr<Database> OpenDatabase(const std::string& path,
                                                 const OpenOptions& options = {}) = 0;
};

// The engine for Jet 3, Jet 4 and ACE files.
std::unique_ptr<DBEngine> NewJetEngine();

}  // namespace azl

#endif  // AZLEDIT_DBENGINE_ENGINE_H_
