// Usage maps: which pages belong to a table, to a long-value column, or (the
// global map, page 1 row 0) which pages are free.
//
// A map is one row on a data page, reached through a row pointer:
//
//   inline (byte 0 = 0x00):
//     OFFSET  SIZE  MEANING
//     0       1     0x00
//     1       4     first page covered
//     5       n     bitmap; bit b (LSB first) = page (first + b)
//   reference (byte 0 = 0x01):
//     1 + 4k  4     page of bitmap page k (0 or negative: none). Bitmap page
//                   k has type 0x05 and covers pages k*P .. k*P + P-1 from
//                   its offset 4 on, P = (page size - 4) * 8.
//
// The bitmap's length comes from the row's extent; Access writes several
// sizes, so none is assumed. UsageMap is the one place that knows these
// bytes: the readers below and the writer (usage_map_edit.h) both go
// through it.
#ifndef AZLEDIT_DBENGINE_FORMAT_USAGE_MAP_H_
#define AZLEDIT_DBENGINE_FORMAT_USAGE_MAP_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "dbengine/format/data_page.h"
#include "dbengine/format/page_file.h"
#include "dbengine/base/status.h"

namespace azl::jet {

inline constexpr std::uint8_t kUsageMapInline = 0x00;
inline constexpr std::uint8_t kUsageMapReference = 0x01;

// The global usage map is always row 0 of page 1.
inline constexpr RowPointer kGlobalUsageMap{PageNo(1), RowNo(0)};

// One usage-map row, decoded into a copy of its bytes. For a reference map
// it holds only the slots; the bits are on the bitmap pages, read and set
// with the Bitmap* functions.
class UsageMap {
 public:
  // Checks the type byte and, for an inline map, the 5-byte header.
  // `page` and `offset` only name the place in errors.
  static Result<UsageMap> Decode(Bytes row, std::size_t page_size, PageNo page,
                                 std::int64_t offset);
  // An inline map of `row_length` bytes covering pages from `first`, no
  // bit set. REQUIRES: row_length >= kInlineHeader.
  static UsageMap NewInline(std::size_t page_size, std::uint32_t first, std::size_t row_length);
  // A reference map of `row_length` bytes with no bitmap pages.
  // REQUIRES: row_length >= 1.
  static UsageMap NewReference(std::size_t page_size, std::size_t row_length);

  bool is_inline() const { return row_[0] == kUsageMapInline; }
  // The row, as it is to be stored.
  const std::vector<std::uint8_t>& Encode() const { return row_; }

  // Inline maps: the window of pages [first_page, first_page + window).
  std::uint32_t first_page() const;
  std::uint64_t window() const { return (row_.size() - kInlineHeader) * 8; }
  bool Covers(PageNo page) const;
  // Whether page's bit is set; false outside the window.
  bool Get(PageNo page) const;
  // REQUIRES: Covers(page).
  void Set(PageNo page, bool value);

  // Reference maps: slot k names the bitmap page for range k.
  std::size_t slot_count() const { return (row_.size() - 1) / 4; }
  std::optional<PageNo> BitmapPage(std::size_t k) const;
  // REQUIRES: k < slot_count().
  void SetBitmapPage(std::size_t k, PageNo page);
  // Pages one bitmap page covers.
  std::uint64_t pages_per_bitmap() const { return pages_per_bitmap_; }

  // A bitmap page (type 0x05) with every bit `value`.
  static PageImage NewBitmapPage(std::size_t page_size, bool value);
  // Whether a page is a bitmap page.
  static bool IsBitmapPage(const PageImage& image);
  // The bit of `page` on the bitmap page of its range.
  bool BitmapGet(const PageImage& bitmap, PageNo page) const;
  void BitmapSet(PageImage& bitmap, PageNo page, bool value) const;

  static constexpr std::size_t kInlineHeader = 5;

 private:
  UsageMap(std::vector<std::uint8_t> row, std::size_t page_size)
      : row_(std::move(row)), pages_per_bitmap_((page_size - 4) * 8) {}

  std::vector<std::uint8_t> row_;
  std::uint64_t pages_per_bitmap_;
};

// What a set bit for a page past the end of the file means. Table and
// column maps name only pages they own, so there it is damage; the global
// map marks the rest of its window free, so there it is left out.
enum class PastEnd { kDamage, kIgnore };

// The pages whose bits are set, ascending, one at a time: a map may list
// millions of pages, and a walk that stops early (at damage, or when it has
// found what it looks for) should not have paid for the rest. Holds the map
// row and at most one bitmap page. The error is sticky: after the first
// failure Next() returns nothing and status() says why.
//
//   UsageMapPages walk(pages, where);
//   while (std::optional<PageNo> page = walk.Next()) { ... }
//   if (!walk.status().ok()) ...
class UsageMapPages {
 public:
  // REQUIRES: pages outlives the walk.
  UsageMapPages(PageSource& pages, RowPointer where, PastEnd past_end = PastEnd::kDamage)
      : pages_(pages), where_(where), past_end_(past_end) {}
  UsageMapPages(const UsageMapPages&) = delete;
  UsageMapPages& operator=(const UsageMapPages&) = delete;

  std::optional<PageNo> Next();
  const Status& status() const { return status_; }

 private:
  // Moves to the next stretch of bits: the inline map's, or the next
  // bitmap page's. False at the end or on failure.
  bool NextStretch();

  PageSource& pages_;
  RowPointer where_;
  PastEnd past_end_;
  Status status_;
  bool done_ = false;
  std::optional<UsageMap> map_;
  std::size_t next_slot_ = 0;  // reference maps: the next slot to look at
  PageRef bitmap_;             // the bitmap page bits_ lies in
  PageNo stretch_page_;        // where bits_ is: the map's page or bitmap_'s
  Bytes bits_;                 // the current stretch; bit b is page first_ + b
  std::uint64_t first_ = 0;
  std::uint64_t bit_ = 0;      // the next bit of the stretch to look at
};

// The pages whose bits are set, ascending.
Result<std::vector<PageNo>> ReadUsageMap(PageSource& pages, RowPointer where,
                                         PastEnd past_end = PastEnd::kDamage);

// Whether the map at `where` has the bit of `page` set: one bit read, where
// ReadUsageMap lists them all.
Result<bool> UsageMapHas(PageSource& pages, RowPointer where, PageNo page);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_USAGE_MAP_H_
