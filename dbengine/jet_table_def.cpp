#include "dbengine/jet_table_def.h"

#include <cassert>
#include <utility>

#include "dbengine/format/column_type.h"
#include "dbengine/format/row_walk.h"
#include "dbengine/jet_field.h"
#include "dbengine/to_engine_error.h"

namespace azl::jet {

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

JetTableDef::JetTableDef(std::shared_ptr<DatabaseState> state, std::size_t table)
    : state_(std::move(state)), table_(table), name_(state_->table(table).name) {}

const std::string& JetTableDef::Name() const {
  RequireOpen(*state_);
  return name_;
}

const TableDefinition& JetTableDef::Definition() const {
  RequireOpen(*state_);
  auto def = state_->Definition(table_);
  if (!def.ok()) Raise(def.status(), *state_);
  return **def;
}

std::vector<std::shared_ptr<Field>> JetTableDef::Fields() {
  const TableDefinition& def = Definition();
  std::vector<std::shared_ptr<Field>> fields;
  fields.reserve(def.columns.size());
  for (const ColumnDef& c : def.columns) {
    fields.push_back(std::make_shared<JetField>(state_, table_, c));
  }
  return fields;
}

std::vector<EmptyValueCount> JetTableDef::CountEmptyValues() {
  RequireOpen(*state_);
  // A caller counting many tables goes on past one that fails, so every
  // failure here names the table: its design's as well as its rows'.
  auto design = state_->Definition(table_);
  if (!design.ok()) {
    const EngineError e = ToEngineError(state_->Explained(design.status()), state_->path());
    throw EngineError(e.number(), "Table " + name_ + ": " + e.text());
  }
  const TableDefinition& def = **design;
  std::vector<const ColumnDef*> columns;
  for (const ColumnDef& c : def.columns) {
    if (HasAllowZeroLength({c.name, FieldTypeOf(c.type), c.calculated()})) columns.push_back(&c);
  }
  auto counts = jet::CountEmptyValues(state_->pages(), def, state_->codec(), columns);
  if (!counts.ok()) {
    const Status& s = counts.status();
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
  RequireOpen(*state_);
  const WriteMoment moment(*state_);
  if (!moment.status().ok()) Raise(moment.status(), *state_);
  auto settings = ColumnSettings(*state_, table_, writes);
  const Status s =
      settings.ok() ? state_->committer().Write(table_, std::move(*settings)) : settings.status();
  if (!s.ok()) Raise(s, *state_);
}

void JetTableDef::PlanAllowZeroLengths(const std::vector<FieldWrite>& writes) {
  RequireOpen(*state_);
  // The write's own planning, dropped: a dry run meets every refusal the
  // planning meets (a map that cannot record a page, damage on the way).
  auto settings = ColumnSettings(*state_, table_, writes);
  const Status s = settings.ok() ? state_->committer().PlanOnly(table_, std::move(*settings))
                                 : settings.status();
  if (!s.ok()) Raise(s, *state_);
}

}  // namespace azl::jet
