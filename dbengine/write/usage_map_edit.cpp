#include "dbengine/write/usage_map_edit.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "dbengine/format/data_page.h"
#include "dbengine/format/usage_map.h"

namespace azl::jet {
namespace {

// A bitmap page is marked in the global map, which may need a bitmap page of
// its own, which may fall in the next range: two levels are all a file below
// the size limit can need.
constexpr int kMaxDepth = 4;

bool IsGlobal(RowPointer where) {
  return where.page.value() == kGlobalUsageMap.page.value() && where.row == kGlobalUsageMap.row;
}

Status Mark(WritePlan& plan, const FormatLayout& layout, RowPointer where, PageNo page,
            bool value, const char* what, int depth);

Result<UsageMap> LoadMap(WritePlan& plan, const FormatLayout& layout, RowPointer where,
                         const char* what) {
  auto image = plan.Edit(where.page);
  if (!image.ok()) return image.status();
  auto parsed = DataPage::ParseBorrowed(**image, where.page, layout);
  if (!parsed.ok()) return parsed.status();
  auto slot = parsed->Slot(where.row.value());
  if (!slot.ok()) return slot.status();
  auto map = UsageMap::Decode(parsed->RowBytes(*slot), layout.page_size, where.page, slot->start);
  if (!map.ok()) return Corrupt(where.page.value(), slot->start, what);
  return map;
}

Status StoreMap(WritePlan& plan, const FormatLayout& layout, RowPointer where,
                const UsageMap& map) {
  auto image = plan.Edit(where.page);
  if (!image.ok()) return image.status();
  return ReplaceRow(**image, layout, where.page, where.row.value(), map.Encode());
}

// The pages an inline map has set, ascending.
std::vector<PageNo> SetPages(const UsageMap& map) {
  std::vector<PageNo> out;
  for (std::uint64_t b = 0; b < map.window(); ++b) {
    const PageNo p(static_cast<std::uint32_t>(map.first_page() + b));
    if (map.Get(p)) out.push_back(p);
  }
  return out;
}

// The inline map moved to a window that holds its set pages and `page`, or
// nothing when they span more than the window.
std::optional<UsageMap> Rebased(const UsageMap& map, const FormatLayout& layout, PageNo page) {
  std::vector<PageNo> set = SetPages(map);
  set.push_back(page);
  const auto [low, high] = std::minmax_element(
      set.begin(), set.end(), [](PageNo a, PageNo b) { return a.value() < b.value(); });
  const std::uint32_t first = low->value() & ~std::uint32_t{7};
  if (high->value() - first >= map.window()) return std::nullopt;
  UsageMap out = UsageMap::NewInline(layout.page_size, first, map.Encode().size());
  for (PageNo p : set) out.Set(p, true);
  return out;
}

// A reference map with the slots of `map` and room for slot k.
UsageMap WithSlot(const UsageMap& map, const FormatLayout& layout, std::size_t k) {
  if (k < map.slot_count()) return map;
  UsageMap out = UsageMap::NewReference(layout.page_size, 1 + 4 * (k + 1));
  for (std::size_t i = 0; i < map.slot_count(); ++i) {
    if (auto p = map.BitmapPage(i)) out.SetBitmapPage(i, *p);
  }
  return out;
}

// A new bitmap page for range k of a map. For the global map its pages in
// the file read used and those past the end free; for any other map
// nothing is set.
PageNo AppendBitmapPage(WritePlan& plan, const FormatLayout& layout, const UsageMap& map,
                        std::size_t k, bool global) {
  PageImage image = UsageMap::NewBitmapPage(layout.page_size, global);
  const PageNo page = plan.Append(image);
  PageImage& placed = **plan.Edit(page);  // a page of the plan: Edit cannot fail
  if (global) {
    const std::uint64_t begin = k * map.pages_per_bitmap();
    const std::uint64_t end = std::min<std::uint64_t>(begin + map.pages_per_bitmap(),
                                                      plan.page_count());
    for (std::uint64_t q = begin; q < end; ++q) {
      map.BitmapSet(placed, PageNo(static_cast<std::uint32_t>(q)), false);
    }
  }
  return page;
}

// Marks new bitmap pages used in the global map.
Status MarkBitmapPagesUsed(WritePlan& plan, const FormatLayout& layout,
                           const std::vector<std::pair<std::size_t, PageNo>>& added, int depth) {
  for (const auto& entry : added) {
    AZL_RETURN_IF_ERROR(
        Mark(plan, layout, kGlobalUsageMap, entry.second, false, "global usage map", depth + 1));
  }
  return Status::Ok();
}

// Turns an inline map into a reference map that also records `page`.
Status Promote(WritePlan& plan, const FormatLayout& layout, RowPointer where,
               const UsageMap& old, PageNo page, bool value, int depth) {
  const bool global = IsGlobal(where);
  const std::uint64_t per = old.pages_per_bitmap();
  // Ranges that need a bitmap page: every range with a set bit; for the
  // global map every range of the file, since outside its bitmaps nothing
  // is described.
  std::vector<std::size_t> ranges;
  if (global) {
    for (std::size_t k = 0; k * per < plan.page_count() || k <= page.value() / per; ++k) {
      ranges.push_back(k);
    }
  } else {
    for (PageNo p : SetPages(old)) ranges.push_back(p.value() / per);
    ranges.push_back(page.value() / per);
    std::sort(ranges.begin(), ranges.end());
    ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
  }
  UsageMap map = UsageMap::NewReference(
      layout.page_size, std::max<std::size_t>(old.Encode().size(), 1 + 4 * (ranges.back() + 1)));
  std::vector<std::pair<std::size_t, PageNo>> added;
  for (std::size_t k : ranges) {
    const PageNo bitmap = plan.Append(UsageMap::NewBitmapPage(layout.page_size, global));
    map.SetBitmapPage(k, bitmap);
    added.push_back({k, bitmap});
  }
  if (global) {
    // Pages appended since may fall in a further range; each gets one too.
    for (std::size_t k = ranges.back() + 1; k * per < plan.page_count(); ++k) {
      map = WithSlot(map, layout, k);
      const PageNo bitmap = plan.Append(UsageMap::NewBitmapPage(layout.page_size, true));
      map.SetBitmapPage(k, bitmap);
      added.push_back({k, bitmap});
    }
  }
  for (const auto& [k, bitmap] : added) {
    PageImage& image = **plan.Edit(bitmap);
    const std::uint64_t begin = k * per;
    const std::uint64_t end = std::min<std::uint64_t>(begin + per, plan.page_count());
    for (std::uint64_t q = begin; q < end; ++q) {
      const PageNo p(static_cast<std::uint32_t>(q));
      if (old.Covers(p)) {
        map.BitmapSet(image, p, old.Get(p));
      } else if (global) {
        map.BitmapSet(image, p, false);  // in the file, not described: used
      }
    }
  }
  if (global) {
    for (const auto& entry : added) {
      const PageNo bitmap = entry.second;
      map.BitmapSet(**plan.Edit(*map.BitmapPage(bitmap.value() / per)), bitmap, false);
    }
  }
  map.BitmapSet(**plan.Edit(*map.BitmapPage(page.value() / per)), page, value);
  AZL_RETURN_IF_ERROR(StoreMap(plan, layout, where, map));
  // The global map's own bitmap pages are marked in it above.
  if (global) return Status::Ok();
  return MarkBitmapPagesUsed(plan, layout, added, depth);
}

Status Mark(WritePlan& plan, const FormatLayout& layout, RowPointer where, PageNo page,
            bool value, const char* what, int depth) {
  if (depth > kMaxDepth) {
    return Status::Error(Code::kCannotChange, std::string("the ") + what + " cannot grow further");
  }
  const bool global = IsGlobal(where);
  auto loaded = LoadMap(plan, layout, where, what);
  if (!loaded.ok()) return loaded.status();
  UsageMap& map = *loaded;

  if (map.is_inline()) {
    if (map.Covers(page)) {
      map.Set(page, value);
      return StoreMap(plan, layout, where, map);
    }
    // Outside the window a page reads as not owned, or (global map) free.
    if (value == global) return Status::Ok();
    if (!global) {
      if (std::optional<UsageMap> rebased = Rebased(map, layout, page)) {
        return StoreMap(plan, layout, where, *rebased);
      }
    }
    return Promote(plan, layout, where, map, page, value, depth);
  }

  const std::size_t k = page.value() / map.pages_per_bitmap();
  std::optional<PageNo> bitmap = map.BitmapPage(k);
  if (!bitmap) {
    if (value == global) return Status::Ok();
    map = WithSlot(map, layout, k);
    bitmap = AppendBitmapPage(plan, layout, map, k, global);
    map.SetBitmapPage(k, *bitmap);
    AZL_RETURN_IF_ERROR(StoreMap(plan, layout, where, map));
    // A global bitmap page in its own range is marked used already.
    if (!global || bitmap->value() / map.pages_per_bitmap() != k) {
      AZL_RETURN_IF_ERROR(MarkBitmapPagesUsed(plan, layout, {{k, *bitmap}}, depth));
    }
  }
  auto image = plan.Edit(*bitmap);
  if (!image.ok()) return image.status();
  if (!UsageMap::IsBitmapPage(**image)) {
    return Corrupt(bitmap->value(), 0, std::string(what) + " bitmap page");
  }
  map.BitmapSet(**image, page, value);
  return Status::Ok();
}

}  // namespace

Status MarkPage(WritePlan& plan, const FormatLayout& layout, RowPointer where, PageNo page,
                bool value, const char* what) {
  return Mark(plan, layout, where, page, value, what, 0);
}

}  // namespace azl::jet
