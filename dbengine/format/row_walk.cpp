#include "dbengine/format/row_walk.h"

#include <cassert>
#include <optional>

#include "dbengine/format/column_type.h"
#include "dbengine/format/long_value.h"
#include "dbengine/format/row.h"
#include "dbengine/format/usage_map.h"

namespace azl::jet {
namespace {

// Enough of a memo's start to decide nearly every value: a value that is
// not compressed is decided by its first byte, a compressed one by its
// first character.
constexpr std::size_t kMemoStartBytes = 64;


// A memo's column data is its 12-byte long-value header (and the value
// itself when inline). Its length alone says "empty"; otherwise a look at
// the first bytes decides, and only a value that is all mode switches so
// far is read whole.
Result<bool> IsZeroLengthMemo(PageSource& pages, const RowData& row, ByteRange range,
                              const TextCodec& codec) {
  const Bytes column = row.bytes().subspan(range.offset, range.length);
  const std::size_t page_offset = row.location.offset + range.offset;
  if (column.size() < kLongValueHeaderSize) {
    return Corrupt(row.location.page.value(), static_cast<std::int64_t>(page_offset),
                   "memo value header");
  }
  const LongValueHeader header = LongValueHeader::Decode(column);
  if (header.length == 0) return true;
  auto start = ReadLongValueStart(pages, column, row.location.page, page_offset, kMemoStartBytes);
  if (!start.ok()) return start.status();
  if (!codec.DecodesToEmpty(*start)) return false;
  if (start->size() == header.length) return true;
  auto whole = ReadLongValue(pages, column, row.location.page, row.location.row, page_offset);
  if (!whole.ok()) return whole.status();
  return codec.DecodesToEmpty(whole->bytes);
}

}  // namespace

Result<bool> IsZeroLengthValue(PageSource& pages, const RowData& row, const ColumnDef& column,
                               const ByteRange& range, const TextCodec& codec) {
  if (column.type == kColMemo) return IsZeroLengthMemo(pages, row, range, codec);
  return codec.DecodesToEmpty(row.bytes().subspan(range.offset, range.length));
}

Status ForEachRow(PageSource& pages, const TableDefinition& table,
                  const std::function<Status(const RowData&)>& visit) {
  // Walked page by page (see UsageMapPages): a map may name millions.
  UsageMapPages owned(pages, table.owned_map);
  while (std::optional<PageNo> next = owned.Next()) {
    const PageNo number = *next;
    auto image = pages.Read(number);
    if (!image.ok()) return image.status();
    // The owned-pages map of a table also names pages that hold no rows of
    // it (as other readers of the format do, only data pages whose owner is
    // this table are taken): a page that is something else is skipped, not
    // damage, so one stale bit cannot hide every count. A page never
    // written (a hole of a sparse file) is damage, as in the catalog's map.
    const PageImage& bytes = **image;
    if (bytes[0] != kPageData || PageOwner(bytes) != table.page.value()) {
      if (pages.IsHole(number)) {
        return Corrupt(number.value(), -1, "table page map (names a page never written)");
      }
      continue;
    }
    auto page = DataPage::Parse(*image, number, pages.layout());
    if (!page.ok()) return page.status();
    for (std::size_t i = 0; i < page->row_count(); ++i) {
      auto row = ReadTableRow(pages, *page, i);
      if (!row.ok()) return row.status();
      if (!*row) continue;
      AZL_RETURN_IF_ERROR(visit(**row));
    }
  }
  return owned.status();
}

Result<std::vector<ColumnValueCounts>> CountEmptyValues(
    PageSource& pages, const TableDefinition& table, const TextCodec& codec,
    std::span<const ColumnDef* const> columns) {
  std::vector<ColumnValueCounts> counts;
  counts.reserve(columns.size());
  for (const ColumnDef* column : columns) {
    assert(column >= table.columns.data() && column < table.columns.data() + table.columns.size());
    assert(column->type == kColText || column->type == kColMemo);
    counts.push_back({column, 0, 0});
  }
  const bool has_variable = table.has_variable_columns();
  const FormatLayout& layout = pages.layout();

  Status walked = ForEachRow(pages, table, [&](const RowData& row) -> Status {
    auto view = RowView::Parse(row.bytes(), layout, has_variable, row.location.page.value(),
                               row.location.offset);
    if (!view.ok()) return view.status();
    for (ColumnValueCounts& c : counts) {
      auto value = view->Value(*c.column);
      if (!value.ok()) return value.status();
      if (!*value) {
        ++c.nulls;
        continue;
      }
      auto empty = IsZeroLengthValue(pages, row, *c.column, **value, codec);
      if (!empty.ok()) return empty.status();
      if (*empty) ++c.zero_length;
    }
    return Status::Ok();
  });
  if (!walked.ok()) return walked;
  return counts;
}

}  // namespace azl::jet
