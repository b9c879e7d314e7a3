#include "dbengine/data_page.h"

#include "dbengine/coding.h"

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
  if (p.size() != layout.page_size || p[0] != kPageData || p[1] != 0x01) {
    return Corrupt(number.value(), 0, "data page type");
  }
  const std::uint16_t rows = Load16(&p[layout.data_row_count]);
  if (rows > kMaxRows) {
    return Corrupt(number.value(), static_cast<std::int64_t>(layout.data_row_count),
                   "row count (" + std::to_string(rows) + " rows; a page holds at most 255)");
  }
  if (layout.data_row_table + 2 * static_cast<std::size_t>(rows) > layout.page_size) {
    return Corrupt(number.value(), static_cast<std::int64_t>(layout.data_row_count),
                   "row count (larger than the page)");
  }
  return DataPage(std::move(image), number, layout, rows);
}

std::uint32_t DataPage::owner() const { return Load32(&(*image_)[4]); }

std::uint16_t DataPage::Entry(std::size_t i) const {
  return Load16(&(*image_)[layout_->data_row_table + 2 * i]);
}

Result<RowSlot> DataPage::Slot(std::size_t i) const {
  if (i >= row_count_) {
    return Corrupt(number_.value(), -1, "row number " + std::to_string(i) + " (no such row)");
  }
  RowSlot s;
  s.entry = Entry(i);
  const std::size_t start = s.entry & kRowOffsetMask;
  const std::size_t end = i == 0 ? layout_->page_size : (Entry(i - 1) & kRowOffsetMask);
  const std::size_t table_end = layout_->data_row_table + 2 * static_cast<std::size_t>(row_count_);
  if (start < table_end || start > end || end > layout_->page_size) {
    return Corrupt(number_.value(), static_cast<std::int64_t>(layout_->data_row_table + 2 * i),
                   "row extent of row " + std::to_string(i));
  }
  s.start = static_cast<std::uint16_t>(start);
  s.length = static_cast<std::uint16_t>(end - start);
  return s;
}

Result<std::optional<RowData>> ReadTableRow(PageSource& pages, const DataPage& page,
                                            std::size_t row) {
  auto slot = page.Slot(row);
  if (!slot.ok()) return slot.status();
  if (slot->deleted()) return std::optional<RowData>();

  RowLocation loc;
  loc.slot_page = page.number();
  loc.slot_row = static_cast<std::uint8_t>(row);
  DataPage here = page;
  RowSlot s = *slot;
  std::uint8_t row_no = static_cast<std::uint8_t>(row);
  for (int hop = 0; s.overflow(); ++hop) {
    if (hop == kMaxOverflowHops) {
      return Corrupt(here.number().value(), s.start, "overflow row chain (too long or a loop)");
    }
    if (s.length < 4) return Corrupt(here.number().value(), s.start, "overflow row pointer");
    const RowPointer to = RowPointer::Decode(Load32(here.image()->data() + s.start));
    auto image = pages.Read(to.page);
    if (!image.ok()) return image.status();
    auto target = DataPage::Parse(*image, to.page, pages.layout());
    if (!target.ok()) return target.status();
    if (target->owner() != page.owner()) {
      return Corrupt(to.page.value(), 4, "overflow row target (page of another table)");
    }
    auto ts = target->Slot(to.row);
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

Result<RowData> ReadRowBySlot(PageSource& pages, PageNo page, std::uint8_t row, const char* what) {
  auto image = pages.Read(page);
  if (!image.ok()) return image.status();
  auto data_page = DataPage::Parse(*image, page, pages.layout());
  if (!data_page.ok()) return data_page.status();
  auto data = ReadTableRow(pages, *data_page, row);
  if (!data.ok()) return data.status();
  if (!*data) return Corrupt(page.value(), -1, std::string(what) + " row (deleted)");
  return std::move(**data);
}

Result<RowData> ReadRowAt(PageSource& pages, RowPointer where, const char* what) {
  auto image = pages.Read(where.page);
  if (!image.ok()) return image.status();
  auto page = DataPage::Parse(*image, where.page, pages.layout());
  if (!page.ok()) return page.status();
  auto s = page->Slot(where.row);
  if (!s.ok()) return Corrupt(where.page.value(), -1, std::string(what) + " row pointer");
  RowLocation loc;
  loc.slot_page = loc.page = where.page;
  loc.slot_row = loc.row = where.row;
  loc.offset = s->start;
  loc.length = s->length;
  return RowData{loc, page->image()};
}

}  // namespace azl::jet
