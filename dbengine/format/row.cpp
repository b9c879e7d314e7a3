#include "dbengine/format/row.h"

#include <algorithm>
#include <cstring>

#include "dbengine/base/coding.h"

namespace azl::jet {
namespace {

void AppendWord(std::vector<std::uint8_t>& out, std::size_t width, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  if (width == 2) out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A jump entry for a 256-byte boundary that no offset reaches, as Access
// writes its filler entry.
constexpr std::uint8_t kNoJump = 0xFF;

}  // namespace

std::size_t FixedSize(const ColumnDef& column) {
  const ColumnType* type = FindColumnType(column.type);
  return type == nullptr || type->fixed_size == ColumnType::kSizeFromDescriptor ? column.length
                                                                               : type->fixed_size;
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

  has_var_table_ = true;
  var_count_ = v;
  var_first_ = first;
  var_at_ = at;
  real_jumps_ = real_jumps;
  var_table_lowest_ = first - v * w;
  std::size_t previous = 0;
  for (std::size_t k = 0; k <= v; ++k) {
    const std::size_t off = VarOffset(k);
    if (off < head || off > var_table_lowest_ || (k > 0 && off < previous)) {
      return Fail(static_cast<std::int64_t>(first - k * w), "row variable offset");
    }
    previous = off;
  }
  return Status::Ok();
}

std::vector<std::size_t> RowView::var_offsets() const {
  std::vector<std::size_t> out;
  if (!has_var_table_) return out;
  out.reserve(var_count_ + 1);
  for (std::size_t k = 0; k <= var_count_; ++k) out.push_back(VarOffset(k));
  return out;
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
  if (!has_var_table_ || static_cast<std::size_t>(column.var_index) >= var_count_) {
    return std::optional<ByteRange>();
  }
  const std::size_t start = VarOffset(column.var_index);
  const std::size_t end = VarOffset(column.var_index + 1);
  return std::optional<ByteRange>(ByteRange{start, end - start});
}

Result<std::vector<std::uint8_t>> EncodeRow(const FormatLayout& layout, const RowParts& parts,
                                            std::size_t min_length) {
  const std::size_t w = layout.row_offset_size;
  const std::size_t v = parts.values.size();
  std::size_t data = parts.head.size();
  for (const Bytes& value : parts.values) data += value.size();
  std::vector<std::uint8_t> out;
  // Room for the whole row, Jet 3's jump entries (one per 256 bytes) too,
  // so the appends below do not reallocate.
  const std::size_t most = std::max(data + (v + 2) * w + parts.null_mask.size(), min_length);
  out.reserve(most + most / 255 + 1);
  out.insert(out.end(), parts.head.begin(), parts.head.end());
  std::vector<std::size_t> offsets(v + 1);
  for (std::size_t k = 0; k < v; ++k) {
    offsets[k] = out.size();
    out.insert(out.end(), parts.values[k].begin(), parts.values[k].end());
  }
  offsets[v] = out.size();

  // Offsets with the end of data, V, and the null mask; Jet 3 adds J jump
  // entries, J = (row length - 1) / 256, where the length counts them too.
  const std::size_t trailer = (v + 1) * w + w + parts.null_mask.size();
  std::size_t jumps = 0;
  auto length = [&] { return std::max(out.size() + trailer + jumps, min_length); };
  if (layout.row_jump_table) {
    while ((length() - 1) / 256 > jumps) ++jumps;
  }
  out.resize(length() - trailer - jumps, 0);  // the padding, if any

  // Jump entry m names the first offset-table entry at or past (m + 1) * 256.
  // When the end-of-data entry itself lies below the last boundary, readers
  // take the last entry for a filler.
  const std::size_t eod_position = out.size();
  const std::size_t real_jumps = jumps > 0 && eod_position / 256 < jumps ? jumps - 1 : jumps;
  std::vector<std::uint8_t> jump(jumps, kNoJump);
  for (std::size_t m = 0; m < real_jumps; ++m) {
    for (std::size_t k = 0; k <= v; ++k) {
      if (offsets[k] >= (m + 1) * 256) {
        jump[m] = static_cast<std::uint8_t>(k);
        break;
      }
    }
  }
  for (std::size_t k = v + 1; k-- > 0;) {
    std::size_t stored = offsets[k];
    for (std::size_t m = 0; m < real_jumps; ++m) {
      if (jump[m] <= k) stored -= 256;
    }
    AppendWord(out, w, stored);
  }
  for (std::size_t m = jumps; m-- > 0;) out.push_back(jump[m]);
  AppendWord(out, w, v);
  out.insert(out.end(), parts.null_mask.begin(), parts.null_mask.end());

  // One-byte offsets and jump entries name at most 255 entries each; a row
  // they cannot describe is refused rather than written wrong.
  auto back = RowView::Parse(out, layout, /*has_variable=*/true);
  if (!back.ok() || back->var_offsets() != offsets) {
    return Status::Error(Code::kCannotChange, "a row whose offsets its format cannot hold");
  }
  return out;
}

Result<std::vector<std::uint8_t>> RebuildRow(Bytes row, const FormatLayout& layout,
                                             const ColumnDef& column,
                                             std::optional<Bytes> value,
                                             std::size_t min_length) {
  auto view = RowView::Parse(row, layout, /*has_variable=*/true);
  if (!view.ok()) return view.status();
  if (column.fixed() || column.number >= view->column_count() ||
      column.var_index >= view->variable_count()) {
    return Status::Error(Code::kCannotChange, "the row has no place for column " + column.name);
  }
  const std::vector<std::size_t> offs = view->var_offsets();
  const std::size_t mask_bytes = (view->column_count() + 7) / 8;
  RowParts parts;
  parts.head = row.first(offs[0]);
  parts.values.reserve(view->variable_count());
  for (std::size_t k = 0; k < view->variable_count(); ++k) {
    parts.values.push_back(k == column.var_index ? value.value_or(Bytes())
                                                 : row.subspan(offs[k], offs[k + 1] - offs[k]));
  }
  std::vector<std::uint8_t> mask(row.end() - static_cast<std::ptrdiff_t>(mask_bytes), row.end());
  const auto bit = static_cast<std::uint8_t>(1u << (column.number % 8));
  if (value) {
    mask[column.number / 8] |= bit;
  } else {
    mask[column.number / 8] &= static_cast<std::uint8_t>(~bit);
  }
  parts.null_mask = mask;
  return EncodeRow(layout, parts, min_length);
}

Status AppendRowWithNulls(const RowView& row, const FormatLayout& layout,
                          std::span<const ColumnDef* const> nulled,
                          std::span<const ColumnDef* const> dropped_columns,
                          std::vector<std::uint8_t>& out) {
  const Bytes bytes = row.bytes();
  const std::size_t v = row.variable_count();
  // The variable slots whose bytes go: at most 256 columns have a bit.
  std::uint64_t dropped[4] = {0, 0, 0, 0};
  for (const ColumnDef* c : nulled) {
    if (c->number >= row.column_count()) {
      return Status::Error(Code::kCannotChange, "the row has no place for column " + c->name);
    }
  }
  for (const ColumnDef* c : dropped_columns) {
    if (c->fixed() || static_cast<std::size_t>(c->var_index) >= v || c->var_index >= 256) {
      return Status::Error(Code::kCannotChange, "the row has no place for column " + c->name);
    }
    dropped[c->var_index / 64] |= std::uint64_t{1} << (c->var_index % 64);
  }
  const auto is_dropped = [&](std::size_t k) {
    return k < 256 && (dropped[k / 64] >> (k % 64) & 1) != 0;
  };
  const std::size_t mask_bytes = (row.column_count() + 7) / 8;
  const Bytes old_mask = bytes.last(mask_bytes);

  if (layout.row_jump_table) {
    RowParts parts;
    parts.head = bytes.first(row.var_offset(0));
    parts.values.reserve(v);
    for (std::size_t k = 0; k < v; ++k) {
      const std::size_t start = row.var_offset(k);
      parts.values.push_back(is_dropped(k) ? Bytes()
                                           : bytes.subspan(start, row.var_offset(k + 1) - start));
    }
    std::vector<std::uint8_t> mask(old_mask.begin(), old_mask.end());
    for (const ColumnDef* c : nulled) {
      mask[c->number / 8] &= static_cast<std::uint8_t>(~(1u << (c->number % 8)));
    }
    parts.null_mask = mask;
    auto encoded = EncodeRow(layout, parts, 0);
    if (!encoded.ok()) return encoded.status();
    out.insert(out.end(), encoded->begin(), encoded->end());
    return Status::Ok();
  }

  // Head, the values kept, then the offsets (entry V, the end of data,
  // first), V and the mask: EncodeRow's layout with no padding, written
  // straight into its room.
  const std::size_t w = layout.row_offset_size;
  std::size_t removed = 0;
  for (std::size_t k = 0; k < v; ++k) {
    if (is_dropped(k)) removed += row.var_offset(k + 1) - row.var_offset(k);
  }
  const std::size_t data_end = row.var_offset(v);
  const std::size_t at = out.size();
  out.resize(at + data_end - removed + (v + 2) * w + mask_bytes);
  std::uint8_t* o = out.data() + at;
  const auto put_word = [&](std::size_t value) {
    *o++ = static_cast<std::uint8_t>(value);
    if (w == 2) *o++ = static_cast<std::uint8_t>(value >> 8);
  };
  std::size_t kept_to = 0;  // old offset up to which bytes are copied
  for (std::size_t k = 0; k <= v; ++k) {
    if (k < v && !is_dropped(k)) continue;
    const std::size_t start = row.var_offset(k);
    std::memcpy(o, bytes.data() + kept_to, start - kept_to);
    o += start - kept_to;
    kept_to = k < v ? row.var_offset(k + 1) : start;
  }
  // Slot k's new offset: its old one less the bytes dropped before it.
  // Walked from V down, as the table is stored.
  std::size_t dropped_below = removed;
  for (std::size_t k = v + 1; k-- > 0;) {
    if (k < v && is_dropped(k)) dropped_below -= row.var_offset(k + 1) - row.var_offset(k);
    put_word(row.var_offset(k) - dropped_below);
  }
  put_word(v);
  std::memcpy(o, old_mask.data(), mask_bytes);
  for (const ColumnDef* c : nulled) {
    o[c->number / 8] &= static_cast<std::uint8_t>(~(1u << (c->number % 8)));
  }
  return Status::Ok();
}

}  // namespace azl::jet
