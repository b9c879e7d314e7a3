// What the tests of zero-length strings turned into Null hold a changed
// file to: the independent readers' view of it against the original's.
// Test-only.
#ifndef AZLEDIT_DBENGINE_TESTING_NULLING_TEST_UTIL_H_
#define AZLEDIT_DBENGINE_TESTING_NULLING_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dbengine/format/column_type.h"
#include "dbengine/format/index_check.h"
#include "dbengine/format/row_walk.h"
#include "dbengine/testing/open_tables.h"
#include "tests/mdb_reader.h"
#include "tests/mdbtools.h"
#include "tests/test_support.h"

namespace azl::jet::testing {

// A column of a hand-built table definition, named "C" and its number:
// fixed (four bytes, as a Long) or at slot `var_index` of the variable ones.
inline ColumnDef HandBuiltColumn(std::uint8_t type, std::uint16_t number,
                                 std::uint16_t var_index, bool fixed) {
  ColumnDef c;
  c.type = type;
  c.number = number;
  c.var_index = var_index;
  c.flags = fixed ? kColFlagFixed : 0;
  c.length = fixed ? 4 : 0;
  c.name = "C" + std::to_string(number);
  return c;
}

// The text and memo columns of a table named, in the table's order.
inline std::vector<const ColumnDef*> TextColumns(const TableDefinition& table,
                                                 const std::set<std::string>& names = {}) {
  std::vector<const ColumnDef*> out;
  for (const ColumnDef& c : table.columns) {
    if ((c.type == kColText || c.type == kColMemo) && !c.calculated() &&
        (names.empty() || names.count(c.name) != 0)) {
      out.push_back(&c);
    }
  }
  return out;
}

// Every index of every table of the file agrees with its rows.
inline void ExpectEveryIndexSound(OpenTables& db) {
  auto defs = db.AllDefinitions();
  ASSERT_TRUE(defs.ok()) << defs.status().message();
  for (const TableDefinition& def : *defs) {
    auto checks = CheckIndexes(db.pages(), def, db.codec());
    ASSERT_TRUE(checks.ok()) << checks.status().message();
    for (const IndexCheck& c : *checks) {
      EXPECT_TRUE(c.ok()) << c.name << ": " << c.problems.front();
      EXPECT_EQ(c.entries, c.rows) << c.name;
    }
  }
}

// mdbtools prints Null and "" alike, so its export of every user table
// must not change at all.
inline void ExpectMdbExportUnchanged(const std::string& before, const std::string& after) {
  if (!azl::testing::HaveMdbTools()) return;
  const std::vector<std::string> tables = azl::testing::MdbUserTables(before);
  EXPECT_EQ(azl::testing::MdbUserTables(after), tables);
  for (const std::string& t : tables) {
    SCOPED_TRACE("mdb-export " + t);
    EXPECT_EQ(azl::testing::MdbExport(after, t), azl::testing::MdbExport(before, t));
  }
}

// mdb-reader tells Null from "": the changed table's rows must be the
// original's with every "" of `columns` made Null, and nothing else.
inline void ExpectMdbReaderSeesNulls(const std::string& before, const std::string& after,
                                     const std::string& table,
                                     const std::set<std::string>& columns) {
  if (!azl::testing::HaveMdbReader()) return;
  SCOPED_TRACE("mdb-reader " + table);
  auto old_rows = azl::testing::MdbReaderRows(before, table);
  auto new_rows = azl::testing::MdbReaderRows(after, table);
  ASSERT_TRUE(old_rows && new_rows);
  ASSERT_EQ(new_rows->columns, old_rows->columns);
  for (std::size_t k = 0; k < old_rows->columns.size(); ++k) {
    if (columns.count(old_rows->columns[k]) == 0) continue;
    for (auto& row : old_rows->rows) {
      if (row[k] && row[k]->empty()) row[k].reset();
    }
  }
  EXPECT_EQ(new_rows->rows, old_rows->rows);
}

}  // namespace azl::jet::testing

#endif  // AZLEDIT_DBENGINE_TESTING_NULLING_TEST_UTIL_H_
