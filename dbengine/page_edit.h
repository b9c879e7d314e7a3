// Changes to data-page images: a fresh long-value page, a row appended, a
// row grown in place, a row deleted with its bytes given back.
//
// Each function works on an image in memory and writes nothing. Each keeps
// the page's invariants (rows tile the area from the lowest row start to the
// page end in row order; free space = page size - header - 2 * rows - sum
// of row lengths) and every row number: other rows may move within the page,
// but a (page, row) pointer held anywhere still names the same bytes.
#ifndef AZLEDIT_DBENGINE_PAGE_EDIT_H_
#define AZLEDIT_DBENGINE_PAGE_EDIT_H_

#include <cstdint>

#include "dbengine/byte_reader.h"
#include "dbengine/format_layout.h"
#include "dbengine/page_file.h"
#include "dbengine/status.h"

namespace azl::jet {

// A row number is one byte in every pointer; Access keeps pages below this.
inline constexpr std::size_t kMaxRowsPerPage = 255;

// An empty long-value page: type 0x01, "LVAL" as owner, stamp 0, no rows.
PageImage NewLongValuePage(const FormatLayout& layout);

// Bytes a new row of `length` can take on this page: the smaller of the
// page's free-space field and the gap its rows really leave.
std::size_t FreeSpace(const PageImage& page, const FormatLayout& layout);

// Whether a row of `length` bytes can be appended.
bool HasRoomFor(const PageImage& page, const FormatLayout& layout, std::size_t length);

// Appends a row after the last one and returns its number.
// REQUIRES: HasRoomFor(page, layout, row.size()).
std::uint8_t AppendRow(PageImage& page, const FormatLayout& layout, Bytes row);

// Replaces row `row`'s bytes by `bytes`, which may be longer: the rows
// below it move down to make room. Fails (kNotSupported) when the page has
// no room for the growth, and (kCorruption) when the page's rows do not tile.
Status ReplaceRow(PageImage& page, const FormatLayout& layout, PageNo number, std::size_t row,
                  Bytes bytes);

// Marks row `row` deleted the way Access does (flags 0xC000, length 0) and
// moves the rows below it up over its bytes.
Status DeleteRow(PageImage& page, const FormatLayout& layout, PageNo number, std::size_t row);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_PAGE_EDIT_H_
