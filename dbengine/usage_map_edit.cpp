#include "dbengine/usage_map_edit.h"

#include <memory>

#include "dbengine/coding.h"
#include "dbengine/usage_map.h"

namespace azl::jet {
namespace {

void SetBit(std::uint8_t* bitmap, std::uint64_t bit, bool value) {
  const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
  if (value) {
    bitmap[bit / 8] |= mask;
  } else {
    bitmap[bit / 8] &= static_cast<std::uint8_t>(~mask);
  }
}

Status CannotRecord(const char* what, PageNo page) {
  return Status::Error(Code::kNotSupported,
                       std::string("the ") + what + " cannot record page " +
                           std::to_string(page.value()) +
                           "; compact the database in Access and try again");
}

}  // namespace

Status MarkPage(WritePlan& plan, const FormatLayout& layout, RowPointer where, PageNo page,
                bool value, const char* what) {
  auto image = plan.Edit(where.page);
  if (!image.ok()) return image.status();
  PageImage& p = **image;
  auto parsed = DataPage::Parse(std::make_shared<const PageImage>(p), where.page, layout);
  if (!parsed.ok()) return parsed.status();
  auto slot = parsed->Slot(where.row);
  if (!slot.ok()) return slot.status();
  if (slot->length == 0) return Corrupt(where.page.value(), slot->start, what);
  std::uint8_t* row = p.data() + slot->start;
  const std::size_t length = slot->length;

  if (row[0] == kUsageMapInline) {
    if (length < 5) return Corrupt(where.page.value(), slot->start, what);
    const std::uint32_t first = Load32(row + 1);
    const std::uint64_t bits = (length - 5) * 8;
    if (page.value() < first || page.value() - first >= bits) return CannotRecord(what, page);
    SetBit(row + 5, page.value() - first, value);
    return Status::Ok();
  }
  if (row[0] != kUsageMapReference) return Corrupt(where.page.value(), slot->start, what);
  const std::uint64_t per_page = (layout.page_size - 4) * 8;
  const std::uint64_t k = page.value() / per_page;
  if (1 + 4 * k + 4 > length) return CannotRecord(what, page);
  const auto bitmap_page = static_cast<std::int32_t>(Load32(row + 1 + 4 * k));
  if (bitmap_page <= 0) return CannotRecord(what, page);
  auto bitmap = plan.Edit(PageNo(static_cast<std::uint32_t>(bitmap_page)));
  if (!bitmap.ok()) return bitmap.status();
  PageImage& b = **bitmap;
  if (b[0] != kPageUsageBitmap || b[1] != 0x01) {
    return Corrupt(bitmap_page, 0, std::string(what) + " bitmap page");
  }
  SetBit(b.data() + 4, page.value() % per_page, value);
  return Status::Ok();
}

}  // namespace azl::jet
