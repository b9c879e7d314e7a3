// The engine interface's rules, written once for every engine: what a
// write must be before an engine sees it (the order is in engine.h, above
// Field), and the texts of its refusals. Engines implement only the
// protected hooks.
#include "dbengine/engine.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace azl {

NumberedError::NumberedError(int number, std::string text)
    : number_(number), text_(std::move(text)) {}

namespace {

bool IsTextOrMemo(FieldType type) { return type == kTypeText || type == kTypeMemo; }

std::string Quoted(std::string_view path) { return "'" + std::string(path) + "'"; }

// Rules 2 and 3: AllowZeroLength belongs to text and memo fields, and
// calculated fields have none, whatever type their result is.
void CheckHasAllowZeroLength(const FieldFacts& field) {
  // The type is checked before the calculated flag, so a calculated field whose stored column is
  // not text or memo is refused with the type text, not the calculated one.
  if (!IsTextOrMemo(field.type)) {
    throw EngineError(ErrorNumber::kInvalidOperation,
                      "AllowZeroLength applies to text and memo fields only, not to " +
                          std::string(field.name) + ".");
  }
  if (field.calculated) {
    throw EngineError(ErrorNumber::kInvalidOperation,
                      "The calculated field " + std::string(field.name) +
                          " has no AllowZeroLength.");
  }
}

// Rule 5; `what` names the field or table the write was for.
void CheckWritable(const WriteAccess& access, std::string_view what) {
  if (access.read_only) {
    throw EngineError(ErrorNumber::kReadOnly, "The database " + Quoted(access.path) +
                                                  " is open read-only; " + std::string(what) +
                                                  " cannot be changed.");
  }
}

}  // namespace

// Rules 1-4 for one table's settings: the fields they name, by position.
std::vector<FieldWrite> TableDef::CheckedWrites(const std::vector<FieldSetting>& settings) {
  // Each name is resolved, then its field's AllowZeroLength is checked, then repeats are looked
  // for, so a calculated field named twice is refused as calculated. Repeats are compared by
  // position, so "City" and "city" count as the same field when FindField matches them as one.
  std::vector<FieldWrite> writes;
  writes.reserve(settings.size());
  for (const FieldSetting& s : settings) {
    const std::optional<std::size_t> position = FindField(s.field);
    if (!position) {
      throw EngineError(ErrorNumber::kItemNotFound,
                        "No field named '" + s.field + "' in table '" + Name() + "'.");
    }
    CheckHasAllowZeroLength(DescribeField(*position));
    for (const FieldWrite& w : writes) {
      if (w.field == *position) {
        throw EngineError(ErrorNumber::kInvalidOperation,
                          "The field " + s.field + " is named twice.");
      }
    }
    // Any non-zero Truth becomes true: kTrue (-1) and 1 both write true.
    writes.push_back({*position, s.value != 0});
  }
  return writes;
}

bool HasAllowZeroLength(const FieldFacts& field) {
  return IsTextOrMemo(field.type) && !field.calculated;
}

bool Field::HasAllowZeroLength() const { return azl::HasAllowZeroLength(Facts()); }

void Field::SetAllowZeroLength(Truth value) {
  const FieldFacts facts = Facts();
  // The field rule comes before the read-only rule, so on a read-only database a calculated field
  // is refused with kInvalidOperation, not kReadOnly.
  CheckHasAllowZeroLength(facts);
  CheckWritable(Access(), facts.name);
  WriteAllowZeroLength(value != 0);
}

void TableDef::SetAllowZeroLengths(const std::vector<FieldSetting>& settings) {
  const std::vector<FieldWrite> writes = CheckedWrites(settings);
  CheckWritable(Access(), Name());
  WriteAllowZeroLengths(writes);
}

void TableDef::CheckAllowZeroLengths(const std::vector<FieldSetting>& settings) {
  // There is no CheckWritable here, so a check also runs on a database open read-only.
  PlanAllowZeroLengths(CheckedWrites(settings));
}

EmptyToNullResult TableDef::EmptyToNull(const std::vector<std::string>& fields, bool dry_run) {
  EmptyToNullResult result;
  std::vector<std::size_t> positions;
  // Every position named goes in here, calculated and passed-over fields included, so naming one
  // of those twice is still refused.
  std::vector<std::size_t> named;  // every field named, to tell a repeat
  for (const std::string& name : fields) {
    const std::optional<std::size_t> position = FindField(name);
    if (!position) {
      throw EngineError(ErrorNumber::kItemNotFound,
                        "No field named '" + name + "' in table '" + Name() + "'.");
    }
    const FieldFacts facts = DescribeField(*position);
    // Unlike CheckedWrites, the type is tested apart from the calculated flag, so a calculated
    // text field is passed over with a reason instead of being refused.
    if (!IsTextOrMemo(facts.type)) {
      throw EngineError(ErrorNumber::kInvalidOperation,
                        "Only text and memo fields hold zero-length strings, not " +
                            std::string(facts.name) + ".");
    }
    if (std::find(named.begin(), named.end(), *position) != named.end()) {
      throw EngineError(ErrorNumber::kInvalidOperation,
                        "The field " + name + " is named twice.");
    }
    named.push_back(*position);
    const std::string field(facts.name);
    if (facts.calculated) {
      result.passed_over.push_back(
          {field, "The calculated field " + field + " is not changed: its values are not stored."});
      continue;
    }
    // Required and primary-key fields are reported and skipped; only kAllowed fields reach
    // ConvertEmptyToNull.
    switch (NullRuleOf(*position)) {
      case NullRule::kRequired:
        result.passed_over.push_back(
            {field, "The field " + field + " is Required, so it may not hold Null."});
        continue;
      case NullRule::kPrimaryKey:
        result.passed_over.push_back(
            {field, "The field " + field + " is part of the primary key, so it may not hold Null."});
        continue;
      case NullRule::kAllowed:
        break;
    }
    positions.push_back(*position);
  }
  // Every refusal in the loop comes before this, so an unknown field on a read-only database
  // throws kItemNotFound. The check also runs when every field was passed over, so such a run
  // still throws kReadOnly. A dry run skips it and may count on a read-only database.
  if (!dry_run) CheckWritable(Access(), Name());
  // With nothing left to convert, the engine is not called and the result holds only the rules'
  // passed-over fields.
  if (positions.empty()) return result;
  EmptyToNullResult done = ConvertEmptyToNull(positions, dry_run);
  result.nulled = std::move(done.nulled);
  // The engine's own passed-over fields go after the rules' fields, keeping the order
  // EmptyToNullResult promises.
  result.passed_over.insert(result.passed_over.end(), done.passed_over.begin(),
                            done.passed_over.end());
  return result;
}

void Database::SetAllowZeroLengths(const std::vector<TableSettings>& tables) {
  if (!IsOpen()) {
    throw EngineError(ErrorNumber::kObjectClosed, "The database " + Quoted(Path()) + " is closed.");
  }
  // The tables up to the first refused one are checked here and written by
  // the engine; the refusal is reported after them.
  BulkWrite bulk;
  std::exception_ptr refusal;
  try {
    for (const TableSettings& t : tables) {
      // A table belongs to this database only when its key carries this database's Identity
      // address. A null table is refused the same way.
      if (t.table == nullptr || t.table->Key().database != Identity()) {
        throw EngineError(ErrorNumber::kInvalidOperation,
                          "A table handed to a bulk write is not one of " + Quoted(Path()) + ".");
      }
      TableDef& table = *t.table;
      std::vector<FieldWrite> writes = table.CheckedWrites(t.settings);
      CheckWritable(table.Access(), table.Name());
      bulk.tables.push_back({table.Key().table, std::move(writes)});
    }
  } catch (const EngineError&) {
    refusal = std::current_exception();
  }
  bulk.refusal_follows = refusal != nullptr;
  // WriteBulk runs even when the list is empty or the first table was refused. The tables gathered
  // before the refusal are written first, and only then is the refusal rethrown.
  WriteBulk(bulk);
  if (refusal) std::rethrow_exception(refusal);
}

}  // namespace azl
