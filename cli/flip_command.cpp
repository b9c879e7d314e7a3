// azl flip: AllowZeroLength of one field.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/field_kind.h"
#include "cli/flush_guard.h"

namespace azl::cli {
namespace {

// The field named name: the one with exactly that name, else the only one
// that is the same name to Access (NamesEqual). Nothing if there is none, or
// if several match ignoring case (a damaged design; guessing would flip the
// wrong one).
std::shared_ptr<Field> FindField(const std::vector<std::shared_ptr<Field>>& fields,
                                 std::string_view name) {
  std::shared_ptr<Field> folded;
  int folded_count = 0;
  for (const auto& field : fields) {
    if (field->Name() == name) return field;
    if (NamesEqual(field->Name(), name)) {
      folded = field;
      ++folded_count;
    }
  }
  return folded_count == 1 ? folded : nullptr;
}

}  // namespace

int RunFlip(const CommandContext& context) {
  const Invocation& inv = context.invocation;
  std::shared_ptr<TableDef> table = context.db.FindTableDef(inv.tables.front());
  std::shared_ptr<Field> field = FindField(table->Fields(), inv.field);
  const FieldType type = field ? field->Type() : FieldType{0};
  if (!field || !IsTextOrMemo(type)) {
    throw EngineError(ErrorNumber::kItemNotFound, "table " + table->Name() +
                                                      " has no text or memo field named " +
                                                      inv.field);
  }
  FlushGuard flush(context.db, !inv.dry_run);
  const Truth old_value = field->AllowZeroLength();
  Truth new_value = old_value != kFalse ? kFalse : kTrue;
  if (inv.dry_run) {
    // Refuses what the real flip would refuse (a calculated field, damage).
    table->CheckAllowZeroLengths({{field->Name(), new_value}});
  } else {
    field->SetAllowZeroLength(new_value);
    ++context.changes_made;
    new_value = field->AllowZeroLength();
  }
  WriteChangeLine(context.out, table->Name(), field->Name(), type, old_value, new_value);
  flush.Finish();
  return 0;
}

}  // namespace azl::cli
