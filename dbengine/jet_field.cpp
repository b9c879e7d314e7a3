#include "dbengine/jet_field.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "dbengine/format/column_type.h"
#include "dbengine/to_engine_error.h"

namespace azl::jet {
namespace {

// The type Access reports for a column. A calculated column's descriptor
// holds a storage type, not always its result's (a Currency result is
// stored as Double, a Boolean one as Integer); the result type is its
// ResultType property, a stored type code. Without that property, a
// calculated text column of length 0 is taken for a memo result, as the
// files we have show it.
Result<FieldType> ReportedType(DatabaseState& state, std::size_t table, const ColumnDef& column) {
  if (!column.calculated()) return FieldTypeOf(column.type);
  auto blob = state.Properties(table);
  if (!blob.ok()) return blob.status();
  if (*blob != nullptr) {
    if (auto result = (*blob)->IntegerProperty(column.name, "ResultType");
        result && *result > 0 && *result <= 0xFF) {
      return FieldTypeOf(static_cast<std::uint8_t>(*result));
    }
  }
  if (column.type == kColText && column.length == 0) return kTypeMemo;
  return FieldTypeOf(column.type);
}

}  // namespace

JetField::JetField(std::shared_ptr<DatabaseState> state, std::size_t table, const ColumnDef& column)
    : state_(std::move(state)), table_(table), generation_(state_->generation()),
      table_name_(state_->table(table).name), column_number_(column.number), name_(column.name),
      name_hash_(column.NameHash()), calculated_(column.calculated()),
      stored_type_(FieldTypeOf(column.type)),
      type_(calculated_ ? std::optional<FieldType>() : stored_type_) {}

FieldType JetField::Type() const {
  RequireOpen(*state_);
  if (!type_) {
    const ColumnDef& column = Column();
    auto type = ReportedType(*state_, table_, column);
    if (!type.ok()) Raise(type.status(), *state_);
    type_ = *type;
  }
  return *type_;
}

const std::string& JetField::Name() const {
  RequireOpen(*state_);
  return name_;
}

Truth JetField::AllowZeroLength() const { return Stored().value_or(false) ? kTrue : kFalse; }

bool JetField::AllowZeroLengthStored() const { return Stored().has_value(); }

FieldFacts JetField::Facts() const {
  RequireOpen(*state_);
  return {name_, stored_type_, calculated_};
}

WriteAccess JetField::Access() const { return {state_->path(), state_->read_only()}; }

void JetField::WriteAllowZeroLength(bool value) {
  RequireOpen(*state_);
  const WriteMoment moment(*state_);
  if (!moment.status().ok()) Raise(moment.status(), *state_);
  // Found again by name should the moment have read the database afresh.
  const ColumnDef& column = Column();
  if (!azl::HasAllowZeroLength({column.name, FieldTypeOf(column.type), column.calculated()})) {
    Raise(Status::Error(Code::kInvalidArgument,
                        "since it was listed, the field '" + name_ + "' of table '" +
                            table_name_ + "' was changed into one without AllowZeroLength; "
                            "nothing was written"),
          *state_);
  }
  const Status s = state_->committer().Write(table_, {ColumnSetting{&column, value}});
  if (!s.ok()) Raise(s, *state_);
}

std::size_t JetField::Table() const {
  RequireOpen(*state_);
  if (generation_ == state_->generation()) return table_;
  const std::optional<std::size_t> table = state_->FindTable(table_name_);
  if (!table) {
    Raise(Status::Error(Code::kGone, "another program removed or renamed the table '" +
                                         table_name_ + "' since it was listed"),
          *state_);
  }
  auto def = state_->Definition(*table);
  if (!def.ok()) Raise(def.status(), *state_);
  const ColumnDef* column = (*def)->FindColumn(name_);
  if (column == nullptr) {
    Raise(Status::Error(Code::kGone, "another program removed or renamed the field '" + name_ +
                                         "' of table '" + table_name_ + "' since it was listed"),
          *state_);
  }
  table_ = *table;
  column_number_ = column->number;
  generation_ = state_->generation();
  return table_;
}

const ColumnDef& JetField::Column() const {
  auto def = state_->Definition(Table());
  if (!def.ok()) Raise(def.status(), *state_);
  // The columns are in ascending column-number order.
  const std::vector<ColumnDef>& columns = (*def)->columns;
  auto it = std::lower_bound(
      columns.begin(), columns.end(), column_number_,
      [](const ColumnDef& c, std::uint16_t number) { return c.number < number; });
  if (it == columns.end() || it->number != column_number_) {
    throw EngineError(ErrorNumber::kItemNotFound, "The field " + name_ + " is gone.");
  }
  return *it;
}

std::optional<bool> JetField::Stored() const {
  RequireOpen(*state_);
  // A calculated field has no AllowZeroLength, whatever its set may hold.
  if (calculated_) return std::nullopt;
  auto blob = state_->Properties(Table());
  if (!blob.ok()) Raise(blob.status(), *state_);
  return *blob != nullptr ? (*blob)->AllowZeroLength(name_, name_hash_) : std::nullopt;
}

}  // namespace azl::jet
