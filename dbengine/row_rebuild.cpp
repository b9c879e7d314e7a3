#include "dbengine/row_rebuild.h"

#include "dbengine/coding.h"
#include "dbengine/row.h"

namespace azl::jet {
namespace {

void AppendWord(std::vector<std::uint8_t>& out, std::size_t width, std::size_t value) {
  if (width == 1) {
    out.push_back(static_cast<std::uint8_t>(value));
  } else {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
  }
}

}  // namespace

Result<std::vector<std::uint8_t>> RebuildRow(Bytes row, const FormatLayout& layout,
                                             const ColumnDef& column,
                                             std::optional<Bytes> value,
                                             std::size_t min_length) {
  auto view = RowView::Parse(row, layout, /*has_variable=*/true);
  if (!view.ok()) return view.status();
  if (column.fixed() || column.number >= view->column_count() ||
      column.var_index >= view->variable_count()) {
    return Status::Error(Code::kNotSupported, "the row has no place for column " + column.name);
  }
  const std::vector<std::size_t>& offs = view->var_offsets();
  const std::size_t v = view->variable_count();
  const std::size_t w = layout.row_offset_size;
  const std::size_t mask_bytes = (view->column_count() + 7) / 8;

  // Column count and fixed area, then the variable values with one replaced.
  std::vector<std::uint8_t> out(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(offs[0]));
  std::vector<std::size_t> new_offs(v + 1);
  for (std::size_t k = 0; k < v; ++k) {
    new_offs[k] = out.size();
    if (k == column.var_index) {
      if (value) out.insert(out.end(), value->begin(), value->end());
    } else {
      out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(offs[k]),
                 row.begin() + static_cast<std::ptrdiff_t>(offs[k + 1]));
    }
  }
  new_offs[v] = out.size();

  const std::size_t trailer = (v + 1) * w + w + mask_bytes;
  if (out.size() + trailer < min_length) out.resize(min_length - trailer, 0);
  if (layout.row_jump_table && out.size() + trailer >= 256) {
    return Status::Error(Code::kNotSupported, "a Jet 3 catalog row of 256 bytes or more");
  }
  // Entry V (the end of the data) comes first, entry 0 last, then V.
  for (std::size_t k = v + 1; k-- > 0;) AppendWord(out, w, new_offs[k]);
  AppendWord(out, w, v);
  Bytes old_mask = row.subspan(row.size() - mask_bytes);
  const std::size_t mask_at = out.size();
  out.insert(out.end(), old_mask.begin(), old_mask.end());
  const auto bit = static_cast<std::uint8_t>(1u << (column.number % 8));
  if (value) {
    out[mask_at + column.number / 8] |= bit;
  } else {
    out[mask_at + column.number / 8] &= static_cast<std::uint8_t>(~bit);
  }
  return out;
}

}  // namespace azl::jet
