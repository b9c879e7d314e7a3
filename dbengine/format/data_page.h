// Data pages (type 0x01): the row-offset table, row extents, rows that
// moved to another page, and the edits a writer makes to a page image.
//
// Header (offsets Jet 3 / Jet 4): type 0x01 at 0, 0x01 at 1, u16 free space
// at 2, u32 owner at 4 (the owning table's TDEF page, or "LVAL"), u16 row
// count at 8 / 12, then one u16 entry per row at 10 / 14:
//
//   BITS    MEANING
//   0x1FFF  offset of the row's first byte in the page
//   0x4000  the row's first 4 bytes point to where the row really is
//   0x8000  deleted (an overflow target carries it too, so scans skip it)
//
// Rows are packed from the page end downward in row order: row 0 ends at the
// page end, row i ends where row i-1 starts (RowExtentOf, for readers and
// editors alike).
//
// A row pointer anywhere in the format is 4 bytes: u8 row, u24 page.
#ifndef AZLEDIT_DBENGINE_FORMAT_DATA_PAGE_H_
#define AZLEDIT_DBENGINE_FORMAT_DATA_PAGE_H_

#include <cstdint>
#include <optional>
#include <span>

#include "dbengine/base/byte_reader.h"
#include "dbengine/format/format_layout.h"
#include "dbengine/format/page_file.h"
#include "dbengine/base/status.h"

namespace azl::jet {

inline constexpr std::uint16_t kRowOffsetMask = 0x1FFF;
inline constexpr std::uint16_t kRowOverflow = 0x4000;
inline constexpr std::uint16_t kRowDeleted = 0x8000;

// Header fields at the same place in every version.
inline constexpr std::size_t kDataPageFreeSpace = 2;  // u16
inline constexpr std::size_t kDataPageOwner = 4;      // u32
// The owner field of a long-value page: the ASCII bytes "LVAL".
inline constexpr std::uint32_t kLvalOwner = 0x4C41564C;

// A row number is one byte in every pointer; Access keeps pages below this.
inline constexpr std::size_t kMaxRowsPerPage = 255;

// The owner field of a page image.
// REQUIRES: page.size() >= kDataPageOwner + 4.
inline std::uint32_t PageOwner(Bytes page) {
  return static_cast<std::uint32_t>(page[kDataPageOwner]) |
         static_cast<std::uint32_t>(page[kDataPageOwner + 1]) << 8 |
         static_cast<std::uint32_t>(page[kDataPageOwner + 2]) << 16 |
         static_cast<std::uint32_t>(page[kDataPageOwner + 3]) << 24;
}

// Where row i's bytes are in the page, [start, end): from the offset in its
// entry to where row i-1 starts, or the page end for row 0. Nothing is
// checked: DataPage::Slot and the edits below check what they rely on.
// REQUIRES: the row-offset table holds entries 0..i.
struct RowExtent {
  std::size_t start = 0;
  std::size_t end = 0;
};
RowExtent RowExtentOf(Bytes page, const FormatLayout& layout, std::size_t i);

struct RowPointer {
  PageNo page;
  RowNo row;

  static RowPointer Decode(std::uint32_t raw) {
    return RowPointer{PageNo(raw >> 8), RowNo(static_cast<std::uint8_t>(raw & 0xFF))};
  }
  std::uint32_t Encode() const { return (page.value() << 8) | row.value(); }
  bool is_null() const { return page.value() == 0 && row.value() == 0; }
};

// One slot of the row-offset table with its extent.
struct RowSlot {
  std::uint16_t entry = 0;   // raw, with flags
  std::uint16_t start = 0;   // offset in the page
  std::uint16_t length = 0;
  bool deleted() const { return (entry & kRowDeleted) != 0; }
  bool overflow() const { return (entry & kRowOverflow) != 0; }
};

class DataPage {
 public:
  // Checks the page type and that the row-offset table fits the page.
  static Result<DataPage> Parse(PageRef image, PageNo number, const FormatLayout& layout);
  // The same over an image the caller keeps alive while the DataPage is in
  // use, without copying it: for pages being built, read many times.
  static Result<DataPage> ParseBorrowed(const PageImage& image, PageNo number,
                                        const FormatLayout& layout) {
    return Parse(PageRef(PageRef(), &image), number, layout);
  }

  PageNo number() const { return number_; }
  const PageRef& image() const { return image_; }
  std::uint32_t owner() const;
  std::uint16_t row_count() const { return row_count_; }

  // The slot and extent of row i; an extent outside the row area is damage.
  Result<RowSlot> Slot(std::size_t i) const;

  Bytes RowBytes(const RowSlot& slot) const {
    return Bytes(image_->data() + slot.start, slot.length);
  }

 private:
  DataPage(PageRef image, PageNo number, const FormatLayout& layout, std::uint16_t rows)
      : image_(std::move(image)), number_(number), layout_(&layout), row_count_(rows) {}

  std::uint16_t Entry(std::size_t i) const;

  PageRef image_;
  PageNo number_;
  const FormatLayout* layout_;
  std::uint16_t row_count_;
};

// Where a row lives. The slot that indexes and the catalog refer to is
// (slot_page, slot_row); if it is an overflow pointer, the row's bytes are at
// (page, row) instead.
struct RowLocation {
  PageNo slot_page;
  RowNo slot_row;
  bool via_overflow = false;
  PageNo page;              // where the bytes are
  RowNo row;
  std::uint16_t offset = 0;  // of the row's first byte in that page
  std::uint16_t length = 0;
};

// A row's bytes, kept alive with the page image they sit in.
struct RowData {
  RowLocation location;
  PageRef image;
  Bytes bytes() const { return Bytes(image->data() + location.offset, location.length); }
};

// Reads row `row` of a table's data page: nothing if the slot is deleted;
// overflow pointers are followed (a bounded number of hops, each target a
// data page with the same owner) and the target's bytes taken whatever its
// own deleted flag says.
Result<std::optional<RowData>> ReadTableRow(PageSource& pages, const DataPage& page,
                                            std::size_t row);

// Reads the row whose slot is row `row` of page `page`, following an
// overflow pointer as ReadTableRow does. A deleted slot is damage here: the
// caller holds the slot as a live row's.
Result<RowData> ReadRowBySlot(PageSource& pages, PageNo page, RowNo row, const char* what);

// Reads the row a pointer names on a data page, flags ignored: long-value
// rows and usage-map rows are reached only through pointers.
// REQUIRES nothing of the pointer: page and row are checked.
Result<RowData> ReadRowAt(PageSource& pages, RowPointer where, const char* what);

// Edits of a data-page image: a fresh long-value page, a row appended, a row
// replaced (grown or shrunk in place), a row deleted with its bytes given
// back.
//
// Each works on an image in memory and writes nothing. Each keeps the page's
// invariants (rows tile the area from the lowest row start to the page end in
// row order; free space = page size - header - 2 * rows - sum of row
// lengths) and every row number: other rows may move within the page, but a
// (page, row) pointer held anywhere still names the same bytes.

// An empty long-value page: type 0x01, "LVAL" as owner, stamp 0, no rows.
PageImage NewLongValuePage(const FormatLayout& layout);

// Bytes a new row can take on this page: the smaller of the page's
// free-space field and the gap its rows really leave.
std::size_t FreeSpace(const PageImage& page, const FormatLayout& layout);

// Whether a row of `length` bytes can be appended.
bool HasRoomFor(const PageImage& page, const FormatLayout& layout, std::size_t length);

// Appends a row after the last one and returns its number.
// REQUIRES: HasRoomFor(page, layout, row.size()).
RowNo AppendRow(PageImage& page, const FormatLayout& layout, Bytes row);

// Replaces row `row`'s bytes by `bytes`, which may be longer: the rows
// below it move down to make room. Fails (kCannotChange) when the page has
// no room for the growth, and (kCorruption) when the page's rows do not tile.
Status ReplaceRow(PageImage& page, const FormatLayout& layout, PageNo number, std::size_t row,
                  Bytes bytes);
// The two halves of ReplaceRow, for many edits of one page: the check that
// its rows tile the row area in order (kCorruption where not), and the
// replacement, which keeps them tiled. REQUIRES for ReplaceTiledRow: the
// check passed on the page, and only ReplaceTiledRow changed it since.
Status CheckRowTiling(const PageImage& page, const FormatLayout& layout, PageNo number);
Status ReplaceTiledRow(PageImage& page, const FormatLayout& layout, PageNo number, std::size_t row,
                       Bytes bytes);

// Several rows of one page replaced at once: the rows below each move
// once, by what the replacements above them gave back, rather than once
// per replacement. The bytes the rows no longer cover (next to the row
// table) are zeroed. Same rows, entries and free space as ReplaceTiledRow
// for each in turn; a replacement longer than its row makes it fall back
// to exactly that. REQUIRES: the check passed on the page, and only these
// edits changed it since; rows ascending, each once; no replacement's
// bytes lie within the page.
struct RowReplacement {
  std::size_t row = 0;
  Bytes bytes;
};
Status ReplaceTiledRows(PageImage& page, const FormatLayout& layout, PageNo number,
                        std::span<const RowReplacement> rows);

// Marks row `row` deleted the way Access does (flags 0xC000, length 0) and
// moves the rows below it up over its bytes.
Status DeleteRow(PageImage& page, const FormatLayout& layout, PageNo number, std::size_t row);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_DATA_PAGE_H_
