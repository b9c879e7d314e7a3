// azl set: AllowZeroLength in bulk.
#include <memory>
#include <vector>

#include "cli/commands.h"
#include "cli/field_kind.h"
#include "cli/flush_guard.h"
#include "cli/table_choice.h"

namespace azl::cli {

int RunSet(const CommandContext& context) {
  const Invocation& inv = context.invocation;
  // All names are resolved before the first write, so a mistyped table
  // name changes nothing.
  std::vector<std::shared_ptr<TableDef>> tables = ChosenTables(context.db, inv.tables);
  const Truth wanted = inv.allow ? kTrue : kFalse;
  FlushGuard flush(context.db, !inv.dry_run);
  for (const auto& table : tables) {
    for (const auto& field : table->Fields()) {
      const FieldType type = field->Type();
      const bool chosen = (type == kTypeText && inv.text) || (type == kTypeMemo && inv.memo);
      if (!chosen) continue;
      // A field whose value is not stored reads False, and is left alone by
      // --disallow like one that stores False: the value is compared, as
      // the window's update does, not whether it is stored.
      const Truth old_value = field->AllowZeroLength();
      if ((old_value != kFalse) == inv.allow) continue;
      Truth new_value = wanted;
      if (!inv.dry_run) {
        field->SetAllowZeroLength(wanted);
        new_value = field->AllowZeroLength();
      }
      WriteChangeLine(context.out, table->Name(), field->Name(), type, old_value, new_value);
    }
  }
  flush.Finish();
  return 0;
}

}  // namespace azl::cli
