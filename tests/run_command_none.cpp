// The Windows build runs no other programs from its tests: mdbtools is a
// POSIX tool, so HaveMdbTools() is false there and the checks against it
// are left to the native build.
#include "tests/mdbtools.h"

namespace azl::testing {

CommandResult RunCommand(const std::vector<std::string>&) { return CommandResult{}; }

}  // namespace azl::testing
