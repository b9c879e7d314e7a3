#include "dbengine/usage_map.h"

#include <cstring>

#include "dbengine/coding.h"

namespace azl::jet {
namespace {

// Bitmap pages start with 05 01 00 00; the bits follow.
constexpr std::size_t kBitmapPageHeader = 4;

bool GetBit(const std::uint8_t* bitmap, std::size_t size, std::uint64_t bit) {
  return bit / 8 < size && (bitmap[bit / 8] & (1u << (bit % 8))) != 0;
}

void SetBit(std::uint8_t* bitmap, std::uint64_t bit, bool value) {
  const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
  if (value) {
    bitmap[bit / 8] |= mask;
  } else {
    bitmap[bit / 8] &= static_cast<std::uint8_t>(~mask);
  }
}

// Appends the pages of the set bits of bitmap, bit b standing for first + b.
Status CollectBits(Bytes bitmap, std::uint64_t first, std::uint32_t page_count, PageNo map_page,
                   PastEnd past_end, std::vector<PageNo>& out) {
  for (std::size_t i = 0; i < bitmap.size(); ++i) {
    // A table's bitmap page is nearly all zeros (one page covers 32,736
    // pages): skip them a word at a time, as a walk over many tables reads
    // one such page per table.
    std::uint64_t word = 0;
    while (i + sizeof word <= bitmap.size() &&
           (std::memcpy(&word, bitmap.data() + i, sizeof word), word == 0)) {
      i += sizeof word;
    }
    if (i >= bitmap.size() || bitmap[i] == 0) continue;
    for (int bit = 0; bit < 8; ++bit) {
      if ((bitmap[i] & (1u << bit)) == 0) continue;
      const std::uint64_t page = first + i * 8 + static_cast<std::uint64_t>(bit);
      if (page >= page_count) {
        if (past_end == PastEnd::kIgnore) return Status::Ok();  // bits ascend
        return Corrupt(map_page.value(), -1, "usage map (page " + std::to_string(page) +
                                                 " past the end of the file)");
      }
      out.push_back(PageNo(static_cast<std::uint32_t>(page)));
    }
  }
  return Status::Ok();
}

Result<UsageMap> ReadMap(PageSource& pages, RowPointer where) {
  auto row = ReadRowAt(pages, where, "usage map");
  if (!row.ok()) return row.status();
  return UsageMap::Decode(row->bytes(), pages.page_size(), where.page, row->location.offset);
}

}  // namespace

Result<UsageMap> UsageMap::Decode(Bytes row, std::size_t page_size, PageNo page,
                                  std::int64_t offset) {
  if (row.empty()) return Corrupt(page.value(), offset, "usage map (empty)");
  if (row[0] == kUsageMapInline) {
    if (row.size() < kInlineHeader) return Corrupt(page.value(), offset, "usage map");
  } else if (row[0] != kUsageMapReference) {
    return Corrupt(page.value(), offset, "usage map type");
  }
  return UsageMap(std::vector<std::uint8_t>(row.begin(), row.end()), page_size);
}

UsageMap UsageMap::NewInline(std::size_t page_size, std::uint32_t first, std::size_t row_length) {
  std::vector<std::uint8_t> row(row_length, 0);
  row[0] = kUsageMapInline;
  Store32(&row[1], first);
  return UsageMap(std::move(row), page_size);
}

UsageMap UsageMap::NewReference(std::size_t page_size, std::size_t row_length) {
  std::vector<std::uint8_t> row(row_length, 0);
  row[0] = kUsageMapReference;
  return UsageMap(std::move(row), page_size);
}

std::uint32_t UsageMap::first_page() const { return Load32(&row_[1]); }

bool UsageMap::Covers(PageNo page) const {
  return page.value() >= first_page() && page.value() - first_page() < window();
}

bool UsageMap::Get(PageNo page) const {
  return Covers(page) && GetBit(&row_[kInlineHeader], row_.size() - kInlineHeader,
                                page.value() - first_page());
}

void UsageMap::Set(PageNo page, bool value) {
  SetBit(&row_[kInlineHeader], page.value() - first_page(), value);
}

std::optional<PageNo> UsageMap::BitmapPage(std::size_t k) const {
  if (k >= slot_count()) return std::nullopt;
  const auto slot = static_cast<std::int32_t>(Load32(&row_[1 + 4 * k]));
  if (slot <= 0) return std::nullopt;  // none; Access also leaves garbage negatives
  return PageNo(static_cast<std::uint32_t>(slot));
}

void UsageMap::SetBitmapPage(std::size_t k, PageNo page) { Store32(&row_[1 + 4 * k], page.value()); }

PageImage UsageMap::NewBitmapPage(std::size_t page_size, bool value) {
  PageImage image(page_size, value ? 0xFF : 0x00);
  image[0] = kPageUsageBitmap;
  image[1] = 0x01;
  image[2] = 0x00;
  image[3] = 0x00;
  return image;
}

bool UsageMap::IsBitmapPage(const PageImage& image) {
  return image.size() > kBitmapPageHeader && image[0] == kPageUsageBitmap && image[1] == 0x01;
}

bool UsageMap::BitmapGet(const PageImage& bitmap, PageNo page) const {
  return GetBit(bitmap.data() + kBitmapPageHeader, bitmap.size() - kBitmapPageHeader,
                page.value() % pages_per_bitmap_);
}

void UsageMap::BitmapSet(PageImage& bitmap, PageNo page, bool value) const {
  SetBit(bitmap.data() + kBitmapPageHeader, page.value() % pages_per_bitmap_, value);
}

Result<std::vector<PageNo>> ReadUsageMap(PageSource& pages, RowPointer where, PastEnd past_end) {
  auto map = ReadMap(pages, where);
  if (!map.ok()) return map.status();
  const std::vector<std::uint8_t>& row = map->Encode();
  std::vector<PageNo> out;
  if (map->is_inline()) {
    AZL_RETURN_IF_ERROR(CollectBits(Bytes(row).subspan(UsageMap::kInlineHeader),
                                    map->first_page(), pages.page_count(), where.page, past_end,
                                    out));
    return out;
  }
  for (std::size_t k = 0; k < map->slot_count(); ++k) {
    const std::optional<PageNo> bitmap_page = map->BitmapPage(k);
    if (!bitmap_page) continue;  // no bitmap page for this range
    // Past the end, nothing in this range can be owned.
    if (k * map->pages_per_bitmap() >= pages.page_count()) break;
    auto bitmap = pages.ReadTyped(*bitmap_page, kPageUsageBitmap, "usage bitmap page");
    if (!bitmap.ok()) return bitmap.status();
    const PageImage& b = **bitmap;
    AZL_RETURN_IF_ERROR(CollectBits(Bytes(b).subspan(kBitmapPageHeader),
                                    k * map->pages_per_bitmap(), pages.page_count(), *bitmap_page,
                                    past_end, out));
  }
  return out;
}

Result<bool> UsageMapHas(PageSource& pages, RowPointer where, PageNo page) {
  auto map = ReadMap(pages, where);
  if (!map.ok()) return map.status();
  if (map->is_inline()) return map->Get(page);
  const std::optional<PageNo> bitmap_page =
      map->BitmapPage(static_cast<std::size_t>(page.value() / map->pages_per_bitmap()));
  if (!bitmap_page) return false;
  auto bitmap = pages.ReadTyped(*bitmap_page, kPageUsageBitmap, "usage bitmap page");
  if (!bitmap.ok()) return bitmap.status();
  return map->BitmapGet(**bitmap, page);
}

}  // namespace azl::jet
