// azl set: AllowZeroLength in bulk.
#include <memory>
#include <optional>
#include <vector>

#include "cli/commands.h"
#include "cli/field_kind.h"
#include "cli/flush_guard.h"
#include "cli/table_choice.h"
#include "cli/zero_length_warnings.h"

namespace azl::cli {
namespace {

struct Change {
  std::shared_ptr<Field> field;
  FieldType type;
  Truth old_value;
};

// Prints a change line for each field whose value now differs from its old
// one, and counts it as made; with known_value (a dry run), for every
// change, with that value, counting none.
void PrintChanges(const CommandContext& context, const TableDef& table,
                  const std::vector<Change>& changes, std::optional<Truth> known_value) {
  for (const Change& c : changes) {
    const Truth now = known_value ? *known_value : c.field->AllowZeroLength();
    if ((now != kFalse) == (c.old_value != kFalse)) continue;
    if (!known_value) ++context.changes_made;
    WriteChangeLine(context.out, table.Name(), c.field->Name(), c.type, c.old_value, now);
  }
}

}  // namespace

int RunSet(const CommandContext& context) {
  const Invocation& inv = context.invocation;
  // All names are resolved before the first write, so a mistyped table
  // name changes nothing.
  std::vector<std::shared_ptr<TableDef>> tables = ChosenTables(context.db, inv.tables);
  const Truth wanted = inv.allow ? kTrue : kFalse;
  FlushGuard flush(context.db, !inv.dry_run);
  std::vector<Change> changes;
  std::vector<FieldSetting> settings;
  for (const auto& table : tables) {
    changes.clear();
    settings.clear();
    for (auto& field : table->Fields()) {
      const FieldType type = field->Type();
      const bool chosen = (type == kTypeText && inv.text) || (type == kTypeMemo && inv.memo);
      // A calculated field is listed but has no AllowZeroLength: a bulk
      // update passes it over instead of stopping there.
      if (!chosen || !field->HasAllowZeroLength()) continue;
      // A field whose value is not stored reads False, and is left alone by
      // --disallow like one that stores False: the value is compared, as
      // the window's update does, not whether it is stored.
      const Truth old_value = field->AllowZeroLength();
      if ((old_value != kFalse) == inv.allow) continue;
      settings.push_back({field->Name(), wanted});
      changes.push_back({std::move(field), type, old_value});
    }
    if (changes.empty()) continue;
    if (!inv.allow) WarnOfZeroLengthStrings(context, *table, settings);
    if (inv.dry_run) {
      // The engine's own checks, the ones the real write makes first: a dry
      // run refuses what the real run would refuse.
      table->CheckAllowZeroLengths(settings);
      PrintChanges(context, *table, changes, wanted);
      continue;
    }
    // One change per table is far cheaper than one per field. If it fails
    // part-way (an engine may apply the settings one by one), the fields
    // that did change are still reported before the error leaves.
    try {
      table->SetAllowZeroLengths(settings);
    } catch (const EngineError&) {
      try {
        PrintChanges(context, *table, changes, std::nullopt);
      } catch (const EngineError&) {
        // The first error is the one to report.
      }
      throw;
    }
    // Read back rather than assumed: the lines report what the file holds.
    PrintChanges(context, *table, changes, std::nullopt);
  }
  flush.Finish();
  return 0;
}

}  // namespace azl::cli
