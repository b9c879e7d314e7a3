#include "tests/mdb_reader.h"

#include <filesystem>
#include <sstream>

#include "tests/mdbtools.h"

namespace azl::testing {
namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t') {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

}  // namespace

bool HaveMdbReader() {
  const std::filesystem::path script(AZL_MDB_READER_SCRIPT);
  return std::filesystem::exists(script.parent_path() / "node_modules" / "mdb-reader") &&
         RunCommand({"node", "--version"}).exit_code == 0;
}

std::optional<MdbReaderTable> MdbReaderRows(const std::string& file, const std::string& table,
                                            const std::string& password) {
  std::vector<std::string> argv{"node", AZL_MDB_READER_SCRIPT, file, table};
  if (!password.empty()) argv.push_back(password);
  const CommandResult r = RunCommand(argv);
  if (r.exit_code != 0) return std::nullopt;
  MdbReaderTable out;
  std::istringstream in(r.out);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  out.columns = SplitTabs(line);
  while (std::getline(in, line)) {
    std::vector<std::optional<std::string>> row;
    for (std::string& c : SplitTabs(line)) {
      if (c == "\\N") {
        row.emplace_back();
      } else {
        row.emplace_back(std::move(c));
      }
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

}  // namespace azl::testing
