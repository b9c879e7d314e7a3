/*
 * Plans an index rebuilt onto new pages at the end of the file, and the release of its old pages,
 * as edits to a WritePlan. PlanIndexRebuild runs three steps in order. PlanIndexPagesPlaced
 * appends the built tree and marks its pages in the global map. CheckIndexReadsBack walks that
 * tree through a view of the plan. PlanIndexSwitched marks the pages in the index's map and writes
 * the new root number into the definition. RootPlace locates that four-byte number for all three
 * through PlaceInDefinition.
 */
#include "dbengine/write/index_rebuild.h"

#include <set>

#include "dbengine/base/coding.h"
#include "dbengine/format/index_tree.h"
#include "dbengine/format/usage_map.h"
#include "dbengine/write/index_build.h"
#include "dbengine/write/usage_map_edit.h"

namespace azl::jet {
namespace {

// Each definition page after the first holds definition bytes only from this offset on, so it adds
// page_size - 8 bytes to the concatenation.
constexpr std::size_t kDefinitionPageHeader = 8;  // skipped on each further page

}  // namespace

DefinitionPlace PlaceInDefinition(const TableDefinition& table, std::size_t offset,
                                  std::size_t page_size) {
  // Offsets within the first page map unchanged; that page is table.pages[0] when the list has
  // entries, else table.page.
  if (offset < page_size) return {table.pages.empty() ? table.page : table.pages[0], offset};
  const std::size_t per_page = page_size - kDefinitionPageHeader;
  // Example with 4096-byte pages: offset 4100 gives per_page 4088, k = 1 + 4 / 4088 = 1 and offset
  // 8 + 4 = 12 on table.pages[1]; a k past the list yields PageNo::None().
  const std::size_t k = 1 + (offset - page_size) / per_page;
  return {k < table.pages.size() ? table.pages[k] : PageNo::None(),
          kDefinitionPageHeader + (offset - page_size) % per_page};
}

namespace {

// Where the index's root number lies in the definition, which must be one
// page: the switch is a single page write.
Result<DefinitionPlace> RootPlace(const TableDefinition& table, const RealIndex& index,
                                  const FormatLayout& layout) {
  const DefinitionPlace at = PlaceInDefinition(table, index.root_offset, layout.page_size);
  // The root number spans four bytes, so its last byte at offset + 3 must fall on the same page as
  // its first for one page edit to rewrite it whole.
  const DefinitionPlace end = PlaceInDefinition(table, index.root_offset + 3, layout.page_size);
  if (at.page.is_none() || end.page != at.page) {
    return Status::Error(Code::kCannotChange,
                         "the root of index " + table.indexes.NameOf(index.number) +
                             " is split across two pages of the table's definition; compact "
                             "the database in Access first");
  }
  return at;
}

}  // namespace

Result<IndexRebuild> PlanIndexPagesPlaced(WritePlan& plan, const FormatLayout& layout,
                                          const TableDefinition& table, const RealIndex& index,
                                          std::span<const IndexEntry> entries) {
  auto at = RootPlace(table, index, layout);
  if (!at.ok()) return at.status();
  // New pages are numbered from the plan's current page count, and appending the built pages in
  // order keeps each at the number the build gave it, so built->root stays right.
  const PageNo first(plan.page_count());
  auto built = BuildIndexPages(entries, table.page, first, layout);
  if (!built.ok()) return built.status();
  IndexRebuild out;
  out.root = built->root;
  for (PageImage& image : built->pages) out.pages.push_back(plan.Append(std::move(image)));
  for (PageNo page : out.pages) {
    // The global map gets false here, the opposite flag to the one PlanPagesFreed passes to free a
    // page.
    AZL_RETURN_IF_ERROR(MarkPage(plan, layout, kGlobalUsageMap, page, false, "global usage map"));
  }
  return out;
}

Status CheckIndexReadsBack(PageSource& planned, const TableDefinition& table,
                           const RealIndex& index, PageNo root,
                           std::span<const IndexEntry> entries) {
  // Each leaf is compared as it is decoded, so the tree read back is never
  // held whole; every page is still read and checked as any tree is, and
  // damage found later in the walk is reported before a difference.
  std::size_t next = 0;
  bool same = true;
  auto tree = ReadIndexTree(planned, table.page, root, [&](IndexPage& leaf) {
    for (const IndexEntry& e : leaf.entries) {
      // After a difference, same stays false but next keeps counting, so the walk still reads
      // every page and reports tree damage ahead of the mismatch.
      same = same && next < entries.size() && e == entries[next];
      ++next;
    }
    return Status::Ok();
  });
  if (!tree.ok()) return tree.status();
  // A count differing from the expected one catches a tree holding fewer entries as well as more.
  if (!same || next != entries.size()) {
    return Status::Error(Code::kInternal, "the planned index " +
                                              table.indexes.NameOf(index.number) +
                                              " does not read back");
  }
  return Status::Ok();
}

Status PlanIndexSwitched(WritePlan& plan, PageSource& base, const TableDefinition& table,
                         const RealIndex& index, const IndexRebuild& placed,
                         const TextCodec& codec) {
  const FormatLayout& layout = base.layout();
  const std::string name = table.indexes.NameOf(index.number);
  auto at = RootPlace(table, index, layout);
  if (!at.ok()) return at.status();
  // Indexes switched in one plan must keep their root numbers on one definition page, since that
  // page is the plan's single commit page.
  if (plan.commit_page() && *plan.commit_page() != at->page) {
    return Status::Error(Code::kCannotChange,
                         "index " + name + " is defined on another page than the indexes "
                         "changed with it");
  }
  for (PageNo page : placed.pages) {
    AZL_RETURN_IF_ERROR(MarkPage(plan, layout, index.usage_map, page, true, "index usage map"));
  }
  auto definition = plan.Edit(at->page);
  if (!definition.ok()) return definition.status();
  // The new root goes where RootPlace found the old one, and that page then becomes the commit
  // page, so the switch lands with it.
  Store32(&(**definition)[at->offset], placed.root.value());
  plan.SetCommitPage(at->page);

  // Read back: the definition names the new root (the tree under it was
  // read back when placed, and nothing here touches its pages).
  PlannedPages planned(base, plan);
  auto reread = ReadTableDefinition(planned, table.page, codec);
  if (!reread.ok()) return reread.status();
  // The bounds check keeps a reread definition with fewer real indexes from being indexed past its
  // end.
  if (index.number >= reread->indexes.real.size() ||
      reread->indexes.real[index.number].root != placed.root) {
    return Status::Error(Code::kInternal, "the planned definition does not name the new root of " +
                                              name);
  }
  return Status::Ok();
}

Result<IndexRebuild> PlanIndexRebuild(WritePlan& plan, PageSource& base,
                                      const TableDefinition& table, const RealIndex& index,
                                      std::span<const IndexEntry> entries,
                                      const TextCodec& codec) {
  // Both halves in one plan: checked up front so that a refused index adds
  // no pages to it.
  auto at = RootPlace(table, index, base.layout());
  if (!at.ok()) return at.status();
  if (plan.commit_page() && *plan.commit_page() != at->page) {
    return Status::Error(Code::kCannotChange,
                         "index " + table.indexes.NameOf(index.number) +
                             " is defined on another page than the indexes changed with it");
  }
  auto placed = PlanIndexPagesPlaced(plan, base.layout(), table, index, entries);
  if (!placed.ok()) return placed.status();
  PlannedPages planned(base, plan);
  // The tree is read back through the plan before the switch, so a tree that fails the check never
  // gets its root written.
  AZL_RETURN_IF_ERROR(CheckIndexReadsBack(planned, table, index, placed->root, entries));
  AZL_RETURN_IF_ERROR(PlanIndexSwitched(plan, base, table, index, *placed, codec));
  return placed;
}

Result<std::vector<PageNo>> PagesToGiveBack(PageSource& pages, const TableDefinition& table,
                                            const RealIndex& index,
                                            std::span<const PageNo> in_use,
                                            std::span<const PageNo> index_pages) {
  auto owned = ReadUsageMap(pages, index.usage_map);
  if (!owned.ok()) return owned.status();
  const std::set<PageNo> used(in_use.begin(), in_use.end());
  const std::set<PageNo> known(index_pages.begin(), index_pages.end());
  std::vector<PageNo> out;
  for (PageNo page : *owned) {
    // Pages a tree still uses after the change, the new tree's included, are kept even though the
    // index's map names them.
    if (used.count(page) != 0) continue;
    if (known.count(page) != 0) {
      out.push_back(page);
      continue;
    }
    auto image = pages.Read(page);
    if (!image.ok()) return image.status();
    const PageImage& p = **image;
    // A page not already known is taken only when its type byte marks an index node or leaf, byte
    // 1 is 0x01, and bytes 4 to 7 hold this table's definition page number.
    const bool index_page = (p[0] == kPageIndexNode || p[0] == kPageIndexLeaf) && p[1] == 0x01;
    if (index_page && Load32(&p[4]) == table.page.value()) out.push_back(page);
  }
  return out;
}

Status PlanIndexPagesDisowned(WritePlan& plan, const FormatLayout& layout, const RealIndex& index,
                              std::span<const PageNo> pages) {
  for (PageNo page : pages) {
    // false clears the page from the index's map, the reverse of the true that PlanIndexSwitched
    // passes to claim it.
    AZL_RETURN_IF_ERROR(MarkPage(plan, layout, index.usage_map, page, false, "index usage map"));
  }
  return Status::Ok();
}

Status PlanPagesFreed(WritePlan& plan, const FormatLayout& layout, std::span<const PageNo> pages) {
  for (PageNo page : pages) {
    // A failure partway returns with the earlier pages already marked free in the plan.
    AZL_RETURN_IF_ERROR(MarkPage(plan, layout, kGlobalUsageMap, page, true, "global usage map"));
  }
  return Status::Ok();
}

}  // namespace azl::jet
