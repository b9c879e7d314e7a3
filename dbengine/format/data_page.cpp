/*
 * Reads and edits Jet data pages. Each page has a header, then a table of two-byte row offsets
 * starting at data_row_table and growing toward the page end, then row bodies packed against the
 * page end in row order, with row 0 highest. Parse checks the page type and row count, and Slot
 * bounds one row. ReadTableRow follows overflow pointers to where a row really lives, and
 * ReadRowBySlot and ReadRowAt wrap it for callers that name a page and a row. The editing
 * functions work on a raw PageImage: rows below an edited one move to stay packed, their offset
 * entries move with them, and the header's free-space count changes by the same bytes. ReplaceRow
 * and DeleteRow check the tiling first; the Tiled variants expect the caller to have checked it.
 */
#include "dbengine/format/data_page.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "dbengine/base/coding.h"

namespace azl::jet {
namespace {

// An overflow pointer leads to the row's new home; Access never moves a row
// twice without updating the pointer, so a longer walk is damage (or a loop).
constexpr int kMaxOverflowHops = 4;
// A row number is one byte wherever a row is named, and Access keeps pages
// at 255 rows or fewer. A page claiming more would let row 256 alias row 0,
// and a write meant for one object land in another's row.
constexpr std::uint16_t kMaxRows = 255;

}  // namespace

Result<DataPage> DataPage::Parse(PageRef image, PageNo number, const FormatLayout& layout) {
  const PageImage& p = *image;
  // Byte 0 must be the data page type and byte 1 must be 0x01; a page of another size is refused
  // as well, since every offset below is bounded by layout.page_size.
  if (p.size() != layout.page_size || p[0] != kPageData || p[1] != 0x01) {
    return Corrupt(number.value(), 0, "data page type");
  }
  const std::uint16_t rows = Load16(&p[layout.data_row_count]);
  // A count above 255 is refused before any entry is read.
  if (rows > kMaxRows) {
    return Corrupt(number.value(), static_cast<std::int64_t>(layout.data_row_count),
                   "row count (" + std::to_string(rows) + " rows; a page holds at most 255)");
  }
  // The offset table, two bytes per row, must fit on the page; for example, 255 rows take 510
  // bytes after data_row_table.
  if (layout.data_row_table + 2 * static_cast<std::size_t>(rows) > layout.page_size) {
    return Corrupt(number.value(), static_cast<std::int64_t>(layout.data_row_count),
                   "row count (larger than the page)");
  }
  return DataPage(std::move(image), number, layout, rows);
}

// Masks off the flag bits. Row i ends where row i-1 starts, and row 0 ends at the page end: with
// entries 4066 and 4040 on a 4096-byte page, row 0 is [4066, 4096) and row 1 is [4040, 4066).
// Nothing is bounds-checked here; Slot and CheckTiling do that.
RowExtent RowExtentOf(Bytes page, const FormatLayout& layout, std::size_t i) {
  const auto entry = [&](std::size_t k) {
    return static_cast<std::size_t>(Load16(&page[layout.data_row_table + 2 * k]) & kRowOffsetMask);
  };
  return RowExtent{entry(i), i == 0 ? layout.page_size : entry(i - 1)};
}

std::uint32_t DataPage::owner() const { return PageOwner(*image_); }

// The raw entry, flag bits included, unlike the masked offsets of RowExtentOf.
std::uint16_t DataPage::Entry(std::size_t i) const {
  return Load16(&(*image_)[layout_->data_row_table + 2 * i]);
}

// Returns the row's raw entry and extent, checked to lie between the end of the offset table and
// the page end. A deleted row still gets a slot; callers test its flags.
Result<RowSlot> DataPage::Slot(std::size_t i) const {
  if (i >= row_count_) {
    return Corrupt(number_.value(), -1, "row number " + std::to_string(i) + " (no such row)");
  }
  RowSlot s;
  s.entry = Entry(i);
  const auto [start, end] = RowExtentOf(*image_, *layout_, i);
  const std::size_t table_end = layout_->data_row_table + 2 * static_cast<std::size_t>(row_count_);
  if (start < table_end || start > end || end > layout_->page_size) {
    return Corrupt(number_.value(), static_cast<std::int64_t>(layout_->data_row_table + 2 * i),
                   "row extent of row " + std::to_string(i));
  }
  s.start = static_cast<std::uint16_t>(start);
  s.length = static_cast<std::uint16_t>(end - start);
  return s;
}

// Returns nullopt for a deleted row; otherwise returns the bytes where the row really lives. An
// overflow slot holds a four-byte pointer to a row on another page. loc records both the slot the
// caller named and the final home, and via_overflow tells them apart.
Result<std::optional<RowData>> ReadTableRow(PageSource& pages, const DataPage& page,
                                            std::size_t row) {
  auto slot = page.Slot(row);
  if (!slot.ok()) return slot.status();
  if (slot->deleted()) return std::optional<RowData>();

  RowLocation loc;
  loc.slot_page = page.number();
  loc.slot_row = RowNo(static_cast<std::uint8_t>(row));
  // here and s are copies that advance hop by hop, so the caller's page is left as given.
  DataPage here = page;
  RowSlot s = *slot;
  RowNo row_no = loc.slot_row;
  for (int hop = 0; s.overflow(); ++hop) {
    // Hops 0 to 3 each follow a pointer; if the fourth target is still an overflow slot, the walk
    // ends as corrupt.
    if (hop == kMaxOverflowHops) {
      return Corrupt(here.number().value(), s.start, "overflow row chain (too long or a loop)");
    }
    // The pointer occupies the first four bytes of the row, so a shorter row cannot hold one.
    if (s.length < 4) return Corrupt(here.number().value(), s.start, "overflow row pointer");
    const RowPointer to = RowPointer::Decode(Load32(here.image()->data() + s.start));
    auto image = pages.Read(to.page);
    if (!image.ok()) return image.status();
    auto target = DataPage::Parse(*image, to.page, pages.layout());
    if (!target.ok()) return target.status();
    // Compared with the starting page's owner rather than the previous hop's, so every hop must
    // stay on pages with the same owner.
    if (target->owner() != page.owner()) {
      return Corrupt(to.page.value(), kDataPageOwner, "overflow row target (page of another table)");
    }
    auto ts = target->Slot(to.row.value());
    if (!ts.ok()) return ts.status();
    here = *target;
    s = *ts;
    row_no = to.row;
    loc.via_overflow = true;
  }
  loc.page = here.number();
  loc.row = row_no;
  loc.offset = s.start;
  loc.length = s.length;
  return std::optional<RowData>(RowData{loc, here.image()});
}

// For callers that expect a live row: overflow is followed, and a deleted row is reported as
// corruption, named by what.
Result<RowData> ReadRowBySlot(PageSource& pages, PageNo page, RowNo row, const char* what) {
  auto image = pages.Read(page);
  if (!image.ok()) return image.status();
  auto data_page = DataPage::Parse(*image, page, pages.layout());
  if (!data_page.ok()) return data_page.status();
  auto data = ReadTableRow(pages, *data_page, row.value());
  if (!data.ok()) return data.status();
  if (!*data) return Corrupt(page.value(), -1, std::string(what) + " row (deleted)");
  return std::move(**data);
}

// Reads the slot exactly as named. It does not test the deleted or overflow flags or follow a
// pointer, and it turns any slot error into a corrupt row pointer named by what.
Result<RowData> ReadRowAt(PageSource& pages, RowPointer where, const char* what) {
  auto image = pages.Read(where.page);
  if (!image.ok()) return image.status();
  auto page = DataPage::Parse(*image, where.page, pages.layout());
  if (!page.ok()) return page.status();
  auto s = page->Slot(where.row.value());
  if (!s.ok()) return Corrupt(where.page.value(), -1, std::string(what) + " row pointer");
  RowLocation loc;
  loc.slot_page = loc.page = where.page;
  loc.slot_row = loc.row = where.row;
  loc.offset = s->start;
  loc.length = s->length;
  return RowData{loc, page->image()};
}

namespace {

std::uint16_t RowCount(const PageImage& page, const FormatLayout& layout) {
  return Load16(&page[layout.data_row_count]);
}

std::uint16_t EntryAt(const PageImage& page, const FormatLayout& layout, std::size_t i) {
  return Load16(&page[layout.data_row_table + 2 * i]);
}

void SetEntry(PageImage& page, const FormatLayout& layout, std::size_t i, std::uint16_t v) {
  Store16(&page[layout.data_row_table + 2 * i], v);
}

// Where the lowest row starts: the start of the last row, or the page end.
std::size_t LowestRowStart(const PageImage& page, const FormatLayout& layout) {
  // Trusts the last entry as stored; only CheckTiling bounds it.
  const std::uint16_t rows = RowCount(page, layout);
  return rows == 0 ? layout.page_size : RowExtentOf(page, layout, rows - 1).start;
}

// Checks that the rows tile the row area in order, as every edit assumes.
Status CheckTiling(const PageImage& page, const FormatLayout& layout, PageNo number) {
  // Tests only that each start is no later than its end and lies past the offset table. Row 0 ends
  // at page_size and each later row ends at the previous start, so a page that passes has every
  // row inside [table end, page end), laid one against the next downward.
  const std::uint16_t rows = RowCount(page, layout);
  const std::size_t table_end = layout.data_row_table + 2 * static_cast<std::size_t>(rows);
  if (table_end > layout.page_size) return Corrupt(number.value(), -1, "row count");
  for (std::size_t i = 0; i < rows; ++i) {
    const auto [start, end] = RowExtentOf(page, layout, i);
    if (start > end || start < table_end) {
      return Corrupt(number.value(), static_cast<std::int64_t>(layout.data_row_table + 2 * i),
                     "row extent of row " + std::to_string(i));
    }
  }
  return Status::Ok();
}

// Clamps at zero, so a removal larger than the stored count leaves 0 instead of wrapping to a
// large 16-bit value.
void AddToFreeSpace(PageImage& page, std::ptrdiff_t delta) {
  const auto free = static_cast<std::ptrdiff_t>(Load16(&page[kDataPageFreeSpace])) + delta;
  Store16(&page[kDataPageFreeSpace], static_cast<std::uint16_t>(std::max<std::ptrdiff_t>(free, 0)));
}

// Moves the rows numbered above `row` (they sit below it) by `shift` bytes
// toward the page end (positive) or toward the row table (negative), with
// their offset entries; flags are kept.
void ShiftRowsBelow(PageImage& page, const FormatLayout& layout, std::size_t row,
                    std::ptrdiff_t shift) {
  const std::uint16_t rows = RowCount(page, layout);
  // The last row has nothing below it to move.
  if (row + 1 >= rows) return;
  // [low, high) holds every byte of the rows below `row`. For three rows where row 0 grows by 10,
  // shift is -10, and rows 1 and 2 move 10 bytes toward the table.
  const std::size_t low = LowestRowStart(page, layout);
  const std::size_t high = RowExtentOf(page, layout, row).start;
  std::memmove(&page[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(low) + shift)],
               &page[low], high - low);
  for (std::size_t j = row + 1; j < rows; ++j) {
    const std::uint16_t e = EntryAt(page, layout, j);
    // Only the offset part is rewritten; the flag bits stay.
    const auto offset = static_cast<std::ptrdiff_t>(e & kRowOffsetMask) + shift;
    SetEntry(page, layout, j,
             static_cast<std::uint16_t>((e & ~kRowOffsetMask) | static_cast<std::uint16_t>(offset)));
  }
}

}  // namespace

// Free space starts as everything from the offset table's start to the page end, since there are
// no rows or entries yet.
PageImage NewLongValuePage(const FormatLayout& layout) {
  PageImage page(layout.page_size, 0);
  page[0] = kPageData;
  page[1] = 0x01;
  Store16(&page[kDataPageFreeSpace], static_cast<std::uint16_t>(layout.page_size - layout.data_row_table));
  Store32(&page[kDataPageOwner], kLvalOwner);
  // Jet 4's bytes 8..11 (the long-value stamp) stay 0, and so does the row
  // count.
  return page;
}

// Takes the smaller of the real gap between the table end and the lowest row and the count stored
// in the header, so a stored count larger than the gap is not trusted. A lowest start at or before
// the table end gives 0.
std::size_t FreeSpace(const PageImage& page, const FormatLayout& layout) {
  const std::size_t rows = RowCount(page, layout);
  const std::size_t table_end = layout.data_row_table + 2 * rows;
  const std::size_t low = LowestRowStart(page, layout);
  const std::size_t gap = low > table_end ? low - table_end : 0;
  return std::min<std::size_t>(gap, Load16(&page[kDataPageFreeSpace]));
}

// A new row also needs a two-byte entry, so a 100-byte row needs 102 bytes free, and the row count
// must stay below kMaxRowsPerPage.
bool HasRoomFor(const PageImage& page, const FormatLayout& layout, std::size_t length) {
  // FreeSpace trusts the last row's offset, which is 13 bits and may lie
  // past the page end; only a page whose rows tile it can take one more.
  return RowCount(page, layout) < kMaxRowsPerPage && CheckTiling(page, layout, PageNo()).ok() &&
         FreeSpace(page, layout) >= length + 2;
}

// The new row goes just below the lowest one and takes the next row number, with no flag bits set
// in its entry. Callers must check HasRoomFor first, because the assert does not run in every
// build. Free space drops by the row's length plus 2.
RowNo AppendRow(PageImage& page, const FormatLayout& layout, Bytes row) {
  assert(HasRoomFor(page, layout, row.size()));
  const std::uint16_t rows = RowCount(page, layout);
  const std::size_t start = LowestRowStart(page, layout) - row.size();
  std::memcpy(&page[start], row.data(), row.size());
  SetEntry(page, layout, rows, static_cast<std::uint16_t>(start));
  Store16(&page[layout.data_row_count], static_cast<std::uint16_t>(rows + 1));
  AddToFreeSpace(page, -static_cast<std::ptrdiff_t>(row.size() + 2));
  return RowNo(static_cast<std::uint8_t>(rows));
}

Status CheckRowTiling(const PageImage& page, const FormatLayout& layout, PageNo number) {
  return CheckTiling(page, layout, number);
}

// Checks the whole page's tiling before editing, since ReplaceTiledRow assumes it.
Status ReplaceRow(PageImage& page, const FormatLayout& layout, PageNo number, std::size_t row,
                  Bytes bytes) {
  AZL_RETURN_IF_ERROR(CheckTiling(page, layout, number));
  return ReplaceTiledRow(page, layout, number, row, bytes);
}

// Keeps the row's end fixed and moves its start: a row growing from 20 to 30 bytes starts 10 bytes
// lower, and the rows below drop 10 bytes with it. Growth beyond FreeSpace fails with
// kCannotChange before anything is written.
Status ReplaceTiledRow(PageImage& page, const FormatLayout& layout, PageNo number, std::size_t row,
                       Bytes bytes) {
  if (row >= RowCount(page, layout)) return Corrupt(number.value(), -1, "row number");
  const auto [start, end] = RowExtentOf(page, layout, row);
  const std::size_t old_length = end - start;
  const auto growth = static_cast<std::ptrdiff_t>(bytes.size()) - static_cast<std::ptrdiff_t>(old_length);
  if (growth > 0 && FreeSpace(page, layout) < static_cast<std::size_t>(growth)) {
    return Status::Error(Code::kCannotChange,
                         "no room on page " + std::to_string(number.value()) + " for a longer row");
  }
  // The shift comes before the copy: when the row grows, its new bytes land where the rows below
  // used to begin.
  ShiftRowsBelow(page, layout, row, -growth);
  const std::size_t new_start = end - bytes.size();
  // A copy, not memcpy: an empty row's bytes may have no address.
  std::copy(bytes.begin(), bytes.end(), page.begin() + static_cast<std::ptrdiff_t>(new_start));
  const std::uint16_t e = EntryAt(page, layout, row);
  SetEntry(page, layout, row,
           static_cast<std::uint16_t>((e & ~kRowOffsetMask) | static_cast<std::uint16_t>(new_start)));
  AddToFreeSpace(page, -growth);
  return Status::Ok();
}

// Rows must be given in ascending row order. If any replacement grows, each row goes through
// ReplaceTiledRow in turn, so a failure partway leaves the earlier rows replaced. Otherwise a
// single pass moves each row at most once.
Status ReplaceTiledRows(PageImage& page, const FormatLayout& layout, PageNo number,
                        std::span<const RowReplacement> rows) {
  if (rows.empty()) return Status::Ok();
  const std::uint16_t count = RowCount(page, layout);
  bool grows = false;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    if (rows[j].row >= count) return Corrupt(number.value(), -1, "row number");
    assert(j == 0 || rows[j - 1].row < rows[j].row);
    const auto [start, end] = RowExtentOf(page, layout, rows[j].row);
    grows = grows || rows[j].bytes.size() > end - start;
  }
  if (grows) {
    for (const RowReplacement& r : rows) {
      AZL_RETURN_IF_ERROR(ReplaceTiledRow(page, layout, number, r.row, r.bytes));
    }
    return Status::Ok();
  }
  // From the first replaced row down the page: each row ends where the one
  // above it began (its old start, read before that row moved) and moves
  // toward the page end by what the replacements above it gave back.
  std::size_t first = rows.front().row;
  // With rows 0 [4066,4096), 1 [4040,4066) and 2 [4000,4040), replacing row 0 with 20 bytes puts
  // it at 4076 and sets shift to 10. Row 1 then moves to 4050 and row 2 to 4010.
  std::size_t above_start = first == 0 ? layout.page_size : RowExtentOf(page, layout, first - 1).start;
  std::size_t shift = 0;
  std::size_t next = 0;
  for (std::size_t i = first; i < count; ++i) {
    const std::uint16_t e = EntryAt(page, layout, i);
    const std::size_t start = e & kRowOffsetMask;
    const std::size_t end = above_start;
    above_start = start;
    std::size_t new_start;
    if (next < rows.size() && rows[next].row == i) {
      const Bytes bytes = rows[next++].bytes;
      new_start = end + shift - bytes.size();
      std::copy(bytes.begin(), bytes.end(), page.begin() + static_cast<std::ptrdiff_t>(new_start));
      shift += (end - start) - bytes.size();
    } else {
      // Nothing needs to move while every replacement so far has kept its length.
      if (shift == 0) continue;
      new_start = start + shift;
      // memmove, because a row moved by less than its length overlaps its old place.
      std::memmove(&page[new_start], &page[start], end - start);
    }
    SetEntry(page, layout, i,
             static_cast<std::uint16_t>((e & ~kRowOffsetMask) | static_cast<std::uint16_t>(new_start)));
  }
  // above_start ends as the old start of the last row, so the shift bytes freed at the bottom are
  // zeroed and given back to the free count; in the example above, that is [4000, 4010).
  std::memset(&page[above_start], 0, shift);
  AddToFreeSpace(page, static_cast<std::ptrdiff_t>(shift));
  return Status::Ok();
}

// Removes the row's bytes and moves the rows below up to close the gap. The entry stays so that
// later rows keep their numbers; it is marked deleted and overflow, and its offset is the old end,
// which leaves it an empty extent.
Status DeleteRow(PageImage& page, const FormatLayout& layout, PageNo number, std::size_t row) {
  AZL_RETURN_IF_ERROR(CheckTiling(page, layout, number));
  if (row >= RowCount(page, layout)) return Corrupt(number.value(), -1, "row number");
  const auto [start, end] = RowExtentOf(page, layout, row);
  const std::size_t length = end - start;
  ShiftRowsBelow(page, layout, row, static_cast<std::ptrdiff_t>(length));
  // For example, deleting row 1 at [4040, 4066) stores the flags with 4066, moves the lower rows
  // up by 26 and adds 26 to free space; the entry's own 2 bytes are not given back.
  SetEntry(page, layout, row, static_cast<std::uint16_t>(kRowDeleted | kRowOverflow | end));
  AddToFreeSpace(page, static_cast<std::ptrdiff_t>(length));
  return Status::Ok();
}

}  // namespace azl::jet
