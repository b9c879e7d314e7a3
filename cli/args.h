// The command line of azl, parsed into one Invocation.
//
// Grammar (options may stand anywhere, before or after FILE; "--" ends
// them, so a table named "-x" can still be given):
//
//   azl tables FILE [--json]
//   azl fields FILE [TABLE...] [--json] [--count]
//   azl set    FILE (--allow|--disallow) [--text] [--memo] [--dry-run]
//              [--ignore-lock-file] [TABLE...]
//   azl set    FILE --disallow --empty-to-null [--text] [--memo] ... [TABLE...]
//   azl flip   FILE TABLE FIELD [--dry-run] [--ignore-lock-file]
//   azl empty-to-null FILE [TABLE...] [--text] [--memo] [--dry-run]
//              [--ignore-lock-file]
//   azl --help | --version
//
// --help and --version win over everything else on the line, so a user who
// asks for help with a half-written command still gets it.
#ifndef AZLEDIT_CLI_ARGS_H_
#define AZLEDIT_CLI_ARGS_H_

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace azl::cli {

enum class Command { kHelp, kVersion, kTables, kFields, kSet, kFlip, kEmptyToNull };

struct Invocation {
  Command command = Command::kHelp;
  std::string file;
  // fields, set and empty-to-null: the tables named (empty: every listed
  // table);
  // flip: exactly one.
  std::vector<std::string> tables;
  std::string field;  // flip only
  bool json = false;
  // fields: also count the Nulls and zero-length strings of each field.
  bool count = false;
  bool dry_run = false;
  // set, flip, empty-to-null: write without the lock file
  // (OpenOptions::ignore_lock_file).
  bool ignore_lock_file = false;
  // set: the value wanted (--allow true, --disallow false); set and
  // empty-to-null: the kinds of field they apply to, at least one always
  // chosen (empty-to-null without --text or --memo: both).
  bool allow = false;
  bool text = false;
  bool memo = false;
  // set --disallow: also turn the chosen fields' zero-length strings into
  // Null, as empty-to-null does.
  bool empty_to_null = false;
};

// Either an Invocation or the reason the line is not one.
struct ParseResult {
  std::optional<Invocation> invocation;
  std::string error;  // set when invocation is empty
};

// args excludes the program name.
ParseResult ParseArgs(std::span<const std::string> args);

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_ARGS_H_
