#include "dbengine/row.h"

#include "dbengine/coding.h"

namespace azl::jet {

std::size_t FixedSize(const ColumnDef& column) {
  switch (column.type) {
    case 0x01: return 0;   // boolean: the null-mask bit is the value
    case 0x02: return 1;   // byte
    case 0x03: return 2;   // integer
    case 0x04: return 4;   // long
    case 0x05: return 8;   // currency
    case 0x06: return 4;   // single
    case 0x07: return 8;   // double
    case 0x08: return 8;   // date/time
    case 0x0F: return 16;  // GUID
    case 0x10: return 17;  // decimal
    case 0x12: return 4;   // complex
    case 0x13: return 8;   // big integer
    default: return column.length;
  }
}

Status RowView::Fail(std::int64_t offset, const char* what) const {
  return Corrupt(page_, row_offset_ < 0 ? offset : row_offset_ + offset, what);
}

Result<RowView> RowView::Parse(Bytes row, const FormatLayout& layout, bool has_variable,
                               std::int64_t page, std::int64_t row_offset) {
  RowView v(row, layout, page, row_offset);
  const std::size_t count_size = layout.row_count_size;
  if (row.size() < count_size) return v.Fail(0, "row (too short)");
  v.column_count_ = count_size == 1 ? row[0] : Load16(row.data());
  const std::size_t mask_bytes = (v.column_count_ + 7) / 8;
  if (row.size() < count_size + mask_bytes) return v.Fail(0, "row null mask");
  v.null_mask_ = row.subspan(row.size() - mask_bytes);
  v.var_table_lowest_ = row.size() - mask_bytes;
  if (has_variable) AZL_RETURN_IF_ERROR(v.ParseVariable());
  return v;
}

Status RowView::ParseVariable() {
  const std::size_t w = layout_->row_offset_size;
  const std::size_t mask_bytes = null_mask_.size();
  const std::size_t head = layout_->row_count_size;
  // The variable count sits just before the null mask.
  if (row_.size() < head + mask_bytes + w) return Fail(0, "row variable count");
  std::size_t at = row_.size() - mask_bytes - w;  // position of V
  const std::size_t v = w == 1 ? row_[at] : Load16(&row_[at]);

  std::size_t jumps = 0;
  std::size_t real_jumps = 0;
  if (layout_->row_jump_table) {
    jumps = (row_.size() - 1) / 256;
    real_jumps = jumps;
  }
  // Entries 0..V (V = end of data), stored from `first` downward.
  if (at < head + jumps + (v + 1) * w) return Fail(static_cast<std::int64_t>(at),
                                                   "row variable offset table");
  const std::size_t first = at - jumps - w;  // position of entry 0
  if (jumps > 0 && (first - v) / 256 < jumps) real_jumps = jumps - 1;

  var_offsets_.resize(v + 1);
  for (std::size_t k = 0; k <= v; ++k) {
    const std::size_t pos = first - k * w;
    std::size_t off = w == 1 ? row_[pos] : Load16(&row_[pos]);
    for (std::size_t m = 0; m < real_jumps; ++m) {
      if (row_[at - 1 - m] <= k) off += 256;
    }
    var_offsets_[k] = off;
  }
  var_table_lowest_ = first - v * w;
  for (std::size_t k = 0; k <= v; ++k) {
    if (var_offsets_[k] < head || var_offsets_[k] > var_table_lowest_ ||
        (k > 0 && var_offsets_[k] < var_offsets_[k - 1])) {
      return Fail(static_cast<std::int64_t>(first - k * w), "row variable offset");
    }
  }
  return Status::Ok();
}

bool RowView::Present(const ColumnDef& column) const {
  if (column.number >= column_count_) return false;
  const std::size_t byte = column.number / 8;
  return byte < null_mask_.size() && (null_mask_[byte] & (1u << (column.number % 8))) != 0;
}

Result<std::optional<ByteRange>> RowView::Value(const ColumnDef& column) const {
  if (!Present(column)) return std::optional<ByteRange>();
  if (column.fixed()) {
    const std::size_t start = layout_->row_count_size + column.fixed_offset;
    const std::size_t size = FixedSize(column);
    if (start + size > var_table_lowest_) {
      return Fail(static_cast<std::int64_t>(start), "fixed column value (outside the row)");
    }
    return std::optional<ByteRange>(ByteRange{start, size});
  }
  if (static_cast<std::size_t>(column.var_index) + 1 >= var_offsets_.size()) return std::optional<ByteRange>();
  const std::size_t start = var_offsets_[column.var_index];
  const std::size_t end = var_offsets_[column.var_index + 1];
  return std::optional<ByteRange>(ByteRange{start, end - start});
}

}  // namespace azl::jet
