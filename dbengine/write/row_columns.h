// A set of (row, column) pairs: which columns of which rows a change
// touches, looked up once for every entry of every index it rebuilds.
//
// Rows are named by their slot (RowPointer::Encode of the place indexes
// name: the page shifted left by 8, then the row), columns by their column
// number. The pairs are kept as one sorted array of 48-bit keys, so a table
// of 100,000 rows costs one allocation. Beside it, built on the first
// lookup, an index of rows that answers a slot without a search, as an
// index of 100,000 entries looks up every one: for each page up to the last
// named, which of its 256 rows have pairs (a bit each), and for each row
// that has, where its pairs begin; a row's place among them is the count of
// the bits before its own.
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
  // Inline: an index of 100,000 entries asks it twice for each.
  std::span<const std::uint64_t> Row(std::uint32_t slot) const {
    if (keys_.empty()) return {};  // often so: no row of the table is Null yet
    if (row_start_.empty()) IndexRows();
    const std::uint32_t page = slot >> 8;
    if (page >= page_rows_.size() || page_rows_[page] == 0) return {};
    const PageRows& p = pages_[page_rows_[page] - 1];
    const unsigned row = slot & 0xFF;
    const std::uint64_t word = p.present[row / 64];
    const std::uint64_t bit = std::uint64_t{1} << (row % 64);
    if ((word & bit) == 0) return {};
    const std::uint32_t n = p.first[row / 64] + BitsSet(word & (bit - 1));
    return {keys_.data() + row_start_[n], keys_.data() + row_start_[n + 1]};
  }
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
  // The pairs held: no fewer than the rows.
  std::size_t size() const { return keys_.size(); }

 private:
  static std::uint64_t Key(std::uint32_t slot, std::uint16_t column) {
    return (static_cast<std::uint64_t>(slot) << 16) | column;
  }
  // The rows of one page that have pairs.
  struct PageRows {
    std::uint64_t present[4] = {0, 0, 0, 0};  // bit r % 64 of word r / 64: row r
    std::uint32_t first[4] = {0, 0, 0, 0};    // the rank in row_start_ of each word's first
  };
  // Builds the index of rows, which Add clears. REQUIRES: !keys_.empty().
  void IndexRows() const;
  // The bits set, by halves, quarters and bytes added up: std::popcount is
  // a library call where the target does not promise the instruction.
  static std::uint32_t BitsSet(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<std::uint32_t>((x * 0x0101010101010101ull) >> 56);
  }

  std::vector<std::uint64_t> keys_;  // sorted, each once
  // The index of rows: empty until a lookup builds it, and cleared by Add.
  // page_rows_[p] is 1 + the place of page p's PageRows in pages_, or 0
  // where the page has none; row_start_[n] is where the n-th row with pairs
  // begins in keys_, with keys_.size() last.
  mutable std::vector<std::uint32_t> page_rows_;
  mutable std::vector<PageRows> pages_;
  mutable std::vector<std::uint32_t> row_start_;
};

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_WRITE_ROW_COLUMNS_H_
