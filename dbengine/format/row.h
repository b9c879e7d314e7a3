// One table row, split into its columns.
//
// Layout (Jet 3 / Jet 4), addresses increasing:
//   column count C        u8 / u16
//   fixed area            at 1 / 2 + the descriptor's fixed offset
//   variable data
//   end-of-data offset    u8 / u16  (entry V of the offset table)
//   variable offsets      u8 / u16 each, entry V-1 first ... entry 0 last
//   jump table            Jet 3 only, (row length - 1) / 256 bytes
//   variable count V      u8 / u16
//   null mask             ceil(C / 8) bytes, bit set = present
// A table without variable columns has only C, the fixed area and the mask.
//
// Jet 3's offsets are single bytes; for rows of 256 bytes or more, jump
// entry m (m = 0 next to V) holds the first offset-table index whose true
// offset is at least (m + 1) * 256, and an offset gains 256 for every jump
// entry at or below its index. The last jump entry is a filler when the
// end-of-data entry itself lies below the last 256-byte boundary.
//
// Older rows may have fewer columns (C) or variable slots (V) than the
// definition: the missing ones are NULL.
//
// RowView reads a row; EncodeRow writes one, and RebuildRow rewrites one
// with one variable column changed (the catalog row of a table whose
// property blob moves, appears or goes).
#ifndef AZLEDIT_DBENGINE_FORMAT_ROW_H_
#define AZLEDIT_DBENGINE_FORMAT_ROW_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dbengine/base/byte_reader.h"
#include "dbengine/base/coding.h"
#include "dbengine/format/format_layout.h"
#include "dbengine/base/status.h"
#include "dbengine/format/table_def.h"

namespace azl::jet {

// Where a column's bytes are within the row.
struct ByteRange {
  std::size_t offset = 0;
  std::size_t length = 0;
};

class RowView {
 public:
  // Splits a row of a table with (has_variable) or without variable columns.
  // REQUIRES: row outlives the view, which keeps only a span of it.
  // `page` and `row_offset` only name the place in error messages.
  static Result<RowView> Parse(Bytes row, const FormatLayout& layout, bool has_variable,
                               std::int64_t page = -1, std::int64_t row_offset = -1);

  Bytes bytes() const { return row_; }
  std::size_t column_count() const { return column_count_; }
  std::size_t variable_count() const { return var_count_; }

  // Whether the column's null-mask bit is set; for a boolean, its value.
  bool Present(const ColumnDef& column) const;

  // The column's bytes, or nothing when NULL. Booleans have no bytes (use
  // Present). A range outside the row is damage.
  Result<std::optional<ByteRange>> Value(const ColumnDef& column) const;

  // The variable-offset table resolved to full offsets: entry k is where
  // slot k starts, entry V the end of the variable data. Empty for a row
  // parsed without variable columns.
  std::vector<std::size_t> var_offsets() const;
  // Entry k of that table, 0 <= k <= variable_count().
  // REQUIRES: the row was parsed with variable columns.
  std::size_t var_offset(std::size_t k) const { return VarOffset(k); }

 private:
  RowView(Bytes row, const FormatLayout& layout, std::int64_t page, std::int64_t row_offset)
      : row_(row), layout_(&layout), page_(page), row_offset_(row_offset) {}

  Status ParseVariable();
  Status Fail(std::int64_t offset, const char* what) const;

  Bytes row_;
  const FormatLayout* layout_;
  std::int64_t page_;
  std::int64_t row_offset_;
  std::size_t column_count_ = 0;
  Bytes null_mask_;
  std::size_t var_table_lowest_ = 0;  // row offset below which variable data must end
  // The offset table is read where it lies rather than copied out (a row
  // is parsed for a few columns, many thousand times): whether the row has
  // one, V, where entry 0 is stored, where V is, and the jump entries that
  // count. Parse has checked every entry.
  bool has_var_table_ = false;
  std::size_t var_count_ = 0;
  std::size_t var_first_ = 0;
  std::size_t var_at_ = 0;
  std::size_t real_jumps_ = 0;
  // Entry k of the offset table, the jump entries applied (Jet 3).
  std::size_t VarOffset(std::size_t k) const {
    const std::size_t w = layout_->row_offset_size;
    const std::size_t pos = var_first_ - k * w;
    std::size_t off = w == 1 ? row_[pos] : Load16(&row_[pos]);
    for (std::size_t m = 0; m < real_jumps_; ++m) {
      if (row_[var_at_ - 1 - m] <= k) off += 256;
    }
    return off;
  }
};

// Bytes a fixed-area value of this type occupies (text: its length).
std::size_t FixedSize(const ColumnDef& column);

// What a row of a table with variable columns is made of.
struct RowParts {
  Bytes head;                  // column count and fixed area
  std::vector<Bytes> values;   // variable slot k's bytes; empty for NULL
  Bytes null_mask;
};

// Encodes a row. When it comes out shorter than `min_length`, zero padding
// after the variable data fills it up (the end-of-data offset still marks
// the real end), as rows rewritten in place are padded. Jet 3 rows of 256
// bytes or more get their jump table. Fails with kCannotChange where Jet 3's
// one-byte offsets cannot express the row (a trailer of more than 256
// bytes, which no catalog row has).
Result<std::vector<std::uint8_t>> EncodeRow(const FormatLayout& layout, const RowParts& parts,
                                            std::size_t min_length);

// Rebuilds a row with one variable-length column changed: `value` nothing
// makes it NULL. The column count, the fixed area, every other variable
// value and the null mask stay byte for byte; every later value, every
// variable offset and the end-of-data offset move with the change. Fails
// with kCannotChange where the row has no place for the column (past its
// column count or variable count).
Result<std::vector<std::uint8_t>> RebuildRow(Bytes row, const FormatLayout& layout,
                                             const ColumnDef& column,
                                             std::optional<Bytes> value,
                                             std::size_t min_length);

// Appends to `out` the row `row` with the null-mask bits of `nulled`
// cleared and the bytes of `dropped` (variable columns among them) taken
// out: the same bytes as clearing those bits and then RebuildRow with no
// value for each dropped column in turn, built in one pass. Rows of a
// format without jump tables are laid out directly; Jet 3's go through
// EncodeRow. Fails with kCannotChange where the row has no place for a
// column.
// REQUIRES: row was parsed with variable columns; `dropped` is not empty
// and every dropped column is among `nulled`.
Status AppendRowWithNulls(const RowView& row, const FormatLayout& layout,
                          std::span<const ColumnDef* const> nulled,
                          std::span<const ColumnDef* const> dropped,
                          std::vector<std::uint8_t>& out);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_ROW_H_
