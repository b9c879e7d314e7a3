#include "dbengine/write/property_writer.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <utility>

#include "dbengine/base/coding.h"
#include "dbengine/format/data_page.h"
#include "dbengine/format/long_value.h"
#include "dbengine/format/property_blob.h"
#include "dbengine/format/row.h"
#include "dbengine/write/row_relocation.h"
#include "dbengine/format/usage_map.h"
#include "dbengine/write/usage_map_edit.h"
#include "dbengine/write/write_plan.h"

namespace azl::jet {
namespace {

using Header = std::array<std::uint8_t, kLongValueHeaderSize>;
using RowKey = std::pair<std::uint32_t, std::uint8_t>;  // page, row

// Jet keeps databases below 2 GB (Jet 4) / 1 GB (Jet 3): 524288 pages either way.
constexpr std::uint32_t kMaxPages = 524288;
// Looking further back than this for a long-value page with room costs more
// than the page it would save.
constexpr std::size_t kRoomSearchLimit = 8;
constexpr std::size_t kChainPointerSize = 4;
// A page with less room than this is not worth remembering as a place for
// the next blob.
constexpr std::size_t kWorthRemembering = 256;

// The longest row a long-value page takes: the page less its header, one
// row-offset entry and, in Jet 4, the 4 bytes Access leaves free.
std::size_t MaxLongValueRow(const FormatLayout& layout) {
  return layout.page_size - layout.data_row_table - 2 - (layout.text_is_ucs2 ? 4 : 0);
}

class Writer {
 public:
  Writer(PageSource& file, const PropertyTarget& target, std::vector<ColumnSetting> settings)
      : file_(file), layout_(file.layout()), t_(target), settings_(std::move(settings)),
        out_{WritePlan(file), {}, {}, {}} {}

  Result<PropertyWrite> Run();

 private:
  WritePlan& plan() { return out_.pages; }
  Status ChangeInPlace(const PropertyBlob& blob);
  Status Grow(const PropertyBlob* blob);
  std::vector<std::pair<std::string, bool>> Named() const;
  Result<Header> Store(const std::vector<std::uint8_t>& blob);
  Result<PageNo> AllocatePage(bool with_room);
  std::optional<PageNo> FindRoom(const LongValueColumnMaps& maps, std::size_t length);
  Status SwitchCatalogRow(const Header& header);
  // `parsed`, when given, is the expected blob already parsed.
  Status Verify(const std::vector<std::uint8_t>& expected_blob,
                std::optional<PropertyBlob> parsed = std::nullopt);

  PageSource& file_;
  const FormatLayout& layout_;
  const PropertyTarget& t_;
  std::vector<ColumnSetting> settings_;  // only those that change, after Run starts
  PropertyWrite out_;
  std::set<RowKey> changing_;  // rows the plan may change in place
};

// Whether two images of a page agree outside the given byte ranges.
bool SameOutside(const PageImage& a, const PageImage& b,
                 std::vector<std::pair<std::size_t, std::size_t>> ranges) {
  if (a.size() != b.size()) return false;
  std::sort(ranges.begin(), ranges.end());
  std::size_t at = 0;
  for (const auto& [begin, end] : ranges) {
    const std::size_t stop = std::min(begin, a.size());
    if (at < stop && !std::equal(a.begin() + at, a.begin() + stop, b.begin() + at)) return false;
    at = std::max(at, std::min(end, a.size()));
  }
  return std::equal(a.begin() + at, a.end(), b.begin() + at);
}

// Every row on a page the plan rewrites keeps its bytes and its flags,
// except the rows named in `changing`; rows may only be added.
Status CheckOtherRowsKept(PageSource& file, const WritePlan& plan,
                          const std::set<RowKey>& changing) {
  const FormatLayout& layout = file.layout();
  // The file's own pages were read whole before; a disagreement here is
  // ours, not the file's.
  const Status mismatch = Status::Error(Code::kInternal, "the change would have touched other rows");
  for (const auto& [number, image] : plan.images()) {
    if (number >= plan.base_page_count()) continue;  // a new page
    auto old_image = file.Read(PageNo(number));
    if (!old_image.ok()) return old_image.status();
    if ((**old_image)[0] != kPageData) continue;  // usage bitmap pages hold no rows
    auto before = DataPage::Parse(*old_image, PageNo(number), layout);
    auto after = DataPage::ParseBorrowed(image, PageNo(number), layout);
    if (!before.ok()) return before.status();
    if (!after.ok()) return mismatch;
    if (after->row_count() < before->row_count()) return mismatch;
    std::bitset<256> changing_here;
    std::vector<std::pair<std::size_t, std::size_t>> changing_bytes;  // [begin, end)
    for (auto it = changing.lower_bound({number, 0});
         it != changing.end() && it->first == number; ++it) {
      changing_here.set(it->second);
      if (it->second >= before->row_count()) continue;
      if (auto slot = before->Slot(it->second); slot.ok()) {
        changing_bytes.emplace_back(slot->start, slot->start + slot->length);
      }
    }
    // Nearly always the page differs from its old image only inside the
    // rows that change (a value or a pointer rewritten in place): then every
    // other row kept its slot and its bytes, which one comparison of the
    // rest of the page shows.
    const bool same_elsewhere = SameOutside(**old_image, image, changing_bytes);
    for (std::size_t i = 0; i < before->row_count(); ++i) {
      if (i < changing_here.size() && changing_here.test(i)) continue;
      auto x = before->Slot(i);
      if (!x.ok()) return x.status();
      // A row that shares bytes with a changing one (a damaged page) is
      // compared whatever the rest of the page shows.
      const auto overlaps = [&](const std::pair<std::size_t, std::size_t>& range) {
        return x->start < range.second && range.first < x->start + x->length;
      };
      if (same_elsewhere && std::none_of(changing_bytes.begin(), changing_bytes.end(), overlaps)) {
        continue;
      }
      auto y = after->Slot(i);
      if (!y.ok()) return mismatch;
      if ((x->entry & ~kRowOffsetMask) != (y->entry & ~kRowOffsetMask)) return mismatch;
      const Bytes rx = before->RowBytes(*x);
      const Bytes ry = after->RowBytes(*y);
      if (!std::equal(rx.begin(), rx.end(), ry.begin(), ry.end())) return mismatch;
    }
  }
  return Status::Ok();
}

Result<PropertyWrite> Writer::Run() {
  const PropertyBlob* blob = t_.blob;
  std::erase_if(settings_, [&](const ColumnSetting& s) {
    const std::optional<bool> stored =
        blob ? blob->AllowZeroLength(s.column->name, s.column->NameHash()) : std::nullopt;
    return stored == s.value;
  });
  if (settings_.empty()) return std::move(out_);
  const auto stored = [&](const ColumnSetting& s) {
    return blob->AllowZeroLengthValueOffset(s.column->name, s.column->NameHash()).has_value();
  };
  const bool all_stored = blob && std::all_of(settings_.begin(), settings_.end(), stored);
  AZL_RETURN_IF_ERROR(all_stored ? ChangeInPlace(*blob) : Grow(blob));
  return std::move(out_);
}

std::vector<std::pair<std::string, bool>> Writer::Named() const {
  std::vector<std::pair<std::string, bool>> out;
  for (const ColumnSetting& s : settings_) out.emplace_back(s.column->name, s.value);
  return out;
}

Status Writer::ChangeInPlace(const PropertyBlob& blob) {
  if (t_.value == nullptr) return Corrupt(-1, -1, "property blob pieces");
  const LongValue& lv = *t_.value;
  std::vector<std::pair<std::size_t, bool>> values;
  for (const ColumnSetting& s : settings_) {
    const std::size_t value_offset =
        *blob.AllowZeroLengthValueOffset(s.column->name, s.column->NameHash());
    values.emplace_back(value_offset, s.value);
    auto piece = std::find_if(lv.pieces.begin(), lv.pieces.end(), [&](const LongValuePiece& p) {
      return p.blob_begin <= value_offset && value_offset < p.blob_end;
    });
    if (piece == lv.pieces.end()) return Corrupt(-1, -1, "property blob pieces");
    auto image = plan().Edit(piece->page);
    if (!image.ok()) return image.status();
    const std::size_t at = piece->page_offset + (value_offset - piece->blob_begin);
    if (at >= (*image)->size()) return Corrupt(piece->page.value(), -1, "property value place");
    // Access writes 0x01 for Yes. Each byte is a change of its own: a crash
    // between two page writes leaves each field old or new.
    (**image)[at] = s.value ? 0x01 : 0x00;
    changing_.insert({piece->page.value(), piece->row.value()});
  }
  PropertyBlob changed = blob.WithValueBytes(values);
  const std::vector<std::uint8_t> expected = changed.bytes();
  return Verify(expected, std::move(changed));
}

Status Writer::Grow(const PropertyBlob* blob) {
  std::vector<std::uint8_t> grown;
  if (blob) {
    grown = blob->WithAllowZeroLengths(Named());
  } else {
    grown = PropertyBlob::NewWithAllowZeroLengths(t_.codec, Named());
  }
  // The old blob's long-value rows: nothing refers to them once the commit
  // has landed.
  if (t_.value && t_.value->header.kind != kLongValueInline) {
    for (const LongValuePiece& piece : t_.value->pieces) {
      plan().FreeAfterCommit(RowPointer{piece.page, piece.row});
    }
  }
  auto header = Store(grown);
  if (!header.ok()) return header.status();
  AZL_RETURN_IF_ERROR(SwitchCatalogRow(*header));
  return Verify(grown);
}

Result<Header> Writer::Store(const std::vector<std::uint8_t>& blob) {
  const Catalog& cat = t_.catalog;
  if (!cat.lvprop) return Status::Error(Code::kCannotChange, "the catalog has no property column");
  const LongValueColumnMaps* maps = cat.definition.FindLongValueMaps(cat.lvprop->number);
  if (maps == nullptr) {
    return Status::Error(Code::kCannotChange, "the catalog lists no pages for property blobs");
  }
  changing_.insert({maps->owned.page.value(), maps->owned.row.value()});
  changing_.insert({maps->free.page.value(), maps->free.row.value()});
  changing_.insert({kGlobalUsageMap.page.value(), kGlobalUsageMap.row.value()});

  const std::size_t max_row = MaxLongValueRow(layout_);
  if (blob.size() <= max_row) {
    std::optional<PageNo> target = FindRoom(*maps, blob.size());
    if (!target) {
      auto page = AllocatePage(/*with_room=*/true);
      if (!page.ok()) return page.status();
      target = *page;
    }
    auto image = plan().Edit(*target);
    if (!image.ok()) return image.status();
    const RowNo row = AppendRow(**image, layout_, blob);
    if (HasRoomFor(**image, layout_, kWorthRemembering)) out_.room.push_back(*target);
    return LongValueHeader{static_cast<std::uint32_t>(blob.size()), kLongValueSingleRow,
                           RowPointer{*target, row}, 0}.Encode();
  }

  // A chain, each piece alone on a fresh page; only the last has room left.
  const std::size_t chunk = max_row - kChainPointerSize;
  const std::size_t count = (blob.size() + chunk - 1) / chunk;
  std::vector<PageNo> chain;
  for (std::size_t i = 0; i < count; ++i) {
    auto page = AllocatePage(/*with_room=*/i + 1 == count);
    if (!page.ok()) return page.status();
    chain.push_back(*page);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t begin = i * chunk;
    const std::size_t end = std::min(blob.size(), begin + chunk);
    std::vector<std::uint8_t> row(kChainPointerSize);
    const RowPointer next =
        i + 1 < count ? RowPointer{chain[i + 1], RowNo(0)} : RowPointer{PageNo(0), RowNo(0)};
    Store32(row.data(), next.Encode());
    row.insert(row.end(), blob.begin() + static_cast<std::ptrdiff_t>(begin),
               blob.begin() + static_cast<std::ptrdiff_t>(end));
    auto image = plan().Edit(chain[i]);
    if (!image.ok()) return image.status();
    AppendRow(**image, layout_, row);
  }
  // Stamp 0: new chains start on fresh pages whose stamp is 0 too.
  return LongValueHeader{static_cast<std::uint32_t>(blob.size()), kLongValueChain,
                         RowPointer{chain[0], RowNo(0)}, 0}.Encode();
}

// A long-value page of LvProp's with room for a row of `length`: first the
// pages this session's writes left with room, then the last few pages in
// both of LvProp's maps. Every candidate is checked on its own bytes: the
// hints and the free-space map may both be stale.
std::optional<PageNo> Writer::FindRoom(const LongValueColumnMaps& maps, std::size_t length) {
  std::size_t looked = 0;
  // Whether a candidate is a page of LvProp's with room; every candidate
  // looked at, hint or map page, counts towards the limit.
  const auto fits = [&](PageNo page) {
    ++looked;
    // Only LvProp's own pages: a page in its free-space map but not in its
    // page map is a stale hint.
    auto owned = UsageMapHas(file_, maps.owned, page);
    if (!owned.ok() || !*owned) return false;
    auto image = file_.Read(page);
    if (!image.ok()) return false;
    const PageImage& p = **image;
    if (p[0] != kPageData || p[1] != 0x01 || PageOwner(p) != kLvalOwner) return false;
    // Only pages whose stamp is 0 take a value whose header says 0.
    if (layout_.text_is_ucs2 && Load32(&p[8]) != 0) return false;
    return HasRoomFor(p, layout_, length);
  };
  for (auto hint = t_.room_hints.rbegin(); hint != t_.room_hints.rend(); ++hint) {
    if (looked == kRoomSearchLimit) return std::nullopt;
    if (fits(*hint)) return *hint;
  }
  // Only the map's last few pages can be looked at, so only those are kept,
  // however many pages a (damaged) map names. The map is walked only when
  // no hint had room.
  std::deque<PageNo> newest;
  UsageMapPages free(file_, maps.free);
  while (std::optional<PageNo> page = free.Next()) {
    newest.push_back(*page);
    if (newest.size() > kRoomSearchLimit) newest.pop_front();
  }
  if (!free.status().ok()) return std::nullopt;
  for (auto page = newest.rbegin(); page != newest.rend(); ++page) {
    if (looked == kRoomSearchLimit) return std::nullopt;
    if (fits(*page)) return *page;
  }
  return std::nullopt;
}

Result<PageNo> Writer::AllocatePage(bool with_room) {
  const Catalog& cat = t_.catalog;
  const LongValueColumnMaps* maps = cat.definition.FindLongValueMaps(cat.lvprop->number);
  const PageNo page = plan().Append(NewLongValuePage(layout_));
  if (page.value() >= kMaxPages) {
    return Status::Error(Code::kCannotChange, "the database has reached its size limit");
  }
  // A page the global map still calls free could be handed out again by
  // Access and overwritten: it is marked used before anything points to it.
  AZL_RETURN_IF_ERROR(MarkPage(plan(), layout_, kGlobalUsageMap, page, false, "global usage map"));
  AZL_RETURN_IF_ERROR(MarkPage(plan(), layout_, maps->owned, page, true, "property page map"));
  if (with_room) {
    // The free-space map is only a hint to Access; a page it cannot record
    // is still a good page, just not advertised.
    const Status s = MarkPage(plan(), layout_, maps->free, page, true, "property free-space map");
    if (!s.ok() && s.code() != Code::kCannotChange) return s;
  }
  return page;
}

Status Writer::SwitchCatalogRow(const Header& header) {
  const RowLocation& loc = t_.table.row;
  auto image = plan().Edit(loc.page);
  if (!image.ok()) return image.status();
  PageImage& p = **image;
  auto page = DataPage::ParseBorrowed(p, loc.page, layout_);
  if (!page.ok()) return page.status();
  auto slot = page->Slot(loc.row.value());
  if (!slot.ok()) return slot.status();
  if (slot->start != loc.offset || slot->length != loc.length) {
    return Corrupt(loc.page.value(), slot->start, "catalog row (moved while being changed)");
  }
  plan().SetCommitPage(loc.page);
  changing_.insert({loc.page.value(), loc.row.value()});

  const std::optional<PropertyColumnLocation>& props = t_.table.properties;
  if (props && props->header.kind != kLongValueInline &&
      props->row_end - props->row_begin == kLongValueHeaderSize) {
    // The usual case: the catalog row keeps its size and only the 12 header
    // bytes change.
    std::memcpy(p.data() + slot->start + props->row_begin, header.data(), header.size());
    return Status::Ok();
  }
  auto rebuilt = RebuildRow(page->RowBytes(*slot), layout_, *t_.catalog.lvprop,
                            Bytes(header.data(), header.size()), slot->length);
  if (!rebuilt.ok()) return rebuilt.status();
  const Status replaced = ReplaceRow(p, layout_, loc.page, loc.row.value(), *rebuilt);
  if (replaced.code() != Code::kCannotChange) return replaced;
  // No room on its page for the longer row: it moves to another catalog
  // page, and its slot points there (row_relocation.h).
  const RowOwner catalog{PageNo(kCatalogTableDefPage), t_.catalog.definition.owned_map,
                         t_.catalog.definition.free_map};
  auto moved = RelocateRow(plan(), file_, catalog, loc, *rebuilt);
  if (!moved.ok()) return moved.status();
  changing_.insert(moved->changed.begin(), moved->changed.end());
  if (moved->old_home) plan().FreeAfterCommit(*moved->old_home);
  return Status::Ok();
}

// Reads the change back through our own reader, on the plan's images,
// before any of it is written: the catalog row must still decode with every
// other column unchanged, its blob must be exactly the one meant, and the
// blob must say the new value.
Status Writer::Verify(const std::vector<std::uint8_t>& expected_blob,
                      std::optional<PropertyBlob> parsed) {
  AZL_RETURN_IF_ERROR(CheckOtherRowsKept(file_, plan(), changing_));
  const Catalog& cat = t_.catalog;
  const RowLocation& loc = t_.table.row;
  const bool has_variable = cat.definition.has_variable_columns();

  // Both read through the slot, which a move leaves where it is.
  auto old_row = ReadRowBySlot(file_, loc.slot_page, loc.slot_row, "catalog");
  if (!old_row.ok()) return old_row.status();
  auto old_view = RowView::Parse(old_row->bytes(), layout_, has_variable);
  if (!old_view.ok()) return old_view.status();

  PlannedPages planned(file_, plan());
  // The old row decoded, so anything the planned pages do not read back as
  // meant is a fault of the plan, not damage in the file.
  const Status mismatch = Status::Error(Code::kInternal, "the change did not read back as meant");
  auto new_row = ReadRowBySlot(planned, loc.slot_page, loc.slot_row, "catalog");
  if (!new_row.ok()) return mismatch;
  auto new_view = RowView::Parse(new_row->bytes(), layout_, has_variable);
  if (!new_view.ok()) return mismatch;
  for (const ColumnDef& c : cat.definition.columns) {
    if (c.number == cat.lvprop->number) continue;
    auto a = old_view->Value(c);
    auto b = new_view->Value(c);
    if (!a.ok() || !b.ok()) return mismatch;
    if (a->has_value() != b->has_value() || old_view->Present(c) != new_view->Present(c)) {
      return mismatch;
    }
    if (*a && !std::equal(old_view->bytes().begin() + static_cast<std::ptrdiff_t>((*a)->offset),
                          old_view->bytes().begin() +
                              static_cast<std::ptrdiff_t>((*a)->offset + (*a)->length),
                          new_view->bytes().begin() + static_cast<std::ptrdiff_t>((*b)->offset),
                          new_view->bytes().begin() +
                              static_cast<std::ptrdiff_t>((*b)->offset + (*b)->length))) {
      return mismatch;
    }
  }
  auto lv = new_view->Value(*cat.lvprop);
  if (!lv.ok() || !*lv) return mismatch;
  auto value = ReadLongValue(planned, new_view->bytes().subspan((*lv)->offset, (*lv)->length),
                             new_row->location.page, new_row->location.row,
                             new_row->location.offset + (*lv)->offset);
  if (!value.ok() || value->bytes != expected_blob) return mismatch;
  Result<PropertyBlob> blob =
      parsed ? Result<PropertyBlob>(std::move(*parsed)) : PropertyBlob::Parse(value->bytes, t_.codec);
  if (!blob.ok()) return mismatch;
  for (const ColumnSetting& s : settings_) {
    if (blob->AllowZeroLength(s.column->name, s.column->NameHash()) != std::optional<bool>(s.value)) {
      return mismatch;
    }
  }
  out_.value = std::move(*value);
  out_.blob = std::move(*blob);
  return Status::Ok();
}

}  // namespace

Result<PropertyWrite> PlanAllowZeroLengths(PageSource& file, const PropertyTarget& target,
                                           std::vector<ColumnSetting> settings) {
  return Writer(file, target, std::move(settings)).Run();
}

Result<PropertyWrite> PlanFreeRows(PageSource& file, const std::vector<RowPointer>& rows) {
  const FormatLayout& layout = file.layout();
  PropertyWrite out{WritePlan(file), {}, {}, {}};
  std::set<RowKey> freed;
  for (const RowPointer& row : rows) {
    auto image = out.pages.Edit(row.page);
    if (!image.ok()) return image.status();
    // A long-value row, or the home a catalog row left when it moved again
    // (flagged deleted only: an overflow target, reached by no slot now).
    // Anything else is not ours to touch, and a sign that the rows are not
    // what we took them for, so none is freed.
    const std::uint32_t owner = PageOwner(**image);
    bool ours = owner == kLvalOwner;
    if (owner == kCatalogTableDefPage) {
      auto page = DataPage::ParseBorrowed(**image, row.page, layout);
      if (page.ok()) {
        auto slot = page->Slot(row.row.value());
        ours = slot.ok() && (slot->entry & ~kRowOffsetMask) == kRowDeleted;
      }
    }
    if (!ours) return PropertyWrite{WritePlan(file), {}, {}, {}};
    AZL_RETURN_IF_ERROR(DeleteRow(**image, layout, row.page, row.row.value()));
    freed.insert({row.page.value(), row.row.value()});
  }
  AZL_RETURN_IF_ERROR(CheckOtherRowsKept(file, out.pages, freed));
  for (const auto& [page, image] : out.pages.images()) {
    if (HasRoomFor(image, layout, kWorthRemembering)) out.room.emplace_back(page);
  }
  return out;
}

void RememberRoom(std::vector<PageNo>& hints, const std::vector<PageNo>& room) {
  for (PageNo page : room) {
    hints.erase(std::remove(hints.begin(), hints.end(), page), hints.end());
    hints.push_back(page);
  }
  // The newest few are the ones worth trying.
  if (hints.size() > kRoomSearchLimit) {
    hints.erase(hints.begin(), hints.end() - static_cast<std::ptrdiff_t>(kRoomSearchLimit));
  }
}

}  // namespace azl::jet
