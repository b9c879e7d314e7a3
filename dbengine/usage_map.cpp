#include "dbengine/usage_map.h"

#include "dbengine/coding.h"

namespace azl::jet {
namespace {

// Appends the pages of the set bits of bitmap, bit b standing for first + b.
Status CollectBits(Bytes bitmap, std::uint64_t first, std::uint32_t page_count, PageNo map_page,
                   PastEnd past_end, std::vector<PageNo>& out) {
  for (std::size_t i = 0; i < bitmap.size(); ++i) {
    if (bitmap[i] == 0) continue;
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

}  // namespace

Result<std::vector<PageNo>> ReadUsageMap(PageSource& pages, RowPointer where, PastEnd past_end) {
  auto row = ReadRowAt(pages, where, "usage map");
  if (!row.ok()) return row.status();
  const Bytes bytes = row->bytes();
  std::vector<PageNo> out;
  if (bytes.empty()) return Corrupt(where.page.value(), row->location.offset, "usage map (empty)");

  if (bytes[0] == kUsageMapInline) {
    if (bytes.size() < 5) return Corrupt(where.page.value(), row->location.offset, "usage map");
    AZL_RETURN_IF_ERROR(
        CollectBits(bytes.subspan(5), Load32(&bytes[1]), pages.page_count(), where.page, past_end,
                    out));
    return out;
  }
  if (bytes[0] != kUsageMapReference) {
    return Corrupt(where.page.value(), row->location.offset, "usage map type");
  }
  const std::uint64_t per_page = (pages.page_size() - 4) * 8;
  for (std::size_t k = 0; 1 + 4 * k + 4 <= bytes.size(); ++k) {
    const std::int32_t slot = static_cast<std::int32_t>(Load32(&bytes[1 + 4 * k]));
    if (slot <= 0) continue;  // no bitmap page for this range
    // Past the end, nothing in this range can be owned.
    if (k * per_page >= pages.page_count()) break;
    auto bitmap = pages.ReadTyped(PageNo(static_cast<std::uint32_t>(slot)), kPageUsageBitmap,
                                  "usage bitmap page");
    if (!bitmap.ok()) return bitmap.status();
    const PageImage& b = **bitmap;
    AZL_RETURN_IF_ERROR(CollectBits(Bytes(b.data() + 4, b.size() - 4), k * per_page,
                                    pages.page_count(), PageNo(static_cast<std::uint32_t>(slot)),
                                    past_end, out));
  }
  return out;
}

Result<bool> UsageMapHas(PageSource& pages, RowPointer where, PageNo page) {
  auto row = ReadRowAt(pages, where, "usage map");
  if (!row.ok()) return row.status();
  const Bytes bytes = row->bytes();
  if (bytes.empty()) return Corrupt(where.page.value(), row->location.offset, "usage map (empty)");
  auto bit = [](Bytes bitmap, std::uint64_t b) {
    return b / 8 < bitmap.size() && (bitmap[b / 8] & (1u << (b % 8))) != 0;
  };
  if (bytes[0] == kUsageMapInline) {
    if (bytes.size() < 5) return Corrupt(where.page.value(), row->location.offset, "usage map");
    const std::uint32_t first = Load32(&bytes[1]);
    return page.value() >= first && bit(bytes.subspan(5), page.value() - first);
  }
  if (bytes[0] != kUsageMapReference) {
    return Corrupt(where.page.value(), row->location.offset, "usage map type");
  }
  const std::uint64_t per_page = (pages.page_size() - 4) * 8;
  const std::uint64_t k = page.value() / per_page;
  if (1 + 4 * k + 4 > bytes.size()) return false;
  const auto slot = static_cast<std::int32_t>(Load32(&bytes[1 + 4 * k]));
  if (slot <= 0) return false;
  auto bitmap = pages.ReadTyped(PageNo(static_cast<std::uint32_t>(slot)), kPageUsageBitmap,
                                "usage bitmap page");
  if (!bitmap.ok()) return bitmap.status();
  const PageImage& b = **bitmap;
  return bit(Bytes(b.data() + 4, b.size() - 4), page.value() % per_page);
}

}  // namespace azl::jet
