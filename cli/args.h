// The command line of azl, parsed into one Invocation.
//
// Grammar (options may stand anywhere, before or after FILE; "--" ends
// them, so a table named "-x" can still be given):
//
//   azl tables FILE [--json]
//   azl fields FILE [TABLE...] [--json] [--count]
//   azl set    FILE (--allow|--disallow) [--text] [--memo] [--dry-run]
//              [--ignore-lock-file] [TABLE...]
//   azl flip   FILE TABLE FIELD [--dry-run] [--ignore-lock-file]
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

enum class Command { kHelp, kVersion, kTables, kFields, kSet, kFlip };

struct Invocation {
  Command command = Command::kHelp;
  std::string file;
  // fields and set: the tables named (empty: every listed table);
  // flip: exactly one.
  std::vector<std::string> tables;
  std::string field;  // flip only
  bool json = false;
  // fields: also count the Nulls and zero-length strings of each field.
  bool count = false;
  bool dry_run = false;
  // set, flip: write without the lock file (OpenOptions::ignore_lock_file).
  bool ignore_lock_file = false;
  // set: the value wanted (--allow true, --disallow false) and the kinds of
  // field it applies to; at least one kind is always chosen.
  bool allow = false;
  bool text = false;
  bool memo = false;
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
