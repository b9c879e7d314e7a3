#include "dbengine/write/row_relocation.h"

#include <algorithm>
#include <optional>

#include "dbengine/base/coding.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/usage_map.h"
#include "dbengine/write/usage_map_edit.h"

namespace azl::jet {
namespace {

// Jet keeps databases below 2 GB (Jet 4) / 1 GB (Jet 3): 524288 pages either way.
constexpr std::uint32_t kMaxPages = 524288;
constexpr std::size_t kOwnerOffset = 4;
constexpr std::size_t kRowPointerSize = 4;

// An empty data page of the table whose definition is on `owner`.
PageImage NewDataPage(const FormatLayout& layout, PageNo owner) {
  PageImage page = NewLongValuePage(layout);
  Store32(&page[kOwnerOffset], owner.value());
  return page;
}

// A data page of the table, neither of `avoid`, with room for a row of
// `length`: the table's owned-pages map is walked once, newest page first,
// and each page judged by its own bytes as the plan leaves them.
Result<std::optional<PageNo>> FindRoom(PageSource& planned, const RowOwner& owner,
                                       std::size_t length, PageNo avoid1, PageNo avoid2) {
  auto pages = ReadUsageMap(planned, owner.owned_map);
  if (!pages.ok()) return pages.status();
  for (auto it = pages->rbegin(); it != pages->rend(); ++it) {
    const PageNo page = *it;
    if (page == avoid1 || page == avoid2) continue;
    auto image = planned.Read(page);
    if (!image.ok()) return image.status();
    const PageImage& p = **image;
    // A page in the map that is not one of the table's data pages is a
    // stale bit: not a place for its rows.
    if (p[0] != kPageData || p[1] != 0x01 || Load32(&p[kOwnerOffset]) != owner.tdef_page.value()) {
      continue;
    }
    if (HasRoomFor(p, planned.layout(), length)) return std::optional<PageNo>(page);
  }
  return std::optional<PageNo>();
}

// A new data page of the table, registered in the global map (used) and in
// the table's maps before anything points to it.
Result<PageNo> AppendPage(WritePlan& plan, const FormatLayout& layout, const RowOwner& owner,
                          RelocatedRow& out) {
  const PageNo page = plan.Append(NewDataPage(layout, owner.tdef_page));
  if (page.value() >= kMaxPages) {
    return Status::Error(Code::kCannotChange, "the database has reached its size limit");
  }
  AZL_RETURN_IF_ERROR(MarkPage(plan, layout, kGlobalUsageMap, page, false, "global usage map"));
  AZL_RETURN_IF_ERROR(MarkPage(plan, layout, owner.owned_map, page, true, "table page map"));
  // The free-space map is a hint; a page it cannot record is still sound.
  const Status s = MarkPage(plan, layout, owner.free_map, page, true, "table free-space map");
  if (!s.ok() && s.code() != Code::kCannotChange) return s;
  for (RowPointer map : {kGlobalUsageMap, owner.owned_map, owner.free_map}) {
    out.changed.insert({map.page.value(), map.row.value()});
  }
  return page;
}

}  // namespace

Result<RelocatedRow> RelocateRow(WritePlan& plan, PageSource& file, const RowOwner& owner,
                                 const RowLocation& where, Bytes row) {
  const FormatLayout& layout = file.layout();
  if (!HasRoomFor(NewDataPage(layout, owner.tdef_page), layout, row.size())) {
    return Status::Error(Code::kCannotChange, "a row of " + std::to_string(row.size()) +
                                                  " bytes does not fit a page");
  }
  RelocatedRow out;

  std::optional<PageNo> target;
  {
    PlannedPages planned(file, plan);
    auto found = FindRoom(planned, owner, row.size(), where.slot_page, where.page);
    if (!found.ok()) return found.status();
    target = *found;
  }
  if (!target) {
    auto page = AppendPage(plan, layout, owner, out);
    if (!page.ok()) return page.status();
    target = *page;
  }

  auto target_image = plan.Edit(*target);
  if (!target_image.ok()) return target_image.status();
  PageImage& t = **target_image;
  const RowNo home_row = AppendRow(t, layout, row);
  // The new home is reached only through the slot: flagged deleted, scans
  // of the table pass it by.
  const std::size_t entry_at = layout.data_row_table + 2 * std::size_t{home_row.value()};
  Store16(&t[entry_at], static_cast<std::uint16_t>(Load16(&t[entry_at]) | kRowDeleted));
  out.home = RowPointer{*target, home_row};

  auto slot_image = plan.Edit(where.slot_page);
  if (!slot_image.ok()) return slot_image.status();
  PageImage& s = **slot_image;
  auto slot_page = DataPage::Parse(std::make_shared<const PageImage>(s), where.slot_page, layout);
  if (!slot_page.ok()) return slot_page.status();
  auto slot = slot_page->Slot(where.slot_row.value());
  if (!slot.ok()) return slot.status();
  if (slot->deleted() || slot->length < kRowPointerSize ||
      slot->overflow() != where.via_overflow) {
    return Corrupt(where.slot_page.value(), slot->start, "row slot (changed while being moved)");
  }
  if (!where.via_overflow) {
    // The slot keeps its length (other rows of the page stay where they
    // are); what follows the pointer is zeroed.
    std::fill(s.begin() + slot->start, s.begin() + slot->start + slot->length, std::uint8_t{0});
  }
  Store32(&s[slot->start], out.home.Encode());
  const std::size_t slot_entry_at = layout.data_row_table + 2 * std::size_t{where.slot_row.value()};
  Store16(&s[slot_entry_at],
          static_cast<std::uint16_t>((slot->entry & kRowOffsetMask) | kRowOverflow));
  out.changed.insert({where.slot_page.value(), where.slot_row.value()});
  if (where.via_overflow) out.old_home = RowPointer{where.page, where.row};
  plan.SetCommitPage(where.slot_page);
  return out;
}

}  // namespace azl::jet
