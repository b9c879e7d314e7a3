// azl empty-to-null, and the second half of azl set --disallow
// --empty-to-null: zero-length strings turned into Null.
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/escape.h"
#include "cli/flush_guard.h"
#include "cli/table_choice.h"

namespace azl::cli {

void EmptyToNullInTables(const CommandContext& context,
                         const std::vector<std::shared_ptr<TableDef>>& tables) {
  const Invocation& inv = context.invocation;
  for (const auto& table : tables) {
    // Asked to stop: each table's change is whole once made, so the run
    // stops between tables, never inside one.
    if (DeferredInterrupt() != 0) return;
    // Calculated fields store no values: they are left out here rather
    // than warned of on every run.
    std::vector<std::string> fields;
    for (const auto& field : table->Fields()) {
      const FieldType type = field->Type();
      const bool chosen = (type == kTypeText && inv.text) || (type == kTypeMemo && inv.memo);
      if (chosen && field->HasAllowZeroLength()) fields.push_back(field->Name());
    }
    if (fields.empty()) continue;
    const EmptyToNullResult result = table->EmptyToNull(fields, inv.dry_run);
    for (const PassedOverField& p : result.passed_over) {
      context.err << "azl: " << EscapedMessage(inv.file) << ": warning: "
                  << EscapedField(table->Name()) << ": " << EscapedMessage(p.reason) << '\n';
    }
    for (const NulledField& n : result.nulled) {
      if (n.count == 0) continue;
      if (!inv.dry_run) ++context.changes_made;
      context.out << EscapedField(table->Name()) << '\t' << EscapedField(n.field) << '\t'
                  << n.count << '\n';
    }
  }
}

int RunEmptyToNull(const CommandContext& context) {
  // All names are resolved before the first write, so a mistyped table
  // name changes nothing.
  std::vector<std::shared_ptr<TableDef>> tables =
      ChosenTables(context.db, context.invocation.tables);
  KeepFirstOfEach(tables);
  FlushGuard flush(context.db, !context.invocation.dry_run);
  EmptyToNullInTables(context, tables);
  flush.Finish();
  return 0;
}

}  // namespace azl::cli
