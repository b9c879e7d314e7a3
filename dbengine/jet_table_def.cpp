/*
 * Table handles of an open Jet database, with the helpers that carry a write across a fresh read
 * of the database. A write names its columns by position. NameWrites turns those positions into
 * names before a WriteMoment is taken. If that moment finds the generation changed, FindAgain maps
 * the names back to positions in the new definition. ColumnSettings then pairs each position with
 * its descriptor for the committer. JetTableDef keeps its table's index together with the
 * generation it was found in, and finds the table again by name once the generation moves on.
 */
#include "dbengine/jet_table_def.h"

#include <cassert>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "dbengine/format/column_type.h"
#include "dbengine/format/row_walk.h"
#include "dbengine/jet_field.h"
#include "dbengine/to_engine_error.h"

namespace azl::jet {

namespace {

// A field a write names, gone from the table since the listing the user
// chose it from.
Status FieldGone(const std::string& field, const std::string& table) {
  // Shared by FindAgain and ConvertEmptyToNull, so both report a vanished field as kGone in the
  // same words.
  return Status::Error(Code::kGone, "since it was listed, another program removed or renamed "
                                    "the field '" + field + "' of table '" + table + "'");
}

}  // namespace

// Each setting points into the columns of the definition that state.Definition(table) returns; a
// position indexes that vector directly, so field 2 becomes &columns[2]. Positions must come from
// that same definition, and the assert checks their range only in debug builds.
Result<std::vector<ColumnSetting>> ColumnSettings(DatabaseState& state, std::size_t table,
                                                  const std::vector<FieldWrite>& writes) {
  auto def = state.Definition(table);
  if (!def.ok()) return def.status();
  const std::vector<ColumnDef>& columns = (*def)->columns;
  std::vector<ColumnSetting> settings;
  settings.reserve(writes.size());
  for (const FieldWrite& w : writes) {
    assert(w.field < columns.size());
    settings.push_back({&columns[w.field], w.value});
  }
  return settings;
}

// Records the table's name and each written column's name with its value, in the order of the
// writes, so the write can be found again after the database is read afresh.
Result<NamedWrites> NameWrites(DatabaseState& state, std::size_t table,
                               const std::vector<FieldWrite>& writes) {
  auto def = state.Definition(table);
  if (!def.ok()) return def.status();
  NamedWrites named{state.table(table).name, {}};
  for (const FieldWrite& w : writes) {
    assert(w.field < (*def)->columns.size());
    named.fields.emplace_back((*def)->columns[w.field].name, w.value);
  }
  return named;
}

// Stops at the first problem, so a write is either remapped whole or not at all. A missing table
// or field gives kGone; a field changed into one without AllowZeroLength gives kInvalidArgument.
Result<std::pair<std::size_t, std::vector<FieldWrite>>> FindAgain(DatabaseState& state,
                                                                  const NamedWrites& named) {
  const std::optional<std::size_t> table = state.FindTable(named.table);
  if (!table) {
    return Status::Error(Code::kGone, "since it was listed, another program removed or renamed "
                                      "the table '" + named.table + "'");
  }
  auto def = state.Definition(*table);
  if (!def.ok()) return def.status();
  std::vector<FieldWrite> writes;
  for (const auto& [name, value] : named.fields) {
    const ColumnDef* column = (*def)->FindColumn(name);
    if (column == nullptr) {
      return FieldGone(name, named.table);
    }
    if (!HasAllowZeroLength({column->name, FieldTypeOf(column->type), column->calculated()})) {
      return Status::Error(Code::kInvalidArgument,
                           "since it was listed, the field '" + name + "' of table '" +
                               named.table + "' was changed into one without AllowZeroLength; "
                               "nothing was written");
    }
    // The position is the descriptor's offset in the columns vector, the form ColumnSettings
    // expects: a column found at columns.data() + 3 becomes field 3.
    writes.push_back({static_cast<std::size_t>(column - (*def)->columns.data()), value});
  }
  return std::make_pair(*table, std::move(writes));
}

// The generation is kept with the index, so Table() can tell when the index came from an older
// reading.
JetTableDef::JetTableDef(std::shared_ptr<DatabaseState> state, std::size_t table)
    : state_(std::move(state)),
      table_(table),
      generation_(state_->generation()),
      name_(state_->table(table).name) {}

std::size_t JetTableDef::Table() const {
  RequireOpen(*state_);
  // The index needs checking only after the database was read afresh. The name is then looked up,
  // and a table that is gone is raised as kGone instead of returning a stale index.
  if (generation_ != state_->generation()) {
    const std::optional<std::size_t> found = state_->FindTable(name_);
    if (!found) {
      Raise(Status::Error(Code::kGone, "another program removed or renamed the table '" + name_ +
                                           "' since it was listed"),
            *state_);
    }
    // Both are updated together, so later calls in the same generation skip the lookup.
    table_ = *found;
    generation_ = state_->generation();
  }
  return table_;
}

const std::string& JetTableDef::Name() const {
  RequireOpen(*state_);
  return name_;
}

const TableDefinition& JetTableDef::Definition() const {
  RequireOpen(*state_);
  // Table() runs first, so a database that was read afresh yields this table's current definition.
  // The reference returned is the state's own.
  auto def = state_->Definition(Table());
  if (!def.ok()) Raise(def.status(), *state_);
  return **def;
}

std::vector<std::shared_ptr<Field>> JetTableDef::Fields() {
  const TableDefinition& def = Definition();
  std::vector<std::shared_ptr<Field>> fields;
  fields.reserve(def.columns.size());
  for (const ColumnDef& c : def.columns) {
    // Every field starts from the same index and generation as this handle, and each field
    // refreshes them on its own later.
    fields.push_back(std::make_shared<JetField>(state_, Table(), c));
  }
  return fields;
}

std::vector<EmptyValueCount> JetTableDef::CountEmptyValues() {
  RequireOpen(*state_);
  // A caller counting many tables goes on past one that fails, so every
  // failure here names the table: its design's as well as its rows'.
  auto design = state_->Definition(Table());
  if (!design.ok()) {
    // The design's status goes through Explained and ToEngineError for its number and text, then
    // is thrown again with the table's name in front, as in "Table Orders: ...".
    const EngineError e = ToEngineError(state_->Explained(design.status()), state_->path());
    throw EngineError(e.number(), "Table " + name_ + ": " + e.text());
  }
  const TableDefinition& def = **design;
  std::vector<const ColumnDef*> columns;
  for (const ColumnDef& c : def.columns) {
    // Only columns that have AllowZeroLength are counted; the others are left out of the result.
    if (HasAllowZeroLength({c.name, FieldTypeOf(c.type), c.calculated()})) columns.push_back(&c);
  }
  auto counts = jet::CountEmptyValues(state_->pages(), def, state_->codec(), columns);
  if (!counts.ok()) {
    const Status& s = counts.status();
    // A row failure keeps its code and gains the table's name.
    Raise(Status::Error(s.code(), "in the rows of table " + name_ + ": " + s.message()), *state_);
  }
  std::vector<EmptyValueCount> result;
  result.reserve(counts->size());
  for (const ColumnValueCounts& c : *counts) {
    result.push_back({c.column->name, c.nulls, c.zero_length});
  }
  return result;
}

std::optional<std::size_t> JetTableDef::FindField(std::string_view name) {
  const TableDefinition& def = Definition();
  const ColumnDef* column = def.FindColumn(name);
  if (column == nullptr) return std::nullopt;
  // The position in the current definition; nullopt when no column has that name.
  return static_cast<std::size_t>(column - def.columns.data());
}

FieldFacts JetTableDef::DescribeField(std::size_t position) {
  const std::vector<ColumnDef>& columns = Definition().columns;
  assert(position < columns.size());
  const ColumnDef& c = columns[position];
  return {c.name, FieldTypeOf(c.type), c.calculated()};
}

WriteAccess JetTableDef::Access() const { return {state_->path(), state_->read_only()}; }

void JetTableDef::WriteAllowZeroLengths(const std::vector<FieldWrite>& writes) {
  auto named = NameWrites(*state_, Table(), writes);
  if (!named.ok()) Raise(named.status(), *state_);
  // The generation before the moment. If taking the moment reads the database afresh, the
  // positions in writes may no longer point at the same columns.
  const std::uint64_t listed = state_->generation();
  const WriteMoment moment(*state_);
  if (!moment.status().ok()) Raise(moment.status(), *state_);
  // table_ was refreshed by the Table() call in NameWrites above, and it stays the index unless
  // the moment read the database afresh.
  std::size_t table = table_;
  std::vector<FieldWrite> fresh = writes;
  if (state_->generation() != listed) {
    auto found = FindAgain(*state_, *named);
    if (!found.ok()) Raise(found.status(), *state_);
    std::tie(table, fresh) = std::move(*found);
  }
  auto settings = ColumnSettings(*state_, table, fresh);
  const Status s =
      settings.ok() ? state_->committer().Write(table, std::move(*settings)) : settings.status();
  if (!s.ok()) Raise(s, *state_);
}

void JetTableDef::PlanAllowZeroLengths(const std::vector<FieldWrite>& writes) {
  RequireOpen(*state_);
  // The write's own planning, dropped: a dry run meets every refusal the
  // planning meets (a map that cannot record a page, damage on the way).
  auto settings = ColumnSettings(*state_, Table(), writes);
  // table_ is current here, because Table() ran while the settings were built just above.
  const Status s = settings.ok() ? state_->committer().PlanOnly(table_, std::move(*settings))
                                 : settings.status();
  if (!s.ok()) Raise(s, *state_);
}

NullRule JetTableDef::NullRuleOf(std::size_t position) {
  const TableDefinition& def = Definition();
  assert(position < def.columns.size());
  const ColumnDef& column = def.columns[position];
  // A column in any index that backs the primary key is kPrimaryKey. This is checked before
  // Required, so a key column that is also Required reports kPrimaryKey.
  for (const RealIndex& index : def.indexes.real) {
    if (!def.indexes.BacksPrimaryKey(index.number)) continue;
    for (const IndexColumn& c : index.columns) {
      if (c.column_number == column.number) return NullRule::kPrimaryKey;
    }
  }
  // Required is no flag of the column's descriptor: it lives in the
  // property blob, as a boolean of the column's set.
  const std::string name = column.name;
  auto blob = state_->Properties(Table());
  if (!blob.ok()) Raise(blob.status(), *state_);
  // A missing blob or a missing Required property both mean kAllowed; any nonzero value means
  // kRequired.
  if (*blob != nullptr && (*blob)->IntegerProperty(name, "Required").value_or(0) != 0) {
    return NullRule::kRequired;
  }
  return NullRule::kAllowed;
}

EmptyToNullResult JetTableDef::ConvertEmptyToNull(const std::vector<std::size_t>& fields,
                                                  bool dry_run) {
  // Names, not positions, survive the database being read afresh when the
  // write finds it changed on disk since it was listed.
  std::vector<std::string> names;
  {
    const TableDefinition& def = Definition();
    for (std::size_t position : fields) {
      assert(position < def.columns.size());
      names.push_back(def.columns[position].name);
    }
  }
  // A dry run only reads; a run takes the database whole for its write,
  // and plans from what the disk holds then.
  std::optional<WriteMoment> moment;
  // A dry run takes no moment and plans from the definition as listed; a real run plans from
  // whatever the moment found.
  if (!dry_run) {
    moment.emplace(*state_);
    if (!moment->status().ok()) Raise(moment->status(), *state_);
  }
  std::vector<const ColumnDef*> columns;
  // Definition() is read again after the moment, because the moment may have read the database
  // afresh; the names are resolved against that definition.
  const TableDefinition& def = Definition();
  for (const std::string& name : names) {
    const ColumnDef* column = def.FindColumn(name);
    if (column == nullptr) {
      // Raise throws, so one missing field stops the call before any column reaches the committer.
      Raise(FieldGone(name, name_), *state_);
    }
    columns.push_back(column);
  }
  // Failures keep their code and gain the table's name.
  auto report = state_->committer().EmptyToNull(Table(), std::move(columns), dry_run);
  if (!report.ok()) {
    const Status& s = report.status();
    Raise(Status::Error(s.code(), "table " + name_ + ": " + s.message()), *state_);
  }
  EmptyToNullResult result;
  for (const NullingReport::Nulled& n : report->nulled) result.nulled.push_back({n.column, n.values});
  for (const NullingReport::PassedOver& p : report->passed_over) {
    // Each passed-over column gets a sentence naming it and the committer's reason, as in "The
    // field Notes is not changed: <reason>."
    result.passed_over.push_back(
        {p.column, "The field " + p.column + " is not changed: " + p.reason + "."});
  }
  return result;
}

}  // namespace azl::jet
