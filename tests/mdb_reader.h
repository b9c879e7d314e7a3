// mdb-reader (the npm package, installed under tests/mdb_reader/ by
// scripts/install-deps) as a third independent reader in tests: a table's
// rows with Null and the zero-length string told apart, which mdbtools'
// export cannot do.
#ifndef AZLEDIT_TESTS_MDB_READER_H_
#define AZLEDIT_TESTS_MDB_READER_H_

#include <optional>
#include <string>
#include <vector>

namespace azl::testing {

// Whether node and the installed package are there to run.
bool HaveMdbReader();

// A table as mdb-reader reads it: column names, then rows of cells, each a
// text as printed by tests/mdb_reader/dump_rows.mjs (escaped), or nothing
// for Null.
struct MdbReaderTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
};

// nullopt when mdb-reader cannot read the file or the table.
std::optional<MdbReaderTable> MdbReaderRows(const std::string& file, const std::string& table,
                                            const std::string& password = "");

}  // namespace azl::testing

#endif  // AZLEDIT_TESTS_MDB_READER_H_
