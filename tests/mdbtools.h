// mdbtools as an independent reader in tests: what another implementation
// sees in a file we wrote.
#ifndef AZLEDIT_TESTS_MDBTOOLS_H_
#define AZLEDIT_TESTS_MDBTOOLS_H_

#include <optional>
#include <string>
#include <vector>

namespace azl::testing {

struct CommandResult {
  int exit_code = -1;
  std::string out;  // standard output
};

// Runs argv[0] with the arguments (no shell), in a UTF-8 locale. Runs
// nothing on Windows (exit_code stays -1).
CommandResult RunCommand(const std::vector<std::string>& argv);

// Whether the mdbtools programs are installed.
bool HaveMdbTools();

// The user tables mdbtools lists, one per line of `mdb-tables -1`.
std::vector<std::string> MdbUserTables(const std::string& file);

// `mdb-export FILE TABLE` as text; nullopt if it fails.
std::optional<std::string> MdbExport(const std::string& file, const std::string& table);

// The column's AllowZeroLength line in `mdb-prop FILE TABLE` ("yes" or
// "no"), or nullopt when mdbtools shows none.
std::optional<std::string> MdbPropAllowZeroLength(const std::string& file, const std::string& table,
                                                  const std::string& column);

}  // namespace azl::testing

#endif  // AZLEDIT_TESTS_MDBTOOLS_H_
