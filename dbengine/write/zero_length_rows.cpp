#include "dbengine/write/zero_length_rows.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "dbengine/format/column_type.h"
#include "dbengine/format/long_value.h"
#include "dbengine/format/row.h"
#include "dbengine/format/row_walk.h"

namespace azl::jet {
namespace {

std::string RowName(const RowLocation& at) {
  return "row " + std::to_string(at.slot_row.value()) + " of page " + std::to_string(at.slot_page.value());
}

bool Changed(const ZeroLengthRow& row, const ColumnDef& column) {
  return std::any_of(row.columns.begin(), row.columns.end(),
                     [&](const ColumnDef* c) { return c->number == column.number; });
}

// The long-value rows a memo's header names, which nothing refers to once
// the header is gone. An inline value has none.
Status FreeLongValueRows(WritePlan& plan, PageSource& base, const RowData& row,
                         const ColumnDef& column, const FormatLayout& layout) {
  auto view = RowView::Parse(row.bytes(), layout, true, row.location.page.value(),
                             row.location.offset);
  if (!view.ok()) return view.status();
  auto range = view->Value(column);
  if (!range.ok()) return range.status();
  if (!*range || (*range)->length < kLongValueHeaderSize) {
    return Corrupt(row.location.page.value(), row.location.offset, "memo value header");
  }
  const Bytes data = row.bytes().subspan((*range)->offset, (*range)->length);
  if (LongValueHeader::Decode(data).kind == kLongValueInline) return Status::Ok();
  auto value = ReadLongValue(base, data, row.location.page, row.location.row,
                             row.location.offset + (*range)->offset);
  if (!value.ok()) return value.status();
  for (const LongValuePiece& p : value->pieces) plan.FreeAfterCommit(RowPointer{p.page, p.row});
  return Status::Ok();
}

}  // namespace

Result<ZeroLengthScan> FindZeroLengthRows(PageSource& pages, const TableDefinition& table,
                                          const TextCodec& codec,
                                          std::span<const ColumnDef* const> columns) {
  ZeroLengthScan out;
  const bool has_variable = table.has_variable_columns();
  // In column-number order, so the targets grow by appending (the walk
  // meets the rows in slot order).
  std::vector<const ColumnDef*> sorted(columns.begin(), columns.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const ColumnDef* a, const ColumnDef* b) { return a->number < b->number; });
  Status walked = ForEachRow(pages, table, [&](const RowData& row) -> Status {
    auto view = RowView::Parse(row.bytes(), pages.layout(), has_variable,
                               row.location.page.value(), row.location.offset);
    if (!view.ok()) return view.status();
    const std::uint32_t slot = RowPointer{row.location.slot_page, row.location.slot_row}.Encode();
    ZeroLengthRow found{row.location, {}};
    for (const ColumnDef* column : sorted) {
      auto value = view->Value(*column);
      if (!value.ok()) return value.status();
      if (!*value) {
        out.targets.null.Add(slot, column->number);
        continue;
      }
      auto empty = IsZeroLengthValue(pages, row, *column, **value, codec);
      if (!empty.ok()) return empty.status();
      if (!*empty) continue;
      found.columns.push_back(column);
      out.targets.empty.Add(slot, column->number);
    }
    if (!found.columns.empty()) out.rows.push_back(std::move(found));
    return Status::Ok();
  });
  if (!walked.ok()) return walked;
  return out;
}

namespace {

// Whether two readings of a row agree on every column but the changed
// ones, which must read Null in the second.
Result<bool> ReadsAsMeant(Bytes before, Bytes after, const TableDefinition& table,
                          const FormatLayout& layout, const ZeroLengthRow& row) {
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
    if (Changed(row, c)) {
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

}  // namespace

Status PlanZeroLengthToNull(WritePlan& plan, PageSource& base, const TableDefinition& table,
                            std::span<const ZeroLengthRow> rows) {
  const FormatLayout& layout = base.layout();
  // Every row's bytes before its edit, for the read-back: one buffer for
  // them all (a table may have 100,000 rows to change), each row's end
  // beside it.
  std::vector<std::uint8_t> before;
  std::vector<std::size_t> before_end;
  before_end.reserve(rows.size());
  std::unordered_set<std::uint32_t> tiled;  // pages whose rows were checked to tile them
  for (const ZeroLengthRow& r : rows) {
    auto row = ReadRowBySlot(base, r.location.slot_page, r.location.slot_row, "table row");
    if (!row.ok()) return row.status();
    before.insert(before.end(), row->bytes().begin(), row->bytes().end());
    before_end.push_back(before.size());

    // The row's bytes as the plan has them now (an earlier row on the same
    // page may have moved them).
    auto image = plan.Edit(row->location.page);
    if (!image.ok()) return image.status();
    auto page = DataPage::ParseBorrowed(**image, row->location.page, layout);
    if (!page.ok()) return page.status();
    auto slot = page->Slot(row->location.row.value());
    if (!slot.ok()) return slot.status();
    std::uint8_t* const bytes = (*image)->data() + slot->start;
    auto view = RowView::Parse(Bytes(bytes, slot->length), layout, table.has_variable_columns(),
                               row->location.page.value(), slot->start);
    if (!view.ok()) return view.status();
    const std::size_t mask = slot->length - (view->column_count() + 7) / 8;
    bool memo = false;
    for (const ColumnDef* c : r.columns) {
      if (!view->Present(*c)) {
        return Corrupt(row->location.page.value(), slot->start, "row (changed meanwhile)");
      }
      memo = memo || c->type == kColMemo;
    }
    // Text only: the bits are cleared where they are, the row's size kept.
    if (!memo) {
      for (const ColumnDef* c : r.columns) {
        bytes[mask + c->number / 8] &= static_cast<std::uint8_t>(~(1u << (c->number % 8)));
      }
      continue;
    }
    // With a memo: the row rebuilt without each memo's value, then put back
    // in its slot.
    std::vector<std::uint8_t> rebuilt(bytes, bytes + slot->length);
    for (const ColumnDef* c : r.columns) {
      if (c->type != kColMemo) {
        rebuilt[mask + c->number / 8] &= static_cast<std::uint8_t>(~(1u << (c->number % 8)));
      }
    }
    for (const ColumnDef* c : r.columns) {
      if (c->type != kColMemo) continue;
      AZL_RETURN_IF_ERROR(FreeLongValueRows(plan, base, *row, *c, layout));
      auto next = RebuildRow(rebuilt, layout, *c, std::nullopt, 0);
      if (!next.ok()) return next.status();
      rebuilt = std::move(*next);
    }
    // The page's rows are checked to tile it once, at its first rebuilt
    // row: a page holds a hundred rows, and each replacement keeps them
    // tiled.
    if (tiled.insert(row->location.page.value()).second) {
      AZL_RETURN_IF_ERROR(CheckRowTiling(**image, layout, row->location.page));
    }
    AZL_RETURN_IF_ERROR(ReplaceTiledRow(**image, layout, row->location.page,
                                        row->location.row.value(), rebuilt));
  }

  // Read back through the plan: what was "" is Null, all else as it was.
  PlannedPages planned(base, plan);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ZeroLengthRow& r = rows[i];
    auto row = ReadRowBySlot(planned, r.location.slot_page, r.location.slot_row, "table row");
    if (!row.ok()) return row.status();
    const std::size_t start = i == 0 ? 0 : before_end[i - 1];
    const Bytes was(before.data() + start, before_end[i] - start);
    auto agrees = ReadsAsMeant(was, row->bytes(), table, layout, r);
    if (!agrees.ok()) return agrees.status();
    if (!*agrees) {
      return Status::Error(Code::kInternal, "the planned " + RowName(r.location) +
                                                " does not read back as meant");
    }
  }
  return Status::Ok();
}

}  // namespace azl::jet
