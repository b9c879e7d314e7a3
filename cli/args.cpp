/*
 * Turns the argument list into one Invocation in three passes. A scan sorts the words into option
 * flags and positional words. The first positional word is then looked up as the command. Last,
 * Misplaced and the per-command switch check that the options and the remaining words fit that
 * command. The first rule that fails returns its message, and no Invocation is built.
 */
#include "cli/args.h"

#include <string_view>

namespace azl::cli {
namespace {

// One bool per known option. Giving an option twice just sets it true again, so repeats are
// accepted.
struct Flags {
  bool help = false;
  bool version = false;
  bool json = false;
  bool count = false;
  bool dry_run = false;
  bool ignore_lock_file = false;
  bool allow = false;
  bool disallow = false;
  bool text = false;
  bool memo = false;
  bool empty_to_null = false;
};

// Returns false for an option we do not know.
bool SetFlag(std::string_view arg, Flags& flags) {
  // Pairs each spelling with a pointer to the Flags member it sets, so "-h" and "--help" land on
  // the same member.
  struct Entry {
    std::string_view name;
    bool Flags::*member;
  };
  static constexpr Entry kOptions[] = {
      {"--help", &Flags::help},       {"-h", &Flags::help},
      {"--version", &Flags::version}, {"--json", &Flags::json},
      {"--count", &Flags::count},
      {"--dry-run", &Flags::dry_run}, {"--allow", &Flags::allow},
      {"--disallow", &Flags::disallow}, {"--text", &Flags::text},
      {"--memo", &Flags::memo},       {"--ignore-lock-file", &Flags::ignore_lock_file},
      {"--empty-to-null", &Flags::empty_to_null},
  };
  for (const Entry& entry : kOptions) {
    // Only whole-word matches count: "--json=1" or "--jso" match no entry and are reported as
    // unknown.
    if (arg == entry.name) {
      flags.*(entry.member) = true;
      return true;
    }
  }
  return false;
}

// No Invocation in the result marks failure; the message is carried in error.
ParseResult Error(std::string message) { return ParseResult{std::nullopt, std::move(message)}; }

// An option given to a command that has no use for it is an error rather
// than silently ignored: "azl fields --allow" most likely means "set".
std::string Misplaced(const Flags& flags, Command command) {
  // Only tables and fields accept --json, and only fields accepts --count.
  const bool listing = command == Command::kTables || command == Command::kFields;
  const bool writing = command == Command::kSet || command == Command::kFlip ||
                       command == Command::kEmptyToNull;
  // The rules are checked in this order and the first hit is returned. For example, "set --json
  // --count" reports only the --json message.
  if (flags.json && !listing) return "--json goes with tables or fields";
  if (flags.count && command != Command::kFields) return "--count goes with fields";
  if (flags.dry_run && !writing) return "--dry-run goes with set, flip or empty-to-null";
  if (flags.ignore_lock_file && !writing) {
    return "--ignore-lock-file goes with set, flip or empty-to-null";
  }
  if ((flags.allow || flags.disallow || flags.empty_to_null) && command != Command::kSet) {
    return "--allow, --disallow and --empty-to-null go with set";
  }
  if ((flags.text || flags.memo) && command != Command::kSet &&
      command != Command::kEmptyToNull) {
    return "--text and --memo go with set or empty-to-null";
  }
  // An empty string means every option given fits the command.
  return {};
}

}  // namespace

ParseResult ParseArgs(std::span<const std::string> args) {
  Flags flags;
  std::vector<std::string> positional;
  bool options_ended = false;
  for (const std::string& arg : args) {
    // Only the first "--" ends the options; a later "--" is kept as a positional word.
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      // This runs before SetFlag, so "--password=pw" is refused here instead of being echoed back
      // inside an "unknown option" message.
      if (arg.starts_with("--password")) {
        // It would show in the process list and the shell history.
        return Error("a password is never taken on the command line; set AZL_PASSWORD "
                     "or answer the prompt");
      }
      if (!SetFlag(arg, flags)) return Error("unknown option '" + arg + "'");
    } else {
      positional.push_back(arg);
    }
  }

  Invocation inv;
  // This runs before the command name or FILE is checked, so "bogus --version" still yields
  // kVersion; when both are given, help wins.
  if (flags.help || flags.version) {
    inv.command = flags.help ? Command::kHelp : Command::kVersion;
    return ParseResult{std::move(inv), {}};
  }
  if (positional.empty()) return Error("no command given");

  const std::string& name = positional.front();
  if (name == "tables") {
    inv.command = Command::kTables;
  } else if (name == "fields") {
    inv.command = Command::kFields;
  } else if (name == "set") {
    inv.command = Command::kSet;
  } else if (name == "flip") {
    inv.command = Command::kFlip;
  } else if (name == "empty-to-null") {
    inv.command = Command::kEmptyToNull;
  } else {
    return Error("unknown command '" + name + "'");
  }
  // This runs before the FILE count check, so "tables --dry-run" with no file reports the
  // misplaced option first.
  if (std::string misplaced = Misplaced(flags, inv.command); !misplaced.empty()) {
    return Error(std::move(misplaced));
  }
  if (positional.size() < 2) return Error(name + ": no FILE given");
  inv.file = positional[1];
  // Words from index 2 on become tables; "fields a.mdb T1 T2" gives tables {T1, T2}, and no words
  // gives an empty list.
  inv.tables.assign(positional.begin() + 2, positional.end());

  switch (inv.command) {
    case Command::kTables:
      if (!inv.tables.empty()) return Error("tables: takes only FILE");
      break;
    case Command::kFlip:
      // Exactly TABLE and FIELD must follow FILE: "flip a.mdb Orders Ship" leaves tables {Orders}
      // and field "Ship".
      if (inv.tables.size() != 2) return Error("flip: needs FILE TABLE FIELD");
      inv.field = inv.tables.back();
      inv.tables.pop_back();
      break;
    case Command::kSet:
      // Equal values mean both or neither were given. After this check, inv.allow alone tells the
      // two apart, because disallow is not copied into the Invocation.
      if (flags.allow == flags.disallow) return Error("set: give one of --allow and --disallow");
      if (!flags.text && !flags.memo) return Error("set: give --text, --memo or both");
      if (flags.empty_to_null && !flags.disallow) {
        return Error("set: --empty-to-null goes with --disallow");
      }
      break;
    case Command::kEmptyToNull:
      // When neither kind is named, both are chosen.
      if (!flags.text && !flags.memo) flags.text = flags.memo = true;
      break;
    default:
      break;
  }
  inv.json = flags.json;
  inv.count = flags.count;
  inv.dry_run = flags.dry_run;
  inv.ignore_lock_file = flags.ignore_lock_file;
  inv.allow = flags.allow;
  inv.text = flags.text;
  inv.memo = flags.memo;
  inv.empty_to_null = flags.empty_to_null;
  return ParseResult{std::move(inv), {}};
}

}  // namespace azl::cli
