/*
 * Decodes usage-map rows and lists the pages whose bits they set. UsageMap holds a copy of one
 * row: an inline map keeps its bits after a 5-byte header, and a reference map keeps 4-byte slots
 * naming bitmap pages whose bits start at offset 4. UsageMapPages walks lazily: NextStretch loads
 * the map on the first call and then moves to the next stretch of bits (the inline bitmap, or one
 * bitmap page per filled slot), and Next scans the current stretch for set bits. ReadUsageMap
 * drains that walk into a vector, while UsageMapHas reads a single bit.
 */
#include "dbengine/format/usage_map.h"

#include <cassert>
#include <cstring>

#include "dbengine/base/coding.h"

namespace azl::jet {
namespace {

// Bitmap pages start with 05 01 00 00; the bits follow.
constexpr std::size_t kBitmapPageHeader = 4;

// Bits run LSB first within each byte: bit 17 is byte 2, mask 0x02. A bit beyond `size` bytes
// reads as clear, so a short bitmap is never read past its end.
bool GetBit(const std::uint8_t* bitmap, std::size_t size, std::uint64_t bit) {
  return bit / 8 < size && (bitmap[bit / 8] & (1u << (bit % 8))) != 0;
}

// There is no bounds check here; Set keeps the bit in range through its Covers requirement, and
// BitmapSet does so by taking the page modulo pages_per_bitmap.
void SetBit(std::uint8_t* bitmap, std::uint64_t bit, bool value) {
  const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
  if (value) {
    bitmap[bit / 8] |= mask;
  } else {
    bitmap[bit / 8] &= static_cast<std::uint8_t>(~mask);
  }
}

Result<UsageMap> ReadMap(PageSource& pages, RowPointer where) {
  auto row = ReadRowAt(pages, where, "usage map");
  if (!row.ok()) return row.status();
  // The row's page and offset are passed on so that errors name where the map lies.
  return UsageMap::Decode(row->bytes(), pages.page_size(), where.page, row->location.offset);
}

}  // namespace

Result<UsageMap> UsageMap::Decode(Bytes row, std::size_t page_size, PageNo page,
                                  std::int64_t offset) {
  // The empty check must come first, because row[0] is read next.
  if (row.empty()) return Corrupt(page.value(), offset, "usage map (empty)");
  if (row[0] == kUsageMapInline) {
    // Only inline maps need a minimum length; a reference row shorter than 5 bytes just has
    // slot_count 0.
    if (row.size() < kInlineHeader) return Corrupt(page.value(), offset, "usage map");
  } else if (row[0] != kUsageMapReference) {
    return Corrupt(page.value(), offset, "usage map type");
  }
  return UsageMap(std::vector<std::uint8_t>(row.begin(), row.end()), page_size);
}

// The bitmap is row_length - 5 bytes long: a 13-byte row covers 64 pages, starting at `first`.
UsageMap UsageMap::NewInline(std::size_t page_size, std::uint32_t first, std::size_t row_length) {
  assert(row_length >= kInlineHeader);
  std::vector<std::uint8_t> row(row_length, 0);
  row[0] = kUsageMapInline;
  Store32(&row[1], first);
  return UsageMap(std::move(row), page_size);
}

// All-zero slots mean no bitmap pages, because BitmapPage reads a value of 0 or less as none.
UsageMap UsageMap::NewReference(std::size_t page_size, std::size_t row_length) {
  assert(row_length >= 1);
  std::vector<std::uint8_t> row(row_length, 0);
  row[0] = kUsageMapReference;
  return UsageMap(std::move(row), page_size);
}

// On a reference map these same four bytes are slot 0, so the value is meaningful only for inline
// maps.
std::uint32_t UsageMap::first_page() const { return Load32(&row_[1]); }

bool UsageMap::Covers(PageNo page) const {
  // The subtraction happens only after the >= check, so it cannot wrap. With first 8 and a 3-byte
  // bitmap (window 24), page 31 is covered and page 32 is not.
  return page.value() >= first_page() && page.value() - first_page() < window();
}

bool UsageMap::Get(PageNo page) const {
  return Covers(page) && GetBit(&row_[kInlineHeader], row_.size() - kInlineHeader,
                                page.value() - first_page());
}

void UsageMap::Set(PageNo page, bool value) {
  assert(is_inline() && Covers(page));
  SetBit(&row_[kInlineHeader], page.value() - first_page(), value);
}

std::optional<PageNo> UsageMap::BitmapPage(std::size_t k) const {
  if (k >= slot_count()) return std::nullopt;
  // The slot is read as signed, so a value with its high bit set counts as no page.
  const auto slot = static_cast<std::int32_t>(Load32(&row_[1 + 4 * k]));
  if (slot <= 0) return std::nullopt;  // none; Access also leaves garbage negatives
  return PageNo(static_cast<std::uint32_t>(slot));
}

void UsageMap::SetBitmapPage(std::size_t k, PageNo page) {
  assert(!is_inline() && k < slot_count());
  Store32(&row_[1 + 4 * k], page.value());
}

// The whole page is filled first and the header written over it afterwards, so the header does not
// take the fill byte.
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

// Choosing the right bitmap page is the caller's job (slot page / P); this function uses only the
// offset within that range. With 2048-byte pages, P = 2044 * 8 = 16352, so page 16355 is bit 3 on
// slot 1's page.
bool UsageMap::BitmapGet(const PageImage& bitmap, PageNo page) const {
  return GetBit(bitmap.data() + kBitmapPageHeader, bitmap.size() - kBitmapPageHeader,
                page.value() % pages_per_bitmap_);
}

void UsageMap::BitmapSet(PageImage& bitmap, PageNo page, bool value) const {
  SetBit(bitmap.data() + kBitmapPageHeader, page.value() % pages_per_bitmap_, value);
}

// An inline map is its own single stretch, so every call after the first returns false. For a
// reference map, each call skips empty slots until it reaches the next bitmap page.
bool UsageMapPages::NextStretch() {
  if (!map_) {
    auto map = ReadMap(pages_, where_);
    if (!map.ok()) {
      status_ = map.status();
      return false;
    }
    map_ = std::move(*map);
    if (map_->is_inline()) {
      // bits_ points into map_'s row, which stays held for the rest of the walk.
      bits_ = Bytes(map_->Encode()).subspan(UsageMap::kInlineHeader);
      first_ = map_->first_page();
      stretch_page_ = where_.page;
      bit_ = 0;
      return true;
    }
  }
  if (map_->is_inline()) return false;
  while (next_slot_ < map_->slot_count()) {
    const std::size_t k = next_slot_++;
    const std::optional<PageNo> bitmap_page = map_->BitmapPage(k);
    if (!bitmap_page) continue;  // no bitmap page for this range
    // Past the end, nothing in this range can be owned.
    if (k * map_->pages_per_bitmap() >= pages_.page_count()) return false;
    // The page type is passed in, so a slot naming a page of some other kind fails here instead of
    // being read as bits.
    auto bitmap = pages_.ReadTyped(*bitmap_page, kPageUsageBitmap, "usage bitmap page");
    if (!bitmap.ok()) {
      status_ = bitmap.status();
      return false;
    }
    // bitmap_ keeps the page alive while bits_ points into it; the next stretch replaces both
    // together.
    bitmap_ = std::move(*bitmap);
    bits_ = Bytes(*bitmap_).subspan(kBitmapPageHeader);
    first_ = k * map_->pages_per_bitmap();
    stretch_page_ = *bitmap_page;
    bit_ = 0;
    return true;
  }
  return false;
}

// The outer loop moves to the next stretch once the current one runs out. done_ makes both the end
// and any error final for later calls.
std::optional<PageNo> UsageMapPages::Next() {
  while (!done_) {
    const std::uint64_t end = static_cast<std::uint64_t>(bits_.size()) * 8;
    while (bit_ < end) {
      const std::uint8_t byte = bits_[bit_ / 8];
      // Empty bytes are passed over at once, and runs of them a word at a
      // time: a table's bitmap page is nearly all zeros (one page covers
      // 32,736 pages), and a walk over many tables reads one such page per
      // table.
      if (byte == 0) {
        // The skip starts at the byte after the zero byte and then passes whole 8-byte words while
        // they lie fully inside bits_. memcpy avoids any alignment requirement. A nonzero word, or
        // a tail shorter than 8 bytes, is left for the byte-by-byte loop.
        std::size_t at = static_cast<std::size_t>(bit_ / 8) + 1;
        std::uint64_t word = 0;
        while (at + sizeof word <= bits_.size() &&
               (std::memcpy(&word, bits_.data() + at, sizeof word), word == 0)) {
          at += sizeof word;
        }
        bit_ = static_cast<std::uint64_t>(at) * 8;
        continue;
      }
      // bit_ is advanced before the test, so the next call resumes just after the page it returns.
      const std::uint64_t bit = bit_++;
      if ((byte & (1u << (bit % 8))) == 0) continue;
      // For example, an inline map with first 8 turns bit 9 into page 17.
      const std::uint64_t page = first_ + bit;
      if (page >= pages_.page_count()) {
        done_ = true;
        // Bits ascend, so every later one is past the end too.
        if (past_end_ == PastEnd::kDamage) {
          status_ = Corrupt(stretch_page_.value(), -1,
                            "usage map (page " + std::to_string(page) +
                                " past the end of the file)");
        }
        return std::nullopt;
      }
      return PageNo(static_cast<std::uint32_t>(page));
    }
    // NextStretch returns false both at the end and on failure; in the failure case it has already
    // set status_.
    if (!NextStretch()) done_ = true;
  }
  return std::nullopt;
}

Result<std::vector<PageNo>> ReadUsageMap(PageSource& pages, RowPointer where, PastEnd past_end) {
  UsageMapPages walk(pages, where, past_end);
  std::vector<PageNo> out;
  while (std::optional<PageNo> page = walk.Next()) out.push_back(*page);
  // On failure no partial list is returned, only the status.
  if (!walk.status().ok()) return walk.status();
  return out;
}

Result<bool> UsageMapHas(PageSource& pages, RowPointer where, PageNo page) {
  auto map = ReadMap(pages, where);
  if (!map.ok()) return map.status();
  if (map->is_inline()) return map->Get(page);
  // A page beyond the last slot, or in a range whose slot is empty, reads as false without any
  // bitmap page being read.
  const std::optional<PageNo> bitmap_page =
      map->BitmapPage(static_cast<std::size_t>(page.value() / map->pages_per_bitmap()));
  if (!bitmap_page) return false;
  auto bitmap = pages.ReadTyped(*bitmap_page, kPageUsageBitmap, "usage bitmap page");
  if (!bitmap.ok()) return bitmap.status();
  return map->BitmapGet(**bitmap, page);
}

}  // namespace azl::jet
