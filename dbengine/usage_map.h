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
// sizes, so none is assumed.
#ifndef AZLEDIT_DBENGINE_USAGE_MAP_H_
#define AZLEDIT_DBENGINE_USAGE_MAP_H_

#include <vector>

#include "dbengine/data_page.h"
#include "dbengine/page_file.h"
#include "dbengine/status.h"

namespace azl::jet {

inline constexpr std::uint8_t kUsageMapInline = 0x00;
inline constexpr std::uint8_t kUsageMapReference = 0x01;

// The global usage map is always row 0 of page 1.
inline constexpr RowPointer kGlobalUsageMap{PageNo(1), 0};

// What a set bit for a page past the end of the file means. Table and
// column maps name only pages they own, so there it is damage; the global
// map marks the rest of its window free, so there it is left out.
enum class PastEnd { kDamage, kIgnore };

// The pages whose bits are set, ascending.
Result<std::vector<PageNo>> ReadUsageMap(PageSource& pages, RowPointer where,
                                         PastEnd past_end = PastEnd::kDamage);


// Whether the map at `where` has the bit of `page` set: one bit read, where
// ReadUsageMap lists them all.
Result<bool> UsageMapHas(PageSource& pages, RowPointer where, PageNo page);

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_USAGE_MAP_H_
