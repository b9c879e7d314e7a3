#include "dbengine/write/zero_length_rows.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "dbengine/base/coding.h"
#include "dbengine/format/column_type.h"
#include "dbengine/format/long_value.h"
#include "dbengine/format/row.h"
#include "dbengine/format/row_walk.h"
#include "dbengine/write/nulled_row_check.h"

namespace azl::jet {
namespace {

std::string RowName(const RowLocation& at) {
  return "row " + std::to_string(at.slot_row.value()) + " of page " + std::to_string(at.slot_page.value());
}

// The long-value rows a memo's header names, which nothing refers to once
// the header is gone. An inline value has none. `view` is the row as it
// lies at `row_offset` of row `row` of `page`.
Status FreeLongValueRows(WritePlan& plan, PageSource& base, const RowView& view, PageNo page,
                         RowNo row, std::size_t row_offset, const ColumnDef& column) {
  auto range = view.Value(column);
  if (!range.ok()) return range.status();
  if (!*range || (*range)->length < kLongValueHeaderSize) {
    return Corrupt(page.value(), static_cast<std::int64_t>(row_offset), "memo value header");
  }
  const Bytes data = view.bytes().subspan((*range)->offset, (*range)->length);
  if (LongValueHeader::Decode(data).kind == kLongValueInline) return Status::Ok();
  auto value = ReadLongValue(base, data, page, row, row_offset + (*range)->offset);
  if (!value.ok()) return value.status();
  for (const LongValuePiece& p : value->pieces) plan.FreeAfterCommit(RowPointer{p.page, p.row});
  return Status::Ok();
}

}  // namespace

Result<ZeroLengthScan> FindZeroLengthRows(PageSource& pages, const TableDefinition& table,
                                          const TextCodec& codec,
                                          std::span<const ColumnDef* const> columns,
                                          const ZeroLengthPageVisitor& each_page) {
  ZeroLengthScan out;
  const bool has_variable = table.has_variable_columns();
  // In column-number order, so the targets grow by appending (the walk
  // meets the rows in slot order).
  std::vector<const ColumnDef*> sorted(columns.begin(), columns.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const ColumnDef* a, const ColumnDef* b) { return a->number < b->number; });
  // The rows of the page the walk is on; the walk meets a page's rows one
  // after another. Handed to each_page, they are not kept: a table of
  // 100,000 rows to change holds a page's worth at a time.
  PageNo page;
  const auto page_done = [&]() -> Status {
    if (!each_page || out.rows.empty()) return Status::Ok();
    const Status s = each_page(out.rows);
    out.rows.clear();
    return s;
  };
  Status walked = ForEachRow(pages, table, [&](const RowData& row) -> Status {
    if (row.location.slot_page != page) {
      AZL_RETURN_IF_ERROR(page_done());
      page = row.location.slot_page;
    }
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
  AZL_RETURN_IF_ERROR(page_done());
  return out;
}

namespace {

// A row to change, by where its bytes are.
struct Target {
  PageNo page;
  std::size_t row;
  std::size_t index;  // into the rows given
};

// The rows in order of page and row: each page of a batch is edited, and
// read back, once. Rows behind an overflow pointer are found where they lie.
Result<std::vector<Target>> TargetsByPage(PageSource& base, std::span<const ZeroLengthRow> rows) {
  std::vector<Target> targets;
  targets.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RowLocation& at = rows[i].location;
    if (!at.via_overflow) {
      targets.push_back({at.slot_page, at.slot_row.value(), i});
      continue;
    }
    auto row = ReadRowBySlot(base, at.slot_page, at.slot_row, "table row");
    if (!row.ok()) return row.status();
    targets.push_back({row->location.page, row->location.row.value(), i});
  }
  const auto before = [](const Target& a, const Target& b) {
    return a.page.value() != b.page.value() ? a.page.value() < b.page.value() : a.row < b.row;
  };
  if (!std::is_sorted(targets.begin(), targets.end(), before)) {
    std::stable_sort(targets.begin(), targets.end(), before);
  }
  return targets;
}

// Room reused from page to page: a page's rebuilt rows never outgrow it.
struct PageScratch {
  std::vector<std::uint8_t> rebuilt;  // the rebuilt rows, one after another
  std::vector<std::pair<std::size_t, std::size_t>> rebuilt_rows;  // row, end in `rebuilt`
  std::vector<RowReplacement> replacements;
  std::vector<const ColumnDef*> memos;
};

// Plans one page's rows: text values by their bits where they lie; rows
// with a memo rebuilt without it and put back in one pass over the page.
Status PlanPage(WritePlan& plan, PageSource& base, const TableDefinition& table,
                std::span<const ZeroLengthRow> rows, std::span<const Target> targets,
                PageScratch& scratch) {
  const FormatLayout& layout = base.layout();
  const PageNo number = targets.front().page;
  auto image = plan.Edit(number);
  if (!image.ok()) return image.status();
  PageImage& page_image = **image;
  auto page = DataPage::ParseBorrowed(page_image, number, layout);
  if (!page.ok()) return page.status();
  std::vector<std::uint8_t>& rebuilt = scratch.rebuilt;
  auto& rebuilt_rows = scratch.rebuilt_rows;
  std::vector<const ColumnDef*>& memos = scratch.memos;
  rebuilt.clear();
  rebuilt_rows.clear();
  for (std::size_t t = 0; t < targets.size(); ++t) {
    const ZeroLengthRow& r = rows[targets[t].index];
    const std::size_t row_number = targets[t].row;
    auto slot = page->Slot(row_number);
    if (!slot.ok()) return slot.status();
    std::uint8_t* const bytes = page_image.data() + slot->start;
    auto view = RowView::Parse(Bytes(bytes, slot->length), layout, table.has_variable_columns(),
                               number.value(), slot->start);
    if (!view.ok()) return view.status();
    // A row met twice (two pointers to one row) would be changed twice.
    const bool again = t > 0 && targets[t - 1].row == row_number;
    memos.clear();
    for (const ColumnDef* c : r.columns) {
      if (again || !view->Present(*c)) {
        return Corrupt(number.value(), slot->start, "row (changed meanwhile)");
      }
      if (c->type == kColMemo) memos.push_back(c);
    }
    if (memos.empty()) {
      // Text only: the bits are cleared where they are, the row's size kept.
      const std::size_t mask = slot->length - (view->column_count() + 7) / 8;
      for (const ColumnDef* c : r.columns) {
        bytes[mask + c->number / 8] &= static_cast<std::uint8_t>(~(1u << (c->number % 8)));
      }
      continue;
    }
    for (const ColumnDef* c : memos) {
      AZL_RETURN_IF_ERROR(FreeLongValueRows(plan, base, *view, number, RowNo(static_cast<std::uint8_t>(row_number)),
                                            slot->start, *c));
    }
    AZL_RETURN_IF_ERROR(AppendRowWithNulls(*view, layout, r.columns, memos, rebuilt));
    rebuilt_rows.emplace_back(row_number, rebuilt.size());
  }
  if (rebuilt_rows.empty()) return Status::Ok();
  // The page's rows are checked to tile it once; the replacement keeps
  // them tiled.
  AZL_RETURN_IF_ERROR(CheckRowTiling(page_image, layout, number));
  std::vector<RowReplacement>& replacements = scratch.replacements;
  replacements.clear();
  std::size_t from = 0;
  for (const auto& [row_number, end] : rebuilt_rows) {
    replacements.push_back({row_number, Bytes(rebuilt.data() + from, end - from)});
    from = end;
  }
  return ReplaceTiledRows(page_image, layout, number, replacements);
}

// Whether the row reads back through the plan as meant against its bytes
// before.
Status CheckReadBack(Bytes was, Bytes is, const TableDefinition& table, const FormatLayout& layout,
                     const ZeroLengthRow& r) {
  auto agrees = ReadsAsNulled(was, is, table, layout, r.columns);
  if (!agrees.ok()) return agrees.status();
  if (!*agrees) {
    return Status::Error(Code::kInternal,
                         "the planned " + RowName(r.location) + " does not read back as meant");
  }
  return Status::Ok();
}

// Reads a page's changed rows back through the plan, each against its
// bytes on `old_image`, the page before. Rows behind a pointer are left to
// ReadBackBehindPointer.
Status ReadPageBack(const PageRef& old_image, PageSource& planned, const TableDefinition& table,
                    std::span<const ZeroLengthRow> rows, std::span<const Target> targets) {
  const FormatLayout& layout = planned.layout();
  const PageNo number = targets.front().page;
  auto old_page = DataPage::Parse(old_image, number, layout);
  if (!old_page.ok()) return old_page.status();
  auto new_image = planned.Read(number);
  if (!new_image.ok()) return new_image.status();
  auto new_page = DataPage::Parse(*new_image, number, layout);
  if (!new_page.ok()) return new_page.status();
  for (const Target& t : targets) {
    const ZeroLengthRow& r = rows[t.index];
    if (r.location.via_overflow) continue;
    // A row in its own slot before and after is read from the two pages
    // at hand; one whose slot's flags say otherwise now goes the reader's
    // whole way from its slot.
    auto old_slot = old_page->Slot(t.row);
    if (!old_slot.ok()) return old_slot.status();
    auto new_slot = new_page->Slot(t.row);
    if (new_slot.ok() && !new_slot->deleted() && !new_slot->overflow()) {
      AZL_RETURN_IF_ERROR(CheckReadBack(old_page->RowBytes(*old_slot),
                                        new_page->RowBytes(*new_slot), table, layout, r));
      continue;
    }
    auto after = ReadRowBySlot(planned, r.location.slot_page, r.location.slot_row, "table row");
    if (!after.ok()) return after.status();
    AZL_RETURN_IF_ERROR(
        CheckReadBack(old_page->RowBytes(*old_slot), after->bytes(), table, layout, r));
  }
  return Status::Ok();
}

// Reads a row behind an overflow pointer back through the plan, from its
// slot: once every page is edited, since its slot and its bytes may be on
// two of them.
Status ReadBackBehindPointer(PageSource& base, PageSource& planned, const TableDefinition& table,
                             const ZeroLengthRow& r) {
  auto before = ReadRowBySlot(base, r.location.slot_page, r.location.slot_row, "table row");
  if (!before.ok()) return before.status();
  auto after = ReadRowBySlot(planned, r.location.slot_page, r.location.slot_row, "table row");
  if (!after.ok()) return after.status();
  return CheckReadBack(before->bytes(), after->bytes(), table, base.layout(), r);
}

// Whether every row of the page but the batch's reads through the plan as
// it did in `earlier` (the page before the batch): same flags, same bytes,
// wherever the edit moved them.
Status OtherRowsKept(const PageImage& earlier, PageSource& planned, const FormatLayout& layout,
                     std::span<const Target> batch) {
  const PageNo number = batch.front().page;
  auto was = DataPage::ParseBorrowed(earlier, number, layout);
  if (!was.ok()) return was.status();
  auto now_image = planned.Read(number);
  if (!now_image.ok()) return now_image.status();
  auto now = DataPage::Parse(*now_image, number, layout);
  if (!now.ok()) return now.status();
  for (std::size_t i = 0; i < was->row_count(); ++i) {
    if (std::any_of(batch.begin(), batch.end(), [i](const Target& t) { return t.row == i; })) {
      continue;
    }
    auto a = was->Slot(i);
    auto b = now->Slot(i);
    if (!a.ok()) return a.status();
    if (!b.ok()) return b.status();
    const Bytes x = was->RowBytes(*a);
    const Bytes y = now->RowBytes(*b);
    if ((a->entry & ~kRowOffsetMask) != (b->entry & ~kRowOffsetMask) ||
        !std::equal(x.begin(), x.end(), y.begin(), y.end())) {
      return Status::Error(Code::kInternal, "the planned page " + std::to_string(number.value()) +
                                                " moved a row it was not to change");
    }
  }
  return Status::Ok();
}

// Calls `each` with every run of targets on one page.
template <typename Each>
Status ForEachPage(std::span<const Target> targets, Each each) {
  for (std::size_t i = 0; i < targets.size();) {
    std::size_t j = i + 1;
    while (j < targets.size() && targets[j].page == targets[i].page) ++j;
    AZL_RETURN_IF_ERROR(each(targets.subspan(i, j - i)));
    i = j;
  }
  return Status::Ok();
}

}  // namespace

struct ZeroLengthPlanner::Scratch : PageScratch {};

ZeroLengthPlanner::ZeroLengthPlanner(WritePlan& plan, PageSource& base,
                                     const TableDefinition& table)
    : plan_(plan), base_(base), table_(table), planned_(base, plan),
      scratch_(std::make_unique<Scratch>()) {
  scratch_->rebuilt.reserve(base.layout().page_size);
}

ZeroLengthPlanner::~ZeroLengthPlanner() = default;

Status ZeroLengthPlanner::Plan(std::span<const ZeroLengthRow> rows) {
  auto targets = TargetsByPage(base_, rows);
  if (!targets.ok()) return targets.status();
  // Each page planned and then read back through the plan (what was "" is
  // Null, all else as it was) against its image before, read once.
  AZL_RETURN_IF_ERROR(ForEachPage(*targets, [&](std::span<const Target> page) -> Status {
    const PageNo number = page.front().page;
    auto old_image = base_.Read(number);
    if (!old_image.ok()) return old_image.status();
    // A page an earlier batch edited (it holds the bytes of a row behind a
    // pointer): its rows read back then must come through this edit as
    // they were.
    std::optional<PageImage> earlier;
    if (auto it = plan_.images().find(number.value()); it != plan_.images().end()) {
      earlier = it->second;
    }
    AZL_RETURN_IF_ERROR(PlanPage(plan_, base_, table_, rows, page, *scratch_));
    AZL_RETURN_IF_ERROR(ReadPageBack(*old_image, planned_, table_, rows, page));
    return earlier ? OtherRowsKept(*earlier, planned_, base_.layout(), page) : Status::Ok();
  }));
  for (const ZeroLengthRow& r : rows) {
    if (r.location.via_overflow) behind_pointers_.push_back(r);
  }
  return Status::Ok();
}

Status ZeroLengthPlanner::Finish() {
  for (const ZeroLengthRow& r : behind_pointers_) {
    AZL_RETURN_IF_ERROR(ReadBackBehindPointer(base_, planned_, table_, r));
  }
  return Status::Ok();
}

Status PlanZeroLengthToNull(WritePlan& plan, PageSource& base, const TableDefinition& table,
                            std::span<const ZeroLengthRow> rows) {
  ZeroLengthPlanner planner(plan, base, table);
  AZL_RETURN_IF_ERROR(planner.Plan(rows));
  return planner.Finish();
}

}  // namespace azl::jet
