#include "dbengine/write/zero_length_rows.h"

#include <algorithm>
#include <optional>
#include <string>

#include "dbengine/format/column_type.h"
#include "dbengine/format/long_value.h"
#include "dbengine/format/row.h"
#include "dbengine/format/row_walk.h"

namespace azl::jet {
namespace {

// Every column of a row as read: its bytes, or nothing when Null; a Yes/No
// column as its bit.
struct RowValues {
  std::vector<std::optional<std::vector<std::uint8_t>>> values;
  std::vector<bool> present;
};

Result<RowValues> ValuesOf(const RowData& row, const TableDefinition& table,
                           const FormatLayout& layout) {
  auto view = RowView::Parse(row.bytes(), layout, table.has_variable_columns(),
                             row.location.page.value(), row.location.offset);
  if (!view.ok()) return view.status();
  RowValues out;
  for (const ColumnDef& c : table.columns) {
    out.present.push_back(view->Present(c));
    auto v = view->Value(c);
    if (!v.ok()) return v.status();
    if (*v) {
      const Bytes b = row.bytes().subspan((*v)->offset, (*v)->length);
      out.values.emplace_back(std::vector<std::uint8_t>(b.begin(), b.end()));
    } else {
      out.values.emplace_back();
    }
  }
  return out;
}

std::string RowName(const RowLocation& at) {
  return "row " + std::to_string(at.slot_row) + " of page " + std::to_string(at.slot_page.value());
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
  Status walked = ForEachRow(pages, table, [&](const RowData& row) -> Status {
    auto view = RowView::Parse(row.bytes(), pages.layout(), has_variable,
                               row.location.page.value(), row.location.offset);
    if (!view.ok()) return view.status();
    const std::uint32_t slot = RowPointer{row.location.slot_page, row.location.slot_row}.Encode();
    ZeroLengthRow found{row.location, {}};
    for (const ColumnDef* column : columns) {
      auto value = view->Value(*column);
      if (!value.ok()) return value.status();
      if (!*value) {
        out.targets.null[slot].push_back(column->number);
        continue;
      }
      auto empty = IsZeroLengthValue(pages, row, *column, **value, codec);
      if (!empty.ok()) return empty.status();
      if (!*empty) continue;
      found.columns.push_back(column);
      out.targets.empty[slot].push_back(column->number);
    }
    if (!found.columns.empty()) out.rows.push_back(std::move(found));
    return Status::Ok();
  });
  if (!walked.ok()) return walked;
  return out;
}

Status PlanZeroLengthToNull(WritePlan& plan, PageSource& base, const TableDefinition& table,
                            std::span<const ZeroLengthRow> rows) {
  const FormatLayout& layout = base.layout();
  std::vector<RowValues> before;
  before.reserve(rows.size());
  for (const ZeroLengthRow& r : rows) {
    auto row = ReadRowBySlot(base, r.location.slot_page, r.location.slot_row, "table row");
    if (!row.ok()) return row.status();
    auto values = ValuesOf(*row, table, layout);
    if (!values.ok()) return values.status();
    before.push_back(std::move(*values));

    // The row's bytes as the plan has them now (an earlier row on the same
    // page may have moved them), changed text bits first, then each memo
    // rebuilt without its value.
    auto image = plan.Edit(row->location.page);
    if (!image.ok()) return image.status();
    auto page = DataPage::ParseBorrowed(**image, row->location.page, layout);
    if (!page.ok()) return page.status();
    auto slot = page->Slot(row->location.row);
    if (!slot.ok()) return slot.status();
    const Bytes current = page->RowBytes(*slot);
    std::vector<std::uint8_t> bytes(current.begin(), current.end());
    auto view = RowView::Parse(bytes, layout, table.has_variable_columns(),
                               row->location.page.value(), slot->start);
    if (!view.ok()) return view.status();
    for (const ColumnDef* c : r.columns) {
      if (!view->Present(*c)) return Corrupt(row->location.page.value(), slot->start, "row (changed meanwhile)");
      if (c->type == kColMemo) continue;
      const std::size_t mask_bytes = (view->column_count() + 7) / 8;
      bytes[bytes.size() - mask_bytes + c->number / 8] &=
          static_cast<std::uint8_t>(~(1u << (c->number % 8)));
    }
    for (const ColumnDef* c : r.columns) {
      if (c->type != kColMemo) continue;
      AZL_RETURN_IF_ERROR(FreeLongValueRows(plan, base, *row, *c, layout));
      auto rebuilt = RebuildRow(bytes, layout, *c, std::nullopt, 0);
      if (!rebuilt.ok()) return rebuilt.status();
      bytes = std::move(*rebuilt);
    }
    AZL_RETURN_IF_ERROR(ReplaceRow(**image, layout, row->location.page, row->location.row, bytes));
  }

  // Read back through the plan: what was "" is Null, all else as it was.
  PlannedPages planned(base, plan);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ZeroLengthRow& r = rows[i];
    auto row = ReadRowBySlot(planned, r.location.slot_page, r.location.slot_row, "table row");
    if (!row.ok()) return row.status();
    auto after = ValuesOf(*row, table, layout);
    if (!after.ok()) return after.status();
    for (std::size_t k = 0; k < table.columns.size(); ++k) {
      const ColumnDef& c = table.columns[k];
      const bool agrees = Changed(r, c) ? !after->values[k] && !after->present[k]
                                        : after->values[k] == before[i].values[k] &&
                                              after->present[k] == before[i].present[k];
      if (!agrees) {
        return Status::Error(Code::kInternal, "the planned " + RowName(r.location) +
                                                  " does not read back as meant (column " +
                                                  c.name + ")");
      }
    }
  }
  return Status::Ok();
}

}  // namespace azl::jet
