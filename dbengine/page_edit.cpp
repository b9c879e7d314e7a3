/*
 * Edits a data page image in place: rows are stacked downward from the page end, row 0 highest,
 * with a table of 2-byte entries after the header giving each row's start offset in the low bits
 * and its flags in the high bits. The helpers read and write that table, and CheckTiling confirms
 * the layout that ReplaceRow and DeleteRow assume (HasRoomFor also checks it before AppendRow).
 * ShiftRowsBelow moves the rows under an edited one so that no gaps or overlaps appear. The
 * free-space field at byte 2 is adjusted by each edit alongside the real bytes.
 */
#include "dbengine/page_edit.h"

#include <algorithm>
#include <cstring>

#include "dbengine/coding.h"
#include "dbengine/data_page.h"

namespace azl::jet {
namespace {

constexpr std::size_t kFreeSpaceOffset = 2;
constexpr std::size_t kOwnerOffset = 4;

std::uint16_t RowCount(const PageImage& page, const FormatLayout& layout) {
  return Load16(&page[layout.data_row_count]);
}

std::uint16_t EntryAt(const PageImage& page, const FormatLayout& layout, std::size_t i) {
  return Load16(&page[layout.data_row_table + 2 * i]);
}

void SetEntry(PageImage& page, const FormatLayout& layout, std::size_t i, std::uint16_t v) {
  Store16(&page[layout.data_row_table + 2 * i], v);
}

// Where row `row` ends: at the page end for row 0, else where the row
// before it starts.
std::size_t RowEnd(const PageImage& page, const FormatLayout& layout, std::size_t row) {
  // A deleted row keeps an entry whose offset equals its end, so it takes zero bytes and still
  // tiles.
  return row == 0 ? layout.page_size : (EntryAt(page, layout, row - 1) & kRowOffsetMask);
}

// Where the lowest row starts: the start of the last row, or the page end.
std::size_t LowestRowStart(const PageImage& page, const FormatLayout& layout) {
  const std::uint16_t rows = RowCount(page, layout);
  return rows == 0 ? layout.page_size : (EntryAt(page, layout, rows - 1) & kRowOffsetMask);
}

// Checks that the rows tile the row area in order, as every edit assumes.
Status CheckTiling(const PageImage& page, const FormatLayout& layout, PageNo number) {
  const std::uint16_t rows = RowCount(page, layout);
  const std::size_t table_end = layout.data_row_table + 2 * static_cast<std::size_t>(rows);
  // A row count whose table would run past the page is rejected before any entry is read.
  if (table_end > layout.page_size) return Corrupt(number.value(), -1, "row count");
  std::size_t end = layout.page_size;
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t start = EntryAt(page, layout, i) & kRowOffsetMask;
    // Each start must lie at or below the previous row's start and not inside the row table; equal
    // starts are allowed, since deleted rows are zero-length.
    if (start > end || start < table_end) {
      return Corrupt(number.value(), static_cast<std::int64_t>(layout.data_row_table + 2 * i),
                     "row extent of row " + std::to_string(i));
    }
    end = start;
  }
  return Status::Ok();
}

void AddToFreeSpace(PageImage& page, std::ptrdiff_t delta) {
  const auto free = static_cast<std::ptrdiff_t>(Load16(&page[kFreeSpaceOffset])) + delta;
  // A negative result is clamped to 0 rather than wrapping to a large 16-bit value.
  Store16(&page[kFreeSpaceOffset], static_cast<std::uint16_t>(std::max<std::ptrdiff_t>(free, 0)));
}

// Moves the rows numbered above `row` (they sit below it) by `shift` bytes
// toward the page end (positive) or toward the row table (negative), with
// their offset entries; flags are kept.
void ShiftRowsBelow(PageImage& page, const FormatLayout& layout, std::size_t row,
                    std::ptrdiff_t shift) {
  const std::uint16_t rows = RowCount(page, layout);
  // Nothing lies below the last row, so there is nothing to move.
  if (row + 1 >= rows) return;
  const std::size_t low = LowestRowStart(page, layout);
  const std::size_t high = EntryAt(page, layout, row) & kRowOffsetMask;
  // The whole block from the lowest row start up to this row's start moves at once. Example: rows
  // 1 at 3900..4000 and 2 at 3850..3900, with row 1 growing by 30: shift -30 moves [3850,3900) to
  // 3820 and row 2's entry becomes 3820.
  std::memmove(&page[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(low) + shift)],
               &page[low], high - low);
  for (std::size_t j = row + 1; j < rows; ++j) {
    const std::uint16_t e = EntryAt(page, layout, j);
    const auto offset = static_cast<std::ptrdiff_t>(e & kRowOffsetMask) + shift;
    // Only the offset bits change; the deleted and overflow flags above the mask are carried over.
    SetEntry(page, layout, j,
             static_cast<std::uint16_t>((e & ~kRowOffsetMask) | static_cast<std::uint16_t>(offset)));
  }
}

}  // namespace

PageImage NewLongValuePage(const FormatLayout& layout) {
  PageImage page(layout.page_size, 0);
  page[0] = kPageData;
  page[1] = 0x01;
  // The free space is everything after the header. The zero fill already leaves the row count at
  // 0.
  Store16(&page[kFreeSpaceOffset], static_cast<std::uint16_t>(layout.page_size - layout.data_row_table));
  Store32(&page[kOwnerOffset], kLvalOwner);
  // Jet 4's bytes 8..11 (the long-value stamp) stay 0, and so does the row
  // count.
  return page;
}

std::size_t FreeSpace(const PageImage& page, const FormatLayout& layout) {
  const std::size_t rows = RowCount(page, layout);
  const std::size_t table_end = layout.data_row_table + 2 * rows;
  const std::size_t low = LowestRowStart(page, layout);
  const std::size_t gap = low > table_end ? low - table_end : 0;
  // The smaller of the two is taken, so a free-space field larger than the real gap cannot make an
  // append overwrite the table or a row.
  return std::min<std::size_t>(gap, Load16(&page[kFreeSpaceOffset]));
}

bool HasRoomFor(const PageImage& page, const FormatLayout& layout, std::size_t length) {
  // FreeSpace trusts the last row's offset, which is 13 bits and may lie
  // past the page end; only a page whose rows tile it can take one more.
  return RowCount(page, layout) < kMaxRowsPerPage && CheckTiling(page, layout, PageNo()).ok() &&
         FreeSpace(page, layout) >= length + 2;
}

std::uint8_t AppendRow(PageImage& page, const FormatLayout& layout, Bytes row) {
  const std::uint16_t rows = RowCount(page, layout);
  // The new row ends where the lowest row starts; on an empty page it ends at the page end.
  const std::size_t start = LowestRowStart(page, layout) - row.size();
  std::memcpy(&page[start], row.data(), row.size());
  SetEntry(page, layout, rows, static_cast<std::uint16_t>(start));
  Store16(&page[layout.data_row_count], static_cast<std::uint16_t>(rows + 1));
  // The 2 covers the new table entry as well as the row's bytes.
  AddToFreeSpace(page, -static_cast<std::ptrdiff_t>(row.size() + 2));
  // The new row's number is the old count; HasRoomFor keeps it below 255, so it fits the byte.
  return static_cast<std::uint8_t>(rows);
}

Status ReplaceRow(PageImage& page, const FormatLayout& layout, PageNo number, std::size_t row,
                  Bytes bytes) {
  AZL_RETURN_IF_ERROR(CheckTiling(page, layout, number));
  if (row >= RowCount(page, layout)) return Corrupt(number.value(), -1, "row number");
  const std::size_t start = EntryAt(page, layout, row) & kRowOffsetMask;
  const std::size_t end = RowEnd(page, layout, row);
  const std::size_t old_length = end - start;
  // A negative growth (a shorter row) moves the rows below toward the page end and gives bytes
  // back to the free-space field.
  const auto growth = static_cast<std::ptrdiff_t>(bytes.size()) - static_cast<std::ptrdiff_t>(old_length);
  // No new table entry is needed here, so the growth alone must fit in the gap.
  if (growth > 0 && FreeSpace(page, layout) < static_cast<std::size_t>(growth)) {
    return Status::Error(Code::kCannotChange,
                         "no room on page " + std::to_string(number.value()) + " for a longer row");
  }
  ShiftRowsBelow(page, layout, row, -growth);
  // The row still ends where it did; only its start moves. Example: a 100-byte row at 3900..4000
  // replaced by 130 bytes now starts at 3870.
  const std::size_t new_start = end - bytes.size();
  std::memcpy(&page[new_start], bytes.data(), bytes.size());
  const std::uint16_t e = EntryAt(page, layout, row);
  SetEntry(page, layout, row,
           static_cast<std::uint16_t>((e & ~kRowOffsetMask) | static_cast<std::uint16_t>(new_start)));
  AddToFreeSpace(page, -growth);
  return Status::Ok();
}

Status DeleteRow(PageImage& page, const FormatLayout& layout, PageNo number, std::size_t row) {
  AZL_RETURN_IF_ERROR(CheckTiling(page, layout, number));
  if (row >= RowCount(page, layout)) return Corrupt(number.value(), -1, "row number");
  const std::size_t start = EntryAt(page, layout, row) & kRowOffsetMask;
  const std::size_t end = RowEnd(page, layout, row);
  const std::size_t length = end - start;
  ShiftRowsBelow(page, layout, row, static_cast<std::ptrdiff_t>(length));
  // The entry is left at the row's old end with both flags set, so the row number stays taken and
  // the rows still tile; the row's bytes are returned to the free-space field, but its 2-byte
  // entry is not.
  SetEntry(page, layout, row, static_cast<std::uint16_t>(kRowDeleted | kRowOverflow | end));
  AddToFreeSpace(page, static_cast<std::ptrdiff_t>(length));
  return Status::Ok();
}

}  // namespace azl::jet
