#include "dbengine/write/nulled_row_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "dbengine/base/coding.h"
#include "dbengine/format/row.h"

namespace azl::jet {
namespace {

bool Changed(std::span<const ColumnDef* const> changed, const ColumnDef& column) {
  return std::any_of(changed.begin(), changed.end(),
                     [&](const ColumnDef* c) { return c->number == column.number; });
}

// Whether two readings of a row agree on every column but the changed
// ones, which must read Null in the second.
Result<bool> ReadsAsMeant(Bytes before, Bytes after, const TableDefinition& table,
                          const FormatLayout& layout, std::span<const ColumnDef* const> changed) {
  const bool has_variable = table.has_variable_columns();
  auto old_view = RowView::Parse(before, layout, has_variable);
  if (!old_view.ok()) return old_view.status();
  auto new_view = RowView::Parse(after, layout, has_variable);
  if (!new_view.ok()) return new_view.status();
  for (const ColumnDef& c : table.columns) {
    auto old_value = old_view->Value(c);
    auto new_value = new_view->Value(c);
    if (!old_value.ok()) return old_value.status();
    if (!new_value.ok()) return new_value.status();
    if (Changed(changed, c)) {
      if (*new_value || new_view->Present(c)) return false;
      continue;
    }
    if (old_view->Present(c) != new_view->Present(c) || old_value->has_value() != new_value->has_value()) {
      return false;
    }
    if (!*old_value) continue;
    const Bytes a = before.subspan((*old_value)->offset, (*old_value)->length);
    const Bytes b = after.subspan((*new_value)->offset, (*new_value)->length);
    if (!std::equal(a.begin(), a.end(), b.begin(), b.end())) return false;
  }
  return true;
}

// Whether a mask of `columns` columns reads as before but for exactly the
// changed columns' bits, set before and clear now.
bool OnlyChangedBitsCleared(Bytes before_mask, Bytes after_mask, std::size_t columns,
                            std::span<const ColumnDef* const> changed) {
  std::uint8_t expected[32];  // 256 columns at most
  if (before_mask.size() > sizeof expected || after_mask.size() != before_mask.size()) {
    return false;
  }
  std::copy(before_mask.begin(), before_mask.end(), expected);
  for (const ColumnDef* c : changed) {
    const auto bit = static_cast<std::uint8_t>(1u << (c->number % 8));
    if (c->number >= columns || (expected[c->number / 8] & bit) == 0) return false;
    expected[c->number / 8] &= static_cast<std::uint8_t>(~bit);
  }
  return std::equal(after_mask.begin(), after_mask.end(), expected);
}

// Shortcuts to ReadsAsMeant's answer, each for the rows one kind of edit
// makes; false says only that the shortcut does not apply. A column reads
// from its bit, and from the fixed area or its variable slot: where those
// bytes are as before, it reads as before, and where its bit is clear, it
// reads Null.
//
// Where a fixed value must end for the row to read at all: the start of
// the variable-offset table, found as RowView::Parse finds it but without
// reading the table; without variable columns, the null mask. Nothing
// where the row is too short for its own counts.
std::optional<std::size_t> FixedAreaBound(Bytes row, const FormatLayout& layout,
                                          bool has_variable, std::size_t mask_bytes) {
  if (!has_variable) return row.size() - mask_bytes;
  const std::size_t w = layout.row_offset_size;
  if (row.size() < layout.row_count_size + mask_bytes + w) return std::nullopt;
  const std::size_t at = row.size() - mask_bytes - w;  // where V is
  const std::size_t v = w == 1 ? row[at] : Load16(&row[at]);
  const std::size_t jumps = layout.row_jump_table ? (row.size() - 1) / 256 : 0;
  if (at < layout.row_count_size + jumps + (v + 1) * w) return std::nullopt;
  return at - jumps - w - v * w;
}

// A row whose only change is its bits: every byte as before but the null
// mask, the mask as before but for the changed columns' bits, and every
// fixed value present lying where a reading takes it (a definition that
// puts one past the row is damage the full comparison reports).
bool OnlyBitsCleared(Bytes before, Bytes after, const TableDefinition& table,
                     const FormatLayout& layout, std::span<const ColumnDef* const> changed) {
  const std::size_t count_size = layout.row_count_size;
  if (before.size() != after.size() || before.size() < count_size) return false;
  const std::size_t columns = count_size == 1 ? before[0] : Load16(before.data());
  const std::size_t mask_bytes = (columns + 7) / 8;
  if (before.size() < count_size + mask_bytes) return false;
  const std::size_t mask_at = before.size() - mask_bytes;
  const auto bound = FixedAreaBound(before, layout, table.has_variable_columns(), mask_bytes);
  if (!bound) return false;
  for (const ColumnDef& c : table.columns) {
    if (!c.fixed() || c.number >= columns) continue;
    const bool present = (before[mask_at + c.number / 8] >> (c.number % 8) & 1) != 0;
    if (present && count_size + c.fixed_offset + FixedSize(c) > *bound) return false;
  }
  return std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(mask_at),
                    after.begin()) &&
         OnlyChangedBitsCleared(before.last(mask_bytes), after.last(mask_bytes), columns, changed);
}

// A row rebuilt without some values: the same column and variable counts,
// the same bytes before the variable data (every fixed column lying
// wholly there), every variable slot's bytes as before but the changed
// columns', and the mask as above.
bool OnlyValuesDropped(Bytes before, Bytes after, const TableDefinition& table,
                       const FormatLayout& layout, std::span<const ColumnDef* const> changed) {
  auto old_view = RowView::Parse(before, layout, /*has_variable=*/true);
  auto new_view = RowView::Parse(after, layout, /*has_variable=*/true);
  if (!old_view.ok() || !new_view.ok() || old_view->column_count() != new_view->column_count() ||
      old_view->variable_count() != new_view->variable_count()) {
    return false;
  }
  const std::size_t head = old_view->var_offset(0);
  if (new_view->var_offset(0) != head ||
      !std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(head),
                  after.begin())) {
    return false;
  }
  for (const ColumnDef& c : table.columns) {
    if (c.fixed() && layout.row_count_size + c.fixed_offset + FixedSize(c) > head) return false;
  }
  std::uint64_t slots[4] = {0, 0, 0, 0};  // variable slots of the changed columns
  for (const ColumnDef* c : changed) {
    if (c->fixed() || c->var_index >= 256) return false;
    slots[c->var_index / 64] |= std::uint64_t{1} << (c->var_index % 64);
  }
  // A slot skipped below must be the changed columns' alone: a column kept
  // that a damaged definition gives the same slot would read differently.
  for (const ColumnDef& c : table.columns) {
    if (c.fixed() || Changed(changed, c) || c.var_index >= 256) continue;
    if ((slots[c.var_index / 64] >> (c.var_index % 64) & 1) != 0) return false;
  }
  for (std::size_t k = 0; k < old_view->variable_count(); ++k) {
    if (k < 256 && (slots[k / 64] >> (k % 64) & 1) != 0) continue;
    const std::size_t a = old_view->var_offset(k);
    const std::size_t a_end = old_view->var_offset(k + 1);
    const std::size_t b = new_view->var_offset(k);
    const std::size_t b_end = new_view->var_offset(k + 1);
    if (!std::equal(before.begin() + static_cast<std::ptrdiff_t>(a),
                    before.begin() + static_cast<std::ptrdiff_t>(a_end),
                    after.begin() + static_cast<std::ptrdiff_t>(b),
                    after.begin() + static_cast<std::ptrdiff_t>(b_end))) {
      return false;
    }
  }
  const std::size_t mask_bytes = (old_view->column_count() + 7) / 8;
  return OnlyChangedBitsCleared(before.last(mask_bytes), after.last(mask_bytes),
                                old_view->column_count(), changed);
}

}  // namespace

Result<bool> ReadsAsNulled(Bytes before, Bytes after, const TableDefinition& table,
                           const FormatLayout& layout, std::span<const ColumnDef* const> changed) {
  if (OnlyBitsCleared(before, after, table, layout, changed)) return true;
  if (table.has_variable_columns() && OnlyValuesDropped(before, after, table, layout, changed)) {
    return true;
  }
  return ReadsAsMeant(before, after, table, layout, changed);
}

}  // namespace azl::jet
