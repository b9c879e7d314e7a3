// azl set: AllowZeroLength in bulk.
#include <memory>
#include <optional>
#include <vector>

#include "cli/commands.h"
#include "cli/console.h"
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
  KeepFirstOfEach(tables);
  const Truth wanted = inv.allow ? kTrue : kFalse;
  FlushGuard flush(context.db, !inv.dry_run);
  // Every table's changes, in table order; a real run writes them all as one
  // bulk write, whose syncs the tables share.
  std::vector<TableSettings> bulk;
  std::vector<std::vector<Change>> bulk_changes;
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
    // With --empty-to-null the strings are about to go: no warning.
    if (!inv.allow && !inv.empty_to_null) WarnOfZeroLengthStrings(context, *table, settings);
    if (inv.dry_run) {
      // The engine's own checks, the ones the real write makes first: a dry
      // run refuses what the real run would refuse.
      table->CheckAllowZeroLengths(settings);
      PrintChanges(context, *table, changes, wanted);
      continue;
    }
    bulk.push_back({table, std::move(settings)});
    bulk_changes.push_back(std::move(changes));
  }
  // The zero-length strings of every chosen field, the ones already
  // disallowed before this run included, after the settings.
  const auto empty_to_null = [&] {
    if (inv.empty_to_null) EmptyToNullInTables(context, tables);
  };
  // Asked to stop while reading: nothing is written.
  if (DeferredInterrupt() != 0) {
    flush.Finish();
    return 0;
  }
  if (bulk.empty()) {
    empty_to_null();
    flush.Finish();
    return 0;
  }
  // The lines report what the file holds, read back rather than assumed:
  // when the bulk write stops at a table, the tables before it are written
  // and reported before the error leaves.
  const auto report = [&] {
    for (std::size_t i = 0; i < bulk.size(); ++i) {
      PrintChanges(context, *bulk[i].table, bulk_changes[i], std::nullopt);
    }
  };
  try {
    context.db.SetAllowZeroLengths(bulk);
  } catch (const EngineError&) {
    try {
      report();
    } catch (const EngineError&) {
      // The first error is the one to report.
    }
    throw;
  }
  report();
  empty_to_null();
  flush.Finish();
  return 0;
}

}  // namespace azl::cli
