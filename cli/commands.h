// The commands of azl, each over an open database.
//
// A command writes its results to out and returns the exit status (0, or 1
// for a failure it reports itself on err). Engine failures, and a field
// flip cannot find, are not caught here: they leave as EngineError,
// and the caller reports them with the file name. Writes made before such a
// failure stay in the file (there is no transaction), and set and flip make
// them durable before the error leaves.
#ifndef AZLEDIT_CLI_COMMANDS_H_
#define AZLEDIT_CLI_COMMANDS_H_

#include <memory>
#include <ostream>
#include <vector>

#include "cli/args.h"
#include "dbengine/engine.h"

namespace azl::cli {

struct CommandContext {
  Database& db;
  const Invocation& invocation;
  std::ostream& out;
  std::ostream& err;
  // Fields set and flip changed in the file so far, whether or not their
  // lines could be printed.
  std::size_t& changes_made;
};

// One line per listed table; with --json, {"tables":[...]}.
int RunTables(const CommandContext& context);

// One line per text or memo field of the chosen tables:
// TABLE<TAB>FIELD<TAB>TEXT|MEMO<TAB>True|False; with --json one object per
// field, which also says whether the value is stored at all. With --count,
// each line also has NULLS<TAB>EMPTY (each object "nulls" and "empty"):
// how many rows hold a Null and how many a zero-length string in the field
// ("-" and null for a calculated field). A table whose rows cannot be read
// is reported on err and left out; the others are listed, and the command
// returns 1.
int RunFields(const CommandContext& context);

// Sets AllowZeroLength on the chosen kinds of field of the chosen tables,
// writing only fields not already at the wanted value (one engine change
// per table) and printing a change line for each. Flushes once at the end.
// With --dry-run, writes nothing. With --disallow (dry run or not), warns on
// err of each field it changes that holds zero-length strings; with
// --empty-to-null as well, instead turns them into Null after the settings
// are written (as RunEmptyToNull, its lines after the change lines).
int RunSet(const CommandContext& context);

// Flips AllowZeroLength on one field. The field name is matched exactly
// first; only if no field has exactly that name is it matched ignoring case
// as Access compares names (NamesEqual: Access treats field names
// case-insensitively, so a table cannot hold two names that differ only in
// case).
int RunFlip(const CommandContext& context);

// Turns every zero-length string of the chosen kinds of field (text,
// memo; calculated fields store none) of the chosen tables into Null,
// printing TABLE<TAB>FIELD<TAB>COUNT for each field changed, and on err a
// warning for each field passed over (Required, the primary key, an index
// that cannot take it), naming the field and why. Flushes once at the end.
// With --dry-run, prints the same and writes nothing.
int RunEmptyToNull(const CommandContext& context);

// The work of RunEmptyToNull over tables already chosen, for set
// --disallow --empty-to-null too; the caller flushes.
void EmptyToNullInTables(const CommandContext& context,
                         const std::vector<std::shared_ptr<TableDef>>& tables);

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_COMMANDS_H_
