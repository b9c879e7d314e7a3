#include "cli/run.h"

#include <exception>
#include <memory>

#include "cli/args.h"
#include "cli/commands.h"

namespace azl::cli {
namespace {

constexpr char kSynopsis[] =
    "Usage: azl tables FILE [--json]\n"
    "       azl fields FILE [TABLE...] [--json] [--count]\n"
    "       azl set FILE --allow|--disallow [--text] [--memo] [--dry-run]\n"
    "               [--ignore-lock-file] [TABLE...]\n"
    "       azl flip FILE TABLE FIELD [--dry-run] [--ignore-lock-file]\n"
    "       azl --help | --version\n";

constexpr char kDetails[] =
    "\n"
    "Lists and changes AllowZeroLength (whether a field may hold an empty\n"
    "string) of the text and memo fields in a Microsoft Access file\n"
    "(.mdb, .accdb).\n"
    "\n"
    "Commands:\n"
    "  tables   the tables, without system tables (names beginning \"MSys\")\n"
    "  fields   TABLE<TAB>FIELD<TAB>TEXT|MEMO<TAB>True|False for each text and\n"
    "           memo field of the tables named, or of every table\n"
    "  set      set AllowZeroLength on the kinds of field chosen in the tables\n"
    "           named, or in every table; prints\n"
    "           TABLE<TAB>FIELD<TAB>TEXT|MEMO<TAB>OLD -> NEW for each field\n"
    "           changed; fields already at that value are left alone. With\n"
    "           --disallow it warns on stderr of each field it changes that\n"
    "           holds zero-length strings already (the rows keep them)\n"
    "  flip     invert AllowZeroLength of one field (the name is matched\n"
    "           exactly, else ignoring the case of ASCII letters)\n"
    "\n"
    "Options:\n"
    "  --json       tables and fields as JSON; fields also tell whether the\n"
    "               value is stored (a field without it reads False)\n"
    "  --count      fields: add NULLS<TAB>EMPTY, how many rows hold a Null and\n"
    "               how many a zero-length string (\"-\" for a calculated field;\n"
    "               with --json, \"nulls\" and \"empty\")\n"
    "  --allow      set: allow zero-length strings (True)\n"
    "  --disallow   set: disallow zero-length strings (False)\n"
    "  --text       set: change text fields\n"
    "  --memo       set: change memo fields\n"
    "  --dry-run    set, flip: print what would change, write nothing\n"
    "  --ignore-lock-file\n"
    "               set, flip: write without looking at the lock file beside\n"
    "               the database (NAME.ldb, NAME.laccdb) and without taking its\n"
    "               locks. RISK: if Access or another program has the database\n"
    "               open, the file can be damaged. Only for places where\n"
    "               byte-range locks do not work (error 3050).\n"
    "  --           end of options (for a table named like an option)\n"
    "\n"
    "Beside Access: set and flip refuse with error 3045, naming the computers\n"
    "and users in the lock file, while another program has the database open;\n"
    "while they write, Access cannot open it. tables and fields read all the\n"
    "same, with a note on stderr that what is listed may change meanwhile.\n"
    "\n"
    "A database password is taken from the environment variable AZL_PASSWORD,\n"
    "or asked for on the terminal; never from the command line.\n"
    "\n"
    "Exit status: 0 success, 1 database error, 2 usage error.\n";

// A listing cut short by a full disk or a closed pipe must not pass for a
// complete one.
int FlushOutput(const Environment& env, int status) {
  if (env.out.flush()) return status;
  env.err << "azl: cannot write the output\n";
  return kExitFailure;
}

int RunCommand(Database& db, const Invocation& inv, const Environment& env) {
  const CommandContext context{db, inv, env.out, env.err};
  switch (inv.command) {
    case Command::kTables: return RunTables(context);
    case Command::kFields: return RunFields(context);
    case Command::kSet: return RunSet(context);
    case Command::kFlip: return RunFlip(context);
    case Command::kHelp:
    case Command::kVersion: break;
  }
  return kExitFailure;  // not reached: those two never open a file
}

}  // namespace

const char* UsageText() {
  static const std::string text = std::string(kSynopsis) + kDetails;
  return text.c_str();
}

int Run(std::span<const std::string> args, const Environment& env) {
  ParseResult parsed = ParseArgs(args);
  if (!parsed.invocation) {
    env.err << "azl: " << parsed.error << '\n' << kSynopsis << "Run 'azl --help' for more.\n";
    return kExitUsage;
  }
  const Invocation& inv = *parsed.invocation;
  if (inv.command == Command::kHelp) {
    env.out << UsageText();
    return FlushOutput(env, kExitOk);
  }
  if (inv.command == Command::kVersion) {
    env.out << "azl " AZL_VERSION "\n";
    return FlushOutput(env, kExitOk);
  }

  int status = kExitFailure;
  try {
    const bool read_only = inv.dry_run || inv.command == Command::kTables ||
                           inv.command == Command::kFields;
    std::unique_ptr<Database> db =
        OpenDatabase(env.engine, inv.file, read_only, env.passwords, inv.ignore_lock_file);
    if (const std::string note = db->SharingNote(); !note.empty()) {
      env.err << "azl: " << inv.file << ": note: " << note
              << "; what is listed may change meanwhile\n";
    }
    status = RunCommand(*db, inv, env);
    db->Close();
  } catch (const EngineError& error) {
    env.out.flush();
    env.err << "azl: " << inv.file << ": " << error.text() << " (error " << error.number()
            << ")\n";
    return kExitFailure;
  } catch (const std::exception& error) {
    env.out.flush();
    env.err << "azl: " << inv.file << ": " << error.what() << '\n';
    return kExitFailure;
  }
  return FlushOutput(env, status);
}

}  // namespace azl::cli
