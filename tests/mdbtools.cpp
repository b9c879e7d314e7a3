#include "tests/mdbtools.h"

#include <sstream>

namespace azl::testing {

bool HaveMdbTools() { return RunCommand({"mdb-ver", "--version"}).exit_code == 0; }

std::vector<std::string> MdbUserTables(const std::string& file) {
  std::vector<std::string> out;
  std::istringstream in(RunCommand({"mdb-tables", "-1", file}).out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

std::optional<std::string> MdbExport(const std::string& file, const std::string& table) {
  CommandResult r = RunCommand({"mdb-export", file, table});
  if (r.exit_code != 0) return std::nullopt;
  return r.out;
}

std::optional<std::string> MdbPropAllowZeroLength(const std::string& file, const std::string& table,
                                                  const std::string& column) {
  std::istringstream in(RunCommand({"mdb-prop", file, table}).out);
  bool in_block = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("name: ", 0) == 0) {
      in_block = line.substr(6) == column;
      continue;
    }
    const std::string key = "\tAllowZeroLength: ";
    if (in_block && line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return std::nullopt;
}

}  // namespace azl::testing
