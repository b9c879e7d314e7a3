// azl as a function: parses the arguments, opens the file through the given
// engine, runs one command and returns the exit status. main() only wires
// it to the real engine, the standard streams and the password source, so
// everything here runs in-process under the tests.
//
// Exit status: 0 success; 1 a database error (reported on err as
// "azl: FILE: TEXT (error N)") or another failure reported on err; 2 a
// usage error (a short hint on err).
#ifndef AZLEDIT_CLI_RUN_H_
#define AZLEDIT_CLI_RUN_H_

#include <ostream>
#include <span>
#include <string>

#include "cli/open_database.h"
#include "dbengine/engine.h"

namespace azl::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Environment {
  DBEngine& engine;
  PasswordSource& passwords;
  std::ostream& out;
  std::ostream& err;
};

// args excludes the program name.
int Run(std::span<const std::string> args, const Environment& env);

// The full help text that --help prints.
const char* UsageText();

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_RUN_H_
