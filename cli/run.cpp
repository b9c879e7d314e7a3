#include "cli/run.h"

#include <chrono>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/escape.h"

namespace azl::cli {
namespace {

constexpr char kSynopsis[] =
    "Usage: azl tables FILE [--json]\n"
    "       azl fields FILE [TABLE...] [--json] [--count]\n"
    "       azl set FILE --allow|--disallow [--text] [--memo] [--dry-run]\n"
    "               [--empty-to-null] [--ignore-lock-file] [TABLE...]\n"
    "       azl flip FILE TABLE FIELD [--dry-run] [--ignore-lock-file]\n"
    "       azl empty-to-null FILE [TABLE...] [--text] [--memo] [--dry-run]\n"
    "               [--ignore-lock-file]\n"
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
    "           exactly, else ignoring case as Access compares names)\n"
    "  empty-to-null\n"
    "           turn every zero-length string stored in the text and memo\n"
    "           fields of the tables named, or of every table, into Null;\n"
    "           prints TABLE<TAB>FIELD<TAB>COUNT for each field changed, and\n"
    "           warns on stderr of each field passed over and why (Required,\n"
    "           the primary key, an index that cannot take the change).\n"
    "           Running it again finishes a run that was cut short\n"
    "\n"
    "Options:\n"
    "  --json       tables and fields as JSON; fields also tell whether the\n"
    "               value is stored (a field without it reads False)\n"
    "  --count      fields: add NULLS<TAB>EMPTY, how many rows hold a Null and\n"
    "               how many a zero-length string (\"-\" for a calculated field;\n"
    "               with --json, \"nulls\" and \"empty\")\n"
    "  --allow      set: allow zero-length strings (True)\n"
    "  --disallow   set: disallow zero-length strings (False)\n"
    "  --text       set, empty-to-null: change text fields\n"
    "  --memo       set, empty-to-null: change memo fields (empty-to-null\n"
    "               without either: both)\n"
    "  --empty-to-null\n"
    "               set --disallow: also turn the fields' zero-length strings\n"
    "               into Null, as empty-to-null does\n"
    "  --dry-run    set, flip, empty-to-null: print what would change, write\n"
    "               nothing\n"
    "  --ignore-lock-file\n"
    "               set, flip, empty-to-null: write without looking at the lock\n"
    "               file beside the database (NAME.ldb, NAME.laccdb), without\n"
    "               taking its locks and without azledit's own lock on the\n"
    "               database.\n"
    "               RISK: if Access, another program or another azledit has\n"
    "               the database open, the file can be damaged. Only for\n"
    "               places where locks do not work (error 3050).\n"
    "  --           end of options (for a table named like an option)\n"
    "\n"
    "Beside Access: set, flip and empty-to-null open the database as one more\n"
    "user and refuse with error 3045, naming the computers and users in the\n"
    "lock file, while another program has it open; while they write, Access\n"
    "cannot open it. tables and fields read all the same, with a note on\n"
    "stderr that what is listed may change meanwhile.\n"
    "\n"
    "A database password is taken from the environment variable AZL_PASSWORD,\n"
    "or asked for on the terminal; never from the command line.\n"
    "\n"
    "Control characters in names are printed escaped (\\t, \\n, \\x1b, and\n"
    "\\\\ for a backslash in the tab-separated output); --json gives names exactly.\n"
    "\n"
    "Exit status: 0 success, 1 database error, 2 usage error.\n";

// How often a reading command reads again when another program changed the
// file under it (error 3197), and the first pause before it does; each
// pause is twice the one before, two and a half seconds in all at most:
// long enough for a write of ours under way (which a listing waits out, as
// it must not list a write half made) to end.
constexpr int kReadAttempts = 8;
constexpr std::chrono::milliseconds kFirstPause{20};

// A listing cut short by a full disk or a closed pipe must not pass for a
// complete one; and when set or flip changed the file, the user learns how
// much changed even though the lines saying what were lost.
int FlushOutput(const Environment& env, const std::string& file, std::size_t changes,
                int status) {
  if (env.out.flush()) return status;
  env.err << "azl: cannot write the output";
  if (changes > 0) {
    env.err << "; " << changes << (changes == 1 ? " change was" : " changes were")
            << " made to " << EscapedMessage(file);
  }
  env.err << '\n';
  return kExitFailure;
}

int RunCommand(Database& db, const Invocation& inv, std::ostream& out, const Environment& env,
               std::size_t& changes) {
  const CommandContext context{db, inv, out, env.err, changes};
  switch (inv.command) {
    case Command::kTables: return RunTables(context);
    case Command::kFields: return RunFields(context);
    case Command::kSet: return RunSet(context);
    case Command::kFlip: return RunFlip(context);
    case Command::kEmptyToNull: return RunEmptyToNull(context);
    case Command::kHelp:
    case Command::kVersion: break;
  }
  return kExitFailure;  // not reached: those two never open a file
}

// "azl: FILE: TEXT (error N)", after whatever output came before it.
void ReportError(const Environment& env, const std::string& file, const std::string& text,
                 int number) {
  env.out.flush();
  env.err << "azl: " << EscapedMessage(file) << ": " << EscapedMessage(text) << " (error "
          << number << ")\n";
}

// Asks the real source once and gives the same answer to every later open
// of the same run (a reading command may open the file again), wiping it
// at the end.
class AskOnce final : public PasswordSource {
 public:
  explicit AskOnce(PasswordSource& source) : source_(source) {}
  ~AskOnce() override {
    if (answer_) WipeSecret(*answer_);
  }
  std::optional<std::string> Password(const std::string& path) override {
    if (!asked_) {
      answer_ = source_.Password(path);
      asked_ = true;
    }
    return answer_;
  }

 private:
  PasswordSource& source_;
  bool asked_ = false;
  std::optional<std::string> answer_;
};

}  // namespace

const char* UsageText() {
  static const std::string text = std::string(kSynopsis) + kDetails;
  return text.c_str();
}

int Run(std::span<const std::string> args, const Environment& env) {
  ParseResult parsed = ParseArgs(args);
  if (!parsed.invocation) {
    // One piece, so that the usage goes out in one write with its error.
    env.err << "azl: " + EscapedMessage(parsed.error) + '\n' + kSynopsis +
                   "Run 'azl --help' for more.\n";
    return kExitUsage;
  }
  const Invocation& inv = *parsed.invocation;
  if (inv.command == Command::kHelp) {
    env.out << UsageText();
    return FlushOutput(env, inv.file, 0, kExitOk);
  }
  if (inv.command == Command::kVersion) {
    env.out << "azl " AZL_VERSION "\n";
    return FlushOutput(env, inv.file, 0, kExitOk);
  }

  // A command that only reads may meet another program's write under way
  // (error 3197: what it read before the write and after do not fit). It
  // reads again, from the start, a few times; its output is held back
  // until a reading succeeds, so nothing is printed twice.
  const bool read_only = inv.dry_run || inv.command == Command::kTables ||
                         inv.command == Command::kFields;
  if (!read_only) {
    KeepRunningPastClosedPipe();
    DeferInterrupts();
  }
  AskOnce passwords(env.passwords);
  std::size_t changes = 0;
  int status = kExitFailure;
  for (int attempt = 1;; ++attempt) {
    std::ostringstream held;
    // On a failure that stays, what was listed before it is printed, as it
    // would have been without holding back; but never part of a JSON
    // document, which a reader could not parse.
    const auto release = [&] {
      if (read_only) env.out << held.view();
    };
    // A listing that may mix two states of the file is never printed.
    bool unconfirmed = false;
    const auto release_after_failure = [&] {
      if (!inv.json && !unconfirmed) release();
    };
    try {
      std::unique_ptr<Database> db =
          OpenDatabase(env.engine, inv.file, read_only, passwords, inv.ignore_lock_file);
      if (const std::string note = db->SharingNote(); !note.empty() && attempt == 1) {
        env.err << "azl: " << EscapedMessage(inv.file) << ": note: " << EscapedMessage(note)
                << "; what is listed may change meanwhile\n";
      }
      status = RunCommand(*db, inv, read_only ? held : env.out, env, changes);
      if (read_only) {
        // Before anything is printed: what was read is of one state of the
        // file, not partly from before another program's write and partly
        // from after it; else it is read again from the start.
        unconfirmed = true;
        db->ConfirmUnchanged();
        unconfirmed = false;
      }
      db->Close();
      release();
      break;
    } catch (const EngineError& error) {
      if (read_only && error.number() == ErrorNumber::kChangedMeanwhile &&
          attempt < kReadAttempts) {
        std::this_thread::sleep_for(kFirstPause * (1 << (attempt - 1)));
        continue;
      }
      release_after_failure();
      ReportError(env, inv.file, error.text(), error.number());
    } catch (const std::bad_alloc&) {
      release_after_failure();
      ReportError(env, inv.file, "There is not enough memory to go on.",
                  ErrorNumber::kOutOfMemory);
    } catch (const std::exception& error) {
      release_after_failure();
      ReportError(env, inv.file, std::string("Internal error: ") + error.what(),
                  ErrorNumber::kInvalidOperation);
    }
    return FlushOutput(env, inv.file, changes, kExitFailure);
  }
  if (const int signal_number = DeferredInterrupt(); signal_number != 0 && !read_only) {
    // The write under way finished or never started; what it changed was
    // printed, made durable and the lock file released on closing.
    env.out.flush();
    env.err << "azl: " << EscapedMessage(inv.file) << ": stopped by signal " << signal_number
            << "; " << changes << (changes == 1 ? " change was" : " changes were")
            << " made\n";
    status = 128 + signal_number;
  }
  return FlushOutput(env, inv.file, changes, status);
}

}  // namespace azl::cli
