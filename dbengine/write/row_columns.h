// A set of (row, column) pairs: which columns of which rows a change
// touches, looked up once for every entry of every index it rebuilds.
//
// Rows are named by their slot (RowPointer::Encode of the place indexes
// name), columns by their column number. The pairs are kept as one sorted
// array of 48-bit keys, so a table of 100,000 rows costs one allocation;
// beside it, built on the first lookup, where each page's pairs begin
// (one number per page up to the last page named), so a lookup searches
// only its page's pairs: an index of 100,000 entries looks up every one.
#ifndef AZLEDIT_DBENGINE_WRITE_ROW_COLUMNS_H_
#define AZLEDIT_DBENGINE_WRITE_ROW_COLUMNS_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace azl::jet {

class RowColumns {
 public:
  RowColumns() = default;
  // Rows and their columns, for tests and small sets.
  RowColumns(std::initializer_list<std::pair<std::uint32_t, std::vector<std::uint16_t>>> rows);

  // Adds a pair. In ascending order (rows in slot order, a row's columns
  // ascending, as a walk of the table meets them) it is an append; out of
  // order, an insertion.
  void Add(std::uint32_t slot, std::uint16_t column);

  bool Has(std::uint32_t slot, std::uint16_t column) const;
  // The row's pairs, as keys whose low 16 bits are the column numbers: one
  // search for a row looked at for several columns.
  std::span<const std::uint64_t> Row(std::uint32_t slot) const;
  static bool HasColumn(std::span<const std::uint64_t> row, std::uint16_t column) {
    for (std::uint64_t key : row) {
      if ((key & 0xFFFF) == column) return true;
    }
    return false;
  }
  // Whether the row has any pair at all.
  bool HasRow(std::uint32_t slot) const;
  // The rows that have a pair with any of `columns`.
  std::size_t CountRows(const std::vector<std::uint16_t>& columns) const;
  bool empty() const { return keys_.empty(); }

 private:
  static std::uint64_t Key(std::uint32_t slot, std::uint16_t column) {
    return (static_cast<std::uint64_t>(slot) << 16) | column;
  }
  // Where the pairs of the row's page lie in keys_.
  std::span<const std::uint64_t> PageKeys(std::uint32_t slot) const;

  std::vector<std::uint64_t> keys_;  // sorted, each once
  // page_start_[p] is the first pair of page p or a later one; empty until
  // a lookup builds it, and cleared by Add.
  mutable std::vector<std::uint32_t> page_start_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_ROW_COLUMNS_H_
